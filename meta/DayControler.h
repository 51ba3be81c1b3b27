// The welcome-back reward's day timer: a countdown without labels whose end, found in the menu that
// follows a fresh launch, opens the welcome-back panel.
#pragma once

#include "meta/Countdown.h"

class DayControler : public Countdown {
public:
    static bool GiftTimeComplete;

protected:
    bool& giftTimeComplete() override { return GiftTimeComplete; }
    void finished() override;
};
