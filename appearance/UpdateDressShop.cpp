#include "appearance/UpdateDressShop.h"

#include <algorithm>
#include <string>

#include "appearance/OutfitPieces.h"
#include "device/ParticleManager.h"
#include "device/SoundManager.h"
#include "device/VibrationOld.h"
#include "engine/Object.h"
#include "engine/StaticReset.h"
#include "engine/World.h"
#include "shared/GameData.h"

using namespace engine;
using namespace outfit;

int UpdateDressShop::dressIndex = 0;
int UpdateDressShop::hairsIndex = 0;
int UpdateDressShop::shoesIndex = 0;
int UpdateDressShop::bouquetIndex = 0;
int UpdateDressShop::CrownIndex = 0;
int UpdateDressShop::BodyColorIndex = 0;
Ref<Material> UpdateDressShop::dressMat;
Ref<Material> UpdateDressShop::hairsMat;
Ref<Material> UpdateDressShop::shoesMat;
Ref<Material> UpdateDressShop::BodyColorMat;

namespace {

constexpr int kPickVibrationMs = 40;
constexpr float kDressDelay = 0.15f;
constexpr float kQuietBadVolume = 0.3f;

}  // namespace

void UpdateDressShop::ResetStatics() {
    dressIndex = hairsIndex = shoesIndex = bouquetIndex = CrownIndex = BodyColorIndex = 0;
    dressMat = hairsMat = shoesMat = BodyColorMat = nullptr;
}
static const StaticReset resetShopStatics(&UpdateDressShop::ResetStatics);

void UpdateDressShop::reflect(Reflector& r) {
    r.field("Dress", Dress);
    r.field("Hairs", Hairs);
    r.field("Bouquet", Bouquet);
    r.field("BodyColor", BodyColor);
    r.field("shoes", shoes);
    r.field("Crown", Crown);
    r.field("BlendShapedObjs", BlendShapedObjs);
    r.field("FatCurve", FatCurve);
}

Routine UpdateDressShop::Delay(std::function<void()> Callback, float t) {
    if (t > 0)
        co_await wait(t);
    else
        co_await nextFrame();
    if (Callback) Callback();
}

void UpdateDressShop::later(std::function<void()> fn, float t) { startRoutine(Delay(std::move(fn), t)); }

void UpdateDressShop::toggleSmell(Object& piece, float Score, bool allowed, ParticleType type, float scale,
                                  float raise) {
    if (removeSmell(piece) || Score >= 0 || !allowed) return;
    addSmell(piece, type, scale, raise);
}

void UpdateDressShop::changeEffect(ParticleType type) {
    if (ParticleManager* particles = ParticleManager::Instance.get())
        particles->spawnParticles(type, transform().position(), transform().eulerAngles(), &transform());
}

void UpdateDressShop::feedback(float Score, float badVolume) {
    VibrationOld::Vibrate(kPickVibrationMs);
    SoundManager* sound = SoundManager::Instance.get();
    if (!sound) return;
    if (Score > 0) sound->PlayOnShot(SoundType::PickGoodObj, 1.0f);
    if (Score < 0) sound->PlayOnShot(SoundType::PickBadObj, badVolume);
}

void UpdateDressShop::Update_Dress(int index, Material* mat, float Score) {
    Ref<Material> m(mat);
    later(whileAlive(this,
                     [this, index, m, Score] {
                         if (Dress.empty()) return;
                         hideAll(Dress);
                         int i = std::clamp(index, 0, count(Dress) - 1);
                         Object* piece = Dress[static_cast<size_t>(i)].Object.get();
                         if (!piece) return;
                         piece->setActive(true);
                         if (Renderer* r = rendererOf(*piece); r && m) copyMainTexture(*r, *m);
                         toggleSmell(*piece, Score, true, ParticleType::SmellClouds, 1, 0);
                     }),
          Score != 0 ? kDressDelay : 0.0f);
    if (Score != 0) changeEffect(ParticleType::ChangeCloth);
    feedback(Score, 1.0f);
    dressIndex = UpdateDress::dressIndex = index;
    dressMat = UpdateDress::dressMat = mat;
}

void UpdateDressShop::Update_Hairs(int index, float Score, Material* mat) {
    if (Hairs.empty()) return;
    hideAll(Hairs);
    int i = std::clamp(index, 0, count(Hairs) - 1);
    if (Object* piece = Hairs[static_cast<size_t>(i)].Object.get()) {
        piece->setActive(true);
        if (Renderer* r = rendererOf(*piece); r && mat) paint(*r, mat);
        toggleSmell(*piece, Score, true, ParticleType::SmellCloudsTrail, 0.5f, 0);
    }
    if (Score != 0) changeEffect(ParticleType::ChangeHair);
    feedback(Score, 1.0f);
    hairsIndex = UpdateDress::hairsIndex = i;
    hairsMat = UpdateDress::hairsMat = mat;
}

void UpdateDressShop::Update_Shoes(int index, float Score, Material* mat, bool CanSpawnParticles) {
    int i = std::clamp(index, 0, count(shoes));
    if (Object* anchor = wearShoes(shoes, i, mat))
        toggleSmell(*anchor, Score, CanSpawnParticles, ParticleType::SmellCloudsTrail, 0.5f, 0);
    if (CanSpawnParticles) changeEffect(ParticleType::ChangeShoes);
    if (i >= 1) feedback(Score, 1.0f);
    shoesIndex = UpdateDress::shoesIndex = i;
    shoesMat = UpdateDress::shoesMat = mat;
}

// Number 1 is the shop's "no bouquet": Bouquet[i-1] shows from 2 on.
void UpdateDressShop::Update_bouquet(int index, float Score) {
    if (Bouquet.empty()) return;
    hideAll(Bouquet);
    int i = std::clamp(index, 1, count(Bouquet));
    if (Object* piece = Bouquet[static_cast<size_t>(i - 1)].Object.get()) {
        if (i >= 2) piece->setActive(true);
        toggleSmell(*piece, Score, true, ParticleType::SmellCloudsTrail, 0.5f, 0.5f);
    }
    feedback(Score, kQuietBadVolume);
    bouquetIndex = UpdateDress::bouquetIndex = i;
}

void UpdateDressShop::Update_BodyColor(int index, Material* mat) {
    later(whileAlive(this, [this, index] { outfit::wearBodyColor(BodyColor, index, object()); }), 0.0f);
    VibrationOld::Vibrate(kPickVibrationMs);
    BodyColorIndex = UpdateDress::BodyColorIndex = index;
    BodyColorMat = UpdateDress::BodyColorMat = mat;
}

int UpdateDressShop::stored(const char* key, int low, int high) {
    int v = GameData::Store().getInt(key, 0);
    if (high < low) return low;
    if (v < low || v > high) {
        world().log().warning(std::string("\"") + key + "\" " + std::to_string(v) + " is outside " +
                              std::to_string(low) + ".." + std::to_string(high) + " of the shop's lists: clamped");
        v = std::clamp(v, low, high);
    }
    return v;
}

void UpdateDressShop::Reset() {
    Log& log = world().log();
    KeyValueStore& store = GameData::Store();
    if (!Dress.empty()) {
        int d = stored("DressNum", 0, count(Dress) - 1);
        Update_Dress(
            d, storedVariant(Dress[static_cast<size_t>(d)].cleanMat, store.getInt("DressMat", 0), "DressMat", log), 0);
    }
    Update_BodyColor(0, nullptr);
    if (!Hairs.empty()) {
        int h = stored("HairsNum", 0, count(Hairs) - 1);
        Update_Hairs(
            h, 0, storedVariant(Hairs[static_cast<size_t>(h)].cleanMat, store.getInt("HairsMat", 0), "HairsMat", log));
    }
    int s = stored("ShoesNum", 0, count(shoes));
    if (s > 0)
        Update_Shoes(
            s, 0,
            storedVariant(shoes[static_cast<size_t>(s - 1)].cleanMat, store.getInt("ShoesMat", 0), "ShoesMat", log),
            false);
    if (!Bouquet.empty()) Update_bouquet(stored("BouqeNum", 0, count(Bouquet)), 0);
}
