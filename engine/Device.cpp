// Platform services: calendar arithmetic, the system wall clock, the recording fakes' event log
// and the Platform system's checks and listener dispatch.
#include "engine/Device.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/Render.h"

namespace engine {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end of the year; January and
    // February therefore belong to the year before.
    y -= m <= 2;
    // Dates repeat every 400 years, or 146097 days. The - 399 makes the division round down for
    // negative years, where C++ would round toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March. The 153 formula gives the days before each month: 0 for March, 31 for
    // April, 61 for May.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Moves the zero point from 0000-03-01 to 1970-01-01. For 1970-01-01 the era is 4 and doe is
    // 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

struct Civil {
    int year, month, day;
};

// The inverse of daysFromCivil: takes days since 1970-01-01, negative ones included, and gives
// month and day counted from 1.
Civil civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365, so the last day of a leap cycle does not
    // spill into the next year. For the last day of an era, (146096 - 100 + 4 - 1) / 365 gives
    // year 399, not 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March = 0, so 10 and 11 are January and February; for those two the
    // year below goes up by one again.
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

// Negative (-719162), as year one lies before 1970. make subtracts it to count days from
// 0001-01-01, and fromTicks adds it back.
const int64_t kDaysToYearOne = daysFromCivil(1, 1, 1);

// Wants a letter, then letters, digits, '+', '-' or '.' up to the first colon, something after
// that colon, and no whitespace anywhere. "a:b" passes; "a:", ":b" and "1a:b" do not. The casts
// matter because the character tests are undefined for negative char values.
bool validScheme(const std::string& url) {
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= url.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (size_t i = 1; i < colon; ++i) {
        char c = url[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return std::none_of(url.begin(), url.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

}  // namespace

const std::vector<std::pair<BatteryStatus, const char*>>& EnumNames<BatteryStatus>::list() {
    static const std::vector<std::pair<BatteryStatus, const char*>> names{{BatteryStatus::Unknown, "Unknown"},
                                                                          {BatteryStatus::Charging, "Charging"},
                                                                          {BatteryStatus::Discharging, "Discharging"},
                                                                          {BatteryStatus::Full, "Full"}};
    return names;
}

const std::vector<std::pair<NetworkReachability, const char*>>& EnumNames<NetworkReachability>::list() {
    static const std::vector<std::pair<NetworkReachability, const char*>> names{
        {NetworkReachability::NotReachable, "NotReachable"},
        {NetworkReachability::ViaCarrier, "ViaCarrier"},
        {NetworkReachability::ViaLocalArea, "ViaLocalArea"}};
    return names;
}

// ---- PlatformEventLog ----

void PlatformEventLog::add(std::string kind, Json fields) {
    list.push_back({std::move(kind), std::move(fields)});
    // Drops the oldest entries beyond keepLimit, so count sees just the events still kept.
    if (list.size() > keepLimit) list.erase(list.begin(), list.begin() + static_cast<long>(list.size() - keepLimit));
}

size_t PlatformEventLog::count(const std::string& kind) const {
    return static_cast<size_t>(std::count_if(list.begin(), list.end(), [&](auto& e) { return e.kind == kind; }));
}

// ---- DateTime ----

bool DateTime::isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DateTime::daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

std::optional<DateTime> DateTime::make(int year, int month, int day, int hour, int minute, int second,
                                       int millisecond) {
    // Refuses a bad date instead of rolling it over: 31 April or 29 February 2023 gives nullopt,
    // and so does second 60.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
        return std::nullopt;
    int64_t days = daysFromCivil(year, month, day) - kDaysToYearOne;
    // The cast makes the sum of seconds 64-bit before it is scaled to ticks. 0001-01-02 00:00:01
    // gives one kTicksPerDay plus one kTicksPerSecond.
    int64_t ticks = days * kTicksPerDay + (static_cast<int64_t>(hour) * 3600 + minute * 60 + second) * kTicksPerSecond +
                    static_cast<int64_t>(millisecond) * kTicksPerMillisecond;
    return fromTicks(ticks);
}

DateTime DateTime::fromTicks(int64_t ticks) {
    DateTime t;
    // Out-of-range ticks stop at the first or last representable instant. The calendar fields
    // below are worked out from the clamped value, so they agree with ticks.
    t.ticks = std::clamp<int64_t>(ticks, 0, kMaxTicks);
    int64_t days = t.ticks / kTicksPerDay;
    int64_t inDay = t.ticks % kTicksPerDay;
    Civil c = civilFromDays(days + kDaysToYearOne);
    t.year = c.year;
    t.month = c.month;
    t.day = c.day;
    // For example, 3725 seconds into the day split into hour 1, minute 62 % 60 = 2 and second 5.
    // Anything finer than a millisecond stays in ticks alone.
    int64_t seconds = inDay / kTicksPerSecond;
    t.hour = static_cast<int>(seconds / 3600);
    t.minute = static_cast<int>(seconds / 60 % 60);
    t.second = static_cast<int>(seconds % 60);
    t.millisecond = static_cast<int>(inDay % kTicksPerSecond / kTicksPerMillisecond);
    return t;
}

DateTime DateTime::addTicks(int64_t delta) const {
    // Clamped before the addition, which a delta near the int64_t limit would overflow. The result
    // is the same, since fromTicks stops at either end anyway.
    delta = std::clamp<int64_t>(delta, -kMaxTicks, kMaxTicks);
    return fromTicks(ticks + delta);
}

DateTime DateTime::addSeconds(double seconds) const {
    // NaN and infinity leave the time unchanged. Finite values are clamped while still doubles,
    // because llround has no defined result for a value outside its range.
    if (!std::isfinite(seconds)) return *this;
    double delta = std::clamp(seconds * static_cast<double>(kTicksPerSecond), -static_cast<double>(kMaxTicks),
                              static_cast<double>(kMaxTicks));
    return addTicks(std::llround(delta));
}

int DateTime::dayOfWeek() const { return static_cast<int>((dayNumber() + 1) % 7); }  // 0001-01-01 was a Monday

int DateTime::dayOfYear() const {
    // Counts from 1: 1 January is day 1, and 31 December is 365 or 366.
    return static_cast<int>(daysFromCivil(year, month, day) - daysFromCivil(year, 1, 1)) + 1;
}

std::string DateTime::toString() const {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}

DateTime SystemWallClock::now() const {
    auto nowPoint = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(nowPoint);
    std::tm local{};
    localtime_r(&seconds, &local);
    auto sinceEpoch = nowPoint.time_since_epoch();
    // The part of the current second, in steps of 100 ns. It comes from the same nowPoint as the
    // calendar fields; a second clock reading could fall in the next second.
    int64_t subTicks =
        std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>>(sinceEpoch).count() %
        DateTime::kTicksPerSecond;
    // Before 1970 the remainder is negative and has to be moved back into the range of one second.
    if (subTicks < 0) subTicks += DateTime::kTicksPerSecond;
    // tm counts years from 1900 and months from 0. tm_sec can be 60 in a leap second, which make
    // would refuse, hence the cap at 59.
    auto t = DateTime::make(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            std::min(local.tm_sec, 59));
    return t ? t->addTicks(subTicks) : DateTime{};
}

int64_t SystemWallClock::utcOffsetTicks() const {
    std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff is in seconds east of UTC and includes daylight saving time, so the result can
    // change while the game runs.
    return static_cast<int64_t>(local.tm_gmtoff) * DateTime::kTicksPerSecond;
}

void DeviceProfile::reflect(Reflector& r) {
    reflectChecked(
        r, "SystemMemoryMB", systemMemoryMB, [](int v) { return v > 0; }, "must be above 0");
    reflectChecked(
        r, "ProcessorCount", processorCount, [](int v) { return v > 0; }, "must be above 0");
    reflectChecked(
        r, "BatteryLevel", batteryLevel, [](float v) { return v == -1.0f || (v >= 0 && v <= 1); },
        "must be 0..1, or -1 for unknown");
    r.field("BatteryStatus", batteryStatus);
    r.field("SystemLanguage", systemLanguage);
    r.field("DeviceModel", deviceModel);
    r.field("OperatingSystem", operatingSystem);
    r.field("InternetReachability", internetReachability);
}

// ---- Platform ----

Platform::Platform(World& world)
    : owner(world),
      deviceImpl(std::make_unique<FakeDevice>(eventLog)),
      vibratorImpl(std::make_unique<RecordingVibrator>(eventLog)),
      toastImpl(std::make_unique<RecordingToast>(eventLog)),
      browserImpl(std::make_unique<RecordingBrowser>(eventLog)),
      clockImpl(std::make_unique<FakeWallClock>()),
      clockSeen(world.time().unscaledNanos()) {
    // These raw pointers own nothing; they point at the same objects as deviceImpl and clockImpl.
    // The setters must renew them whenever they replace one, or they would dangle.
    fakeDeviceImpl = static_cast<FakeDevice*>(deviceImpl.get());
    fakeClockImpl = static_cast<FakeWallClock*>(clockImpl.get());
}

void Platform::setDevice(std::unique_ptr<Device> d) {
    // Null is refused here and in the setters below because the other methods call through these
    // pointers without testing them.
    if (!d) return owner.log().warning("Platform.setDevice: no device given; keeping the current one");
    deviceImpl = std::move(d);
    fakeDeviceImpl = dynamic_cast<FakeDevice*>(deviceImpl.get());
}

void Platform::setVibrator(std::unique_ptr<Vibrator> v) {
    if (!v) return owner.log().warning("Platform.setVibrator: no vibrator given; keeping the current one");
    vibratorImpl = std::move(v);
}

void Platform::setToast(std::unique_ptr<Toast> t) {
    if (!t) return owner.log().warning("Platform.setToast: no toast given; keeping the current one");
    toastImpl = std::move(t);
}

void Platform::setBrowser(std::unique_ptr<Browser> b) {
    if (!b) return owner.log().warning("Platform.setBrowser: no browser given; keeping the current one");
    browserImpl = std::move(b);
}

void Platform::setWallClock(std::unique_ptr<WallClock> c) {
    if (!c) return owner.log().warning("Platform.setWallClock: no clock given; keeping the current one");
    clockImpl = std::move(c);
    // Becomes null for a clock that is not a FakeWallClock, which stops beforeFrame from advancing
    // it.
    fakeClockImpl = dynamic_cast<FakeWallClock*>(clockImpl.get());
}

bool Platform::vibrate(int milliseconds) {
    // The range is tested before the hardware, so a bad duration is logged even on a device
    // without a vibrator. A missing vibrator gives false with no warning.
    if (milliseconds < 1 || milliseconds > kMaxVibrationMs) {
        owner.log().warning("vibrate: " + std::to_string(milliseconds) + " ms is outside 1.." +
                            std::to_string(kMaxVibrationMs));
        return false;
    }
    if (!vibratorImpl->hasVibrator()) return false;
    vibratorImpl->vibrate(milliseconds);
    return true;
}

void Platform::cancelVibration() { vibratorImpl->cancel(); }

bool Platform::showToast(const std::string& text, bool longDuration) {
    if (text.empty()) {
        owner.log().warning("showToast: no text to show");
        return false;
    }
    toastImpl->show(text, longDuration);
    return true;
}

bool Platform::openUrl(const std::string& url) {
    if (!validScheme(url)) {
        owner.log().error("openUrl: \"" + url + "\" is not an absolute URL (expected a scheme such as https://)");
        return false;
    }
    // True means the URL was handed to the browser, not that a page opened.
    browserImpl->openUrl(url);
    return true;
}

void Platform::openWifiSettings() { deviceImpl->openWifiSettings(); }

namespace {
template <class... Args>
int connectTo(Signal<Args...>& signal, std::function<void(Args...)> fn, const Trackable* listenerOwner) {
    return (listenerOwner ? signal.connect(listenerOwner, std::move(fn)) : signal.connect(std::move(fn))).id();
}
}  // namespace

int Platform::onLowMemory(std::function<void()> fn, const Trackable* listenerOwner) {
    return connectTo(lowMemory, std::move(fn), listenerOwner);
}

int Platform::onApplicationPause(std::function<void(bool)> fn, const Trackable* listenerOwner) {
    return connectTo(applicationPause, std::move(fn), listenerOwner);
}

int Platform::onApplicationFocus(std::function<void(bool)> fn, const Trackable* listenerOwner) {
    return connectTo(applicationFocus, std::move(fn), listenerOwner);
}

void Platform::removeListener(int id) {
    lowMemory.disconnect(id);
    applicationPause.disconnect(id);
    applicationFocus.disconnect(id);
}

void Platform::raiseLowMemory() {
    // Logged before the listeners run, so the log shows the cause ahead of events they add.
    eventLog.add("lowMemory");
    lowMemory.emit();
}

void Platform::setFocused(bool value) {
    // Setting the same value again neither logs nor notifies. The new state is stored before the
    // emit, so a listener that sets it once more returns here instead of recursing.
    if (hasFocus == value) return;
    hasFocus = value;
    eventLog.add("applicationFocus", {{"focused", value}});
    applicationFocus.emit(value);
}

void Platform::setPaused(bool value) {
    if (isPaused == value) return;
    isPaused = value;
    eventLog.add("applicationPause", {{"paused", value}});
    applicationPause.emit(value);
}

// Focus goes before the pause, and returnToForeground undoes the two in reverse order. A step
// whose state already holds does nothing.
void Platform::goToBackground() {
    setFocused(false);
    setPaused(true);
}

void Platform::returnToForeground() {
    setPaused(false);
    setFocused(true);
}

void Platform::requestQuit() {
    // Repeated requests are ignored, so this logs the event once.
    if (quitAsked) return;
    quitAsked = true;
    eventLog.add("quitRequested");
}

void Platform::beforeFrame() {
    Nanos nowSeen = owner.time().unscaledNanos();
    // Each time is divided into 100 ns ticks before subtracting, so remainders are not lost
    // between frames. Two frames of 250 ns advance the clock by 2 and then 3 ticks; dividing each
    // difference would give 2 and 2.
    if (fakeClockImpl && wallClockFollowsGameTime) fakeClockImpl->advanceTicks(nowSeen / 100 - clockSeen / 100);
    // Updated even when the clock is not following, so switching that on later does not add the
    // time passed meanwhile in one jump.
    clockSeen = nowSeen;
}

}  // namespace engine
