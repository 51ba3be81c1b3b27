// A generic list of upgrades bought level by level, by rewarded video (or with diamonds, where a
// designer offers it): each entry keeps its level under "Upgrade" + its name.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Reflect.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "monetization/RewardVideoAdCaller_CB.h"

class Upgrading;

class UpgradeThing {
public:
    std::string Name;
    engine::Ref<engine::Text> lvl, Coins;
    engine::Ref<engine::Object> VideoBtn, coinsBtn, btn;
    engine::Ref<engine::ParticleSystem> _Particles;
    engine::Ref<Upgrading> obj;

    // The stored level (1 until bought) and its diamond price, level x 30.
    int currentLvl() const;
    int UpgradeForCoins() const;

    void reflect(engine::Reflector& r);
    void BuyBtn(Upgrading* _obj);
    void UpdateUI();
    // Pays the price when the balance covers it; false, changing nothing, when it does not.
    bool BuyWithCoins();
    void BuyWithVideo();
    void Upgrade();

private:
    std::string key() const { return "Upgrade" + Name; }
};

class Upgrading : public engine::Component {
public:
    std::vector<UpgradeThing> UpgradeButtons;
    RewardEvent rewardEvent;
    static int gradeId;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;

    void Refresh();
    void BuyBtn(int Index);
};
