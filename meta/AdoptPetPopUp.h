// The adoption offer shown before a level completes when the bride ran it with a pet she took for
// free: a rewarded video keeps the pet for good; declining (held back for 3 s) just completes.
#pragma once

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Reflect.h"
#include "engine/Routine.h"

class AdoptPetPopUp : public engine::Component {
public:
    engine::Ref<engine::Object> NoThanks;

    static constexpr float kHoldBack = 3.0f;

    void reflect(engine::Reflector& r) override;
    void start() override;

    void ClaimResult();
    void NoThanksClick();
    void Afeer();

private:
    engine::Routine ShowNoThanksLater();
};
