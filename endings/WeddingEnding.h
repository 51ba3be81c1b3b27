// The wedding guests: cheer together after a kiss and throw their flowers after a rejection, one
// guest after another with small random gaps so the crowd does not move as one.
#pragma once

#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"

class WeddingEnding : public engine::Component {
public:
    // The wedding scenery spawned last; the bride's sequence reaches the guests through it.
    static engine::Ref<WeddingEnding> _instance;

    std::vector<engine::Ref<engine::Animator>> AllGuys;

    void reflect(engine::Reflector& r) override;
    void awake() override;

    engine::Routine GuysAnim(std::string AnimName);
};
