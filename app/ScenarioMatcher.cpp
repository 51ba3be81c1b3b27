// Expectation keys read from a live game, and expected values compared with what they read.
#include "app/ScenarioMatcher.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "device/PerformanceSettings.h"
#include "engine/Animator.h"
#include "engine/Asset.h"
#include "engine/Content.h"
#include "engine/PlainContext.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "monetization/AdsManager.h"

using namespace engine;

namespace app {

namespace {

// A list index written as digits; nothing for anything else, however long.
std::optional<size_t> indexText(const std::string& text) {
    // Nine digits at most keep the value at or below 999999999, so from_chars cannot overflow and
    // its result needs no check. Leading zeros are accepted: "007" is 7.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    size_t n = 0;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
}

// Writes a material's fields for an expectation: assets by name, nothing else refers out of it.
class MaterialDumpContext : public PlainContext {
public:
    // The cast gives null both for a null reference and for an object that is not an asset, and
    // either is written as JSON null.
    Json encodeAsset(const Trackable* a, const std::string&) override {
        auto* asset = dynamic_cast<const AssetObject*>(a);
        return asset ? Json(asset->name) : Json();
    }
    void error(const std::string&) override {}
};

// What the first renderer on the object draws in its first slot: its own copy once it has one (a
// repainted piece), else the shared asset. Null without an object, a renderer or a material.
OrderedJson drawnMaterialAt(World& world, const std::string& path) {
    Object* o = findObjectByPath(world, path);
    Renderer* r = o ? o->getComponent<Renderer>() : nullptr;
    Material* m = r && r->materialCount() > 0 ? r->drawnMaterial(0) : nullptr;
    if (!m) return OrderedJson();
    MaterialDumpContext ctx;
    // writeFields yields the engine's Json type, so the fields pass through text to become
    // OrderedJson, the type navigate and matches work on.
    OrderedJson out = OrderedJson::parse(writeFields(*m, ctx).dump());
    out["name"] = m->name;
    return out;
}

// anim:PATH.PARAMETER: a bool, float or int parameter of the object's first animator; null when
// there is no such object, animator or parameter (a trigger has no value to compare). anim:PATH.$state
// is the name of the state of its first layer.
OrderedJson animatorParameter(World& world, const std::string& rest) {
    // The dot is looked for after the last slash, so parent names may contain dots but the
    // object's own name may not. "Level.1/Door.Open" has its last slash at 7 and the dot at 12,
    // giving the path "Level.1/Door" and the name "Open". The key must have such a dot.
    size_t slash = rest.rfind('/');
    size_t dot = rest.find('.', slash == std::string::npos ? 0 : slash);
    Object* o = findObjectByPath(world, rest.substr(0, dot));
    Animator* a = o ? o->getComponent<Animator>() : nullptr;
    std::string name = rest.substr(dot + 1);
    // "$state": the state its first layer is in, for outcomes a trigger decides.
    if (a && name == "$state") return a->currentStateName(0);
    // The parameter is looked up first because its declared type decides which getter is called.
    const AnimatorParameter* p = a && a->controller ? a->controller->findParameter(name) : nullptr;
    if (!p) return OrderedJson();
    switch (p->type) {
        case AnimatorParameterType::Bool:
            return a->getBool(name);
        case AnimatorParameterType::Float:
            return a->getFloat(name);
        case AnimatorParameterType::Int:
            return a->getInteger(name);
        case AnimatorParameterType::Trigger:
            break;
    }
    return OrderedJson();
}

}  // namespace

// Walks a dotted path one segment at a time, replacing value with the child it names. With {"a":
// [10, 20]}, the path "a.1" goes to the array and then to 20. A segment that leads nowhere gives
// null, and so do an empty path or a trailing dot unless the object has a key that is the empty
// string.
OrderedJson navigate(OrderedJson value, const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        std::string segment = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Only arrays are indexed by number; in an object, the segment "0" is an ordinary key.
        std::optional<size_t> index = value.is_array() ? indexText(segment) : std::nullopt;
        if (value.is_object() && value.contains(segment)) {
            // The child is copied out before it replaces value, which owns it.
            value = OrderedJson(value[segment]);
        } else if (index && *index < value.size()) {
            value = OrderedJson(value[*index]);
        } else {
            return OrderedJson();
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return value;
}

// "$one_of" has to be the only key and hold an array. With a second key beside it, the object is
// compared like any other.
bool isOneOf(const OrderedJson& expected) {
    return expected.is_object() && expected.size() == 1 && expected.contains("$one_of") &&
           expected["$one_of"].is_array();
}

// Recursive, so a "$one_of" may stand at any depth of the expected value. The two sides are not
// interchangeable: choices, the tolerance and the set of compared keys come from expected. An
// empty list of choices matches nothing.
bool matches(const OrderedJson& expected, const OrderedJson& actual) {
    if (isOneOf(expected)) {
        for (const OrderedJson& option : expected["$one_of"])
            if (matches(option, actual)) return true;
        return false;
    }
    // Integers and floats compare alike. The tolerance is absolute for expected values up to 1 in
    // size and grows with them above that: 0.5 allows kScenarioTolerance, 200 allows 200 times as
    // much.
    if (expected.is_number() && actual.is_number() && !expected.is_boolean()) {
        double e = expected.get<double>(), a = actual.get<double>();
        return std::fabs(e - a) <= kScenarioTolerance * std::max(1.0, std::fabs(e));
    }
    // Arrays must agree in length and order, unlike objects, where extra content is ignored.
    if (expected.is_array() && actual.is_array()) {
        if (expected.size() != actual.size()) return false;
        for (size_t i = 0; i < expected.size(); ++i)
            if (!matches(expected[i], actual[i])) return false;
        return true;
    }
    if (expected.is_object() && actual.is_object()) {
        // Only the expected keys are checked, so {} matches any object. An expected null still
        // needs its key to be present.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (!actual.contains(it.key()) || !matches(it.value(), actual[it.key()])) return false;
        return true;
    }
    // Strings, booleans, nulls and mismatched types end here and need exact equality. An expected
    // null thus matches a value that navigate could not find.
    return expected == actual;
}

OrderedJson adsDump() {
    AdsManager* ads = AdsManager::Instance.get();
    return ads ? OrderedJson::parse(ads->state().dump()) : OrderedJson();
}

// The braces build JSON by shape: a list of pairs that start with a string becomes an object,
// while a pair of numbers such as the resolution becomes a two-element array. "profile" and
// "battery_was_low" come from static settings, the rest from the world's systems.
OrderedJson displayDump(World& world) {
    const PerformanceData& p = PerformanceSettings::CurrentProfile;
    auto& render = world.system<RenderSystem>();
    const Screen& screen = render.screen();
    Rect safe = world.system<UISystem>().safeArea();
    return {{"profile",
             {{"QualityIndex", p.QualityIndex},
              {"CamFarClipPlane", p.CamFarClipPlane},
              {"ObjectShouldRotate", p.ObjectShouldRotate},
              {"MinMaxFramesRate", {p.MinMaxFramesRate.x, p.MinMaxFramesRate.y}},
              {"MinMaxTargetRes", {p.MinMaxTargetRes.x, p.MinMaxTargetRes.y}},
              {"SpawnSidePlayers", p.SpawnSidePlayers},
              {"CanSpawnParticles", p.CanSpawnParticles}}},
            {"battery_was_low", PerformanceSettings::BatteryWasLow},
            {"quality_level", render.qualityLevel()},
            {"quality_name", render.quality().levelName()},
            {"target_frame_rate", render.quality().targetFrameRate},
            {"resolution", {screen.width(), screen.height()}},
            {"display", {screen.currentResolution().width, screen.currentResolution().height}},
            {"physics_step", world.time().fixedDeltaTime()},
            {"fog_end", render.renderSettings().fogEndDistance},
            {"ui_screen", {world.system<UISystem>().screenSize().x, world.system<UISystem>().screenSize().y}},
            {"safe_area", {safe.x, safe.y, safe.width, safe.height}}};
}

// The key's prefix picks the source, and every call reads it afresh, so the answer reflects the
// game at that moment. What cannot be found comes back as null rather than as an error.
OrderedJson actualValue(World& world, const Transcript& transcript, const std::string& key) {
    if (key.rfind("run.", 0) == 0) return navigate(dumpRun(world), key.substr(4));
    if (key.rfind("display.", 0) == 0) return navigate(displayDump(world), key.substr(8));
    if (key.rfind("ads.", 0) == 0) return navigate(adsDump(), key.substr(4));
    // The text splits at its first colon: "count:a:b:c" asks for "a" with "b:c" as the second
    // argument.
    if (key.rfind("count:", 0) == 0) {
        std::string rest = key.substr(6);
        size_t colon = rest.find(':');
        return transcript.countEvents(rest.substr(0, colon), colon == std::string::npos ? "" : rest.substr(colon + 1));
    }
    // Splits as animatorParameter does: "material:Shelf/Box.name" reads "name" from the material
    // drawn by "Shelf/Box". Later dots stay in the path given to navigate.
    if (key.rfind("material:", 0) == 0) {
        std::string rest = key.substr(9);
        size_t slash = rest.rfind('/');
        size_t dot = rest.find('.', slash == std::string::npos ? 0 : slash);
        return navigate(drawnMaterialAt(world, rest.substr(0, dot)), rest.substr(dot + 1));
    }
    if (key.rfind("anim:", 0) == 0) return animatorParameter(world, key.substr(5));
    // The name is looked up whole, not navigated, so a store key may contain dots: "store.a.b"
    // reads the key "a.b".
    if (key.rfind("store.", 0) == 0) {
        OrderedJson store = dumpStore(world.store());
        std::string name = key.substr(6);
        return store.contains(name) ? OrderedJson(store[name]) : OrderedJson();
    }
    // Every key not taken above lands here and loses its first seven characters unchecked, so
    // callers must pass only keys with a prefix of that length.
    std::string rest = key.substr(7);
    size_t slash = rest.rfind('/');
    size_t dot = rest.find('.', slash == std::string::npos ? 0 : slash);
    OrderedJson dump = dumpObjectAt(world, rest.substr(0, dot));
    if (dump.is_null()) return dump;
    std::string field = rest.substr(dot + 1);
    std::string first = field.substr(0, field.find('.'));
    // The object's own entries win over a component type of the same name. "components" is left
    // out, so components are reached by type and not by their place in the list.
    if (first != "components" && dump.contains(first)) return navigate(dump, field);
    // Component.field: the first component of that type, or Type[n] for the n-th.
    std::string type = first, after = field.size() > first.size() ? field.substr(first.size() + 1) : "";
    size_t nth = 0;
    size_t open = first.rfind('[');
    // For "Collider[1]" the bracket is at 8 and the length is 11, so one digit is cut out, giving
    // type "Collider" and nth 1. Empty brackets or anything but digits inside them leave the whole
    // text as the type name.
    if (open != std::string::npos && open > 0 && first.back() == ']' && open + 2 < first.size()) {
        std::string digits = first.substr(open + 1, first.size() - open - 2);
        if (digits.find_first_not_of("0123456789") == std::string::npos) {
            auto index = indexText(digits);
            if (!index) return OrderedJson();  // more components than any object can have
            type = first.substr(0, open);
            nth = *index;
        }
    }
    for (const OrderedJson& c : dump["components"]) {
        // nth is only counted down on components of the wanted type, because || stops at a type
        // mismatch. With nth 1 the first match is skipped and the second is used; each path below
        // returns, so the wrapped counter is never read again.
        if (c.value("type", "") != type || nth-- > 0) continue;
        if (after.empty()) return c;
        OrderedJson inFields = navigate(c["fields"], after);
        // A field that exists but holds null is returned as null. Only when "fields" lacks the
        // first segment is the path tried on the component's own entries.
        if (!inFields.is_null() || c["fields"].contains(after.substr(0, after.find('.')))) return inFields;
        return navigate(c, after);
    }
    return OrderedJson();
}

}  // namespace app
