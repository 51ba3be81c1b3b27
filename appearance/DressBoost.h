// The dress boost: a panel between a completed level and the next one that fills, opening after
// opening, the picture of a dress still locked. A swinging marker offers a rewarded bonus fill; a
// full picture reveals the 3D dress, whose own reward unlocks it for the shop and puts it on the
// bride at once. Every way out goes on to the next level.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Render.h"
#include "engine/Routine.h"
#include "engine/UI.h"
#include "flow/RunRoles.h"

// Which entry and look of the bride's dresses a boost dress is.
class DressInfo_Boost : public engine::Component {
public:
    int DressIndex = 0;
    int DressMat = 0;
    void reflect(engine::Reflector& r) override {
        r.field("DressIndex", DressIndex);
        r.field("DressMat", DressMat);
    }
};

class DressBoost : public BetweenLevelsRole {
public:
    static constexpr float kStep = 0.3f;
    // How much of the panel's veil is left over the revealed dress.
    static constexpr float kRevealVeil = 0.2f;

    // The visible level from which a completion opens the panel: the first levels go straight on.
    int FirstLevel = 1;

    std::vector<engine::Ref<engine::Object>> Dresses_3D;
    std::vector<float> HintLinePos;
    std::vector<engine::Ref<engine::Sprite>> BlankDress_Sp, FillDress_Sp;
    engine::Ref<engine::UIImage> BlankDress, FillDress;
    std::vector<engine::Ref<engine::Sprite>> Locked_Blanksp, Locked_Fillsp;
    engine::Ref<engine::Object> ClaimToIncrease, ClaimToUnlock, NoThanks;
    engine::Ref<engine::Object> Reward_HintLine;
    engine::Ref<engine::Object> RayObj, Ray2;
    int val = 0;
    bool StartAnim = false;
    bool mov = true;
    float fillVal = 0;
    engine::Ref<engine::Text> ClaimIncreText, HintLineText;
    engine::Ref<engine::Transform> Dress3D;
    engine::Ref<engine::Object> Confetti;
    engine::Ref<engine::Object> dressObj;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    void fixedUpdate() override;
    bool OpenBetweenLevels() override;

    void OnClaimIncrease_Click();
    void ClaimToIncrease_Reward();
    void ClaimToUnlock_Reward();
    void NoThanksClick();

    // The dress's unlock key: a picture's name without its folder.
    static std::string KeyOf(const engine::Sprite& picture);

private:
    engine::Routine StartWorking();
    engine::Routine ClaimIncreae_Work();
    engine::Routine Claim_Work();
    void chooseDress(int locked);
    void reveal();
    void tweenFill(float to, float seconds);
    void showMarker();
    int target() const;
    bool revealed = false;
};
