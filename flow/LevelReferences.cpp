/*
 * Hands out item templates by category and theme. Init sizes one SequenceRandom per category from
 * its list; GetRandomObj then draws an index from that sequence and lets the Pick_Items entry at
 * that place supply the prefab, loading it if needed. Dresses have three lists but share one
 * sequence, so its length depends on the theme current when Init runs. ObjHeight uses the same
 * theme lookup to shift the dress height.
 */
#include "flow/LevelReferences.h"

#include "engine/Resources.h"
#include "engine/World.h"
#include "flow/GameManager.h"

using namespace engine;

namespace {

// Read afresh on each call, so a theme change takes effect at once; without a GameManager the
// default theme applies.
GameManager::GameTheme currentTheme() {
    GameManager* gm = GameManager::instane.get();
    return gm ? gm->SelectedTheme : GameManager::GameTheme::Default;
}

}  // namespace

void Pick_Items::reflect(Reflector& r) {
    r.field("objToUse", objToUse);
    r.field("Path", Path);
}

Prefab* Pick_Items::GetObj(Resources& resources) {
    if (objToUse) return objToUse.get();
    if (Path.empty()) return nullptr;
    // The result is kept, so a path is loaded once; a load that gives null leaves objToUse empty
    // and the next call tries again.
    objToUse = resources.loadPrefab(Path);
    return objToUse.get();
}

void LevelReferences::reflect(Reflector& r) {
    r.field("DressH", DressH);
    r.field("HairsH", HairsH);
    r.field("ShoesH", ShoesH);
    r.field("BouquetH", BouquetH);
    r.field("FitH", FitH);
    r.field("FatH", FatH);
    r.field("Chi_CrownH", Chi_CrownH);
    r.field("DressRandom", DressRandom);
    r.field("HairsRandom", HairsRandom);
    r.field("ShoesRandom", ShoesRandom);
    r.field("BouquetRandom", BouquetRandom);
    r.field("ChineseCrownsRandom", ChineseCrownsRandom);
    r.field("FitRandom", FitRandom);
    r.field("FatRandom", FatRandom);
    r.field("AllDresses1", AllDresses1);
    r.field("ChineseDresses1", ChineseDresses1);
    r.field("IndianDresses1", IndianDresses1);
    r.field("Hairs1", Hairs1);
    r.field("Shoes1", Shoes1);
    r.field("Bouquet1", Bouquet1);
    r.field("Fit1", Fit1);
    r.field("Fat1", Fat1);
    r.field("ChineseCrowns1", ChineseCrowns1);
}

void LevelReferences::start() { Init(); }

const std::vector<Pick_Items>& LevelReferences::ThemeDresses() const {
    switch (currentTheme()) {
        case GameManager::GameTheme::Chinese:
            return ChineseDresses1;
        case GameManager::GameTheme::Indian:
            return IndianDresses1;
        case GameManager::GameTheme::Default:
            break;
    }
    return AllDresses1;
}

// Refills every sequence, so numbers already drawn in the current round can come up again.
void LevelReferences::Init() {
    auto length = [](const std::vector<Pick_Items>& list) { return static_cast<int>(list.size()); };
    DressRandom.InitilizeRandom(length(ThemeDresses()));
    HairsRandom.InitilizeRandom(length(Hairs1));
    ShoesRandom.InitilizeRandom(length(Shoes1));
    BouquetRandom.InitilizeRandom(length(Bouquet1));
    ChineseCrownsRandom.InitilizeRandom(length(ChineseCrowns1));
    FitRandom.InitilizeRandom(length(Fit1));
    FatRandom.InitilizeRandom(length(Fat1));
}

Vec3 LevelReferences::ObjHeight(PickableType PickType) const {
    switch (PickType) {
        case PickableType::Dress: {
            // A copy, so the shift never adds up in DressH: with DressH.y at 1, Chinese dresses
            // stand at 0.325 on each call.
            Vec3 h = DressH;
            if (currentTheme() == GameManager::GameTheme::Chinese) h.y -= 0.675f;
            return h;
        }
        case PickableType::Shoes:
            return ShoesH;
        case PickableType::Hairs:
            return HairsH;
        case PickableType::bouquet:
            return BouquetH;
        case PickableType::Fit:
            return FitH;
        case PickableType::Fat:
            return FatH;
        case PickableType::ChineseCrowns:
            return Chi_CrownH;
        default:
            return Vec3::zero();
    }
}

Prefab* LevelReferences::GetRandomObj(PickableType PickType) {
    // A generator may start before this catalogue does.
    for (const SequenceRandom* s : {&DressRandom, &HairsRandom, &ShoesRandom, &BouquetRandom, &FitRandom, &FatRandom})
        if (!s->initialised()) {
            // One unready sequence is enough to set up all of them, since Init sizes each from the
            // present lists rather than from a stored initlength.
            Init();
            break;
        }
    auto draw = [this](SequenceRandom& sequence, std::vector<Pick_Items>& list) -> Prefab* {
        int i = sequence.getSequenceRandom(world().random());
        // Catches -1 from an empty sequence, and an index beyond this list when the sequence was
        // sized for another: 7 drawn for a list of 4 gives null.
        if (i < 0 || i >= static_cast<int>(list.size())) return nullptr;
        return list[static_cast<size_t>(i)].GetObj(world().system<Resources>());
    };
    switch (PickType) {
        case PickableType::Dress:
            switch (currentTheme()) {
                case GameManager::GameTheme::Chinese:
                    return draw(DressRandom, ChineseDresses1);
                case GameManager::GameTheme::Indian:
                    return draw(DressRandom, IndianDresses1);
                case GameManager::GameTheme::Default:
                    return draw(DressRandom, AllDresses1);
            }
            // Reached only by a theme value outside the three named ones.
            return nullptr;
        case PickableType::Shoes:
            return draw(ShoesRandom, Shoes1);
        case PickableType::Hairs:
            return draw(HairsRandom, Hairs1);
        case PickableType::bouquet:
            return draw(BouquetRandom, Bouquet1);
        case PickableType::Fit:
            return draw(FitRandom, Fit1);
        case PickableType::Fat:
            return draw(FatRandom, Fat1);
        case PickableType::ChineseCrowns:
            return draw(ChineseCrownsRandom, ChineseCrowns1);
        default:
            return nullptr;
    }
}
