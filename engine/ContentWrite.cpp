// Object trees written out: dumps of one object for tools and expectations, and trees written as
// content that loads back as the same objects.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Content.h"
#include "engine/ContentDetail.h"
#include "engine/PlainContext.h"
#include "engine/World.h"

namespace engine {

using detail::demangled;
using detail::typeNameOf;

namespace {

// Position of a component among those of the same registered type on its object.
int indexAmongType(const Component& c) {
    std::string name = typeNameOf(c);
    int n = 0;
    for (auto& other : c.object().allComponents()) {
        if (other.get() == &c) return n;
        if (!other->isDestroyed() && typeNameOf(*other) == name) ++n;
    }
    return n;
}

// Floats travel as doubles. Written trees get the shortest text that reads back as the same float
// (0.1, not 0.100000001); dumps round to six digits, so they read as designers wrote them and stay
// the same across last-bit differences of rotation arithmetic.
enum class Digits { Exact, Six };

Json tidyNumbers(Json j, Digits digits) {
    if (j.is_number_float()) {
        float f = j.get<float>();
        if (digits == Digits::Six && std::fabs(f) < 1e-5f) return 0.0;
        if (f == 0.0f) return 0.0;  // no negative zero
        char buffer[32];
        for (int precision = 6; precision <= 9; ++precision) {
            std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(f));
            if (digits == Digits::Six || static_cast<float>(std::strtod(buffer, nullptr)) == f) break;
        }
        return std::strtod(buffer, nullptr);
    }
    if (j.is_array() || j.is_object())
        for (auto& v : j) v = tidyNumbers(std::move(v), digits);
    return j;
}

// Dumps and written trees name components by registered type, with an index when one object
// holds several of the same type.
Json componentRef(const Component* c, Json objectRef) {
    objectRef["component"] = typeNameOf(*c);
    if (int i = indexAmongType(*c); i > 0) objectRef["index"] = i;
    return objectRef;
}

class DumpContext : public PlainContext {
public:
    Json encodeObject(const Object* o) override { return {{"object", "/" + o->path()}}; }
    Json encodeComponent(const Component* c) override { return componentRef(c, encodeObject(&c->object())); }
    Json encodeAsset(const Trackable* a, const std::string&) override {
        auto* asset = dynamic_cast<const AssetObject*>(a);
        return asset ? Json(asset->name) : Json();
    }
    std::string componentTypeName(const std::type_info& type) override { return demangled(type); }
    void error(const std::string&) override {}
};

class TreeWriteContext : public DumpContext {
public:
    explicit TreeWriteContext(const std::vector<const Object*>& roots) : roots(roots) {}
    Json encodeObject(const Object* o) override {
        for (const Object* p = o; p; p = p->parent())
            if (std::find(roots.begin(), roots.end(), p) != roots.end())
                return {{"object", p->name + o->path().substr(p->path().size())}};
        return DumpContext::encodeObject(o);
    }
    Json encodeComponent(const Component* c) override { return componentRef(c, encodeObject(&c->object())); }

private:
    const std::vector<const Object*>& roots;
};

Json writeNode(const Object& o, TreeWriteContext& ctx) {
    Json node = {{"name", o.name}};
    if (o.tag() != Object::kUntagged) node["tag"] = o.tag();
    if (o.layer != 0) node["layer"] = o.layer;
    node["active"] = o.activeSelf();
    node["position"] = Codec<Vec3>::write(o.transform().localPosition(), ctx);
    node["rotation"] = Codec<Quat>::write(o.transform().localRotation(), ctx);
    node["scale"] = Codec<Vec3>::write(o.transform().localScale(), ctx);
    Json comps = Json::array();
    for (auto& c : o.allComponents()) {
        if (c->isDestroyed() || c.get() == &o.transform()) continue;
        std::string type = o.world().types().nameOf(*c);
        if (type.empty()) continue;  // could not be loaded back
        Json entry = writeFields(*c, ctx);
        entry["$type"] = type;
        if (!c->enabled()) entry["$enabled"] = false;
        comps.push_back(std::move(entry));
    }
    if (!comps.empty()) node["components"] = std::move(comps);
    Json kids = Json::array();
    for (auto& child : o.children())
        if (!child->isDestroyed()) kids.push_back(writeNode(*child, ctx));
    if (!kids.empty()) node["children"] = std::move(kids);
    return node;
}

}  // namespace

Json dumpObject(const Object& object) {
    DumpContext ctx;
    const Transform& t = object.transform();
    Json out = {{"path", object.path()},
                {"scene", object.scene() ? object.scene()->name() : std::string()},
                {"tag", object.tag()},
                {"layer", object.layer},
                {"active", object.activeSelf()},
                {"shown", object.activeInHierarchy()},
                {"position", Codec<Vec3>::write(t.position(), ctx)},
                {"rotation", Codec<Quat>::write(t.rotation(), ctx)},
                {"scale", Codec<Vec3>::write(t.lossyScale(), ctx)},
                {"localPosition", Codec<Vec3>::write(t.localPosition(), ctx)}};
    Json comps = Json::array();
    for (auto& c : object.allComponents()) {
        if (c->isDestroyed() || c.get() == &t) continue;
        comps.push_back({{"type", c->typeName()}, {"enabled", c->enabled()}, {"fields", writeFields(*c, ctx)}});
    }
    out["components"] = std::move(comps);
    return tidyNumbers(std::move(out), Digits::Six);
}

Json writeObjectTree(const std::vector<const Object*>& roots) {
    TreeWriteContext ctx(roots);
    Json objects = Json::array();
    for (const Object* r : roots)
        if (r) objects.push_back(writeNode(*r, ctx));
    return tidyNumbers(Json{{"objects", std::move(objects)}}, Digits::Exact);
}

}  // namespace engine
