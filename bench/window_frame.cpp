// What a drawn frame of a level costs the processor in the desktop window: the greedy bot plays
// level 1 with fixed 1/60 s steps, every frame drawn, through `aisle play --screenshot`. The cost
// a frame is the difference between a long and a short session's processor time (every thread,
// a software rasteriser's own included) over the frames between them, so the start-up is left
// out. Needs a display (Xvfb does); skipped without one. LP_NUM_THREADS=0 puts Mesa's llvmpipe
// on the main thread, where the figure moves least with the machine's load.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/WindowPlay.h"

namespace {

double processSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// The processor seconds of one session of `after` seconds of game time; negative when it failed.
double session(int after) {
    auto dir = std::filesystem::temp_directory_path() / "aisle_bench_window_frame";
    std::filesystem::remove_all(dir);
    std::vector<std::string> args{"--content",    AISLE_SOURCE_DIR "/content",
                                  "--data",       (dir / "data").string(),
                                  "--bot",        "greedy",
                                  "--samples",    "0",
                                  "--screenshot", (dir / "shot.png").string(),
                                  "--after",      std::to_string(after),
                                  "--width",      "540",
                                  "--height",     "960"};
    std::ostringstream out, err;
    double before = processSeconds();
    int status = app::runWindowPlayCommand(args, out, err);
    double spent = processSeconds() - before;
    std::filesystem::remove_all(dir);
    return status == 0 ? spent : -1;
}

void windowFrame(benchmark::State& state) {
    if (!app::displayAvailable()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    constexpr int kShort = 2, kLong = 12;
    for (auto _ : state) {
        double shortRun = session(kShort), longRun = session(kLong);
        if (shortRun < 0 || longRun < 0) {
            state.SkipWithError("aisle play --screenshot failed");
            return;
        }
        state.SetIterationTime((longRun - shortRun) / ((kLong - kShort) * 60));
    }
}

BENCHMARK(windowFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
