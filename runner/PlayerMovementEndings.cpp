// The bride's part in the level endings: the wedding at the altar (the redress offer for a bride
// short of confidence, the walk to the groom, the kiss or the rejection and the level's result), the
// kiss bought on the fail screen, and the hand-overs to the other endings' sequences.
#include <algorithm>
#include <cmath>

#include "appearance/UpdateDress.h"
#include "device/ParticleManager.h"
#include "device/SoundManager.h"
#include "endings/FinishApproach.h"
#include "endings/WeddingEnding.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "flow/LevelProperties.h"
#include "runner/BarOnHead.h"
#include "runner/PlayerMovement.h"

using namespace engine;

namespace {

constexpr float kPassMark = 0.3f;
constexpr float kWalkSpeed = 5.0f;
constexpr float kOrbitDelay = 1.0f;
constexpr float kHeartsHeight = 1.75f;
// Over both heads, so the camera's orbit round the couple keeps them in the picture.
constexpr float kAngryHeight = 2.1f;
constexpr float kRejectedLean = 10.0f;
constexpr float kReactionDelay = 0.7f;
constexpr float kResultDelay = 3.0f;

void show(const Ref<Object>& o, bool shown) {
    if (o) o->setActive(shown);
}

Animator* groomAnimator(GameManager& gm) { return gm.Groom ? gm.Groom->getComponent<Animator>() : nullptr; }

void spawnHearts(Transform& bride) {
    if (auto* particles = ParticleManager::Instance.get())
        particles->spawnParticles(ParticleType::Hearts, bride.position() + Vec3{0, kHeartsHeight, 0}, {}, &bride);
}

}  // namespace

// Stops her at the finish line and either offers the redress screen (not confident enough) or walks
// her to the groom.
void PlayerMovement::FinishMove() {
    ResultValue = kPassMark;
    finish::halt(rigidbody.get(), anim.get());
    GameManager* gm = GameManager::instane.get();
    if (gm) show(gm->Bar, false);
    if (auto* particles = ParticleManager::Instance.get()) particles->spawnParticles(ParticleType::FinishConfiti);
    if (!gm) return;
    if (Confidence <= ResultValue) {
        show(gm->dressUp_Cam, true);
        show(gm->dressUp_Panel, true);
        return;
    }
    startRoutine(KissingMove(gm->KissPos1));
}

// After the redress screen: the claim has raised her confidence, the decline has not; the pass mark
// set at the finish still stands.
void PlayerMovement::FinishMove2() {
    finish::halt(rigidbody.get(), anim.get());
    GameManager* gm = GameManager::instane.get();
    if (gm) show(gm->Bar, false);
    if (auto* particles = ParticleManager::Instance.get()) particles->spawnParticles(ParticleType::FinishConfiti);
    if (gm) startRoutine(KissingMove(gm->KissPos1));
}

Routine PlayerMovement::KissingMove(Ref<Transform> target) {
    if (!target)
        world().log().error("the wedding has no kiss position (KissPos1): the bride is judged where she stands");

    Vec3 p0 = transform().position();
    Quat r0 = transform().rotation();
    if (GameManager* gm = GameManager::instane.get()) {
        if (Confidence > ResultValue)
            if (auto* sound = SoundManager::Instance.get()) {
                sound->PlayOnShot(SoundType::cheering);
                sound->PlayOnShot(SoundType::FinishVoiceOver);
            }
        show(gm->RotatingCam, true);
    }

    // 5 units per second, however far she stopped from the groom. A kiss position that goes away
    // on the way leaves her heading for where it was last.
    Vec3 endPos = p0;
    Quat endRot = r0;
    float t = 0;
    do {
        if (target) {
            endPos = target->position();
            endRot = target->rotation();
        }
        t = finish::walkStep(t, (endPos - p0).length(), kWalkSpeed, world().time().deltaTime());
        finish::placeAlong(transform(), p0, r0, endPos, endRot, clamp01(t));
        co_await nextFrame();
    } while (t < 1);

    // Confidence stands still once the run has stopped, so one verdict serves the whole sequence.
    bool kissed = Confidence > ResultValue;
    // Nothing but Refs is held across the waits: the level may go meanwhile.
    if (GameManager* gm = GameManager::instane.get())
        React(*gm, kissed);
    else
        co_return;

    co_await wait(kReactionDelay);

    if (WeddingEnding* guests = WeddingEnding::_instance.get())
        if (guests->isActiveAndEnabled()) guests->startRoutine(guests->GuysAnim(kissed ? "Victory" : "Throw"));
    if (SoundManager* sound = SoundManager::Instance.get()) sound->GuysReact(kissed ? 1 : 0);

    co_await wait(kResultDelay);

    GameManager* gm = GameManager::instane.get();
    if (!gm) co_return;
    if (kissed) {
        gm->Complete();
    } else {
        bool fat = gm->LevelType == LevelProperties::EndingBasedOn::Fat;
        gm->FailGame(fat ? "LOSE FAT NEXT TIME" : "DRESS BETTER NEXT TIME", false, false);
    }
}

void PlayerMovement::React(GameManager& gm, bool kissed) {
    finish::orbitAfter(gm, gm.RotatingCam, kOrbitDelay);
    Animator* groom = groomAnimator(gm);
    SoundManager* sound = SoundManager::Instance.get();
    ParticleManager* particles = ParticleManager::Instance.get();
    if (kissed) {
        if (anim) anim->setBool("Kissing", true);
        if (groom) groom->setBool("Kissing", true);
        spawnHearts(transform());
        if (sound) {
            sound->PlayOnShot(SoundType::Kiss);
            sound->PlayOnShot(SoundType::Complete);
        }
    } else {
        if (anim) anim->setTrigger("Rejected");
        Vec3 e = transform().localEulerAngles();
        transform().setLocalEulerAngles({e.x, e.y, kRejectedLean});
        if (groom) groom->setTrigger("Reject");
        if (particles) {
            // Between the two of them: where the player looks. They stay with the level, not with her.
            Vec3 over = transform().position();
            if (gm.Groom) over = (over + gm.Groom->transform().position()) * 0.5f;
            over.y += kAngryHeight;
            gm.AngryParticles = particles->spawnParticles(ParticleType::AngryEmoji, over, {}, &gm.transform());
        }
        if (sound) sound->PlayOnShot(SoundType::Fail);
    }
}

// Bought on the fail screen: she stands at the groom and they kiss at once, without the walk,
// sounds or guests.
void PlayerMovement::KissAnyWay() {
    GameManager* gm = GameManager::instane.get();
    if (gm && gm->KissPos1) {
        transform().setPosition(gm->KissPos1->position());
        transform().setRotation(gm->KissPos1->rotation());
    }
    if (anim) anim->play("Kissing");
    if (gm)
        if (Animator* groom = groomAnimator(*gm)) groom->play("Kissing");
    spawnHearts(transform());
}

float PlayerMovement::findDistance(const std::vector<Ref<Transform>>& points, int from, int to) const {
    float total = 0;
    int last = std::min(to, static_cast<int>(points.size()) - 1);
    for (int i = std::max(from, 0); i < last; ++i)
        if (points[static_cast<size_t>(i)] && points[static_cast<size_t>(i) + 1])
            total +=
                (points[static_cast<size_t>(i) + 1]->position() - points[static_cast<size_t>(i)]->position()).length();
    return total;
}

void PlayerMovement::SwitchBar(LevelProperties::EndingBasedOn type) {
    GameManager* gm = GameManager::instane.get();
    if (gm && gm->Bar)
        if (auto* bar = gm->Bar->getComponent<BarOnHead>()) bar->SwitchBar(type);
}

void PlayerMovement::wearCrown(int crown) {
    if (auto* dress = object().getComponent<UpdateDress>()) dress->Update_Crown(crown);
}
