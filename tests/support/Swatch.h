// An asset kind of the engine's tests alone: a colour, a weight and a reference to another swatch,
// enough to show how assets are read, referred to, cached and released. Header-only, so the
// engine's tests use it without linking the game's test support.
#pragma once

#include "engine/Asset.h"
#include "engine/Math.h"
#include "engine/Reflect.h"

namespace test_support {

class Swatch : public engine::AssetObject {
public:
    static constexpr const char* kAssetKind = "Swatch";
    const char* kind() const override { return kAssetKind; }
    void reflect(engine::Reflector& r) override {
        r.field("color", color);
        r.field("weight", weight);
        r.field("next", next);
    }
    engine::Color color;
    float weight = 0;
    engine::Ref<Swatch> next;
};

}  // namespace test_support
