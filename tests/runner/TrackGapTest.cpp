// The openings glass floors cut into the track's base: whatever the floors, every point of the base
// is drawn once, apart from the openings, and a floor that goes takes its opening with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/MeshRecipe.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "runner/GappedTrack.h"
#include "runner/TrackGap.h"

using namespace engine;

namespace {

// Clipping keeps the inner edge on each side: a floor spanning z 17 to 21 on a box ending at z 20
// becomes 17 to 20. Rectangles that don't meet come out with a low edge at or past the high one,
// and such a rectangle holds no point under the strict tests used below.
struct Rect2 {
    float x0, x1, z0, z1;
    Rect2 clip(const Rect2& o) const {
        return {std::max(x0, o.x0), std::min(x1, o.x1), std::max(z0, o.z0), std::min(z1, o.z1)};
    }
};

// The floor plan of what a piece draws: each part of its assembly, or the whole box.
std::vector<Rect2> planOf(const Mesh& drawn, const Mesh& box) {
    // An empty recipe stands for the undivided box, centred on its own origin.
    if (drawn.recipe.empty()) return {{-box.size.x / 2, box.size.x / 2, -box.size.z / 2, box.size.z / 2}};
    std::vector<Rect2> out;
    for (const MeshPart& p : drawn.recipe.parts) {
        // The extents below multiply the box's size by the part's scale, so they are only right
        // when the part really is this box.
        EXPECT_EQ(p.mesh.get(), &box) << "every part is the designed box, resized";
        // On a box 8 wide, a part scaled by 0.25 in x has hx 1 and so covers 2.
        float hx = box.size.x * p.scale.x / 2, hz = box.size.z * p.scale.z / 2;
        out.push_back({p.position.x - hx, p.position.x + hx, p.position.z - hz, p.position.z + hz});
    }
    return out;
}

// Given relative to the ramp in x and z; `size.y` is the extent along z, not a height.
struct Floor {
    Vec3 at;
    Vec2 size;
};

struct GapCase {
    std::string name;
    Vec3 boxSize;
    std::vector<Floor> floors;
};

class TrackGapTest : public ::testing::TestWithParam<GapCase> {
protected:
    World world;
    Mesh box;
    GappedTrack* piece = nullptr;
    std::vector<Object*> floors;

    void SetUp() override {
        box.name = "Ramp";
        box.primitive = PrimitiveKind::Box;
        box.size = GetParam().boxSize;
        Object* ramp = world.createObject("Ramp");
        // Ramp and floors are both moved by 100 in z, so a floor's `at` is its place in the
        // piece's own space while its world position differs from it.
        ramp->transform().setPosition({0, -0.2f, 100});
        ramp->addComponent<MeshRenderer>()->mesh = &box;
        piece = ramp->addComponent<GappedTrack>();
        for (const Floor& f : GetParam().floors) {
            Object* o = world.createObject("GlassFloor");
            o->transform().setPosition(f.at + Vec3{0, 0, 100});
            o->addComponent<TrackGap>()->Size = f.size;
            floors.push_back(o);
        }
        world.step(1.0f / 60);
    }
    // The openings in the piece's own space, cut to the box.
    std::vector<Rect2> openings() const {
        Rect2 whole{-box.size.x / 2, box.size.x / 2, -box.size.z / 2, box.size.z / 2};
        std::vector<Rect2> out;
        for (const Floor& f : GetParam().floors)
            out.push_back(whole.clip(
                {f.at.x - f.size.x / 2, f.at.x + f.size.x / 2, f.at.z - f.size.y / 2, f.at.z + f.size.y / 2}));
        return out;
    }
};

// Samples the plan on a grid and counts the parts over each point. The bounds are strict, so a
// point exactly on the seam of two parts would count for neither and look like a hole; the odd
// offsets and steps keep samples off the edges.
TEST_P(TrackGapTest, PiecesCoverTheBaseOnceExceptUnderTheFloors) {
    ASSERT_NE(piece->drawn(), nullptr);
    std::vector<Rect2> plan = planOf(*piece->drawn(), box);
    std::vector<Rect2> open = openings();
    // Points off every edge, a little over a tenth of a metre apart.
    int wrong = 0;
    for (float x = -box.size.x / 2 + 0.0371f; x < box.size.x / 2; x += 0.113f)
        for (float z = -box.size.z / 2 + 0.0419f; z < box.size.z / 2; z += 0.109f) {
            auto holds = [x, z](const Rect2& r) { return r.x0 < x && x < r.x1 && r.z0 < z && z < r.z1; };
            bool opening = std::any_of(open.begin(), open.end(), holds);
            long covering = std::count_if(plan.begin(), plan.end(), holds);
            // A count of 2 outside an opening means overlapping parts, 0 a hole. `wrong` grows
            // only on a mismatch, and only the first five are printed; the total is checked after
            // the loops.
            if (covering != (opening ? 0 : 1) && ++wrong <= 5)
                ADD_FAILURE() << "at (" << x << ", " << z << "): " << covering << " parts, "
                              << (opening ? "under a floor" : "not under a floor");
        }
    EXPECT_EQ(wrong, 0);
}

// Compares addresses: the piece must draw the designed box itself again, not a recipe that happens
// to cover it. With no floors the loop does nothing and the same must hold.
TEST_P(TrackGapTest, TheBaseClosesAgainOnceTheFloorsAreGone) {
    for (Object* f : floors) world.destroy(f);
    world.step(1.0f / 60);
    EXPECT_EQ(piece->drawn(), &box);
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GapCase.
void PrintTo(const GapCase& c, std::ostream* out) { *out << c.name; }

// The names become test names, so they must be unique and free of spaces and punctuation. In the
// overlapping case the floors share x -1.5 to 1.5 and z 0 to 2, where a point still counts as one
// opening.
INSTANTIATE_TEST_SUITE_P(
    Floors, TrackGapTest,
    ::testing::Values(GapCase{"NoFloor", {8, 0.4f, 40}, {}},
                      GapCase{"OneFloorInTheMiddleOfAWideRamp", {8, 0.4f, 40}, {{{0, 0, 5}, {3, 4}}}},
                      GapCase{"AFloorAsWideAsTheCarpet", {3, 0.04f, 40}, {{{0, 0, -3}, {3, 4}}}},
                      GapCase{"AFloorOffToOneSide", {8, 0.4f, 40}, {{{1.5f, 0, 0}, {3, 4}}}},
                      GapCase{"AFloorOverTheEnd", {8, 0.4f, 40}, {{{0, 0, 19}, {3, 4}}}},
                      GapCase{"TwoFloors", {8, 0.4f, 40}, {{{0, 0, -10}, {3, 4}}, {{0, 0, 8}, {3, 4}}}},
                      GapCase{"OverlappingFloors", {8, 0.4f, 40}, {{{0, 0, 0}, {3, 4}}, {{1, 0, 2}, {5, 4}}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
