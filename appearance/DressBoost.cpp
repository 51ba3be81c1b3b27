/*
 * Fills the picture of one locked dress a step per opening and, once it is full, shows the 3D
 * dress and lets a reward unlock it. onEnable rebuilds the locked lists, settles the dress through
 * chooseDress and starts StartWorking, which either offers the bonus fill or calls reveal.
 * Progress is kept in the store: DressToUnlock is an index into the locked lists, not into the
 * full picture lists, and FilledValue is the fill reached so far. The player leaves through
 * NoThanksClick, which clears finished progress and keeps unfinished progress for the next
 * opening.
 */
#include "appearance/DressBoost.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "appearance/UpdateDress.h"
#include "engine/Content.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "shared/GameData.h"

using namespace engine;

namespace {

constexpr float kFullAbove = 0.8f;
constexpr float kHintSpan = 462, kHintBottom = -231;

void show(const Ref<Object>& o, bool shown) {
    if (o) o->setActive(shown);
}

void goToNextLevel() {
    if (GameManager* gm = GameManager::instane.get()) gm->Next();
}

float fillOf(const Ref<UIImage>& image) { return image ? image->fillAmount() : 0.0f; }

}  // namespace

void DressBoost::reflect(Reflector& r) {
    r.field("FirstLevel", FirstLevel);
    r.field("Dresses_3D", Dresses_3D);
    r.field("HintLinePos", HintLinePos);
    r.field("BlankDress_Sp", BlankDress_Sp);
    r.field("FillDress_Sp", FillDress_Sp);
    r.field("BlankDress", BlankDress);
    r.field("FillDress", FillDress);
    r.field("ClaimToIncrease", ClaimToIncrease);
    r.field("ClaimToUnlock", ClaimToUnlock);
    r.field("NoThanks", NoThanks);
    r.field("Reward_HintLine", Reward_HintLine);
    r.field("RayObj", RayObj);
    r.field("Ray2", Ray2);
    r.field("val", val);
    r.field("StartAnim", StartAnim);
    r.field("mov", mov);
    r.field("fillVal", fillVal);
    r.field("ClaimIncreText", ClaimIncreText);
    r.field("HintLineText", HintLineText);
    r.field("Dress3D", Dress3D);
    r.field("Confetti", Confetti);
    r.operation("OnClaimIncrease_Click", this, &DressBoost::OnClaimIncrease_Click);
    r.operation("ClaimToIncrease_Reward", this, &DressBoost::ClaimToIncrease_Reward);
    r.operation("ClaimToUnlock_Reward", this, &DressBoost::ClaimToUnlock_Reward);
    r.operation("NoThanksClick", this, &DressBoost::NoThanksClick);
}

// A picture named "dresses/Rose" gives "Rose"; a name without a slash is used whole. The same key
// names the 3D template in reveal and the unlock entry in the store.
std::string DressBoost::KeyOf(const Sprite& picture) {
    const std::string& name = picture.name;
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

int DressBoost::target() const { return GameData::Store().getInt("DressToUnlock", -1); }

// The stored choice indexes the dresses locked now. One unlocked elsewhere since (in the shop) can
// leave it at or past their number; then the dress is chosen again among those still locked. The
// second choice skips the first locked dress only when there is another one.
void DressBoost::chooseDress(int locked) {
    KeyValueStore& store = GameData::Store();
    int choice = store.getInt("DressToUnlock", -1);
    if (choice >= locked) {
        world().log().warning("the dress boost's dress " + std::to_string(choice) + " is no longer among the " +
                              std::to_string(locked) + " locked: chosen again");
        store.setInt("DressToUnlock", world().random().range(0, locked));
        return;
    }
    // A dress already chosen stays chosen over several openings, until NoThanksClick puts -1 back.
    if (choice != -1) return;
    // OneTimeDVal counts the first two choices: the first takes index 0, the second starts from
    // index 1 if it can, and later ones draw from the whole locked list.
    int step = store.getInt("OneTimeDVal", 0);
    if (step == 0) {
        store.setInt("DressToUnlock", 0);
        store.setInt("OneTimeDVal", 1);
    } else if (step == 1) {
        store.setInt("DressToUnlock", locked > 1 ? world().random().range(1, locked) : 0);
        store.setInt("OneTimeDVal", 2);
    } else {
        store.setInt("DressToUnlock", world().random().range(0, locked));
    }
}

bool DressBoost::OpenBetweenLevels() {
    // False tells the caller that the panel stayed closed.
    if (GameData::VisibleLevelId() < FirstLevel) return false;
    object().setActive(true);
    // The panel takes the screen: the payout's texts behind it would read through its veil.
    if (GameManager* gm = GameManager::instane.get())
        if (gm->CompleteScreen) gm->CompleteScreen->setActive(false);
    return true;
}

void DressBoost::onEnable() {
    revealed = false;
    fillVal = 0;
    StartAnim = false;
    mov = true;
    Locked_Blanksp.clear();
    Locked_Fillsp.clear();
    KeyValueStore& store = GameData::Store();
    if (!store.hasKey("DressToUnlock")) store.setInt("DressToUnlock", -1);
    // Both pictures of a pair are pushed together, so one index means the same dress in both
    // locked lists. A pair with a missing picture is left out.
    for (size_t i = 0; i < BlankDress_Sp.size() && i < FillDress_Sp.size(); ++i) {
        if (!BlankDress_Sp[i] || !FillDress_Sp[i]) continue;
        // The unlock is read by the blank picture's name, while Claim_Work writes it by the filled
        // picture's name. The two must share their base name, or an unlocked dress would be
        // offered again.
        if (store.getInt(KeyOf(*BlankDress_Sp[i]), 0) == 1) continue;
        Locked_Blanksp.push_back(BlankDress_Sp[i]);
        Locked_Fillsp.push_back(FillDress_Sp[i]);
    }
    // With nothing left to unlock there is no valid index to choose, so the level flow simply
    // continues.
    if (Locked_Blanksp.empty()) {
        goToNextLevel();
        return;
    }
    chooseDress(static_cast<int>(Locked_Blanksp.size()));
    auto k = static_cast<size_t>(target());
    if (BlankDress) BlankDress->sprite = Locked_Blanksp[k];
    if (FillDress) {
        FillDress->sprite = Locked_Fillsp[k];
        // Starting from the stored fill makes the tween in StartWorking grow from where the last
        // opening ended.
        FillDress->setFillAmount(store.getFloat("FilledValue", 0));
    }
    startRoutine(StartWorking());
}

void DressBoost::tweenFill(float to, float seconds) {
    if (!FillDress) return;
    Ref<UIImage> fill = FillDress;
    // The tween outlives this call, so the lambdas hold their own reference to the image and check
    // it on each use.
    world().system<TweenSystem>().doFloat([fill] { return fill ? fill->fillAmount() : 0.0f; },
                                          [fill](float v) {
                                              if (fill) fill->setFillAmount(v);
                                          },
                                          to, seconds, fill);
}

Routine DressBoost::StartWorking() {
    KeyValueStore& store = GameData::Store();
    // Without bonuses a dress takes three openings: 0.3, then 0.6, then 0.9, which lies above
    // kFullAbove and is raised to 1. Setting exactly 1 is what lets the equality tests on the fill
    // succeed.
    float filled = store.getFloat("FilledValue", 0) + kStep;
    if (filled > kFullAbove) filled = 1;
    // Stored before the animation, so the step counts even if the panel closes meanwhile.
    // fixedUpdate also reads this value as the lower end of its swing.
    store.setFloat("FilledValue", filled);
    if (fillOf(FillDress) < 1) {
        tweenFill(filled, 0.7f);
        // Slightly longer than the tween, so the fill is read only after it has arrived.
        co_await wait(0.71f);
    }
    if (fillOf(FillDress) != 1) {
        // The line's height follows the fill: 0 gives -231, 0.5 gives 0 and 1 gives 231.
        if (Reward_HintLine)
            if (auto* line = Reward_HintLine->getComponent<RectTransform>())
                line->anchoredPosition = {0, kHintBottom + kHintSpan * fillOf(FillDress)};
        show(Reward_HintLine, true);
        co_await wait(0.2f);
        // From here fixedUpdate drives the fill, beginning at the amount the picture shows now.
        StartAnim = true;
        fillVal = fillOf(FillDress);
        show(Reward_HintLine, true);
        show(ClaimToIncrease, true);
        show(ClaimToUnlock, false);
        co_await wait(1.0f);
        show(NoThanks, true);
        co_return;
    }
    reveal();
    co_await wait(1.0f);
    show(NoThanks, true);
}

// Reached from StartWorking and ClaimIncreae_Work once the fill reads 1. It needs a valid target,
// since the key comes from the locked list.
void DressBoost::reveal() {
    revealed = true;
    StartAnim = false;
    // The 3D dress stands behind the panel: its veil thins so the dress shows in its own colours.
    if (auto* veil = object().getComponent<UIImage>()) veil->color.a = std::min(veil->color.a, kRevealVeil);
    if (BlankDress) BlankDress->object().setActive(false);
    if (FillDress) FillDress->object().setActive(false);
    show(Ray2, false);
    std::string key = KeyOf(*Locked_Fillsp[static_cast<size_t>(target())]);
    for (auto& tmpl : Dresses_3D)
        if (tmpl && tmpl->name == key && Dress3D) {
            // Turned with the camera that carries it, so the dress faces the player whichever way
            // the camera looks at the couple.
            dressObj = instantiate(*tmpl, Dress3D->position(), Dress3D->rotation(), &Dress3D->object());
            if (dressObj) dressObj->setActive(true);
            break;
        }
    if (!dressObj) world().log().error("the dress boost has no 3D dress named \"" + key + "\"");
    show(ClaimToUnlock, true);
    show(ClaimToIncrease, false);
    show(Reward_HintLine, false);
}

void DressBoost::fixedUpdate() {
    if (!StartAnim) return;
    float F = GameData::Store().getFloat("FilledValue", 0);
    float dt = world().time().fixedDeltaTime();
    // The fill swings between F and F + kStep at kStep per second, about a second each way: with
    // 0.6 stored it runs from 0.6 to 0.9 and back. mov remembers the direction; without it the
    // value would tremble at the top, because one step down puts it under the limit again.
    if (mov && fillVal < F + kStep) {
        fillVal += dt * kStep;
    } else {
        mov = false;
        fillVal -= dt * kStep;
        if (fillVal <= F) mov = true;
    }
    std::string percent = std::to_string(static_cast<int>(std::floor(fillVal * 100))) + "%";
    if (ClaimIncreText) ClaimIncreText->text = percent;
    if (HintLineText) HintLineText->text = percent;
    if (FillDress) FillDress->setFillAmount(fillVal);
}

// Freezes fillVal at the tap, so the reward grants the amount the player stopped on.
void DressBoost::OnClaimIncrease_Click() { StartAnim = false; }

void DressBoost::ClaimToIncrease_Reward() { startRoutine(ClaimIncreae_Work()); }

Routine DressBoost::ClaimIncreae_Work() {
    show(ClaimToIncrease, false);
    show(Reward_HintLine, false);
    show(NoThanks, false);
    // The bonus becomes the new base. Stopping at 0.45 gives 0.75 at the next opening, still short
    // of full, and a full picture at the one after.
    GameData::Store().setFloat("FilledValue", fillVal);
    tweenFill(fillVal, 0.5f);
    co_await wait(0.51f);
    if (fillOf(FillDress) == 1) {
        reveal();
        co_await wait(1.0f);
        show(NoThanks, true);
        co_return;
    }
    // A picture still not full leaves by NoThanksClick, which keeps the dress and its fill.
    co_await wait(1.0f);
    NoThanksClick();
}

void DressBoost::ClaimToUnlock_Reward() { startRoutine(Claim_Work()); }

Routine DressBoost::Claim_Work() {
    try {
        KeyValueStore& store = GameData::Store();
        int k = target();
        if (k < 0 || k >= static_cast<int>(Locked_Fillsp.size()) || !Locked_Fillsp[static_cast<size_t>(k)])
            throw std::runtime_error("no dress is being boosted");
        // The unlock is written before the checks on the 3D dress, so a dress that could not be
        // shown is still unlocked by the claim.
        store.setInt(KeyOf(*Locked_Fillsp[static_cast<size_t>(k)]), 1);
        show(Confetti, true);
        show(ClaimToUnlock, false);
        show(ClaimToIncrease, false);
        show(NoThanks, false);
        if (!dressObj) throw std::runtime_error("the dress was never revealed");
        auto* info = dressObj->getComponent<DressInfo_Boost>();
        if (!info) throw std::runtime_error("the revealed dress has no DressInfo_Boost");
        store.setInt("DressMat", info->DressMat);
        store.setInt("DressNum", info->DressIndex);
        // The look is taken from the first child's renderer and stays null when there is none.
        Material* mat = nullptr;
        if (!dressObj->children().empty())
            if (auto* r = dressObj->children().front()->getComponent<Renderer>()) mat = r->sharedMaterial();
        GameManager* gm = GameManager::instane.get();
        UpdateDress* bride = gm && gm->Player ? gm->Player->object().getComponent<UpdateDress>() : nullptr;
        if (bride) bride->Update_Dress(info->DressIndex, mat, 0);
        // Set last, so it is reached only if no step above has thrown.
        store.setInt("DressChange", 1);
    } catch (const std::exception& e) {
        world().log().error(std::string("in ClaimToUnlock_Reward: ") + e.what());
    }
    // Kept outside the try: a failed claim is logged, and the player still gets on to the next
    // level.
    co_await wait(2.2f);
    NoThanksClick();
}

// A revealed dress counts as a full picture, whatever the hidden picture's fill reads by then.
void DressBoost::NoThanksClick() {
    if (revealed || fillOf(FillDress) == 1) {
        // -1 makes chooseDress pick anew at the next opening, and the fill starts over. For a
        // partial picture both values stay, so the same dress goes on filling.
        GameData::Store().setInt("DressToUnlock", -1);
        GameData::Store().setFloat("FilledValue", 0);
    }
    goToNextLevel();
}
