#include "runner/SpawnSidePlayer.h"

#include <algorithm>
#include <string>

#include "device/PerformanceSettings.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "flow/RunRoles.h"

using namespace engine;

void SpawnSidePlayer::reflect(Reflector& r) {
    r.field("GroupsIns", GroupsIns);
    r.field("Player", Player);
    r.field("FinishPoint", FinishPoint);
    r.field("diff", diff);
    r.field("isLeft", isLeft);
    r.field("count", count);
    r.field("atATime", atATime);
}

void SpawnSidePlayer::onEnable() {
    GameManager* gm = GameManager::instane.get();
    if (!gm) return;
    if (BrideRole* bride = gm->Player.get()) Player = &bride->transform();
    if (gm->FinishPoint) FinishPoint = gm->FinishPoint;
}

void SpawnSidePlayer::start() {
    // The spectators draw from a stream of their own, split off the world's without taking from it:
    // scenery never shifts the draws the run's outcomes depend on, and the same seed still gives
    // the same crowd.
    Random split = world().random();
    random.setSeed(split.next() ^ 0x5B1DE5C0FFEEull);
    loadTemplates();
    if (!SpawnedGroups.empty()) removeSpawned();
    placePositions();
    if (PerformanceSettings::CurrentProfile.SpawnSidePlayers) Spawn(kWindow);
}

void SpawnSidePlayer::loadTemplates() {
    GroupsIns.clear();
    auto& resources = world().system<Resources>();
    for (int i = 1; i <= kTemplates; ++i) {
        Dummy = resources.loadPrefab("RandomGuy/Char" + std::to_string(i));
        if (Dummy) GroupsIns.push_back(Dummy);
    }
}

void SpawnSidePlayer::removeSpawned() {
    for (auto& s : SpawnedGroups)
        if (s) world().destroyImmediate(s.get());
    SpawnedGroups.clear();
}

void SpawnSidePlayer::placePositions() {
    SpawningPositions.clear();
    count = 0;
    if (!Player || !FinishPoint) return;
    // A gap setting of 3 or less could draw gaps of zero or less, and the walk back to the bride
    // would never end: every gap is at least 1.
    if (diff - 3 < 1)
        world().log().error("SpawnSidePlayer on \"" + object().path() + "\": diff " + std::to_string(diff) +
                            " allows gaps of 0 or less between spectators; each gap is at least 1");
    Vec3 finish = FinishPoint->position();
    float brideZ = Player->position().z;
    for (float z = finish.z; z > brideZ;) {
        int gap = std::max(1, random.range(diff - 3, diff));
        float side = random.range(2.5f, 2.8f);
        bool left = isLeft;
        if (random.range(0, 5) != 0) isLeft = !isLeft;
        z -= static_cast<float>(gap);
        SpawningPositions.push_back({left ? finish.x - side : finish.x + side, 0, z});
    }
    std::reverse(SpawningPositions.begin(), SpawningPositions.end());
}

void SpawnSidePlayer::Spawn(int counnt) {
    for (int i = 0; i < counnt && count < static_cast<int>(SpawningPositions.size()); ++i) {
        if (GroupsIns.empty()) return;
        int pick = random.range(0, static_cast<int>(GroupsIns.size()));
        Prefab* prefab = GroupsIns[static_cast<size_t>(pick)].get();
        Object* guy = prefab ? instantiate(*prefab, &object()) : nullptr;
        if (!guy) return;
        guy->transform().setPosition(SpawningPositions[static_cast<size_t>(count)]);
        // Facing the oncoming bride from either side.
        float yaw = guy->transform().position().x < 0 ? kFacing : -kFacing;
        guy->transform().setLocalEulerAngles({0, yaw, 0});
        SpawnedGroups.push_back(guy);
        ++count;
    }
}

void SpawnSidePlayer::spawnNext() {
    if (count >= static_cast<int>(SpawningPositions.size()) || SpawnedGroups.empty()) return;
    Spawn(1);
    if (SpawnedGroups.front()) world().destroyImmediate(SpawnedGroups.front().get());
    SpawnedGroups.erase(SpawnedGroups.begin());
}

void SpawnSidePlayer::update() {
    if (SpawnedGroups.size() < 2 || !Player) return;
    Object* second = SpawnedGroups[1].get();
    if (second && Player->position().z > second->transform().position().z) spawnNext();
}
