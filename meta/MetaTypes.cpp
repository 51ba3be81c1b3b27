/*
 * Fills the registry it is given with one entry per component class and keeps no state of its own.
 * Each entry pairs a class with a string that is spelled exactly like it.
 */
#include "meta/MetaTypes.h"

#include "engine/World.h"
#include "meta/AB_Switch.h"
#include "meta/AdoptPetPopUp.h"
#include "meta/ChestBoxController.h"
#include "meta/CoinsGenerator.h"
#include "meta/CompletePanel.h"
#include "meta/DayControler.h"
#include "meta/GifSound.h"
#include "meta/GiftOpenObj.h"
#include "meta/MoveCoins.h"
#include "meta/MultiRewardOnVideo.h"
#include "meta/PetsCol.h"
#include "meta/ReviveScreen.h"
#include "meta/SettingsPanel.h"
#include "meta/ThemesPanel2.h"
#include "meta/TimerControl1.h"
#include "meta/Upgrading.h"
#include "meta/UpgradingCards_Obj.h"
#include "meta/WelcomeBack.h"
#include "meta/petad.h"

// The strings are separate from the class names: renaming a class in code does not change what
// content has to ask for, and changing a string here does. add takes the class as a template
// argument, so a new component needs its header included above as well as its own line here.
void registerMetaTypes(engine::TypeRegistry& types) {
    types.add<CompletePanel>("CompletePanel");
    types.add<MultiRewardOnVideo>("MultiRewardOnVideo");
    types.add<ReviveScreen>("ReviveScreen");
    types.add<CoinsGenerator>("CoinsGenerator");
    types.add<MoveCoins>("MoveCoins");
    types.add<TimerControl1>("TimerControl1");
    types.add<DayControler>("DayControler");
    types.add<GiftOpenObj>("GiftOpenObj");
    types.add<WelcomeBack>("WelcomeBack");
    types.add<ChestBoxController>("ChestBoxController");
    types.add<GifSound>("GifSound");
    types.add<ThemesPanel2>("ThemesPanel2");
    types.add<AB_Switch>("AB_Switch");
    types.add<SettingsPanel>("SettingsPanel");
    types.add<PetsCol>("PetsCol");
    types.add<AdoptPetPopUp>("AdoptPetPopUp");
    types.add<petad>("petad");
    types.add<UpgradingCards_Obj>("UpgradingCards_Obj");
    types.add<Upgrading>("Upgrading");
}
