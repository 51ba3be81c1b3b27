/*
 * Runs the perfume, jewellery and pet upgrades and draws their cards from counters in the
 * key-value store. A button method refuses while another upgrade runs or its card is at its cap;
 * otherwise it hides the menu view and starts a routine that shows the new item, turns the camera
 * and then stores the new level. The routines end in Reset, which clears the running flag,
 * restores the view and redraws the cards from the stored counters, so a counter must be written
 * before Reset is called.
 */
#include "meta/UpgradingCards_Obj.h"

#include <string>

#include "device/SoundManager.h"
#include "engine/Animator.h"
#include "engine/Content.h"
#include "engine/Resources.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "shared/GameData.h"

using namespace engine;

namespace {

KeyValueStore& store() { return GameData::Store(); }
int stored(const char* key, int fallback = 0) { return store().getInt(key, fallback); }
// Raises a counter by one. While the key is absent the fallback counts as its value, so RampCatNum
// with a fallback of -1 becomes 0.
void add(const char* key, int fallback = 0) { store().setInt(key, GameData::Added(stored(key, fallback), 1)); }

void show(const Ref<Object>& o, bool shown) {
    if (o) o->setActive(shown);
}

// Gives null for an index outside the list, which the helpers here accept as nothing to do; a
// short designer list therefore leaves the current look in place.
template <class T>
T* at(const std::vector<Ref<T>>& list, int i) {
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)].get() : nullptr;
}

void picture(const Ref<UIImage>& image, Sprite* sprite) {
    if (!image || !sprite) return;
    image->sprite = sprite;
    image->setNativeSize();
}

// Puts the material on and switches the piece on. Without a material the piece stays as it was,
// hidden or not.
void wear(const Ref<Renderer>& piece, Material* look) {
    if (!piece || !look) return;
    piece->setSharedMaterial(look);
    piece->object().setActive(true);
}

void play(ParticleSystem* effect) {
    if (effect) effect->play();
}

Animator* brideAnimator() {
    GameManager* gm = GameManager::instane.get();
    return gm && gm->Player ? gm->Player->object().getComponent<Animator>() : nullptr;
}

void brideTrigger(const char* name) {
    if (Animator* anim = brideAnimator()) anim->setTrigger(name);
}

void interactable(const Ref<Button>& card, bool on) {
    if (card) card->interactable = on;
}

}  // namespace

void UpgradingCards_Obj::reflect(Reflector& r) {
    r.field("AnimCam", AnimCam);
    r.field("UICam", UICam);
    r.field("Notclick", Notclick);
    r.field("Perfume_Sps", Perfume_Sps);
    r.field("PerfumeImg", PerfumeImg);
    r.field("PerfumeObjs", PerfumeObjs);
    r.field("HeartPar", HeartPar);
    r.field("PerfumeUpgradePar", PerfumeUpgradePar);
    r.field("PerfumeParticles", PerfumeParticles);
    r.field("PerfumeUpgraded", PerfumeUpgraded);
    r.field("PerfumeUpgradeTxt", PerfumeUpgradeTxt);
    r.field("JewlleryImg", JewlleryImg);
    r.field("Jewllery_Sps", Jewllery_Sps);
    r.field("CrownObj", CrownObj);
    r.field("NecklaceObj", NecklaceObj);
    r.field("Crown_Mats", Crown_Mats);
    r.field("Necklace_Mats", Necklace_Mats);
    r.field("Jewlery_Mats", Jewlery_Mats);
    r.field("JewlleryUpgradePar", JewlleryUpgradePar);
    r.field("CrownPar", CrownPar);
    r.field("NecklacePar", NecklacePar);
    r.field("JewleryUpgraded", JewleryUpgraded);
    r.field("JewleryUpgradeTxt", JewleryUpgradeTxt);
    r.field("Cat_Sps", Cat_Sps);
    r.field("Dog_Sps", Dog_Sps);
    r.field("PetImg", PetImg);
    r.field("PetsUpgraded", PetsUpgraded);
    r.field("PetsUpgradeTxt", PetsUpgradeTxt);
    r.field("AnimPet", AnimPet);
    r.field("PerfumeCard", PerfumeCard);
    r.field("JewelleryCard", JewelleryCard);
    r.field("PetCard", PetCard);
    r.operation("PerfumeBtn", this, &UpgradingCards_Obj::PerfumeBtn);
    r.operation("JewlleryBtn", this, &UpgradingCards_Obj::JewlleryBtn);
    r.operation("PetReward", this, &UpgradingCards_Obj::PetReward);
    r.operation("Reset", this, &UpgradingCards_Obj::Reset);
    r.operation("Particles_Off", this, &UpgradingCards_Obj::Particles_Off);
}

void UpgradingCards_Obj::awake() {
    // The sound service reaches the cards through the level controller: only the controller's own
    // cards answer the bad-pick sound.
    SoundManager::BadPickPlayed.connect(this, [this] {
        GameManager* gm = GameManager::instane.get();
        if (gm && gm->_UpgradingCards_Obj.get() == &object()) Particles_Off();
    });
}

void UpgradingCards_Obj::start() {
    // The two counters are seeded together, so one key answers for both. Starting from -1 makes
    // the first upgrade of each pet store 0.
    if (!store().hasKey("RampDogNum")) {
        store().setInt("RampDogNum", -1);
        store().setInt("RampCatNum", -1);
    }
    // Both pieces are hidden before Reset, because refreshJewellery switches on the ones already
    // earned.
    if (CrownObj) CrownObj->object().setActive(false);
    if (NecklaceObj) NecklaceObj->object().setActive(false);
    Reset();
}

bool UpgradingCards_Obj::perfumeAtCap() const { return stored("PerfumeNum") >= static_cast<int>(PerfumeObjs.size()); }

// The cap is the smaller of kJewelleryCap and the number of materials, so JewlleryReward finds a
// material for each level it grants.
bool UpgradingCards_Obj::jewelleryAtCap() const {
    int j = stored("JewlleryNum");
    return j >= kJewelleryCap || j >= static_cast<int>(Jewlery_Mats.size());
}

// The pet path raises the cat through its three looks, then turns to the dog and raises it.
bool UpgradingCards_Obj::petAtCap() const {
    // PetIncrease is set when the cat is finished, but PetNmbr stays 0 until the next press.
    // Reading PetIncrease first makes the card judge the dog's progress in between.
    int pet = stored("PetIncrease") == 1 ? 1 : stored("PetNmbr");
    if (pet == 0) return stored("CatNum") >= kPetLooks;
    if (pet == 1) return stored("DogNum") >= kPetLooks;
    return true;
}

void UpgradingCards_Obj::Reset() {
    running = false;
    show(AnimCam, false);
    show(Notclick, false);
    // The next turn starts from the camera's current rotation, so it is put back to zero here.
    if (AnimCam) AnimCam->transform().setLocalRotation(Quat::identity());
    refreshPerfume();
    refreshJewellery();
    refreshPet();
    show(UICam, true);
}

void UpgradingCards_Obj::refreshPerfume() {
    int p = stored("PerfumeNum");
    int cap = static_cast<int>(PerfumeObjs.size());
    // At the cap the last picture stays: with 5 bottles and a level of 5, index 4 is used.
    picture(PerfumeImg, at(Perfume_Sps, p < cap ? p : cap - 1));
    show(PerfumeUpgraded, perfumeAtCap());
    interactable(PerfumeCard, !perfumeAtCap());
    for (auto& bottle : PerfumeObjs) show(bottle, false);
    if (PerfumeUpgradeTxt) PerfumeUpgradeTxt->text = "Level " + std::to_string(p + 1);
    // Plays the effect of the last bottle gained: level 3 plays index 2. Level 0 has none.
    if (p >= 1) play(at(PerfumeParticles, p - 1));
}

// One material list serves both pieces: indexes 0 to 4 are crown looks and 5 to 9 necklace looks.
// Level 7 wears the crown with material 4 and the necklace with material 6; level 3 wears just the
// crown with material 2.
void UpgradingCards_Obj::refreshJewellery() {
    int j = stored("JewlleryNum");
    if (j >= 5) wear(CrownObj, at(Jewlery_Mats, 4));
    picture(JewlleryImg, at(Jewllery_Sps, j <= 9 ? j : 9));
    show(JewleryUpgraded, jewelleryAtCap());
    interactable(JewelleryCard, !jewelleryAtCap());
    if (JewleryUpgradeTxt) JewleryUpgradeTxt->text = "Level " + std::to_string(j + 1);
    if (j >= 6)
        wear(NecklaceObj, at(Jewlery_Mats, j - 1));
    else if (j >= 1)
        wear(CrownObj, at(Jewlery_Mats, j - 1));
}

void UpgradingCards_Obj::refreshPet() {
    int cat = stored("CatNum"), dog = stored("DogNum");
    // The card pictures the look that comes next: a CatNum of 1 shows the second cat, and 3 moves
    // on to the dog. With both finished, the last dog stays.
    if (cat <= 2)
        picture(PetImg, at(Cat_Sps, cat));
    else if (dog <= 2)
        picture(PetImg, at(Dog_Sps, dog));
    else
        picture(PetImg, at(Dog_Sps, 2));
    show(PetsUpgraded, petAtCap());
    interactable(PetCard, !petAtCap());
    if (PetsUpgradeTxt) PetsUpgradeTxt->text = "Level " + std::to_string(stored("PetUpgraded") + 1);
}

void UpgradingCards_Obj::Particles_Off() {
    for (auto& effect : PerfumeParticles)
        if (effect) effect->stop();
}

// From here until Reset the running flag makes the three button methods return at once, so two
// cinematics cannot overlap.
void UpgradingCards_Obj::beginCinematic() {
    running = true;
    show(UICam, false);
    show(Notclick, true);
}

void UpgradingCards_Obj::turnCamera() {
    // The 2.4 second turn fits inside the 2.5 second wait of the perfume and jewellery routines,
    // so Reset does not cut it short.
    if (AnimCam) doLocalRotate(AnimCam->transform(), {0, 55, 0}, 2.4f).setEase(Ease::InOutSine);
}

// A refused upgrade only refreshes the cards, which then show it complete.
void UpgradingCards_Obj::PerfumeBtn() {
    if (running) return;
    if (perfumeAtCap()) return Reset();
    Particles_Off();
    beginCinematic();
    startRoutine(PerfumeReward());
}

Routine UpgradingCards_Obj::PerfumeReward() {
    int p = stored("PerfumeNum");
    // PerfumeBtn has already refused a level at or past the list's size, so this direct index is
    // in range.
    show(PerfumeObjs[static_cast<size_t>(p)], true);
    brideTrigger("PerfumeAnim");
    show(AnimCam, true);
    play(at(PerfumeParticles, p));
    co_await wait(0.5f);
    turnCamera();
    co_await wait(2.5f);
    // Written after the waits and before Reset, which would otherwise redraw the old level.
    store().setInt("PerfumeNum", p + 1);
    if (perfumeAtCap()) show(PerfumeUpgraded, true);
    play(PerfumeUpgradePar.get());
    Reset();
}

void UpgradingCards_Obj::JewlleryBtn() {
    if (running) return;
    if (jewelleryAtCap()) return Reset();
    beginCinematic();
    startRoutine(JewlleryReward());
}

Routine UpgradingCards_Obj::JewlleryReward() {
    int j = stored("JewlleryNum");
    // Levels 0 to 4 add a crown look and later ones a necklace look, matching the split in
    // refreshJewellery.
    bool crown = j < 5;
    if (!crown) wear(CrownObj, at(Jewlery_Mats, 4));
    // Uses the level before the raise as the index. At level 7 this is material 7, the same one
    // that Reset puts on once 8 is stored.
    wear(crown ? CrownObj : NecklaceObj, at(Jewlery_Mats, j));
    brideTrigger(crown ? "CrownShow" : "NecklaceShow");
    play(crown ? CrownPar.get() : NecklacePar.get());
    show(AnimCam, true);
    co_await wait(0.5f);
    turnCamera();
    co_await wait(2.5f);
    store().setInt("JewlleryNum", j + 1);
    if (j + 1 > 9) show(JewleryUpgraded, true);
    play(JewlleryUpgradePar.get());
    Reset();
}

void UpgradingCards_Obj::PetReward() {
    if (running) return;
    if (petAtCap()) return Reset();
    // The turn from cat to dog takes effect here, before WaitAdd reads PetNmbr to choose which
    // counter to raise.
    if (stored("PetIncrease") == 1) store().setInt("PetNmbr", 1);
    beginCinematic();
    brideTrigger("PetLove");
    GameManager* gm = GameManager::instane.get();
    // The pet in play goes first, so that it does not stand beside the one made for the cinematic.
    if (gm && gm->PetObj) {
        world().destroy(gm->PetObj.get());
        gm->PetObj = nullptr;
    }
    Object* bride = gm && gm->Player ? &gm->Player->object() : nullptr;
    if (Prefab* prefab = world().system<Resources>().loadPrefab("Objs/PetsAnim")) {
        if (Object* pet = instantiate(*prefab, bride)) {
            pet->transform().setLocalEulerAngles({0, -19, 0});
            pet->transform().setLocalPosition({0.34f, 0.229f, 0.14f});
            AnimPet = pet;
        }
    }
    store().setString("PetFollow", "true");
    startRoutine(WaitAdd());
}

Routine UpgradingCards_Obj::WaitAdd() {
    show(AnimCam, true);
    co_await wait(0.5f);
    turnCamera();
    co_await wait(2.3f);
    add("PetUpgraded");
    int pet = stored("PetNmbr");
    // Six upgrades run through both pets: the first three raise CatNum to 3, the next three raise
    // DogNum to 3, and then petAtCap refuses more.
    if (pet == 0) {
        add("CatNum");
        add("RampCatNum", -1);
    } else if (pet == 1) {
        add("DogNum");
        if (stored("DogNum") == 3) show(PetsUpgraded, true);
        add("RampDogNum", -1);
    }
    // Called after the counters are raised, so code that reads them from the store sees the new
    // look.
    if (GameManager* gm = GameManager::instane.get()) gm->PetReady();
    co_await wait(0.1f);
    // Must come before Reset: with CatNum at 3 and PetIncrease still 0, petAtCap would report the
    // card complete and the dog could not be reached.
    if (stored("CatNum") == 3) store().setInt("PetIncrease", 1);
    Reset();
    if (AnimPet) world().destroy(AnimPet.get());
    AnimPet = nullptr;
}
