/*
 * Narrows the bride's sideways range while she is inside the trigger and opens it again when she
 * leaves. Entering picks a side from her local x, stores the matching limits in the gate's fields
 * and hands them to a ChangePathArea routine that runs on the bride. Leaving stops that routine
 * through the kept handle and starts the opening one.
 */
#include "runner/ChangeRampWidth.h"

#include "engine/Object.h"
#include "runner/PlayerMovement.h"

using namespace engine;

namespace {

// The lane of one half: from just off the centre line out to the carpet's edge.
constexpr float kInner = 0.5f;
constexpr float kOuter = 1.8f;

// The tag must be on the object that owns the collider; the component may sit there or on a
// parent.
PlayerMovement* brideOf(Collider& other) {
    if (!other.object().compareTag("Player")) return nullptr;
    if (auto* p = other.object().getComponent<PlayerMovement>()) return p;
    return other.object().getComponentInParent<PlayerMovement>();
}

}  // namespace

const std::vector<std::pair<ChangeRampWidth::PathSide_Enum, const char*>>&
EnumNames<ChangeRampWidth::PathSide_Enum>::list() {
    static const std::vector<std::pair<ChangeRampWidth::PathSide_Enum, const char*>> names{
        {ChangeRampWidth::PathSide_Enum::Mid, "Mid"},
        {ChangeRampWidth::PathSide_Enum::Left, "Left"},
        {ChangeRampWidth::PathSide_Enum::Right, "Right"}};
    return names;
}

void ChangeRampWidth::reflect(Reflector& r) {
    r.field("RampSide", RampSide);
    r.field("minValue", minValue);
    r.field("MaxValue", MaxValue);
}

void ChangeRampWidth::onTriggerEnter(Collider& other) {
    PlayerMovement* bride = brideOf(other);
    if (!bride) return;
    float x = bride->transform().localPosition().x;
    // Right on the centre line the gate's own side decides; a middle gate keeps its range.
    if (x > 0)
        RampSide = PathSide_Enum::Right;
    else if (x < 0)
        RampSide = PathSide_Enum::Left;
    // Left mirrors the two constants and swaps them, so minValue stays below MaxValue: x = -0.7
    // gives -1.8 to -0.5.
    if (x != 0 || RampSide != PathSide_Enum::Mid) {
        if (RampSide == PathSide_Enum::Right) {
            minValue = kInner;
            MaxValue = kOuter;
        } else if (RampSide == PathSide_Enum::Left) {
            minValue = -kOuter;
            MaxValue = -kInner;
        }
    }
    a = bride->startRoutine(bride->ChangePathArea(false, minValue, MaxValue));
}

void ChangeRampWidth::onTriggerExit(Collider& other) {
    PlayerMovement* bride = brideOf(other);
    if (!bride) return;
    // Stopped before the opening routine starts, so the two never work on her limits together.
    a.stop();
    bride->startRoutine(bride->ChangePathArea(true));
}
