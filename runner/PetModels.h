// What the running pet and a display pet share: the cat and the dog models, their accessory sets
// for the three outfit levels and their body textures, and how one of them is chosen and dressed.
#pragma once

#include <vector>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Reflect.h"
#include "engine/Render.h"

class PetModels : public engine::Component {
public:
    // Indexed by the stored pet number: 0 the cat, 1 the dog.
    std::vector<engine::Ref<engine::Object>> AllPets;
    engine::Ref<engine::Object> Pet;
    engine::Ref<engine::Animator> PetAnim;
    std::vector<engine::Ref<engine::Object>> Cat1, Cat2, Cat3, Dog1, Dog2, Dog3;
    engine::Ref<engine::Renderer> CatMesh, DogMesh;
    std::vector<engine::Ref<engine::Texture>> CatTextures, DogTextures;

    void reflect(engine::Reflector& r) override;

protected:
    // Shows the model of `petNumber` (any number but 0 dresses the dog) with the texture and the
    // accessory set of `look`. False, leaving what was chosen so far, when the pet number or the
    // look is outside its table. A look of -1 (no pet upgrade bought yet) is the first look.
    bool choose(int petNumber);
    bool dress(int petNumber, int look);
    // The look's accessory level, for the steps only the running pet takes; -1 counts as 0.
    static int level(int look) { return look == -1 ? 0 : look; }
    static bool isDog(int petNumber) { return petNumber != 0; }

private:
    void paint(engine::Renderer* skin, engine::Texture* texture);
};
