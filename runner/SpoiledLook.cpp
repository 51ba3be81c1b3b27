/*
 * Swaps the renderer's mesh and materials once at start if the Pickable above has a negative
 * score; zero counts as good.
 */
#include "runner/SpoiledLook.h"

#include "engine/Object.h"
#include "runner/Pickable.h"

using namespace engine;

void SpoiledLook::reflect(Reflector& r) {
    r.field("Mesh", Mesh);
    r.field("Materials", Materials);
}

void SpoiledLook::start() {
    const Pickable* item = object().getComponentInParent<Pickable>();
    auto* renderer = object().getComponent<MeshRenderer>();
    if (!item || item->Score >= 0 || !renderer) return;
    if (Mesh) renderer->mesh = Mesh;
    if (Materials.empty()) return;
    std::vector<Material*> slots = renderer->sharedMaterials();
    // Slots are only ever added, so a renderer with more slots than Materials keeps its extra
    // ones.
    if (slots.size() < Materials.size()) slots.resize(Materials.size(), nullptr);
    for (size_t i = 0; i < Materials.size(); ++i)
        if (Material* m = Materials[i].get()) slots[i] = m;
    renderer->setSharedMaterials(slots);
}
