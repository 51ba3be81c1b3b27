/*
 * Redraws a box-shaped piece of track with rectangular openings in it. Adding or removing a gap
 * edits the list and calls rebuild, which starts over from the mesh kept by awake, so cuts never
 * pile up on an already cut mesh. Until awake has kept that mesh, rebuild changes nothing.
 */
#include "runner/GappedTrack.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/MeshRecipe.h"
#include "engine/Object.h"
#include "engine/World.h"

using namespace engine;

namespace {

// Both the least scale to divide by and the smallest extent that still counts as a gap or a piece.
constexpr float kThinnest = 0.001f;

}  // namespace

void GappedTrack::awake() {
    if (auto* renderer = object().getComponent<MeshRenderer>()) designed = renderer->mesh;
}

void GappedTrack::AddGap(const Object& by, Vec3 centre, Vec2 size) {
    // One gap per object: registering again replaces the earlier one.
    RemoveGap(by);
    Vec3 local = transform().inverseTransformPoint(centre);
    Vec3 scale = transform().lossyScale();
    // World size becomes local size through the scale: 2 units across at scale 4 is a half width
    // of 0.25.
    float halfX = size.x * 0.5f / std::max(std::abs(scale.x), kThinnest);
    float halfZ = size.y * 0.5f / std::max(std::abs(scale.z), kThinnest);
    gaps.push_back(
        {Ref<Object>(const_cast<Object*>(&by)), local.x - halfX, local.x + halfX, local.z - halfZ, local.z + halfZ});
    rebuild();
}

void GappedTrack::RemoveGap(const Object& by) {
    auto before = gaps.size();
    // Gaps whose owner no longer exists are dropped in the same pass.
    std::erase_if(gaps, [&by](const Gap& g) { return !g.by || g.by.get() == &by; });
    if (gaps.size() != before) rebuild();
}

const Mesh* GappedTrack::drawn() const {
    auto* renderer = object().getComponent<MeshRenderer>();
    return renderer ? renderer->mesh.get() : nullptr;
}

void GappedTrack::rebuild() {
    auto* renderer = object().getComponent<MeshRenderer>();
    Mesh* box = designed.get();
    if (!renderer || !box) return;
    if (box->primitive != PrimitiveKind::Box || !box->recipe.empty()) {
        world().log().warning("GappedTrack on \"" + object().path() + "\" can only cut a box");
        return;
    }
    Vec3 size = box->size;
    float left = -size.x * 0.5f, right = size.x * 0.5f, end = size.z * 0.5f;
    std::vector<Gap> along;
    for (const Gap& g : gaps) {
        // Clipped to the box, so an opening that overhangs the edge cannot produce pieces outside
        // it.
        Gap clipped{g.by, std::max(g.x0, left), std::min(g.x1, right), std::max(g.z0, -end), std::min(g.z1, end)};
        if (clipped.x1 - clipped.x0 > kThinnest && clipped.z1 - clipped.z0 > kThinnest) along.push_back(clipped);
    }
    if (along.empty()) {
        renderer->mesh = box;
        cut.reset();
        return;
    }
    auto mesh = std::make_unique<Mesh>();
    mesh->name = box->name + " (cut)";
    mesh->recipe.kind = RecipeKind::Assembly;
    auto piece = [&](float x0, float x1, float z0, float z1) {
        if (x1 - x0 <= kThinnest || z1 - z0 <= kThinnest) return;
        MeshPart part;
        part.mesh = box;
        part.position = {(x0 + x1) * 0.5f, 0, (z0 + z1) * 0.5f};
        part.scale = {(x1 - x0) / size.x, 1, (z1 - z0) / size.z};
        mesh->recipe.parts.push_back(part);
    };
    // Slices along the track between the openings' ends; in each, the box goes on across the
    // track wherever no opening is.
    std::vector<float> ends{-end, end};
    // A box 10 long with one gap from -1 to 1 gives the ends -5, -1, 1, 5 and so three slices. No
    // opening begins or ends inside a slice, so testing its middle is enough.
    for (const Gap& g : along) ends.insert(ends.end(), {g.z0, g.z1});
    std::sort(ends.begin(), ends.end());
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
        float z0 = ends[i], z1 = ends[i + 1], middle = (z0 + z1) * 0.5f;
        std::vector<std::pair<float, float>> open;
        for (const Gap& g : along)
            if (g.z0 <= middle && middle <= g.z1) open.emplace_back(g.x0, g.x1);
        std::sort(open.begin(), open.end());
        float x = left;
        for (auto [x0, x1] : open) {
            piece(x, x0, z0, z1);
            // The maximum keeps x from stepping back when a wide opening covers a narrower one;
            // piece drops the empty or negative strips that overlaps give.
            x = std::max(x, x1);
        }
        piece(x, right, z0, z1);
    }
    // The renderer is moved to the new mesh before the assignment to cut frees the old one.
    renderer->mesh = mesh.get();
    cut = std::move(mesh);
}
