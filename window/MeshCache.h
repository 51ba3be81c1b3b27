// The meshes in GL buffers: each primitive (by shape and size) and each recipe (by what it says,
// not by which asset says it) built once at full detail and once for each coarser level it is seen
// at, so a far or small thing sends only the triangles its size on screen needs. Assets with the
// same recipe share its buffers: the next level, or the next game in the same window, loads the
// same meshes as new assets, and finds them built while the ones they replace are still held (until
// the end of the frame that first draws them). An edited asset moves to the buffers of its new
// recipe, and a recipe's buffers go once no live asset has it (the meshes a level builds while it
// runs: the gates' numbers, a glass floor's openings), so they do not pile up level after level.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/Handle.h"
#include "engine/Render.h"
#include "window/MeshBuilder.h"

namespace window {

struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
    std::vector<MeshData::SubMesh> subMeshes;  // by material slot; one of slot 0 for a plain shape
    bool closed = false;                       // closedOutward: its back faces can be left out
};

// How a built mesh reaches the GPU and leaves it: GL buffers in the window; tests count instead.
struct GpuUploader {
    GpuMesh (*upload)(const MeshData& data, bool closed);
    void (*release)(GpuMesh& mesh);
    static const GpuUploader& gl();
};

class MeshCache {
public:
    explicit MeshCache(const GpuUploader& uploader = GpuUploader::gl()) : gpu(uploader) {}
    ~MeshCache() { clear(); }
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // The mesh cut for this many pixels per unit of it on screen (0 or less: full detail), built
    // now if it was never needed before. `frame` counts the frames: a recipe is compared with what
    // was built from it once a frame, however many renderers draw it.
    const GpuMesh& get(const engine::Mesh& mesh, float pixelsPerUnit, int64_t frame);
    // The level a size on screen is drawn at: level L is cut for 2^L pixels per unit.
    static int level(float pixelsPerUnit);

    struct Sent {
        int draws = 0;
        int64_t indices = 0;
    };
    // Draws what material slot `slot` of `slotCount` shows of the mesh: a slot its own parts of an
    // assembly, the last slot also the parts of slots the renderer has no material for; a plain
    // shape whole, by every slot.
    static Sent draw(const GpuMesh& mesh, int slot, int slotCount);

    // GL buffers made so far (two a mesh and level).
    int bufferAllocations() const { return allocations; }
    // Meshes (each level of each shape) in GPU memory now.
    int liveMeshes() const { return live; }
    // Lets go of every recipe that no live mesh asset has (its assets destroyed or edited) and that
    // has had none for more than keptUnused() of these calls; once a frame, after drawing.
    void releaseGone();
    // How many frames a recipe nothing has is kept for assets that may come with it again: 0 (at
    // once) while a game plays, so that a level's own meshes do not stay after it; more where games
    // come and go in one window and each draws a frame or two (the gallery).
    void keepUnused(int frames) { keepFrames = std::max(frames, 0); }
    int keptUnused() const { return keepFrames; }
    // Every buffer let go (needs the GL context that made them).
    void clear();

private:
    // A mesh at full detail and at the coarser levels it was seen at; from `fullFrom` up, nothing
    // of it is cut coarser and the full mesh serves.
    struct Levels {
        GpuMesh full;
        std::map<int, GpuMesh> coarser;
        int fullFrom = 1 << 20;
        int64_t lastHeld = 0;  // the last releaseGone that found an asset of it
    };
    // A recipe's asset and the recipe it had when last looked at.
    struct Asset {
        // Reads null once the asset is destroyed (its address may then be reused by another mesh).
        engine::Ref<const engine::Mesh> asset;
        uint64_t fingerprint = 0;
        int64_t checked = -1;  // the frame its fingerprint was last taken
    };
    GpuMesh upload(const MeshData& data, bool closed);
    void release(GpuMesh& mesh);
    void release(Levels& levels);

    std::map<std::tuple<int, float, float, float>, Levels> primitives;
    std::unordered_map<uint64_t, Levels> recipes;  // by meshFingerprint
    std::unordered_map<const engine::Mesh*, Asset> assets;
    const GpuUploader& gpu;
    int allocations = 0;
    int live = 0;
    int keepFrames = 0;
    int64_t sweeps = 0;
};

}  // namespace window
