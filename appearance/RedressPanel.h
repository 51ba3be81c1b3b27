// The redress screen offered at the finish to a bride short of confidence: it opens with the two
// copies of the bride (her own outfit and a makeover); its claim (a rewarded ad) gives her the
// makeover and full confidence, and its no-thanks button lets the ending go on unchanged.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class UpdateDress;

class RedressPanel : public engine::Component {
public:
    engine::Ref<engine::Button> ClaimBtn;
    engine::Ref<engine::Object> NoThanksBtn;
    engine::Ref<UpdateDress> _UpdateDress;
    engine::Ref<engine::Object> _Bride1Dress, _Bride2Dress;
    engine::Ref<engine::Object> CamRedress;

    void reflect(engine::Reflector& r) override;
    void start() override;
    // The screen's stage and camera go with it, so the ending is seen through its own cameras.
    void onDisable() override;

    void NoThanksClick();
    void UpdateDresses(int shoesRand, int HairsRand, int dressRand, int bouqeRand, int crownRand);

    // The first answer to this opening (claim or decline) takes it; false for any later one.
    bool TakeAnswer();
    // Turns the redress camera off and lets the level's ending go on.
    void GoOnWithEnding();

private:
    engine::Routine Opening();
    bool answered = false;
};
