/*
 * Swaps an intact pane for a hidden copy made of shards when the bride touches it, and decides by
 * her FatLevel what happens next. Start spawns the copy, SwitchSide chooses which of the two is
 * visible, and each trigger step goes to FloorStep or WallStep. A floor shrinks its shards
 * gradually until it gives way, while a wall decides at the first contact. Once canWork is false
 * the pane ignores further contact. SpawnShards and Shatter are static so that other glass
 * components can use them too.
 */
#include "runner/BreakableGlass.h"

#include <cmath>
#include <limits>

#include <string>

#include "device/SoundManager.h"
#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "runner/PlayerMovement.h"
#include "runner/TrackGap.h"

using namespace engine;

namespace {

// Below this a bride crosses the glass without so much as a crack.
constexpr float kHeavyFatLevel = 0.5f;
// Each unit of fatness above kHeavyFatLevel takes a seventh off the shards' size.
constexpr float kShrinkPerFat = 7.0f;
// Share of the remaining way to the target size covered per second; a step of 0.02 s covers 4
// percent.
constexpr float kShrinkRate = 2.0f;
// Once shard 0 is smaller than this the floor gives way.
constexpr float kBreakScale = 0.97f;
// Set as an absolute size, so shards that had shrunk on a floor jump back up as they break loose.
constexpr float kShatterScale = 1.1f;
constexpr float kShardLifetime = 1.0f;

// The tag must be on the object that owns the collider, but the movement component may sit there
// or on a parent.
PlayerMovement* brideOf(Collider& other) {
    if (!other.object().compareTag("Player")) return nullptr;
    if (auto* p = other.object().getComponent<PlayerMovement>()) return p;
    return other.object().getComponentInParent<PlayerMovement>();
}

// From her to the far end of the opening this floor leaves in the track, along the track; without
// an opening nothing limits the view of her fall.
float openingAhead(const BreakableGlass& floor, const PlayerMovement& bride) {
    const auto* gap = floor.object().getComponent<TrackGap>();
    if (!gap) return std::numeric_limits<float>::infinity();
    return floor.transform().position().z + gap->Size.y * 0.5f - bride.transform().position().z;
}

}  // namespace

void BreakableGlass::reflect(Reflector& r) {
    r.field("Prefeb", Prefeb);
    r.field("IsWall", IsWall);
    r.field("side", side);
    r.field("canWork", canWork);
    r.field("temp", temp);
    // The test also turns away NaN, for which v >= 0 is false, and infinity.
    reflectChecked(
        r, "PoolDepth", PoolDepth, [](float v) { return v >= 0 && std::isfinite(v); }, "must be 0 (no pool) or above");
}

Object* BreakableGlass::SpawnShards(Component& glass, Prefab* prefab, std::vector<Ref<Transform>>& parts) {
    // Cleared before anything can fail, so a failed spawn leaves no shards of an earlier copy in
    // the list.
    parts.clear();
    if (!prefab) {
        glass.world().log().error("BreakableGlass on \"" + glass.object().path() + "\": no Prefeb to break into");
        return nullptr;
    }
    Transform& at = glass.transform();
    Object* copy = instantiate(*prefab, at.position(), at.rotation(), glass.object().parent());
    if (!copy) return nullptr;
    // Only direct children count as shards; anything deeper moves along with its parent.
    for (int i = 0; i < copy->transform().childCount(); ++i) parts.emplace_back(copy->transform().child(i));
    return copy;
}

void BreakableGlass::Shatter(Component& owner, const std::vector<Ref<Transform>>& parts) {
    for (const Ref<Transform>& part : parts) {
        if (!part) continue;
        Object& shard = part->object();
        part->setLocalScale(Vec3::one() * kShatterScale);
        if (auto* c = shard.getComponent<Collider>()) c->isTrigger = false;
        if (auto* body = shard.getComponent<Rigidbody>()) body->isKinematic = false;
        // A wall can shatter the same shards on several steps, each scheduling its own removal.
        // The Ref lets the later ones find the shard already gone.
        Ref<Object> gone(&shard);
        owner.invoke(
            [gone] {
                if (gone) gone->world().destroy(gone.get());
            },
            kShardLifetime);
    }
}

void BreakableGlass::start() {
    // The copy must exist before SwitchSide, which is what hides it.
    BrakeAbleParent = SpawnShards(*this, Prefeb.get(), BreakAbleParts);
    SwitchSide(false);
    canWork = true;
}

void BreakableGlass::SwitchSide(bool action) {
    side = action;
    // Only the renderer is switched off. The object itself stays active, so its trigger keeps
    // reporting contact.
    if (auto* own = object().getComponent<Renderer>()) own->setEnabled(!action);
    if (BrakeAbleParent) BrakeAbleParent->setActive(action);
    if (action)
        if (SoundManager* sound = SoundManager::Instance.get()) sound->PlayOnShot(SoundType::GlassBreak, 1);
}

void BreakableGlass::onTriggerStay(Collider& other) {
    if (!canWork) return;
    PlayerMovement* bride = brideOf(other);
    if (!bride) return;
    if (IsWall)
        WallStep(*bride);
    else
        FloorStep(*bride);
}

void BreakableGlass::FloorStep(PlayerMovement& bride) {
    if (bride.FatLevel > kHeavyFatLevel) {
        // Switching also plays the breaking sound, so it is done once and not on every step.
        if (!side) SwitchSide(true);
        // With shards that start at size 1, FatLevel must exceed 0.71 for the floor to break: 0.71
        // aims at 1 - 0.21 / 7 = 0.97, the limit itself. At 0.6 the target is about 0.986, so the
        // glass cracks but holds; at 1 it is about 0.929, and the limit is passed after a short
        // stay.
        temp = 1 - (bride.FatLevel - kHeavyFatLevel) / kShrinkPerFat;
        float factor = clamp01(kShrinkRate * world().time().deltaTime());
        for (const Ref<Transform>& part : BreakAbleParts)
            if (part) part->setLocalScale(lerp(part->localScale(), Vec3{temp, temp, temp}, factor));
        // All shards shrink towards the same size, so the first one speaks for the rest. With no
        // shards the floor never gives way.
        Transform* first = BreakAbleParts.empty() ? nullptr : BreakAbleParts.front().get();
        if (first && first->localScale().x < kBreakScale) {
            // The fall runs as the bride's own routine, so it does not hang on this pane.
            bride.startRoutine(bride.GlassFall(PoolDepth, openingAhead(*this, bride)));
            Shatter(*this, BreakAbleParts);
            canWork = false;
        }
    }
    if (bride.anim) bride.anim->setBool("CareWalk", true);
}

void BreakableGlass::WallStep(PlayerMovement& bride) {
    // Exactly 0.5 still counts as slim. The wall then cracks without shattering, and is disarmed
    // so that the routine starts only once.
    if (bride.FatLevel <= kHeavyFatLevel) {
        if (!side) SwitchSide(true);
        bride.startRoutine(bride.GlassWall("GAIN WEIGHT TO BREAK WALL NEXT TIME"));
        canWork = false;
        return;
    }
    // A smashed wall stays armed: later steps of the same contact break what is left of it.
    if (!side) SwitchSide(true);
    Shatter(*this, BreakAbleParts);
}

void BreakableGlass::onTriggerExit(Collider& other) {
    // Only a floor that still holds ends the careful walk; a wall never starts it.
    if (IsWall || !canWork) return;
    PlayerMovement* bride = brideOf(other);
    if (bride && bride->anim) bride->anim->setBool("CareWalk", false);
}
