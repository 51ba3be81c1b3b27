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

// How finely round shapes are cut. At full detail, as the recipe or the primitive's default asks.
// Seen at a size on screen (pixels per unit of the mesh), each circle is cut just finely enough
// that its outline stays within kTolerance pixels of a true circle, and never finer than at full
// detail: a far or small shape gets fewer triangles and looks the same.
struct Detail {
    static constexpr float kTolerance = 0.3f;  // pixels
    float pixelsPerUnit = 0;                   // 0 or less: full detail

    bool full() const { return pixelsPerUnit <= 0; }
    // The detail of a part placed at this scale inside the mesh.
    Detail scaled(float factor) const { return {full() ? 0 : pixelsPerUnit * factor}; }
    // Segments round a circle of `radius` units: `most` at full detail, else as many as its size
    // on screen needs, from `least` (or `most`, when that is fewer) up to `most`.
    int segments(float radius, int most, int least) const;
};

MeshData buildPrimitive(engine::PrimitiveKind kind, const engine::Vec3& size, const Detail& detail = {});

// Whether the triangles close into shells with every corner order wound alike: cross(b - a, c - a)
// points into the shape, against its normals (the view's mirrored z makes that OpenGL's
// counter-clockwise front face). Then the back of no triangle can ever be seen, and back faces
// need not be drawn. Open sheets (a veil, a ribbon, a quad), shells wound the other way and meshes
// whose edges do not pair up are not.
bool closedOutward(const MeshData& mesh);

// How a renderer's blend-shape weights (0..100) change its body: shapes whose names speak of
// slimming narrow it, every other shape (the bride's fatness) widens it, up to 60% at full weight,
// across x and z; height is kept. The result multiplies the mesh's local x, y, z.
engine::Vec3 blendShapeScale(const std::vector<std::string>& shapeNames, const std::vector<float>& weights);

}  // namespace window
