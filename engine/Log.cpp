#include "engine/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

void Log::write(LogLevel level, const std::string& text) {
    LogLine line{level, text};
    if (kept.size() >= keepLimit) kept.erase(kept.begin(), kept.begin() + static_cast<long>(kept.size() / 2));
    kept.push_back(line);
    if (echo) std::fprintf(stderr, "%s%s\n", level == LogLevel::Error ? "error: " : "", text.c_str());
    auto copy = listeners;
    for (auto& [id, fn] : copy) fn(line);
}

int Log::addListener(Listener listener) {
    listeners.emplace_back(nextId, std::move(listener));
    return nextId++;
}

void Log::removeListener(int id) {
    std::erase_if(listeners, [id](const auto& p) { return p.first == id; });
}

bool Log::contains(const std::string& fragment) const {
    return std::any_of(kept.begin(), kept.end(),
                       [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; });
}

}  // namespace engine
