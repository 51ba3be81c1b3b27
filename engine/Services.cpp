/*
 * Turns analytics calls into platform events and owns the analytics and remote configuration
 * services in use. Both start as the recording or fake version, and the setters ignore null, so
 * the accessors have an object to return. A swap destroys the previous service, so references to
 * it must not be kept across one.
 */
#include "engine/Services.h"

namespace engine {

void RecordingAnalytics::reportEvent(const std::string& name, const std::string& params) {
    events.add("analytics", {{"name", name}, {"params", params}});
}

void RecordingAnalytics::reportError(const std::string& text) { events.add("analytics_error", {{"text", text}}); }

void RecordingAnalytics::log(const std::string& text) { events.add("analytics_log", {{"text", text}}); }

void RecordingAnalytics::logException(const std::string& text, const std::string& trace) {
    // Shares the event name of log(); the level field tells them apart.
    events.add("analytics_log", {{"text", text}, {"level", "exception"}, {"trace", trace}});
}

void RecordingAnalytics::setCustomDimension(int index, const std::string& value) {
    events.add("analytics_dimension", {{"index", index}, {"value", value}});
}

Services::Services(World& world) {
    analyticsImpl = std::make_unique<RecordingAnalytics>(world.system<Platform>().events());
    auto remote = std::make_unique<FakeRemoteConfig>();
    fakeRemote = remote.get();
    remoteImpl = std::move(remote);
}

void Services::setAnalytics(std::unique_ptr<AnalyticsService> a) {
    if (a) analyticsImpl = std::move(a);
}

void Services::setRemoteConfig(std::unique_ptr<RemoteConfigService> r) {
    if (!r) return;
    remoteImpl = std::move(r);
    // The fake was destroyed by the assignment above, so its alias must go too.
    fakeRemote = nullptr;
}

}  // namespace engine

namespace engine {

FakeRemoteConfig& Services::useFakeRemoteConfig() {
    // A fake already in place is kept with its values; a new one starts empty and not ready.
    if (!fakeRemote) {
        auto remote = std::make_unique<FakeRemoteConfig>();
        fakeRemote = remote.get();
        remoteImpl = std::move(remote);
    }
    return *fakeRemote;
}

}  // namespace engine
