// The timed gift's panel: a closed box with the time left and an open-now video offer, or, once the
// countdown has ended, a box that bursts open and offers 200 diamonds, or 400 with a video.
#pragma once

#include "engine/Reflect.h"
#include "engine/Routine.h"
#include "engine/UI.h"
#include "meta/GiftReveal.h"

class TimerControl1;

class GiftOpenObj : public GiftReveal {
public:
    engine::Ref<engine::Object> AfterTime_Items, BeforeTime_Items, TimerTxt, GiftBtn;
    engine::Ref<TimerControl1> _TimerControl1;
    engine::Ref<engine::Text> x2Txt;

    static constexpr int kReward = 200;
    static constexpr int kVideoReward = 400;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;

    void ClaimBefore();
    void CollectClick();
    void Claim2X();

private:
    engine::Routine Opening();
    engine::Routine Closing();
    void take(int amount);
    void showOptions(bool after, bool before);
};
