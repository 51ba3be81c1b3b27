/*
 * Adds up unscaled frame time until it passes one second, then compares the reachability with the
 * last value seen.
 */
#include "monetization/CheckInternetOverTime.h"

#include "engine/World.h"
#include "monetization/AdConstants.h"

void CheckInternetOverTime::reflect(engine::Reflector& r) {
    r.field("timer", timer);
    r.field("status", status);
}

void CheckInternetOverTime::update() {
    timer += world().time().unscaledDeltaTime();
    if (!(timer > 1.0f)) return;
    timer = 0;
    bool reachable = AdConstants::InternetAvailable();
    if (reachable == status) return;
    // Stored before the signal goes out, so a listener reading status finds the new value.
    status = reachable;
    OnStatusChanged.emit(reachable);
}
