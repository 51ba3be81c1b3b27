// The stairs ending: the bride climbs as far as her confidence carries her, the height she reaches
// picks her groom (three of them wait at rising heights, each with a house and a status sign), and a
// full bar lets the player choose among four finales with the groom at the top.
#pragma once

#include <string>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Content.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"
#include "flow/RunRoles.h"

class Stairs;
class GameManager;

class Ending2Ref : public StairsRole {
public:
    // One groom of the stairs: the template, where he stands (the spawned copy once the scenery is
    // live), his house and his status sign.
    struct objects {
        engine::Ref<engine::Prefab> Prefeb;
        engine::Ref<engine::Transform> Obj;
        engine::Ref<engine::Object> House;
        engine::Ref<engine::Object> status;
        void reflect(engine::Reflector& r);
    };

    objects G1, G2, G3, G4;
    engine::Ref<Stairs> _stairs;
    engine::Ref<engine::Object> Ending2ChoicePanel;
    engine::Ref<engine::Object> conffitiParticles;
    float ResultValue = 0.3f;
    engine::Quat targetRotation;

    // What the ending came to, for dumps and the headless report.
    enum class Phase { Waiting, Redress, Climbing, Choosing, Groom, Finale, Failed };
    Phase phase = Phase::Waiting;
    // "G1".."G3" for a groom by height, "Finale 0".."Finale 3" for a chosen finale; empty before.
    std::string outcome;

    void reflect(engine::Reflector& r) override;
    void start() override;

    void Reset() override;
    void StairsMove() override;
    void StairsMove2() override;
    engine::Routine MoveOnStairs(std::vector<engine::Ref<engine::Transform>> points, float percent);
    engine::Routine JoinGroom(objects& _obj);
    engine::Routine PicknWalk(objects& _obj);
    void EndingByChoice(int EndingNo) override;
    void HideOtherGrooms(const objects& temp);

private:
    // The part JoinGroom and PicknWalk share: the groom turns to the bride and walks to her side.
    struct Approach {
        bool pickUp;
        engine::Vec3 kissOffset;
        float completeAfter;
    };
    engine::Routine GroomComes(objects& _obj, Approach how);
    engine::Routine WalkOffTogether(engine::Ref<engine::Transform> groom);
    engine::Routine Verdict(float percent);
    void StartClimb(float confidence);
    void PlayFinale(const char* trigger, float completeAfter, bool groomSteps);
    BrideRole* Bride() const;
};

template <>
struct engine::EnumNames<Ending2Ref::Phase> {
    static const std::vector<std::pair<Ending2Ref::Phase, const char*>>& list();
};
