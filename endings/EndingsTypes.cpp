/*
 * Ties each ending component class to the string key content uses for it. Every key here spells
 * its class name exactly, but it is a separate literal, so renaming a class leaves the key as it
 * was.
 */
#include "endings/EndingsTypes.h"

#include "endings/CamMonsterAnim.h"
#include "endings/Ending2Ref.h"
#include "endings/EndingBarHandler.h"
#include "endings/InstaPop.h"
#include "endings/MonsterFinishZone.h"
#include "endings/ScreenshotHandler.h"
#include "endings/SocialAppHandler.h"
#include "endings/Stairs.h"
#include "endings/ThemeLevelBar.h"
#include "endings/ThrowFlower.h"
#include "endings/WeddingEnding.h"
#include "engine/World.h"

void registerEndingsTypes(engine::TypeRegistry& types) {
    types.add<Ending2Ref>("Ending2Ref");
    types.add<Stairs>("Stairs");
    types.add<EndingBarHandler>("EndingBarHandler");
    types.add<MonsterFinishZone>("MonsterFinishZone");
    types.add<CamMonsterAnim>("CamMonsterAnim");
    types.add<SocialAppHandler>("SocialAppHandler");
    types.add<InstaPop>("InstaPop");
    types.add<ScreenshotHandler>("ScreenshotHandler");
    types.add<WeddingEnding>("WeddingEnding");
    types.add<ThrowFlower>("ThrowFlower");
    // The plain and the numbered bar of a theme are distinct classes with distinct keys, so each
    // needs its own line here.
    types.add<FitIndianLvlBar>("FitIndianLvlBar");
    types.add<FitIndianLvlBar1>("FitIndianLvlBar1");
    types.add<FitChineseLvlBar>("FitChineseLvlBar");
    types.add<FitChineseLvlBar1>("FitChineseLvlBar1");
    types.add<FitFaitLvlBar>("FitFaitLvlBar");
    types.add<FitFaitLvlBar1>("FitFaitLvlBar1");
}
