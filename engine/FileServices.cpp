/*
 * Keeps analytics reports and remote settings in local files. Each report becomes a JSON line
 * stamped with the clock's time, is flushed at once and is then forwarded to the next service if
 * there is one, whether or not the file could take it. Remote values come from a JSON file that is
 * read as a whole on fetch; until a fetch succeeds, lookups give the caller's fallback.
 */
#include "engine/FileServices.h"

#include <cmath>
#include <filesystem>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

FileAnalytics::FileAnalytics(const std::string& dir, Log& log, std::function<double()> clock,
                             std::unique_ptr<AnalyticsService> next)
    : file((fs::path(dir) / kFileName).string()), logger(log), clock(std::move(clock)), next(std::move(next)) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Append mode keeps the lines of earlier runs. A folder that could not be created shows up
    // here as a failed open, which is why ec is not looked at.
    out.open(file, std::ios::binary | std::ios::app);
    if (!out) {
        logger.error("analytics: cannot append to \"" + file + "\"; events are not kept");
        // Marks the failure as told, so append does not log it a second time.
        reportedFailure = true;
    }
}

void FileAnalytics::append(Json line) {
    // A stream that failed once stays failed, so later lines are dropped here without another
    // message.
    if (!out) return;
    // Game seconds to the millisecond first, then the report's own fields.
    double t = clock ? std::round(clock() * 1000.0) / 1000.0 : 0.0;
    // An ordered object keeps insertion order, which puts the time first. With a clock at 1.23456
    // the line starts with t = 1.235; without a clock t is 0.
    nlohmann::ordered_json stamped = {{"t", t}};
    for (auto it = line.begin(); it != line.end(); ++it) stamped[it.key()] = it.value();
    // Indent -1 keeps the object on one line, and the replace handler swaps invalid UTF-8 for a
    // replacement character where dump would otherwise throw.
    out << stamped.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    // Flushing each line brings a write error out before the check below and leaves little to lose
    // in a crash.
    out.flush();
    if (!out && !reportedFailure) {
        reportedFailure = true;
        logger.error("analytics: writing \"" + file + "\" failed; later events are not kept");
    }
}

void FileAnalytics::reportEvent(const std::string& name, const std::string& params) {
    append({{"kind", "event"}, {"name", name}, {"params", params}});
    if (next) next->reportEvent(name, params);
}

void FileAnalytics::reportError(const std::string& text) {
    append({{"kind", "error"}, {"text", text}});
    if (next) next->reportError(text);
}

void FileAnalytics::log(const std::string& text) {
    append({{"kind", "log"}, {"text", text}});
    if (next) next->log(text);
}

void FileAnalytics::logException(const std::string& text, const std::string& trace) {
    append({{"kind", "exception"}, {"text", text}, {"trace", trace}});
    if (next) next->logException(text, trace);
}

void FileAnalytics::setCustomDimension(int index, const std::string& value) {
    append({{"kind", "dimension"}, {"index", index}, {"value", value}});
    if (next) next->setCustomDimension(index, value);
}

FileRemoteConfig::FileRemoteConfig(const std::string& dir, Log& log)
    : file((fs::path(dir) / kFileName).string()), logger(log) {}

std::string FileRemoteConfig::getString(const std::string& key, const std::string& fallback) const {
    auto it = values.find(key);
    return isReady && it != values.end() ? it->second : fallback;
}

// Runs entirely within the call: done is called before fetch returns, with isReady already set, so
// the callback can look up values.
void FileRemoteConfig::fetch(const std::function<void(bool)>& done) {
    isReady = read();
    if (done) done(isReady);
}

bool FileRemoteConfig::read() {
    // Cleared first, so a failed fetch also drops the values of an earlier successful one.
    values.clear();
    std::error_code ec;
    if (!fs::exists(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        logger.error("remote config: \"" + file + "\" cannot be read");
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // With exceptions switched off, a syntax error comes back as a discarded value.
    Json root = Json::parse(buffer.str(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        logger.error("remote config: \"" + file +
                     "\" is not a JSON object of keys and texts; remote values are not used");
        return false;
    }
    std::map<std::string, std::string> read;
    for (auto it = root.begin(); it != root.end(); ++it) {
        const Json& v = it.value();
        // Texts are taken as they are, since dump would put quotes around them; the number 5
        // becomes the text 5 and true becomes the text true.
        if (v.is_string())
            read[it.key()] = v.get<std::string>();
        else if (v.is_number() || v.is_boolean())
            read[it.key()] = v.dump();
        else if (v.is_object() || v.is_array())
            // A nested record (the ad settings) is kept as its JSON text, as a console would store it.
            read[it.key()] = v.dump();
        else {
            // Only null gets here. The other keys are still used, and a lookup of this one gives
            // the fallback.
            logger.error("remote config: \"" + file + "\": key \"" + it.key() + "\" holds null; it is left out");
        }
    }
    values = std::move(read);
    return true;
}

}  // namespace engine
