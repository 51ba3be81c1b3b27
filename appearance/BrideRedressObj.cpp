/*
 * Dresses the bride of the redress offer in a random outfit and, when the reward comes, passes
 * that outfit on. Starting draws one index per kind of piece and then switches on the matching
 * objects; the reward later hands the same indices to the panel, so what was shown is what she
 * gets. The theme name is read both when drawing and when showing, and it decides which list the
 * dress index refers to.
 */
#include "appearance/BrideRedressObj.h"

#include <algorithm>

#include "appearance/OutfitPieces.h"
#include "appearance/RedressPanel.h"
#include "appearance/UpdateDress.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"

using namespace engine;
using namespace outfit;

namespace {

// Hides the whole list before showing entry k, so one call replaces any earlier choice. With four
// entries, k = 2 leaves the third visible, while -1 or 4 leaves none.
void showOnly(const std::vector<Ref<Object>>& list, int k) {
    for (auto& o : list)
        if (o) o->setActive(false);
    if (k >= 0 && k < count(list) && list[static_cast<size_t>(k)]) list[static_cast<size_t>(k)]->setActive(true);
}

}  // namespace

void BrideRedressObj::reflect(Reflector& r) {
    r.field("Shoes", Shoes);
    r.field("_IndianDress", _IndianDress);
    r.field("Dresses", Dresses);
    r.field("Hairs", Hairs);
    r.field("Bouqet", Bouqet);
    r.field("Crowns", Crowns);
    r.field("ChineseDresses", ChineseDresses);
    r.field("chineseCrowns", chineseCrowns);
    r.field("chineseHair", chineseHair);
    r.field("shoesRand", shoesRand);
    r.field("HairsRand", HairsRand);
    r.field("dressRand", dressRand);
    r.field("bouqeRand", bouqeRand);
    r.field("crownRand", crownRand);
    r.field("_UpdateDress", _UpdateDress);
    r.field("_RedressPanel", _RedressPanel);
    r.operation("RewardedBride", this, &BrideRedressObj::RewardedBride);
}

void BrideRedressObj::start() {
    pick();
    show();
}

// The bride's lists bound the picks: never her first dress nor her last (the Indian one), never her
// first hair, never barefoot, never her last pair, bouquet or crown.
void BrideRedressObj::pick() {
    // Without the applier the index fields keep the values they already had, and start() still
    // shows the outfit they describe.
    if (!_UpdateDress) {
        world().log().error("the redress makeover has no bride applier (_UpdateDress) to pick from");
        return;
    }
    const UpdateDress& bride = *_UpdateDress;
    Random& random = world().random();
    shoesRand = random.range(1, count(bride.shoes));
    bouqeRand = random.range(1, count(bride.Bouquet));
    HairsRand = random.range(1, count(bride.Hairs));
    // Stays 0 outside the Chinese theme, where no crown is shown but the index is still passed to
    // the panel.
    crownRand = 0;
    if (Splash::ThemeName == "Chinese") {
        crownRand = random.range(1, count(bride.Chinese_Crown));
        dressRand = random.range(0, count(bride.ChineseDress) - 1);
    } else if (Splash::ThemeName == "Indian") {
        // In the Indian theme dressRand numbers a material of one dress, not a dress. The size
        // test keeps a short Dress list from being indexed past its end; looks is then 0.
        int looks =
            count(bride.Dress) > UpdateDress::kIndianDress ? count(bride.Dress[UpdateDress::kIndianDress].cleanMat) : 0;
        dressRand = random.range(0, looks);
    } else {
        dressRand = random.range(1, count(bride.Dress) - 1);
    }
}

void BrideRedressObj::show() {
    const bool chinese = Splash::ThemeName == "Chinese";
    const bool indian = Splash::ThemeName == "Indian";
    // -1 clears the ordinary dresses in both special themes, since dressRand then counts in
    // another list.
    showOnly(Dresses, chinese || indian ? -1 : dressRand);
    showOnly(ChineseDresses, chinese ? dressRand : -1);
    for (auto& d : _IndianDress)
        if (d.Object) d.Object->setActive(false);
    // Only the first entry is ever shown; its look comes from dressRand, and its texture is left
    // alone if the renderer or material is absent.
    if (indian && !_IndianDress.empty() && _IndianDress.front().Object) {
        IndianDress& d = _IndianDress.front();
        d.Object->setActive(true);
        Renderer* r = rendererOf(*d.Object);
        if (Material* look = variant(d.cleanMat, dressRand); r && look) copyMainTexture(*r, *look);
    }
    for (auto& pair : Shoes)
        for (auto& part : pair.Object)
            if (part) part->object().setActive(false);
    // A pair is made of several parts, so showOnly does not fit; the same order applies, all off
    // and then the chosen pair on.
    if (shoesRand >= 0 && shoesRand < count(Shoes))
        for (auto& part : Shoes[static_cast<size_t>(shoesRand)].Object)
            if (part) part->object().setActive(true);
    showOnly(Hairs, chinese ? -1 : HairsRand);
    // showOnly tolerates a bad index or an empty slot, but here the list is indexed directly and
    // needs its own checks.
    if (!chinese && HairsRand >= 0 && HairsRand < count(Hairs) && Hairs[static_cast<size_t>(HairsRand)])
        if (Renderer* r = rendererOf(*Hairs[static_cast<size_t>(HairsRand)]); r && UpdateDress::hairsMat)
            paint(*r, UpdateDress::hairsMat.get());
    if (chineseHair) chineseHair->setActive(chinese);
    showOnly(Bouqet, bouqeRand);
    showOnly(chineseCrowns, chinese ? crownRand : -1);
}

void BrideRedressObj::RewardedBride() {
    // TakeAnswer comes before any change, so a refused reward leaves everything as it was; a
    // missing panel takes the same way out.
    GameManager* gm = GameManager::instane.get();
    // One opening goes on with the ending once: a reward that arrives after the decline changes
    // nothing, neither her confidence nor the ending she already walks into.
    if (!_RedressPanel || !_RedressPanel->TakeAnswer()) {
        world().log().warning("redress reward after the offer was answered: ignored");
        return;
    }
    if (gm && gm->Player) gm->Player->Confidence = 1;
    _RedressPanel->GoOnWithEnding();
    // The arguments go by position: shoes, hair, dress, bouquet, crown.
    _RedressPanel->UpdateDresses(shoesRand, HairsRand, dressRand, bouqeRand, crownRand);
    _RedressPanel->object().setActive(false);
}
