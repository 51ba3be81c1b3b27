// Animator controllers as content: the fields of parameters, conditions, states, transitions and
// layers, and the checks that name every mistake in them.
#include <algorithm>

#include "engine/Animator.h"
#include "engine/AnimatorDetail.h"

namespace engine {

using detail::conditionFits;
using detail::inQuotes;

// Reads and writes the pieces of an animator controller through a Reflector and cross-checks the
// whole once it has been read. Control ends up in AnimatorController::reflect, which fills
// parameters and layers, then hands each string from problems() to the context as an error. The
// checks wait until then because transitions refer to states and parameters by name, and those
// names can be looked up only when the lists are complete. problems() changes nothing and keeps
// going after a mistake, so one read reports them together. conditionFits decides which modes suit
// which parameter type, and the tables pair enum values with their text.
const std::vector<std::pair<AnimatorParameterType, const char*>>& EnumNames<AnimatorParameterType>::list() {
    static const std::vector<std::pair<AnimatorParameterType, const char*>> names = {
        {AnimatorParameterType::Trigger, "Trigger"},
        {AnimatorParameterType::Bool, "Bool"},
        {AnimatorParameterType::Float, "Float"},
        {AnimatorParameterType::Int, "Int"},
    };
    return names;
}

const std::vector<std::pair<AnimatorConditionMode, const char*>>& EnumNames<AnimatorConditionMode>::list() {
    static const std::vector<std::pair<AnimatorConditionMode, const char*>> names = {
        {AnimatorConditionMode::Trigger, "Trigger"},   {AnimatorConditionMode::True, "True"},
        {AnimatorConditionMode::False, "False"},       {AnimatorConditionMode::Greater, "Greater"},
        {AnimatorConditionMode::Less, "Less"},         {AnimatorConditionMode::Equals, "Equals"},
        {AnimatorConditionMode::NotEqual, "NotEqual"},
    };
    return names;
}

// Float takes only Greater and Less, while Int also takes Equals and NotEqual, so an exact
// comparison is refused on a Float. With no default label, a mode value outside the enumerators
// falls through to false.
bool detail::conditionFits(AnimatorParameterType type, AnimatorConditionMode mode) {
    switch (mode) {
        case AnimatorConditionMode::Trigger:
            return type == AnimatorParameterType::Trigger;
        case AnimatorConditionMode::True:
        case AnimatorConditionMode::False:
            return type == AnimatorParameterType::Bool;
        case AnimatorConditionMode::Greater:
        case AnimatorConditionMode::Less:
            return type == AnimatorParameterType::Float || type == AnimatorParameterType::Int;
        case AnimatorConditionMode::Equals:
        case AnimatorConditionMode::NotEqual:
            return type == AnimatorParameterType::Int;
    }
    return false;
}

namespace {

bool hasState(const AnimatorLayer& layer, const std::string& name) {
    return std::any_of(layer.states.begin(), layer.states.end(),
                       [&](const AnimatorState& s) { return s.name == name; });
}

}  // namespace

// problems() relies on this twice: to refuse a state with either spelling, and to let a transition
// leave from it without looking for a state of that name.
bool isAnyStateName(const std::string& name) { return name == "Any" || name == kAnyState; }

void AnimatorParameter::reflect(Reflector& r) {
    r.field("name", name);
    r.field("type", type);
    // The type is read first, so the default is read as that type.
    switch (type) {
        // A trigger shares defaultBool with Bool. Whichever case runs, the key is "default", so a
        // new type needs a case here or its default is neither read nor written.
        case AnimatorParameterType::Trigger:
        case AnimatorParameterType::Bool:
            r.field("default", defaultBool);
            break;
        case AnimatorParameterType::Float:
            r.field("default", defaultFloat);
            break;
        case AnimatorParameterType::Int:
            r.field("default", defaultInt);
            break;
    }
}

void AnimatorCondition::reflect(Reflector& r) {
    r.field("param", param);
    r.field("mode", mode);
    r.field("threshold", threshold);
}

void AnimatorState::reflect(Reflector& r) {
    r.field("name", name);
    r.field("length", length);
    r.field("loop", loop);
    r.field("speed", speed);
    r.field("clip", clip);
}

void AnimatorTransition::reflect(Reflector& r) {
    r.field("from", from);
    r.field("to", to);
    r.field("conditions", conditions);
    r.field("hasExitTime", hasExitTime);
    r.field("exitTime", exitTime);
    r.field("duration", duration);
    r.field("canTransitionToSelf", canTransitionToSelf);
    // An exit time given without its flag turns the flag on: content with only exitTime 0.9 ends
    // with hasExitTime true, while an explicit hasExitTime of false beside it stays false. This
    // must follow the field calls above, since it looks at which names they found.
    if (r.currentMode() == Reflector::Mode::Read) {
        auto& read = r.fieldsRead();
        bool gaveExitTime = std::find(read.begin(), read.end(), "exitTime") != read.end();
        bool gaveFlag = std::find(read.begin(), read.end(), "hasExitTime") != read.end();
        if (gaveExitTime && !gaveFlag) hasExitTime = true;
    }
}

void AnimatorLayer::reflect(Reflector& r) {
    r.field("name", name);
    r.field("weight", weight);
    r.field("states", states);
    r.field("defaultState", defaultState);
    r.field("transitions", transitions);
}

void AnimatorController::reflect(Reflector& r) {
    r.field("parameters", parameters);
    r.field("layers", layers);
    // Only a read is checked, so writing out a controller with mistakes reports nothing. Both
    // lists must be filled first, because the checks on layers look up parameters.
    if (r.currentMode() == Reflector::Mode::Read)
        for (const std::string& p : problems()) r.context().error(p);
}

// Gives the first match, or null if there is none. The pointer leads into the parameters vector,
// so adding or removing parameters can leave it dangling.
const AnimatorParameter* AnimatorController::findParameter(const std::string& name) const {
    for (auto& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// Returns the index of the first layer with this name, or -1, which callers must test before
// indexing.
int AnimatorController::findLayer(const std::string& name) const {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == name) return static_cast<int>(i);
    return -1;
}

// Each message starts with a path built up level by level, such as layers[0].transitions[2] (Idle
// -> Run).conditions[1], so it can be traced to its place in the content. An empty result means
// that no check failed.
std::vector<std::string> AnimatorController::problems() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string at = "parameters[" + std::to_string(i) + "]";
        if (parameters[i].name.empty()) out.push_back(at + ": a parameter needs a name");
        // Looking only at earlier entries puts the complaint on the later duplicate. Three
        // parameters of one name give three messages: one at index 1 and two at index 2. Unnamed
        // ones are left out, having been reported above.
        for (size_t j = 0; j < i; ++j)
            if (!parameters[i].name.empty() && parameters[j].name == parameters[i].name)
                out.push_back(at + ": parameter " + inQuotes(parameters[i].name) + " is defined twice");
    }
    if (layers.empty()) out.push_back("the controller has no layers");
    for (size_t li = 0; li < layers.size(); ++li) {
        const AnimatorLayer& layer = layers[li];
        const std::string at = "layers[" + std::to_string(li) + "]";
        // Unlike parameters and states, layers are compared even when unnamed, so a second layer
        // with an empty name counts as a duplicate.
        for (size_t j = 0; j < li; ++j)
            if (layers[j].name == layer.name)
                out.push_back(at + ": layer " + inQuotes(layer.name) + " is defined twice");
        if (layer.states.empty()) out.push_back(at + " (" + layer.name + "): a layer needs at least one state");
        for (size_t si = 0; si < layer.states.size(); ++si) {
            const AnimatorState& s = layer.states[si];
            const std::string sat = at + ".states[" + std::to_string(si) + "]";
            if (s.name.empty()) out.push_back(sat + ": a state needs a name");
            if (isAnyStateName(s.name)) out.push_back(sat + ": " + inQuotes(s.name) + " is reserved for the any-state");
            // Written as a negated comparison so that NaN is refused along with zero and negative
            // lengths; s.length <= 0 would let NaN through.
            if (!(s.length > 0))
                out.push_back(sat + " (" + s.name + "): length must be above 0 seconds, got " +
                              std::to_string(s.length));
            for (size_t j = 0; j < si; ++j)
                if (!s.name.empty() && layer.states[j].name == s.name)
                    out.push_back(sat + ": state " + inQuotes(s.name) + " is defined twice");
        }
        // An empty default state is accepted here; only a name that matches no state in this same
        // layer is a mistake.
        if (!layer.defaultState.empty() && !hasState(layer, layer.defaultState))
            out.push_back(at + " (" + layer.name + "): default state " + inQuotes(layer.defaultState) +
                          " is not a state");
        for (size_t ti = 0; ti < layer.transitions.size(); ++ti) {
            const AnimatorTransition& t = layer.transitions[ti];
            const std::string tat = at + ".transitions[" + std::to_string(ti) + "] (" + t.from + " -> " + t.to + ")";
            bool fromAny = isAnyStateName(t.from);
            if (!fromAny && !hasState(layer, t.from))
                out.push_back(tat + ": no state " + inQuotes(t.from) + " to leave");
            if (!hasState(layer, t.to)) out.push_back(tat + ": no state " + inQuotes(t.to) + " to enter");
            // With no conditions, an ordinary transition can rest on its exit time alone, but one
            // from the any-state cannot. The else keeps a transition lacking both from being
            // reported twice.
            if (t.conditions.empty() && !t.hasExitTime)
                out.push_back(tat + ": a transition needs a condition or an exit time");
            else if (t.conditions.empty() && fromAny)
                out.push_back(tat + ": a transition from the any-state needs a condition");
            // The exit time matters only when the flag is on. Values above 1 pass, and the negated
            // test catches NaN as well as negatives.
            if (t.hasExitTime && !(t.exitTime >= 0))
                out.push_back(tat + ": exit time must be 0 or more, got " + std::to_string(t.exitTime));
            for (size_t ci = 0; ci < t.conditions.size(); ++ci) {
                const AnimatorCondition& c = t.conditions[ci];
                const std::string cat = tat + ".conditions[" + std::to_string(ci) + "]";
                // If a parameter is defined twice, the first definition's type is the one the mode
                // is checked against.
                const AnimatorParameter* p = findParameter(c.param);
                if (!p)
                    out.push_back(cat + ": no parameter " + inQuotes(c.param));
                else if (!conditionFits(p->type, c.mode))
                    out.push_back(cat + ": mode " + enumName(c.mode) + " does not fit " + enumName(p->type) +
                                  " parameter " + inQuotes(c.param));
            }
        }
    }
    return out;
}

}  // namespace engine
