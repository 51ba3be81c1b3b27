// A wedding guest's flower: held until the guest's throwing clip says it leaves the hand, then it
// flies free under physics.
#pragma once

#include <string>

#include "engine/AnimationClip.h"
#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Reflect.h"

class ThrowFlower : public engine::Component, public engine::ClipEventListener {
public:
    engine::Ref<engine::Object> flower;
    // The event of the guest's throwing clip at which the flower leaves the hand.
    std::string ReleaseEvent = "Release";

    void reflect(engine::Reflector& r) override;
    void update() override;
    // The clip's release arrives as the animator moves on at the end of a frame; the flower is let
    // go in the next frame's update, so its flight starts with that frame's physics like every other
    // throw in the game.
    void onClipEvent(const std::string& name) override;

    void Throwing();

private:
    bool thrown = false;
    bool releaseDue = false;
};
