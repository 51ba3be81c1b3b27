/*
 * Steps the particles of the listed systems on by one frame and tells what there is to draw. step
 * ages and moves the particles, drops the dead ones, then emits; shown reads the emitters and the
 * order that the last step left. Its pointers lead into the emitters' own vectors, so they hold
 * until the next step or reset.
 */
#include "window/ParticleField.h"

#include <algorithm>
#include <cmath>

#include "engine/Object.h"
#include "window/Mat4.h"

using namespace engine;

namespace window {

namespace {

// A state of 0 would stay 0 for good, so a seed must not be 0; step sets the lowest bit for that.
uint32_t nextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}
float random01(uint32_t& state) { return static_cast<float>(nextRandom(state) % 100000) / 100000.0f; }

}  // namespace

void ParticleField::reset() {
    emitters.clear();
    order.clear();
    serial = 0;
}

void ParticleField::step(const std::vector<ParticleSystem*>& systems, float seconds) {
    for (auto& [key, e] : emitters) e.seen = false;
    order.clear();
    // Time does not run backwards here: a negative step counts as 0.
    seconds = std::max(0.0f, seconds);
    for (ParticleSystem* ps : systems) {
        auto [it, added] = emitters.try_emplace(ps);
        Emitter& e = it->second;
        if (added || e.system.get() != ps) {
            e = Emitter{};
            e.system = ps;
            e.random = (++serial * 2654435761u) | 1u;
        }
        e.seen = true;
        order.push_back(ps);
        for (auto& p : e.particles) {
            p.age += seconds;
            p.position += p.velocity * seconds;
        }
        std::erase_if(e.particles, [](const Particle& p) { return p.age >= p.life; });
        if (!ps->isAlive()) e.particles.clear();
        if (!ps->isPlaying() || !ps->isActiveAndEnabled()) continue;
        // Fractions of a particle carry over: at a rate of 30 and steps of 1/60 second each step
        // adds 0.5, so every second step emits one.
        e.carry += std::max(0.0f, ps->emissionRate) * seconds;
        const Transform& t = ps->transform();
        Vec3 origin = t.position();
        int limit = std::clamp(ps->maxParticles, 0, 2000);
        while (e.carry >= 1.0f) {
            e.carry -= 1.0f;
            // At the limit the carry is still used up, so no burst is saved for when room comes.
            if (static_cast<int>(e.particles.size()) >= limit) continue;
            // Out of the system's +Y in a wide cone, as a burst of effects reads best.
            float a = random01(e.random) * 2 * kPi, spread = 0.2f + 0.8f * random01(e.random);
            Vec3 local{std::cos(a) * spread, 1.0f, std::sin(a) * spread};
            Vec3 dir = normalizedOr(t.rotation() * local, Vec3::up());
            Particle p;
            p.position = origin;
            p.velocity = dir * ps->startSpeed;
            p.life = std::max(0.05f, ps->startLifetime);
            p.size = std::max(0.01f, ps->startSize);
            e.particles.push_back(p);
        }
    }
    std::erase_if(emitters, [](const auto& kv) { return !kv.second.seen || !kv.second.system; });
}

std::vector<ParticleField::Shown> ParticleField::shown() const {
    std::vector<Shown> out;
    for (const ParticleSystem* key : order) {
        auto found = emitters.find(key);
        if (found == emitters.end()) continue;
        ParticleSystem* ps = found->second.system.get();
        if (ps && !found->second.particles.empty()) out.push_back({ps, &found->second.particles});
    }
    return out;
}

}  // namespace window
