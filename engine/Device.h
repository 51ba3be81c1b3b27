// The phone around the game: device facts, vibration, toasts, the browser, application focus and
// pause, low-memory warnings and the local wall clock. Each service is an interface; the Platform
// system starts with recording fakes (deterministic, for tests and scenarios) and the app swaps
// the real ones in. Game code goes through Platform so that bad requests are caught in one place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Handle.h"
#include "engine/Reflect.h"
#include "engine/Signal.h"
#include "engine/World.h"

namespace engine {

enum class BatteryStatus { Unknown, Charging, Discharging, Full };
enum class NetworkReachability { NotReachable, ViaCarrier, ViaLocalArea };

template <>
struct EnumNames<BatteryStatus> {
    static const std::vector<std::pair<BatteryStatus, const char*>>& list();
};
template <>
struct EnumNames<NetworkReachability> {
    static const std::vector<std::pair<NetworkReachability, const char*>>& list();
};

// Something the game asked of the platform or the platform told the game, for transcripts.
struct PlatformEvent {
    std::string kind;
    Json fields = Json::object();
    Json toJson() const { return {{"kind", kind}, {"fields", fields}}; }
};

class PlatformEventLog {
public:
    void add(std::string kind, Json fields = Json::object());
    const std::vector<PlatformEvent>& events() const { return list; }
    // Hands over the events so far and starts a new list.
    std::vector<PlatformEvent> take() { return std::exchange(list, {}); }
    size_t count(const std::string& kind) const;

    size_t keepLimit = 10000;  // oldest events are dropped beyond this

private:
    std::vector<PlatformEvent> list;
};

class Device {
public:
    virtual ~Device() = default;
    virtual int systemMemoryMB() const = 0;
    virtual int processorCount() const = 0;
    // 0..1, or -1 when the device cannot tell.
    virtual float batteryLevel() const = 0;
    virtual BatteryStatus batteryStatus() const = 0;
    virtual std::string systemLanguage() const = 0;  // "English"
    virtual std::string deviceModel() const = 0;
    virtual std::string operatingSystem() const = 0;
    virtual NetworkReachability internetReachability() const = 0;
    virtual void openWifiSettings() = 0;
};

class Vibrator {
public:
    virtual ~Vibrator() = default;
    virtual bool hasVibrator() const { return true; }
    virtual void vibrate(int milliseconds) = 0;
    virtual void cancel() = 0;
};

class Toast {
public:
    virtual ~Toast() = default;
    virtual void show(const std::string& text, bool longDuration) = 0;
};

class Browser {
public:
    virtual ~Browser() = default;
    virtual void openUrl(const std::string& url) = 0;
};

// A local date and time. `ticks` counts 100 ns since 0001-01-01 00:00:00, the unit saved
// timestamps of the game use; the other fields are read from it. Years run 1..9999.
struct DateTime {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int64_t ticks = 0;

    static constexpr int64_t kTicksPerMillisecond = 10'000;
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    static constexpr int64_t kTicksPerDay = kTicksPerSecond * 86'400;
    static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

    // Nothing when a field is out of its range (month 13, 30 February, hour 24, ...).
    static std::optional<DateTime> make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                        int millisecond = 0);
    // Ticks outside 0..kMaxTicks are clamped.
    static DateTime fromTicks(int64_t ticks);
    static bool isLeapYear(int year);
    static int daysInMonth(int year, int month);

    DateTime addTicks(int64_t delta) const;
    DateTime addSeconds(double seconds) const;
    DateTime addDays(int days) const { return addTicks(static_cast<int64_t>(days) * kTicksPerDay); }
    // Whole days since 0001-01-01; two times on the same calendar day share it.
    int64_t dayNumber() const { return ticks / kTicksPerDay; }
    int dayOfWeek() const;  // 0 Sunday .. 6 Saturday
    int dayOfYear() const;  // 1..366
    double secondsSince(const DateTime& earlier) const {
        return static_cast<double>(ticks - earlier.ticks) / kTicksPerSecond;
    }
    std::string toString() const;  // "2024-02-29 23:59:59"

    bool operator==(const DateTime& o) const { return ticks == o.ticks; }
    auto operator<=>(const DateTime& o) const { return ticks <=> o.ticks; }
};

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual DateTime now() const = 0;
    // Local time minus UTC now, in ticks: saved moments are kept in UTC and read back in local time.
    virtual int64_t utcOffsetTicks() const { return 0; }
};

// The device's local time from std::chrono: the one place the game reads the system clock.
class SystemWallClock : public WallClock {
public:
    DateTime now() const override;
    int64_t utcOffsetTicks() const override;
};

// A clock that stands still until told to move; its local time is UTC.
class FakeWallClock : public WallClock {
public:
    FakeWallClock() : current(*DateTime::make(2024, 3, 1, 12, 0, 0)) {}
    DateTime now() const override { return current; }
    void set(const DateTime& t) { current = t; }
    void advance(double seconds) { current = current.addSeconds(seconds); }
    void advanceTicks(int64_t ticks) { current = current.addTicks(ticks); }

private:
    DateTime current;
};

// What the fake device reports; scenarios describe a phone with it.
struct DeviceProfile {
    int systemMemoryMB = 4096;
    int processorCount = 8;
    float batteryLevel = -1.0f;
    BatteryStatus batteryStatus = BatteryStatus::Unknown;
    std::string systemLanguage = "English";
    std::string deviceModel = "Headless Phone";
    std::string operatingSystem = "Headless 1.0";
    NetworkReachability internetReachability = NetworkReachability::ViaLocalArea;
    void reflect(Reflector& r);
};

class FakeDevice : public Device {
public:
    explicit FakeDevice(PlatformEventLog& log) : log(log) {}
    DeviceProfile profile;

    int systemMemoryMB() const override { return profile.systemMemoryMB; }
    int processorCount() const override { return profile.processorCount; }
    float batteryLevel() const override { return profile.batteryLevel; }
    BatteryStatus batteryStatus() const override { return profile.batteryStatus; }
    std::string systemLanguage() const override { return profile.systemLanguage; }
    std::string deviceModel() const override { return profile.deviceModel; }
    std::string operatingSystem() const override { return profile.operatingSystem; }
    NetworkReachability internetReachability() const override { return profile.internetReachability; }
    void openWifiSettings() override { log.add("openWifiSettings"); }

private:
    PlatformEventLog& log;
};

class RecordingVibrator : public Vibrator {
public:
    explicit RecordingVibrator(PlatformEventLog& log) : log(log) {}
    void vibrate(int milliseconds) override { log.add("vibrate", {{"ms", milliseconds}}); }
    void cancel() override { log.add("vibrateCancel"); }

private:
    PlatformEventLog& log;
};

class RecordingToast : public Toast {
public:
    explicit RecordingToast(PlatformEventLog& log) : log(log) {}
    void show(const std::string& text, bool longDuration) override {
        log.add("toast", {{"text", text}, {"long", longDuration}});
    }

private:
    PlatformEventLog& log;
};

class RecordingBrowser : public Browser {
public:
    explicit RecordingBrowser(PlatformEventLog& log) : log(log) {}
    void openUrl(const std::string& url) override { log.add("openUrl", {{"url", url}}); }

private:
    PlatformEventLog& log;
};

// Every world's platform services. Its news are signals: a listener connected with an owner (a
// component, usually) ends with it, so a destroyed component is never called.
class Platform : public WorldSystem {
public:
    explicit Platform(World& world);

    Device& device() { return *deviceImpl; }
    Vibrator& vibrator() { return *vibratorImpl; }
    Toast& toast() { return *toastImpl; }
    Browser& browser() { return *browserImpl; }
    WallClock& wallClock() { return *clockImpl; }
    // Null once a real implementation replaced the fake.
    FakeDevice* fakeDevice() const { return fakeDeviceImpl; }
    FakeWallClock* fakeWallClock() const { return fakeClockImpl; }

    // A null implementation is refused with a warning.
    void setDevice(std::unique_ptr<Device> d);
    void setVibrator(std::unique_ptr<Vibrator> v);
    void setToast(std::unique_ptr<Toast> t);
    void setBrowser(std::unique_ptr<Browser> b);
    void setWallClock(std::unique_ptr<WallClock> c);

    PlatformEventLog& events() { return eventLog; }

    // 1..kMaxVibrationMs.
    bool vibrate(int milliseconds);
    void cancelVibration();
    bool showToast(const std::string& text, bool longDuration = false);
    // An absolute URL with a scheme ("https://...", "market://...", "mailto:...").
    bool openUrl(const std::string& url);
    void openWifiSettings();
    DateTime now() const { return clockImpl->now(); }

    // The fake wall clock moves with the game's unscaled time, as a real one would during play.
    bool wallClockFollowsGameTime = true;

    Signal<> lowMemory;
    Signal<bool> applicationPause;  // true: paused
    Signal<bool> applicationFocus;  // true: focus regained
    // The id forms: a null owner connects without one; removeListener takes an id of any of them.
    int onLowMemory(std::function<void()> fn, const Trackable* owner = nullptr);
    int onApplicationPause(std::function<void(bool)> fn, const Trackable* owner = nullptr);
    int onApplicationFocus(std::function<void(bool)> fn, const Trackable* owner = nullptr);
    void removeListener(int id);

    // Raised by the operating system (or a scenario): listeners hear each change once.
    void raiseLowMemory();
    void simulateLowMemory() { raiseLowMemory(); }
    void setFocused(bool focused);
    void setPaused(bool paused);
    // Leaving: focus lost, then paused. Coming back: resumed, then focus regained.
    void goToBackground();
    void returnToForeground();
    bool focused() const { return hasFocus; }
    bool paused() const { return isPaused; }

    void requestQuit();
    bool quitRequested() const { return quitAsked; }

    void beforeFrame() override;

    static constexpr int kMaxVibrationMs = 10'000;

private:
    World& owner;
    PlatformEventLog eventLog;
    std::unique_ptr<Device> deviceImpl;
    std::unique_ptr<Vibrator> vibratorImpl;
    std::unique_ptr<Toast> toastImpl;
    std::unique_ptr<Browser> browserImpl;
    std::unique_ptr<WallClock> clockImpl;
    FakeDevice* fakeDeviceImpl = nullptr;
    FakeWallClock* fakeClockImpl = nullptr;

    bool hasFocus = true;
    bool isPaused = false;
    bool quitAsked = false;
    Nanos clockSeen = 0;
};

}  // namespace engine
