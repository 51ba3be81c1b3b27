// Triangles for the engine's primitive meshes, sized as the engine measures them (a sphere's
// diameter in x; capsules and cylinders x across by y high; planes in XZ; quads in XY facing -Z),
// centred on the object's origin. A Custom mesh is drawn as a box of its size: the game ships no
// model files yet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Render.h"

namespace window {

struct MeshData {
    static constexpr int kFloatsPerVertex = 8;  // position, normal, texture coordinate
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    // Runs of `indices` drawn with one material slot each (empty: all of them with every slot).
    struct SubMesh {
        int material = 0;
        uint32_t first = 0, count = 0;
    };
    std::vector<SubMesh> subMeshes;

    int vertexCount() const { return static_cast<int>(vertices.size()) / kFloatsPerVertex; }
    engine::Vec3 position(int i) const;
    engine::Vec3 normal(int i) const;
};

MeshData buildPrimitive(engine::PrimitiveKind kind, const engine::Vec3& size);

// How a renderer's blend-shape weights (0..100) change its body: shapes whose names speak of
// slimming narrow it, every other shape (the bride's fatness) widens it, up to 60% at full weight,
// across x and z; height is kept. The result multiplies the mesh's local x, y, z.
engine::Vec3 blendShapeScale(const std::vector<std::string>& shapeNames, const std::vector<float>& weights);

}  // namespace window
