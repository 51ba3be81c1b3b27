/*
 * Runs the staircase ending: the bride climbs until her confidence is spent, and that confidence
 * decides which groom she meets. StairsMove opens the dressing view or calls StartClimb;
 * StairsMove2 climbs without that test. MoveOnStairs then awaits Verdict, which starts JoinGroom,
 * opens the choice panel or schedules the failure, and EndingByChoice carries on from the panel
 * with G4. The steps share ResultValue as pass mark, while phase and outcome record how far the
 * ending has got. Scene objects can vanish during a wait, so the routines hold Refs or look them
 * up again.
 */
#include "endings/Ending2Ref.h"

#include <cstdio>

#include "device/ParticleManager.h"
#include "device/SoundManager.h"
#include "endings/FinishApproach.h"
#include "endings/Stairs.h"
#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "flow/GameManager.h"

using namespace engine;

namespace {

constexpr float kPassMark = 0.3f;
// On the flat (to the foot of the stairs and on the top floor) she walks twice as fast as she climbs.
constexpr float kFlatSpeed = 4.0f;
constexpr float kClimbSpeed = 2.0f;
// Used in two ways: as the share of the remaining turn the bride makes per second of frame time,
// and as the groom's turning progress per second, which completes his turn in about 0.2 seconds.
constexpr float kTurnRate = 5.0f;
// A climb that stops past this fraction still counts as the top: the early stop needs less.
constexpr float kTopRatio = 0.95f;
// A short climb lifts the camera to show how much of the flight is left.
constexpr float kLowClimb = 0.51f;
// Local height, tilt in degrees and one-way time of the lift. The tweens run out and back, so the
// whole move takes 3 seconds.
constexpr float kLiftHeight = 9.1f;
constexpr float kLiftTilt = 21.59f;
constexpr float kLiftSeconds = 1.5f;
// With the pass mark at 0.3, the bands are G1 from 0.3, G2 from 0.6, G3 from 0.8, and the choice
// panel above 0.95.
constexpr float kG3Mark = 0.8f;
constexpr float kG2Mark = 0.6f;
constexpr float kFailDelay = 3.0f;
constexpr float kGroomSpeed = 2.0f;
constexpr float kWalkOffDistance = 30.0f;
constexpr float kPickUpSeconds = 1.8f;
constexpr float kHeartsHeight = 1.75f;
constexpr float kOrbitDelay = 2.0f;
constexpr float kReached = 1e-6f;

// Unassigned references are skipped here and in the helpers below, so content may leave optional
// objects and animators out.
void show(const Ref<Object>& o, bool shown) {
    if (o) o->setActive(shown);
}

Animator* animatorOf(const Ref<Transform>& t) { return t ? t->object().getComponent<Animator>() : nullptr; }
Animator* animatorOf(Component& c) { return c.object().getComponent<Animator>(); }
Rigidbody* bodyOf(Component& c) { return c.object().getComponent<Rigidbody>(); }

void trigger(Animator* a, const std::string& name) {
    if (a) a->setTrigger(name);
}

// The couple's finale poses: content may make them switches that stay on (the wedding's "Kissing")
// or one-off triggers.
void pose(Animator* a, const std::string& name) {
    if (!a) return;
    // Without a controller or a matching parameter, the name is sent as a trigger.
    const AnimatorParameter* p = a->controller ? a->controller->findParameter(name) : nullptr;
    if (p && p->type == AnimatorParameterType::Bool)
        a->setBool(name, true);
    else
        a->setTrigger(name);
}

// The %g format drops trailing zeros, so 0.5 is logged as 0.5 and not 0.500000.
std::string shortNumber(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}

}  // namespace

const std::vector<std::pair<Ending2Ref::Phase, const char*>>& engine::EnumNames<Ending2Ref::Phase>::list() {
    using P = Ending2Ref::Phase;
    static const std::vector<std::pair<P, const char*>> names{
        {P::Waiting, "Waiting"}, {P::Redress, "Redress"}, {P::Climbing, "Climbing"}, {P::Choosing, "Choosing"},
        {P::Groom, "Groom"},     {P::Finale, "Finale"},   {P::Failed, "Failed"}};
    return names;
}

void Ending2Ref::objects::reflect(Reflector& r) {
    r.field("Prefeb", Prefeb);
    r.field("Obj", Obj);
    r.field("House", House);
    r.field("status", status);
}

void Ending2Ref::reflect(Reflector& r) {
    r.field("G1", G1);
    r.field("G2", G2);
    r.field("G3", G3);
    r.field("G4", G4);
    r.field("_stairs", _stairs);
    r.field("Ending2ChoicePanel", Ending2ChoicePanel);
    r.field("conffitiParticles", conffitiParticles);
    r.field("ResultValue", ResultValue);
}

// Null when there is no manager or it has no player, for instance while a level is being replaced.
BrideRole* Ending2Ref::Bride() const {
    GameManager* gm = GameManager::instane.get();
    return gm ? gm->Player.get() : nullptr;
}

// The three grooms of the flight are spawned where their placeholders stand; the top groom is the
// scene's own.
void Ending2Ref::start() {
    // Taken at the start because GroomComes later overwrites the manager's Groom with whichever
    // groom was won.
    if (GameManager* gm = GameManager::instane.get())
        if (gm->Groom) G4.Obj = &gm->Groom->transform();
    for (objects* g : {&G1, &G2, &G3}) {
        if (!g->Prefeb || !g->Obj) continue;
        Transform* place = g->Obj.get();
        // From here on Obj names the copy, so later moves and hiding act on the spawned groom.
        // Without a prefab, or if spawning fails, the placeholder itself remains the groom.
        if (Object* copy = instantiate(*g->Prefeb, place->position(), place->rotation(), &place->object()))
            g->Obj = &copy->transform();
    }
}

void Ending2Ref::Reset() {
    // The manager's panel replaces whatever content assigned, and must be in place before the next
    // line hides it.
    if (GameManager* gm = GameManager::instane.get()) Ending2ChoicePanel = gm->_Endings;
    show(Ending2ChoicePanel, false);
    show(conffitiParticles, false);
    phase = Phase::Waiting;
    outcome.clear();
}

void Ending2Ref::StairsMove() {
    // Set before the early return, since the climb and the verdict compare against it too.
    ResultValue = kPassMark;
    BrideRole* bride = Bride();
    GameManager* gm = GameManager::instane.get();
    if (!bride || !gm) return;
    // Clears leftover running speed, so she does not slide on behind the dressing view or into the
    // climb.
    if (bodyOf(*bride)) bodyOf(*bride)->setVelocity({});
    // Strictly less: a bride exactly at the pass mark climbs (the wedding offers the redress there).
    if (bride->Confidence < ResultValue) {
        phase = Phase::Redress;
        show(gm->dressUp_Cam, true);
        show(gm->dressUp_Panel, true);
        return;
    }
    StartClimb(bride->Confidence);
}

// Skips the pass mark on purpose of its callers' order: a confidence of 0.2 still enters the
// routine, climbs nothing, and fails in Verdict.
void Ending2Ref::StairsMove2() {
    BrideRole* bride = Bride();
    if (!bride) return;
    if (bodyOf(*bride)) bodyOf(*bride)->setVelocity({});
    StartClimb(bride->Confidence);
}

// Both callers have already checked that the bride exists; she is dereferenced here without a
// test.
void Ending2Ref::StartClimb(float confidence) {
    BrideRole* bride = Bride();
    if (Animator* a = animatorOf(*bride)) a->setFloat("Confidence", finish::kPose);
    if (auto* particles = ParticleManager::Instance.get()) particles->spawnParticles(ParticleType::FinishConfiti);
    std::vector<Ref<Transform>> points;
    if (_stairs && _stairs->StairsPath) points = _stairs->StairsPath->points;
    phase = Phase::Climbing;
    // The list is handed over by value because the routine outlives this call and needs its own.
    startRoutine(MoveOnStairs(std::move(points), confidence));
}

// Point 0 is the foot, the last point is the top floor, and those between are steps. Confidence is
// spent as the climbed fraction of the flight: with percent 0.6 and a flight 10 units long, she
// stops about 6 units up with her Confidence at 0. A percent below ResultValue skips the climb and
// goes straight to the verdict.
Routine Ending2Ref::MoveOnStairs(std::vector<Ref<Transform>> points, float percent) {
    // Refs only across the waits: the bride or the level may go while she climbs.
    Ref<BrideRole> bride(Bride());
    Ref<GameManager> gm(GameManager::instane.get());
    if (!bride || !gm) co_return;
    if (bodyOf(*bride)) {
        // The loop below writes her position directly, so physics must not move her at the same
        // time.
        bodyOf(*bride)->isKinematic = true;
        bodyOf(*bride)->constraints = RigidbodyConstraints::None;
    }
    if (Animator* a = animatorOf(*bride)) a->setFloat("Confidence", finish::kPose);
    if (gm->Bar) bride->SwitchBar(LevelProperties::EndingBasedOn::Confidance);

    int n = static_cast<int>(points.size());
    bool pathUsable = n >= 3;
    for (const auto& p : points) pathUsable = pathUsable && p;
    if (!pathUsable && percent >= ResultValue) {
        // Without a foot, a step and a top there is nothing to climb; the verdict still comes.
        std::string where = _stairs && _stairs->StairsPath ? _stairs->StairsPath->object().path() : object().path();
        world().log().error(where + ": the stairs path needs at least 3 points (foot, steps, top floor), it has " +
                            std::to_string(n) + (n >= 3 ? " with a missing one" : "") + "; the bride does not climb");
    }

    if (percent >= ResultValue && pathUsable) {
        // climbedBefore sums the finished steps and climbed adds the current one. The ratio stays
        // 0 on the way to the foot, so she cannot stop there.
        float climbedBefore = 0, climbed = 0, ratio = 0, length = 0;
        bool stopped = false;
        for (int i = 0; i < n && !stopped; ++i) {
            if (i == 1) {
                trigger(animatorOf(*bride), "Stairs");
                // Covers points 0 to n-2, the same legs that add to climbed, so the ratio reaches
                // 1 at the last step.
                length = bride->findDistance(points, 0, n - 2);
                if (gm->Bar)
                    if (Transform* first = gm->Bar->transform().child(0))
                        if (auto* a = first->object().getComponent<Animator>()) a->setEnabled(true);
            }
            if (i == n - 1) trigger(animatorOf(*bride), "Walking");
            if (!bride || !gm || !points[static_cast<size_t>(i)]) co_return;
            // The start of the leg is fixed while the target is read again each frame, so a point
            // that moves is still reached.
            Vec3 p0 = bride->transform().position();
            float c0 = percent;
            bool onStep = i > 0 && i < n - 1;
            float speed = onStep ? kClimbSpeed : kFlatSpeed;
            float t = 0;
            do {
                if (!bride || !gm || !points[static_cast<size_t>(i)]) co_return;
                Vec3 target = points[static_cast<size_t>(i)]->position();
                float leg = (target - p0).length();
                t = finish::walkStep(t, leg, speed, world().time().deltaTime());
                // The loop ends on t itself, which may pass 1; the clamped value puts her exactly
                // on the point.
                float k = clamp01(t);
                bride->transform().setPosition(p0 + (target - p0) * k);
                // Eases toward no local rotation; at 60 frames a second each frame makes a twelfth
                // of the remaining turn.
                bride->transform().setLocalRotation(slerp(bride->transform().localRotation(), Quat::identity(),
                                                          kTurnRate * world().time().deltaTime()));
                if (onStep) {
                    climbed = climbedBefore + leg * k;
                    // A flight with practically no length counts as fully climbed, which avoids a
                    // division by zero.
                    ratio = length > kReached ? climbed / length : 1.0f;
                    bride->Confidence = std::clamp(c0 - ratio, 0.0f, 1.0f);
                } else if (i == n - 1 && gm->Bar && gm->Bar->activeSelf()) {
                    gm->Bar->setActive(false);
                }
                // Confidence 0.7 stops her on the first frame the ratio reaches 0.7. With 0.97 the
                // ratio is already past kTopRatio when it gets there, so she walks on to the top
                // floor.
                if (i < n - 1 && ratio < kTopRatio && ratio >= percent) {
                    // The break leaves just the inner loop; this flag ends the outer one.
                    stopped = true;
                    break;
                }
                co_await nextFrame();
            } while (t < 1);
            climbedBefore = climbed;
        }
    }

    if (!bride || !gm) co_return;
    show(gm->Bar, false);
    world().log().debug("Percent : " + shortNumber(percent));
    // Passes the confidence she started with, because the climb has been lowering
    // bride->Confidence.
    co_await Verdict(percent);
}

// Turns the starting confidence into a result. A low climb gets a pause and a camera lift first,
// then the bands are tested from the top down: 0.97 opens the panel, 0.85 gives G3, 0.7 gives G2,
// 0.3 gives G1, and anything lower fails.
Routine Ending2Ref::Verdict(float percent) {
    if (!Bride() || !GameManager::instane.get()) co_return;
    if (percent < kLowClimb) {
        if (BrideRole* bride = Bride()) trigger(animatorOf(*bride), "Idle");
        co_await wait(0.5f);
        GameManager* gm = GameManager::instane.get();
        if (gm && gm->CamHandle) {
            // Disabled first, so the component and the tweens do not both drive the same
            // transform.
            gm->CamHandle->setEnabled(false);
            Transform& cam = gm->CamHandle->transform();
            Vec3 at = cam.localPosition();
            doLocalMove(cam, {at.x, kLiftHeight, at.z}, kLiftSeconds).setLoops(2, LoopType::Yoyo);
            doLocalRotate(cam, {kLiftTilt, 0, 0}, kLiftSeconds).setLoops(2, LoopType::Yoyo);
        }
        // A failing bride waits for the upward half alone, 1.5 seconds; otherwise the camera has
        // the full 3 seconds to come back.
        co_await wait(percent < ResultValue ? kLiftSeconds : 2 * kLiftSeconds);
    }
    // Looked up after the waits, since pointers from before them may no longer be valid.
    GameManager* gm = GameManager::instane.get();
    BrideRole* bride = Bride();
    if (!gm || !bride) co_return;

    objects* groom = nullptr;
    if (percent > kTopRatio) {
        trigger(animatorOf(*bride), "HappyIdle");
        phase = Phase::Choosing;
        show(Ending2ChoicePanel, true);
        // No groom is chosen yet; the ending rests here until EndingByChoice is called.
        co_return;
    }
    if (percent >= kG3Mark) {
        world().log().debug("Groom G3");
        groom = &G3;
        outcome = "G3";
    } else if (percent >= kG2Mark) {
        world().log().debug("Groom G2");
        groom = &G2;
        outcome = "G2";
    } else if (percent >= ResultValue) {
        world().log().debug("Groom G1 New Scenerio");
        groom = &G1;
        outcome = "G1";
    } else {
        trigger(animatorOf(*bride), "Idle");
        phase = Phase::Failed;
        bool fat = gm->LevelType == LevelProperties::EndingBasedOn::Fat;
        // The delayed call carries just the flag and finds the manager again when it fires, so it
        // holds no pointer across the 3 seconds.
        gm->Delay(
            [fat] {
                if (GameManager* g = GameManager::instane.get())
                    g->FailGame(fat ? "LOSE FAT NEXT TIME" : "DRESS BETTER NEXT TIME", false, false);
            },
            kFailDelay);
        co_return;
    }
    phase = Phase::Groom;
    float height = bride->transform().position().y;
    // The routine keeps a reference to the entry, which works because groom points at a member of
    // this component and not at a local copy.
    startRoutine(JoinGroom(*groom));
    if (_stairs) _stairs->Fold(height);
}

// The entry to keep is recognised by address, so pass one of the four members; a copy would match
// none and all four would be hidden.
void Ending2Ref::HideOtherGrooms(const objects& temp) {
    for (objects* g : {&G1, &G2, &G3, &G4}) {
        if (g == &temp) continue;
        if (g->Obj) g->Obj->object().setActive(false);
        show(g->House, false);
        show(g->status, false);
    }
}

// Brings the chosen groom to the bride in three stages: turn toward her, walk to the spot beside
// her, turn to the front. The shared setup, from hiding the others to scheduling completion,
// happens before the first wait. JoinGroom and PicknWalk await this and then add their own exit.
Routine Ending2Ref::GroomComes(objects& _obj, Approach how) {
    GameManager* gm = GameManager::instane.get();
    Ref<BrideRole> bride(Bride());
    if (!gm || !bride || !_obj.Obj) co_return;
    Ref<Transform> groom = _obj.Obj;
    gm->Groom = &groom->object();
    show(_obj.House, true);
    HideOtherGrooms(_obj);
    Vec3 b = bride->transform().position();
    if (_obj.House) {
        Vec3 h = _obj.House->transform().position();
        // Only the height changes: the house is brought level with wherever she stopped on the
        // stairs.
        _obj.House->transform().setPosition({h.x, b.y, h.z});
    }
    Vec3 kissAt = b + how.kissOffset;
    if (gm->KissPos1) gm->KissPos1->setPosition(kissAt);

    show(conffitiParticles, true);
    trigger(animatorOf(*bride), "HappyIdle");
    trigger(animatorOf(groom), "Walking");
    Quat from = groom->rotation();
    targetRotation = finish::facing(groom->position(), b);
    if (auto* sound = SoundManager::Instance.get()) sound->PlayOnShot(SoundType::Complete);
    // Counted from now, before the groom has turned, so completion comes 7 seconds from here for
    // JoinGroom and 5 for PicknWalk, however far the walk has got.
    gm->Delay(
        [] {
            if (GameManager* g = GameManager::instane.get()) g->Complete();
        },
        how.completeAfter);

    for (float t = 0; t < 1;) {
        if (!groom) co_return;
        t += kTurnRate * world().time().deltaTime();
        groom->setRotation(slerp(from, targetRotation, clamp01(t)));
        Vec3 e = groom->localEulerAngles();
        // Keeps the yaw alone, so he stays upright when she stands higher or lower than he does.
        groom->setLocalEulerAngles({0, e.y, 0});
        co_await nextFrame();
    }
    // Start and distance are taken once, so his path stays a straight line to the spot fixed
    // above.
    Vec3 g0 = groom->position();
    float distance = (kissAt - g0).length();
    for (float t = 0; t < 1;) {
        if (!groom) co_return;
        t = finish::walkStep(t, distance, kGroomSpeed, world().time().deltaTime());
        groom->setPosition(g0 + (kissAt - g0) * clamp01(t));
        co_await nextFrame();
    }
    trigger(animatorOf(groom), "Idle");
    from = groom->rotation();
    Quat front = Quat::euler({0, 0, 1});
    for (float t = 0; t < 1;) {
        if (!groom) co_return;
        t += kTurnRate * world().time().deltaTime();
        groom->setRotation(slerp(from, front, clamp01(t)));
        co_await nextFrame();
    }
    // The closing view is found by child name; a bride without that child simply keeps the current
    // camera.
    if (bride)
        if (Transform* view = bride->transform().find("MoveCamera")) view->object().setActive(true);
}

// Moves both by the same offset along world z, so the gap between them stays as it was at the
// start. If either disappears, the walk ends for both.
Routine Ending2Ref::WalkOffTogether(Ref<Transform> groom) {
    Ref<BrideRole> bride(Bride());
    if (!bride || !groom) co_return;
    Vec3 b0 = bride->transform().position(), g0 = groom->position();
    Vec3 away{0, 0, kWalkOffDistance};
    for (float t = 0; t < 1;) {
        if (!bride || !groom) co_return;
        t = finish::walkStep(t, kWalkOffDistance, kGroomSpeed, world().time().deltaTime());
        float k = clamp01(t);
        bride->transform().setPosition(b0 + away * k);
        groom->setPosition(g0 + away * k);
        co_await nextFrame();
    }
}

Routine Ending2Ref::JoinGroom(objects& _obj) {
    co_await GroomComes(_obj, {false, {-0.45f, 0, 0.1f}, 7.0f});
    // The bride and the groom may have gone while he was walking over, so both are checked again
    // before posing.
    BrideRole* bride = Bride();
    if (!bride || !_obj.Obj) co_return;
    trigger(animatorOf(*bride), "Hold Hands");
    trigger(animatorOf(_obj.Obj), "Hold Hands");
    co_await WalkOffTogether(_obj.Obj);
}

Routine Ending2Ref::PicknWalk(objects& _obj) {
    co_await GroomComes(_obj, {true, {-0.45f, 0, 0}, 5.0f});
    BrideRole* bride = Bride();
    if (!bride || !_obj.Obj) co_return;
    for (Animator* a : {animatorOf(*bride), animatorOf(_obj.Obj)}) {
        if (!a) continue;
        a->applyRootMotion = true;
        a->setTrigger("Pick&Walk");
    }
    // Lets the pick-up play before the walk. WalkOffTogether reads its start positions afterwards,
    // so any shift from root motion is kept.
    co_await wait(kPickUpSeconds);
    co_await WalkOffTogether(_obj.Obj);
}

// Plays a finale on the spot with G4: pose, hearts, camera and sound all start in this call, and
// nobody walks. Completion follows after 3 seconds for the kiss and 5 for the dance.
void Ending2Ref::PlayFinale(const char* triggerName, float completeAfter, bool groomSteps) {
    GameManager* gm = GameManager::instane.get();
    BrideRole* bride = Bride();
    if (!gm || !bride) return;
    HideOtherGrooms(G4);
    pose(animatorOf(*bride), triggerName);
    if (G4.Obj) {
        if (groomSteps) G4.Obj->setPosition(G4.Obj->position() + Vec3{0, 0, 0.1f});
        pose(animatorOf(G4.Obj), triggerName);
    }
    if (auto* particles = ParticleManager::Instance.get())
        particles->spawnParticles(ParticleType::Hearts, bride->transform().position() + Vec3{0, kHeartsHeight, 0}, {},
                                  &bride->transform());
    if (gm->RotatingCam) {
        // The camera's pivot is put on the bride before it is switched on, so the orbit that
        // begins 2 seconds later circles her.
        gm->RotatingCam->transform().setPosition(bride->transform().position());
        gm->RotatingCam->setActive(true);
        if (auto* cam = gm->RotatingCam->getComponentInChildren<VirtualCamera>(true)) cam->offsetEnabled = true;
    }
    show(conffitiParticles, true);
    finish::orbitAfter(*gm, gm->RotatingCam, kOrbitDelay);
    if (auto* sound = SoundManager::Instance.get()) sound->PlayOnShot(SoundType::Complete);
    gm->Delay(
        [] {
            if (GameManager* g = GameManager::instane.get()) g->Complete();
        },
        completeAfter);
}

// A number outside 0..3 just closes the panel and leaves phase and outcome alone. Choices 0 and 3
// play where the couple stands; 1 and 2 first bring G4 over and then walk both away.
void Ending2Ref::EndingByChoice(int EndingNo) {
    show(Ending2ChoicePanel, false);
    if (EndingNo < 0 || EndingNo > 3) return;
    phase = Phase::Finale;
    outcome = "Finale " + std::to_string(EndingNo);
    switch (EndingNo) {
        case 0:
            PlayFinale("Kissing", 3.0f, false);
            break;
        case 1:
            startRoutine(JoinGroom(G4));
            break;
        case 2:
            startRoutine(PicknWalk(G4));
            break;
        case 3:
            PlayFinale("Dance", 5.0f, true);
            break;
    }
}
