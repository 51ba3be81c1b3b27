/*
 * Keeps log lines in memory for searching, echoes them to stderr if asked, and emits each through
 * onLine once it is stored.
 */
#include "engine/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

void Log::write(LogLevel level, const std::string& text) {
    LogLine line{level, text};
    // Dropping the older half at once keeps erasing rare: at 1000 lines, 500 go.
    if (kept.size() >= keepLimit) kept.erase(kept.begin(), kept.begin() + static_cast<long>(kept.size() / 2));
    kept.push_back(line);
    if (echo) std::fprintf(stderr, "%s%s\n", level == LogLevel::Error ? "error: " : "", text.c_str());
    onLine.emit(line);
}

bool Log::contains(const std::string& fragment) const {
    return std::any_of(kept.begin(), kept.end(),
                       [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; });
}

}  // namespace engine
