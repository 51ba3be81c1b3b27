// Designer-set fields. A component lists each of its fields once in reflect():
//
//   void PlayerMovement::reflect(Reflector& r) {
//       r.field("ForwordSpeed", ForwordSpeed);
//       r.field("TurnSpeed", TurnSpeed);
//       r.field("Head", Head);             // Ref<Transform>
//   }
//
// The same list drives loading from content, copying a template and dumping state. A field's
// value travels as JSON; a Codec<T> says how a C++ type is written and read, and references go
// through the context, which knows what an object path or an asset name means in that moment.
//
// reflect() also declares the operations content may run on the component (a button's click
// names a target component and one of its operations, engine/Operations.h):
//
//   r.operation("Skip", this, &GameManager::Skip);
//   r.operation("EndingByChoice", this, &GameManager::EndingByChoice);   // takes one argument
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

using Json = nlohmann::json;

class Object;
class Component;

// Where a field's value is being read or written, and how references are resolved there.
class ReflectContext {
public:
    virtual ~ReflectContext() = default;

    // Reading. A failure is reported through error() and leaves the field as it was.
    virtual Object* resolveObject(const Json& ref) = 0;
    virtual Component* resolveComponent(const Json& ref, const std::string& typeName) = 0;
    // As resolveComponent, but told which components the field can hold, so a reference to a
    // base type (Ref<Collider>) finds a BoxCollider. Contexts that do not care keep the default.
    virtual Component* resolveComponentOf(const Json& ref, const std::string& typeName, bool (*accepts)(Component*)) {
        (void)accepts;
        return resolveComponent(ref, typeName);
    }
    // Assets (materials, pictures, clips, meshes, animator controllers, ...) by kind and name.
    virtual Trackable* resolveAsset(const Json& ref, const std::string& kind) = 0;

    // Writing.
    virtual Json encodeObject(const Object* o) = 0;
    virtual Json encodeComponent(const Component* c) = 0;
    virtual Json encodeAsset(const Trackable* asset, const std::string& kind) = 0;

    // The registered name of a component type ("Animator"), for typed component references.
    virtual std::string componentTypeName(const std::type_info& type) = 0;

    // A problem with the value of the field currently being read.
    virtual void error(const std::string& reason) = 0;
    // A problem with the value of a field checked after it was read, named as if it were being read.
    void fieldError(const std::string& field, const std::string& reason) {
        fieldPath.push_back(field);
        error(reason);
        fieldPath.pop_back();
    }

    // The name path of the field being visited, "Dresses[2].material", for messages.
    std::vector<std::string> fieldPath;
    std::string fieldPathText() const {
        std::string out;
        for (auto& p : fieldPath) out += (out.empty() || p.front() == '[' ? "" : ".") + p;
        return out;
    }
};

// Enumerations name their values so content can write them by name.
template <class E>
struct EnumNames;  // specialise: static const std::vector<std::pair<E, const char*>>& list();

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::list();
};

template <class E>
const char* enumName(E value) {
    for (auto& [v, n] : EnumNames<E>::list())
        if (v == value) return n;
    return "";
}

template <class E>
std::optional<E> enumFromName(const std::string& name) {
    for (auto& [v, n] : EnumNames<E>::list())
        if (name == n) return v;
    return std::nullopt;
}

class Reflector;

// Records: plain structs that list their own fields the same way components do.
template <class T>
concept Record = requires(T& t, Reflector& r) {
    t.reflect(r);
}
&&!std::is_base_of_v<Component, T>;

// Asset types say what kind of asset they are: static constexpr const char* kAssetKind = "Material";
template <class T>
concept Asset = requires {
    T::kAssetKind;
}
&&std::is_base_of_v<Trackable, T>;

template <class T, class Enable = void>
struct Codec;

// One operation a component declares: runs it with its argument (null when it takes none).
// False when the argument does not fit; the reason goes to the context's error().
using OperationRunner = std::function<bool(const Json& argument, ReflectContext& ctx)>;

class Reflector {
public:
    // Operations: fields are skipped and each declared operation is handed to the sink.
    enum class Mode { Read, Write, Operations };
    using OperationSink = std::function<void(const char* name, int arity, OperationRunner run)>;
    Reflector(Mode mode, ReflectContext& context) : mode(mode), ctx(context) {}
    virtual ~Reflector() = default;

    template <class T>
    void field(const char* name, T& value) {
        if (mode == Mode::Operations) return;
        ctx.fieldPath.emplace_back(name);
        if (mode == Mode::Write) {
            (*out)[name] = Codec<T>::write(value, ctx);
        } else if (in && in->contains(name)) {
            used.push_back(name);
            Codec<T>::read((*in)[name], value, ctx);
        }
        ctx.fieldPath.pop_back();
    }

    // An operation content may run by name: a member function of `self` with no argument or one
    // (its value read from JSON like a field's). Declared in reflect(), next to the fields.
    template <class S, class C, class R, class... Args>
    void operation(const char* name, S* self, R (C::*fn)(Args...)) {
        static_assert(std::is_base_of_v<C, S>, "the operation belongs to another class");
        static_assert(sizeof...(Args) <= 1, "an operation takes at most one argument");
        if (mode != Mode::Operations || !operationSink) return;
        C* target = self;
        operationSink(name, static_cast<int>(sizeof...(Args)), [target, fn](const Json& argument, ReflectContext& c) {
            return invokeOperation<C, R, Args...>(*target, fn, argument, c);
        });
    }
    void setOperationSink(OperationSink sink) { operationSink = std::move(sink); }

    // Reading: the JSON object the fields come from. Writing: the JSON object they go to.
    void setSource(const Json* source) { in = source; }
    void setTarget(Json* target) { out = target; }
    Mode currentMode() const { return mode; }
    ReflectContext& context() { return ctx; }
    // Names of the fields read from the source, to find unknown fields afterwards.
    const std::vector<std::string>& fieldsRead() const { return used; }

private:
    template <class C, class R, class... Args>
    static bool invokeOperation(C& target, R (C::*fn)(Args...), const Json& argument, ReflectContext& c) {
        if constexpr (sizeof...(Args) == 0) {
            if (!argument.is_null()) {
                c.error("takes no argument, got " + argument.dump());
                return false;
            }
            (target.*fn)();
            return true;
        } else {
            using A = std::decay_t<std::tuple_element_t<0, std::tuple<Args...>>>;
            if (argument.is_null()) {
                c.error("needs an argument");
                return false;
            }
            struct Failed : ReflectContext {
                ReflectContext& outer;
                bool failed = false;
                explicit Failed(ReflectContext& o) : outer(o) {}
                Object* resolveObject(const Json& r) override { return outer.resolveObject(r); }
                Component* resolveComponent(const Json& r, const std::string& t) override {
                    return outer.resolveComponent(r, t);
                }
                Trackable* resolveAsset(const Json& r, const std::string& k) override {
                    return outer.resolveAsset(r, k);
                }
                Json encodeObject(const Object* o) override { return outer.encodeObject(o); }
                Json encodeComponent(const Component* k) override { return outer.encodeComponent(k); }
                Json encodeAsset(const Trackable* a, const std::string& k) override { return outer.encodeAsset(a, k); }
                std::string componentTypeName(const std::type_info& t) override { return outer.componentTypeName(t); }
                void error(const std::string& reason) override {
                    failed = true;
                    outer.error(reason);
                }
            } checked(c);
            A value{};
            Codec<A>::read(argument, value, checked);
            if (checked.failed) return false;
            (target.*fn)(value);
            return true;
        }
    }

    Mode mode;
    ReflectContext& ctx;
    OperationSink operationSink;
    const Json* in = nullptr;
    Json* out = nullptr;
    std::vector<std::string> used;
};

// Reads the fields of `target` (a component or record) from `source`; unknown names are errors.
template <class T>
void readFields(T& target, const Json& source, ReflectContext& ctx) {
    if (!source.is_object()) {
        ctx.error("expected an object of fields");
        return;
    }
    Reflector r(Reflector::Mode::Read, ctx);
    r.setSource(&source);
    target.reflect(r);
    for (auto it = source.begin(); it != source.end(); ++it) {
        const std::string& key = it.key();
        if (!key.empty() && key[0] == '$') continue;  // loader's own keys ("$type", "$comment")
        if (std::find(r.fieldsRead().begin(), r.fieldsRead().end(), key) == r.fieldsRead().end()) {
            ctx.fieldPath.push_back(key);
            ctx.error("unknown field");
            ctx.fieldPath.pop_back();
        }
    }
}

template <class T>
Json writeFields(T& source, ReflectContext& ctx) {
    Json out = Json::object();
    Reflector r(Reflector::Mode::Write, ctx);
    r.setTarget(&out);
    source.reflect(r);
    return out;
}

// ---- codecs ----

template <class T>
struct Codec<T, std::enable_if_t<std::is_same_v<T, bool>>> {
    static Json write(const T& v, ReflectContext&) { return v; }
    static void read(const Json& j, T& v, ReflectContext& ctx) {
        if (j.is_boolean())
            v = j.get<bool>();
        else if (j.is_number_integer() && (j.get<int64_t>() == 0 || j.get<int64_t>() == 1))
            v = j.get<int64_t>() == 1;
        else
            ctx.error("expected true or false, got " + j.dump());
    }
};

namespace detail {
// Whether a whole number held as a double fits T: checked before any cast, since a cast of a value
// out of T's range is undefined.
template <class T>
bool wholeFits(double d) {
    const double above = std::ldexp(1.0, std::numeric_limits<T>::digits);  // one past the largest
    const double lowest = std::is_signed_v<T> ? -above : 0.0;
    return std::isfinite(d) && d == std::trunc(d) && d >= lowest && d < above;
}
template <class T>
std::string wholeRange() {
    return "from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
           std::to_string(std::numeric_limits<T>::max());
}
// Whether a JSON number can be held by a float without becoming infinite.
inline bool fitsFloat(const Json& j) {
    if (!j.is_number_float()) return true;
    double d = j.get<double>();
    return std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max());
}
}  // namespace detail

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static Json write(const T& v, ReflectContext&) { return v; }
    static void read(const Json& j, T& v, ReflectContext& ctx) {
        bool fits = false;
        if (j.is_number_unsigned())
            fits = j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max());
        else if (j.is_number_integer())
            fits = std::is_signed_v<T>
                       ? j.get<int64_t>() >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
                             j.get<int64_t>() <= static_cast<int64_t>(std::numeric_limits<T>::max())
                       : j.get<int64_t>() >= 0 && static_cast<uint64_t>(j.get<int64_t>()) <=
                                                      static_cast<uint64_t>(std::numeric_limits<T>::max());
        else if (j.is_number_float() && j.get<double>() == std::trunc(j.get<double>()))
            fits = detail::wholeFits<T>(j.get<double>());
        else {
            ctx.error("expected a whole number, got " + j.dump());
            return;
        }
        if (!fits) {
            ctx.error("expected a whole number " + detail::wholeRange<T>() + ", got " + j.dump());
            return;
        }
        v = j.is_number_float() ? static_cast<T>(j.get<double>()) : j.get<T>();
    }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static Json write(const T& v, ReflectContext&) { return v; }
    static void read(const Json& j, T& v, ReflectContext& ctx) {
        if (!j.is_number())
            ctx.error("expected a number, got " + j.dump());
        else if (std::is_same_v<T, float> && !detail::fitsFloat(j))
            ctx.error("the number " + j.dump() + " is too large for a float");
        else
            v = j.get<T>();
    }
};

template <>
struct Codec<std::string> {
    static Json write(const std::string& v, ReflectContext&) { return v; }
    static void read(const Json& j, std::string& v, ReflectContext& ctx) {
        if (j.is_string())
            v = j.get<std::string>();
        else
            ctx.error("expected a text, got " + j.dump());
    }
};

// A value kept as it stands, for whoever reads it later (an operation's argument).
template <>
struct Codec<Json> {
    static Json write(const Json& v, ReflectContext&) { return v; }
    static void read(const Json& j, Json& v, ReflectContext&) { v = j; }
};

template <class E>
struct Codec<E, std::enable_if_t<NamedEnum<E>>> {
    static Json write(const E& v, ReflectContext&) { return enumName(v); }
    static void read(const Json& j, E& v, ReflectContext& ctx) {
        if (j.is_string()) {
            if (auto e = enumFromName<E>(j.get<std::string>())) {
                v = *e;
                return;
            }
        } else if (j.is_number_integer()) {
            for (auto& [value, n] : EnumNames<E>::list())
                if (static_cast<int64_t>(value) == j.get<int64_t>()) {
                    v = value;
                    return;
                }
        }
        std::string names;
        for (auto& [value, n] : EnumNames<E>::list()) names += (names.empty() ? "" : ", ") + std::string(n);
        ctx.error("unknown value " + j.dump() + " (expected one of " + names + ")");
    }
};

namespace detail {
inline bool readFloats(const Json& j, float* out, size_t n, ReflectContext& ctx, const char* what) {
    if (!j.is_array() || j.size() != n) {
        ctx.error(std::string("expected ") + what + ", got " + j.dump());
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) {
            ctx.error(std::string("expected ") + what + ", got " + j.dump());
            return false;
        }
        if (!fitsFloat(j[i])) {
            ctx.error(std::string("expected ") + what + " of numbers that fit a float, got " + j.dump());
            return false;
        }
    }
    for (size_t i = 0; i < n; ++i) out[i] = j[i].get<float>();
    return true;
}
}  // namespace detail

template <>
struct Codec<Vec2> {
    static Json write(const Vec2& v, ReflectContext&) { return Json::array({v.x, v.y}); }
    static void read(const Json& j, Vec2& v, ReflectContext& ctx) {
        float f[2];
        if (detail::readFloats(j, f, 2, ctx, "[x, y]")) v = {f[0], f[1]};
    }
};

template <>
struct Codec<Vec3> {
    static Json write(const Vec3& v, ReflectContext&) { return Json::array({v.x, v.y, v.z}); }
    static void read(const Json& j, Vec3& v, ReflectContext& ctx) {
        float f[3];
        if (detail::readFloats(j, f, 3, ctx, "[x, y, z]")) v = {f[0], f[1], f[2]};
    }
};

// Rotations are written as Euler degrees, as designers type them.
template <>
struct Codec<Quat> {
    static Json write(const Quat& q, ReflectContext&) {
        Vec3 e = q.eulerAngles();
        return Json::array({e.x, e.y, e.z});
    }
    static void read(const Json& j, Quat& q, ReflectContext& ctx) {
        float f[3];
        if (detail::readFloats(j, f, 3, ctx, "Euler degrees [x, y, z]")) q = Quat::euler({f[0], f[1], f[2]});
    }
};

// Colours: [r, g, b], [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct Codec<Color> {
    static Json write(const Color& c, ReflectContext&) { return Json::array({c.r, c.g, c.b, c.a}); }
    static void read(const Json& j, Color& c, ReflectContext& ctx) {
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
                auto byte = [&](size_t at) {
                    return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f;
                };
                c = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
                return;
            }
            ctx.error("expected a colour \"#RRGGBB\", got " + j.dump());
            return;
        }
        float f[4] = {1, 1, 1, 1};
        if (j.is_array() && j.size() == 3) {
            if (detail::readFloats(j, f, 3, ctx, "a colour [r, g, b(, a)]")) c = {f[0], f[1], f[2], 1.0f};
        } else if (detail::readFloats(j, f, 4, ctx, "a colour [r, g, b(, a)]")) {
            c = {f[0], f[1], f[2], f[3]};
        }
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static Json write(const std::vector<T>& v, ReflectContext& ctx) {
        Json out = Json::array();
        for (size_t i = 0; i < v.size(); ++i) {
            ctx.fieldPath.push_back("[" + std::to_string(i) + "]");
            out.push_back(Codec<T>::write(v[i], ctx));
            ctx.fieldPath.pop_back();
        }
        return out;
    }
    static void read(const Json& j, std::vector<T>& v, ReflectContext& ctx) {
        if (!j.is_array()) {
            ctx.error("expected a list, got " + j.dump());
            return;
        }
        std::vector<T> result(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.fieldPath.push_back("[" + std::to_string(i) + "]");
            Codec<T>::read(j[i], result[i], ctx);
            ctx.fieldPath.pop_back();
        }
        v = std::move(result);
    }
};

template <class T>
struct Codec<T, std::enable_if_t<Record<T>>> {
    static Json write(const T& v, ReflectContext& ctx) { return writeFields(const_cast<T&>(v), ctx); }
    static void read(const Json& j, T& v, ReflectContext& ctx) { readFields(v, j, ctx); }
};

// References to scene objects: {"object": "Path/From/File/Root"} or null.
template <>
struct Codec<Ref<Object>> {
    static Json write(const Ref<Object>& r, ReflectContext& ctx) { return r ? ctx.encodeObject(r.get()) : Json(); }
    static void read(const Json& j, Ref<Object>& r, ReflectContext& ctx) {
        if (j.is_null()) {
            r.reset();
            return;
        }
        if (Object* o = ctx.resolveObject(j)) r = o;
    }
};

// References to components: {"object": "Path", "component": "Animator"} (component optional;
// it defaults to the field's type).
template <class T>
struct Codec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static Json write(const Ref<T>& r, ReflectContext& ctx) { return r ? ctx.encodeComponent(r.get()) : Json(); }
    static void read(const Json& j, Ref<T>& r, ReflectContext& ctx) {
        if (j.is_null()) {
            r.reset();
            return;
        }
        Component* c = ctx.resolveComponentOf(j, ctx.componentTypeName(typeid(T)),
                                              [](Component* k) { return dynamic_cast<T*>(k) != nullptr; });
        if (!c) return;
        if (auto* t = dynamic_cast<T*>(c))
            r = t;
        else
            ctx.error("referenced component is not of the field's type");
    }
};

// References to assets by name: "Materials/Carpet" or {"asset": "Materials/Carpet"}.
template <class T>
struct Codec<Ref<T>, std::enable_if_t<Asset<T>>> {
    static Json write(const Ref<T>& r, ReflectContext& ctx) {
        return r ? ctx.encodeAsset(r.get(), T::kAssetKind) : Json();
    }
    static void read(const Json& j, Ref<T>& r, ReflectContext& ctx) {
        if (j.is_null()) {
            r.reset();
            return;
        }
        Trackable* a = ctx.resolveAsset(j, T::kAssetKind);
        if (!a) return;
        if (auto* t = dynamic_cast<T*>(a))
            r = t;
        else
            ctx.error(std::string("referenced asset is not a ") + T::kAssetKind);
    }
};

}  // namespace engine
