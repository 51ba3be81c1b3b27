// The window's particles: emission at the system's rate up to its cap, death at the end of a
// lifetime, and a world's particles that do not depend on the worlds simulated before it.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Render.h"
#include "engine/World.h"
#include "window/ParticleField.h"

using namespace engine;
using namespace window;

namespace {

// A world with a few playing systems, as the hierarchy walk would list them.
struct Bursts {
    World world;
    std::vector<ParticleSystem*> systems;

    explicit Bursts(int count) {
        for (int i = 0; i < count; ++i) {
            auto* ps = world.createObject("Burst" + std::to_string(i))->addComponent<ParticleSystem>();
            ps->transform().setLocalPosition({static_cast<float>(i), 1, 0});
            ps->emissionRate = 30;
            ps->startLifetime = 0.5f;
            ps->startSpeed = 2;
            ps->play();
            systems.push_back(ps);
        }
    }
};

std::vector<Vec3> positions(const ParticleField& field) {
    std::vector<Vec3> out;
    for (const ParticleField::Shown& s : field.shown())
        for (const ParticleField::Particle& p : *s.particles) out.push_back(p.position);
    return out;
}

void play(ParticleField& field, const std::vector<ParticleSystem*>& systems, int frames) {
    for (int i = 0; i < frames; ++i) field.step(systems, 1.0f / 60);
}

}  // namespace

TEST(ParticleField, EmitsAtTheRateUpToTheCapAndLetsParticlesDie) {
    Bursts one(1);
    ParticleSystem* ps = one.systems[0];
    ParticleField field;
    play(field, one.systems, 6);  // 0.1 s at 30 a second
    ASSERT_EQ(field.shown().size(), 1u);
    EXPECT_EQ(field.shown()[0].particles->size(), 3u);

    ps->maxParticles = 5;
    play(field, one.systems, 60);  // would be 30 more
    EXPECT_EQ(field.shown()[0].particles->size(), 5u);
    for (const ParticleField::Particle& p : *field.shown()[0].particles) EXPECT_LT(p.age, p.life);

    ps->stop();
    play(field, one.systems, 31);  // past every lifetime
    EXPECT_TRUE(field.shown().empty());
}

TEST(ParticleField, ASystemLeftOutOfTheListIsForgotten) {
    Bursts two(2);
    ParticleField field;
    play(field, two.systems, 10);
    ASSERT_EQ(field.shown().size(), 2u);
    play(field, {two.systems[1]}, 1);
    ASSERT_EQ(field.shown().size(), 1u);
    EXPECT_EQ(field.shown()[0].system, two.systems[1]);
}

// The gallery draws many worlds with one window, one after another: a moment's particles must be
// the same whichever moments came before it.
TEST(ParticleField, AfterAResetAWorldGetsTheParticlesItGetsAlone) {
    auto alone = [] {
        Bursts moment(2);
        ParticleField field;
        play(field, moment.systems, 20);
        return positions(field);
    }();
    ASSERT_FALSE(alone.empty());

    ParticleField shared;
    {
        Bursts before(3);
        play(shared, before.systems, 15);
    }
    Bursts moment(2);
    play(shared, moment.systems, 20);
    // Without the reset the seeding goes on from the earlier world's systems.
    EXPECT_NE(positions(shared), alone);

    ParticleField reused;
    {
        Bursts before(3);
        play(reused, before.systems, 15);
    }
    reused.reset();
    Bursts again(2);
    play(reused, again.systems, 20);
    EXPECT_EQ(positions(reused), alone);
}
