// Platform services: the recording fakes and their event list, request checks, application
// focus/pause and low-memory listeners, and the wall clock's calendar arithmetic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Device.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Keeps only the kinds, in recorded order, so one comparison checks both which events happened and
// their sequence. The payloads are compared separately through fields.
std::vector<std::string> kinds(const std::vector<PlatformEvent>& events) {
    std::vector<std::string> out;
    for (auto& e : events) out.push_back(e.kind);
    return out;
}

// Matches a fragment, so a test depends only on the telling part of a message. The log keeps
// growing, so a test that expects the same text twice has to clear it in between.
bool logged(World& world, const std::string& fragment) { return world.log().contains(fragment); }

// DateTime::make returns an empty optional for an impossible date. The failure is recorded without
// stopping the test, and a default DateTime is returned, so at() can be used inside table
// initialisers.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    auto t = DateTime::make(y, mo, d, h, mi, s);
    EXPECT_TRUE(t.has_value()) << y << "-" << mo << "-" << d;
    return t.value_or(DateTime{});
}

// Carries no behaviour. It exists to be passed as the owner of a low-memory listener, so that
// destroying its object can be seen to drop that listener.
struct Listener : Component {};

}  // namespace

class PlatformTest : public ::testing::Test {
protected:
    // Has to be declared before platform, whose initialiser asks this world for the system.
    // Members are initialised in declaration order, so swapping the two would use a world that
    // does not exist yet.
    World world;
    Platform& platform = world.system<Platform>();
};

TEST_F(PlatformTest, FakesRecordWhatTheGameAskedInOrder) {
    EXPECT_TRUE(platform.vibrate(40));
    platform.cancelVibration();
    EXPECT_TRUE(platform.showToast("Saved!", true));
    EXPECT_TRUE(platform.openUrl("https://example.com/privacy"));
    platform.openWifiSettings();
    // A reference to the recorder's own list, not a copy, so everything read through it has to
    // come before take() empties that list.
    const auto& events = platform.events().events();
    ASSERT_EQ(kinds(events),
              (std::vector<std::string>{"vibrate", "vibrateCancel", "toast", "openUrl", "openWifiSettings"}));
    EXPECT_EQ(events[0].fields, (Json{{"ms", 40}}));
    EXPECT_EQ(events[2].fields, (Json{{"text", "Saved!"}, {"long", true}}));
    // toJson nests the payload under "fields" beside "kind", where the earlier checks look at the
    // bare payload.
    EXPECT_EQ(events[3].toJson(), (Json{{"kind", "openUrl"}, {"fields", {{"url", "https://example.com/privacy"}}}}));

    auto taken = platform.events().take();
    EXPECT_EQ(taken.size(), 5u);
    EXPECT_TRUE(platform.events().events().empty()) << "taking drains the list";
    // Recording goes on after a take. The count is 1 and not 2 because the first vibrate left with
    // the taken events.
    platform.vibrate(10);
    EXPECT_EQ(platform.events().count("vibrate"), 1u);
}

TEST_F(PlatformTest, BadRequestsAreRefusedWithAMessage) {
    // One refused request per row: a label for the trace, the call itself, and a fragment of the
    // message it must log.
    struct Case {
        const char* what;
        std::function<bool()> request;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no vibration", [&] { return platform.vibrate(0); }, "vibrate: 0 ms"},
        {"endless vibration", [&] { return platform.vibrate(60'000); }, "vibrate: 60000 ms"},
        {"empty toast", [&] { return platform.showToast(""); }, "no text"},
        {"empty url", [&] { return platform.openUrl(""); }, "openUrl: \"\""},
        {"relative url", [&] { return platform.openUrl("www.example.com"); }, "not an absolute URL"},
        {"url with spaces", [&] { return platform.openUrl("https://exa mple.com"); }, "not an absolute URL"},
        {"scheme only", [&] { return platform.openUrl("https:"); }, "not an absolute URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Three rows expect the same "not an absolute URL" text, so without this a message left by
        // an earlier row would satisfy a later one.
        world.log().clear();
        EXPECT_FALSE(c.request());
        EXPECT_TRUE(logged(world, c.message));
    }
    EXPECT_TRUE(platform.events().events().empty()) << "nothing refused reaches the platform";
    // The URL check is not limited to web addresses. Another scheme passes, and so does mailto:
    // without slashes, while "https:" with nothing after the colon was refused above.
    EXPECT_TRUE(platform.openUrl("market://details?id=com.example"));
    EXPECT_TRUE(platform.openUrl("mailto:help@example.com"));
}

TEST_F(PlatformTest, FakeDeviceReportsItsProfile) {
    FakeDevice* fake = platform.fakeDevice();
    // An assertion that ends the test, because the lines below write through this pointer.
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(platform.device().batteryLevel(), -1.0f) << "unknown until a profile says otherwise";
    // Values are written to the fake's profile and read back through the Device interface. The
    // float comparison can be exact because both sides use the same literal 0.15f.
    fake->profile.batteryLevel = 0.15f;
    fake->profile.batteryStatus = BatteryStatus::Discharging;
    fake->profile.internetReachability = NetworkReachability::NotReachable;
    fake->profile.systemLanguage = "Turkish";
    Device& device = platform.device();
    EXPECT_EQ(device.batteryLevel(), 0.15f);
    EXPECT_EQ(device.batteryStatus(), BatteryStatus::Discharging);
    EXPECT_EQ(device.internetReachability(), NetworkReachability::NotReachable);
    EXPECT_EQ(device.systemLanguage(), "Turkish");
    // The test sets neither of these two, so it only requires that the default profile gives
    // plausible positive numbers.
    EXPECT_GT(device.systemMemoryMB(), 0);
    EXPECT_GT(device.processorCount(), 0);
}

TEST_F(PlatformTest, RealImplementationsSwapIn) {
    // The counter lives outside the object because the platform takes ownership through a
    // unique_ptr, and the test still has to read the count afterwards.
    struct CountingVibrator : Vibrator {
        int* calls;
        explicit CountingVibrator(int* c) : calls(c) {}
        // True until the first buzz. With *calls at 0 the first request goes through and raises it
        // to 1, so the second request meets a device that reports no vibrator.
        bool hasVibrator() const override { return *calls < 1; }
        void vibrate(int) override { ++*calls; }
        void cancel() override {}
    };
    int calls = 0;
    platform.setVibrator(std::make_unique<CountingVibrator>(&calls));
    EXPECT_TRUE(platform.vibrate(30));
    EXPECT_FALSE(platform.vibrate(30)) << "a phone without a vibrator does not buzz";
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(platform.events().events().empty()) << "real services record nothing";

    platform.setWallClock(std::make_unique<SystemWallClock>());
    // The fake accessor gives null once another clock is installed, so callers have to check it
    // before use.
    EXPECT_EQ(platform.fakeWallClock(), nullptr);
    // A null service is reported and the current one stays. The toast below is still recorded,
    // which shows that the fake remained in place.
    platform.setToast(nullptr);
    EXPECT_TRUE(logged(world, "no toast given"));
    EXPECT_TRUE(platform.showToast("still works"));
    EXPECT_EQ(platform.events().count("toast"), 1u);
}

TEST_F(PlatformTest, BackgroundAndForegroundReachListenersOnce) {
    std::vector<std::string> heard;
    // Both listeners write to the same vector, so the order between focus and pause callbacks can
    // be checked as well as the order within each.
    platform.onApplicationFocus([&](bool f) { heard.push_back(f ? "focus" : "blur"); });
    platform.onApplicationPause([&](bool p) { heard.push_back(p ? "pause" : "resume"); });
    platform.goToBackground();
    // Already in the background, so this call must notify nobody. Otherwise "blur" and "pause"
    // would appear twice in heard.
    platform.goToBackground();
    EXPECT_TRUE(platform.paused());
    EXPECT_FALSE(platform.focused());
    platform.returnToForeground();
    EXPECT_EQ(heard, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
    // Leaving and returning share the same two kinds, so only the payload tells them apart. Coming
    // back runs in reverse: pause is lifted before focus is given.
    EXPECT_EQ(kinds(platform.events().events()), (std::vector<std::string>{"applicationFocus", "applicationPause",
                                                                           "applicationPause", "applicationFocus"}));
    EXPECT_EQ(platform.events().events()[1].fields, (Json{{"paused", true}}));
}

TEST_F(PlatformTest, ListenersOfDestroyedOwnersAreDropped) {
    Object* o = world.createObject("Saver");
    auto* owner = o->addComponent<Listener>();
    int ownedCalls = 0, removerCalls = 0, lateCalls = 0;
    // The second argument ties this listener to the component's lifetime. The two registered below
    // have no owner and stay until they are removed by id.
    platform.onLowMemory([&] { ++ownedCalls; }, owner);
    // Declared before the listeners because the second one captures both by reference. It reads
    // them only when the warning arrives, by which time both registrations have returned their
    // ids.
    int removerId = 0, lateId = 0;
    // Removes itself and a listener further down while the warning is still being delivered, so
    // delivery has to cope with its list changing underneath it.
    removerId = platform.onLowMemory([&] {
        ++removerCalls;
        platform.removeListener(removerId);
        platform.removeListener(lateId);
    });
    lateId = platform.onLowMemory([&] { ++lateCalls; });
    platform.simulateLowMemory();
    EXPECT_EQ(ownedCalls, 1);
    EXPECT_EQ(removerCalls, 1);
    EXPECT_EQ(lateCalls, 0) << "removed by an earlier listener of the same warning";
    world.destroyImmediate(o);
    // Nobody is left to call: one listener went with its owner and the other two were removed by
    // id. The warning is still recorded, which makes two events.
    platform.simulateLowMemory();
    EXPECT_EQ(ownedCalls, 1) << "its owner is gone";
    EXPECT_EQ(removerCalls, 1);
    EXPECT_EQ(platform.events().count("lowMemory"), 2u);
}

TEST_F(PlatformTest, QuitRequestIsAFlag) {
    EXPECT_FALSE(platform.quitRequested());
    platform.requestQuit();
    // Asking again leaves the flag set and adds no second event, as the count of 1 below shows.
    platform.requestQuit();
    EXPECT_TRUE(platform.quitRequested());
    EXPECT_EQ(platform.events().count("quitRequested"), 1u);
}

TEST_F(PlatformTest, FakeClockFollowsUnscaledGameTime) {
    FakeWallClock* clock = platform.fakeWallClock();
    ASSERT_NE(clock, nullptr);
    clock->set(at(2024, 5, 31, 23, 59, 59));
    world.time().setTimeScale(0);  // a paused game still lets the day go by
    // Three steps of 0.5 s add 1.5 s to 23:59:59 on 31 May, which gives 00:00:00.500 on 1 June.
    // That is where the 500 ms come from.
    for (int i = 0; i < 3; ++i) world.step(0.5f);
    EXPECT_EQ(platform.now().toString(), "2024-06-01 00:00:00");
    EXPECT_EQ(platform.now().millisecond, 500);
    // Cuts the clock off from the frame loop, so the ten-second step below leaves it alone.
    // Calling advance by hand still moves it, here by one hour.
    platform.wallClockFollowsGameTime = false;
    world.step(10.0f);
    EXPECT_EQ(platform.now().toString(), "2024-06-01 00:00:00");
    clock->advance(3600);
    EXPECT_EQ(platform.now().toString(), "2024-06-01 01:00:00");
}

TEST(DeviceDateTimeTest, ArithmeticAcrossDaysMonthsAndYears) {
    struct Case {
        DateTime start;
        double seconds;
        const char* expected;
    };
    // The February rows cover the whole leap-year rule: 2024 has a 29th, 2023 has not, 1900 has
    // not because it divides by 100 but not by 400, and 2000 has. The last row adds 366 days, the
    // full length of 2024, and lands exactly on New Year.
    const Case cases[] = {
        {at(2024, 1, 1, 23, 59, 59), 1, "2024-01-02 00:00:00"},
        {at(2024, 1, 31, 12, 0, 0), 86'400, "2024-02-01 12:00:00"},
        {at(2024, 2, 28, 8, 0, 0), 86'400, "2024-02-29 08:00:00"},
        {at(2023, 2, 28, 8, 0, 0), 86'400, "2023-03-01 08:00:00"},
        {at(2024, 12, 31, 23, 59, 59), 1, "2025-01-01 00:00:00"},
        {at(2024, 3, 1, 0, 0, 0), -1, "2024-02-29 23:59:59"},
        {at(1900, 2, 28, 0, 0, 0), 86'400, "1900-03-01 00:00:00"},
        {at(2000, 2, 28, 0, 0, 0), 86'400, "2000-02-29 00:00:00"},
        {at(2024, 4, 30, 22, 0, 0), 3 * 3600, "2024-05-01 01:00:00"},
        {at(2024, 1, 1), 366.0 * 86'400, "2025-01-01 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.toString() + " + " + std::to_string(c.seconds) + " s");
        DateTime later = c.start.addSeconds(c.seconds);
        EXPECT_EQ(later.toString(), c.expected);
        // secondsSince has to undo addSeconds with its sign, so the row that steps back one second
        // gives -1.
        EXPECT_DOUBLE_EQ(later.secondsSince(c.start), c.seconds);
        // Rebuilds the date from the tick count alone, so the calendar fields and the ticks cannot
        // drift apart unnoticed.
        EXPECT_EQ(DateTime::fromTicks(later.ticks).toString(), c.expected);
    }
}

TEST(DeviceDateTimeTest, TicksDaysAndWeekdays) {
    DateTime newYear = at(2024, 1, 1);
    // A day is 864,000,000,000 ticks and 738,885 days lie between the two dates, which multiplies
    // out to this number.
    EXPECT_EQ(newYear.ticks, 638'396'640'000'000'000) << "100 ns since 0001-01-01";
    EXPECT_EQ(at(1, 1, 1).ticks, 0);
    EXPECT_EQ(newYear.dayOfWeek(), 1) << "a Monday";
    // 2 March 2024 is a Saturday. With Monday as 1 that makes it 6.
    EXPECT_EQ(at(2024, 3, 2).dayOfWeek(), 6);
    EXPECT_EQ(at(2024, 12, 31).dayOfYear(), 366);
    // dayNumber ignores the time of day: two moments almost 24 hours apart share a number, while
    // the next line has two moments one second apart whose numbers differ by 1.
    EXPECT_EQ(at(2024, 5, 3, 23, 59, 59).dayNumber(), at(2024, 5, 3, 0, 0, 0).dayNumber());
    EXPECT_EQ(at(2024, 5, 4).dayNumber() - at(2024, 5, 3, 23, 59, 59).dayNumber(), 1);
    EXPECT_LT(at(2024, 5, 3, 23, 59, 59), at(2024, 5, 4));
    EXPECT_EQ(DateTime::fromTicks(-5).ticks, 0) << "clamped, not wrapped";
    EXPECT_EQ(DateTime::fromTicks(DateTime::kMaxTicks).toString(), "9999-12-31 23:59:59");
    // Adding past the last representable day stops at the maximum instead of overflowing, just as
    // the negative tick count above stops at 0.
    EXPECT_EQ(at(9999, 12, 31).addDays(3).ticks, DateTime::kMaxTicks);
}

TEST(DeviceDateTimeTest, ImpossibleDatesAreRefused) {
    struct Case {
        int y, mo, d, h, mi, s;
    };
    // Each row is one step outside what is allowed: days that the month lacks, months 0 and 13,
    // hour 24, minute 60, second 60, and the years on either side of 1 to 9999.
    const Case cases[] = {{2023, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2024, 2, 30, 0, 0, 0},
                          {2024, 13, 1, 0, 0, 0}, {2024, 0, 1, 0, 0, 0},  {2024, 4, 31, 0, 0, 0},
                          {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, 60},
                          {0, 1, 1, 0, 0, 0},     {10000, 1, 1, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.mo) + "-" + std::to_string(c.d) + " " +
                     std::to_string(c.h) + ":" + std::to_string(c.mi) + ":" + std::to_string(c.s));
        EXPECT_FALSE(DateTime::make(c.y, c.mo, c.d, c.h, c.mi, c.s).has_value());
    }
    // The accepted neighbours of the refused rows, so that a make() which refuses everything would
    // fail too.
    EXPECT_TRUE(DateTime::make(2024, 2, 29, 23, 59, 59).has_value());
    EXPECT_TRUE(DateTime::make(2000, 2, 29).has_value());
}

TEST(DeviceWallClockTest, SystemClockGivesAConsistentLocalTime) {
    SystemWallClock clock;
    DateTime t = clock.now();
    EXPECT_GE(t.year, 2024);
    // toString shows whole seconds only, so the milliseconds are compared separately to prove that
    // the ticks carry them.
    DateTime again = DateTime::fromTicks(t.ticks);
    EXPECT_EQ(again.toString(), t.toString());
    EXPECT_EQ(again.millisecond, t.millisecond);
    // Not strictly greater, because two readings in quick succession may be equal.
    EXPECT_GE(clock.now(), t);
}
