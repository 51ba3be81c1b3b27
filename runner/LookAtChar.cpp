/*
 * Turns this object towards the game manager's look-at point every frame, and keeps its last
 * rotation when there is no point.
 */
#include "runner/LookAtChar.h"

#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "flow/GameManager.h"

using namespace engine;

void LookAtChar::update() {
    GameManager* manager = GameManager::instane.get();
    Object* point = manager ? manager->LookatObj.get() : nullptr;
    if (!point) return;
    Vec3 dir = point->transform().position() - transform().position();
    // Two coinciding positions give no direction to look in.
    if (dir.lengthSquared() > 1e-12f) transform().setRotation(lookRotation(dir));
}
