// Platform services behind the game's ad and analytics facade: the analytics service and the
// remote configuration service. Each is an interface with a recording or fake implementation
// that the tests and the scenario transcript read; a real build swaps in file-backed ones.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/Device.h"
#include "engine/World.h"

namespace engine {

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    virtual void reportEvent(const std::string& name, const std::string& params) = 0;
    virtual void reportError(const std::string& text) = 0;
    virtual void log(const std::string& text) = 0;
};

class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;
    virtual bool ready() const = 0;
    virtual std::string getString(const std::string& key, const std::string& fallback) const = 0;
};

// Writes every report as a platform event ("analytics", "analytics_error", "analytics_log").
class RecordingAnalytics : public AnalyticsService {
public:
    explicit RecordingAnalytics(PlatformEventLog& log) : events(log) {}
    void reportEvent(const std::string& name, const std::string& params) override;
    void reportError(const std::string& text) override;
    void log(const std::string& text) override;

private:
    PlatformEventLog& events;
};

class FakeRemoteConfig : public RemoteConfigService {
public:
    bool isReady = false;
    std::map<std::string, std::string> values;
    bool ready() const override { return isReady; }
    std::string getString(const std::string& key, const std::string& fallback) const override {
        auto it = values.find(key);
        return isReady && it != values.end() ? it->second : fallback;
    }
};

class Services : public WorldSystem {
public:
    explicit Services(World& world);
    AnalyticsService& analytics() { return *analyticsImpl; }
    RemoteConfigService& remoteConfig() { return *remoteImpl; }
    // Null once a real implementation replaced the fake.
    FakeRemoteConfig* fakeRemoteConfig() const { return fakeRemote; }
    void setAnalytics(std::unique_ptr<AnalyticsService> a);
    void setRemoteConfig(std::unique_ptr<RemoteConfigService> r);

private:
    std::unique_ptr<AnalyticsService> analyticsImpl;
    std::unique_ptr<RemoteConfigService> remoteImpl;
    FakeRemoteConfig* fakeRemote = nullptr;
};

}  // namespace engine
