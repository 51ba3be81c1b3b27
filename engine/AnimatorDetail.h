// What the animator's controller checks and its state machine share.
#pragma once

#include <string>

#include "engine/Animator.h"

namespace engine::detail {

// Whether a condition's mode can test a parameter of this type.
bool conditionFits(AnimatorParameterType type, AnimatorConditionMode mode);

inline std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

}  // namespace engine::detail
