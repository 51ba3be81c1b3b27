// The stairs ending's scenery and sequence; until the climb exists the stairs stand still.
#pragma once

#include "engine/Component.h"
#include "engine/Reflect.h"

class Ending2Ref : public engine::Component {
public:
    int chosenEnding = 0;
    void reflect(engine::Reflector& r) override { r.field("chosenEnding", chosenEnding); }
    void StairsMove() {}
    void Reset() { chosenEnding = 0; }
    void EndingByChoice(int num) { chosenEnding = num; }
};
