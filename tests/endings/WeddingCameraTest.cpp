// The wedding's camera on the game's own content (Level 1, the bride put at its finish with the
// whole squad behind her), through the kiss and through the rejection: both faces turned towards
// it, never the back of a head; both heads in the picture; nothing between it and a face; and it
// keeps clear of the scenery and the followers standing round the altar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "appearance/RedressPanel.h"
#include "engine/Camera.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "flow/GameManager.h"
#include "runner/PlayerMovement.h"
#include "runner/SquadController.h"
#include "tests/support/ContentLevel.h"

using namespace engine;

namespace {

constexpr int kWeddingLevel = 0;
constexpr float kPi = 3.14159265f;
// A face reads from the front up to a little past profile; beyond that the camera sees the back
// of the head.
constexpr float kMostTurnedAway = 100.0f;
constexpr float kClearance = 0.8f;  // from the camera to any box of scenery or of a follower

// Degrees between where a character faces and where the camera stands, seen from above.
float turnedAway(const Transform& who, const Vec3& eye) {
    Vec3 f = who.forward(), to = eye - who.position();
    float a = std::atan2(to.x, to.z) - std::atan2(f.x, f.z);
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return std::fabs(a) * 180.0f / kPi;
}

// Whether the segment from `a` to `b` passes through the box.
bool crosses(const Bounds& box, const Vec3& a, const Vec3& b) {
    float t0 = 0, t1 = 1;
    const float from[3] = {a.x, a.y, a.z}, d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z}, hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-9f) {
            if (from[i] < lo[i] || from[i] > hi[i]) return false;
            continue;
        }
        float u = (lo[i] - from[i]) / d[i], v = (hi[i] - from[i]) / d[i];
        t0 = std::max(t0, std::min(u, v));
        t1 = std::min(t1, std::max(u, v));
        if (t0 > t1) return false;
    }
    return true;
}

float distanceTo(const Bounds& box, const Vec3& p) {
    Vec3 q{std::clamp(p.x, box.min.x, box.max.x), std::clamp(p.y, box.min.y, box.max.y),
           std::clamp(p.z, box.min.z, box.max.z)};
    return (q - p).length();
}

bool within(const Transform* t, const Transform& root) {
    for (; t; t = t->parent())
        if (t == &root) return true;
    return false;
}

class WeddingCameraTest : public EndingLevelTest {
protected:
    Vec3 head(const Transform& who) const {
        const Transform* h = who.find("Head");
        return h ? h->position() : who.position() + Vec3{0, 1.6f, 0};
    }

    // Every sample from her arrival by the groom until a second after the result panel shows.
    void expectBothFacesFilmed() {
        Transform& her = bride->transform();
        ASSERT_TRUE(gm->Groom && gm->KissPos1);
        Transform& him = gm->Groom->transform();
        ASSERT_GT(timeUntil([&] { return (her.position() - gm->KissPos1->position()).length() < 1e-3f; }, 10), 0);
        float shownFor = 0;
        int samples = 0;
        for (float t = 0; shownFor < 1 && t < 10; t += kFrame) {
            frames(1);
            if (result()) shownFor += kFrame;
            Camera* camera = Camera::main(world());
            ASSERT_NE(camera, nullptr);
            Vec3 eye = camera->transform().position();
            SCOPED_TRACE("at " + std::to_string(t) + " s, the camera at " + std::to_string(eye.x) + ", " +
                         std::to_string(eye.y) + ", " + std::to_string(eye.z));
            ++samples;
            EXPECT_LT(turnedAway(her, eye), kMostTurnedAway) << "the bride's face";
            EXPECT_LT(turnedAway(him, eye), kMostTurnedAway) << "the groom's face";
            for (const Transform* who : {&her, &him}) {
                Vec3 seen = camera->worldToViewportPoint(head(*who));
                EXPECT_GT(seen.z, 0) << who->object().name;
                EXPECT_TRUE(seen.x > 0.1f && seen.x < 0.9f && seen.y > 0.1f && seen.y < 0.9f)
                    << who->object().name << "'s head at " << seen.x << ", " << seen.y << " of the picture";
            }
            for (MeshRenderer* r : world().findObjectsOfType<MeshRenderer>()) {
                const Transform& at = r->transform();
                if (!r->object().activeInHierarchy() || within(&at, her) || within(&at, him)) continue;
                Bounds box = r->worldBounds();
                EXPECT_GT(distanceTo(box, eye), kClearance) << at.object().name << " beside the camera";
                for (const Transform* who : {&her, &him})
                    EXPECT_FALSE(crosses(box, eye, head(*who)))
                        << at.object().name << " between the camera and " << who->object().name << "'s face";
            }
            if (HasFailure()) return;
        }
        EXPECT_GT(samples, 150) << "the panel came too soon to see the couple";
    }
};

TEST_F(WeddingCameraTest, TheKissAndTheRejectionShowBothFaces) {
    struct Case {
        const char* name;
        float confidence;
    };
    for (Case c : {Case{"kiss", 1.0f}, Case{"rejection", 0.1f}}) {
        SCOPED_TRACE(c.name);
        launchLevel(kWeddingLevel, GameEnding::Wedding);
        SquadController* squad = SquadController::of(gm);
        ASSERT_NE(squad, nullptr);
        squad->UpdateSquadCount(9);
        seconds(0.5f);
        bride->transform().setPosition({0, 0, 294});
        bride->Confidence = c.confidence;
        gm->CanMove = true;
        gm->FinishLine();
        if (c.confidence < 0.3f) {
            ASSERT_TRUE(gm->dressUp_Panel);
            auto* offer = gm->dressUp_Panel->getComponent<RedressPanel>();
            ASSERT_NE(offer, nullptr);
            seconds(0.5f);
            offer->NoThanksClick();
        }
        expectBothFacesFilmed();
    }
}

}  // namespace
