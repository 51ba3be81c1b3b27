/*
 * Builds meshes into GL buffers the first time they are asked for, picks the cut by size on screen
 * and draws one material slot at a time. get finds the mesh's set of levels, makes the full mesh
 * first and then the coarser one wanted; draw takes the mesh that get returned. releaseGone and
 * get share the sweeps counter, which tells how long a recipe has had no asset. A reference from
 * get can end at a later get or releaseGone, so it is for use at once.
 */
#include "window/MeshCache.h"

#include <cmath>

#include "window/GlHeaders.h"
#include "window/RecipeBuilder.h"

using namespace engine;

namespace window {

namespace {

GpuMesh uploadToGl(const MeshData& data, bool closed) {
    GpuMesh g;
    g.indexCount = static_cast<int>(data.indices.size());
    g.subMeshes = data.subMeshes;
    g.closed = closed;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(float)), data.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    // Eight floats of 4 bytes make a stride of 32: the position starts at byte 0, the normal at 12
    // and the texture coordinate at 24.
    constexpr int stride = MeshData::kFloatsPerVertex * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    return g;
}

void releaseFromGl(GpuMesh& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.ibo) glDeleteBuffers(1, &g.ibo);
}

}  // namespace

const GpuUploader& GpuUploader::gl() {
    static const GpuUploader uploader{uploadToGl, releaseFromGl};
    return uploader;
}

GpuMesh MeshCache::upload(const MeshData& data, bool closed) {
    allocations += 2;
    ++live;
    return gpu.upload(data, closed);
}

void MeshCache::release(GpuMesh& g) {
    // A vao of 0 marks a mesh not uploaded or already let go, so a second release does not lower
    // live again.
    if (g.vao) {
        gpu.release(g);
        --live;
    }
    g = {};
}

void MeshCache::release(Levels& levels) {
    release(levels.full);
    for (auto& [level, g] : levels.coarser) release(g);
    levels.coarser.clear();
}

void MeshCache::clear() {
    for (auto& [key, levels] : primitives) release(levels);
    for (auto& [key, levels] : recipes) release(levels);
    primitives.clear();
    recipes.clear();
    assets.clear();
}

void MeshCache::releaseGone() {
    ++sweeps;
    // Dead assets go first, so that they no longer mark their recipe as held. With keepFrames 0, a
    // recipe last held at sweep 5 goes at sweep 6 (1 > 0); with 2, at sweep 8.
    std::erase_if(assets, [](const auto& entry) { return !entry.second.asset; });
    for (const auto& [mesh, a] : assets)
        if (auto it = recipes.find(a.fingerprint); it != recipes.end()) it->second.lastHeld = sweeps;
    for (auto it = recipes.begin(); it != recipes.end();) {
        if (sweeps - it->second.lastHeld > keepFrames) {
            release(it->second);
            it = recipes.erase(it);
        } else {
            ++it;
        }
    }
}

// Rounds up, so a mesh is cut at least as finely as it is seen: 100 pixels per unit give log2
// 6.64, level 7, cut for 128. Needs a positive, finite value, which get checks first.
int MeshCache::level(float pixelsPerUnit) {
    // Coarser than 1/256 pixel per unit, every round shape is at its fewest segments anyway.
    return std::max(static_cast<int>(std::ceil(std::log2(pixelsPerUnit))), -8);
}

const GpuMesh& MeshCache::get(const Mesh& m, float pixelsPerUnit, int64_t frame) {
    bool recipe = !m.recipe.empty();
    Levels* set = nullptr;
    if (recipe) {
        Asset& a = assets[&m];
        if (a.asset.get() != &m) {
            // New, or another mesh now lives where a destroyed one was.
            a = {};
            a.asset = &m;
        }
        // Taking a fingerprint walks the whole recipe, so an edit made after the frame's first
        // look shows in the next frame.
        if (a.checked != frame) {
            a.fingerprint = meshFingerprint(m);
            a.checked = frame;
        }
        set = &recipes[a.fingerprint];
        set->lastHeld = sweeps;
    } else {
        set = &primitives[std::make_tuple(static_cast<int>(m.primitive), m.size.x, m.size.y, m.size.z)];
    }
    auto build = [&](const Detail& detail) {
        return recipe ? buildMesh(m, detail) : buildPrimitive(m.primitive, m.size, detail);
    };
    // The full mesh comes first: its index count and closed flag are needed to judge and upload
    // the coarser ones.
    if (!set->full.vao) {
        MeshData data = build({});
        set->full = upload(data, closedOutward(data));
    }
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit)) return set->full;
    int at = level(pixelsPerUnit);
    if (at >= set->fullFrom) return set->full;
    auto found = set->coarser.find(at);
    if (found != set->coarser.end()) return found->second;
    MeshData data = build({std::ldexp(1.0f, at)});
    // An extrusion, say, takes no detail, so its count matches the full mesh at the first coarser
    // level asked for.
    if (static_cast<int>(data.indices.size()) >= set->full.indexCount) {
        // Seen this large, nothing of it is cut coarser: the full mesh serves from here up.
        set->fullFrom = at;
        for (auto it = set->coarser.lower_bound(at); it != set->coarser.end(); it = set->coarser.erase(it))
            release(it->second);
        return set->full;
    }
    // Cut with fewer segments, the same shells stay closed.
    return set->coarser.emplace(at, upload(data, set->full.closed)).first->second;
}

MeshCache::Sent MeshCache::draw(const GpuMesh& g, int slot, int slotCount) {
    Sent sent;
    glBindVertexArray(g.vao);
    if (g.subMeshes.empty()) {
        glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
        return {1, g.indexCount};
    }
    bool plain = g.subMeshes.size() == 1 && g.subMeshes[0].material == 0;
    for (const MeshData::SubMesh& sub : g.subMeshes) {
        bool mine = plain || sub.material == slot || (slot == slotCount - 1 && sub.material > slot);
        if (!mine || sub.count == 0) continue;
        glDrawElements(GL_TRIANGLES, static_cast<int>(sub.count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(sub.first) * sizeof(uint32_t)));
        ++sent.draws;
        sent.indices += sub.count;
    }
    return sent;
}

}  // namespace window
