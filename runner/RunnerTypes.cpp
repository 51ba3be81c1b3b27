/*
 * Fills the given type registry with the run's component classes, each paired with the string that
 * stands for it in content. It is one flat pass of add calls that keeps no state of its own, so
 * the registry passed in holds the whole result. The includes above supply the full class
 * definitions the template calls name, so a new component needs both its header and its own add
 * call here.
 */
#include "runner/RunnerTypes.h"

#include "engine/World.h"
#include "runner/AdjustCamView.h"
#include "runner/BarOnHead.h"
#include "runner/BreakableGlass.h"
#include "runner/BreakableGlass_Anim.h"
#include "runner/CamBreakAnim.h"
#include "runner/CamDressAnim.h"
#include "runner/CamStepBack.h"
#include "runner/ChangeRampWidth.h"
#include "runner/DestiCheck.h"
#include "runner/DiamondCatch.h"
#include "runner/ExtraPath.h"
#include "runner/GappedTrack.h"
#include "runner/GoingCamFarView.h"
#include "runner/HintShow.h"
#include "runner/HurdlePlayer.h"
#include "runner/KeyBarHandler.h"
#include "runner/LevelGenerator.h"
#include "runner/LookAtChar.h"
#include "runner/MagnetAD.h"
#include "runner/MagnetController.h"
#include "runner/MonsterFightObj.h"
#include "runner/PetAgain.h"
#include "runner/PetAnimObj.h"
#include "runner/PetFollower.h"
#include "runner/Pickable.h"
#include "runner/PickableItems.h"
#include "runner/PlayerMovement.h"
#include "runner/ProgressBarHandler.h"
#include "runner/ReplaceRamp.h"
#include "runner/ScoreLabel.h"
#include "runner/SmoothPos.h"
#include "runner/SpawnSidePlayer.h"
#include "runner/SpoiledLook.h"
#include "runner/SquadController.h"
#include "runner/SquadPlayer.h"
#include "runner/TrackGap.h"
#include "runner/WorldAnchor.h"

// The class and the string in each call are separate: the compiler checks the class, but nothing
// here checks the string. Renaming a class therefore leaves content working as long as its string
// stays, while changing a string cuts off content that still uses the old one. A struct held
// inside a component, such as ScoreLabel::Glyph, has no entry, because its owner's reflect reaches
// it through a field.
void registerRunnerTypes(engine::TypeRegistry& types) {
    types.add<PlayerMovement>("PlayerMovement");
    types.add<SquadController>("SquadController");
    types.add<SquadPlayer>("SquadPlayer");
    types.add<SpawnSidePlayer>("SpawnSidePlayer");
    types.add<CamStepBack>("CamStepBack");
    types.add<WorldAnchor>("WorldAnchor");
    types.add<AdjustCamView>("AdjustCamView");
    types.add<GoingCamFarView>("GoingCamFarView");
    types.add<SmoothPos>("SmoothPos");
    types.add<CamBreakAnim>("CamBreakAnim");
    types.add<CamDressAnim>("CamDressAnim");
    types.add<LookAtChar>("LookAtChar");
    types.add<Pickable>("Pickable");
    types.add<DiamondCatch>("DiamondCatch");
    types.add<PickableItems>("PickableItems");
    types.add<LevelGenerator>("LevelGenerator");
    types.add<ExtraPath>("ExtraPath");
    types.add<BarOnHead>("BarOnHead");
    types.add<ProgressBarHandler>("ProgressBarHandler");
    types.add<HintShow>("HintShow");
    types.add<KeyBarHandler>("KeyBarHandler");
    types.add<BreakableGlass>("BreakableGlass");
    types.add<BreakableGlass_Anim>("BreakableGlass_Anim");
    types.add<HurdlePlayer>("HurdlePlayer");
    types.add<ChangeRampWidth>("ChangeRampWidth");
    types.add<ReplaceRamp>("ReplaceRamp");
    types.add<DestiCheck>("DestiCheck");
    types.add<MonsterFightObj>("MonsterFightObj");
    types.add<MagnetController>("MagnetController");
    types.add<MagnetAD>("MagnetAD");
    types.add<PetFollower>("PetFollower");
    types.add<PetAnimObj>("PetAnimObj");
    types.add<PetAgain>("PetAgain");
    types.add<ScoreLabel>("ScoreLabel");
    types.add<GappedTrack>("GappedTrack");
    types.add<TrackGap>("TrackGap");
    types.add<SpoiledLook>("SpoiledLook");
}
