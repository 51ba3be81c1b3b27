// Animator controllers: designer-made state machines with named states per layer, driven by
// parameters the game sets, and the Animator component that runs one of them every frame. A state
// is its name, its length and its own clock, which is all the game logic looks at; a state may
// also play a clip (engine/AnimationClip.h) that moves the animator's child parts, sampled the same
// way headless and in the window, and whose events reach the components of the animator's object.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/AnimationClip.h"
#include "engine/Asset.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Reflect.h"
#include "engine/World.h"

namespace engine {

enum class AnimatorParameterType { Trigger, Bool, Float, Int };

template <>
struct EnumNames<AnimatorParameterType> {
    static const std::vector<std::pair<AnimatorParameterType, const char*>>& list();
};

// Trigger needs a Trigger parameter, True/False a Bool, Greater/Less a Float or Int, Equals and
// NotEqual an Int (floats are never compared for equality).
enum class AnimatorConditionMode { Trigger, True, False, Greater, Less, Equals, NotEqual };

template <>
struct EnumNames<AnimatorConditionMode> {
    static const std::vector<std::pair<AnimatorConditionMode, const char*>>& list();
};

// Members without a default carry {} so code can build controllers with designated initializers
// under -Wextra.
struct AnimatorParameter {
    std::string name{};
    AnimatorParameterType type = AnimatorParameterType::Float;
    // Content writes one "default", read as the parameter's own type.
    bool defaultBool = false;
    float defaultFloat = 0;
    int defaultInt = 0;

    void reflect(Reflector& r);
};

struct AnimatorCondition {
    std::string param{};
    AnimatorConditionMode mode = AnimatorConditionMode::Trigger;
    float threshold = 0;

    void reflect(Reflector& r);
};

struct AnimatorState {
    std::string name{};
    float length = 1;  // seconds of the clip at speed 1
    bool loop = false;
    float speed = 1;
    Ref<AnimationClip> clip{};  // none: the state moves nothing

    void reflect(Reflector& r);
};

// "from" is a state of the same layer or the any-state ("Any" or "Any State").
struct AnimatorTransition {
    std::string from{};
    std::string to{};
    std::vector<AnimatorCondition> conditions{};
    // Content that gives "exitTime" without "hasExitTime" means the exit time to count.
    bool hasExitTime = false;
    float exitTime = 1;  // normalized time of the source state
    // Crossfade seconds: the state switches at once for the game, the clips blend over this time.
    float duration = 0;
    // Off by default so an any-state transition does not restart the state it leads to every frame.
    bool canTransitionToSelf = false;

    void reflect(Reflector& r);
};

struct AnimatorLayer {
    std::string name{};
    float weight = 1;
    std::vector<AnimatorState> states{};
    std::string defaultState{};  // empty: the first state
    std::vector<AnimatorTransition> transitions{};

    void reflect(Reflector& r);
};

inline constexpr const char* kAnyState = "Any State";
bool isAnyStateName(const std::string& name);

class AnimatorController : public AssetObject {
public:
    static constexpr const char* kAssetKind = "AnimatorController";
    const char* kind() const override { return kAssetKind; }

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    // Reading from content also reports every problem() through the context.
    void reflect(Reflector& r) override;

    // One readable line per mistake: unknown states or parameters, conditions that do not fit
    // their parameter, transitions that could never fire. Animators skip the broken parts.
    std::vector<std::string> problems() const;

    const AnimatorParameter* findParameter(const std::string& name) const;
    int findLayer(const std::string& name) const;
};

class Animator : public Component, public PoseSource {
public:
    Ref<AnimatorController> controller;
    bool applyRootMotion = false;  // no clips headless, so no root motion; kept for content
    float speed = 1;

    // A trigger stays set until a transition that uses it fires or it is reset.
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    void setBool(const std::string& name, bool value);
    // Also reads whether a trigger is set.
    bool getBool(const std::string& name) const;
    void setFloat(const std::string& name, float value);
    float getFloat(const std::string& name) const;
    void setInteger(const std::string& name, int value);
    int getInteger(const std::string& name) const;
    bool hasParameter(const std::string& name) const;

    // layer -1: every layer that has a state of that name. The switch is immediate.
    void play(const std::string& stateName, int layer = -1, float normalizedTime = 0);
    // Empty when the layer does not exist or there is no controller.
    std::string currentStateName(int layer) const;
    bool isInState(int layer, const std::string& stateName) const;
    // Time in the current state over its length; it keeps counting past 1 (2.5: half-way
    // through the third loop, or long finished for a state that does not loop).
    float normalizedTime(int layer) const;

    int layerCount() const;
    int layerIndex(const std::string& name) const;  // -1 when missing
    void setLayerWeight(int layer, float weight);   // clamped to 0..1
    float getLayerWeight(int layer) const;

    // Reads the controller afresh: default states at time 0, default parameter values, default
    // layer weights. Assigning another controller does the same on next use.
    void rebind();

    // Controller, per-layer state, time and weight, and every parameter value, for dumps.
    Json snapshot() const;

    // One frame of evaluation with `scaledDelta` of game time; AnimatorSystem calls it. The clips
    // of the states it ends in are applied to the parts they move.
    void advance(Nanos scaledDelta);
    // The clip events passed since the last call, in the order they fired.
    std::vector<std::string> takeFiredEvents();
    bool hasFiredEvents() const { return !fired.empty(); }

    void reflect(Reflector& r) override;
    void awake() override;
    ~Animator() override;

    // A part nothing else follows (no children, no watchers) gets its pose when it is first read or
    // set, worked out from the clip times of the frame that last evaluated: the same numbers an
    // eager write would have left, without the work for parts nobody looks at.
    void settlePose(Transform& t) override;

protected:
    void onRelease() override;

private:
    struct BoundCondition {
        int param = -1;
        AnimatorConditionMode mode = AnimatorConditionMode::Trigger;
        float threshold = 0;
    };
    struct BoundTransition {
        int to = -1;
        std::vector<BoundCondition> conditions;
        bool hasExitTime = false;
        float exitTime = 1;
        bool toSelf = false;
        Nanos duration = 0;
    };
    struct BoundLayer {
        std::string name;
        std::vector<AnimatorState> states;
        int defaultState = -1;
        float defaultWeight = 1;
        std::vector<BoundTransition> fromAny;
        std::vector<std::vector<BoundTransition>> fromState;
        int state = -1;
        Nanos elapsed = 0;  // in the current state, at its speed; whole nanoseconds so exit times land exactly
        float weight = 1;
        // The state left by the last transition, still blending out of the clips for `fadeLeft`.
        int previous = -1;
        Nanos previousElapsed = 0, fadeTotal = 0, fadeLeft = 0;
        // Per state, worked out when bound: its length and its speed as a rate.
        std::vector<Nanos> lengths;
        std::vector<double> rates;
        // The clock's last step, kept while the frame time and the rate stay the same.
        Nanos stepFor = -1;
        double stepRate = 0;
        Nanos step = 0;
        // Per state: whether a transition that may leave it waits for an exit time. A state
        // without one can only be left once a parameter changes, so the transitions are not
        // looked at again while the state and the parameters stay as they were at the last look.
        std::vector<char> timed;
        int quietState = -1;
        uint64_t quietParams = 0;
        int stateIndex(const std::string& name) const;
        Nanos stateLength() const;
        Nanos lengthOf(int s) const;
        double normalized() const;
    };
    // One animated value of a part: where it rests, and for each layer's states which track of
    // their clip drives it.
    struct Channel {
        Ref<Object> target;
        ClipProperty property = ClipProperty::Position;
        std::string shape;
        int slot = 0;
        int count = 3;
        float rest[4] = {0, 0, 0, 0};
        float written[4] = {0, 0, 0, 0};  // what was last put on the part; a part at rest is left alone
        // The part's own value (a rotation as its quaternion) right after the animator last put one on
        // it: while the part still holds it, nobody else has moved the part since.
        float held[4] = {0, 0, 0, 0};
        bool heldKnown = false;
        bool owed = false;  // this frame's value is not on the part yet
        bool pick = false;  // evaluated in the pass under way
    };
    // A layer's clip times at the last evaluation, kept so that an owed pose is worked out later
    // from the same numbers.
    struct PosedLayer {
        int state = -1, previous = -1;
        float at = 0, previousAt = 0;
        float weight = 0;
        float fade = 0;  // how far the crossfade from `previous` has come
        bool fading = false;
    };
    struct TrackBinding {
        TrackSampler sampler;
        int channel = -1;
    };
    struct ParameterSlot {
        AnimatorParameter def;
        bool boolValue = false;
        float floatValue = 0;
        int intValue = 0;
    };

    // A parameter took another value: transitions may fire that could not before.
    void paramsChanged() const { ++paramGeneration; }
    void ensureBound() const;
    void bind() const;
    void resetToDefaults() const;
    ParameterSlot* slot(const std::string& name, std::initializer_list<AnimatorParameterType> accepted,
                        const char* use) const;
    BoundLayer* layerAt(int layer) const;
    // `normalized`: the layer's normalized time this frame.
    bool ready(const BoundTransition& t, const BoundLayer& layer, double normalized) const;
    void fire(const BoundTransition& t, BoundLayer& layer);
    void warnOnce(const std::string& key, const std::string& text) const;
    // Whether the animator system records "anim" platform events; asked first so that a game that
    // does not record builds no event lines for the parameters it sets every frame.
    bool recording() const;
    void record(Json fields) const;
    std::string controllerName() const;
    void bindChannels();
    void readChannel(Channel& c, float* out) const;
    void writeChannel(Channel& c, const float* value);
    void sampleState(size_t layer, int state, float at, float* values, SegmentEase& shared);
    void evaluatePicked();
    bool mayDefer(const Channel& c, const Transform& t) const;
    static void holdPart(Channel& c, const Transform& t);
    void settleOwed();
    void forgiveOwed();
    void applyClips();
    void noteEvents(const BoundLayer& layer, double from, double to);

    // Bound lazily so that fields set after awake, and getters on a const animator, see the
    // controller that is assigned now.
    mutable Ref<AnimatorController> boundController;
    mutable bool bound = false;
    mutable std::vector<BoundLayer> layers;
    mutable std::vector<ParameterSlot> params;
    mutable std::unordered_map<std::string, size_t> paramSlots;  // by name, into params
    mutable uint64_t paramGeneration = 1;
    mutable std::set<std::string> warned;
    // The animator's speed as a rate, kept while the speed stays the same.
    bool rateKnown = false;
    float rateFor = 0;
    double speedRate = 0;
    bool registered = false;
    bool channelsBound = false;
    std::vector<Channel> channels;
    std::vector<float> restValues;  // the channels' rests, four numbers each
    // [layer][state]: the tracks of that state's clip and the channel each drives.
    std::vector<std::vector<std::vector<TrackBinding>>> stateTracks;
    std::vector<float> blended, fromValues, toValues;  // as many as restValues, reused each evaluation
    std::vector<PosedLayer> posed;
    std::vector<std::string> fired;
};

// Evaluates every shown, enabled animator once a frame, after the routines, so that parameters
// set in update hooks and routines take effect in the same frame. Then it hands each animator's
// clip events to the ClipEventListener components of its object.
class AnimatorSystem : public WorldSystem {
public:
    explicit AnimatorSystem(World& world);
    // When on, every trigger set, bool set and state played is written to the platform's event
    // log as an "anim" event (path of the animator's object, then what was done), so transcripts
    // can follow cinematics in order. Off by default: a game that plays records nothing.
    bool recordEvents = false;
    // Off: every clip pose goes on its part in the frame it is worked out, whether anyone reads the
    // part or not (what deferring must come out the same as; tests compare the two).
    bool deferPoses = true;
    void add(Animator* animator);
    void afterRoutines() override;
    void componentGone(Component* c) override;

private:
    struct Entry {
        Ref<Animator> animator;
        const Component* key;  // compared by address only: componentGone sees a half-torn object
    };
    World& world;
    std::vector<Entry> animators;
    Nanos lastFrame = 0;  // scaled clock at the previous evaluation
};

void registerAnimationTypes(TypeRegistry& types);

}  // namespace engine
