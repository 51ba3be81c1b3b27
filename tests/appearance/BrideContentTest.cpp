// The running bride as the gameplay scene builds her: every outfit list is filled with pieces of
// her own model, each drawable, and she starts in one dress, one hairdo, barefoot and at the body
// weight of the starting fatness.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appearance/UpdateDress.h"
#include "engine/Content.h"
#include "engine/Render.h"
#include "engine/Scenes.h"
#include "engine/World.h"
#include "session/Game.h"
#include "tests/support/ShippedGame.h"

using namespace engine;

namespace {

// Climbs the parent chain starting with the object itself, so the root counts as inside itself. A
// null object, or one whose chain ends without meeting the root, gives false.
bool inside(const Object* o, const Object* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// Counts the entries whose own active switch is on. An entry without an object counts as hidden,
// and a switched-off parent is not considered.
int shownCount(const std::vector<UpdateDress::MakeOver>& list) {
    int n = 0;
    for (auto& e : list) n += e.Object && e.Object->activeSelf() ? 1 : 0;
    return n;
}

// One launch serves all the checks. The ASSERT lines guard pointers and indexes used further down
// and end the test at once, while the EXPECT lines let the remaining pieces be reported too.
TEST(BrideContentTest, EveryOutfitListHoldsDrawablePiecesOfHerModel) {
    auto game = test_support::launchShippedGame();
    ASSERT_TRUE(game);
    World& world = game->world();
    Object* bride = world.find("Runner");
    ASSERT_NE(bride, nullptr);
    Object* model = bride->find("Model");
    ASSERT_NE(model, nullptr);
    auto* dress = bride->getComponent<UpdateDress>();
    ASSERT_NE(dress, nullptr);

    EXPECT_GE(dress->Dress.size(), 8u) << "entry 7 is the Indian dress";
    struct List {
        const char* name;
        const std::vector<UpdateDress::MakeOver>& pieces;
        // False for lists whose pieces may carry no looks of their own. Looks they do list must
        // still be non-null.
        bool needsLooks;
    };
    const List lists[] = {{"Dress", dress->Dress, true},
                          {"Hairs", dress->Hairs, true},
                          {"Bouquet", dress->Bouquet, false},
                          {"BodyColor", dress->BodyColor, true},
                          {"ChineseDress", dress->ChineseDress, true},
                          {"Chinese_Crown", dress->Chinese_Crown, false}};
    for (const List& l : lists) {
        SCOPED_TRACE(l.name);
        // An empty list would pass the loop below without checking anything.
        ASSERT_FALSE(l.pieces.empty());
        for (auto& e : l.pieces) {
            ASSERT_TRUE(e.Object);
            EXPECT_TRUE(inside(e.Object.get(), model)) << e.Object->path();
            EXPECT_TRUE(e.Object->getComponent<Renderer>()) << e.Object->path();
            if (l.needsLooks) {
                EXPECT_FALSE(e.cleanMat.empty()) << e.Object->path();
            }
            for (auto& m : e.cleanMat) EXPECT_TRUE(m) << e.Object->path();
            for (auto& m : e.badMat) EXPECT_TRUE(m) << e.Object->path();
        }
    }
    // Shoes stand apart from the table because each entry holds two renderers, left and right,
    // instead of one object.
    ASSERT_FALSE(dress->shoes.empty());
    for (auto& pair : dress->shoes) {
        ASSERT_EQ(pair.Object.size(), 2u) << "left and right";
        for (auto& part : pair.Object) {
            ASSERT_TRUE(part);
            EXPECT_FALSE(part->object().activeSelf()) << "she starts barefoot";
        }
        EXPECT_FALSE(pair.cleanMat.empty());
    }
    ASSERT_TRUE(dress->chineseHair);
    EXPECT_TRUE(inside(dress->chineseHair.get(), model));

    // The Indian dress is painted with the texture of a look, so it must draw one.
    Renderer* indian = dress->Dress[UpdateDress::kIndianDress].Object->getComponent<Renderer>();
    EXPECT_TRUE(indian->drawnMaterial(0)->mainTexture);
    for (auto& skin : dress->BodyColor[0].cleanMat) EXPECT_TRUE(skin->mainTexture) << skin->name;

    EXPECT_EQ(shownCount(dress->Dress), 1);
    EXPECT_EQ(shownCount(dress->Hairs), 1);
    // Counts cannot be negative, so a sum of 0 means that each of the three lists is hidden.
    EXPECT_EQ(shownCount(dress->Bouquet) + shownCount(dress->ChineseDress) + shownCount(dress->Chinese_Crown), 0);

    ASSERT_FALSE(dress->BlendShapedObjs.empty());
    for (auto& mesh : dress->BlendShapedObjs) {
        ASSERT_TRUE(mesh);
        ASSERT_GE(mesh->blendShapeCount(), 1) << mesh->object().path();
        // The weight is read by position, so "Fat" has to be shape 0. Weights run on a scale a
        // hundred times that of the fatness: 0.5 gives 50.
        EXPECT_EQ(mesh->mesh->blendShapes[0], "Fat");
        EXPECT_FLOAT_EQ(mesh->getBlendShapeWeight(0), 50) << "the look of the starting FatLevel 0.5";
    }

    // Drawable: every renderer of her model names a mesh and its materials.
    for (Renderer* r : model->getComponentsInChildren<Renderer>(true)) {
        // The search includes inactive children, so hidden outfit pieces are checked as well as
        // the worn ones. The trace puts the piece's path into each failure message.
        SCOPED_TRACE(r->object().path());
        EXPECT_TRUE(r->drawnMesh());
        ASSERT_GE(r->materialCount(), 1);
        EXPECT_TRUE(r->sharedMaterial());
    }
    // Load errors elsewhere in the scene are tolerated. Those that fail the test have an object
    // path beginning with "Runner", such as "Runner/Model", or a file name containing
    // "BrideModel".
    for (const ContentError& e : world.system<SceneManager>().lastLoadErrors().list())
        EXPECT_FALSE(e.objectPath.rfind("Runner", 0) == 0 || e.file.find("BrideModel") != std::string::npos)
            << e.file << " " << e.objectPath << " " << e.field << ": " << e.reason;
}

}  // namespace
