#include "window/FrameScene.h"

#include <algorithm>
#include <cmath>

#include "engine/Object.h"

using namespace engine;

namespace window {

// How far below a character's root a drawn part may lie wholly and still be its body (a tall
// character's feet below a root set at its waist).
constexpr float kCarriedBelow = 5.0f;
// How far above a character's feet the ground under it may reach (feet set into the carpet) and
// how far below (a jump over a hurdle, a step down).
constexpr float kSunkIn = 0.3f;
constexpr float kAbove = 2.0f;

Mat4 poseMatrix(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    Mat4 r = Mat4::rotation(rotation);
    for (int row = 0; row < 3; ++row) {
        r.at(row, 0) *= scale.x;
        r.at(row, 1) *= scale.y;
        r.at(row, 2) *= scale.z;
    }
    r.at(0, 3) = position.x;
    r.at(1, 3) = position.y;
    r.at(2, 3) = position.z;
    return r;
}

void FrameScene::clear() {
    matrices.clear();
    cameraList.clear();
    rendererList.clear();
    boundsList.clear();
    particleList.clear();
    characterList.clear();
    characterParts.clear();
}

void FrameScene::collect(World& world) {
    clear();
    for (Scene* s : {&world.activeScene(), &world.persistentScene()})
        for (const auto& root : s->roots()) visit(*root, nullptr);
    // Inside out for a renderer drawing nothing, so no point or box test ever finds it.
    boundsList.assign(rendererList.size(), Bounds{Vec3{1e30f, 1e30f, 1e30f}, Vec3{-1e30f, -1e30f, -1e30f}});
    for (size_t i = 0; i < rendererList.size(); ++i) {
        Renderer* r = rendererList[i];
        Mesh* m = r->drawnMesh();
        if (m && r->isActiveAndEnabled()) boundsList[i] = worldBox(matrices[&r->transform()], m->localBounds());
    }
    findGround();
}

void FrameScene::findGround() {
    for (size_t k = 0; k < characterList.size(); ++k) {
        Character& c = characterList[k];
        auto [first, last] = characterParts[k];
        float top = -1e30f;
        for (size_t i = 0; i < rendererList.size(); ++i) {
            if (i >= first && i < last) continue;
            const Bounds& b = boundsList[i];
            // Under the feet and at least as wide as the shadow: a carpet, a step, a glass floor;
            // not an item lying at her feet nor a beam high over her head.
            if (c.feet.x < b.min.x || c.feet.x > b.max.x || c.feet.z < b.min.z || c.feet.z > b.max.z) continue;
            if (b.max.x - b.min.x < c.radius || b.max.z - b.min.z < c.radius) continue;
            if (b.max.y > c.feet.y + kSunkIn || b.max.y < c.feet.y - kAbove) continue;
            top = std::max(top, b.max.y);
        }
        c.ground = top > -1e29f ? top : c.feet.y;
    }
}

void FrameScene::collectParticles(World& world) {
    clear();
    for (Scene* s : {&world.activeScene(), &world.persistentScene()})
        for (const auto& root : s->roots()) visitParticles(*root);
}

void FrameScene::visitParticles(Object& o) {
    if (!o.activeInHierarchy() || o.isDestroyed()) return;
    for (const auto& c : o.allComponents())
        if (auto* ps = dynamic_cast<ParticleSystem*>(c.get())) particleList.push_back(ps);
    for (const auto& child : o.children()) visitParticles(*child);
}

void FrameScene::visit(Object& o, const Pose* parent) {
    if (!o.activeInHierarchy() || o.isDestroyed()) return;
    const Transform& t = o.transform();
    Pose pose;
    if (parent) {
        Vec3 scaled{parent->scale.x * t.localPosition().x, parent->scale.y * t.localPosition().y,
                    parent->scale.z * t.localPosition().z};
        pose.position = parent->rotation * scaled + parent->position;
        pose.rotation = (parent->rotation * t.localRotation()).normalized();
        pose.scale = {parent->scale.x * t.localScale().x, parent->scale.y * t.localScale().y,
                      parent->scale.z * t.localScale().z};
    } else {
        pose = {t.localPosition(), t.localRotation(), t.localScale()};
    }
    matrices[&t] = poseMatrix(pose.position, pose.rotation, pose.scale);
    size_t renderersBefore = rendererList.size();
    bool animated = false;
    for (const auto& c : o.allComponents()) {
        Component* raw = c.get();
        if (auto* r = dynamic_cast<Renderer*>(raw))
            rendererList.push_back(r);
        else if (auto* cam = dynamic_cast<Camera*>(raw))
            cameraList.push_back(cam);
        else if (auto* ps = dynamic_cast<ParticleSystem*>(raw))
            particleList.push_back(ps);
        else if (auto* a = dynamic_cast<Animator*>(raw))
            animated = animated || a->isActiveAndEnabled();
    }
    for (const auto& child : o.children()) visit(*child, &pose);
    // A character's size is what is drawn below it; an animator that moves nothing drawn (a
    // progress bar's) is no character. Parts that lie wholly far below its root are scenery it
    // carries (the redress stage kept out of sight under the runner), not its body: counting
    // them would put its shadow out of sight with them.
    if (!animated || rendererList.size() == renderersBefore) return;
    float lowest = 1e30f, reach = 0;
    for (size_t i = renderersBefore; i < rendererList.size(); ++i) {
        Renderer* r = rendererList[i];
        Mesh* m = r->drawnMesh();
        if (!m || !r->isActiveAndEnabled()) continue;
        Bounds b = m->localBounds();
        const Mat4& mm = matrices[&r->transform()];
        Vec3 corners[8];
        float top = -1e30f;
        for (int k = 0; k < 8; ++k) {
            corners[k] =
                transformPoint(mm, {k & 1 ? b.max.x : b.min.x, k & 2 ? b.max.y : b.min.y, k & 4 ? b.max.z : b.min.z});
            top = std::max(top, corners[k].y);
        }
        if (top < pose.position.y - kCarriedBelow) continue;
        for (const Vec3& w : corners) {
            lowest = std::min(lowest, w.y);
            float dx = w.x - pose.position.x, dz = w.z - pose.position.z;
            reach = std::max(reach, std::sqrt(dx * dx + dz * dz));
        }
    }
    if (lowest > 1e29f) return;
    characterList.push_back(
        {&o, {pose.position.x, lowest, pose.position.z}, std::clamp(reach * 1.15f, 0.3f, 1.8f), lowest});
    characterParts.emplace_back(renderersBefore, rendererList.size());
}

Mat4 FrameScene::model(const Transform& t) const {
    auto it = matrices.find(&t);
    return it != matrices.end() ? it->second : Mat4::model(t);
}

}  // namespace window
