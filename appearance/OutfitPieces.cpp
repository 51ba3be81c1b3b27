/*
 * Carries out the visible part of an outfit change on lists and objects handed in by the caller,
 * keeping no state of its own. Pieces are switched by activating their objects, and empty
 * references in a list are passed over. Body colour and shoes each have one function that hides
 * the category, shows the choice and paints it, built from the smaller steps here.
 */
#include "appearance/OutfitPieces.h"

#include <algorithm>

#include "device/ParticleManager.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "shared/GameData.h"

using namespace engine;

namespace outfit {

void hideAll(const std::vector<MakeOver>& list) {
    for (auto& piece : list)
        if (piece.Object) piece.Object->setActive(false);
}

void hideAllShoes(const std::vector<MakeOver2>& list) {
    for (auto& pair : list)
        for (auto& part : pair.Object)
            if (part) part->object().setActive(false);
}

Renderer* rendererOf(Object& piece) {
    if (auto* r = piece.getComponent<Renderer>()) return r;
    return piece.getComponentInChildren<Renderer>(true);
}

// The unused result of material() is deliberate: asking for it gives the renderer its own copy,
// where setSharedMaterial alone would leave it tied to the lent one.
void paint(Renderer& r, Material* mat) {
    r.setSharedMaterial(mat);
    r.material();
}

void copyMainTexture(Renderer& r, const Material& from) { r.material()->mainTexture = from.mainTexture; }

Material* variant(const std::vector<Ref<Material>>& mats, int k) {
    if (k < 0 || k >= count(mats)) return nullptr;
    return mats[static_cast<size_t>(k)].get();
}

// With three looks, a stored 4 is logged and shows look 0. An empty list gives null without a
// warning.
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
        // A system already on its way out is passed over, so a second call before it is gone does
        // not count the same smell again.
        if (!system || system->beingDestroyed()) continue;
        // The whole effect goes, so one made of several systems does not linger in part.
        piece.world().destroy(child.get());
        return true;
    }
    return false;
}

void addSmell(Object& piece, ParticleType type, float scale, float raise) {
    ParticleManager* particles = ParticleManager::Instance.get();
    if (!particles) return;
    Transform& at = piece.transform();
    Object* fx = particles->spawnParticles(type, at.position(), at.eulerAngles(), &at);
    if (!fx) return;
    if (scale != 1) fx->transform().setLocalScale(Vec3::one() * scale);
    if (raise != 0) fx->transform().setLocalPosition(fx->transform().localPosition() + Vec3{0, raise, 0});
}

namespace {

// Swaps only slots that hold one of the known skins, compared by pointer: {old skin, eyes} becomes
// {new skin, eyes}. The list's own materials are assigned, not copies, so the next change can
// recognise them. The body is left out because its caller has already given it the texture.
void paintSkinParts(Object& character, const Renderer* body, const std::vector<Ref<Material>>& skins, Material& skin) {
    for (Renderer* r : character.getComponentsInChildren<Renderer>(true)) {
        if (r == body) continue;
        std::vector<Material*> slots = r->sharedMaterials();
        bool changed = false;
        for (Material*& slot : slots) {
            bool isSkin = std::any_of(skins.begin(), skins.end(), [slot](const Ref<Material>& s) { return s == slot; });
            if (isSkin && slot != &skin) {
                slot = &skin;
                changed = true;
            }
        }
        if (changed) r->setSharedMaterials(slots);
    }
}

}  // namespace

// The skins come from the first entry whichever body piece is shown. With three skins, a stored
// "BodyMat" of 5 is held at 2.
void wearBodyColor(const std::vector<MakeOver>& list, int index, Object& character) {
    if (list.empty()) return;
    hideAll(list);
    Object* piece = list[static_cast<size_t>(std::clamp(index, 0, count(list) - 1))].Object.get();
    if (!piece) return;
    piece->setActive(true);
    const auto& skins = list.front().cleanMat;
    if (skins.empty()) return;
    int k = std::clamp(GameData::Store().getInt("BodyMat", 0), 0, count(skins) - 1);
    Material* skin = skins[static_cast<size_t>(k)].get();
    if (!skin) return;
    Renderer* body = rendererOf(*piece);
    if (body) copyMainTexture(*body, *skin);
    paintSkinParts(character, body, skins, *skin);
}

// Pair 2 is entry 1. A number outside the list is not clamped: all pairs stay hidden and null is
// returned.
Object* wearShoes(const std::vector<MakeOver2>& shoes, int i, Material* mat) {
    hideAllShoes(shoes);
    if (i < 1 || i > count(shoes)) return nullptr;
    Object* anchor = nullptr;
    for (auto& part : shoes[static_cast<size_t>(i - 1)].Object) {
        if (!part) continue;
        part->object().setActive(true);
        if (mat) paint(*part, mat);
        if (!anchor) anchor = &part->object();
    }
    return anchor;
}

}  // namespace outfit
