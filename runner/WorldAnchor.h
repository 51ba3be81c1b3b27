// Interface elements that mark a place in the 3D view (a label on a stair step, the bar over the
// bride's head): the interface is drawn flat over the view, so they are moved to where that place
// shows on screen.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Reflect.h"

// Moves the element's rectangle so its pivot lands where the world point shows on screen. Behind
// the camera, or without a camera or canvas, it keeps its last place.
void placeOverWorldPoint(engine::Object& element, const engine::Vec3& worldPoint);

class WorldAnchor : public engine::Component {
public:
    engine::Ref<engine::Transform> Target;
    engine::Vec3 Offset;

    void reflect(engine::Reflector& r) override;
    void lateUpdate() override;
};
