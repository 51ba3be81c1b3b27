#include "window/ScenePace.h"

#include <algorithm>
#include <cmath>

namespace window {

namespace {

// Late: a fifth over its budget (at 60 frames a second, 20 ms), well past the pacing's jitter.
constexpr double kLate = 1.2;
// Calm: the work before the wait took under 60% of the budget, leaving room for a larger scene.
constexpr double kCalm = 0.6;

}  // namespace

bool ScenePace::add(double frame, double work, double budget) {
    if (++seen <= kWarmUp || budget <= 0) return false;
    bool isLate = frame > budget * kLate;
    calm = !isLate && work < budget * kCalm ? calm + 1 : 0;
    ++judged;
    if (isLate) ++late;
    if (sinceUp >= 0) ++sinceUp;
    if (judged >= kWindow) {
        bool missing = late * 3 >= kWindow;
        judged = late = 0;
        if (missing && step + 1 < kScales.size()) {
            // A step up that could not hold: wait longer before the next.
            if (sinceUp >= 0) waitUp = std::min(waitUp * 2, kLongestWaitUp);
            sinceUp = -1;
            ++step;
            calm = 0;
            ++changed;
            return true;
        }
    }
    if (sinceUp >= kHeld) sinceUp = -1;
    if (step > 0 && calm >= waitUp) {
        --step;
        calm = 0;
        judged = late = 0;
        sinceUp = 0;
        ++changed;
        return true;
    }
    return false;
}

int64_t ScenePace::pixelLimit(int width, int height, float share) {
    if (share >= 1) return 0;
    double pixels = static_cast<double>(width) * height * share * share;
    return std::max<int64_t>(1, std::llround(pixels));
}

}  // namespace window
