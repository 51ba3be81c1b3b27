// Debug and error log of the engine and the game. Lines go to a sink that tests and the scenario
// transcript capture; by default they are kept in memory and, when echo is on, printed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Signal.h"

namespace engine {

enum class LogLevel { Debug, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    using Listener = std::function<void(const LogLine&)>;

    void debug(const std::string& text) { write(LogLevel::Debug, text); }
    void warning(const std::string& text) { write(LogLevel::Warning, text); }
    void error(const std::string& text) { write(LogLevel::Error, text); }
    void write(LogLevel level, const std::string& text);

    // Listeners see every line as it is written.
    Signal<const LogLine&> onLine;
    // The id form of onLine.connect, for code that keeps a number.
    int addListener(Listener listener) { return onLine.addListener(std::move(listener)); }
    void removeListener(int id) { onLine.removeListener(id); }

    const std::vector<LogLine>& lines() const { return kept; }
    void clear() { kept.clear(); }
    bool contains(const std::string& fragment) const;

    bool echo = false;         // print to stderr as well
    size_t keepLimit = 10000;  // oldest lines are dropped beyond this

private:
    std::vector<LogLine> kept;
};

}  // namespace engine
