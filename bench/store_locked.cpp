// Frame time of the durable store when another process holds the database's write lock, next to
// the same frames on a free file. Each frame writes one key, as a game writing a setting or a
// counter does, and ends with the store's end-of-frame commit. A frame must keep its pace either
// way: a locked file defers the commit instead of waiting for the lock.
//
//   build/release/bench/store_locked --benchmark_min_time=2
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/Log.h"
#include "engine/SqliteStore.h"
#include "session/Game.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Another process that takes the store's write lock and keeps it until it is killed.
class LockHolder {
public:
    explicit LockHolder(const std::string& file) {
        if (file.empty()) return;
        int ready[2];
        if (pipe(ready) != 0) return;
        pid = fork();
        if (pid == 0) {
            sqlite3* db = nullptr;
            char ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                              sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK
                          ? 'y'
                          : 'n';
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            for (;;) pause();
        }
        char ok = 'n';
        if (read(ready[0], &ok, 1) != 1) ok = 'n';
        held = ok == 'y';
        close(ready[0]);
        close(ready[1]);
    }
    ~LockHolder() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    bool held = false;

private:
    pid_t pid = -1;
};

fs::path freshDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("aisle-bench-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    return dir;
}

void storeFrame(benchmark::State& state) {
    const bool locked = state.range(0) == 1;
    fs::path dir = freshDir("store");
    Log log;
    auto store = SqliteStore::open(dir.string(), &log);
    store->setInt("Coins", 0);
    store->save();
    LockHolder holder(locked ? store->path() : std::string());
    if (locked && !holder.held) {
        state.SkipWithError("the other process could not take the lock");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        store->setInt("Coins", ++frame);
        store->endFrame();
    }
    state.counters["pending"] = static_cast<double>(store->pendingWrites());
    state.SetLabel(locked ? "locked by another process" : "free");
}
BENCHMARK(storeFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A whole game frame in the gameplay scene on a locked store.
void gameFrame(benchmark::State& state) {
    const bool locked = state.range(0) == 1;
    fs::path dir = freshDir("game");
    app::GameOptions options;
    options.contentRoot = AISLE_SOURCE_DIR "/content";
    options.dataDir = dir.string();
    options.startScene = "GamePlay";
    std::string error;
    auto game = app::Game::create(options, error);
    if (!game) {
        state.SkipWithError(error.c_str());
        return;
    }
    game->world().store().save();
    LockHolder holder(locked ? (dir / "store.sqlite3").string() : std::string());
    if (locked && !holder.held) {
        state.SkipWithError("the other process could not take the lock");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        game->world().store().setInt("Coins", ++frame);
        game->step(1.0f / 60.0f);
    }
    state.SetLabel(locked ? "locked by another process" : "free");
}
BENCHMARK(gameFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
