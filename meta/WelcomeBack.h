// The welcome-back reward: opened in the menu of a fresh launch once the day timer has run out, it
// bursts a gift of 50 diamonds for every visit so far, doubled by a video.
#pragma once

#include <vector>

#include "engine/Reflect.h"
#include "engine/Routine.h"
#include "engine/UI.h"
#include "meta/GiftReveal.h"

class DayControler;

class WelcomeBack : public GiftReveal {
public:
    int GemCount = 0;
    engine::Ref<engine::Text> GemTxt, x2Txt;
    // The plain collect button's label, so that it names the amount as the video button does.
    engine::Ref<engine::Text> CollectTxt;
    engine::Ref<DayControler> _DayControler;
    engine::Ref<engine::Object> AllBtns;
    std::vector<engine::Ref<engine::Object>> Dis_PopUps;

    static constexpr int kPerVisit = 50;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    void start() override;

    void CollectClick();
    void Claim2X();

private:
    engine::Routine Opening();
    engine::Routine CloseAfter(float seconds);
    void take(int amount, float closeAfter);
};
