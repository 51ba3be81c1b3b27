// The window's own simulation of the particle systems it draws: each system's particles move,
// age and die, and a playing system emits new ones at its rate, out of its +Y in a wide cone.
// The game's random numbers are untouched; each system gets a random source of its own, seeded
// in the order the systems first appear since the last reset, so a world played the same way
// gives the same particles whatever was played before it in the same process.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Render.h"

namespace window {

class ParticleField {
public:
    struct Particle {
        engine::Vec3 position, velocity;
        float age = 0, life = 1, size = 1;
    };

    // Moves every particle of these systems (hierarchy order) on by `seconds`; systems no longer
    // listed are forgotten.
    void step(const std::vector<engine::ParticleSystem*>& systems, float seconds);
    // Forgets every system and starts the seeding over: a new world begins.
    void reset();

    // The systems of the last step that have particles, in hierarchy order, with their particles.
    struct Shown {
        engine::ParticleSystem* system = nullptr;
        const std::vector<Particle>* particles = nullptr;
    };
    std::vector<Shown> shown() const;

private:
    struct Emitter {
        engine::Ref<engine::ParticleSystem> system;
        std::vector<Particle> particles;
        float carry = 0;
        uint32_t random = 1;
        bool seen = false;
    };
    // Keyed by address, but an entry whose system died (a new one may reuse the memory) starts over.
    std::map<const engine::ParticleSystem*, Emitter> emitters;
    std::vector<const engine::ParticleSystem*> order;  // hierarchy order of the last step
    uint32_t serial = 0;                               // seeds each new emitter's random source
};

}  // namespace window
