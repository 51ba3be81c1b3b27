// Easing functions: how a tween or a scripted motion spreads its progress over its time.
// Every easing maps 0 to 0 and 1 to 1; the Back easings overshoot in between.
#pragma once

#include <utility>
#include <vector>

#include "engine/Reflect.h"

namespace engine {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBounce,
    OutBounce,
    InOutBounce,
    OutBack,
    InBack,
};

template <>
struct EnumNames<Ease> {
    static const std::vector<std::pair<Ease, const char*>>& list();
};

// t is clamped to [0, 1]; the ends come back exactly as 0 and 1.
float ease(Ease type, float t);

}  // namespace engine
