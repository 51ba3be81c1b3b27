// One frame of a real level in play (the first level, its whole track built: about a thousand
// objects), timed frame by frame over its first 2,000 frames: the engine and game logic of the frame, and separately
// the bot's look at the track before it. A level that ends is started again, untimed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/LevelRun.h"

namespace {

template <bool kBot>
void frameLogic(benchmark::State& state) {
    auto run = std::make_unique<bench::LevelRun>();
    state.counters["objects"] = static_cast<double>(run->objectCount());
    for (auto _ : state) {
        if (!run->running()) {
            run.reset();
            run = std::make_unique<bench::LevelRun>();
        }
        double before = kBot ? run->botSeconds : run->gameSeconds;
        run->playFrame();
        state.SetIterationTime((kBot ? run->botSeconds : run->gameSeconds) - before);
    }
}

void frameLogicGame(benchmark::State& state) { frameLogic<false>(state); }
void frameLogicBot(benchmark::State& state) { frameLogic<true>(state); }

BENCHMARK(frameLogicGame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(frameLogicBot)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
