// Cameras: the camera component and its projection, off-screen targets, and virtual cameras that
// a brain picks between each frame to place the main camera (follow a target, look at another).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Asset.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/World.h"

namespace engine {

class RenderTexture : public AssetObject {
public:
    static constexpr const char* kAssetKind = "RenderTexture";
    const char* kind() const override { return kAssetKind; }

    int width = 256;
    int height = 256;
    int depthBits = 24;
    void reflect(Reflector& r) override;
};

enum class ClearFlags { Skybox, SolidColor, Depth, Nothing };

template <>
struct EnumNames<ClearFlags> {
    static const std::vector<std::pair<ClearFlags, const char*>>& list();
};

// Looks down its transform's +Z with +Y up. Screen points are pixels from the bottom-left corner;
// their z is the distance in front of the camera along its view direction. fieldOfView is
// vertical, in degrees; orthographicSize is half the view's height in world units.
class Camera : public Component {
public:
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    ClearFlags clearFlags = ClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};
    float depth = -1.0f;       // cameras draw from the lowest depth up
    int32_t cullingMask = -1;  // bit n: draws objects on layer n
    Ref<RenderTexture> targetTexture;

    // The first enabled camera tagged "MainCamera" on a shown object, in hierarchy order.
    static Camera* main(const World& world);

    // The size drawn into: the target texture, else the world's screen.
    Vec2 pixelSize() const;
    float aspect(Vec2 screenSize) const;
    bool seesLayer(int layer) const;

    // Viewport points run 0..1 across the view; z is the distance in front of the camera.
    Vec3 worldToViewportPoint(const Vec3& world) const;
    Vec3 viewportToWorldPoint(const Vec3& viewport) const;
    Vec3 worldToScreenPoint(const Vec3& world, Vec2 screenSize) const;
    Vec3 screenToWorldPoint(const Vec3& screen, Vec2 screenSize) const;
    Vec3 worldToScreenPoint(const Vec3& world) const { return worldToScreenPoint(world, pixelSize()); }
    Vec3 screenToWorldPoint(const Vec3& screen) const { return screenToWorldPoint(screen, pixelSize()); }

    void reflect(Reflector& r) override;

private:
    Vec3 toViewport(const Vec3& world, float aspect) const;
    Vec3 fromViewport(const Vec3& viewport, float aspect) const;
};

struct LensSettings {
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    void reflect(Reflector& r);
};

// A camera pose the brain can hand to the main camera. With a follow target it sits at the
// target plus followOffset (world axes), else at its own transform; with a look-at target it
// turns to face it, else it keeps its own rotation. When offsetEnabled, `offset` then shifts the
// pose along the camera's own axes without turning it. damping is roughly the seconds the
// camera takes to catch up with a moving target (0: no lag).
class VirtualCamera : public Component {
public:
    int priority = 10;
    Ref<Transform> follow;
    Ref<Transform> lookAt;
    LensSettings lens;
    Vec3 followOffset{0.0f, 0.0f, -10.0f};
    Vec3 offset;
    bool offsetEnabled = false;
    float damping = 0.0f;

    // Where this camera wants the main camera this frame.
    Vec3 desiredPosition() const;
    Quat rotationFrom(const Vec3& position) const;
    int64_t enabledSerial() const { return enableSerial; }

    void onEnable() override;
    void onDisable() override;
    void reflect(Reflector& r) override;

private:
    friend class CameraBrain;
    int64_t enableSerial = 0;
};

// Picks the live virtual camera (enabled, highest priority; ties go to the most recently
// enabled) and places the main camera from it at the end of each frame, after every update,
// routine and late update has moved its targets. A switch of live camera is a cut.
class CameraBrain : public WorldSystem {
public:
    explicit CameraBrain(World& world) : owner(world) {}

    VirtualCamera* liveCamera() const;
    // The camera chosen at the last placement; null before the first.
    VirtualCamera* lastLive() const { return live.get(); }
    int cutCount() const { return cuts; }

    // Places the main camera now; the frame loop calls this with the frame's scaled time.
    void place(float deltaSeconds);
    void endOfFrame() override;

    // Virtual cameras tell the brain when they start and stop being candidates.
    void enabled(VirtualCamera& camera);
    void disabled(VirtualCamera& camera);

private:
    World& owner;
    std::vector<Ref<VirtualCamera>> candidates;
    Ref<VirtualCamera> live;
    Vec3 base;  // the live camera's damped position, before its offset
    bool hasBase = false;
    int cuts = 0;
    int64_t serial = 0;
};

// A rotation that turns +Z onto `forward` keeping +Y as close to `up` as it can.
Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3::up());

}  // namespace engine
