// The bride's animator controller, cut down to what the engine's animator tests need, and the
// helpers that write its conditions and transitions. Header-only, so the engine's tests use it
// without linking the game's test support.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Animator.h"

namespace test_support {

using namespace engine;

// The threshold matters for the modes that compare a number; trigger and bool conditions leave it
// at 0.
inline AnimatorCondition when(const std::string& param, AnimatorConditionMode mode, float threshold = 0) {
    return {param, mode, threshold};
}

// Leaves the exit time fields at their defaults, so a transition that needs them is written out in
// full, as the one from Kiss is.
inline AnimatorTransition transition(const std::string& from, const std::string& to,
                                     std::vector<AnimatorCondition> conditions) {
    return {.from = from, .to = to, .conditions = std::move(conditions)};
}

// Transition order matters to some cases.
inline std::unique_ptr<AnimatorController> brideController() {
    using Type = AnimatorParameterType;
    using Mode = AnimatorConditionMode;
    // Each call builds a new controller owned by the caller, so a test can change its copy without
    // affecting another.
    auto c = std::make_unique<AnimatorController>();
    c->name = "Controllers/Bride";
    // Conditions refer to these by name, so the spellings must match. At the defaults no numeric
    // condition holds: 0.5 lies between the 0.2 and 0.8 limits on Confidence, and Level is 1, not
    // 3.
    c->parameters = {
        {.name = "Walking", .type = Type::Trigger},
        {.name = "Falling", .type = Type::Trigger},
        {.name = "Dancing", .type = Type::Bool},
        {.name = "Confidence", .type = Type::Float, .defaultFloat = 0.5f},
        {.name = "Level", .type = Type::Int, .defaultInt = 1},
    };
    AnimatorLayer base{.name = "Base",
                       .states = {{.name = "Idle"},
                                  {.name = "Walk", .loop = true},
                                  {.name = "Dance", .loop = true},
                                  {.name = "Proud"},
                                  {.name = "Sad"},
                                  {.name = "Falling"},
                                  {.name = "Kiss", .length = 2},
                                  {.name = "Stairs"}},
                       .defaultState = "Idle"};
    // "Any" is not one of the states above. With Dancing true and Confidence at 0.9, two
    // transitions out of Walk hold at once, and the one to Dance is listed before the one to
    // Proud. No transition here leads into Kiss.
    base.transitions = {
        transition("Any", "Falling", {when("Falling", Mode::Trigger)}),
        transition("Idle", "Walk", {when("Walking", Mode::Trigger)}),
        transition("Walk", "Dance", {when("Dancing", Mode::True)}),
        transition("Dance", "Walk", {when("Dancing", Mode::False)}),
        transition("Walk", "Proud", {when("Confidence", Mode::Greater, 0.8f)}),
        transition("Walk", "Sad", {when("Confidence", Mode::Less, 0.2f)}),
        transition("Idle", "Stairs", {when("Level", Mode::Equals, 3)}),
        {.from = "Kiss", .to = "Idle", .hasExitTime = true, .exitTime = 1},
    };
    // Reads the same Confidence limit as the base layer's step to Proud, but starts at weight 0
    // and has no way back from Smile.
    AnimatorLayer face{.name = "Face", .weight = 0, .states = {{.name = "Idle"}, {.name = "Smile"}}};
    face.transitions = {transition("Idle", "Smile", {when("Confidence", Mode::Greater, 0.8f)})};
    // The layers are copied in here, so their transitions have to be filled in before this line.
    c->layers = {base, face};
    return c;
}

}  // namespace test_support
