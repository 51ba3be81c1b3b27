// Game time of a world. Sums are kept in whole nanoseconds so that the same frame times always
// give the same clock readings and the same number of physics steps, with no drift of float sums.
#pragma once

#include <cstdint>

namespace engine {

using Nanos = int64_t;

inline Nanos toNanos(double seconds) { return static_cast<Nanos>(seconds * 1e9 + (seconds >= 0 ? 0.5 : -0.5)); }
// Durations typed by designers arrive as floats (0.05f is 0.0500000007), so they are rounded to
// whole microseconds: five frames of 0.01 s then make exactly a wait of 0.05 s.
inline Nanos durationNanos(double seconds) {
    return static_cast<Nanos>(seconds * 1e6 + (seconds >= 0 ? 0.5 : -0.5)) * 1000;
}
inline double toSeconds(Nanos n) { return static_cast<double>(n) * 1e-9; }

class Time {
public:
    // Frame time: inside a physics step this reads the step length, elsewhere the scaled frame time.
    float deltaTime() const { return inPhysicsStep ? fixedDeltaTime() : static_cast<float>(toSeconds(scaledDelta)); }
    float unscaledDeltaTime() const { return static_cast<float>(toSeconds(unscaledDelta)); }
    float fixedDeltaTime() const { return static_cast<float>(toSeconds(fixedStep)); }
    float timeScale() const { return scale; }

    // Scaled seconds since start-up (inside a physics step: the time of that step).
    double time() const { return toSeconds(inPhysicsStep ? fixedTime : scaledTime); }
    double unscaledTime() const { return toSeconds(unscaledTimeNs); }
    // The game clock since start-up; advances with the frames, whatever the time scale.
    double realtimeSinceStartup() const { return toSeconds(unscaledTimeNs); }
    int64_t frameCount() const { return frames; }
    bool isInPhysicsStep() const { return inPhysicsStep; }

    Nanos scaledNanos() const { return scaledTime; }
    Nanos scaledDeltaNanos() const { return scaledDelta; }
    Nanos unscaledDeltaNanos() const { return unscaledDelta; }
    Nanos unscaledNanos() const { return unscaledTimeNs; }

    void setTimeScale(float s) { scale = s < 0 ? 0 : s; }
    void setFixedDeltaTime(float seconds) {
        Nanos n = durationNanos(seconds);
        fixedStep = n > 0 ? n : fixedStep;
    }
    // Longest scaled frame time; a long hitch does not run an avalanche of physics steps.
    float maximumDeltaTime = 1.0f / 3.0f;

private:
    friend class World;

    float scale = 1.0f;
    Nanos fixedStep = toNanos(0.02);
    Nanos scaledDelta = 0, unscaledDelta = 0;
    Nanos scaledTime = 0, unscaledTimeNs = 0, fixedTime = 0;
    Nanos accumulator = 0;
    int64_t frames = 0;
    bool inPhysicsStep = false;
};

}  // namespace engine
