/*
 * Ties the level flow's component types to the names that content attaches them by.
 * TypeRegistry::create returns null for a name that was not added, so a new component of the flow
 * needs its own line here.
 */
#include "flow/FlowTypes.h"

#include "engine/World.h"
#include "flow/GameManager.h"
#include "flow/LevelId_Text.h"
#include "flow/LevelProperties.h"
#include "flow/LevelReferences.h"
#include "flow/Splash.h"
#include "flow/SplashManager.h"
#include "flow/SplashPolicyPanel.h"
#include "flow/ThemesPanel.h"

void registerFlowTypes(engine::TypeRegistry& types) {
    types.add<GameManager>("GameManager");
    types.add<LevelProperties>("LevelProperties");
    types.add<LevelId_Text>("LevelId_Text");
    types.add<LevelId_Text2>("LevelId_Text2");
    types.add<Splash>("Splash");
    types.add<SplashManager>("SplashManager");
    types.add<SplashPolicyPanel>("SplashPolicyPanel");
    types.add<LevelReferences>("LevelReferences");
    types.add<ThemesPanel>("ThemesPanel");
}
