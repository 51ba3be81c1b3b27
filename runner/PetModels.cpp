/*
 * Dressing takes two steps: choose picks the model, shows it alone and records it with its
 * animator, then dress paints the body and shows one accessory set. They must run in that order,
 * because paint searches the children of the model that choose recorded. Both look up their table
 * entry before changing anything, so a bad index leaves the models as they were.
 */
#include "runner/PetModels.h"

using namespace engine;

namespace {

// Sets are compared by address, not by content. An object listed in two sets ends in the state the
// later set gives it, so the sets should not overlap.
void showOnly(const std::vector<Ref<Object>>* shown, std::initializer_list<const std::vector<Ref<Object>>*> sets) {
    for (auto* set : sets)
        for (auto& o : *set)
            if (o) o->setActive(set == shown);
}

// Null covers both an index outside the list and an empty reference inside it, so callers need one
// check for either.
template <class T>
T* at(const std::vector<Ref<T>>& list, int i) {
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)].get() : nullptr;
}

}  // namespace

void PetModels::reflect(Reflector& r) {
    r.field("AllPets", AllPets);
    r.field("Pet", Pet);
    r.field("PetAnim", PetAnim);
    r.field("Cat1", Cat1);
    r.field("Cat2", Cat2);
    r.field("Cat3", Cat3);
    r.field("Dog1", Dog1);
    r.field("Dog2", Dog2);
    r.field("Dog3", Dog3);
    r.field("CatMesh", CatMesh);
    r.field("DogMesh", DogMesh);
    r.field("CatTextures", CatTextures);
    r.field("DogTextures", DogTextures);
}

bool PetModels::choose(int petNumber) {
    Object* chosen = at(AllPets, petNumber);
    if (!chosen) return false;
    Pet = chosen;
    PetAnim = chosen->getComponent<Animator>();
    for (auto& model : AllPets)
        if (model) model->setActive(false);
    chosen->setActive(true);
    return true;
}

bool PetModels::dress(int petNumber, int look) {
    bool dog = isDog(petNumber);
    Texture* texture = at(dog ? DogTextures : CatTextures, level(look));
    if (!texture) return false;
    paint((dog ? DogMesh : CatMesh).get(), texture);
    auto* one = dog ? &Dog1 : &Cat1;
    auto* two = dog ? &Dog2 : &Cat2;
    auto* three = dog ? &Dog3 : &Cat3;
    // A texture list longer than three lets a look of 3 or more get this far: the body is then
    // repainted while the accessories stay as they were.
    switch (level(look)) {
        case 0:
            showOnly(one, {one, two, three});
            break;
        case 1:
            showOnly(two, {one, two, three});
            break;
        case 2:
            showOnly(three, {one, two, three});
            break;
        default:
            break;
    }
    return true;
}

// The skin is made of parts (body, head, legs, tail) that share one fur material: all of them take
// the look's texture, on a copy of their own so that other pets keep theirs.
void PetModels::paint(Renderer* skin, Texture* texture) {
    if (!skin) return;
    // The shared material is read before asking for the skin's own one, because the loop below
    // finds the other body parts by the material they still share.
    Material* fur = skin->sharedMaterial();
    Material* own = skin->material();
    if (!own) return;
    own->mainTexture = texture;
    // If both are the same material, the other parts already show the new texture and need no
    // reassignment.
    if (!fur || fur == own || !Pet) return;
    for (Renderer* r : Pet->getComponentsInChildren<Renderer>(true))
        if (r != skin && r->sharedMaterial() == fur) r->setSharedMaterial(own);
}
