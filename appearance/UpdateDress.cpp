#include "appearance/UpdateDress.h"

#include "engine/StaticReset.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "appearance/OutfitPieces.h"
#include "appearance/UpdateReDress.h"
#include "device/ParticleManager.h"
#include "device/SoundManager.h"
#include "device/VibrationOld.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "flow/Splash.h"
#include "shared/GameData.h"

using namespace engine;
using namespace outfit;

int UpdateDress::dressIndex = 0;
int UpdateDress::hairsIndex = 0;
int UpdateDress::shoesIndex = 0;
int UpdateDress::bouquetIndex = 0;
int UpdateDress::CrownIndex = 0;
int UpdateDress::BodyColorIndex = 0;
int UpdateDress::chineseCrownIndex = 0;
Ref<Material> UpdateDress::dressMat;
Ref<Material> UpdateDress::hairsMat;
Ref<Material> UpdateDress::shoesMat;
Ref<Material> UpdateDress::BodyColorMat;

namespace {

constexpr float kDressDelay = 0.15f;
constexpr int kPickVibrationMs = 40;
constexpr int kFitVibrationMs = 20;
constexpr float kQuietBadVolume = 0.3f;
const Vec3 kFatEffectOffset{0, 0.5f, 1};

// `saved` is the stored value as the message names it; shoes count from 1 there.
template <class T>
const T& savedEntry(const std::vector<T>& list, int i, const char* what, int saved) {
    if (i < 0 || i >= count(list))
        throw std::out_of_range(std::string(what) + " " + std::to_string(saved) + " is beyond the list of " +
                                std::to_string(list.size()));
    return list[static_cast<size_t>(i)];
}

}  // namespace

void UpdateDress::ResetStatics() {
    dressIndex = hairsIndex = shoesIndex = bouquetIndex = CrownIndex = BodyColorIndex = chineseCrownIndex = 0;
    dressMat = hairsMat = shoesMat = BodyColorMat = nullptr;
}
static const StaticReset resetOutfitStatics(&UpdateDress::ResetStatics);

void UpdateDress::reflect(Reflector& r) {
    r.field("Dress", Dress);
    r.field("Hairs", Hairs);
    r.field("Bouquet", Bouquet);
    r.field("BodyColor", BodyColor);
    r.field("ChineseDress", ChineseDress);
    r.field("Chinese_Crown", Chinese_Crown);
    r.field("shoes", shoes);
    r.field("BlendShapedObjs", BlendShapedObjs);
    r.field("chineseHair", chineseHair);
    r.field("_UpdateReDress", _UpdateReDress);
    r.field("FatCurve", FatCurve);
}

void UpdateDress::start() {
    GameManager* gm = GameManager::instane.get();
    if (!gm) return;
    if (gm->SelectedTheme == GameManager::GameTheme::Chinese) {
        ChineseUpdate();
        // The Chinese dress replaces the Default one rather than going over it. Hiding waits its turn
        // behind the switches the level reset queued (a revive restores the Default dress she wore).
        gm->Delay(whileAlive(this, [this] { hideAll(Dress); }), 0.0f);
    }
    if (gm->SelectedTheme == GameManager::GameTheme::Indian) IndianUpdate();
}

BrideRole* UpdateDress::runner() const {
    if (GameManager* gm = GameManager::instane.get())
        if (BrideRole* p = gm->Player.get()) return p;
    return object().getComponent<BrideRole>();
}

void UpdateDress::toggleSmell(Object& piece, float Score, bool allowed, Smell smell) {
    if (removeSmell(piece)) return;
    if (Score >= 0 || !allowed || Splash::LowEnd) return;
    addSmell(piece, smell.type, smell.scale, smell.raise);
}

void UpdateDress::changeEffect(ParticleType type) {
    if (Splash::LowEnd) return;
    if (ParticleManager* particles = ParticleManager::Instance.get())
        particles->spawnParticles(type, transform().position(), transform().eulerAngles(), &transform());
}

void UpdateDress::feedback(float Score, float badVolume) {
    VibrationOld::Vibrate(kPickVibrationMs);
    if (BrideRole* p = runner()) p->flipPlayer(Score);
    SoundManager* sound = SoundManager::Instance.get();
    if (!sound) return;
    if (Score > 0) sound->PlayOnShot(SoundType::PickGoodObj, 1.0f);
    if (Score < 0) sound->PlayOnShot(SoundType::PickBadObj, badVolume);
}

void UpdateDress::wearDress(DressKind kind, int index, Ref<Material> mat, float Score) {
    std::vector<MakeOver>& list = kind == DressKind::Chinese ? ChineseDress : Dress;
    if (list.empty()) return;
    hideAll(list);
    int i = std::clamp(kind == DressKind::Indian ? kIndianDress : index, 0, count(list) - 1);
    Object* piece = list[static_cast<size_t>(i)].Object.get();
    if (!piece) return;
    piece->setActive(true);
    Renderer* r = rendererOf(*piece);
    if (kind == DressKind::Indian && !r)
        throw std::runtime_error("the Indian dress \"" + piece->name + "\" has no renderer");
    if (kind != DressKind::Chinese && r && mat) copyMainTexture(*r, *mat);
    toggleSmell(*piece, Score, true, {ParticleType::SmellClouds, 1, 0});
}

void UpdateDress::deferDress(DressKind kind, int index, Material* mat, float Score) {
    GameManager* gm = GameManager::instane.get();
    if (!gm) throw std::runtime_error("no GameManager to time the dress change");
    Ref<Material> m(mat);
    gm->Delay(whileAlive(this, [this, kind, index, m, Score] { wearDress(kind, index, m, Score); }),
              Score != 0 ? kDressDelay : 0.0f);
    if (Score != 0) changeEffect(ParticleType::ChangeCloth);
    feedback(Score, 1.0f);
}

void UpdateDress::Update_Dress(int index, Material* mat, float Score) {
    try {
        if (_UpdateReDress) _UpdateReDress->Update_Dress(index, mat, Score);
        deferDress(DressKind::Default, index, mat, Score);
        dressIndex = index;
        dressMat = mat;
    } catch (const std::exception& e) {
        world().log().error(std::string(" Error ex : ") + e.what());
    }
}

void UpdateDress::Update_ChineseDress(int index, Material*, float Score) {
    try {
        if (_UpdateReDress) _UpdateReDress->Update_ChineseDress(index, Score);
        deferDress(DressKind::Chinese, index, nullptr, Score);
    } catch (const std::exception& e) {
        world().log().error(std::string(" Error ex : ") + e.what());
    }
}

void UpdateDress::Update_IndianDress(Material* mat, float Score) {
    try {
        if (_UpdateReDress) _UpdateReDress->Update_IndianDress(mat, Score);
        deferDress(DressKind::Indian, kIndianDress, mat, Score);
        dressIndex = kIndianDress;
        dressMat = mat;
    } catch (const std::exception& e) {
        world().log().error(std::string(" Error ex : ") + e.what());
    }
}

void UpdateDress::Update_Hairs(int index, float Score, Material* mat) {
    if (_UpdateReDress) _UpdateReDress->Update_Hairs(index, Score, mat);
    if (Hairs.empty()) return;
    hideAll(Hairs);
    int i = std::clamp(index, 0, count(Hairs) - 1);
    if (Object* piece = Hairs[static_cast<size_t>(i)].Object.get()) {
        piece->setActive(true);
        // A hair item on a Chinese level replaces the Chinese hair rather than growing over it.
        if (chineseHair && chineseHair.get() != piece) chineseHair->setActive(false);
        // Without a material the hair keeps the look it has.
        if (Renderer* r = rendererOf(*piece); r && mat) paint(*r, mat);
        toggleSmell(*piece, Score, true, {ParticleType::SmellCloudsTrail, 0.5f, 0});
    }
    if (Score != 0) changeEffect(ParticleType::ChangeHair);
    feedback(Score, 1.0f);
    hairsIndex = i;
    hairsMat = mat;
}

void UpdateDress::Update_Shoes(int index, float Score, Material* mat, bool CanSpawnParticles) {
    if (_UpdateReDress) _UpdateReDress->Update_Shoes(index, Score, mat, true);
    int i = std::clamp(index, 0, count(shoes));
    if (Object* anchor = wearShoes(shoes, i, mat))
        toggleSmell(*anchor, Score, CanSpawnParticles, {ParticleType::SmellCloudsTrail, 0.5f, 0});
    if (CanSpawnParticles) changeEffect(ParticleType::ChangeShoes);
    if (i >= 1) feedback(Score, 1.0f);
    shoesIndex = i;
    shoesMat = mat;
}

void UpdateDress::Update_bouquet(int index, float Score) {
    if (_UpdateReDress) _UpdateReDress->Update_bouquet(index, Score);
    if (Bouquet.empty()) return;
    hideAll(Bouquet);
    int i = std::clamp(index, 1, count(Bouquet));
    if (Object* piece = Bouquet[static_cast<size_t>(i - 1)].Object.get()) {
        piece->setActive(true);
        toggleSmell(*piece, Score, true, {ParticleType::SmellCloudsTrail, 0.5f, 0.5f});
    }
    feedback(Score, kQuietBadVolume);
    bouquetIndex = i;
}

void UpdateDress::Update_ChineseCrown(int index, float Score) {
    if (_UpdateReDress) _UpdateReDress->Update_ChineseCrown(index, Score);
    if (Chinese_Crown.empty()) return;
    hideAll(Chinese_Crown);
    int i = std::clamp(index, 1, count(Chinese_Crown));
    if (Object* piece = Chinese_Crown[static_cast<size_t>(i - 1)].Object.get()) {
        piece->setActive(true);
        toggleSmell(*piece, Score, true, {ParticleType::SmellCloudsTrail, 0.5f, 0.5f});
    }
    feedback(Score, kQuietBadVolume);
    chineseCrownIndex = i;
}

void UpdateDress::wearBodyColor(int index) { outfit::wearBodyColor(BodyColor, index); }

void UpdateDress::Update_BodyColor(int index, Material* mat) {
    if (_UpdateReDress) _UpdateReDress->Update_BodyColor(index, mat);
    if (GameManager* gm = GameManager::instane.get()) {
        gm->Delay(whileAlive(this, [this, index] { wearBodyColor(index); }), 0.0f);
    } else {
        wearBodyColor(index);
    }
    VibrationOld::Vibrate(kPickVibrationMs);
    BodyColorIndex = index;
    BodyColorMat = mat;
}

void UpdateDress::Update_Fat(float value) {
    BrideRole* p = runner();
    if (!p) return;
    p->FatLevel = std::clamp(p->FatLevel + value, 0.0f, 1.0f);
    p->logFatLevel();
    FatRoutine.stop();
    if (!Splash::LowEnd)
        if (ParticleManager* particles = ParticleManager::Instance.get())
            particles->spawnParticles(value < 0 ? ParticleType::PickFit : ParticleType::PickFat,
                                      transform().position() + kFatEffectOffset);
    VibrationOld::Vibrate(value < 0 ? kFitVibrationMs : kPickVibrationMs);
    if (SoundManager* sound = SoundManager::Instance.get()) {
        if (value > 0) sound->PlayOnShot(SoundType::PickGoodObj, 1.0f);
        if (value < 0) sound->PlayOnShot(SoundType::PickBadObj, 1.0f);
    }
    FatRoutine = startRoutine(FatAnim(p->FatLevel));
}

Routine UpdateDress::FatAnim(float value) {
    float start = 0;
    for (auto& mesh : BlendShapedObjs)
        if (mesh) {
            if (mesh->blendShapeCount() > 0) start = mesh->getBlendShapeWeight(0);
            break;
        }
    float target = value * 100;
    for (float t = 0; t < 1;) {
        t += world().time().deltaTime() * 3;
        float w = start + (target - start) * FatCurve.evaluate(t);
        for (auto& mesh : BlendShapedObjs)
            if (mesh && mesh->blendShapeCount() > 0) mesh->setBlendShapeWeight(0, w);
        tempFatValue = w;
        co_await nextFrame();
    }
}

void UpdateDress::AutoDress() {
    if (GameManager* gm = GameManager::instane.get())
        for (auto& stink : gm->stinksObj)
            if (stink) stink->setActive(false);
    Update_BodyColor(0, nullptr);
    Random& random = world().random();
    // The reward skips the first and the last entry and the last look of each.
    auto pick = [&random](const std::vector<MakeOver>& list, int& i, Material*& m) {
        if (list.empty()) return false;
        i = std::clamp(random.range(1, count(list) - 1), 0, count(list) - 1);
        const auto& mats = list[static_cast<size_t>(i)].cleanMat;
        m = mats.empty() ? nullptr : variant(mats, random.range(0, count(mats) - 1));
        return true;
    };
    int i = 0;
    Material* m = nullptr;
    if (pick(Dress, i, m)) Update_Dress(i, m, 0);
    if (pick(Hairs, i, m)) Update_Hairs(i, 0, m);
    if (BrideRole* p = runner()) p->flipPlayer(25);
}

void UpdateDress::loadPrevious() {
    int dress = dressIndex, hairs = hairsIndex, shoe = shoesIndex, bouquet = bouquetIndex;
    Material *dMat = dressMat.get(), *hMat = hairsMat.get(), *sMat = shoesMat.get();
    KeyValueStore& store = GameData::Store();
    if (store.getInt("DressChange", 0) == 1 && !GameManager::IsCommingAgain) {
        world().log().debug("loadPrevious");
        // The shop keeps its choice in the stored keys; an entry missing from this bride's lists
        // leaves that piece's look as it is.
        dress = store.getInt("DressNum", 0);
        hairs = store.getInt("HairsNum", 0);
        shoe = store.getInt("ShoesNum", 0);
        bouquet = store.getInt("BouqeNum", 0);
        auto look = [&](const auto& list, int i, const char* key) -> Material* {
            if (i < 0 || i >= count(list)) return nullptr;
            return storedVariant(list[static_cast<size_t>(i)].cleanMat, store.getInt(key, 0), key, world().log());
        };
        dMat = look(Dress, dress, "DressMat");
        hMat = look(Hairs, hairs, "HairsMat");
        sMat = look(shoes, shoe - 1, "ShoesMat");
    }
    Update_Dress(dress, dMat, 0);
    Update_BodyColor(0, nullptr);
    Update_Hairs(hairs, 0, hMat);
    Update_Shoes(shoe, 0, sMat, true);
    if (store.getInt("BouqeClick", 0) == 1) Update_bouquet(bouquet, 0);
}

void UpdateDress::loadSplash_Previous() {
    try {
        KeyValueStore& store = GameData::Store();
        if (store.getInt("DressChange", 0) != 1) return;
        Log& log = world().log();
        int dress = store.getInt("DressNum", 0);
        Update_Dress(dress,
                     storedVariant(savedEntry(Dress, dress, "DressNum", dress).cleanMat, store.getInt("DressMat", 0),
                                   "DressMat", log),
                     0);
        Update_BodyColor(0, nullptr);
        int hairs = store.getInt("HairsNum", 0);
        Update_Hairs(hairs, 0,
                     storedVariant(savedEntry(Hairs, hairs, "HairsNum", hairs).cleanMat, store.getInt("HairsMat", 0),
                                   "HairsMat", log));
        int shoe = store.getInt("ShoesNum", 0);
        if (shoe > 0)
            Update_Shoes(shoe, 0,
                         storedVariant(savedEntry(shoes, shoe - 1, "ShoesNum", shoe).cleanMat,
                                       store.getInt("ShoesMat", 0), "ShoesMat", log),
                         false);
        if (store.getInt("BouqeClick", 0) == 1) Update_bouquet(store.getInt("BouqeNum", 0), 0);
    } catch (const std::exception& e) {
        world().log().error(std::string(" Error ex : ") + e.what());
    }
}

void UpdateDress::ChineseUpdate() {
    Material* mat = ChineseDress.empty() ? nullptr : variant(ChineseDress.front().cleanMat, 0);
    Update_ChineseDress(0, mat, 0);
    Update_BodyColor(0, nullptr);
    hideAll(Hairs);
    if (chineseHair) chineseHair->setActive(true);
    if (_UpdateReDress) _UpdateReDress->ChineseUpdate();
}

void UpdateDress::IndianUpdate() {
    Material* mat = count(Dress) > kIndianDress ? variant(Dress[kIndianDress].cleanMat, 0) : nullptr;
    Update_IndianDress(mat, 0);
    Update_BodyColor(0, nullptr);
    if (_UpdateReDress) _UpdateReDress->IndianUpdate();
}
