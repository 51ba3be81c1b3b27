// Tween state, stepping and the tween system. Time is counted in whole nanoseconds, like the
// world clock, so that the same frame times always complete a tween in the same frame.
#include "engine/Tween.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace detail {

// Steps values from a start to an end over time, either once a frame through the system's pass or
// by hand through a handle; both routes meet in advanceState. A new tween waits out its delay,
// reads its from-value in the start callback, then has apply called with the eased and the plain
// progress until its loops are used up. Ending a tween only sets a flag; the sweep at the end of a
// pass drops it from the list and lets go of its callbacks. Tweens made while a pass runs wait in
// a second list and join after it.
struct TweenState {
    Nanos duration = 0;
    Nanos delay = 0;
    // Delay already waited; kept apart from `delay` so that setDelay can still change the total
    // before the start.
    Nanos delayDone = 0;
    Nanos position = 0;  // into the current loop
    // Play time summed over the loops, without the delay; this is what elapsed() reports.
    Nanos played = 0;
    int loops = 1;  // negative: endless
    int loopsDone = 0;
    int currentLoop = 0;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    bool unscaled = false;
    bool paused = false;
    bool started = false;
    bool completed = false;
    bool killed = false;
    // Tells a tween that never had a target from one whose target has gone, since the reference is
    // empty in both cases. hasOwner does the same for the owner.
    bool hasTarget = false;
    Ref<Trackable> target;
    bool hasOwner = false;
    Ref<Trackable> owner;
    std::function<void()> start;
    std::function<void(float, float)> apply;
    std::function<void()> update;
    std::function<void()> complete;

    bool active() const { return !killed && !completed; }
    bool targetGone() const { return (hasTarget && !target) || (hasOwner && !owner); }

    // The callbacks may hold handles to this very tween; letting go of them breaks the cycle.
    void releaseCallbacks() {
        start = nullptr;
        apply = nullptr;
        update = nullptr;
        complete = nullptr;
    }
};

}  // namespace detail

namespace {

using detail::TweenState;

// Frame times are rounded to whole nanoseconds, so thirty frames of 1/30 s add up to a few
// nanoseconds short of a second; a tween that close to its end has reached it.
constexpr Nanos kEndSlack = 1000;

// Negative and NaN lengths fail the comparison and count as zero.
Nanos secondsToNanos(float seconds) { return seconds > 0 ? toNanos(seconds) : 0; }

// Sets the value for the current position. A tween of zero length shows its end, p = 1. Odd loops
// of a Yoyo run the progress down before easing it, so a quarter into loop 1 gives linear 0.75 and
// the way back retraces the curve of the way out.
void show(TweenState& s) {
    float p =
        s.duration > 0 ? static_cast<float>(static_cast<double>(s.position) / static_cast<double>(s.duration)) : 1.0f;
    bool backwards = s.loopType == LoopType::Yoyo && s.currentLoop % 2 == 1;
    float linear = backwards ? 1.0f - p : p;
    if (s.apply) s.apply(ease(s.ease, linear), linear);
    // apply may have killed the tween, and a killed tween must not report an update.
    if (s.active() && s.update) s.update();
}

// Shows the end value, then completes. A kill from apply or update during that last show
// suppresses onComplete.
void finish(TweenState& s) {
    s.position = s.duration;
    show(s);
    if (!s.active()) return;
    // Set before the callback, so that the callback sees the tween as complete and a kill() from
    // inside it does nothing.
    s.completed = true;
    if (s.complete) s.complete();
}

// Runs the start callback, which reads the from-value. False means that the callback killed the
// tween or took its target away, so no value may be applied.
bool begin(TweenState& s) {
    s.started = true;
    s.delayDone = s.delay;
    if (s.start) s.start();
    return s.active() && !s.targetGone();
}

// Moves a tween on by dt and returns the part it did not use. Paused and ended tweens hand back
// everything; a tween still waiting or playing uses it all up.
Nanos advanceState(TweenState& s, Nanos dt) {
    if (!s.active() || s.paused) return dt;
    if (s.targetGone()) {
        s.killed = true;
        return dt;
    }
    if (!s.started) {
        // The frame that ends the delay also plays its remainder: with 10 ms of delay left and a
        // frame of 16 ms, the tween begins and plays 6 ms at once.
        Nanos wait = s.delay - s.delayDone;
        if (dt + kEndSlack < wait) {
            s.delayDone += dt;
            return 0;
        }
        dt = std::max<Nanos>(0, dt - wait);
        if (!begin(s)) return dt;
    } else if (dt == 0) {
        // With no time passed, a started tween leaves its value alone and sends no update, as when
        // the time scale is 0. A tween that has not started gets past this and can begin on a zero
        // step.
        return 0;
    }
    for (;;) {
        // One long step can cross several loops: 0.5 s into three loops of 0.2 s uses 0.2 twice
        // and shows the third loop at 0.1, progress 0.5. The ends of the loops crossed are not
        // shown.
        Nanos room = s.duration - s.position;
        if (dt + kEndSlack < room) {
            s.position += dt;
            s.played += dt;
            show(s);
            return 0;
        }
        // The slack can end a loop up to 1000 ns early, which would make the remainder negative
        // without the max.
        dt = std::max<Nanos>(0, dt - room);
        s.played += room;
        s.position = s.duration;
        ++s.loopsDone;
        // Compared with >= because setLoops can lower the count below the loops already done while
        // the tween plays.
        if (s.loops >= 0 && s.loopsDone >= s.loops) {
            finish(s);
            return dt;
        }
        if (s.duration == 0) {
            // An endless tween of no length would otherwise loop for ever inside one frame.
            show(s);
            return 0;
        }
        ++s.currentLoop;
        s.position = 0;
    }
}

// Without `complete`, or once the target or owner is gone, the tween ends with no callback at all.
void killState(TweenState& s, bool complete) {
    if (!s.active()) return;
    if (!complete || s.targetGone()) {
        s.killed = true;
        return;
    }
    // A tween still in its delay has not read its from-value, and apply blends from it even at the
    // end.
    if (!s.started && !begin(s)) return;
    // The last loop decides the end value: two Yoyo loops finish on loop 1, which runs backwards,
    // so the value returns to its start. An endless tween finishes the loop it is in.
    if (s.loops >= 0) {
        s.currentLoop = s.loops - 1;
        s.loopsDone = s.loops;
    }
    s.position = s.duration;
    float linear = s.loopType == LoopType::Yoyo && s.currentLoop % 2 == 1 ? 0.0f : 1.0f;
    // The plain 0 or 1 is passed as the eased value too, so the ease function is not consulted for
    // the jump.
    if (s.apply) s.apply(linear, linear);
    if (!s.active()) return;
    s.completed = true;
    if (s.complete) s.complete();
}

}  // namespace

const std::vector<std::pair<LoopType, const char*>>& EnumNames<LoopType>::list() {
    static const std::vector<std::pair<LoopType, const char*>> names = {{LoopType::Restart, "Restart"},
                                                                        {LoopType::Yoyo, "Yoyo"}};
    return names;
}

const std::vector<std::pair<RotateMode, const char*>>& EnumNames<RotateMode>::list() {
    static const std::vector<std::pair<RotateMode, const char*>> names = {{RotateMode::Euler, "Euler"},
                                                                          {RotateMode::Shortest, "Shortest"}};
    return names;
}

// Read afresh at each step, so a change in mid-play shows from the next step on.
Tween& Tween::setEase(Ease e) {
    if (state) state->ease = e;
    return *this;
}

Tween& Tween::setLoops(int count, LoopType type) {
    if (state) {
        // A count of 0 still plays once, which keeps the last loop's index, loops - 1, from going
        // negative.
        state->loops = count < 0 ? -1 : std::max(count, 1);
        state->loopType = type;
    }
    return *this;
}

Tween& Tween::setDelay(float seconds) {
    // Time already waited stays counted. Cutting 0.5 s to 0.2 s after 0.3 s of waiting leaves a
    // wait of -0.1 s, so the next step begins the tween 0.1 s in.
    if (state && !state->started) state->delay = secondsToNanos(seconds);
    return *this;
}

Tween& Tween::setUnscaled(bool unscaled) {
    if (state) state->unscaled = unscaled;
    return *this;
}

Tween& Tween::onComplete(std::function<void()> fn) {
    // An ended tween takes no new callback: after the sweep nothing would release it, and one that
    // captured this handle would keep the state alive for ever.
    if (state && state->active()) state->complete = std::move(fn);
    return *this;
}

Tween& Tween::onUpdate(std::function<void()> fn) {
    if (state && state->active()) state->update = std::move(fn);
    return *this;
}

Tween& Tween::setOwner(const Trackable* owner) {
    if (state && state->active()) {
        // Passing null still sets the flag, so the owner counts as gone and the next step kills
        // the tween.
        state->hasOwner = true;
        state->owner = const_cast<Trackable*>(owner);
    }
    return *this;
}

void Tween::kill(bool complete) {
    if (state) killState(*state, complete);
}

void Tween::pause() {
    if (state) state->paused = true;
}

void Tween::play() {
    if (state) state->paused = false;
}

bool Tween::isActive() const { return state && state->active(); }
bool Tween::isPlaying() const { return isActive() && !state->paused; }
bool Tween::isComplete() const { return state && state->completed; }
float Tween::duration() const { return state ? static_cast<float>(toSeconds(state->duration)) : 0.0f; }
float Tween::elapsed() const { return state ? static_cast<float>(toSeconds(state->played)) : 0.0f; }
int Tween::completedLoops() const { return state ? state->loopsDone : 0; }

// Goes through the same stepping as the system's pass, whatever clock the tween is set to.
// Negative seconds count as 0.
float Tween::advance(float seconds) {
    Nanos dt = secondsToNanos(seconds);
    if (!state) return static_cast<float>(toSeconds(dt));
    return static_cast<float>(toSeconds(advanceState(*state, dt)));
}

// Notes the clocks as they stand, so that time from before the system existed is not played.
TweenSystem::TweenSystem(World& w)
    : world(w),
      lastScaled(w.time().scaledNanos()),
      lastUnscaled(w.time().unscaledNanos()),
      madeInFrame(w.time().frameCount()) {}

// A callback that captured its own tween's handle would otherwise hold that state beyond the
// system.
TweenSystem::~TweenSystem() {
    for (auto& s : tweens) s->releaseCallbacks();
    for (auto& s : added) s->releaseCallbacks();
}

Tween TweenSystem::create(std::function<void()> onStart, std::function<void(float, float)> apply, float seconds,
                          Ref<Trackable> target) {
    auto s = std::make_shared<TweenState>();
    s->duration = secondsToNanos(seconds);
    s->start = std::move(onStart);
    s->apply = std::move(apply);
    // Must be read before the move below empties `target`. A null target makes a tween bound to
    // nothing.
    s->hasTarget = static_cast<bool>(target);
    s->target = std::move(target);
    (updating ? added : tweens).push_back(s);
    return Tween(s);
}

Tween TweenSystem::doFloat(std::function<float()> get, std::function<void(float)> set, float end, float seconds,
                           Ref<Trackable> target) {
    return to<float>(std::move(get), std::move(set), end, seconds, std::move(target));
}

Tween TweenSystem::doVec3(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float seconds,
                          Ref<Trackable> target) {
    return to<Vec3>(std::move(get), std::move(set), end, seconds, std::move(target));
}

Tween TweenSystem::doColor(std::function<Color()> get, std::function<void(Color)> set, Color end, float seconds,
                           Ref<Trackable> target) {
    return to<Color>(std::move(get), std::move(set), end, seconds, std::move(target));
}

// The shared pointers returned keep the states alive while callers run callbacks. Only targets are
// compared, not owners.
std::vector<std::shared_ptr<TweenState>> TweenSystem::matching(const Trackable* target) const {
    std::vector<std::shared_ptr<TweenState>> out;
    if (!target) return out;
    for (auto* list : {&tweens, &added})
        for (auto& s : *list)
            if (s->active() && s->hasTarget && s->target.get() == target) out.push_back(s);
    return out;
}

int TweenSystem::killTweensOf(const Trackable* target, bool complete) {
    // Collected first: completion callbacks may start new tweens while we go.
    auto found = matching(target);
    for (auto& s : found) killState(*s, complete);
    // Counts the tweens found, including one that an earlier tween's callback ended first.
    return static_cast<int>(found.size());
}

void TweenSystem::killAll(bool complete) {
    // Works on a copy, so tweens started by completion callbacks are not in it and live on.
    std::vector<std::shared_ptr<TweenState>> all = tweens;
    all.insert(all.end(), added.begin(), added.end());
    for (auto& s : all) killState(*s, complete);
}

bool TweenSystem::isTweening(const Trackable* target) const { return !matching(target).empty(); }

size_t TweenSystem::activeCount() const {
    size_t n = 0;
    for (auto* list : {&tweens, &added})
        for (auto& s : *list) n += s->active() ? 1 : 0;
    return n;
}

void TweenSystem::afterRoutines() {
    const Time& time = world.time();
    Nanos scaledDelta, unscaledDelta;
    // In the frame that made the system the clock differences are 0, though a frame time has
    // passed; the frame's own delta stands in for them.
    if (time.frameCount() == madeInFrame) {
        // Made part-way through this frame: the clock had already moved on by this frame's time.
        scaledDelta = toNanos(time.deltaTime());
        unscaledDelta = toNanos(time.unscaledDeltaTime());
    } else {
        scaledDelta = time.scaledNanos() - lastScaled;
        unscaledDelta = time.unscaledNanos() - lastUnscaled;
    }
    // Frame counts start at 0, so -1 sends the later passes through the clock differences.
    madeInFrame = -1;
    lastScaled = time.scaledNanos();
    lastUnscaled = time.unscaledNanos();

    // While this is set, create() appends to `added`; otherwise a tween made by a callback would
    // be stepped in this same pass by time that passed before it existed.
    updating = true;
    for (size_t i = 0; i < tweens.size(); ++i) {
        TweenState& s = *tweens[i];
        advanceState(s, s.unscaled ? unscaledDelta : scaledDelta);
    }
    updating = false;
    sweep();
}

void TweenSystem::sweep() {
    std::erase_if(tweens, [](const std::shared_ptr<TweenState>& s) {
        if (s->active()) return false;
        s->releaseCallbacks();
        return true;
    });
    tweens.insert(tweens.end(), added.begin(), added.end());
    added.clear();
}

// Ends the tweens bound to the component without running any callback; the next sweep removes
// them.
void TweenSystem::componentGone(Component* c) {
    const Trackable* gone = c;
    for (auto* list : {&tweens, &added})
        for (auto& s : *list)
            if (s->active() && ((s->hasTarget && s->target.get() == gone) || (s->hasOwner && s->owner.get() == gone)))
                s->killed = true;
}

Tween doMove(Transform& t, Vec3 to, float seconds) {
    // The lambdas hold a bare pointer, so the transform must also be passed as the target: the
    // stepping checks the target before it calls them.
    Transform* tp = &t;
    return t.world().system<TweenSystem>().to<Vec3>([tp] { return tp->position(); },
                                                    [tp](Vec3 v) { tp->setPosition(v); }, to, seconds, tp);
}

Tween doLocalMove(Transform& t, Vec3 to, float seconds) {
    Transform* tp = &t;
    return t.world().system<TweenSystem>().to<Vec3>([tp] { return tp->localPosition(); },
                                                    [tp](Vec3 v) { tp->setLocalPosition(v); }, to, seconds, tp);
}

Tween doScale(Transform& t, Vec3 to, float seconds) {
    Transform* tp = &t;
    return t.world().system<TweenSystem>().to<Vec3>([tp] { return tp->localScale(); },
                                                    [tp](Vec3 v) { tp->setLocalScale(v); }, to, seconds, tp);
}

Tween doScale(Transform& t, float to, float seconds) { return doScale(t, Vec3{to, to, to}, seconds); }

Tween doLocalRotate(Transform& t, Vec3 eulerDegrees, float seconds, RotateMode mode) {
    Transform* tp = &t;
    TweenSystem& system = t.world().system<TweenSystem>();
    if (mode == RotateMode::Euler) {
        return system.to<Vec3>([tp] { return tp->localEulerAngles(); }, [tp](Vec3 e) { tp->setLocalEulerAngles(e); },
                               eulerDegrees, seconds, tp);
    }
    // Shared by both lambdas: the start callback fills it once the delay is over, and each step
    // blends from it.
    auto from = std::make_shared<Quat>();
    Quat end = Quat::euler(eulerDegrees);
    return system.create([tp, from] { *from = tp->localRotation(); },
                         [tp, from, end](float eased, float) { tp->setLocalRotation(slerp(*from, end, eased)); },
                         seconds, tp);
}

Tween doLocalJump(Transform& t, Vec3 endLocal, float jumpPower, int numJumps, float seconds) {
    Transform* tp = &t;
    auto from = std::make_shared<Vec3>();
    // Zero or negative counts hop once.
    float jumps = static_cast<float>(std::max(numJumps, 1));
    return t.world().system<TweenSystem>().create([tp, from] { *from = tp->localPosition(); },
                                                  [tp, from, endLocal, jumpPower, jumps](float eased, float linear) {
                                                      // The hops follow the clock so that they stay evenly spaced
                                                      // whatever the easing of the travel; fmod makes the ends of the
                                                      // hops exactly zero.
                                                      Vec3 p = tweenLerp(*from, endLocal, eased);
                                                      // With two hops of height 1, linear 0.25 gives fmod
                                                      // 0.5 and sin 1, the top of the first hop; linear
                                                      // 0.5 gives fmod 0, back on the path. The height is
                                                      // added to the eased travel.
                                                      p.y +=
                                                          jumpPower * std::sin(kPi * std::fmod(jumps * linear, 1.0f));
                                                      tp->setLocalPosition(p);
                                                  },
                                                  seconds, tp);
}

}  // namespace engine
