// Poses an animator owes its parts until someone reads them: whatever the game does in between
// (reads now and then, moves a part itself, crossfades, several layers, a second animator on the
// same part, hiding, destroying or replacing the animator, giving the part a child or a watcher),
// every value read, and every change a watcher hears of, is bit for bit what it would have been had
// each frame's pose been put on at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/AnimationClip.h"
#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/World.h"

using namespace engine;

namespace {

ClipTrack track(const std::string& path, ClipProperty property, std::vector<float> from, std::vector<float> to,
                Ease ease = Ease::InOutSine) {
    return {.path = path,
            .property = property,
            .keys = {{.time = 0, .value = std::move(from)},
                     {.time = 0.6f, .value = std::move(to), .ease = ease},
                     {.time = 1, .value = {0.5f, -0.25f, 0.125f}, .ease = Ease::OutQuad}}};
}

struct Watcher : Component {
    int heard = 0;
    void onEnable() override { watchTransform(true); }
    void transformChanged(bool) override { ++heard; }
};

// A guest with a hand on an arm (the arm has a child, the hand and the foot stand alone), swinging
// on a looping base layer with a half-weight wave over it; "Go" crossfades into a kick.
struct Rig {
    Rig(World& w, bool defer) : world(w) {
        w.system<AnimatorSystem>().deferPoses = defer;
        guest = w.createObject("Guest");
        arm = w.createObject("Arm", guest);
        hand = w.createObject("Hand", arm);
        foot = w.createObject("Foot", guest);
        arm->transform().setLocalPosition({0.3f, 1.2f, 0});
        foot->transform().setLocalEulerAngles({0, 10, 0});
        auto clip = [this](std::vector<ClipTrack> tracks) {
            clips.push_back(std::make_unique<AnimationClip>());
            clips.back()->tracks = std::move(tracks);
            return clips.back().get();
        };
        AnimationClip* swing = clip({track("Arm", ClipProperty::Rotation, {-40, 0, 10}, {35, 5, -12}),
                                     track("Arm/Hand", ClipProperty::Position, {0, 0.1f, 0}, {0.05f, 0.3f, 0.2f}),
                                     track("Foot", ClipProperty::Rotation, {10, 0, 0}, {80, 0, 0}),
                                     track("Foot", ClipProperty::Position, {0.1f, 0, 0.4f}, {0.1f, 0.5f, -0.6f})});
        AnimationClip* kick = clip({track("Foot", ClipProperty::Rotation, {80, 0, 0}, {-30, 20, 0}, Ease::OutBack),
                                    track("Foot", ClipProperty::Scale, {1, 1, 1}, {1.2f, 0.9f, 1})});
        AnimationClip* wave = clip({track("Arm/Hand", ClipProperty::Rotation, {0, 0, -30}, {0, 0, 45})});
        ClipTrack hold = {.path = "Foot",
                          .property = ClipProperty::Position,
                          .keys = {{.time = 0, .value = {0.2f, 0.1f, 0.3f}}, {.time = 1, .value = {0.2f, 0.1f, 0.3f}}}};
        AnimationClip* still = clip({hold});
        controller->parameters = {{.name = "Go", .type = AnimatorParameterType::Trigger}};
        controller->layers = {
            {.name = "Base",
             .states = {{.name = "Swing", .length = 0.7f, .loop = true, .clip = swing},
                        {.name = "Kick", .length = 0.5f, .clip = kick},
                        {.name = "Still", .loop = true, .clip = still}},
             .transitions = {{.from = "Swing", .to = "Kick", .conditions = {{.param = "Go"}}, .duration = 0.2f}}},
            {.name = "Wave",
             .weight = 0.5f,
             .states = {{.name = "Wave", .length = 0.45f, .loop = true, .clip = wave}}}};
        animator = guest->addComponent<Animator>();
        animator->controller = controller.get();
    }
    // Everything a reader can see of the parts, as bits.
    std::vector<float> look() const {
        std::vector<float> out;
        for (Object* o : {arm, hand, foot}) {
            const Transform& t = o->transform();
            Vec3 p = t.localPosition(), s = t.localScale(), w = t.position();
            Quat r = t.localRotation();
            out.insert(out.end(), {p.x, p.y, p.z, r.x, r.y, r.z, r.w, s.x, s.y, s.z, w.x, w.y, w.z});
        }
        if (watcher) out.push_back(static_cast<float>(watcher->heard));
        return out;
    }

    World& world;
    Object *guest, *arm, *hand, *foot;
    Animator* animator;
    Watcher* watcher = nullptr;
    std::unique_ptr<AnimatorController> controller = std::make_unique<AnimatorController>();
    std::vector<std::unique_ptr<AnimationClip>> clips;
};

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

struct Case {
    const char* name;
    // Called before each frame's step with the frame's number.
    std::function<void(Rig&, int)> act;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> list = {
        {"nothing but the clips", [](Rig&, int) {}},
        {"a crossfade into a state with other channels",
         [](Rig& r, int f) {
             if (f == 9) r.animator->setTrigger("Go");
         }},
        {"the game moves a part the animator owes, then the clip moves it again",
         [](Rig& r, int f) {
             if (f == 8) r.foot->transform().setLocalPosition({2, 2, 2});
             if (f == 9) r.foot->transform().setLocalScale({3, 3, 3});
         }},
        {"the game moves a part the clip holds still, the clip moves it and comes back, the game moves it again",
         [](Rig& r, int f) {
             if (f == 14 || f == 18) r.animator->play("Still");
             if (f == 16) r.foot->transform().setLocalPosition({2, 2, 2});
             if (f == 17) r.animator->play("Swing");
             if (f == 22) {
                 // Owed since frame 18; the clip then goes back to what it put on the foot in frame 17.
                 r.foot->transform().setLocalPosition({3, 3, 3});
                 r.animator->play("Swing");
             }
         }},
        {"a part the clip has brought to rest gets a watcher",
         [](Rig& r, int f) {
             if (f == 14) r.animator->play("Still");
             if (f == 15) r.watcher = r.foot->addComponent<Watcher>();
         }},
        {"a part below one the clip moves gets a watcher",
         [](Rig& r, int f) {
             if (f == 14) r.watcher = r.hand->addComponent<Watcher>();
         }},
        {"the game turns a part by world rotation and moves the guest",
         [](Rig& r, int f) {
             if (f == 5) r.foot->transform().setRotation(Quat::euler({0, 90, 0}));
             if (f % 4 == 0) r.guest->transform().setPosition({0, 0, 0.5f * static_cast<float>(f)});
         }},
        {"a second animator, started later, moves the same parts after the first",
         [](Rig& r, int f) {
             if (f == 4) r.guest->addComponent<Animator>()->controller = r.controller.get();
         }},
        {"the animator is hidden, then shown again",
         [](Rig& r, int f) {
             if (f == 8) r.animator->setEnabled(false);
             if (f == 13) r.animator->setEnabled(true);
         }},
        {"the animator is destroyed",
         [](Rig& r, int f) {
             if (f == 8) r.world.destroy(r.animator);
         }},
        {"the controller is bound again",
         [](Rig& r, int f) {
             if (f == 14) r.animator->rebind();
         }},
        {"the part gets a child, and a collider that watches it",
         [](Rig& r, int f) {
             if (f == 8) r.world.createObject("Toe", r.foot)->transform().setLocalPosition({0, 0, 0.2f});
             if (f == 9) r.hand->addComponent<BoxCollider>();
         }},
        {"the part's parent is hidden",
         [](Rig& r, int f) {
             if (f == 4) r.arm->setActive(false);
             if (f == 13) r.arm->setActive(true);
         }},
    };
    return list;
}

TEST(DeferredPose, EveryReadSeesWhatAnEagerWriteWouldHaveLeft) {
    // Frames after which both worlds are looked at, the same in both, since what a watcher hears
    // depends on who looked when. The cases act before frames that follow one nobody looked at,
    // while the parts owe their poses.
    const std::vector<int> looks = {0, 1, 2, 5, 6, 9, 10, 11, 15, 16, 22};
    for (const Case& c : cases()) {
        World eagerWorld, lazyWorld;
        Rig eager(eagerWorld, false), lazy(lazyWorld, true);
        std::vector<std::vector<float>> seen;
        for (int f = 0; f < 23; ++f) {
            c.act(eager, f);
            c.act(lazy, f);
            eagerWorld.step(0.05f);
            lazyWorld.step(0.05f);
            if (std::find(looks.begin(), looks.end(), f) == looks.end()) continue;
            seen.push_back(eager.look());
            EXPECT_TRUE(sameBits(seen.back(), lazy.look())) << c.name << ": after frame " << f;
        }
        EXPECT_FALSE(sameBits(seen.front(), seen.back())) << c.name << ": the parts moved";
    }
}

TEST(DeferredPose, APartNobodyReadsOwesItsPoseAndOneThatIsFollowedDoesNot) {
    World world;
    Rig rig(world, true);
    for (int f = 0; f < 3; ++f) world.step(0.05f);
    EXPECT_TRUE(rig.foot->transform().owesPose()) << "the foot is not read";
    EXPECT_TRUE(rig.arm->transform().owesPose()) << "nobody has asked where the hand on the arm is";
    rig.hand->transform().position();
    EXPECT_FALSE(rig.arm->transform().owesPose()) << "asking where the hand is settles the arm";
    world.step(0.05f);
    EXPECT_FALSE(rig.arm->transform().owesPose()) << "the hand's place was worked out from the arm's";
    EXPECT_TRUE(rig.foot->transform().owesPose());
    rig.foot->addComponent<Watcher>();
    EXPECT_FALSE(rig.foot->transform().owesPose()) << "a watcher settles it";
    world.step(0.05f);
    EXPECT_FALSE(rig.foot->transform().owesPose()) << "a watched part is posed at once";

    World eager;
    Rig reference(eager, false);
    for (int f = 0; f < 3; ++f) eager.step(0.05f);
    EXPECT_FALSE(reference.foot->transform().owesPose()) << "with deferring off, every pose goes on at once";
}

}  // namespace
