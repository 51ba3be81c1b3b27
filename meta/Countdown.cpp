/*
 * Counts down from a start moment kept in the store under PrefsName, so time passes while the game
 * is closed. Starting or resetting goes through create, which writes the moment if it is missing
 * or unreadable; update then recomputes the time left from the clock each frame instead of
 * subtracting frame times. When none is left, finish stops the updates and calls finished.
 */
#include "meta/Countdown.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "meta/StoredMoment.h"
#include "shared/GameData.h"

using namespace engine;

namespace {
// Ten years are 87,600 hours, or 315,360,000 seconds, which still fits the int that TimeLeft
// returns.
constexpr float kMaxHours = 24.0f * 365 * 10;
}

void Countdown::reflect(Reflector& r) {
    r.field("PrefsName", PrefsName);
    r.field("TotalTimeInHours", TotalTimeInHours);
    r.field("StartTimer", StartTimer);
    r.field("temp", temp);
    r.field("RemaingTime", RemaingTime);
    r.field("OnTimerFinish", OnTimerFinish);
    r.operation("ResetTimer", this, &Countdown::ResetTimer);
    if (r.currentMode() != Reflector::Mode::Read) return;
    // The negated form also catches NaN, which fails both comparisons.
    if (!(TotalTimeInHours > 0 && TotalTimeInHours <= kMaxHours)) {
        r.context().fieldError("TotalTimeInHours", "must be above 0 and at most ten years of hours; 8 is used");
        TotalTimeInHours = 8;
    }
}

DateTime Countdown::now() const { return world().system<Platform>().now(); }
int64_t Countdown::utcOffset() const { return world().system<Platform>().wallClock().utcOffsetTicks(); }

DateTime Countdown::startMoment() {
    // Far enough back that, on a present-day clock, a missing moment exceeds even the ten-year
    // limit and reads as run out.
    static const DateTime kMissing = *DateTime::make(1922, 3, 1);
    KeyValueStore& store = GameData::Store();
    if (!store.hasKey(PrefsName)) return kMissing;
    std::string text = store.getString(PrefsName);
    if (auto moment = StoredMoment::read(text, utcOffset())) return *moment;
    // The time is recomputed every frame, so the same bad text is logged once, not each time.
    if (text != unreadableSeen) {
        unreadableSeen = text;
        world().log().error(typeName() + " on " + object().path() + ": the start moment \"" + text + "\" under \"" +
                            PrefsName + "\" is unreadable; it counts as missing");
    }
    return kMissing;
}

int Countdown::TimeLeft() {
    // A clock set backwards never makes the countdown longer than its total.
    int64_t elapsed = std::max<int64_t>(0, now().ticks - startMoment().ticks) / DateTime::kTicksPerSecond;
    // For 8 hours with 100 s elapsed this is 28800 - 100 = 28700, and the method returns 28699;
    // the returned value reaches zero one second before the full total.
    RemaingTime = static_cast<int64_t>(std::floor(static_cast<double>(TotalTimeInHours) * 3600.0 - elapsed));
    return static_cast<int>(std::clamp<int64_t>(RemaingTime - 1, INT_MIN, INT_MAX));
}

int64_t Countdown::GetTimeInSeconds() {
    // Here RemaingTime receives the seconds elapsed, not those left, so it overwrites what
    // TimeLeft put there; a moment just written gives -1.
    RemaingTime = std::max<int64_t>(0, now().ticks - startMoment().ticks) / DateTime::kTicksPerSecond;
    return RemaingTime - 1;
}

std::string Countdown::TimeFormat(int t) {
    char text[48];
    // 28699 becomes 07:58:19. Hours are not wrapped into days, so they can take more than two
    // digits.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t / 3600, (t % 3600) / 60, t % 60);
    return text;
}

void Countdown::start() { create(); }

void Countdown::create() {
    giftTimeComplete() = false;
    KeyValueStore& store = GameData::Store();
    // Unreadable text is treated as missing: the countdown starts again from now.
    if (!store.hasKey(PrefsName) || !StoredMoment::read(store.getString(PrefsName), utcOffset())) {
        // Must run before the next line overwrites the text it reports.
        if (store.hasKey(PrefsName)) startMoment();  // names the unreadable text in the log
        store.setString(PrefsName, StoredMoment::write(now(), utcOffset()));
    }
    temp = TimeLeft();
    if (temp > 0)
        StartTimer = true;
    else
        finish();
}

void Countdown::update() {
    if (!StartTimer) return;
    temp = TimeLeft();
    if (temp > 0)
        showTime(temp);
    else
        finish();
}

void Countdown::finish() {
    // Cleared before finished is called, so a ResetTimer made from within it can start the
    // countdown again without being undone here.
    StartTimer = false;
    world().log().debug("Unlocking Here");
    finished();
}

void Countdown::ResetTimer() {
    // With the key gone, create takes its missing branch and starts from now.
    GameData::Store().deleteKey(PrefsName);
    giftTimeComplete() = false;
    create();
}

void Countdown::runFinishCalls() {
    world().system<UISystem>().runCalls(*this, OnTimerFinish);  // a call may take this component with it
}
