// How a part of a track item looks when the item is bad: a wilted bloom, a snapped heel, a frizzy
// hairdo, a sagging gown. When the item above it scores below 0, the part is drawn with this
// mesh and these materials instead, so a bad piece reads as bad before she touches it.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Reflect.h"
#include "engine/Render.h"

class SpoiledLook : public engine::Component {
public:
    engine::Ref<engine::Mesh> Mesh;  // none: the part keeps its shape
    // Slot by slot from the first; a slot given none keeps its material.
    std::vector<engine::Ref<engine::Material>> Materials;

    void reflect(engine::Reflector& r) override;
    void start() override;
};
