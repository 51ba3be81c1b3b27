// Draws a world with OpenGL 3.3: every camera's view of the shown renderers (meshes in their
// material's colour and texture, one sun with ambient light, a sky gradient and fog that fades into
// it, soft round shadows under the characters), particle systems as billboard sprites, then the UI
// canvases on top in their drawing order, all into a multisampled picture that is resolved to the
// screen. It also draws a camera into an off-screen picture for the game's photo post, and reads
// back the screen for screenshots.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/Camera.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "window/FrameScene.h"
#include "window/Mat4.h"
#include "window/MeshCache.h"
#include "window/ParticleField.h"
#include "window/SceneExtent.h"
#include "window/TextRenderer.h"
#include "window/TextureStamp.h"

namespace window {

// An outline round the letters and a shadow under them, in screen pixels; clear colours draw none.
struct TextDecoration {
    engine::Color outlineColor = engine::Color::clear();
    float outlineWidth = 0;
    engine::Color shadowColor = engine::Color::clear();
    engine::Vec2 shadowOffset{0, 0};
};

class GlRenderer {
public:
    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs a current GL 3.3 context; false with `error` when the shaders or the font fail.
    // `samples` (0, 2, 4 or 8) is the anti-aliasing of drawFrame's picture; 0 draws straight to
    // the screen.
    bool init(std::string& error, int samples = 4);
    int samples() const { return sampleCount; }

    // Gathers what the frame shows (one walk of the scenes); call once after each game step.
    void prepare(engine::World& world);
    // For a frame that is played but not drawn: only the particle systems, which stepParticles
    // follows, at a small part of prepare's cost. The next drawn frame's prepare gathers the rest.
    void prepareParticles(engine::World& world);
    // Moves the particles on by the frame's scaled time; emitters follow their systems' state.
    void stepParticles(float seconds);
    // Forgets every particle and starts the particles' seeding over, for a new world: what it
    // shows then does not depend on the worlds drawn before it.
    void resetParticles();
    // The cameras that draw to the screen, by depth, then the UI, into a surface of this size.
    // The cameras draw at the render surface's share of it (the profile's resolution factor),
    // scaled up to it in a last pass that also applies the screen's colour-channel filter; the UI
    // is drawn over that at the window's own pixels, so its words stay sharp.
    void drawFrame(engine::World& world, int width, int height);
    // The size the cameras drew at in the last frame.
    Extent lastSceneExtent() const { return sceneSize; }
    // The cameras draw at most this many pixels (0: no limit), scaled up to the surface like the
    // profile's factor; for a rasteriser that runs on the processor, where each pixel costs.
    void setScenePixelLimit(int64_t pixels) { scenePixelLimit = pixels; }
    // The meshes built for drawing, kept across worlds while their recipes are used (MeshCache).
    MeshCache& meshCache() { return meshes; }
    // Meshes are cut as if they showed this share of their size on screen (1, the default: as they
    // show; 0.5: one level coarser, round outlines within 0.6 pixel instead of 0.3). Below 1 for a
    // rasteriser that runs on the processor, where every corner costs; values outside (0, 1] are
    // taken as 1.
    void setDetailScale(float scale) { detailScale = scale > 0 && scale <= 1 ? scale : 1.0f; }
    // One camera into a picture (row 0 at the bottom); the screen's framebuffer is restored after.
    engine::Image renderCamera(engine::World& world, engine::Camera& camera, int width, int height);
    // The current framebuffer's pixels, row 0 at the bottom.
    engine::Image readPixels(int width, int height);

    // Flat shapes and text over everything, in screen pixels (for the ad placeholder).
    void beginOverlay(int width, int height);
    void fillRect(const engine::Rect& rect, const engine::Color& color);
    void drawText(const engine::Rect& rect, const std::string& text, float pixelSize, const engine::Color& color,
                  engine::TextAnchor alignment, bool bold, const TextDecoration& decoration = {});
    // Ends the frame's bookkeeping: textures and texts no longer drawn are let go after a while,
    // the meshes of destroyed mesh assets at once.
    void endFrame();

    int drawCallsLastFrame() const { return drawCalls; }
    // Indices the meshes of the last frame sent (the flat shapes not counted).
    int64_t indicesLastFrame() const { return indicesDrawn; }
    // GL buffers created since init (each mesh's, the streaming buffer's growths): a steady frame
    // adds none.
    int bufferAllocations() const { return allocations + meshes.bufferAllocations(); }
    // Meshes in GPU memory now (each level of each shape).
    int liveMeshes() const { return meshes.liveMeshes(); }

private:
    struct SkyUniforms {
        int sky = -1, top = -1, horizon = -1, fogColor = -1;
    };
    // One variant of the lit program (textured or not, by fog mode) and where its uniforms are;
    // `camera` is the camera whose light and fog it was last given.
    struct LitProgram {
        unsigned program = 0;
        int model = -1, viewProjection = -1, normalMatrix = -1, color = -1, emission = -1, sunDirection = -1,
            sunColor = -1, ambient = -1, eye = -1, fog = -1, texture = -1, fillDirection = -1, fillColor = -1, ray = -1;
        SkyUniforms sky;
        int64_t camera = -1;
    };
    // What every lit draw of a camera shares.
    struct CameraLight {
        int64_t serial = 0;
        Mat4 viewProjection;
        engine::Vec3 sun, sunColor, fill, fillColor, ambient, eye, fog;
        const engine::RenderSettings* settings = nullptr;
        float ray[4] = {0, 0, 0, 0};  // a pixel's view ray per unit of depth: its slope per pixel, at pixel 0
    };
    LitProgram& useLit(bool perCorner, bool textured, int fogMode, const CameraLight& light);

    unsigned texture(const engine::Texture* t);
    void drawCamera(engine::World& world, const engine::Camera& camera, int width, int height, bool clear);
    void drawSky(const engine::RenderSettings& settings, const Mat4& viewProjection);
    void drawShadows(const Mat4& viewProjection);
    void drawParticles(const engine::Camera& camera, const Mat4& viewProjection);
    void drawUi(engine::World& world, int width, int height);
    void flatQuads(const std::vector<float>& vertices, unsigned tex, const engine::Color& color, const Mat4& mvp);
    void setSkyUniforms(const SkyUniforms& at, const engine::RenderSettings& settings);
    float nearDistance(const engine::Camera& camera, const engine::Vec3& eye) const;
    // An off-screen picture with a depth buffer: multisampled storage, or a colour texture a pass
    // can read. False when the driver cannot make it.
    struct Target {
        unsigned fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0, samples = 0;
    };
    bool ensureTarget(Target& t, int width, int height, int samples);
    void releaseTarget(Target& t);
    void drawCameras(engine::World& world, int width, int height);
    void postPass(const engine::Vec3& keep, int width, int height);

    LitProgram lit[2][2][4];  // [light per corner][textured][fog mode]
    LitProgram* litInUse = nullptr;
    int64_t cameraSerial = 0;
    unsigned flatProgram = 0, skyProgram = 0, postProgram = 0;
    int postSceneAt = -1, postKeepAt = -1;
    SkyUniforms skySky;
    int skyInverseAt = -1, flatMvpAt = -1, flatColorAt = -1, flatTextureAt = -1;
    unsigned flatVao = 0, flatVbo = 0, emptyVao = 0;
    size_t flatCapacity = 0;  // bytes of flatVbo
    unsigned whiteTexture = 0, dotTexture = 0;
    int sampleCount = 0;
    Target multisampled;  // the cameras (and, at full size without a filter, the UI) draw here
    Target scenePicture;  // the cameras' picture as a texture, for the scaling and filter pass
    Extent sceneSize;
    MeshCache meshes;
    struct GpuTexture {
        unsigned id = 0;
        int64_t lastUsed = 0;
        // What the picture was made of, so an edited or replaced texture is uploaded afresh.
        TextureStamp stamp;
    };
    std::unordered_map<const engine::Texture*, GpuTexture> textures;
    std::vector<unsigned> retiredTextures;
    int64_t frame = 0;
    ParticleField particles;
    FrameScene scene;
    std::vector<engine::DrawItem> items;  // reused each camera
    std::vector<float> scratch, weights;  // reused vertex and weight lists
    TextRenderer text;
    Mat4 overlayProjection;
    int drawCalls = 0;
    int64_t scenePixelLimit = 0;
    float detailScale = 1;
    int64_t indicesDrawn = 0;
    int allocations = 0;
};

}  // namespace window
