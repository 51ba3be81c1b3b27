#include "appearance/OutfitPieces.h"

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/World.h"

using namespace engine;

namespace outfit {

void hideAll(const std::vector<UpdateDress::MakeOver>& list) {
    for (auto& piece : list)
        if (piece.Object) piece.Object->setActive(false);
}

void hideAllShoes(const std::vector<UpdateDress::MakeOver2>& list) {
    for (auto& pair : list)
        for (auto& part : pair.Object)
            if (part) part->object().setActive(false);
}

Renderer* rendererOf(Object& piece) {
    if (auto* r = piece.getComponent<Renderer>()) return r;
    return piece.getComponentInChildren<Renderer>(true);
}

void paint(Renderer& r, Material* mat) {
    r.setSharedMaterial(mat);
    r.material();
}

void copyMainTexture(Renderer& r, const Material& from) { r.material()->mainTexture = from.mainTexture; }

Material* variant(const std::vector<Ref<Material>>& mats, int k) {
    if (k < 0 || k >= count(mats)) return nullptr;
    return mats[static_cast<size_t>(k)].get();
}

Material* storedVariant(const std::vector<Ref<Material>>& mats, int k, const std::string& key, Log& log) {
    if (mats.empty()) return nullptr;
    if (k < 0 || k >= count(mats)) {
        log.warning("\"" + key + "\" " + std::to_string(k) + " is beyond the " + std::to_string(mats.size()) +
                    " looks of its item: the first look is shown");
        k = 0;
    }
    return mats[static_cast<size_t>(k)].get();
}

bool removeSmell(Object& piece) {
    for (auto& child : piece.children()) {
        auto* system = child->getComponentInChildren<ParticleSystem>();
        if (!system || system->beingDestroyed()) continue;
        // The whole effect goes, so one made of several systems does not linger in part.
        piece.world().destroy(child.get());
        return true;
    }
    return false;
}

}  // namespace outfit
