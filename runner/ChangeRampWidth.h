// A gate over the carpet that keeps the bride on the half she entered it on until she is out of
// it again: a choice of side made before the gate holds for its whole length.
#pragma once

#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Physics.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"

class ChangeRampWidth : public engine::Component {
public:
    enum class PathSide_Enum { Mid = 0, Left = 1, Right = 2 };

    PathSide_Enum RampSide = PathSide_Enum::Mid;
    float minValue = -1.8f;
    float MaxValue = 1.8f;
    engine::RoutineHandle a;

    void reflect(engine::Reflector& r) override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
};

template <>
struct engine::EnumNames<ChangeRampWidth::PathSide_Enum> {
    static const std::vector<std::pair<ChangeRampWidth::PathSide_Enum, const char*>>& list();
};
