// Small scenery helpers: a lamp that swings back and forth for ever, an object that appears a
// while after its holder is enabled, and an authoring aid that puts a copy of a template at each
// child's place.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Content.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Reflect.h"

class LampRot : public engine::Component {
public:
    float ZRot = 0;
    static constexpr float kLegSeconds = 1.4f;

    void reflect(engine::Reflector& r) override;
    void start() override;
};

class EnableLater : public engine::Component {
public:
    engine::Ref<engine::Object> obj;
    float time = 0;

    void reflect(engine::Reflector& r) override;
    void onEnable() override;
    void onDisable() override;

private:
    engine::DelayHandle pending;
};

class FixObj : public engine::Component {
public:
    std::vector<engine::Ref<engine::Object>> childs;
    std::vector<engine::Vec3> position;
    engine::Ref<engine::Object> obj;

    void reflect(engine::Reflector& r) override;
    void Collect();
    void Fix();
};
