// Mesh recipes: shapes richer than the primitives, described in content and built by the window
// once per mesh: lathe profiles (a gown, a vase, a cake), outlines extruded across their width (a
// shoe, a heel) or swept along a path (a ribbon, a railing), rounded boxes and tapered capsules with
// smooth normals, and assemblies of other meshes as named parts with their own placement and
// material slot. Headless nothing is built; the game reads only the bounds these describe.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Physics.h"  // Bounds
#include "engine/Reflect.h"

namespace engine {

class Mesh;

enum class RecipeKind { None, Lathe, Extrude, Sweep, RoundedBox, Capsule, Assembly };

template <>
struct EnumNames<RecipeKind> {
    static const std::vector<std::pair<RecipeKind, const char*>>& list();
};

// One part of an assembly: another mesh asset placed in the assembly's space, drawn with the
// renderer's material of slot `Material`.
struct MeshPart {
    std::string name{};
    Ref<Mesh> mesh{};
    Vec3 position{};
    Vec3 rotation{};  // Euler degrees
    Vec3 scale = Vec3::one();
    int material = 0;
    void reflect(Reflector& r);
};

struct MeshRecipe {
    RecipeKind kind = RecipeKind::None;
    // Lathe: (radius, height) points from the bottom up, turned about y; a point given twice in a
    // row makes a sharp edge there (a cake's tiers), elsewhere normals are smooth. Open ends with a
    // radius above 0 are closed by flat caps.
    std::vector<Vec2> profile{};
    // Extrude: a closed outline in the side view (z forward, y up) pushed across x by `width`;
    // Sweep: the cross-section (x across, y up) carried along `path`.
    std::vector<Vec2> outline{};
    float width = 0.1f;
    std::vector<Vec3> path{};
    std::vector<float> widths{};  // Sweep: the cross-section's scale at each path point (empty: 1)
    bool closedOutline = true;    // Sweep: false for a flat strip such as a ribbon
    bool closedPath = false;      // Sweep: the path is a loop (a wreath, a ring)
    bool smooth = true;           // Extrude and Sweep: smooth normals round the outline's corners
    Vec3 size = Vec3::one();      // RoundedBox
    float radius = 0.1f;          // RoundedBox corners; Capsule's bottom radius
    float topRadius = -1;         // Capsule: the top's radius (below 0: as the bottom)
    float height = 1;             // Capsule: the whole height
    int segments = 24;            // round the axis (Lathe, Capsule) or the corners (RoundedBox)
    std::vector<MeshPart> parts{};

    bool empty() const { return kind == RecipeKind::None; }
    // Sweep: at each path point, the directions the cross-section's x and y run along (carried
    // along the path without twisting, starting level) and the path's direction there.
    struct SweepFrame {
        Vec3 across, up, along;
    };
    std::vector<SweepFrame> sweepFrames() const;
    // Empty when the recipe can be built; otherwise what is wrong with it.
    std::string problem() const;
    // The box around what the recipe builds, before the mesh's Size scales it. Parts nested
    // deeper than kMaxDepth are left out (a mesh that contains itself).
    Bounds bounds(int depth = 0) const;
    void reflect(Reflector& r);

    static constexpr int kMaxDepth = 8;
    static constexpr int kMaxSegments = 128;
};

}  // namespace engine
