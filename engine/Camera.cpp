// Camera projection, the main-camera look-up and the brain that places it from virtual cameras.
#include "engine/Camera.h"

#include <cmath>

#include "engine/Render.h"

namespace engine {

namespace {

bool finite(float v) { return std::isfinite(v); }

// The exponent that makes a damped value cover 99% of the way in `damping` seconds.
constexpr float kDampingRate = 4.60517f;  // ln(100)

// Half the view's height at distance 1: 60 degrees gives tan(30) = 0.577. The field is public and
// can be set past reflectLens' check, so NaN or infinity becomes 60 and the rest is clamped, which
// keeps the result finite and above 0 for toViewport to divide by.
float halfViewHeight(float fieldOfView) {
    float fov = std::clamp(finite(fieldOfView) ? fieldOfView : 60.0f, 0.001f, 179.0f);
    return std::tan(fov * 0.5f * kDeg2Rad);
}

}  // namespace

Quat lookRotation(const Vec3& forward, const Vec3& up) {
    Vec3 f = forward.normalized();
    if (f.lengthSquared() < 0.5f) return Quat::identity();
    // The cross product tested below is also near zero when `up` itself has no length, so that
    // case gets a substitute too. For forward +Y the substitute is -Z.
    Vec3 u = up.normalized();
    // Looking straight along `up`: keep the screen's top where a pitch from level would put it.
    if (cross(u, f).lengthSquared() < 1e-10f)
        u = std::fabs(f.z) < 0.9f ? (f.y > 0 ? -Vec3::forward() : Vec3::forward()) : Vec3::up();
    // `u` need not be at right angles to `f`, so this product has to be normalized; `v` comes from
    // two perpendicular unit vectors and needs no such step. With u = +Y and f = +Z this gives r =
    // +X and v = +Y, the identity.
    Vec3 r = cross(u, f).normalized();
    Vec3 v = cross(f, r);
    // Columns of the rotation matrix are where +X, +Y and +Z go.
    float m00 = r.x, m01 = v.x, m02 = f.x;
    float m10 = r.y, m11 = v.y, m12 = f.y;
    float m20 = r.z, m21 = v.z, m22 = f.z;
    // Each branch solves first for a quaternion component known to be large: s is 4 times it and
    // at least 2, so the divisions stay stable. Facing -Z with +Y up gives the diagonal -1, 1, -1
    // and a trace of -1; the m11 branch then has s = 4 and yields (0, 1, 0, 0), a half turn about
    // Y.
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

// ---- RenderTexture ----

void RenderTexture::reflect(Reflector& r) {
    // The messages below spell the range out as text, so a change to kMaxImageSize has to be made
    // there as well.
    auto size = [](int v) { return v >= 1 && v <= RenderSystem::kMaxImageSize; };
    reflectChecked(r, "Width", width, size, "must be 1..8192");
    reflectChecked(r, "Height", height, size, "must be 1..8192");
    reflectChecked(
        r, "DepthBits", depthBits, [](int v) { return v == 0 || v == 16 || v == 24 || v == 32; },
        "must be 0, 16, 24 or 32");
}

const std::vector<std::pair<ClearFlags, const char*>>& EnumNames<ClearFlags>::list() {
    static const std::vector<std::pair<ClearFlags, const char*>> names{{ClearFlags::Skybox, "Skybox"},
                                                                       {ClearFlags::SolidColor, "SolidColor"},
                                                                       {ClearFlags::Depth, "Depth"},
                                                                       {ClearFlags::Nothing, "Nothing"}};
    return names;
}

// ---- Camera ----

// Only the world's cameras are looked at; the hierarchy's order is worked out only when several qualify.
// Asked for many times a frame (the brain, UI, rendering), while what it depends on rarely changes.
Camera* Camera::main(const World& world) {
    // The answer is kept until activityVersion moves, so whatever could change it has to move that
    // version. Finding no camera is remembered too, through `known`, which spares a scene without
    // one from searching on every call.
    World::Remembered& seen = world.mainCameraSeen();
    uint64_t now = world.activityVersion();
    if (seen.known && seen.version == now) return static_cast<Camera*>(seen.component.get());
    Camera* found = nullptr;
    for (Object* o : world.findAllWithTag("MainCamera")) {
        for (Camera* c : o->getComponents<Camera>())
            if (c->isActiveAndEnabled()) {
                found = c;
                break;
            }
        // The inner break leaves only the loop over one object's cameras; this one ends the
        // search. A tagged object whose cameras are all disabled is passed over.
        if (found) break;
    }
    seen = {Ref<Component>(found), now, true};
    return found;
}

Vec2 Camera::pixelSize() const {
    if (RenderTexture* t = targetTexture.get()) return {static_cast<float>(t->width), static_cast<float>(t->height)};
    return world().system<RenderSystem>().screen().size();
}

float Camera::aspect(Vec2 screenSize) const {
    return screenSize.x > 0 && screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f;
}

// The range test has to come first, since shifting a 32-bit value by a negative count or by 32 and
// more is undefined. A mask of 5 shows layers 0 and 2.
bool Camera::seesLayer(int layer) const {
    return layer >= 0 && layer < 32 && ((static_cast<uint32_t>(cullingMask) >> layer) & 1u) != 0;
}

// Moves the point into camera space, ignoring the transform's scale, then divides by the half
// extents of the view at that depth. At 60 degrees and depth 10 the half height is 5.77, so local
// y = 5.77 lands on viewport y = 1. Behind the camera the perspective scale turns negative and
// mirrors x and y, so callers must look at the sign of z, which is returned without the nudge.
Vec3 Camera::toViewport(const Vec3& world, float aspectRatio) const {
    const Transform& t = transform();
    Vec3 local = t.rotation().inverse() * (world - t.position());
    float halfHeight = orthographic ? std::max(orthographicSize, 1e-6f) : halfViewHeight(fieldOfView);
    // A point in the camera's own plane has no projection; nudge it just in front.
    float depthForScale = std::fabs(local.z) < 1e-6f ? 1e-6f : local.z;
    float scaleY = orthographic ? halfHeight : halfHeight * depthForScale;
    float scaleX = scaleY * aspectRatio;
    return {0.5f + 0.5f * local.x / scaleX, 0.5f + 0.5f * local.y / scaleY, local.z};
}

// Undoes toViewport with the same scales. In perspective a z of 0 collapses every viewport point
// onto the camera's position.
Vec3 Camera::fromViewport(const Vec3& viewport, float aspectRatio) const {
    float halfHeight = orthographic ? std::max(orthographicSize, 1e-6f) : halfViewHeight(fieldOfView);
    float scaleY = orthographic ? halfHeight : halfHeight * viewport.z;
    float scaleX = scaleY * aspectRatio;
    Vec3 local{(viewport.x - 0.5f) * 2.0f * scaleX, (viewport.y - 0.5f) * 2.0f * scaleY, viewport.z};
    const Transform& t = transform();
    return t.position() + t.rotation() * local;
}

Vec3 Camera::worldToViewportPoint(const Vec3& world) const { return toViewport(world, aspect(pixelSize())); }

Vec3 Camera::viewportToWorldPoint(const Vec3& viewport) const { return fromViewport(viewport, aspect(pixelSize())); }

Vec3 Camera::worldToScreenPoint(const Vec3& world, Vec2 screenSize) const {
    // Written as a negated test so that a NaN size is refused as well.
    if (!(screenSize.x > 0 && screenSize.y > 0)) {
        // The parameter `world` hides the method of that name, hence `this->`.
        this->world().log().warning("worldToScreenPoint: screen size must be above 0");
        return {};
    }
    Vec3 v = toViewport(world, aspect(screenSize));
    return {v.x * screenSize.x, v.y * screenSize.y, v.z};
}

Vec3 Camera::screenToWorldPoint(const Vec3& screen, Vec2 screenSize) const {
    if (!(screenSize.x > 0 && screenSize.y > 0)) {
        world().log().warning("screenToWorldPoint: screen size must be above 0");
        return transform().position();
    }
    return fromViewport({screen.x / screenSize.x, screen.y / screenSize.y, screen.z}, aspect(screenSize));
}

namespace {

// A real camera and a virtual camera's lens check their projection the same way.
void reflectLens(Reflector& r, float& fieldOfView, float& nearClipPlane, float& farClipPlane) {
    reflectChecked(
        r, "FieldOfView", fieldOfView, [](float v) { return v > 0 && v < 180; }, "must be between 0 and 180");
    reflectChecked(
        r, "NearClipPlane", nearClipPlane, [](float v) { return v > 0 && finite(v); }, "must be above 0");
    // Read after NearClipPlane has been through the reflector, so the far plane is checked against
    // the near value just loaded. Swapping the two fields would compare it with the old one.
    float nearPlane = nearClipPlane;
    reflectChecked(
        r, "FarClipPlane", farClipPlane, [nearPlane](float v) { return v > nearPlane && finite(v); },
        "must be beyond NearClipPlane");
}

}  // namespace

void Camera::reflect(Reflector& r) {
    reflectLens(r, fieldOfView, nearClipPlane, farClipPlane);
    r.field("Orthographic", orthographic);
    reflectChecked(
        r, "OrthographicSize", orthographicSize, [](float v) { return v > 0 && finite(v); }, "must be above 0");
    r.field("ClearFlags", clearFlags);
    r.field("BackgroundColor", backgroundColor);
    r.field("Depth", depth);
    r.field("CullingMask", cullingMask);
    r.field("TargetTexture", targetTexture);
}

// ---- VirtualCamera ----

void LensSettings::reflect(Reflector& r) { reflectLens(r, fieldOfView, nearClipPlane, farClipPlane); }

Vec3 VirtualCamera::desiredPosition() const {
    if (Transform* f = follow.get()) return f->position() + followOffset;
    return transform().position();
}

Quat VirtualCamera::rotationFrom(const Vec3& position) const {
    if (Transform* target = lookAt.get()) {
        // Closer than about a millionth of a unit there is no usable direction, and the camera
        // keeps its own rotation.
        Vec3 dir = target->position() - position;
        if (dir.lengthSquared() > 1e-12f) return lookRotation(dir);
    }
    return transform().rotation();
}

void VirtualCamera::onEnable() { world().system<CameraBrain>().enabled(*this); }

void VirtualCamera::onDisable() {
    // Unlike onEnable, this copes with there being no brain: a null result means there is no list
    // to leave.
    if (auto* brain = world().findSystem<CameraBrain>()) brain->disabled(*this);
}

void VirtualCamera::reflect(Reflector& r) {
    r.field("Priority", priority);
    r.field("Follow", follow);
    r.field("LookAt", lookAt);
    r.field("Lens", lens);
    r.field("FollowOffset", followOffset);
    r.field("Offset", offset);
    r.field("OffsetEnabled", offsetEnabled);
    reflectChecked(
        r, "Damping", damping, [](float v) { return v >= 0 && finite(v); }, "must not be negative");
}

// ---- CameraBrain ----

void CameraBrain::enabled(VirtualCamera& camera) {
    // A fresh, higher serial on every enable is what lets the latest camera win a tie in
    // liveCamera. Calling disabled() next drops an earlier entry, so a camera is listed once at
    // most.
    camera.enableSerial = ++serial;
    disabled(camera);
    candidates.emplace_back(&camera);
}

void CameraBrain::disabled(VirtualCamera& camera) {
    // Entries whose camera is gone are swept out along the way.
    std::erase_if(candidates, [&camera](const Ref<VirtualCamera>& r) { return !r || r.get() == &camera; });
}

// The choice depends on priority and enable order alone, so the order of the candidates does not matter.
VirtualCamera* CameraBrain::liveCamera() const {
    VirtualCamera* best = nullptr;
    for (const Ref<VirtualCamera>& r : candidates) {
        VirtualCamera* v = r.get();
        if (!v || !v->isActiveAndEnabled()) continue;
        // With priorities 10, 10 and 5 enabled in that order, the second wins. Serials are unique,
        // so no tie is left over.
        if (!best || v->priority > best->priority ||
            (v->priority == best->priority && v->enabledSerial() > best->enabledSerial()))
            best = v;
    }
    return best;
}

void CameraBrain::place(float deltaSeconds) {
    VirtualCamera* chosen = liveCamera();
    // Compared before `live` is overwritten below. A cut makes the base jump to its target instead
    // of gliding there from the previous camera's position.
    bool cut = chosen != live.get() || !hasBase;
    // Counts only changes from one existing camera to another. The first pick, or a pick after a
    // spell with none, also snaps but is not counted.
    if (chosen && live && chosen != live.get()) ++cuts;
    live = chosen;
    if (!chosen) {
        // Forgetting the base makes the next chosen camera snap into place; until then the main
        // camera stays where it was left.
        hasBase = false;
        return;
    }
    Camera* camera = Camera::main(owner);
    Vec3 target = chosen->desiredPosition();
    // The exponential step does not depend on frame rate: with damping 1, one step of 1 s covers
    // 99% of the gap, and ten steps of 0.1 s at 37% each leave the same 1%. A delta of 0 leaves a
    // damped base where it is.
    if (cut || chosen->damping <= 0)
        base = target;
    else if (deltaSeconds > 0)
        base += (target - base) * (1.0f - std::exp(-kDampingRate * deltaSeconds / chosen->damping));
    hasBase = true;
    // Checked only after the base has moved, so damping keeps its progress while there is no main
    // camera.
    if (!camera) return;
    // Aimed from the damped base, where the camera really is, not from the desired position. The
    // offset is added to a separate value because storing it in `base` would feed it into the next
    // frame's damping.
    Quat rotation = chosen->rotationFrom(base);
    Vec3 position = chosen->offsetEnabled ? base + rotation * chosen->offset : base;
    camera->transform().setPosition(position);
    camera->transform().setRotation(rotation);
    // Only these three lens values are copied, overwriting the main camera's own each time; its
    // other settings stay as they were.
    camera->fieldOfView = chosen->lens.fieldOfView;
    camera->nearClipPlane = chosen->lens.nearClipPlane;
    camera->farClipPlane = chosen->lens.farClipPlane;
}

void CameraBrain::endOfFrame() { place(owner.time().deltaTime()); }

}  // namespace engine
