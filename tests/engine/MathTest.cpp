// Rotation arithmetic the transforms and the steering rely on.
#include "engine/Math.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Rotation, EulerRoundTripsThroughQuaternion) {
    const Vec3 cases[] = {{0, 0, 0}, {0, 30, 0}, {10, 20, 30}, {350, 45, 5}, {80, 200, 10}, {0, 270, 180}};
    for (const Vec3& e : cases) {
        Quat q = Quat::euler(e);
        // Compares rotations, not angles, because different angle triples can describe the same
        // turn, such as 350 and -10 degrees.
        Quat back = Quat::euler(q.eulerAngles());
        EXPECT_LT(angleBetween(q, back), 0.05f) << e.x << "," << e.y << "," << e.z;
    }
}

// The combined case fixes the order. Pitch first sends forward to (0, -1, 0), which yaw leaves
// alone; yaw first would give (1, 0, 0), which pitch leaves alone.
TEST(Rotation, YawTurnsForwardTowardsRight) {
    expectNear(Quat::euler({0, 90, 0}) * Vec3::forward(), {1, 0, 0});
    expectNear(Quat::euler({90, 0, 0}) * Vec3::forward(), {0, -1, 0});
    // Yaw is applied after pitch: pitch down, then turn right.
    expectNear(Quat::euler({90, 90, 0}) * Vec3::forward(), {0, -1, 0});
    expectNear(Quat::euler({0, 90, 0}).eulerAngles(), {0, 90, 0});
}

TEST(Rotation, LerpAndSlerpTakeTheShortArc) {
    Quat a = Quat::euler({0, 350, 0}), b = Quat::euler({0, 10, 0});
    // From 350 to 10 degrees the short arc passes through 0; the long way round would give 180.
    EXPECT_NEAR(slerp(a, b, 0.5f).eulerAngles().y, 0.0f, 1e-2f);
    EXPECT_NEAR(angleBetween(lerp(a, b, 0.5f), Quat::identity()), 0.0f, 1e-2f);
    // A factor above 1 is clamped, so lerp does not overshoot b.
    EXPECT_EQ(lerp(a, b, 2.0f), lerp(a, b, 1.0f));
}

}  // namespace
