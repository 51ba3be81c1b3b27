// The bride: a physics body that runs forward while the player steers her, with her confidence and
// fatness, her reset at level start, and the scripted sequences of the obstacles and endings.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Curve.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"
#include "flow/RunRoles.h"
#include "runner/FallFraming.h"

class GameManager;
class UpdateDress;
class ExtraPath;

class PlayerMovement : public BrideRole {
public:
    // The bride the live level controller runs, when it runs this kind of bride.
    static PlayerMovement* of(const GameManager* gm);

    float ForwordSpeed = 5;
    engine::AnimationCurve MoveBehavior = engine::AnimationCurve::constant(1);
    int TurnSpeed = 50;
    int TurnAngle = 30;
    // The wedding's pass mark, set when she reaches the finish of a wedding level.
    float ResultValue = 0;
    float RampWidth = 1.5f;
    float minWidth = -1.5f, maxWidth = 1.5f;
    engine::Vec3 DesireAngle;
    engine::Vec3 DesireMoveDir;
    float MinValue = 0, MaxValue = 0;
    bool isFalling = false;
    bool FOllowOutBounds = true;
    engine::Ref<engine::Rigidbody> rigidbody;
    engine::Ref<engine::Animator> anim;
    engine::Ref<UpdateDress> _UpdateDress;
    engine::Ref<engine::Transform> Head;
    engine::Ref<engine::Transform> MoveCamera, DieCamera;
    engine::Ref<engine::Object> particle;
    // The member function ExtraPath below hides the class name inside this class, hence `::`.
    engine::Ref<::ExtraPath> _path;
    engine::Ref<engine::Object> RewardObj;

    void reflect(engine::Reflector& r) override;
    void awake() override;
    void fixedUpdate() override;
    void update() override;

    void Reset() override;
    void OnStartMoving() override;
    void Movemnt();
    void ClampAngle();
    void logFatLevel() override;
    engine::Routine ChangePathArea(bool reset = true, float min = 0, float max = 0);

    // Stumbles over a hurdle or a hurdle player; she gets up by herself.
    void Fall();
    void Hit();

    // A rewarded video opens the extra path; the reward shows it and lets her run on.
    void ExtraPath(engine::Object* obj, ::ExtraPath* path);
    void onVideoReward();

    // Back on the carpet after a fall that ended the run, a little behind where she fell.
    void ResetAgain();
    void flipPlayer(float score) override;

    // Obstacles: a glass floor that gives way under a heavy bride, a glass wall (or a wall too high
    // to jump) that sends her back, and the jump a slim bride makes over a wall.
    // The fall ends `poolDepth` below where it began, on the pool's bottom (0: no bottom); the
    // opening she falls through ends `openingAhead` ahead of her, which the fall camera sees past.
    engine::Routine GlassFall(float poolDepth, float openingAhead = std::numeric_limits<float>::infinity());
    engine::Routine LandInPool(float bottom);
    engine::Routine GlassWall(std::string reason);
    engine::Routine WallToJump();
    // Her pet, when she has one, jumps the wall behind her.
    engine::Routine PetJump();
    // A magnet granted by a track item or the menu's button, which then leaves the screen; the
    // free first magnet is used up with it.
    void MagnetDetect(bool action, engine::Object* obj);

    // Scripted sequences of the endings and props; each hands control to its own sequence.
    // The wedding: the walk to the groom, the verdict on her confidence against ResultValue, and
    // the result; FinishMove2 takes over after the redress screen.
    void FinishMove() override;
    void FinishMove2() override;
    engine::Routine KissingMove(engine::Ref<engine::Transform> target);
    // The bride's and the groom's reaction to the verdict at the altar, sounds and particles.
    void React(GameManager& gm, bool kissed);
    void KissAnyWay() override;
    void wearCrown(int crown) override;
    // The monster fights: the chase on the track (a win runs on) and the finale at the monster
    // scenery (a win completes the level); only a bride with some weight wins.
    void MonsterChasing(engine::Transform* FightPoint, engine::Transform* Monster) override;
    engine::Routine MonsterFight2(engine::Transform* FightPos, engine::Transform* Monster);
    void MontserFinish() override;
    engine::Routine MonsterFight(engine::Transform* FightPos);
    // The social-app performances: a dance for the video stage, a pose for the photo frame or the
    // selfie spot; the run resumes when they end.
    void TikTokVideo() override;
    void InstaPhoto() override;
    engine::Routine TiktokVideoComplete();
    engine::Routine InstaPhotoComplete();
    // The length of a walk along points, from index `from` to index `to` (0 when from >= to).
    float findDistance(const std::vector<engine::Ref<engine::Transform>>& points, int from, int to) const override;
    void SwitchBar(LevelProperties::EndingBasedOn type) override;

    // What the latest fight and performance of this attempt came to, for dumps and reports:
    // lastFight "chase" or "finale", fightResult "won" or "lost" (empty while it goes on).
    std::string lastFight, fightResult;
    std::vector<std::string> fightResults;
    std::vector<std::string> performances;

private:
    std::optional<fall::Pose> dieCameraDesign;  // the fall camera's place as the content puts it

    void fightEnds(bool won, engine::Animator* monster);
    void Stumble(const std::string& trigger, float recovery);
    void ShowDizzyStars();
    void Recover();
    void bindParts();
};
