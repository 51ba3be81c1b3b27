/*
 * Shows the Indian and Chinese theme offers and turns a choice into the next scene load.
 * Theme_Click stores the offer flag and requests the rewarded ad, while PlayTheme_Directly and
 * ThemeReward go to PlayTheme, which sets Splash::ThemeName and reloads the scene. The stored
 * FreeIndian flag is shared by TakeOffer and CardClose, and the static ToShop carries a visit to
 * the dress shop across the reload.
 */
#include "flow/ThemesPanel.h"

#include "device/SoundManager.h"
#include "engine/Object.h"
#include "engine/Scenes.h"
#include "engine/StaticReset.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"
#include "monetization/RewardVideoAdCaller_CB.h"
#include "shared/GameData.h"

using namespace engine;

bool ThemesPanel::ToShop = false;
static const engine::StaticReset resetToShop([] { ThemesPanel::ToShop = false; });

void ThemesPanel::reflect(Reflector& r) {
    r.field("IndianTheme", IndianTheme);
    r.field("ChineseTheme", ChineseTheme);
    r.field("Shine", Shine);
    r.field("IndianPop", IndianPop);
    r.field("ChinesePop", ChinesePop);
    r.field("Pop2", Pop2);
    r.field("FreeSp", FreeSp);
    r.field("PopToClose", PopToClose);
    r.operation("Theme_Click", this, &ThemesPanel::Theme_Click);
    r.operation("PlayTheme_Directly", this, &ThemesPanel::PlayTheme_Directly);
    r.operation("ThemeReward", this, &ThemesPanel::ThemeReward);
    r.operation("CardClose", this, &ThemesPanel::CardClose);
    r.operation("PanelClose", this, &ThemesPanel::PanelClose);
}

namespace {
void show(const Ref<Object>& o, bool shown) {
    if (o) o->setActive(shown);
}
void hideMenuPopUps() {
    if (GameManager* gm = GameManager::instane.get()) {
        show(gm->BBannerPop, false);
        show(gm->InAppPanel, false);
    }
}
}  // namespace

void ThemesPanel::start() {
    // Counted from 0: 2 is the level shown as "Level 03", and the Indian pop-up opens there only
    // while IndianLevelNo is still 0.
    int v = GameData::VisibleLevelId();
    if (v == 2 && GameData::IndianLevelNo() == 0) {
        show(IndianPop, true);
        hideMenuPopUps();
    }
    if (v == 5 && GameData::ChineseLevelNo() == 0) {
        show(ChinesePop, true);
        hideMenuPopUps();
    }
}

void ThemesPanel::update() {
    GameManager* gm = GameManager::instane.get();
    // Until the run starts the pop-ups stay as they are; while CanMove is set, the loop below
    // hides them every frame.
    if (!gm || !gm->CanMove) return;
    for (auto* pop : {&IndianPop, &ChinesePop, &Pop2}) show(*pop, false);
}

bool ThemesPanel::TakeOffer(const std::string& themeName) {
    KeyValueStore& store = GameData::Store();
    if (themeName == "Indian") {
        // The old value must be read before the next line overwrites it: ToShop is set for the
        // first Indian offer and left alone for later ones.
        if (store.getInt("FreeIndian", 0) == 0) ToShop = true;
        store.setInt("FreeIndian", 1);
        return true;
    }
    if (themeName == "Chinese") {
        store.setInt("FreeChinese", 1);
        return true;
    }
    return false;
}

void ThemesPanel::RequestOffer(Object* offer) {
    if (!offer) return;
    if (auto* caller = offer->getComponent<RewardVideoAdCaller_CB>()) caller->CallRewardedVideo();
}

void ThemesPanel::PlayTheme(World& world, const std::string& themeName) {
    Splash::ThemeName = themeName;
    world.system<SceneManager>().reloadActiveScene();
}

void ThemesPanel::Theme_Click(const std::string& themeName) {
    if (!TakeOffer(themeName)) return;
    // TakeOffer has let through just two names, so anything but "Indian" is "Chinese" here.
    RequestOffer(themeName == "Indian" ? IndianTheme.get() : ChineseTheme.get());
}

void ThemesPanel::PlayTheme_Directly(const std::string& themeName) {
    if (!TakeOffer(themeName)) return;
    PlayTheme(world(), themeName);
}

void ThemesPanel::ThemeReward(const std::string& themeName) { PlayTheme(world(), themeName); }

void ThemesPanel::Close_ThemePopup(Object* obj) {
    if (obj) obj->setActive(false);
}

void ThemesPanel::CardClose() {
    KeyValueStore& store = GameData::Store();
    // FreeIndian is set by an Indian offer or an earlier card close; the shop opens only if
    // neither has happened.
    if (store.getInt("FreeIndian", 0) != 0) {
        show(Pop2, true);
        show(IndianPop, false);
        show(ChinesePop, false);
        if (auto* sound = SoundManager::Instance.get()) sound->PlayBG(SoundType::BG, 0.7f);
    } else {
        // The shop opens right now, so a pending visit is dropped.
        ToShop = false;
        store.setInt("DressChange", 1);
        GameManager::FromDressShop = true;
        world().system<SceneManager>().loadScene("DressUpShop");
    }
    store.setInt("FreeIndian", 1);
}

void ThemesPanel::PanelClose() {
    Splash::ThemeName = "Default";
    object().setActive(false);
}
