/*
 * Edits materials and shader variant collections on demand, and applies a keyword-driven screen
 * filter while enabled. ConvertShader and Add first ask findShader, which reads the Shaders
 * resource into a cache on first use, and do nothing to their targets when the shader is unknown.
 * Materials are collected from the renderers' shared lists, so a conversion also shows on other
 * objects using the same material. Effect stands apart from the catalogue: it hands its material
 * to the render system in each late update and withdraws it when disabled.
 */
#include "device/ShaderTools.h"

#include <algorithm>
#include <sstream>

#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/World.h"

using namespace engine;

namespace {

// The catalogue is read once per world and kept beside it.
struct ShaderCatalog {
    // Marks which world the list belongs to; null until the first read.
    const World* world = nullptr;
    std::vector<ShaderInfo> shaders;
};

// The returned reference points into static storage, and so do the pointers findShader gives out:
// they hold until a different world is asked for, which replaces the list.
const std::vector<ShaderInfo>& catalog(World& world) {
    static ShaderCatalog cache;
    if (cache.world == &world) return cache.shaders;
    // The world is recorded before loading, so a missing or malformed resource is remembered as an
    // empty list and not read again for this world.
    cache = {&world, {}};
    auto json = world.system<Resources>().loadJson("Shaders");
    if (!json || !json->contains("shaders") || !(*json)["shaders"].is_object()) return cache.shaders;
    for (auto& [name, entry] : (*json)["shaders"].items()) {
        ShaderInfo info{name, {}, {}};
        // A missing or wrongly typed list leaves the field empty instead of rejecting the shader.
        // Such a shader is still found by name, but without passes Add records nothing for it.
        if (entry.contains("passes") && entry["passes"].is_array())
            for (auto& p : entry["passes"])
                if (p.is_number_integer()) info.passes.push_back(p.get<int>());
        if (entry.contains("keywords") && entry["keywords"].is_array())
            for (auto& k : entry["keywords"])
                if (k.is_string()) info.keywords.push_back(k.get<std::string>());
        cache.shaders.push_back(std::move(info));
    }
    return cache.shaders;
}

// Returns each material once, in order of first appearance, however many slots share it. Empty
// slots are dropped, so callers need no null check and their totals count materials, not slots.
std::vector<Material*> sharedMaterialsUnder(Object& root) {
    std::vector<Material*> found;
    for (Renderer* r : root.getComponentsInChildren<Renderer>(true))
        for (Material* m : r->sharedMaterials())
            if (m && std::find(found.begin(), found.end(), m) == found.end()) found.push_back(m);
    return found;
}

}  // namespace

const ShaderInfo* findShader(World& world, const std::string& name) {
    for (const ShaderInfo& s : catalog(world))
        if (s.name == name) return &s;
    return nullptr;
}

const char* passTypeName(int pass) {
    static const char* names[] = {"Normal",     "Vertex",       "VertexLit",     "VertexLitEncoded", "ForwardBase",
                                  "ForwardAdd", "DeferredBase", "DeferredFinal", "ShadowCaster",     "Unused",
                                  "Deferred",   "Meta",         "MotionVectors", "Custom",           "CustomUnlit"};
    return pass >= 0 && pass < 15 ? names[pass] : "Unknown";
}

void ChangeShader::reflect(Reflector& r) {
    r.field("fromShader", fromShader);
    r.field("toShader", toShader);
    r.operation("GetShadersName", this, &ChangeShader::GetShadersName);
    r.operation("ConvertShader", this, &ChangeShader::ConvertShader);
}

// Rebuilds listMat from nothing, so repeated runs do not pile up. A shared material is logged
// once, under the first renderer that carries it; empty slots are reported and not counted.
void ChangeShader::GetShadersName() {
    listMat.clear();
    Log& log = world().log();
    for (Renderer* r : object().getComponentsInChildren<Renderer>(true)) {
        for (Material* m : r->sharedMaterials()) {
            if (!m) {
                log.error("\"" + r->object().path() + "\" has an empty material slot");
                continue;
            }
            if (std::find(listMat.begin(), listMat.end(), Ref<Material>(m)) != listMat.end()) continue;
            listMat.emplace_back(m);
            log.debug(r->object().path() + " : " + m->shader);
            log.debug(m->name + " : " + m->shader);
        }
    }
    log.debug(std::to_string(listMat.size()) + " Materials Found!");
}

// Gathers the materials itself, so GetShadersName need not run first. The target is checked before
// the loop, so a mistyped name changes no material.
void ChangeShader::ConvertShader() {
    if (!findShader(world(), toShader)) {
        world().log().error("~Shader Not Found : " + toShader);
        return;
    }
    int converted = 0;
    for (Material* m : sharedMaterialsUnder(object())) {
        if (m->shader != fromShader) continue;
        m->shader = toShader;
        ++converted;
    }
    world().log().debug(std::to_string(converted) + " Materials Converted Into : " + toShader);
}

void EditShaderVarients::reflect(Reflector& r) {
    r.field("VarientCollection", VarientCollection);
    r.field("ShaderName", ShaderName);
    r.field("AllKeywords", AllKeywords);
    r.operation("Add", this, &EditShaderVarients::Add);
}

void EditShaderVarients::Add() {
    const ShaderInfo* shader = findShader(world(), ShaderName);
    ShaderVariantCollection* collection = VarientCollection.get();
    if (!shader || !collection) return;
    // Any run of whitespace separates words. An empty AllKeywords gives no words, which passes the
    // check below, so the plain variant is recorded for each pass the shader has.
    std::vector<std::string> words;
    std::istringstream split(AllKeywords);
    for (std::string w; split >> w;) words.push_back(w);
    for (int pass = 0; pass <= 14; ++pass) {
        // Index 9 is the slot passTypeName calls "Unused".
        if (pass == 9) continue;
        // A pass the shader does not draw in, or a keyword it does not know, cannot be built.
        if (std::find(shader->passes.begin(), shader->passes.end(), pass) == shader->passes.end()) continue;
        bool known = std::all_of(words.begin(), words.end(), [&](const std::string& w) {
            return std::find(shader->keywords.begin(), shader->keywords.end(), w) != shader->keywords.end();
        });
        if (!known) continue;
        ShaderVariant v{ShaderName, words, pass};
        // Running the tool twice with the same input adds nothing the second time.
        if (collection->contains(v)) continue;
        collection->add(v);
        world().log().debug(std::string("Variant Added with Pass : ") + passTypeName(pass) +
                            ", Index : " + std::to_string(pass));
    }
}

void Effect::reflect(Reflector& r) {
    r.field("mat", mat);
    r.field("keywords", keywords);
}

void Effect::start() {
    if (!mat) mat = world().system<Resources>().load<Material>("ChromaScreen");
}

void Effect::lateUpdate() {
    Material* m = mat.get();
    if (!m) return;
    // The channels the list names stay on; a channel taken out of it goes dark. Disabling erases
    // from the material's own list, so the loop walks a copy of it.
    const std::vector<std::string> enabled = m->keywords();
    for (const std::string& k : enabled)
        if (std::find(keywords.begin(), keywords.end(), k) == keywords.end()) m->disableKeyword(k);
    for (const std::string& k : keywords) m->enableKeyword(k);
    // Repeated each frame, so the filter returns by itself on the first late update after a
    // disable and enable.
    world().system<RenderSystem>().setScreenFilter(m);
}

void Effect::onDisable() {
    auto& render = world().system<RenderSystem>();
    // Clears the filter only while it is still this material, so one installed by something else
    // survives.
    if (render.screenFilter() == mat.get()) render.setScreenFilter(nullptr);
}
