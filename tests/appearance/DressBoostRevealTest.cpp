// The dress a full boost picture reveals is shown to the player: it turns with the camera that
// carries it, so the player sees its front however the camera looks at the couple.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "appearance/DressBoost.h"
#include "engine/Object.h"
#include "tests/support/ContentLevel.h"

using namespace engine;

TEST(DressBoostReveal, TheRevealedDressTurnsWithTheCameraThatCarriesIt) {
    ContentLevel level;
    std::string error;
    ASSERT_TRUE(level.launch(2, error)) << error;
    DressBoost* boost = level.world().findObjectOfType<DressBoost>(true);
    ASSERT_NE(boost, nullptr);
    ASSERT_TRUE(boost->Dress3D);
    // The camera looks down on the couple and round them, as the altar's orbit leaves it.
    Transform& camera = *boost->Dress3D->parent();
    camera.setEulerAngles({25, 140, 0});

    KeyValueStore& store = level.world().store();
    store.setInt("VisibleLevelId", 10);
    store.setFloat("FilledValue", 0.95f);
    ASSERT_TRUE(boost->OpenBetweenLevels());
    level.seconds(1.5f);
    ASSERT_TRUE(boost->dressObj) << "a full picture reveals the dress";

    Quat carrier = boost->Dress3D->rotation(), dress = boost->dressObj->transform().rotation();
    float alike = std::fabs(carrier.x * dress.x + carrier.y * dress.y + carrier.z * dress.z + carrier.w * dress.w);
    EXPECT_NEAR(alike, 1.0f, 1e-4f) << "the dress keeps the camera's turn, not the world's";
    level.close();
}
