// The ending camera's turntable: it turns at its rate either way round and, given a sweep, stops
// once it has turned that far, however the frames fall.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "device/AutoRotate.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "session/GameSession.h"

using namespace engine;

namespace {

// The turn about the vertical, in degrees, from where +Z has gone.
float yaw(const Transform& t) {
    Vec3 f = t.forward();
    return std::atan2(f.x, f.z) * 180.0f / 3.14159265f;
}

TEST(AutoRotateBoostTest, TurnsAtItsRateAndStopsAtItsSweep) {
    struct Case {
        float rate, sweep, frame, seconds, turned;
    };
    const std::vector<Case> cases{
        {10, 0, 0.02f, 3, 30},     // no sweep: turns on
        {10, 15, 0.02f, 3, 15},    // stops at the sweep
        {-10, 15, 0.02f, 3, -15},  // the other way round
        {10, 15, 0.7f, 3, 15},     // a frame that would overshoot ends on the sweep
        {10, 15, 0.02f, 1, 10},    // not there yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " deg/s, sweep " + std::to_string(c.sweep) + ", frames of " +
                     std::to_string(c.frame));
        GameSession session;
        World& world = session.world();
        world.time().maximumDeltaTime = 1.0f;
        auto* turn = world.createObject("RotatingCam")->addComponent<AutoRotateBoost>();
        turn->Axis = {0, c.rate, 0};
        turn->Sweep = c.sweep;
        for (float t = 0; t < c.seconds - 1e-4f; t += c.frame) world.step(c.frame);
        EXPECT_NEAR(yaw(turn->transform()), c.turned, 0.05f);
        EXPECT_NEAR(turn->turned(), std::fabs(c.turned), 0.05f);
    }
}

}  // namespace
