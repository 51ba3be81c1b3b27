// Platform services behind the game's ad and analytics facade: the analytics service and the
// remote configuration service. Each is an interface with a recording or fake implementation
// that the tests and the scenario transcript read; the app swaps in the file-backed ones of
// engine/FileServices.h when it has a data directory.
#pragma once

#include <functional>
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
    // A failure the game caught, with what it knows of where it happened.
    virtual void logException(const std::string& text, const std::string& trace) = 0;
    // Dimensions 1 and 2 split every later report (device memory, consent status).
    virtual void setCustomDimension(int index, const std::string& value) = 0;
};

class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;
    virtual bool ready() const = 0;
    virtual std::string getString(const std::string& key, const std::string& fallback) const = 0;
    // Asks for the latest values; `done` hears whether they arrived. Services without a network
    // round trip answer at once.
    virtual void fetch(const std::function<void(bool)>& done) {
        if (done) done(ready());
    }
};

// Writes every report as a platform event ("analytics", "analytics_error", "analytics_log").
class RecordingAnalytics : public AnalyticsService {
public:
    explicit RecordingAnalytics(PlatformEventLog& log) : events(log) {}
    void reportEvent(const std::string& name, const std::string& params) override;
    void reportError(const std::string& text) override;
    void log(const std::string& text) override;
    void logException(const std::string& text, const std::string& trace) override;
    void setCustomDimension(int index, const std::string& value) override;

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
    // The fake, put back in place when a real service had replaced it (tools that script the
    // remote values use it).
    FakeRemoteConfig& useFakeRemoteConfig();

private:
    std::unique_ptr<AnalyticsService> analyticsImpl;
    std::unique_ptr<RemoteConfigService> remoteImpl;
    FakeRemoteConfig* fakeRemote = nullptr;
};

}  // namespace engine
