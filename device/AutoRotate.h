// Turning decorations. AutoRotate spins a track item or ornament (a diamond) and may bob it up
// and down; it only runs on devices whose performance tier allows moving decorations, and is
// removed from a picked diamond so its flight to the counter is not spun. AutoRotateBoost turns
// about the vertical axis on every device (the ending's orbiting camera); with a sweep it stops
// once it has turned that far, so a camera drifting round a couple stops before it comes round
// behind one of them.
#pragma once

#include "engine/Component.h"
#include "engine/Curve.h"
#include "engine/Math.h"
#include "engine/Reflect.h"

class AutoRotate : public engine::Component {
public:
    engine::Vec3 Axis{0, 1, 0};  // degrees per second about each axis, times speed
    float speed = 1;
    bool UpDown = false;
    engine::AnimationCurve behavior;  // height offset over game time / 5, divided by 6
    engine::Vec3 initPos;

    void reflect(engine::Reflector& r) override;
    void start() override;
    void update() override;

private:
    // The turn of one frame, kept while the frame time and speed stay the same (they mostly do).
    engine::Vec3 turnFor{NAN, NAN, NAN};
    engine::Quat turn;
};

class AutoRotateBoost : public engine::Component {
public:
    engine::Vec3 Axis{0, 1, 0};
    float speed = 1;
    engine::Vec3 initPos;
    float Sweep = 0;  // degrees to turn in all before stopping; 0 turns for ever

    void reflect(engine::Reflector& r) override;
    void update() override;

    float turned() const { return turnedSoFar; }

private:
    float turnedSoFar = 0;
};
