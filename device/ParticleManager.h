// The particle service of a gameplay scene: spawns an effect by kind at a place, under a parent,
// and removes one-off effects once they have played.
#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Content.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/Render.h"
#include "engine/Routine.h"
#include "engine/UI.h"
#include "shared/SharedTypes.h"

struct ParticleClass {
    ParticleType Type = ParticleType::ChangeCloth;
    engine::Ref<engine::Prefab> Particle;
    void reflect(engine::Reflector& r) {
        r.field("Type", Type);
        r.field("Particle", Particle);
    }
};

class ParticleManager : public engine::Component {
public:
    static engine::Ref<ParticleManager> Instance;
    // Smell clouds stay until the level clears them: the live level controller listens here.
    static engine::UIEvent<engine::Object*> SmellSpawned;

    std::vector<ParticleClass> particleData;
    engine::Ref<engine::ParticleSystem> m_RootParticle;

    void reflect(engine::Reflector& r) override;
    void awake() override;
    void onDestroy() override;

    // Null when no entry has this kind. A zero position or rotation counts as not given.
    engine::Object* spawnParticles(ParticleType type, engine::Vec3 Pos = {}, engine::Vec3 rot = {},
                                   engine::Transform* parent = nullptr);
    // Gathering the systems of each template happens on every spawn, from the copy itself.
    void SetFxArray() {}

private:
    engine::Routine RemoveAfter(engine::Ref<engine::Object> copy, float seconds);
};
