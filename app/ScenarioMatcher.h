// Expectations of a scenario: the actual value behind an expectation key (run., store., ads.,
// count:, object:, material:, anim:) and the comparison of an expected value with it.
#pragma once

#include <string>

#include "app/Transcript.h"
#include "engine/World.h"

namespace app {

constexpr double kScenarioTolerance = 1e-4;

// The value at a dotted path inside a JSON value ("panels.MainMenu", "position.2"); null when any
// step is missing.
OrderedJson navigate(OrderedJson value, const std::string& path);

// {"$one_of": [a, b, ...]}: any of the listed values, for outcomes a seed picks from a known set.
bool isOneOf(const OrderedJson& expected);

// Numbers within the tolerance (relative above 1), lists element by element, objects on the keys
// the expectation names, everything else equal.
bool matches(const OrderedJson& expected, const OrderedJson& actual);

// The ad facade's state, null without one.
OrderedJson adsDump();

// What the performance tier applied to the display, the frame loop and the far view.
OrderedJson displayDump(engine::World& world);

// What an expectation key reads now. The key has passed the parser's check of its form.
OrderedJson actualValue(engine::World& world, const Transcript& transcript, const std::string& key);

}  // namespace app
