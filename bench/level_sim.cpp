// A whole real level played headless by the greedy bot: how many frames a second the engine and
// the game run, how many times faster than real time that is, and how the time splits between
// the game's frames and the bot's reading of the track.
#include <benchmark/benchmark.h>

#include <optional>

#include "bench/LevelRun.h"

namespace {

void levelSim(benchmark::State& state) {
    double botSeconds = 0, gameSeconds = 0;
    long long frames = 0;
    size_t objects = 0;
    std::optional<bench::LevelRun> run;
    for (auto _ : state) {
        state.PauseTiming();  // launching and tearing down are not part of the level
        run.reset();
        run.emplace();
        objects = run->objectCount();
        state.ResumeTiming();
        while (run->running() && run->played < 60 * 600) run->playFrame();
        botSeconds += run->botSeconds;
        gameSeconds += run->gameSeconds;
        frames += run->played;
    }
    run.reset();
    double wall = botSeconds + gameSeconds;
    double f = static_cast<double>(frames);
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["frames_per_level"] = f / static_cast<double>(state.iterations());
    state.counters["fps"] = f / wall;
    state.counters["x_realtime"] = f * bench::kFrame / wall;
    state.counters["game_us_per_frame"] = gameSeconds * 1e6 / f;
    state.counters["bot_us_per_frame"] = botSeconds * 1e6 / f;
    state.counters["bot_share"] = botSeconds / wall;
}

BENCHMARK(levelSim)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
