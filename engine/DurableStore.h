// The store a game keeps its progress in, whichever build it is: the SQLite file on the desktop,
// a file in the browser's IndexedDB-backed folder in the web build. Each build links one
// definition of openDurableStore. Also what the two durable stores share beyond CachedStore: the
// texts the player is told, the pace of retries, and logging that cannot throw.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/Store.h"

namespace engine {

// What a durable store tells the player, the same whichever file keeps it.
inline constexpr const char* kProgressRestoredNotice =
    "Your saved progress was damaged. It was restored to where it was at the end of your last level.";
inline constexpr const char* kProgressLostNotice =
    "Your saved progress was damaged and could not be restored. The game starts afresh.";

// The pace of retries while writing keeps failing: at once after the first failure, then after 1,
// 3, 7 ... and at most 64 frames (about a second), so that a full disk is not hammered every frame
// while the game keeps its pace.
class RetryPace {
public:
    // True while the next try should wait; each call is one frame let pass.
    bool waiting() {
        if (framesLeft == 0) return false;
        --framesLeft;
        return true;
    }
    void failed() {
        framesLeft = std::min(64, (1 << std::min(failures, 6)) - 1);
        ++failures;
    }
    void succeeded() { failures = framesLeft = 0; }
    // Whether the last try failed (the first failure is the one worth telling about).
    bool failing() const { return failures > 0; }

private:
    int failures = 0;  // in a row
    int framesLeft = 0;
};

// Writes to the log, if any, without letting a listener that throws take the store down with it.
inline void reportTo(Log* log, LogLevel level, const std::string& text) {
    if (!log) return;
    try {
        log->write(level, text);
    } catch (...) {
    }
}

// Opens or creates the store in `dir`. Never returns null; log may be null.
std::unique_ptr<KeyValueStore> openDurableStore(const std::string& dir, Log* log);

}  // namespace engine
