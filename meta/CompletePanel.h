// The level-complete panel: pays the level's diamonds (or a consolation amount when none were
// picked), either plain through the decline button or multiplied by the needle offer's video.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"

namespace engine {
class Object;
class Text;
}  // namespace engine
class CoinsGenerator;

class CompletePanel : public engine::Component {
public:
    static int PriceAmount;

    engine::Ref<engine::Text> PriceTxt, PriceTxt2;
    engine::Ref<engine::Object> Obj2x, NoThanksBtn;
    engine::Ref<CoinsGenerator> CoinGen;

    void reflect(engine::Reflector& r) override;
    // The panel is first shown by the completion, after the run's diamonds are final.
    void awake() override;

    void NoThanksClick();
    void showAd_OnNoThanks();
    void ContinueClick();

    // The payout of a run that collected `tempCoins` diamonds, before any multiplier.
    static int BasePayout(int tempCoins, engine::World& world);
    // True the first time only: a level's payout is taken once, by the decline or by the video.
    bool claimPayout();

private:
    engine::Routine PayAndGoOn();
    // The next level, or first the chest box when the player holds every key, or the panel shown
    // between levels (the dress boost).
    void goOn();
    bool paid = false;
    bool chestOpened = false;
    bool betweenOpened = false;
    bool wentOn = false;  // a Continue during the payout's pause and the pause's end lead on once
};
