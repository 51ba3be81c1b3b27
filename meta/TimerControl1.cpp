/*
 * Shows a countdown's remaining time on its labels and, at the end, raises a static flag that
 * outlives the component.
 */
#include "meta/TimerControl1.h"

#include "engine/StaticReset.h"

using namespace engine;

bool TimerControl1::GiftTimeComplete = false;
static const StaticReset resetGiftTimeComplete([] { TimerControl1::GiftTimeComplete = false; });

void TimerControl1::reflect(Reflector& r) {
    Countdown::reflect(r);
    r.field("TimerText", TimerText);
}

void TimerControl1::showTime(int t) {
    for (auto& label : TimerText)
        if (label) label->text = TimeFormat(t);
}

void TimerControl1::finished() {
    showTime(0);
    // Raised before the finish calls run, so they already see it set.
    GiftTimeComplete = true;
    runFinishCalls();
}
