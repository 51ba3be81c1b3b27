// The stairs ending's scenery and sequence; until the climb exists the stairs stand still.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"
#include "flow/RunRoles.h"

class Ending2Ref : public StairsRole {
public:
    int chosenEnding = 0;
    void reflect(engine::Reflector& r) override { r.field("chosenEnding", chosenEnding); }
    void StairsMove() override {}
    void Reset() override { chosenEnding = 0; }
    void EndingByChoice(int num) override { chosenEnding = num; }
};
