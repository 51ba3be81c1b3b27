// Triangles for the meshes content describes by recipe (engine/MeshRecipe.h): lathes, extrusions,
// sweeps, rounded boxes, tapered capsules and assemblies of other meshes, with smooth normals where
// the shape is round. An assembly's triangles come grouped by material slot.
#pragma once

#include <cstdint>

#include "engine/Render.h"
#include "window/MeshBuilder.h"

namespace window {

// Any mesh: a primitive as buildPrimitive makes it, a recipe scaled by the mesh's Size. One group
// per material slot used, in slot order; a mesh that is not an assembly is one group of slot 0.
// `detail` is how large the mesh shows (pixels per unit of it); each round part of it is cut for
// its own size within that.
MeshData buildMesh(const engine::Mesh& mesh, const Detail& detail = {});

// Changes whenever what buildMesh would make changes (kind, numbers, parts and their meshes), so a
// built mesh can be shared until its asset is edited.
uint64_t meshFingerprint(const engine::Mesh& mesh);

}  // namespace window
