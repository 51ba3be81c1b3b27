// The analytics and remote configuration services of a build that runs on this machine: the
// analytics service appends what the game reports to dir/analytics.jsonl, one JSON object a line;
// the remote configuration service reads its key/value texts from dir/remote_config.json.
// Neither throws; a file that cannot be used is reported in the Log and the service goes on.
#pragma once

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/Reflect.h"
#include "engine/Services.h"

namespace engine {

class FileAnalytics : public AnalyticsService {
public:
    // `clock` stamps each line with game seconds (never the system clock, so a replay writes the
    // same file); `next`, when given, hears every report as well.
    FileAnalytics(const std::string& dir, Log& log, std::function<double()> clock,
                  std::unique_ptr<AnalyticsService> next = nullptr);

    void reportEvent(const std::string& name, const std::string& params) override;
    void reportError(const std::string& text) override;
    void log(const std::string& text) override;
    void logException(const std::string& text, const std::string& trace) override;
    void setCustomDimension(int index, const std::string& value) override;

    const std::string& path() const { return file; }
    bool writable() const { return out.good(); }

    static constexpr const char* kFileName = "analytics.jsonl";

private:
    void append(Json line);

    std::string file;
    Log& logger;
    std::function<double()> clock;
    std::unique_ptr<AnalyticsService> next;
    std::ofstream out;
    bool reportedFailure = false;
};

// Ready only after a fetch found a readable file holding one object of texts (numbers and booleans
// are kept as their JSON text). A missing file is not an error: the service is simply not ready.
class FileRemoteConfig : public RemoteConfigService {
public:
    FileRemoteConfig(const std::string& dir, Log& log);

    bool ready() const override { return isReady; }
    std::string getString(const std::string& key, const std::string& fallback) const override;
    void fetch(const std::function<void(bool)>& done) override;

    const std::string& path() const { return file; }

    static constexpr const char* kFileName = "remote_config.json";

private:
    bool read();

    std::string file;
    Log& logger;
    bool isReady = false;
    std::map<std::string, std::string> values;
};

}  // namespace engine
