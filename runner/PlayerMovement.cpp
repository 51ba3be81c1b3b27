#include "runner/PlayerMovement.h"

#include "appearance/UpdateDress.h"
#include "engine/World.h"
#include "flow/GameManager.h"

using namespace engine;

void PlayerMovement::reflect(Reflector& r) {
    r.field("ForwordSpeed", ForwordSpeed);
    r.field("MoveBehavior", MoveBehavior);
    r.field("TurnSpeed", TurnSpeed);
    r.field("TurnAngle", TurnAngle);
    r.field("Confidence", Confidence);
    r.field("FatLevel", FatLevel);
    r.field("RampWidth", RampWidth);
    r.field("minWidth", minWidth);
    r.field("maxWidth", maxWidth);
    r.field("DesireAngle", DesireAngle);
    r.field("DesireMoveDir", DesireMoveDir);
    r.field("isFalling", isFalling);
    r.field("FOllowOutBounds", FOllowOutBounds);
    r.field("Head", Head);
    r.field("MoveCamera", MoveCamera);
    r.field("DieCamera", DieCamera);
}

void PlayerMovement::Reset() {
    DesireAngle = {};
    isFalling = false;
    FOllowOutBounds = true;
    rigidbody = object().getComponent<Rigidbody>();
    anim = object().getComponent<Animator>();
    _UpdateDress = object().getComponent<UpdateDress>();
    if (anim) anim->applyRootMotion = false;
    if (MoveCamera) MoveCamera->object().setActive(false);
    FatLevel = 0.5f;
    minWidth = -RampWidth;
    maxWidth = RampWidth;

    GameManager* gm = GameManager::instane.get();
    LevelProperties* level = gm ? gm->_LevelProperties() : nullptr;
    Vec3 start = level && level->StartPosition ? level->StartPosition->position() : transform().position();
    if (GameManager::IsCommingAgain) {
        // A paid revive resumes where the bride fell (a few steps back), wearing what she wore.
        transform().setPosition(GameManager::AgainPosition);
        if (_UpdateDress) _UpdateDress->loadPrevious();
    } else {
        transform().setPosition(start);
        bool defaultTheme = !gm || gm->SelectedTheme == GameManager::GameTheme::Default;
        if (defaultTheme && _UpdateDress) _UpdateDress->loadSplash_Previous();
    }
    GameManager::IsCommingAgain = false;
}

void PlayerMovement::OnStartMoving() {
    if (anim) anim->setTrigger("Walking");
}

void PlayerMovement::FinishMove() { world().log().debug("FinishMove"); }
void PlayerMovement::KissAnyWay() { world().log().debug("KissAnyWay"); }
void PlayerMovement::MonsterChasing(Transform*, Transform*) { world().log().debug("MonsterChasing"); }
void PlayerMovement::TikTokVideo() { world().log().debug("TikTokVideo"); }
void PlayerMovement::InstaPhoto() { world().log().debug("InstaPhoto"); }
