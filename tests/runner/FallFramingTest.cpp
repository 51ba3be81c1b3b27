// The camera that films a fall through a glass floor: kept where the content puts it while the
// opening reaches far enough ahead of her, drawn in over her when it ends close ahead, just so far
// that its view of her feet on the pool's bottom clears the rim, and still aimed where it was.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runner/FallFraming.h"

using namespace engine;

namespace {

constexpr float kDepth = 2.65f;
const fall::Pose kDesign{{0.6f, 4.4f, 1.9f}, Quat::euler({58, -162.5f, 0})};

// Where the line from the camera to her feet on the pool's bottom crosses the track, ahead of her.
float sightCrossing(const fall::Pose& p) { return p.position.z * kDepth / (p.position.y + kDepth); }

// How far a point lies from the camera's line of view.
float offView(const fall::Pose& p, const Vec3& point) {
    Vec3 f = p.rotation * Vec3{0, 0, 1}, d = point - p.position;
    return (d - f * dot(d, f)).length();
}

TEST(FallFraming, TheCameraIsDrawnInOnlyAsFarAsTheRimAheadNeeds) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float ahead;
        bool kept;
    };
    // The designed place sees her feet past a rim 0.71 ahead (0.86 with the margin).
    const Case cases[] = {{inf, true}, {4.0f, true}, {0.9f, true}, {0.7f, false}, {0.3f, false}, {0.0f, false}};
    // The point of the designed view nearest the vertical through her.
    Vec3 f = kDesign.rotation * Vec3{0, 0, 1};
    float t = -(kDesign.position.x * f.x + kDesign.position.z * f.z) / (f.x * f.x + f.z * f.z);
    Vec3 aim = kDesign.position + f * t;
    for (const Case& c : cases) {
        SCOPED_TRACE("the opening ends " + std::to_string(c.ahead) + " ahead");
        fall::Pose p = fall::framing(kDesign, kDepth, c.ahead);
        if (c.kept) {
            EXPECT_EQ(p.position, kDesign.position);
            EXPECT_EQ(p.rotation, kDesign.rotation);
            continue;
        }
        EXPECT_NEAR(sightCrossing(p), std::max(0.0f, c.ahead - fall::kRimMargin), 1e-4f) << "no further in than needed";
        EXPECT_LT(p.position.z, kDesign.position.z);
        EXPECT_EQ(p.position.y, kDesign.position.y) << "as high as designed";
        EXPECT_LT(offView(p, aim), 1e-3f) << "still aimed where the picture was composed";
        Vec3 up = p.rotation * Vec3{0, 1, 0};
        EXPECT_GT(dot(up, kDesign.rotation * Vec3{0, 1, 0}), 0.8f) << "not rolled over";
    }
    EXPECT_EQ(fall::framing(kDesign, 0, 0.1f).position, kDesign.position) << "without a pool she drops out of sight";
}

}  // namespace
