// The bride's monster fights: the chase that a monster on the track starts (bride and monster run
// to a fight point; a winning bride runs on) and the finale at the monster scenery (a win completes
// the level). The verdict is her weight: only a bride above 0.3 wins.
#include <cstdio>

#include "device/ParticleManager.h"
#include "device/SoundManager.h"
#include "endings/FinishApproach.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/PlayerMovement.h"

using namespace engine;

namespace {

constexpr float kChaseBrideSpeed = 6.0f;
constexpr float kChaseMonsterSpeed = 4.0f;
// The monster stops just past the fight point, face to face with her.
constexpr float kMonsterStandOff = 0.6f;
constexpr float kChaseFightSeconds = 1.2f;
constexpr float kChaseRecovery = 2.0f;
constexpr float kChaseLossDelay = 3.0f;
constexpr float kOrbitDelay = 1.0f;
constexpr float kFinaleWalkSpeed = 5.0f;
constexpr float kFinaleFightSeconds = 3.0f;
constexpr float kFinaleResultDelay = 5.0f;
// Only a bride with some weight on her wins a fight.
constexpr float kFightWeight = 0.3f;

void show(const Ref<Object>& o, bool shown) {
    if (o) o->setActive(shown);
}

void spawnAngryFaces(GameManager& gm) {
    if (auto* particles = ParticleManager::Instance.get())
        gm.AngryParticles = particles->spawnParticles(ParticleType::AngryEmoji, {}, {}, &gm.transform());
}

void playOnce(SoundType type) {
    if (auto* sound = SoundManager::Instance.get()) sound->PlayOnShot(type);
}

}  // namespace

// The verdict's moment, alike in both fights: the loser dies, the angry faces and the sounds follow.
void PlayerMovement::fightEnds(bool won, Animator* monster) {
    fightResult = won ? "won" : "lost";
    fightResults.push_back(lastFight + "-" + fightResult);
    if (won) {
        if (monster) monster->setBool("Die", true);
        playOnce(SoundType::Complete);
        return;
    }
    if (anim) anim->setTrigger("Die");
    if (GameManager* gm = GameManager::instane.get()) spawnAngryFaces(*gm);
    playOnce(SoundType::Fail);
}

void PlayerMovement::MonsterChasing(Transform* FightPoint, Transform* Monster) {
    finish::halt(rigidbody.get(), anim.get());
    if (GameManager* gm = GameManager::instane.get()) show(gm->Bar, false);
    startRoutine(MonsterFight2(FightPoint, Monster));
}

Routine PlayerMovement::MonsterFight2(Transform* FightPos, Transform* Monster) {
    Ref<Transform> fight(FightPos), monster(Monster);
    GameManager* gm = GameManager::instane.get();
    if (!fight || !gm) {
        world().log().error(object().path() + ": a chase fight without a fight point: the bride runs on");
        co_return;
    }
    lastFight = "chase";
    fightResult.clear();
    Vec3 b0 = transform().position();
    Quat r0 = transform().rotation();
    Vec3 m0 = monster ? monster->position() : Vec3{};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(FatLevel));
    world().log().debug(std::string("Fat Level : ") + buffer);
    isFalling = true;
    Animator* beast = monster ? monster->object().getComponent<Animator>() : nullptr;
    if (beast) beast->setBool("Run", true);
    show(gm->RotatingCamMonster, true);

    // Each walks its own way at its own pace; the first to arrive waits for the other.
    Vec3 brideGoal = fight->position();
    Vec3 monsterGoal = brideGoal + Vec3{0, 0, kMonsterStandOff};
    float brideWay = (brideGoal - b0).length(), monsterWay = (monsterGoal - m0).length();
    float t = 0, t2 = monster ? 0.0f : 1.0f;
    while (t < 1 || t2 < 1) {
        float dt = world().time().deltaTime();
        t = finish::walkStep(t, brideWay, kChaseBrideSpeed, dt);
        finish::placeAlong(transform(), b0, r0, brideGoal, fight->rotation(), clamp01(t));
        if (monster) {
            t2 = finish::walkStep(t2, monsterWay, kChaseMonsterSpeed, dt);
            monster->setPosition(m0 + (monsterGoal - m0) * clamp01(t2));
            monster->setRotation(finish::facing(monster->position(), brideGoal));
        }
        co_await nextFrame();
        if (!fight) co_return;
    }

    gm = GameManager::instane.get();
    if (!gm) co_return;
    finish::orbitAfter(*gm, gm->RotatingCamMonster, kOrbitDelay);
    if (beast) beast->setBool("Fight", true);
    if (anim) anim->setTrigger("Fight");
    co_await wait(kChaseFightSeconds);

    gm = GameManager::instane.get();
    if (!gm) co_return;
    beast = monster ? monster->object().getComponent<Animator>() : nullptr;
    if (FatLevel > kFightWeight) {
        fightEnds(true, beast);
        co_await wait(kChaseRecovery);
        gm = GameManager::instane.get();
        if (!gm) co_return;
        show(gm->RotatingCamMonster, false);
        show(gm->Bar, true);
        if (anim) anim->setTrigger("Walking");
        isFalling = false;
        show(gm->GamePlayScreen, true);
    } else {
        fightEnds(false, beast);
        co_await wait(kChaseLossDelay);
        // Every level reports the lost fight, whatever it is judged on: a dead bride with no
        // panel would leave the player stuck.
        if (GameManager* g = GameManager::instane.get()) g->FailGame("GAIN WEIGHT TO FIGHT AND SURVIVE", false, false);
    }
}

void PlayerMovement::MontserFinish() {
    GameManager* gm = GameManager::instane.get();
    finish::halt(rigidbody.get(), anim.get());
    if (!gm) return;
    show(gm->Bar, false);
    show(gm->Groom, false);
    startRoutine(MonsterFight(gm->FightPos.get()));
}

Routine PlayerMovement::MonsterFight(Transform* FightPos) {
    Ref<Transform> fight(FightPos);
    GameManager* gm = GameManager::instane.get();
    if (!gm) co_return;
    if (!fight)
        world().log().error("the monster scenery has no fight position (FightPos): the bride fights where she stands");
    lastFight = "finale";
    fightResult.clear();
    Vec3 b0 = transform().position();
    Quat r0 = transform().rotation();
    Vec3 goal = fight ? fight->position() : b0;
    Quat goalRot = fight ? fight->rotation() : r0;
    show(gm->RotatingCam, true);
    float way = (goal - b0).length();
    float t = 0;
    do {
        t = finish::walkStep(t, way, kFinaleWalkSpeed, world().time().deltaTime());
        finish::placeAlong(transform(), b0, r0, goal, goalRot, clamp01(t));
        co_await nextFrame();
    } while (t < 1);

    gm = GameManager::instane.get();
    if (!gm) co_return;
    finish::orbitAfter(*gm, gm->RotatingCam, kOrbitDelay);
    if (gm->Monster) gm->Monster->setBool("Fight", true);
    if (anim) anim->setTrigger("Fight");
    co_await wait(kFinaleFightSeconds);

    gm = GameManager::instane.get();
    if (!gm) co_return;
    show(gm->RotatingCam, false);
    if (FatLevel > kFightWeight) {
        fightEnds(true, gm->Monster.get());
        co_await wait(kFinaleResultDelay);
        if (GameManager* g = GameManager::instane.get()) g->Complete();
    } else {
        fightEnds(false, gm->Monster.get());
        co_await wait(kFinaleResultDelay);
        if (GameManager* g = GameManager::instane.get()) g->FailGame("GAIN WEIGHT TO SURVIVE", false, false);
    }
}
