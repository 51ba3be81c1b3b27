// Draws a world with OpenGL 3.3: every camera's view of the shown renderers (primitive meshes in
// their material's colour and texture, one sun with ambient light, fog), particle systems as
// billboard sprites, then the UI canvases on top in their drawing order. It also draws a camera into
// an off-screen picture for the game's photo post, and reads back the screen for screenshots.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/Camera.h"
#include "engine/Render.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "window/Mat4.h"
#include "window/TextRenderer.h"

namespace window {

class GlRenderer {
public:
    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs a current GL 3.3 context; false with `error` when the shaders or the font fail.
    bool init(std::string& error);

    // Moves the particles on by the frame's scaled time; emitters follow their systems' state.
    void stepParticles(engine::World& world, float seconds);
    // The cameras that draw to the screen, by depth, then the UI, into a surface of this size.
    void drawFrame(engine::World& world, int width, int height);
    // One camera into a picture (row 0 at the bottom); the screen's framebuffer is restored after.
    engine::Image renderCamera(engine::World& world, engine::Camera& camera, int width, int height);
    // The current framebuffer's pixels, row 0 at the bottom.
    engine::Image readPixels(int width, int height);

    // Flat shapes and text over everything, in screen pixels (for the ad placeholder).
    void beginOverlay(int width, int height);
    void fillRect(const engine::Rect& rect, const engine::Color& color);
    void drawText(const engine::Rect& rect, const std::string& text, float pixelSize, const engine::Color& color,
                  engine::TextAnchor alignment, bool bold);
    // Ends the frame's bookkeeping: textures and texts no longer drawn are let go after a while.
    void endFrame();

    int drawCallsLastFrame() const { return drawCalls; }

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
    };
    struct Particle {
        engine::Vec3 position, velocity;
        float age = 0, life = 1, size = 1;
    };
    struct Emitter {
        engine::Ref<engine::ParticleSystem> system;
        std::vector<Particle> particles;
        float carry = 0;
        uint32_t random = 1;
        bool seen = false;
    };

    const GpuMesh& mesh(const engine::Mesh& m);
    unsigned texture(const engine::Texture* t);
    void drawCamera(engine::World& world, const engine::Camera& camera, int width, int height, bool clear);
    void drawParticles(const engine::Camera& camera, const Mat4& viewProjection);
    void drawUi(engine::World& world, int width, int height);
    void flatQuads(const std::vector<float>& vertices, unsigned tex, const engine::Color& color, const Mat4& mvp);

    unsigned litProgram = 0, flatProgram = 0;
    unsigned flatVao = 0, flatVbo = 0;
    unsigned whiteTexture = 0, dotTexture = 0;
    std::map<std::tuple<int, float, float, float>, GpuMesh> meshes;
    struct GpuTexture {
        unsigned id = 0;
        int64_t lastUsed = 0;
    };
    std::map<std::string, GpuTexture> textures;
    int64_t frame = 0;
    std::map<const engine::ParticleSystem*, Emitter> emitters;
    std::vector<const engine::ParticleSystem*> emitterOrder;  // hierarchy order, drawn in it
    uint32_t emitterSerial = 0;                               // seeds each new emitter's random source
    TextRenderer text;
    Mat4 overlayProjection;
    int drawCalls = 0;
};

}  // namespace window
