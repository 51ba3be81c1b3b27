/*
 * Runs the operations named in OnTimerFinish only if Splash::FromSplash2 is set when the countdown
 * ends.
 */
#include "meta/DayControler.h"

#include "engine/StaticReset.h"
#include "flow/Splash.h"

bool DayControler::GiftTimeComplete = false;
static const engine::StaticReset resetDayGiftTimeComplete([] { DayControler::GiftTimeComplete = false; });

void DayControler::finished() {
    if (Splash::FromSplash2) runFinishCalls();
}
