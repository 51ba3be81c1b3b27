// Rendering data: meshes, materials and their per-renderer copies, blend shapes, particle playback,
// off-screen images and the draw list.
#include "engine/Render.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/Camera.h"

namespace engine {

namespace {

// Implements the data side of rendering, from mesh bounds and material properties to the sorted
// list of what a camera draws. Renderers hold slots that pair a shared material with an optional
// private copy, and drawing takes the private copy when it exists. RenderSystem::drawList joins
// these pieces: it takes each visible renderer's mesh, bounds and slot materials, then
// sortDrawItems orders them. Reading designer data goes through the reflect methods, which report
// bad values and restore the sorted lists that later lookups rely on. Particle playback is a small
// clock advanced by update().
Bounds centred(const Vec3& size) { return {size * -0.5f, size * 0.5f}; }

// Sorting has to come before std::unique, which only drops neighbouring duplicates: {"B", "", "A",
// "B"} becomes {"A", "B"}.
void sortUnique(std::vector<std::string>& list) {
    std::erase(list, std::string());
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

}  // namespace

// ---- enum names ----

const std::vector<std::pair<PrimitiveKind, const char*>>& EnumNames<PrimitiveKind>::list() {
    static const std::vector<std::pair<PrimitiveKind, const char*>> names{
        {PrimitiveKind::Box, "Box"},           {PrimitiveKind::Sphere, "Sphere"}, {PrimitiveKind::Capsule, "Capsule"},
        {PrimitiveKind::Cylinder, "Cylinder"}, {PrimitiveKind::Plane, "Plane"},   {PrimitiveKind::Quad, "Quad"},
        {PrimitiveKind::Custom, "Custom"}};
    return names;
}

// ---- Mesh ----

int Mesh::blendShapeIndex(const std::string& shape) const {
    auto it = std::find(blendShapes.begin(), blendShapes.end(), shape);
    return it == blendShapes.end() ? -1 : static_cast<int>(it - blendShapes.begin());
}

// A recipe takes precedence over the primitive kind. Scaling is per axis, so recipe bounds of
// -1..1 in x with size.x = 3 become -3..3.
Bounds Mesh::localBounds(int depth) const {
    if (!recipe.empty()) {
        Bounds b = recipe.bounds(depth);
        return {{b.min.x * size.x, b.min.y * size.y, b.min.z * size.z},
                {b.max.x * size.x, b.max.y * size.y, b.max.z * size.z}};
    }
    // Round shapes take their depth from size.x, so a cylinder of size (2, 5, 9) is 2 x 5 x 2 and
    // the 9 is ignored. Flat shapes get zero thickness on the axis they ignore.
    switch (primitive) {
        case PrimitiveKind::Sphere:
            return centred({size.x, size.x, size.x});
        case PrimitiveKind::Capsule:
        case PrimitiveKind::Cylinder:
            return centred({size.x, size.y, size.x});
        case PrimitiveKind::Plane:
            return centred({size.x, 0.0f, size.z});
        case PrimitiveKind::Quad:
            return centred({size.x, size.y, 0.0f});
        case PrimitiveKind::Box:
        case PrimitiveKind::Custom:
            break;
    }
    return centred(size);
}

// Returns the first problem found, or an empty string when there is none.
std::string Mesh::problem() const {
    // Written as a negated >= test so that a NaN extent, which fails every comparison, is rejected
    // as well. Zero is accepted.
    if (!(size.x >= 0 && size.y >= 0 && size.z >= 0)) return "size must not be negative";
    if (primitive == PrimitiveKind::Custom && file.empty() && recipe.empty()) return "a Custom mesh needs a file";
    if (std::string p = recipe.problem(); !p.empty()) return "Recipe: " + p;
    for (size_t i = 0; i < blendShapes.size(); ++i) {
        if (blendShapes[i].empty()) return "blend shape " + std::to_string(i) + " has no name";
        // Comparing with the earlier names only is enough to find a duplicate. Names must be
        // unique because blendShapeIndex returns the first match, which would leave a second shape
        // of that name unreachable by name.
        for (size_t j = 0; j < i; ++j)
            if (blendShapes[j] == blendShapes[i]) return "blend shape \"" + blendShapes[i] + "\" appears twice";
    }
    return {};
}

void Mesh::reflect(Reflector& r) {
    r.field("Primitive", primitive);
    r.field("Size", size);
    r.field("File", file);
    r.field("BlendShapes", blendShapes);
    r.field("Recipe", recipe);
    // The check runs after all the fields are in, since the rules span several of them. It only
    // reports: the values just read stay in the mesh.
    if (r.currentMode() == Reflector::Mode::Read)
        if (std::string p = problem(); !p.empty()) r.context().error(p);
}

// ---- Material ----

void Material::enableKeyword(const std::string& keyword) {
    if (keyword.empty()) return;
    // keywordList is kept sorted, so lower_bound gives either the keyword itself or the place to
    // insert it. With {"A", "C"}, "B" lands before "C". The lookups in disableKeyword and
    // isKeywordEnabled depend on this order.
    auto it = std::lower_bound(keywordList.begin(), keywordList.end(), keyword);
    if (it == keywordList.end() || *it != keyword) keywordList.insert(it, keyword);
}

void Material::disableKeyword(const std::string& keyword) {
    auto it = std::lower_bound(keywordList.begin(), keywordList.end(), keyword);
    if (it != keywordList.end() && *it == keyword) keywordList.erase(it);
}

bool Material::isKeywordEnabled(const std::string& keyword) const {
    return std::binary_search(keywordList.begin(), keywordList.end(), keyword);
}

void Material::setColor(const std::string& property, const Color& c) {
    // The main colour lives in its own field, so setColor and getColor both redirect this name;
    // otherwise code using the field and code using the property name would see different colours.
    if (property == "_Color")
        color = c;
    else
        colors[property] = c;
}

Color Material::getColor(const std::string& property) const {
    if (property == "_Color") return color;
    auto it = colors.find(property);
    return it == colors.end() ? Color::white() : it->second;
}

void Material::setFloat(const std::string& property, float v) { floats[property] = v; }

float Material::getFloat(const std::string& property) const {
    auto it = floats.find(property);
    return it == floats.end() ? 0.0f : it->second;
}

// Setting null under another name still stores an entry, so hasProperty then reports true while
// getTexture returns null.
void Material::setTexture(const std::string& property, Texture* t) {
    if (property == "_MainTex")
        mainTexture = t;
    else
        textures[property] = t;
}

Texture* Material::getTexture(const std::string& property) const {
    if (property == "_MainTex") return mainTexture.get();
    auto it = textures.find(property);
    return it == textures.end() ? nullptr : it->second.get();
}

bool Material::hasProperty(const std::string& property) const {
    return property == "_Color" || property == "_MainTex" || colors.count(property) || floats.count(property) ||
           textures.count(property);
}

// Copies field by field, so a new Material field must be added here too or instances lose it.
// Textures are shared with the original through their references; the property tables and keywords
// are separate, and later edits to one material do not reach the other.
std::unique_ptr<Material> Material::clone() const {
    auto copy = std::make_unique<Material>();
    copy->name = name + " (Instance)";
    copy->shader = shader;
    copy->color = color;
    copy->mainTexture = mainTexture;
    copy->renderQueue = renderQueue;
    copy->keywordList = keywordList;
    copy->colors = colors;
    copy->floats = floats;
    copy->textures = textures;
    return copy;
}

void Material::reflect(Reflector& r) {
    r.field("Shader", shader);
    r.field("Color", color);
    r.field("MainTexture", mainTexture);
    reflectChecked(
        r, "RenderQueue", renderQueue, [](int q) { return q >= 0 && q <= 5000; }, "must be 0..5000");
    r.field("Keywords", keywordList);
    // These are views holding references to the maps, so reading through the local variables
    // replaces the material's own tables.
    NamedValues<Color> colorValues{colors};
    NamedValues<float> floatValues{floats};
    NamedValues<Ref<Texture>> textureValues{textures};
    r.field("Colors", colorValues);
    r.field("Floats", floatValues);
    r.field("Textures", textureValues);
    // Designer data may list keywords in any order or repeat them, while the binary searches need
    // a sorted list.
    if (r.currentMode() == Reflector::Mode::Read) sortUnique(keywordList);
}

// ---- ShaderVariantCollection ----

void ShaderVariant::reflect(Reflector& r) {
    r.field("Shader", shader);
    r.field("Keywords", keywords);
    r.field("PassType", passType);
    if (r.currentMode() == Reflector::Mode::Read) sortUnique(keywords);
}

bool ShaderVariantCollection::add(ShaderVariant variant) {
    // Normalising first makes keyword order and repeats irrelevant to the comparison: {"B", "A",
    // "B"} matches a stored {"A", "B"} with the same shader and pass type.
    sortUnique(variant.keywords);
    if (std::find(variantList.begin(), variantList.end(), variant) != variantList.end()) return false;
    variantList.push_back(std::move(variant));
    // Reached only for a new variant; adding a duplicate leaves the warmed-up state alone.
    warmedUp = false;
    return true;
}

bool ShaderVariantCollection::contains(ShaderVariant variant) const {
    sortUnique(variant.keywords);
    return std::find(variantList.begin(), variantList.end(), variant) != variantList.end();
}

void ShaderVariantCollection::warmUp() {
    warmedUp = true;
    ++warmUps;
}

void ShaderVariantCollection::reflect(Reflector& r) {
    // Reads into a copy and rebuilds through add(), so variants listed twice in the data are
    // stored once.
    std::vector<ShaderVariant> list = variantList;
    r.field("Variants", list);
    if (r.currentMode() == Reflector::Mode::Read) {
        variantList.clear();
        for (auto& v : list) add(v);
        // Needed even though add() clears the flag, because an empty list never calls it.
        warmedUp = false;
    }
}

// ---- Renderer ----

Material* Renderer::sharedMaterial() const { return slots.empty() ? nullptr : slots[0].shared.get(); }

std::vector<Material*> Renderer::sharedMaterials() const {
    std::vector<Material*> out;
    for (auto& s : slots) out.push_back(s.shared.get());
    return out;
}

// Dropping the own copy destroys it, so a pointer obtained earlier from material() must not be
// used after this call.
void Renderer::setSharedMaterial(Material* m) {
    if (slots.empty()) slots.emplace_back();
    slots[0].shared = m;
    slots[0].own.reset();
}

// Rebuilds every slot, which destroys all own copies, even for slots whose shared material stays
// the same. A null entry gives an empty slot.
void Renderer::setSharedMaterials(const std::vector<Material*>& list) {
    slots.clear();
    slots.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) slots[i].shared = list[i];
}

// Precondition: slot is below slots.size(); it is not checked here. The copy is made once and
// returned on later calls, so changes to the shared asset after that do not reach it.
Material* Renderer::ownCopy(size_t slot) {
    Slot& s = slots[slot];
    if (!s.own) {
        if (Material* shared = s.shared.get()) {
            s.own = shared->clone();
        } else {
            // The fallback itself is temporary; the slot keeps its clone, named "Default-Material
            // (Instance)".
            Material fallback;
            fallback.name = "Default-Material";
            s.own = fallback.clone();
        }
    }
    return s.own.get();
}

Material* Renderer::material() {
    if (slots.empty()) slots.emplace_back();
    return ownCopy(0);
}

// Makes a copy for each slot, so even just looking through the result detaches this renderer from
// the shared assets. Unlike material(), it adds no slot when there are none.
std::vector<Material*> Renderer::materials() {
    std::vector<Material*> out;
    for (size_t i = 0; i < slots.size(); ++i) out.push_back(ownCopy(i));
    return out;
}

// Never creates a copy, so the draw list can call it without detaching renderers from their shared
// materials.
Material* Renderer::drawnMaterial(int slot) const {
    if (slot < 0 || slot >= materialCount()) return nullptr;
    const Slot& s = slots[static_cast<size_t>(slot)];
    return s.own ? s.own.get() : s.shared.get();
}

bool Renderer::hasOwnCopy(int slot) const {
    return slot >= 0 && slot < materialCount() && slots[static_cast<size_t>(slot)].own != nullptr;
}

Bounds Renderer::worldBounds() const {
    const Transform& t = transform();
    Mesh* m = drawnMesh();
    if (!m) return {t.position(), t.position()};
    Bounds local = m->localBounds();
    // Starts inverted, with the low end huge and the high end hugely negative, so the first corner
    // replaces both.
    Vec3 lo{1e30f, 1e30f, 1e30f};
    Vec3 hi{-1e30f, -1e30f, -1e30f};
    // Bits 0, 1 and 2 of the counter choose max or min for x, y and z; corner 5 is (max, min,
    // max). All eight are needed because rotation can make any corner the extreme: a unit box
    // turned 45 degrees about y spans about -0.707..0.707 in x and z.
    for (int corner = 0; corner < 8; ++corner) {
        Vec3 p{corner & 1 ? local.max.x : local.min.x, corner & 2 ? local.max.y : local.min.y,
               corner & 4 ? local.max.z : local.min.z};
        Vec3 w = t.transformPoint(p);
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
    return {lo, hi};
}

void Renderer::reflect(Reflector& r) {
    std::vector<Ref<Material>> list;
    for (auto& s : slots) list.push_back(s.shared);
    r.field("Materials", list);
    if (r.currentMode() == Reflector::Mode::Read) {
        // setSharedMaterials discards own copies, so it runs only when the list really changed.
        // Reading the same materials again keeps colours painted at run time. The loop tests
        // `same` first, which also keeps the index in range when the sizes differ.
        bool same = list.size() == slots.size();
        for (size_t i = 0; same && i < list.size(); ++i) same = list[i] == slots[i].shared;
        if (!same) {
            std::vector<Material*> raw;
            for (auto& m : list) raw.push_back(m.get());
            setSharedMaterials(raw);
        }
    }
    r.field("CastShadows", castShadows);
    r.field("ReceiveShadows", receiveShadows);
    r.field("SortingOrder", sortingOrder);
}

void MeshRenderer::reflect(Reflector& r) {
    r.field("Mesh", mesh);
    Renderer::reflect(r);
}

// ---- SkinnedMeshRenderer ----

bool SkinnedMeshRenderer::checkIndex(int index, const char* action) const {
    if (index >= 0 && index < blendShapeCount()) return true;
    world().log().warning(std::string(action) + ": blend shape " + std::to_string(index) + " of \"" + object().name +
                          "\" is outside 0.." + std::to_string(blendShapeCount() - 1) + (mesh ? "" : " (no mesh)"));
    return false;
}

void SkinnedMeshRenderer::setBlendShapeWeight(int index, float weight) {
    if (!checkIndex(index, "setBlendShapeWeight")) return;
    // std::clamp would let NaN through. Infinities are refused here too instead of being clamped
    // to an end of the range.
    if (!std::isfinite(weight)) {
        world().log().warning("setBlendShapeWeight: weight of \"" + object().name + "\" is not a number");
        return;
    }
    // The list is sized on demand and may be shorter than the mesh's shape count; the getter reads
    // the missing entries as 0. Since index is below the count, this resize only grows the list.
    if (weights.size() <= static_cast<size_t>(index)) weights.resize(static_cast<size_t>(blendShapeCount()), 0.0f);
    weights[static_cast<size_t>(index)] = std::clamp(weight, 0.0f, 100.0f);
}

float SkinnedMeshRenderer::getBlendShapeWeight(int index) const {
    if (!checkIndex(index, "getBlendShapeWeight")) return 0.0f;
    return static_cast<size_t>(index) < weights.size() ? weights[static_cast<size_t>(index)] : 0.0f;
}

void SkinnedMeshRenderer::setBlendShapeWeight(const std::string& shape, float weight) {
    int index = mesh ? mesh->blendShapeIndex(shape) : -1;
    if (index < 0) {
        world().log().warning("setBlendShapeWeight: \"" + object().name + "\" has no blend shape \"" + shape + "\"");
        return;
    }
    setBlendShapeWeight(index, weight);
}

float SkinnedMeshRenderer::getBlendShapeWeight(const std::string& shape) const {
    int index = mesh ? mesh->blendShapeIndex(shape) : -1;
    if (index < 0) {
        world().log().warning("getBlendShapeWeight: \"" + object().name + "\" has no blend shape \"" + shape + "\"");
        return 0.0f;
    }
    return getBlendShapeWeight(index);
}

void SkinnedMeshRenderer::reflect(Reflector& r) {
    r.field("Mesh", mesh);
    Renderer::reflect(r);
    reflectChecked(
        r, "BlendShapeWeights", weights,
        [](const std::vector<float>& list) {
            // NaN fails both comparisons, so it is rejected too. One bad weight rejects the whole
            // list, and the old weights stay.
            return std::all_of(list.begin(), list.end(), [](float w) { return w >= 0 && w <= 100; });
        },
        "weights must be 0..100");
}

// ---- ParticleSystem ----

void ParticleSystem::play() {
    if (!isActiveAndEnabled()) {
        world().log().warning("ParticleSystem on \"" + object().name + "\" cannot play while hidden or disabled");
        return;
    }
    // Calling play() while already playing keeps the current position instead of restarting the
    // cycle.
    if (playing) return;
    playing = true;
    elapsed = 0;
}

void ParticleSystem::stop() {
    if (!playing) return;
    playing = false;
    // Particles linger only if some could have been emitted: a system played and stopped before
    // any update has elapsed 0 and leaves none. Otherwise the wait is one full startLifetime, the
    // longest the last particle can last.
    lingering = emissionRate > 0 && elapsed > 0 ? durationNanos(std::max(startLifetime, 0.0f)) : 0;
}

// While the system is playing, isAlive() stays true after this, since it also tests `playing`.
void ParticleSystem::clear() { lingering = 0; }

// For a duration of 5 s and 12 s elapsed, a looping system gives 2. A one-shot system is capped at
// 5 and keeps returning that after it ends, until played again or disabled.
float ParticleSystem::time() const {
    Nanos cycle = durationNanos(std::max(duration, 0.0f));
    if (cycle <= 0) return 0.0f;
    return static_cast<float>(toSeconds(looping ? elapsed % cycle : std::min(elapsed, cycle)));
}

void ParticleSystem::onEnable() {
    if (playOnAwake) play();
}

// Hiding or disabling drops lingering particles as well, unlike stop(), and rewinds the clock.
void ParticleSystem::onDisable() {
    playing = false;
    lingering = 0;
    elapsed = 0;
}

void ParticleSystem::update() {
    Nanos dt = durationNanos(world().time().deltaTime());
    if (playing) {
        elapsed += dt;
        Nanos cycle = durationNanos(std::max(duration, 0.0f));
        if (!looping && elapsed >= cycle) {
            // Trims the overshoot of the last frame before stopping, so time() rests exactly at
            // the cycle's end. Lingering starts to count down on the next update.
            elapsed = cycle;
            stop();
        }
    } else if (lingering > 0) {
        lingering = std::max<Nanos>(0, lingering - dt);
    }
}

void ParticleSystem::reflect(Reflector& r) {
    auto nonNegative = [](float v) { return v >= 0 && std::isfinite(v); };
    r.field("Looping", looping);
    reflectChecked(
        r, "Duration", duration, [](float v) { return v > 0 && std::isfinite(v); }, "must be above 0");
    r.field("PlayOnAwake", playOnAwake);
    r.field("StartColor", startColor);
    reflectChecked(r, "StartSize", startSize, nonNegative, "must not be negative");
    reflectChecked(r, "StartLifetime", startLifetime, nonNegative, "must not be negative");
    r.field("StartSpeed", startSpeed);
    reflectChecked(r, "EmissionRate", emissionRate, nonNegative, "must not be negative");
    reflectChecked(
        r, "MaxParticles", maxParticles, [](int v) { return v >= 0; }, "must not be negative");
    r.field("Material", material);
}

// ---- RenderSystem ----

Image RenderSystem::renderToImage(Camera& camera, int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxImageSize || height > kMaxImageSize) {
        owner.log().error("renderToImage: " + std::to_string(width) + "x" + std::to_string(height) + " is outside 1.." +
                          std::to_string(kMaxImageSize));
        return {};
    }
    // Recorded before drawing, so the request counts whichever way the image is made. A refused
    // size is not recorded.
    requests.push_back({camera.object().path(), width, height, owner.time().frameCount()});
    if (imageRenderer) {
        Image drawn = imageRenderer(camera, width, height);
        // A picture of the wrong size is dropped for the clear-colour one, so callers get either
        // the size they asked for or, on a bad request, an empty image.
        if (drawn.width == width && drawn.height == height) return drawn;
    }
    return Image::filled(width, height, camera.backgroundColor);
}

std::vector<DrawItem> RenderSystem::drawList(const Camera& camera) const {
    Vec3 eye = camera.transform().position();
    std::vector<DrawItem> items;
    for (Renderer* r : owner.findObjectsOfType<Renderer>()) {
        Mesh* mesh = r->drawnMesh();
        if (!r->isActiveAndEnabled() || !mesh || !camera.seesLayer(r->object().layer)) continue;
        float dist = distance(eye, r->worldBounds().center());
        // A renderer without material slots still yields one item, with a null material, so its
        // mesh is not lost from the list.
        int count = std::max(r->materialCount(), 1);
        // All slots of a renderer share one distance, so slots with equal queues tie and the
        // stable sort keeps them in slot order.
        for (int slot = 0; slot < count; ++slot) items.push_back({r, mesh, r->drawnMaterial(slot), slot, dist});
    }
    sortDrawItems(items);
    return items;
}

void sortDrawItems(std::vector<DrawItem>& items) {
    // Items without a material sort as ordinary opaque geometry, queue 2000.
    auto queue = [](const DrawItem& d) { return d.material ? d.material->renderQueue : Material::kQueueGeometry; };
    std::stable_sort(items.begin(), items.end(), [&](const DrawItem& a, const DrawItem& b) {
        int qa = queue(a), qb = queue(b);
        if (qa != qb) return qa < qb;
        if (a.renderer->sortingOrder != b.renderer->sortingOrder)
            return a.renderer->sortingOrder < b.renderer->sortingOrder;
        // Both queues are equal by this point, so testing one is enough. At queue 3000, distances
        // 2 and 8 come out as 8, 2 so that blending layers over what is behind; at 2000, or
        // exactly 2450, they come out as 2, 8.
        bool farFirst = qa > Material::kQueueAlphaTest;
        return farFirst ? a.distance > b.distance : a.distance < b.distance;
    });
}

// The strings are the names content refers to, so changing one breaks content that uses it, while
// renaming the C++ class does not.
void registerRenderTypes(TypeRegistry& registry) {
    registry.add<MeshRenderer>("MeshRenderer");
    registry.add<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    registry.add<ParticleSystem>("ParticleSystem");
    registry.add<Environment>("Environment");
    registry.add<Camera>("Camera");
    registry.add<VirtualCamera>("VirtualCamera");
    registry.addAsset<Texture>();
    registry.addAsset<Sprite>();
    registry.addAsset<Mesh>();
    registry.addAsset<Material>();
    registry.addAsset<ShaderVariantCollection>();
    registry.addAsset<RenderTexture>();
}

}  // namespace engine
