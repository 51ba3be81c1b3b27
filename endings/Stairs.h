// The flight of stairs of the stairs ending: one record per step (its object, colour and label),
// the walk up them as a path, and the fold that sinks the unclimbed steps below the bride's feet
// once her groom is chosen.
#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"
#include "engine/UI.h"
#include "flow/RunRoles.h"

class Stairs : public engine::Component {
public:
    struct stairsData {
        engine::Ref<engine::Object> obj;
        engine::Color _color = engine::Color::white();
        engine::Ref<engine::Text> txt;
        float InitHeight = 0;
        void reflect(engine::Reflector& r);
    };

    std::vector<stairsData> Data;
    // Point 0 is the foot of the stairs, the last point is on the top floor, the others are steps.
    engine::Ref<PathRole> StairsPath;

    void reflect(engine::Reflector& r) override;
    void start() override;

    // Colours every step but the last (the top floor keeps its own look).
    void Apply();
    void Fold(float height);
    engine::Routine FoldStairs(float height);

    // Layout tools: every label placed like step 0's, and the multipliers written bottom to top.
    void Copy();
    void multiplaytxt();
};
