// Keeps a track item (a diamond) turning on the spot; removed once the item is picked so the
// flight to the counter is not spun.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflect.h"

class AutoRotate : public engine::Component {
public:
    // Degrees per second about the item's own axes.
    engine::Vec3 Speed{0, 90, 0};

    void reflect(engine::Reflector& r) override;
    void update() override;
};
