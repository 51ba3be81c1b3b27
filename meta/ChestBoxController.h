// The chest box: nine closed chests of 5 to 29 diamonds and three keys. Each key opens a chest of
// the player's choice; spending the last key pays out everything opened on the panel so far and
// offers three more keys for a video. After the third pay-out the panel closes by itself.
#pragma once

#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Render.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class CoinsGenerator;
class GifSound;

class ChestBoxController : public engine::Component {
public:
    std::vector<int> DiamondPrice;
    std::vector<engine::Ref<engine::Text>> PriceTxt;
    std::vector<engine::Ref<engine::Sprite>> DressSp;
    engine::Ref<engine::UIImage> _DressSp;
    std::vector<engine::Ref<engine::Object>> AllBoxes, AllKeys;
    int TotalDIamonds = 0;
    engine::Ref<engine::Text> TotalDiamondText, DiamondTxt, KeyTxt, KeyTxt2;
    engine::Ref<engine::Object> ClaimBtn;
    engine::Ref<CoinsGenerator> CoinGen;
    engine::Ref<engine::Object> CloseBtn;
    engine::Ref<GifSound> _GifSound;
    std::vector<engine::Ref<engine::Object>> BoxesAnim;
    int counter = 0;
    std::vector<engine::Ref<engine::Object>> PopToClose;

    static constexpr int kChests = 9;
    static constexpr int kKeys = 3;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    void start() override;

    void ChestClick(int i);
    void Claim_RewardSuccess();
    void CloseClick();

    // Shows the panel; `then` runs once when it closes (the level goes on from there).
    void openThen(std::function<void()> then);

private:
    engine::Routine Pulse();
    engine::Routine PayOut();
    void showKeysOnPanel();
    engine::Routine CloseLater();
    void hidePanel();
    bool opened(int i) const;
    std::function<void()> afterClose;
    std::vector<bool> openedChests;
};
