// The three upgrade cards of the menu: perfume, jewellery and pet. A granted upgrade plays a short
// cinematic on the bride (a side camera turns round her while the new bottle, crown, necklace or
// pet shows), then stores the new level and refreshes the cards. The levels only change how the
// bride and her pet look. An upgrade at its cap is refused, and its card shows it is complete.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Reflect.h"
#include "engine/Render.h"
#include "engine/Routine.h"
#include "engine/UI.h"

class UpgradingCards_Obj : public engine::Component {
public:
    engine::Ref<engine::Object> AnimCam, UICam, Notclick;
    std::vector<engine::Ref<engine::Sprite>> Perfume_Sps;
    engine::Ref<engine::UIImage> PerfumeImg;
    std::vector<engine::Ref<engine::Object>> PerfumeObjs;
    engine::Ref<engine::ParticleSystem> HeartPar, PerfumeUpgradePar;
    std::vector<engine::Ref<engine::ParticleSystem>> PerfumeParticles;
    engine::Ref<engine::Object> PerfumeUpgraded;
    engine::Ref<engine::Text> PerfumeUpgradeTxt;
    engine::Ref<engine::UIImage> JewlleryImg;
    std::vector<engine::Ref<engine::Sprite>> Jewllery_Sps;
    engine::Ref<engine::Renderer> CrownObj, NecklaceObj;
    std::vector<engine::Ref<engine::Material>> Crown_Mats, Necklace_Mats, Jewlery_Mats;
    engine::Ref<engine::ParticleSystem> JewlleryUpgradePar, CrownPar, NecklacePar;
    engine::Ref<engine::Object> JewleryUpgraded;
    engine::Ref<engine::Text> JewleryUpgradeTxt;
    std::vector<engine::Ref<engine::Sprite>> Cat_Sps, Dog_Sps;
    engine::Ref<engine::UIImage> PetImg;
    engine::Ref<engine::Object> PetsUpgraded;
    engine::Ref<engine::Text> PetsUpgradeTxt;
    engine::Ref<engine::Object> AnimPet;
    // The cards' buttons: a card at its cap takes no more presses, so no video is asked for it.
    engine::Ref<engine::Button> PerfumeCard, JewelleryCard, PetCard;

    static constexpr int kJewelleryCap = 10;
    // Three cat looks, then three dog looks.
    static constexpr int kPetLooks = 3;

    void reflect(engine::Reflector& r) override;
    void awake() override;
    void start() override;

    void Reset();
    void Particles_Off();
    void PerfumeBtn();
    void JewlleryBtn();
    void PetReward();

    bool perfumeAtCap() const;
    bool jewelleryAtCap() const;
    bool petAtCap() const;

private:
    engine::Routine PerfumeReward();
    engine::Routine JewlleryReward();
    engine::Routine WaitAdd();
    void beginCinematic();
    void turnCamera();
    void refreshPerfume();
    void refreshJewellery();
    void refreshPet();
    bool running = false;
};
