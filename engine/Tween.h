// Tweens: values driven from where they are to a target value over a time, with an easing,
// loops and a delay. The TweenSystem advances every tween once a frame after the routines;
// a Tween is a handle to one of them. Timing rules are written down in docs/tweens.md.
//
//   doLocalMove(door.transform(), {0, 2, 0}, 0.5f).setEase(Ease::OutBack).onComplete([&] { open = true; });
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Easing.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace engine {

// Restart: every loop runs from the start value to the end value.
// Yoyo: loops alternate direction; each direction counts as one loop.
enum class LoopType { Restart, Yoyo };

template <>
struct EnumNames<LoopType> {
    static const std::vector<std::pair<LoopType, const char*>>& list();
};

// Euler: each angle runs from the transform's current Euler angle to the one given, so a turn of
// 270 degrees goes the whole way round. Shortest: the shortest arc between the two rotations.
enum class RotateMode { Euler, Shortest };

template <>
struct EnumNames<RotateMode> {
    static const std::vector<std::pair<RotateMode, const char*>>& list();
};

namespace detail {
struct TweenState;
}

// A handle to a tween. Copies share the tween; a default-made handle ignores every call.
class Tween {
public:
    Tween() = default;

    Tween& setEase(Ease ease);
    // count is how often the tween plays in all; a negative count plays it for ever.
    Tween& setLoops(int count, LoopType type = LoopType::Restart);
    // Ignored once the tween has started.
    Tween& setDelay(float seconds);
    // Runs on unscaled time: it keeps going while the game is paused with a time scale of 0.
    Tween& setUnscaled(bool unscaled = true);
    Tween& onComplete(std::function<void()> fn);
    // After every change of the value, the last one included.
    Tween& onUpdate(std::function<void()> fn);
    // Also ends, silently, once `owner` is gone (the component whose callbacks the tween calls),
    // so its callbacks may capture the owner's `this`.
    Tween& setOwner(const Trackable* owner);

    // Stops the tween. With complete, the value jumps to its end first and onComplete runs.
    void kill(bool complete = false);
    void pause();
    void play();

    // Neither completed nor killed.
    bool isActive() const;
    bool isPlaying() const;
    bool isComplete() const;

    float duration() const;
    // Seconds played since the start, over all loops, the delay not counted.
    float elapsed() const;
    int completedLoops() const;

    // Moves the tween on by hand as the system would; returns the part of `seconds` it did not use
    // (all of it when it is paused or over, the rest after it completed).
    float advance(float seconds);

private:
    friend class TweenSystem;
    explicit Tween(std::shared_ptr<detail::TweenState> s) : state(std::move(s)) {}
    std::shared_ptr<detail::TweenState> state;
};

// Blends that carry overshooting easings beyond the end value, and land exactly on the ends.
inline float tweenLerp(float a, float b, float t) { return a * (1.0f - t) + b * t; }
inline Vec2 tweenLerp(const Vec2& a, const Vec2& b, float t) { return a * (1.0f - t) + b * t; }
inline Vec3 tweenLerp(const Vec3& a, const Vec3& b, float t) { return a * (1.0f - t) + b * t; }
inline Color tweenLerp(const Color& a, const Color& b, float t) {
    return {tweenLerp(a.r, b.r, t), tweenLerp(a.g, b.g, t), tweenLerp(a.b, b.b, t), tweenLerp(a.a, b.a, t)};
}

class TweenSystem : public WorldSystem {
public:
    explicit TweenSystem(World& world);
    ~TweenSystem() override;

    // The building block of every tween: onStart reads the from-values once the delay is over,
    // apply sets the value for the eased progress (and gets the plain time progress as well).
    // A tween with a target is killed silently once the target is gone.
    Tween create(std::function<void()> onStart, std::function<void(float eased, float linear)> apply, float seconds,
                 Ref<Trackable> target = nullptr);

    // Any value tweenLerp() can blend: float, Vec2, Vec3, Color.
    template <class T>
    Tween to(std::type_identity_t<std::function<T()>> get, std::type_identity_t<std::function<void(T)>> set, T end,
             float seconds, Ref<Trackable> target = nullptr) {
        auto from = std::make_shared<T>();
        return create([get = std::move(get), from] { *from = get(); },
                      [set = std::move(set), from, end](float eased, float) { set(tweenLerp(*from, end, eased)); },
                      seconds, std::move(target));
    }

    Tween doFloat(std::function<float()> get, std::function<void(float)> set, float end, float seconds,
                  Ref<Trackable> target = nullptr);
    Tween doVec3(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float seconds,
                 Ref<Trackable> target = nullptr);
    Tween doColor(std::function<Color()> get, std::function<void(Color)> set, Color end, float seconds,
                  Ref<Trackable> target = nullptr);

    // Kills every active tween with exactly this target; returns how many.
    int killTweensOf(const Trackable* target, bool complete = false);
    void killAll(bool complete = false);
    bool isTweening(const Trackable* target) const;
    size_t activeCount() const;

    void afterRoutines() override;
    void componentGone(Component* c) override;

private:
    std::vector<std::shared_ptr<detail::TweenState>> matching(const Trackable* target) const;
    void sweep();

    World& world;
    std::vector<std::shared_ptr<detail::TweenState>> tweens;
    std::vector<std::shared_ptr<detail::TweenState>> added;  // made during the pass; they join after it
    Nanos lastScaled = 0;
    Nanos lastUnscaled = 0;
    int64_t madeInFrame = -1;
    bool updating = false;
};

// Tweens of a transform; the transform is their target.
Tween doMove(Transform& t, Vec3 to, float seconds);
Tween doLocalMove(Transform& t, Vec3 to, float seconds);
Tween doScale(Transform& t, Vec3 to, float seconds);
Tween doScale(Transform& t, float to, float seconds);
Tween doLocalRotate(Transform& t, Vec3 eulerDegrees, float seconds, RotateMode mode = RotateMode::Euler);
// Travels to endLocal while hopping numJumps arcs of jumpPower height along the local y axis.
Tween doLocalJump(Transform& t, Vec3 endLocal, float jumpPower, int numJumps, float seconds);

}  // namespace engine
