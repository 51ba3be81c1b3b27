// The Animator's parameter store and per-layer state machine, and the system that steps them.
#include "engine/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/AnimatorDetail.h"
#include "engine/Device.h"
#include "engine/Object.h"

namespace engine {

using detail::conditionFits;
using detail::inQuotes;

namespace {

// Speeds typed by designers are rounded to millionths, as durations are (see durationNanos), so
// that a speed of 0.9 over 0.1 s frames adds up to exactly 0.09 s a frame.
double designerRate(float v) { return std::isfinite(v) ? std::round(static_cast<double>(v) * 1e6) / 1e6 : 0.0; }

}  // namespace

// Compares whole names exactly and gives -1 when none matches. bind() also calls it on a layer
// whose states are still being collected, which is how duplicates are found.
int Animator::BoundLayer::stateIndex(const std::string& name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {
// Zero, negative and NaN lengths fail the comparison, and a positive length so small that it comes
// out as 0 ns is caught on the next line. The result is used as a divisor, so it must never be 0.
Nanos lengthFrom(float seconds) {
    Nanos n = seconds > 0 ? durationNanos(seconds) : 0;
    return n > 0 ? n : durationNanos(1.0);  // reported as a problem; counted as a second
}
}  // namespace

// bind() fills lengths with one entry per state, so the lookup normally ends on the first line. An
// index of -1, a layer without states, counts as one second, which keeps normalized() from
// dividing by zero.
Nanos Animator::BoundLayer::lengthOf(int s) const {
    if (s >= 0 && static_cast<size_t>(s) < lengths.size()) return lengths[static_cast<size_t>(s)];
    return lengthFrom(s >= 0 ? states[static_cast<size_t>(s)].length : 1.0f);
}

Nanos Animator::BoundLayer::stateLength() const { return lengthOf(state); }

// Not wrapped for looping states: 5 s elapsed in a 2 s state gives 2.5. Exit times and clip events
// are both measured on this scale.
double Animator::BoundLayer::normalized() const {
    return static_cast<double>(elapsed) / static_cast<double>(stateLength());
}

// These three fields are what content sets. Layers, parameter values and clocks are derived from
// the controller in bind().
void Animator::reflect(Reflector& r) {
    r.field("controller", controller);
    r.field("applyRootMotion", applyRootMotion);
    r.field("speed", speed);
}

// The flag keeps a second call from adding the animator to the system twice, which would advance
// it twice a frame.
void Animator::awake() {
    if (registered) return;
    registered = true;
    world().system<AnimatorSystem>().add(this);
}

std::string Animator::controllerName() const {
    const AnimatorController* c = controller.get();
    return c ? inQuotes(c->name) : "(none)";
}

// The key decides what counts as the same warning, not the text. The set belongs to this animator
// and bind() does not clear it, so rebinding the same controller does not repeat its problems.
void Animator::warnOnce(const std::string& key, const std::string& text) const {
    if (!warned.insert(key).second) return;
    world().log().warning("Animator on " + inQuotes(object().path()) + ": " + text);
}

// Binds on first use, when another controller is assigned, and when the controller has gone. In
// that last case both references can read null and so compare equal, which is why leftover layers
// are tested too. With no controller, bind() leaves the layers empty, so later calls do not bind
// again.
void Animator::ensureBound() const {
    if (!bound || boundController.get() != controller.get() || (!controller && !layers.empty())) bind();
}

// Rebuilds layers and parameters from nothing, so a BoundLayer or ParameterSlot pointer obtained
// earlier is invalid afterwards. States and parameters are copied, so later edits to the same
// controller stay unseen until rebind().
void Animator::bind() const {
    bound = true;
    // Getters on a const animator can end up here and this flag is not mutable, hence the cast.
    // The track tables are indexed by layer and state, so they go stale along with the layers.
    const_cast<Animator*>(this)->channelsBound = false;
    boundController = controller;
    layers.clear();
    params.clear();
    paramSlots.clear();
    const AnimatorController* c = controller.get();
    if (!c) return;
    for (const std::string& p : c->problems())
        warnOnce("problem:" + c->name + ":" + p, "controller " + inQuotes(c->name) + ": " + p);

    // The first parameter of a name wins, and nameless ones are dropped. The map holds indices
    // rather than pointers, so it stays right while params grows.
    for (const AnimatorParameter& p : c->parameters) {
        if (!paramSlots.count(p.name) && !p.name.empty()) {
            paramSlots.emplace(p.name, params.size());
            params.push_back({p});
        }
    }
    auto paramIndex = [&](const std::string& name) {
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i].def.name == name) return static_cast<int>(i);
        return -1;
    };

    for (const AnimatorLayer& def : c->layers) {
        BoundLayer layer;
        layer.name = def.name;
        layer.defaultWeight = clamp01(def.weight);
        // Drops nameless states, repeated names and states named like the any-state. From here on
        // a state's index is its place in this filtered list, which can differ from its place in
        // the controller.
        for (const AnimatorState& s : def.states)
            if (layer.stateIndex(s.name) < 0 && !s.name.empty() && !isAnyStateName(s.name)) layer.states.push_back(s);
        // An unknown or empty default name gives -1, which max turns into 0, the first state. A
        // layer without states keeps -1, and advance() skips it.
        layer.defaultState = layer.states.empty() ? -1 : std::max(0, layer.stateIndex(def.defaultState));
        for (const AnimatorState& st : layer.states) {
            layer.lengths.push_back(lengthFrom(st.length));
            layer.rates.push_back(designerRate(st.speed));
        }
        // Own transitions are stored under the index of their source state, so this list must
        // match states in size before the loop below fills it.
        layer.fromState.resize(layer.states.size());
        for (const AnimatorTransition& t : def.transitions) {
            BoundTransition bt;
            bt.to = layer.stateIndex(t.to);
            // A negative or NaN exit time counts as none. If the transition has no conditions
            // either, the usable test below drops it.
            bt.hasExitTime = t.hasExitTime && t.exitTime >= 0;
            bt.exitTime = t.exitTime;
            bt.toSelf = t.canTransitionToSelf;
            // A zero, negative or non-finite duration becomes 0, which fire() treats as a cut
            // without a crossfade.
            bt.duration = t.duration > 0 && std::isfinite(t.duration) ? durationNanos(t.duration) : 0;
            // With neither conditions nor an exit time, ready() would hold at once and the
            // transition would fire in the first frame of its source state.
            bool usable = bt.to >= 0 && (!t.conditions.empty() || bt.hasExitTime);
            for (const AnimatorCondition& cond : t.conditions) {
                int pi = paramIndex(cond.param);
                // The loop carries on after a bad condition and may store -1 as its parameter, but
                // the whole transition is then dropped. That is why ready() and fire() can index
                // params without checking.
                if (pi < 0 || !conditionFits(params[static_cast<size_t>(pi)].def.type, cond.mode)) usable = false;
                bt.conditions.push_back({pi, cond.mode, cond.threshold});
            }
            if (!usable) continue;
            if (isAnyStateName(t.from)) {
                // From the any-state an exit time alone is not enough: at least one condition is
                // required.
                if (!t.conditions.empty()) layer.fromAny.push_back(bt);
            } else if (int from = layer.stateIndex(t.from); from >= 0) {
                // A transition whose source state is unknown to the layer matches neither branch
                // and is left out.
                layer.fromState[static_cast<size_t>(from)].push_back(bt);
            }
        }
        auto waits = [](const std::vector<BoundTransition>& ts) {
            return std::any_of(ts.begin(), ts.end(), [](const BoundTransition& t) { return t.hasExitTime; });
        };
        // Any-state transitions can leave every state, so one with an exit time makes all states
        // of the layer timed. For example, with no timed any-state transition and one timed
        // transition out of state 0 of two, the result is 1, 0.
        for (const auto& own : layer.fromState) layer.timed.push_back(waits(layer.fromAny) || waits(own));
        // No layer is skipped, even one without states, so layer numbers agree with the
        // controller's.
        layers.push_back(std::move(layer));
    }
    // Has to come last, as it walks the params and layers just filled.
    resetToDefaults();
}

// Counts as a parameter change even if every value was already at its default, so no layer goes on
// skipping its transitions because of an earlier look.
void Animator::resetToDefaults() const {
    paramsChanged();
    for (ParameterSlot& p : params) {
        p.boolValue = p.def.defaultBool;
        p.floatValue = p.def.defaultFloat;
        p.intValue = p.def.defaultInt;
    }
    for (BoundLayer& l : layers) {
        l.state = l.defaultState;
        l.elapsed = 0;
        l.weight = l.defaultWeight;
        l.previous = -1;
        l.fadeLeft = 0;
    }
}

// Unlike ensureBound(), this binds unconditionally, so it also picks up edits made inside the
// controller already in use.
void Animator::rebind() { bind(); }

// Shared by the typed setters and getters: finds a parameter by name and insists on an accepted
// type. On failure it warns once and returns null, which setters treat as nothing to do and
// getters as false or 0. The pointer leads into params and holds until the next bind().
Animator::ParameterSlot* Animator::slot(const std::string& name, std::initializer_list<AnimatorParameterType> accepted,
                                        const char* use) const {
    ensureBound();
    if (!controller) {
        warnOnce("no-controller", "no controller assigned, parameter " + inQuotes(name) + " ignored");
        return nullptr;
    }
    // Parameters are set by name every frame (a follower's "Confidence"), and a controller may have
    // dozens: looked up by name, not walked.
    if (auto it = paramSlots.find(name); it != paramSlots.end()) {
        ParameterSlot& p = params[it->second];
        if (std::find(accepted.begin(), accepted.end(), p.def.type) != accepted.end()) return &p;
        // The calling method's name is part of the key, so setBool and getFloat misused on one
        // parameter are reported separately.
        warnOnce(std::string("type:") + use + ":" + name,
                 std::string(use) + " on parameter " + inQuotes(name) + ", which is a " + enumName(p.def.type));
        return nullptr;
    }
    warnOnce("param:" + name, "no parameter " + inQuotes(name) + " in controller " + controllerName());
    return nullptr;
}

void Animator::setTrigger(const std::string& name) {
    if (auto* p = slot(name, {AnimatorParameterType::Trigger}, "setTrigger")) {
        // Setting a trigger that is already set does not make the layers look at their transitions
        // again, though it is still recorded.
        if (!p->boolValue) paramsChanged();
        p->boolValue = true;
        if (recording()) record({{"trigger", name}});
    }
}

// Looks the system up without assuming it exists; no system means no recording.
bool Animator::recording() const {
    auto* system = world().findSystem<AnimatorSystem>();
    return system && system->recordEvents;
}

void Animator::record(Json fields) const {
    Json line = {{"path", object().path()}};
    line.update(fields);
    world().system<Platform>().events().add("anim", std::move(line));
}

void Animator::resetTrigger(const std::string& name) {
    if (auto* p = slot(name, {AnimatorParameterType::Trigger}, "resetTrigger")) {
        if (p->boolValue) paramsChanged();
        p->boolValue = false;
    }
}

void Animator::setBool(const std::string& name, bool value) {
    if (auto* p = slot(name, {AnimatorParameterType::Bool}, "setBool")) {
        // The comparison must come before the assignment. Writing the same value every frame then
        // leaves the generation alone, and quiet layers keep skipping their transitions.
        if (p->boolValue != value) paramsChanged();
        p->boolValue = value;
        if (recording()) record({{"set", name}, {"value", value}});
    }
}

bool Animator::getBool(const std::string& name) const {
    auto* p = slot(name, {AnimatorParameterType::Bool, AnimatorParameterType::Trigger}, "getBool");
    return p && p->boolValue;
}

void Animator::setFloat(const std::string& name, float value) {
    if (auto* p = slot(name, {AnimatorParameterType::Float}, "setFloat")) {
        // Compares bits, not numbers: a NaN set every frame equals itself here and counts as
        // unchanged, while going from 0.0 to -0.0 counts as a change.
        if (std::memcmp(&p->floatValue, &value, sizeof value) != 0) paramsChanged();
        p->floatValue = value;
    }
}

float Animator::getFloat(const std::string& name) const {
    auto* p = slot(name, {AnimatorParameterType::Float}, "getFloat");
    return p ? p->floatValue : 0.0f;
}

void Animator::setInteger(const std::string& name, int value) {
    if (auto* p = slot(name, {AnimatorParameterType::Int}, "setInteger")) {
        if (p->intValue != value) paramsChanged();
        p->intValue = value;
    }
}

int Animator::getInteger(const std::string& name) const {
    auto* p = slot(name, {AnimatorParameterType::Int}, "getInteger");
    return p ? p->intValue : 0;
}

// Asks without warning, so a caller can probe for an optional parameter, which slot() would
// report.
bool Animator::hasParameter(const std::string& name) const {
    ensureBound();
    return paramSlots.count(name) > 0;
}

// Returns a pointer into layers, good until the next bind(), or null after a warning. Without a
// controller one warning covers every index; with one, each bad index is reported once.
Animator::BoundLayer* Animator::layerAt(int layer) const {
    ensureBound();
    if (layer >= 0 && layer < static_cast<int>(layers.size())) return &layers[static_cast<size_t>(layer)];
    if (!controller)
        warnOnce("no-controller-layer", "no controller assigned, so there is no layer " + std::to_string(layer));
    else
        warnOnce("layer:" + std::to_string(layer), "no layer " + std::to_string(layer) + " in controller " +
                                                       controllerName() + " (it has " + std::to_string(layers.size()) +
                                                       ")");
    return nullptr;
}

void Animator::play(const std::string& stateName, int layer, float normalizedTime) {
    // Negative, NaN and infinite start times all become 0. Values above 1 are kept.
    double start = std::isfinite(normalizedTime) ? std::max(0.0, static_cast<double>(normalizedTime)) : 0.0;
    // The state must be set before the time, because stateLength() reads the current state.
    // Starting a 2 s state at 0.25 sets elapsed to 500,000,000 ns.
    auto enter = [start](BoundLayer& l, int s) {
        l.state = s;
        l.elapsed = static_cast<Nanos>(std::llround(start * static_cast<double>(l.stateLength())));
    };
    if (layer >= 0) {
        BoundLayer* l = layerAt(layer);
        if (!l) return;
        int s = l->stateIndex(stateName);
        if (s < 0) {
            warnOnce("state:" + l->name + ":" + stateName,
                     "no state " + inQuotes(stateName) + " in layer " + inQuotes(l->name) + " to play");
            return;
        }
        enter(*l, s);
        if (recording()) record({{"state", stateName}});
        return;
    }
    // This path does not go through layerAt(), so it has to bind for itself.
    ensureBound();
    bool found = false;
    for (BoundLayer& l : layers) {
        int s = l.stateIndex(stateName);
        if (s < 0) continue;
        enter(l, s);
        found = true;
    }
    // One event is written however many layers switched.
    if (found && recording()) record({{"state", stateName}});
    if (!found)
        warnOnce("state:" + stateName,
                 "no state " + inQuotes(stateName) + " in any layer of controller " + controllerName() + " to play");
}

std::string Animator::currentStateName(int layer) const {
    const BoundLayer* l = layerAt(layer);
    if (!l || l->state < 0) return std::string();
    return l->states[static_cast<size_t>(l->state)].name;
}

bool Animator::isInState(int layer, const std::string& stateName) const {
    const BoundLayer* l = layerAt(layer);
    if (!l) return false;
    int s = l->stateIndex(stateName);
    if (s < 0) {
        // Asking about a state that does not exist is a typo, not a "no".
        warnOnce("state:" + l->name + ":" + stateName,
                 "no state " + inQuotes(stateName) + " in layer " + inQuotes(l->name));
        return false;
    }
    // Both sides are indices into the layer's filtered states, where names are unique, so
    // comparing them is the same as comparing names.
    return l->state == s;
}

float Animator::normalizedTime(int layer) const {
    const BoundLayer* l = layerAt(layer);
    return l ? static_cast<float>(l->normalized()) : 0.0f;
}

int Animator::layerCount() const {
    ensureBound();
    return static_cast<int>(layers.size());
}

int Animator::layerIndex(const std::string& name) const {
    ensureBound();
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == name) return static_cast<int>(i);
    return -1;
}

void Animator::setLayerWeight(int layer, float weight) {
    // A weight that is NaN or infinite leaves the old one in place.
    if (BoundLayer* l = layerAt(layer)) l->weight = std::isfinite(weight) ? clamp01(weight) : l->weight;
}

float Animator::getLayerWeight(int layer) const {
    const BoundLayer* l = layerAt(layer);
    return l ? l->weight : 0.0f;
}

Json Animator::snapshot() const {
    ensureBound();
    Json out = Json::object();
    // Without a controller the entry is a JSON null, which keeps it apart from a controller with
    // an empty name.
    out["controller"] = controller ? Json(controller->name) : Json();
    Json ls = Json::array();
    for (const BoundLayer& l : layers)
        ls.push_back({{"name", l.name},
                      {"state", l.state >= 0 ? l.states[static_cast<size_t>(l.state)].name : std::string()},
                      {"normalizedTime", l.normalized()},
                      {"weight", l.weight}});
    out["layers"] = ls;
    Json ps = Json::object();
    for (const ParameterSlot& p : params) {
        switch (p.def.type) {
            case AnimatorParameterType::Trigger:
            case AnimatorParameterType::Bool:
                ps[p.def.name] = p.boolValue;
                break;
            case AnimatorParameterType::Float:
                ps[p.def.name] = p.floatValue;
                break;
            case AnimatorParameterType::Int:
                ps[p.def.name] = p.intValue;
                break;
        }
    }
    out["parameters"] = ps;
    return out;
}

bool Animator::ready(const BoundTransition& t, const BoundLayer&, double normalized) const {
    // The time is not wrapped, so an exit time of 0.9 is met from 0.9 onwards, at 1.2 as well, and
    // not just near the end of each loop.
    if (t.hasExitTime && normalized < static_cast<double>(t.exitTime)) return false;
    for (const BoundCondition& c : t.conditions) {
        const ParameterSlot& p = params[static_cast<size_t>(c.param)];
        bool isInt = p.def.type == AnimatorParameterType::Int;
        // Greater and Less share this number for both types, with ints converted to float. Both
        // are strict: a value of 3 against a threshold of 3 satisfies neither.
        float number = isInt ? static_cast<float>(p.intValue) : p.floatValue;
        bool holds = false;
        switch (c.mode) {
            case AnimatorConditionMode::Trigger:
            case AnimatorConditionMode::True:
                holds = p.boolValue;
                break;
            case AnimatorConditionMode::False:
                holds = !p.boolValue;
                break;
            case AnimatorConditionMode::Greater:
                holds = number > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                holds = number < c.threshold;
                break;
            case AnimatorConditionMode::Equals:
                // The threshold is stored as a float and rounded to the nearest whole number,
                // halves away from zero, so 2.5 compares as 3.
                holds = p.intValue == static_cast<int>(std::lround(c.threshold));
                break;
            case AnimatorConditionMode::NotEqual:
                holds = p.intValue != static_cast<int>(std::lround(c.threshold));
                break;
        }
        if (!holds) return false;
    }
    return true;
}

// Resets just the triggers this transition tests. Layers are stepped in order, so a trigger used
// by one layer is no longer set for the layers after it in the same frame.
void Animator::fire(const BoundTransition& t, BoundLayer& layer) {
    for (const BoundCondition& c : t.conditions) {
        ParameterSlot& p = params[static_cast<size_t>(c.param)];
        if (p.def.type == AnimatorParameterType::Trigger && p.boolValue) {
            p.boolValue = false;
            // Clearing a trigger is a parameter change too, so layers that had gone quiet look at
            // their transitions again.
            paramsChanged();
        }
    }
    // The old state and its clock must be saved before they are overwritten below. A transition
    // without duration has nothing to blend, so previous is -1.
    layer.previous = t.duration > 0 ? layer.state : -1;
    layer.previousElapsed = layer.elapsed;
    layer.fadeTotal = layer.fadeLeft = t.duration;
    layer.state = t.to;
    // The new state starts at exactly 0: time by which the old one ran past its exit time is not
    // carried over.
    layer.elapsed = 0;
}

void Animator::advance(Nanos scaledDelta) {
    ensureBound();
    // speed is a public field that can change without notice, so it is compared each frame.
    // Comparing bits keeps a NaN from forcing the rate to be worked out every time.
    if (!rateKnown || std::memcmp(&rateFor, &speed, sizeof speed) != 0) {
        rateKnown = true;
        rateFor = speed;
        speedRate = designerRate(speed);
    }
    double rate = speedRate;
    for (BoundLayer& layer : layers) {
        if (layer.state < 0) continue;
        double stateRate = rate * layer.rates[static_cast<size_t>(layer.state)];
        // The rounded step is reused while the frame time and the combined rate stay the same.
        // With an animator speed of 1.5 and a state speed of 0.5 the rate is 0.75, so a 20 ms
        // frame moves the clock 15 ms.
        if (scaledDelta != layer.stepFor || std::memcmp(&stateRate, &layer.stepRate, sizeof stateRate) != 0) {
            layer.stepFor = scaledDelta;
            layer.stepRate = stateRate;
            layer.step = static_cast<Nanos>(std::llround(static_cast<double>(scaledDelta) * stateRate));
        }
        Nanos step = layer.step;
        double before = layer.normalized();
        // A negative speed runs the clock backwards, and it stops at 0.
        layer.elapsed = std::max<Nanos>(0, layer.elapsed + step);
        double now = layer.normalized();
        // Runs before the transitions are looked at, while layer.state is still the state the step
        // belongs to. Events passed in the frame that leaves a state therefore still fire.
        noteEvents(layer, before, now);
        if (layer.fadeLeft > 0) {
            // The fade counts game time without the speeds, so a 0.25 s crossfade takes 0.25 s
            // even at speed 2. A negative frame time does not lengthen it.
            layer.fadeLeft = std::max<Nanos>(0, layer.fadeLeft - std::max<Nanos>(0, scaledDelta));
            layer.previousElapsed = std::max<Nanos>(0, layer.previousElapsed + step);
            if (layer.fadeLeft == 0) layer.previous = -1;
        }

        // At most one transition per layer and frame; the any-state goes first, then the
        // current state's own, each in the order the controller lists them.
        size_t state = static_cast<size_t>(layer.state);
        // With no exit time in play, the outcome depends on the state and the parameters alone, so
        // an earlier fruitless look still stands. A new layer has quietState -1 and cannot match,
        // which guarantees a first look.
        if (layer.quietState == layer.state && layer.quietParams == paramGeneration && !layer.timed[state]) continue;
        const BoundTransition* chosen = nullptr;
        for (const BoundTransition& t : layer.fromAny) {
            if (t.to == layer.state && !t.toSelf) continue;
            if (ready(t, layer, now)) {
                chosen = &t;
                break;
            }
        }
        if (!chosen)
            for (const BoundTransition& t : layer.fromState[static_cast<size_t>(layer.state)])
                if (ready(t, layer, now)) {
                    chosen = &t;
                    break;
                }
        if (chosen) {
            fire(*chosen, layer);
        } else {
            // Noted only when nothing fired. After a transition the new state gets its own look in
            // the next frame.
            layer.quietState = layer.state;
            layer.quietParams = paramGeneration;
        }
    }
    // Called once all layers have stepped and switched, so the clips are applied for the states
    // this frame ends in.
    applyClips();
}

// Swapping empties the list before the caller handles any name, so events that fire meanwhile are
// kept for the next call.
std::vector<std::string> Animator::takeFiredEvents() {
    std::vector<std::string> out;
    out.swap(fired);
    return out;
}

// An event fires in the frame whose step passes its time: once for a state that plays once, once
// a cycle for a looping one; an event at 0 fires in the first frame of the state.
void Animator::noteEvents(const BoundLayer& layer, double from, double to) {
    const AnimatorState& s = layer.states[static_cast<size_t>(layer.state)];
    const AnimationClip* clip = s.clip.get();
    // A clock that stood still or ran backwards passes no events.
    if (!clip || to <= from) return;
    for (const ClipEvent& e : clip->events) {
        double at = e.time;
        bool passes;
        // A looping state compares whole cycles counted from the event's time. For an event at
        // 0.3, a step from 1.2 to 1.4 goes from floor(0.9) = 0 to floor(1.1) = 1 and fires; a step
        // across several cycles fires it once. The other case includes the step's end but not its
        // start, so an event exactly on a frame boundary does not fire twice. An event at 0 needs
        // its own test in both.
        if (s.loop)
            passes = std::floor(to - at) > std::floor(from - at) || (at == 0 && from == 0);
        else
            passes = (from < at && at <= to) || (at == 0 && from == 0);
        if (passes) fired.push_back(e.name);
    }
}

// Starting from the current clock keeps the first step from including all the time before the
// system existed.
AnimatorSystem::AnimatorSystem(World& world) : world(world), lastFrame(world.time().scaledNanos()) {}

void AnimatorSystem::add(Animator* animator) { animators.push_back({Ref<Animator>(animator), animator}); }

void AnimatorSystem::afterRoutines() {
    Nanos now = world.time().scaledNanos();
    Nanos dt = now - lastFrame;
    // Updated even if no animator is active, so one that was disabled for a while resumes where it
    // stopped instead of jumping ahead.
    lastFrame = now;
    for (size_t i = 0; i < animators.size(); ++i) {
        Animator* a = animators[i].animator.get();
        if (a && a->isActiveAndEnabled()) a->advance(dt);
    }
    // Events go out once every animator has moved on, so a listener that plays another animator
    // sees it as it is this frame; listeners may destroy anything, so each target is checked anew.
    for (size_t i = 0; i < animators.size(); ++i) {
        if (Animator* quiet = animators[i].animator.get(); !quiet || !quiet->hasFiredEvents()) continue;
        // A copy of the reference, not a reference into the list: a listener may create an
        // animator, and add() can then move the list's storage. The loop goes by index for the
        // same reason.
        Ref<Animator> a = animators[i].animator;
        // The names were moved out of the animator, so the list outlives it if a listener destroys
        // it, and the check inside ends the loop.
        for (const std::string& name : a->takeFiredEvents()) {
            if (!a) break;
            // Listeners are gathered before any is called, because a callback may add or remove
            // components while the object's own list would be walked.
            std::vector<Ref<Component>> listeners;
            for (const auto& c : a->object().allComponents())
                if (dynamic_cast<ClipEventListener*>(c.get())) listeners.emplace_back(c.get());
            for (const Ref<Component>& c : listeners)
                if (c && c->isActiveAndEnabled()) dynamic_cast<ClipEventListener*>(c.get())->onClipEvent(name);
        }
    }
    // Entries whose animator died are removed after both loops, so the indices above are not
    // shifted by it.
    std::erase_if(animators, [](const Entry& e) { return !e.animator; });
}

// Receives components of every kind; one that is not a listed animator matches no key and changes
// nothing.
void AnimatorSystem::componentGone(Component* c) {
    std::erase_if(animators, [c](const Entry& e) { return e.key == c; });
}

void registerAnimationTypes(TypeRegistry& types) {
    types.add<Animator>("Animator");
    types.addAsset<AnimatorController>();
    types.addAsset<AnimationClip>();
}

}  // namespace engine
