// What one frame of the window draws, gathered in a single walk of both scenes from their roots:
// every shown object's object-to-world matrix (each computed once, from its parent's), and the
// cameras, renderers, particle systems and characters it holds, in hierarchy order. Drawing then
// reads these lists instead of searching the scenes and walking parent chains per draw.
#pragma once

#include <unordered_map>
#include <vector>

#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "window/Mat4.h"

namespace window {

class FrameScene {
public:
    // Walks the active scene, then the persistent one, depth first; hidden and destroyed objects
    // and what lies below them are left out.
    void collect(engine::World& world);
    // The same walk for the particle systems alone, in the same order; the other lists are left
    // empty. For frames that are played without being drawn.
    void collectParticles(engine::World& world);

    // The matrix of an object seen in the walk; others (a camera drawn off-screen before the
    // first walk) are computed through their parent chain.
    Mat4 model(const engine::Transform& t) const;

    const std::vector<engine::Camera*>& cameras() const { return cameraList; }
    const std::vector<engine::Renderer*>& renderers() const { return rendererList; }
    // The world box of each renderer's mesh, in the order of renderers(), worked out once a frame
    // for everything that needs it (the shadows' ground, the near distance, culling); a
    // box turned inside out (min above max) for a renderer that draws nothing.
    const std::vector<engine::Bounds>& rendererBounds() const { return boundsList; }
    const std::vector<engine::ParticleSystem*>& particleSystems() const { return particleList; }
    // Objects with an animator and something drawn below them (the bride, the groom, guests,
    // pets): where their feet are (the lowest point of what is drawn, under the object's origin),
    // how wide they stand, and the height of the ground under them, where their shadow lies: the
    // top of the highest surface at least as wide as they are that lies under the feet, from a
    // little above them (feet that stand in the carpet) to a jump's height below; the feet's own
    // height over nothing.
    struct Character {
        engine::Object* object = nullptr;
        engine::Vec3 feet;
        float radius = 0;
        float ground = 0;
    };
    const std::vector<Character>& characters() const { return characterList; }

private:
    // Forgets the last frame's lists, whichever walk made them.
    void clear();
    struct Pose {
        engine::Vec3 position;
        engine::Quat rotation;
        engine::Vec3 scale;
    };
    void visit(engine::Object& o, const Pose* parent);
    // Puts each character's shadow on the ground under it, once every renderer's matrix is known.
    void findGround();
    void visitParticles(engine::Object& o);

    std::unordered_map<const engine::Transform*, Mat4> matrices;
    std::vector<engine::Camera*> cameraList;
    std::vector<engine::Renderer*> rendererList;
    std::vector<engine::Bounds> boundsList;
    std::vector<engine::ParticleSystem*> particleList;
    std::vector<Character> characterList;
    // Each character's own renderers, [first, last) in rendererList: not ground for its shadow.
    std::vector<std::pair<size_t, size_t>> characterParts;
};

// The engine's pose arithmetic (rotation composed, scales multiplied per axis, no shear) as a
// matrix, so the window draws objects exactly where the engine places them.
Mat4 poseMatrix(const engine::Vec3& position, const engine::Quat& rotation, const engine::Vec3& scale);

}  // namespace window
