/*
 * Reports this object's position and Size to each GappedTrack at start, and withdraws them by the
 * same object on destruction.
 */
#include "runner/TrackGap.h"

#include <cmath>

#include "engine/Object.h"
#include "engine/World.h"
#include "runner/GappedTrack.h"

using namespace engine;

void TrackGap::reflect(Reflector& r) {
    reflectChecked(
        r, "Size", Size, [](const Vec2& s) { return s.x > 0 && s.y > 0 && std::isfinite(s.x) && std::isfinite(s.y); },
        "must be above 0 both ways");
}

void TrackGap::start() {
    for (GappedTrack* piece : world().findObjectsOfTypeInAnyOrder<GappedTrack>(true))
        piece->AddGap(object(), transform().position(), Size);
}

void TrackGap::onDestroy() {
    // When the whole world comes down, pieces may be going too; those already being destroyed are
    // passed over.
    for (GappedTrack* piece : world().findObjectsOfTypeInAnyOrder<GappedTrack>(true))
        if (!piece->beingDestroyed()) piece->RemoveGap(object());
}
