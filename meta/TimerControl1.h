// The timed gift's countdown on the main menu: its labels show the time left, and once it ends the
// gift panel opens the gift for free.
#pragma once

#include <vector>

#include "engine/Reflect.h"
#include "engine/UI.h"
#include "meta/Countdown.h"

class TimerControl1 : public Countdown {
public:
    static bool GiftTimeComplete;
    std::vector<engine::Ref<engine::Text>> TimerText;

    void reflect(engine::Reflector& r) override;

protected:
    bool& giftTimeComplete() override { return GiftTimeComplete; }
    void showTime(int t) override;
    void finished() override;
};
