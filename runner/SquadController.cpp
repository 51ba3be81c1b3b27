/*
 * Moves a group object along with the bride and passes orders on to the followers under it.
 * ResetSquad must come first, since it replaces the templates in SquadPlayers with the copies that
 * the other methods drive. Most calls do nothing unless the game manager says the level has a
 * squad. The group's place is the bride's position plus offset, which FollowAgain sets and CatchUp
 * shrinks to zero.
 */
#include "runner/SquadController.h"

#include <algorithm>

#include "engine/Content.h"
#include "engine/Object.h"
#include "engine/World.h"

using namespace engine;

void SquadController::reflect(Reflector& r) {
    r.field("SquadPlayers", SquadPlayers);
    r.field("canFollow", canFollow);
    r.field("rb", rb);
    r.field("offset", offset);
}

bool SquadController::levelHasSquad() {
    GameManager* gm = GameManager::instane.get();
    return gm && gm->haveSquad;
}

void SquadController::ResetSquad() {
    if (!levelHasSquad()) {
        object().setActive(false);
        return;
    }
    object().setActive(true);
    // The first reset keeps the templates; every later one rebuilds the group from them, so copies
    // of an earlier pass never pile up.
    if (templates.empty()) templates = SquadPlayers;
    // On the first reset the list still holds the templates themselves, which must survive, so
    // just the entries not found among them are destroyed.
    for (auto& old : SquadPlayers)
        if (old && std::find(templates.begin(), templates.end(), old) == templates.end())
            world().destroyImmediate(&old->object());
    SquadPlayers.clear();
    for (auto& t : templates) {
        Object* copy = t ? instantiate(t->object(), &object()) : nullptr;
        SquadPlayer* follower = copy ? copy->getComponent<SquadPlayer>() : nullptr;
        if (copy) {
            // Copies start hidden at their walking places and appear when UpdateSquadCount tells
            // them to follow.
            copy->transform().setLocalPosition(follower ? follower->WalkPosition : Vec3{});
            copy->setActive(false);
        }
        // A failed copy still takes up an entry, as null, so joining order keeps matching the
        // templates; loops over the list must test for null.
        SquadPlayers.push_back(follower);
    }
    // The group starts where this level starts, with the bride, however long the level is.
    GameManager* gm = GameManager::instane.get();
    if (BrideRole* bride = gm ? gm->Player.get() : nullptr) {
        transform().setPosition(bride->transform().position());
        offset = {};
    }
    requestedCount = 0;
    canFollow = true;
}

// levelHasSquad has already proved the game manager is there, so gm needs no test of its own.
void SquadController::ManualUpdate() {
    if (!levelHasSquad()) return;
    GameManager* gm = GameManager::instane.get();
    BrideRole* bride = gm->Player.get();
    if (gm->CanMove && canFollow && bride) {
        transform().setPosition(bride->transform().position() + offset);
    } else if (Rigidbody* body = rb.get()) {
        body->setVelocity({});
    }
}

void SquadController::UpdateSquadCount(int count) {
    if (!levelHasSquad()) return;
    requestedCount = count;
    // With five followers, a count of 7 makes all five follow and -2 none, while requestedCount
    // keeps the raw number.
    int n = std::clamp(count, 0, static_cast<int>(SquadPlayers.size()));
    for (int i = 0; i < static_cast<int>(SquadPlayers.size()); ++i)
        if (SquadPlayer* p = SquadPlayers[static_cast<size_t>(i)].get()) p->Follow(i < n);
}

void SquadController::UpdateAnim(const std::string& anim, bool action) {
    if (!levelHasSquad()) return;
    for (auto& p : SquadPlayers)
        if (p) p->UpdateAnimation(anim, action);
}

void SquadController::UpdateSquadRotate(bool action) {
    if (!levelHasSquad()) return;
    for (auto& p : SquadPlayers)
        if (p) p->canRotate = action;
}

void SquadController::FollowAgain() {
    if (!levelHasSquad()) return;
    GameManager* gm = GameManager::instane.get();
    BrideRole* bride = gm->Player.get();
    // Taking the present gap as the offset keeps the group where it stands when following resumes,
    // instead of jumping onto the bride.
    if (bride) offset = transform().position() - bride->transform().position();
    canFollow = true;
    // An earlier glide must end first, or two routines would both write offset.
    catchUp.stop();
    if (object().activeInHierarchy()) catchUp = startRoutine(CatchUp());
}

// Scales the starting gap down in a straight line over kCatchUpSeconds: a gap of 4 units is 3
// after a quarter of a second.
Routine SquadController::CatchUp() {
    Vec3 from = offset;
    for (float t = 0; t < 1;) {
        co_await nextFrame();
        t += world().time().deltaTime() / kCatchUpSeconds;
        offset = from * (1 - clamp01(t));
    }
}

void SquadController::GoToFinal() {
    if (!levelHasSquad()) return;
    for (auto& p : SquadPlayers)
        if (p) p->FinalPoses();
}

int SquadController::followingCount() const {
    int n = 0;
    for (auto& p : SquadPlayers) n += p && p->canFollow ? 1 : 0;
    return n;
}
