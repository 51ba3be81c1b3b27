// A bad item's parts change shape and colour before she touches it; a good or neutral one, or a
// part that belongs to no item, keeps its look.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/World.h"
#include "runner/Pickable.h"
#include "runner/SpoiledLook.h"

using namespace engine;

// Gives a part of a bouquet its own mesh and two materials plus a SpoiledLook holding the
// replacements, steps the world once and reads back what the renderer shows. The part carries no
// score itself; the verdict comes from the Pickable on its parent, and only a score below zero
// spoils it.
TEST(SpoiledLookTest, OnlyABadItemsPartsTakeTheSpoiledShapeAndColour) {
    struct Case {
        const char* what;
        bool item;
        float score;
        bool spoiled;
    };
    const Case cases[] = {
        {"a bad bouquet", true, -2, true},
        {"a good bouquet", true, 3, false},
        {"an item worth nothing", true, 0, false},
        {"a part of no item", false, -2, false},
    };
    // Declared outside the loop because each case's renderer only points at them, so they must
    // outlive its world.
    Mesh bloom, wilted;
    Material petal, ribbon, brown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        Object* bouquet = world.createObject("Bouquet");
        if (c.item) {
            auto* item = bouquet->addComponent<Pickable>();
            item->PickType = PickableType::bouquet;
            item->Score = c.score;
            item->ShowParticles = false;
            item->CanChangeTexture = false;
        }
        Object* rose = world.createObject("Rose", bouquet);
        auto* renderer = rose->addComponent<MeshRenderer>();
        renderer->mesh = &bloom;
        renderer->setSharedMaterials({&petal, &ribbon});
        auto* look = rose->addComponent<SpoiledLook>();
        look->Mesh = &wilted;
        // One entry per material slot, in slot order; the null leaves the ribbon as it was.
        look->Materials = {&brown, nullptr};
        world.step(1.0f / 60);
        EXPECT_EQ(renderer->mesh.get(), c.spoiled ? &wilted : &bloom);
        std::vector<Material*> slots = renderer->sharedMaterials();
        ASSERT_EQ(slots.size(), 2u);
        EXPECT_EQ(slots[0], c.spoiled ? &brown : &petal);
        EXPECT_EQ(slots[1], &ribbon) << "a slot given none keeps its material";
    }
}
