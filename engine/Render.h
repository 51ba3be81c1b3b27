// What the game looks like, as data: textures, sprites, meshes, materials, the renderers that put
// them on objects, particle systems and (from RenderSettings.h) the per-world display settings.
// Nothing here draws; the windowed front end reads these types and draws them, the headless build
// only keeps them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Asset.h"
#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/MeshRecipe.h"
#include "engine/Physics.h"  // Bounds
#include "engine/Reflect.h"
#include "engine/RenderSettings.h"
#include "engine/World.h"

namespace engine {

class Camera;

// Pixels in RGBA8, row 0 at the bottom (the order a GL texture upload expects).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    static Image filled(int width, int height, const Color& c);
    bool empty() const { return width <= 0 || height <= 0; }
    Color pixel(int x, int y) const;  // clear black outside the image
    void setPixel(int x, int y, const Color& c);
    void reflect(Reflector& r);
};

// Designer data reads rectangles as {"x", "y", "width", "height"}; a view so Rect itself stays plain.
struct RectFields {
    Rect& rect;
    void reflect(Reflector& r);
};

// Reflects a name -> value table as a JSON object, for material properties.
template <class T>
struct NamedValues {
    std::map<std::string, T>& values;
};

namespace detail {
// Passes everything on to another context and notes whether reading one value went wrong, so a
// bad entry of a table can be left out instead of being stored half-read.
class ErrorWatch : public ReflectContext {
public:
    explicit ErrorWatch(ReflectContext& inner) : inner(inner) { fieldPath = inner.fieldPath; }
    bool failed = false;

    Object* resolveObject(const Json& ref) override {
        return note(withPath([&] { return inner.resolveObject(ref); }));
    }
    Component* resolveComponent(const Json& ref, const std::string& typeName) override {
        return note(withPath([&] { return inner.resolveComponent(ref, typeName); }));
    }
    Component* resolveComponentOf(const Json& ref, const std::string& typeName, bool (*accepts)(Component*)) override {
        return note(withPath([&] { return inner.resolveComponentOf(ref, typeName, accepts); }));
    }
    Trackable* resolveAsset(const Json& ref, const std::string& kind) override {
        return note(withPath([&] { return inner.resolveAsset(ref, kind); }));
    }
    Json encodeObject(const Object* o) override {
        return withPath([&] { return inner.encodeObject(o); });
    }
    Json encodeComponent(const Component* c) override {
        return withPath([&] { return inner.encodeComponent(c); });
    }
    Json encodeAsset(const Trackable* asset, const std::string& kind) override {
        return withPath([&] { return inner.encodeAsset(asset, kind); });
    }
    std::string componentTypeName(const std::type_info& type) override { return inner.componentTypeName(type); }
    void error(const std::string& reason) override {
        failed = true;
        withPath([&] {
            inner.error(reason);
            return 0;
        });
    }

private:
    template <class F>
    auto withPath(F f) -> decltype(f()) {
        std::swap(inner.fieldPath, fieldPath);
        auto result = f();
        std::swap(inner.fieldPath, fieldPath);
        return result;
    }
    template <class P>
    P* note(P* p) {
        if (!p) failed = true;
        return p;
    }
    ReflectContext& inner;
};
}  // namespace detail

template <class T>
struct Codec<NamedValues<T>> {
    static Json write(const NamedValues<T>& v, ReflectContext& ctx) {
        Json out = Json::object();
        for (auto& [name, value] : v.values) {
            ctx.fieldPath.push_back(name);
            out[name] = Codec<T>::write(value, ctx);
            ctx.fieldPath.pop_back();
        }
        return out;
    }
    static void read(const Json& j, NamedValues<T>& v, ReflectContext& ctx) {
        if (!j.is_object()) {
            ctx.error("expected an object of named values, got " + j.dump());
            return;
        }
        std::map<std::string, T> result;
        for (auto it = j.begin(); it != j.end(); ++it) {
            detail::ErrorWatch watch(ctx);
            watch.fieldPath.push_back(it.key());
            T value{};
            Codec<T>::read(it.value(), value, watch);
            if (!watch.failed) result[it.key()] = value;
        }
        v.values = std::move(result);
    }
};

// Reads a field through a rule: a value that breaks it is reported (with the field's name) and the
// field keeps its old value. Writing passes straight through.
template <class T, class Rule>
void reflectChecked(Reflector& r, const char* name, T& value, Rule ok, const char* rule) {
    T candidate = value;
    r.field(name, candidate);
    if (r.currentMode() == Reflector::Mode::Write || ok(candidate)) {
        value = candidate;
        return;
    }
    ReflectContext& ctx = r.context();
    ctx.fieldPath.emplace_back(name);
    ctx.error(std::string(rule) + ", got " + Codec<T>::write(candidate, ctx).dump());
    ctx.fieldPath.pop_back();
}

enum class TextureSource { Solid, VerticalGradient, Icon, File, Pixels, Pattern };

template <>
struct EnumNames<TextureSource> {
    static const std::vector<std::pair<TextureSource, const char*>>& list();
};

// A picture. Most of the game's pictures are generated (a colour, a gradient, a small icon);
// a file path is kept for the front end to load, headless it reads as its solid colour. A Pixels
// texture holds a picture made while the game runs (the photo post's snapshot).
class Texture : public AssetObject {
public:
    static constexpr const char* kAssetKind = "Texture";
    const char* kind() const override { return kAssetKind; }

    int width = 64;
    int height = 64;
    TextureSource source = TextureSource::Solid;
    Color color = Color::white();        // solid colour, gradient top, icon ink
    Color secondColor = Color::clear();  // gradient bottom, icon background
    std::string icon;                    // one of iconNames() when source is Icon
    std::string pattern;                 // one of patternNames() when source is Pattern: marks of SecondColor
    int repeat = 4;                      // how many times the pattern repeats across the picture
    std::string file;                    // when source is File

    // Makes this a Pixels texture of the picture's size holding it; each call counts as a new
    // picture for whoever keeps a copy of the last one (revision()).
    void setPixels(Image picture);
    const Image& pixels() const { return held; }
    uint64_t revision() const { return pictureRevision; }

    static const std::vector<std::string>& iconNames();
    static const std::vector<std::string>& patternNames();
    // Empty when the texture can be generated; otherwise what is wrong with it.
    std::string problem() const;
    Image generate() const;
    void reflect(Reflector& r) override;

    static constexpr int kMaxSize = 4096;

private:
    Image held;
    uint64_t pictureRevision = 0;
};

// A rectangle of a texture in its pixels, measured from the bottom-left corner.
class Sprite : public AssetObject {
public:
    static constexpr const char* kAssetKind = "Sprite";
    const char* kind() const override { return kAssetKind; }

    Ref<Texture> texture;
    Rect rect;  // empty: the whole texture
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;

    // The rect's size in pixels (the whole texture when the rect is empty).
    Vec2 nativeSize() const;
    Vec2 worldSize() const { return nativeSize() / (pixelsPerUnit > 0 ? pixelsPerUnit : 1.0f); }
    std::string problem() const;
    void reflect(Reflector& r) override;
};

enum class PrimitiveKind { Box, Sphere, Capsule, Cylinder, Plane, Quad, Custom };

template <>
struct EnumNames<PrimitiveKind> {
    static const std::vector<std::pair<PrimitiveKind, const char*>>& list();
};

// Geometry, centred on the object's origin. `size` is the full extent on each axis: a sphere's
// diameter in x, a capsule or cylinder (x diameter, y height), a plane lies in XZ (y ignored),
// a quad in XY facing -Z (z ignored). Custom meshes come from `file`, scaled by `size`. A mesh with
// a recipe is what the recipe describes (engine/MeshRecipe.h), scaled by `size` (1 by default).
class Mesh : public AssetObject {
public:
    static constexpr const char* kAssetKind = "Mesh";
    const char* kind() const override { return kAssetKind; }

    PrimitiveKind primitive = PrimitiveKind::Box;
    Vec3 size = Vec3::one();
    std::string file;
    std::vector<std::string> blendShapes;
    MeshRecipe recipe;

    int blendShapeCount() const { return static_cast<int>(blendShapes.size()); }
    int blendShapeIndex(const std::string& shape) const;  // -1 when missing
    // `depth` counts the assemblies this mesh is a part of (see MeshRecipe::bounds).
    Bounds localBounds(int depth = 0) const;
    std::string problem() const;
    void reflect(Reflector& r) override;
};

// How a surface is drawn: a shader by name, its main colour and texture, keywords that pick a
// shader variant, and further named properties. The names "_Color" and "_MainTex" read and write
// the main colour and texture, as shader code names them.
class Material : public AssetObject {
public:
    static constexpr const char* kAssetKind = "Material";
    const char* kind() const override { return kAssetKind; }

    std::string shader = "Standard";
    Color color = Color::white();
    Ref<Texture> mainTexture;
    int renderQueue = kQueueGeometry;

    static constexpr int kQueueBackground = 1000;
    static constexpr int kQueueGeometry = 2000;
    static constexpr int kQueueAlphaTest = 2450;
    static constexpr int kQueueTransparent = 3000;
    static constexpr int kQueueOverlay = 4000;

    void enableKeyword(const std::string& keyword);
    void disableKeyword(const std::string& keyword);
    bool isKeywordEnabled(const std::string& keyword) const;
    // Sorted, each once.
    const std::vector<std::string>& keywords() const { return keywordList; }

    void setColor(const std::string& property, const Color& c);
    Color getColor(const std::string& property) const;  // white when unset
    void setFloat(const std::string& property, float v);
    float getFloat(const std::string& property) const;  // 0 when unset
    void setTexture(const std::string& property, Texture* t);
    Texture* getTexture(const std::string& property) const;
    bool hasProperty(const std::string& property) const;

    bool transparent() const { return renderQueue > kQueueAlphaTest; }

    // A separate material with the same values, named "<name> (Instance)".
    std::unique_ptr<Material> clone() const;
    void reflect(Reflector& r) override;

private:
    std::vector<std::string> keywordList;
    std::map<std::string, Color> colors;
    std::map<std::string, float> floats;
    std::map<std::string, Ref<Texture>> textures;
};

struct ShaderVariant {
    std::string shader;
    std::vector<std::string> keywords;  // sorted, each once
    int passType = 0;                   // the render pass it is prepared for, 0..14
    bool operator==(const ShaderVariant&) const = default;
    void reflect(Reflector& r);
};

// The shader variants to prepare before play so the first frame of a level does not stall.
// Headless, warming up only marks the collection; the front end compiles the variants.
class ShaderVariantCollection : public AssetObject {
public:
    static constexpr const char* kAssetKind = "ShaderVariantCollection";
    const char* kind() const override { return kAssetKind; }

    // False when the variant was already in the collection.
    bool add(ShaderVariant variant);
    bool contains(ShaderVariant variant) const;
    int variantCount() const { return static_cast<int>(variantList.size()); }
    const std::vector<ShaderVariant>& variants() const { return variantList; }
    void warmUp();
    // Until a variant is added after the last warm-up.
    bool isWarmedUp() const { return warmedUp; }
    int warmUpCount() const { return warmUps; }
    void reflect(Reflector& r) override;

private:
    std::vector<ShaderVariant> variantList;
    bool warmedUp = false;
    int warmUps = 0;
};

// Something drawn with materials. sharedMaterial() is the asset as designed; material() is this
// renderer's own copy, made on first access and drawn from then on, so painting one item does not
// paint every item that shares the asset. Copies belong to the renderer and die with it.
class Renderer : public Component {
public:
    bool castShadows = true;
    bool receiveShadows = true;
    int sortingOrder = 0;

    Material* sharedMaterial() const;
    std::vector<Material*> sharedMaterials() const;
    // Slot 0; replaces the slot's own copy, if any, so the next material() copies the new one.
    void setSharedMaterial(Material* m);
    void setSharedMaterials(const std::vector<Material*>& list);

    // The own copy of slot 0 (a slot is added when there is none; an empty slot copies a default
    // material).
    Material* material();
    std::vector<Material*> materials();

    int materialCount() const { return static_cast<int>(slots.size()); }
    // What the front end draws in a slot: the own copy when there is one, else the shared asset.
    Material* drawnMaterial(int slot) const;
    bool hasOwnCopy(int slot) const;

    virtual Mesh* drawnMesh() const { return nullptr; }
    // World-space box around the mesh; a point at the object's position when there is no mesh.
    Bounds worldBounds() const;

    void reflect(Reflector& r) override;

private:
    struct Slot {
        Ref<Material> shared;
        std::unique_ptr<Material> own;
    };
    Material* ownCopy(size_t slot);
    std::vector<Slot> slots;
};

class MeshRenderer : public Renderer {
public:
    Ref<Mesh> mesh;
    Mesh* drawnMesh() const override { return mesh.get(); }
    void reflect(Reflector& r) override;
};

// A mesh with blend shapes whose weights (0..100) deform it; the bride's fatness is one of them.
class SkinnedMeshRenderer : public Renderer {
public:
    Ref<Mesh> mesh;
    Mesh* drawnMesh() const override { return mesh.get(); }

    int blendShapeCount() const { return mesh ? mesh->blendShapeCount() : 0; }
    // Out-of-range indices and unknown names are reported and ignored; weights clamp to 0..100.
    void setBlendShapeWeight(int index, float weight);
    float getBlendShapeWeight(int index) const;
    void setBlendShapeWeight(const std::string& shape, float weight);
    float getBlendShapeWeight(const std::string& shape) const;

    void reflect(Reflector& r) override;

private:
    bool checkIndex(int index, const char* action) const;
    std::vector<float> weights;
};

// A particle effect as data: the front end simulates and draws the particles. Here it keeps the
// playback state the game relies on: playing, how long it has played, whether particles remain.
class ParticleSystem : public Component {
public:
    bool looping = true;
    float duration = 5.0f;
    bool playOnAwake = true;
    Color startColor = Color::white();
    float startSize = 1.0f;
    float startLifetime = 5.0f;
    float startSpeed = 5.0f;
    float emissionRate = 10.0f;  // particles per second
    int maxParticles = 1000;
    Ref<Material> material;

    void play();
    // Stops emitting; particles already out live on for their lifetime.
    void stop();
    // Removes the particles already out.
    void clear();
    bool isPlaying() const { return playing; }
    // Emitting, or particles still alive.
    bool isAlive() const { return playing || lingering > 0; }
    // Seconds into the current cycle.
    float time() const;

    void onEnable() override;
    void onDisable() override;
    void update() override;
    void reflect(Reflector& r) override;

private:
    bool playing = false;
    Nanos elapsed = 0;
    Nanos lingering = 0;
};

struct RenderRequest {
    std::string camera;  // the camera object's path
    int width = 0;
    int height = 0;
    int64_t frame = 0;
};

// One entry of what a camera would draw this frame, in drawing order.
struct DrawItem {
    Renderer* renderer = nullptr;
    Mesh* mesh = nullptr;
    Material* material = nullptr;
    int slot = 0;
    float distance = 0;  // from the camera to the centre of the renderer's bounds
};

// Puts draw items in drawList's order (items must come in hierarchy order): by render queue, then
// sorting order, opaque near to far and transparent far to near.
void sortDrawItems(std::vector<DrawItem>& items);

// Each world's display state: settings, the screen, off-screen render requests and the draw list
// the front end walks.
class RenderSystem : public WorldSystem {
public:
    explicit RenderSystem(World& world) : owner(world), display(world.log()) {}

    RenderSettings& renderSettings() { return lighting; }
    QualitySettings& quality() { return qualitySettings; }
    Screen& screen() { return display; }

    // A material the front end draws the cameras' picture through, keeping only the colour channels
    // its ENABLE_RED_CHANNEL, ENABLE_GREEN_CHANNEL and ENABLE_BLUE_CHANNEL keywords name; null: none.
    void setScreenFilter(Material* m) { filter = m; }
    Material* screenFilter() const { return filter.get(); }

    // Out-of-range levels are reported and ignored.
    bool setQualityLevel(int level);
    int qualityLevel() const { return qualitySettings.level; }
    // -1 (the platform's default) or 1..1000.
    bool setTargetFrameRate(int fps);

    // Draws the camera into a new image. Headless there is nothing to draw, so the image holds
    // the camera's clear colour; the windowed front end draws the scene. A bad size is an error
    // and gives an empty image.
    Image renderToImage(Camera& camera, int width, int height);
    // A front end that can draw installs this; renderToImage then returns its picture of the camera
    // (null puts back the clear-colour picture).
    using ImageRenderer = std::function<Image(Camera& camera, int width, int height)>;
    void setImageRenderer(ImageRenderer renderer) { imageRenderer = std::move(renderer); }
    int renderRequestCount() const { return static_cast<int>(requests.size()); }
    const std::vector<RenderRequest>& renderRequests() const { return requests; }

    // Enabled renderers of shown objects with a mesh on a layer the camera sees: by render queue,
    // then sorting order, opaque near to far and transparent far to near, then hierarchy order.
    std::vector<DrawItem> drawList(const Camera& camera) const;

    static constexpr int kMaxImageSize = 8192;

private:
    World& owner;
    RenderSettings lighting;
    QualitySettings qualitySettings;
    Screen display;
    std::vector<RenderRequest> requests;
    ImageRenderer imageRenderer;
    Ref<Material> filter;
};

// Components and assets of rendering and cameras, by the names content uses.
void registerRenderTypes(TypeRegistry& registry);

}  // namespace engine
