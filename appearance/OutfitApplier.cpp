/*
 * Changes a character's outfit one category at a time: the category is hidden, one entry is chosen
 * and shown, a material is applied where there is one, and smell, effects and feedback follow.
 * Dress switches are handed to later() to be timed, while hair, shoes, bouquet and crown change
 * within the call. The sign of Score steers the side effects: negative may leave a smell, positive
 * sounds like a good pick, and the restores pass zero. Worn pieces are kept in statics, which
 * restorePrevious() reads back unless the shop's stored choice takes their place.
 */
#include "appearance/OutfitApplier.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "appearance/OutfitPieces.h"
#include "appearance/UpdateDress.h"
#include "appearance/UpdateDressShop.h"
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

namespace {

// Used for a scored dress change only, so that the ChangeCloth effect, spawned straight away,
// comes before the switch.
constexpr float kDressDelay = 0.15f;
constexpr int kPickVibrationMs = 40;
constexpr int kFitVibrationMs = 20;
constexpr float kQuietBadVolume = 0.3f;
const Vec3 kFatEffectOffset{0, 0.5f, 1};

struct Smell {
    ParticleType type;
    float scale;
    float raise;
};

// `saved` is the stored value as the message names it; shoes count from 1 there.
template <class T>
const T& savedEntry(const std::vector<T>& list, int i, const char* what, int saved) {
    // The Update_ methods clamp, but this throws: with two pairs of shoes, a saved 3 arrives as i
    // = 2 and the message reads "ShoesNum 3 is beyond the list of 2".
    if (i < 0 || i >= count(list))
        throw std::out_of_range(std::string(what) + " " + std::to_string(saved) + " is beyond the list of " +
                                std::to_string(list.size()));
    return list[static_cast<size_t>(i)];
}

}  // namespace

template <class Self>
void OutfitApplier<Self>::ResetStatics() {
    dressIndex = hairsIndex = shoesIndex = bouquetIndex = CrownIndex = BodyColorIndex = chineseCrownIndex = 0;
    dressMat = hairsMat = shoesMat = BodyColorMat = nullptr;
}

template <class Self>
void OutfitApplier<Self>::Remember(Piece piece, int index, Material* mat) {
    switch (piece) {
        case Piece::Dress:
        // Both kinds share one slot because the Indian dress is entry 7 of the same Dress list, so
        // a restore through Update_Dress finds it again.
        case Piece::IndianDress:
            dressIndex = index;
            dressMat = mat;
            break;
        case Piece::Hair:
            hairsIndex = index;
            hairsMat = mat;
            break;
        case Piece::Shoes:
            shoesIndex = index;
            shoesMat = mat;
            break;
        case Piece::Bouquet:
            bouquetIndex = index;
            break;
        case Piece::ChineseCrown:
            chineseCrownIndex = index;
            break;
        case Piece::BodyColor:
            BodyColorIndex = index;
            BodyColorMat = mat;
            break;
        case Piece::ChineseDress:
            break;
    }
}

template <class Self>
void OutfitApplier<Self>::remember(Piece piece, int index, Material* mat) {
    Remember(piece, index, mat);
    alsoRemember(piece, index, mat);
}

// False means fn was dropped without running, so the caller must fall back or fail: deferDress
// throws, while Update_BodyColor does the work at once.
template <class Self>
bool OutfitApplier<Self>::later(std::function<void()> fn, float t) {
    GameManager* gm = GameManager::instane.get();
    if (!gm) return false;
    gm->Delay(std::move(fn), t);
    return true;
}

template <class Self>
bool OutfitApplier<Self>::lowEnd() const {
    return plainOnLowEnd() && Splash::LowEnd;
}

template <class Self>
BrideRole* OutfitApplier<Self>::runner() const {
    if (GameManager* gm = GameManager::instane.get())
        if (BrideRole* p = gm->Player.get()) return p;
    return object().template getComponent<BrideRole>();
}

// One call either takes a smell off or may add one, not both: if removeSmell finds one, the method
// ends there even for a negative Score. Dresses get full-size clouds, hair and shoes a half-size
// trail, and bouquets and crowns the same trail raised by 0.5.
template <class Self>
void OutfitApplier<Self>::toggleSmell(Object& piece, Piece kind, float Score, bool allowed) {
    if (removeSmell(piece)) return;
    if (Score >= 0 || !allowed || !leavesSmell(kind) || lowEnd()) return;
    Smell smell{ParticleType::SmellClouds, 1, 0};
    if (kind == Piece::Hair || kind == Piece::Shoes) smell = {ParticleType::SmellCloudsTrail, 0.5f, 0};
    if (kind == Piece::Bouquet || kind == Piece::ChineseCrown) smell = {ParticleType::SmellCloudsTrail, 0.5f, 0.5f};
    addSmell(piece, smell.type, smell.scale, smell.raise);
}

template <class Self>
void OutfitApplier<Self>::changeEffect(ParticleType type) {
    if (!givesFeedback() || lowEnd()) return;
    if (ParticleManager* particles = ParticleManager::Instance.get())
        particles->spawnParticles(type, transform().position(), transform().eulerAngles(), &transform());
}

// A zero Score still vibrates and still reaches flipPlayer; only the sounds depend on the sign.
template <class Self>
void OutfitApplier<Self>::feedback(float Score, float badVolume) {
    if (!givesFeedback()) return;
    VibrationOld::Vibrate(kPickVibrationMs);
    if (BrideRole* p = runner()) p->flipPlayer(Score);
    SoundManager* sound = SoundManager::Instance.get();
    if (!sound) return;
    if (Score > 0) sound->PlayOnShot(SoundType::PickGoodObj, 1.0f);
    if (Score < 0) sound->PlayOnShot(SoundType::PickBadObj, badVolume);
}

// The list is hidden before the entry is looked up, so an entry without an object leaves no dress
// of that list showing. With five dresses, index 9 becomes 4 and -1 becomes 0; the Indian dress
// ignores index and asks for entry 7, clamped the same way.
template <class Self>
void OutfitApplier<Self>::wearDress(Piece kind, int index, Ref<Material> mat, float Score) {
    std::vector<MakeOver>& list = kind == Piece::ChineseDress ? ChineseDress : Dress;
    if (list.empty()) return;
    hideAll(list);
    int i = std::clamp(kind == Piece::IndianDress ? kIndianDress : index, 0, count(list) - 1);
    Object* piece = list[static_cast<size_t>(i)].Object.get();
    if (!piece) return;
    piece->setActive(true);
    Renderer* r = rendererOf(*piece);
    if (kind == Piece::IndianDress && !r)
        throw std::runtime_error("the Indian dress \"" + piece->name + "\" on \"" + object().name +
                                 "\" has no renderer");
    if (kind != Piece::ChineseDress && r && mat) copyMainTexture(*r, *mat);
    toggleSmell(*piece, kind, Score, true);
}

// The throw comes before the effect and the feedback, so nothing is announced for a dress that
// will not change. The material is captured as a Ref and tested again in wearDress, because the
// switch may run after this call has ended.
template <class Self>
void OutfitApplier<Self>::deferDress(Piece kind, int index, Material* mat, float Score) {
    Ref<Material> m(mat);
    if (!later(whileAlive(this, [this, kind, index, m, Score] { wearDress(kind, index, m, Score); }),
               Score != 0 ? kDressDelay : 0.0f))
        throw std::runtime_error("no GameManager to time the dress change");
    if (Score != 0) changeEffect(ParticleType::ChangeCloth);
    feedback(Score, 1.0f);
}

template <class Self>
void OutfitApplier<Self>::Update_Dress(int index, Material* mat, float Score) {
    try {
        deferDress(Piece::Dress, index, mat, Score);
        // Reached only if deferDress did not throw. The index is stored unclamped, since wearDress
        // clamps it whenever it is worn.
        remember(Piece::Dress, index, mat);
    } catch (const std::exception& e) {
        world().log().error(std::string(" Error ex : ") + e.what());
    }
}

template <class Self>
void OutfitApplier<Self>::Update_ChineseDress(int index, Material*, float Score) {
    try {
        deferDress(Piece::ChineseDress, index, nullptr, Score);
    } catch (const std::exception& e) {
        world().log().error(std::string(" Error ex : ") + e.what());
    }
}

template <class Self>
void OutfitApplier<Self>::Update_IndianDress(Material* mat, float Score) {
    try {
        deferDress(Piece::IndianDress, kIndianDress, mat, Score);
        remember(Piece::IndianDress, kIndianDress, mat);
    } catch (const std::exception& e) {
        world().log().error(std::string(" Error ex : ") + e.what());
    }
}

// An empty list ends the call before any feedback or memory. Otherwise the clamped index is
// remembered: with three styles, a request for 5 is stored as 2.
template <class Self>
void OutfitApplier<Self>::Update_Hairs(int index, float Score, Material* mat) {
    if (Hairs.empty()) return;
    hideAll(Hairs);
    int i = std::clamp(index, 0, count(Hairs) - 1);
    if (Object* piece = Hairs[static_cast<size_t>(i)].Object.get()) {
        piece->setActive(true);
        // A hair item on a Chinese level replaces the Chinese hair rather than growing over it.
        if (chineseHair && chineseHair.get() != piece) chineseHair->setActive(false);
        // Without a material the hair keeps the look it has.
        if (Renderer* r = rendererOf(*piece); r && mat) paint(*r, mat);
        toggleSmell(*piece, Piece::Hair, Score, true);
    }
    if (Score != 0) changeEffect(ParticleType::ChangeHair);
    feedback(Score, 1.0f);
    remember(Piece::Hair, i, mat);
}

// Shoe numbers start at 1 and 0 means barefoot, so the clamp runs from 0 to the count inclusive:
// with three pairs, 5 becomes 3. CanSpawnParticles holds back a new smell and the change effect,
// but an old smell still comes off.
template <class Self>
void OutfitApplier<Self>::Update_Shoes(int index, float Score, Material* mat, bool CanSpawnParticles) {
    int i = std::clamp(index, 0, count(shoes));
    if (Object* anchor = wearShoes(shoes, i, mat)) toggleSmell(*anchor, Piece::Shoes, Score, CanSpawnParticles);
    if (CanSpawnParticles) changeEffect(ParticleType::ChangeShoes);
    if (i >= 1) feedback(Score, 1.0f);
    remember(Piece::Shoes, i, mat);
}

// Bouquet numbers start at 1, so i - 1 is the entry and 0 is raised to 1. When firstShownBouquet()
// is 2, number 1 leaves the bouquets hidden, but smell, feedback and memory are handled as usual.
template <class Self>
void OutfitApplier<Self>::Update_bouquet(int index, float Score) {
    if (Bouquet.empty()) return;
    hideAll(Bouquet);
    int i = std::clamp(index, 1, count(Bouquet));
    if (Object* piece = Bouquet[static_cast<size_t>(i - 1)].Object.get()) {
        if (i >= firstShownBouquet()) piece->setActive(true);
        toggleSmell(*piece, Piece::Bouquet, Score, true);
    }
    feedback(Score, kQuietBadVolume);
    remember(Piece::Bouquet, i, nullptr);
}

template <class Self>
void OutfitApplier<Self>::Update_ChineseCrown(int index, float Score) {
    if (Chinese_Crown.empty()) return;
    hideAll(Chinese_Crown);
    int i = std::clamp(index, 1, count(Chinese_Crown));
    if (Object* piece = Chinese_Crown[static_cast<size_t>(i - 1)].Object.get()) {
        piece->setActive(true);
        toggleSmell(*piece, Piece::ChineseCrown, Score, true);
    }
    feedback(Score, kQuietBadVolume);
    remember(Piece::ChineseCrown, i, nullptr);
}

template <class Self>
void OutfitApplier<Self>::wearBodyColor(int index) {
    outfit::wearBodyColor(BodyColor, index, this->object());
}

// The material is only remembered; the skin shown comes from the stored "BodyMat" key.
template <class Self>
void OutfitApplier<Self>::Update_BodyColor(int index, Material* mat) {
    if (!later(whileAlive(this, [this, index] { wearBodyColor(index); }), 0.0f)) wearBodyColor(index);
    if (givesFeedback()) VibrationOld::Vibrate(kPickVibrationMs);
    remember(Piece::BodyColor, index, mat);
}

template <class Self>
void OutfitApplier<Self>::ChineseUpdate() {
    Material* mat = ChineseDress.empty() ? nullptr : variant(ChineseDress.front().cleanMat, 0);
    Update_ChineseDress(0, mat, 0);
    Update_BodyColor(0, nullptr);
    hideAll(Hairs);
    if (chineseHair) chineseHair->setActive(true);
    // Queued last, since a Default dress switch already waiting would turn its dress back on after
    // an immediate hide.
    later(whileAlive(this, [this] { hideAll(Dress); }), 0.0f);
}

// Entry 7 exists only with eight or more dresses; with fewer, mat is null and wearDress falls back
// to the last dress with the texture it has.
template <class Self>
void OutfitApplier<Self>::IndianUpdate() {
    Material* mat = count(Dress) > kIndianDress ? variant(Dress[kIndianDress].cleanMat, 0) : nullptr;
    Update_IndianDress(mat, 0);
    Update_BodyColor(0, nullptr);
}

template <class Self>
void OutfitApplier<Self>::Update_Fat(float value) {
    BrideRole* p = runner();
    if (!p) return;
    p->FatLevel = std::clamp(p->FatLevel + value, 0.0f, 1.0f);
    p->logFatLevel();
    // The running morph is stopped first, or two routines would write different weights to the
    // same meshes. The new one starts from the weight reached so far.
    FatRoutine.stop();
    if (!lowEnd())
        if (ParticleManager* particles = ParticleManager::Instance.get())
            particles->spawnParticles(value < 0 ? ParticleType::PickFit : ParticleType::PickFat,
                                      transform().position() + kFatEffectOffset);
    if (givesFeedback()) {
        VibrationOld::Vibrate(value < 0 ? kFitVibrationMs : kPickVibrationMs);
        if (SoundManager* sound = SoundManager::Instance.get()) {
            if (value > 0) sound->PlayOnShot(SoundType::PickGoodObj, 1.0f);
            if (value < 0) sound->PlayOnShot(SoundType::PickBadObj, 1.0f);
        }
    }
    FatRoutine = startRoutine(FatAnim(p->FatLevel));
}

// Moves blend shape 0 from its present weight to value * 100 in about a third of a second, as t
// gains three times the frame time. From 20 to a value of 0.6, a curve result of 0.5 gives 20 +
// (60 - 20) * 0.5 = 40. The step on which t passes 1 still writes its weight before the loop ends.
template <class Self>
Routine OutfitApplier<Self>::FatAnim(float value) {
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

template <class Self>
void OutfitApplier<Self>::dressAtRandom(bool anyDress) {
    Random& random = world().random();
    // The reward skips the last look of each piece, and the first and the last entry where it draws one.
    auto pick = [&random](const std::vector<MakeOver>& list, bool anyEntry, int& i, Material*& m) {
        if (list.empty()) return false;
        // With a single entry the bounds are 1 and 0, and the clamp brings the result back to
        // entry 0.
        i = anyEntry ? std::clamp(random.range(1, count(list) - 1), 0, count(list) - 1) : 0;
        const auto& mats = list[static_cast<size_t>(i)].cleanMat;
        m = mats.empty() ? nullptr : variant(mats, random.range(0, count(mats) - 1));
        return true;
    };
    int i = 0;
    Material* m = nullptr;
    if (pick(Dress, anyDress, i, m)) Update_Dress(i, m, 0);
    if (pick(Hairs, true, i, m)) Update_Hairs(i, 0, m);
}

template <class Self>
void OutfitApplier<Self>::reflectPieces(Reflector& r) {
    r.field("Dress", Dress);
    r.field("Hairs", Hairs);
    r.field("Bouquet", Bouquet);
    r.field("BodyColor", BodyColor);
    r.field("ChineseDress", ChineseDress);
    r.field("Chinese_Crown", Chinese_Crown);
    r.field("shoes", shoes);
}

// The statics are copied before anything is worn, because the Update_ calls overwrite them. All
// scores are zero, so no smell can be added. The bouquet is touched only when "BouqeClick" is 1,
// wherever the other pieces came from.
template <class Self>
bool OutfitApplier<Self>::restorePrevious() {
    int dress = dressIndex, hairs = hairsIndex, shoe = shoesIndex, bouquet = bouquetIndex;
    Material *dMat = dressMat.get(), *hMat = hairsMat.get(), *sMat = shoesMat.get();
    KeyValueStore& store = GameData::Store();
    bool fromShop = store.getInt("DressChange", 0) == 1 && !GameManager::IsCommingAgain;
    if (fromShop) {
        world().log().debug("loadPrevious");
        // The shop keeps its choice in the stored keys; an entry missing from these lists leaves
        // that piece's look as it is.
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
    return fromShop;
}

// Stops at the first dress, hair or shoe number outside its list: savedEntry throws while the
// arguments are being built, so that piece is untouched, the earlier changes stand and the later
// ones are skipped.
template <class Self>
void OutfitApplier<Self>::loadSplash_Previous() {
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

// The member bodies are defined in this source file and the header declares these instances
// extern, so a new applier needs a line in both places.
template class OutfitApplier<UpdateDress>;
template class OutfitApplier<UpdateReDress>;
template class OutfitApplier<UpdateDressShop>;
