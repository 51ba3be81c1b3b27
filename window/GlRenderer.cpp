#include "window/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "window/GlHeaders.h"
#include "window/MeshBuilder.h"
#include "window/Shaders.h"
#include "window/UiGeometry.h"

using namespace engine;

namespace window {

namespace {

// Pictures are kept premultiplied by alpha and mipmapped, so a sprite's see-through border blends
// into its edge instead of a grey fringe, and small distant textures do not shimmer.
unsigned uploadPicture(Image image, bool smooth) {
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        unsigned a = image.rgba[i + 3];
        for (size_t k = 0; k < 3; ++k) image.rgba[i + k] = static_cast<uint8_t>((image.rgba[i + k] * a + 127) / 255);
    }
    unsigned id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    if (smooth) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

int uniform(unsigned program, const char* name) { return glGetUniformLocation(program, name); }

// Below this many pixels across (its bounding sphere's radius), a far object is not drawn.
constexpr float kSmallestDrawn = 1.0f;
// How much larger than at the middle of the view a thing may show towards its edges.
constexpr float kOffCentre = 1.3f;

// Above this share of the picture's height across (its bounding sphere's radius), a round shape
// is lit per pixel.
constexpr float kLargestCornerLit = 0.1f;

// Boxes, planes and quads (and models, drawn as boxes) have flat faces, each of one normal.
bool flatFaced(const Mesh& m) {
    if (!m.recipe.empty()) return false;
    return m.primitive == PrimitiveKind::Box || m.primitive == PrimitiveKind::Plane ||
           m.primitive == PrimitiveKind::Quad || m.primitive == PrimitiveKind::Custom;
}

float determinant3(const Mat4& m) {
    return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
           m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
           m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

Color times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

void blendPremultiplied() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Inverse of a view-projection matrix, for the sky's per-pixel directions (Gauss-Jordan; the
// matrix of a usable camera is never singular).
Mat4 inverse(const Mat4& m) {
    float a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? m.at(r, c) : (c - 4 == r ? 1.0f : 0.0f);
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (std::fabs(a[pivot][col]) < 1e-12f) return Mat4::identity();
        for (int c = 0; c < 8; ++c) std::swap(a[col][c], a[pivot][c]);
        float k = 1.0f / a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] *= k;
        for (int r = 0; r < 4; ++r)
            if (r != col) {
                float f = a[r][col];
                for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
            }
    }
    Mat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.at(r, c) = a[r][c + 4];
    return out;
}

}  // namespace

GlRenderer::~GlRenderer() {
    meshes.clear();
    for (auto& [key, t] : textures) glDeleteTextures(1, &t.id);
    for (unsigned id : retiredTextures) glDeleteTextures(1, &id);
    if (whiteTexture) glDeleteTextures(1, &whiteTexture);
    if (dotTexture) glDeleteTextures(1, &dotTexture);
    if (flatVao) glDeleteVertexArrays(1, &flatVao);
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
    if (flatVbo) glDeleteBuffers(1, &flatVbo);
    releaseTarget(multisampled);
    releaseTarget(scenePicture);
    for (auto& byTexture : lit)
        for (auto& byFog : byTexture)
            for (LitProgram& variant : byFog)
                if (variant.program) glDeleteProgram(variant.program);
    for (unsigned p : {flatProgram, skyProgram, postProgram})
        if (p) glDeleteProgram(p);
}

bool GlRenderer::init(std::string& error, int samples) {
    for (int perCorner = 0; perCorner < 2; ++perCorner)
        for (int textured = 0; textured < 2; ++textured)
            for (int fogMode = 0; fogMode < 4; ++fogMode) {
                unsigned p = linkProgram(litVariant(kLitVertex, textured, fogMode, perCorner),
                                         litVariant(kLitFragment, textured, fogMode, perCorner), error);
                if (!p) return false;
                lit[perCorner][textured][fogMode] = {
                    p,
                    uniform(p, "uModel"),
                    uniform(p, "uViewProjection"),
                    uniform(p, "uNormalMatrix"),
                    uniform(p, "uColor"),
                    uniform(p, "uEmission"),
                    uniform(p, "uSunDirection"),
                    uniform(p, "uSunColor"),
                    uniform(p, "uAmbient"),
                    uniform(p, "uEye"),
                    uniform(p, "uFog"),
                    uniform(p, "uTexture"),
                    uniform(p, "uFillDirection"),
                    uniform(p, "uFillColor"),
                    uniform(p, "uRay"),
                    {uniform(p, "uSky"), uniform(p, "uSkyTop"), uniform(p, "uSkyHorizon"), uniform(p, "uFogColor")}};
            }
    flatProgram = linkProgram(kFlatVertex, kFlatFragment, error);
    if (!flatProgram) return false;
    skyProgram = linkProgram(kSkyVertex, kSkyFragment, error);
    if (!skyProgram) return false;
    postProgram = linkProgram(kPostVertex, kPostFragment, error);
    if (!postProgram) return false;
    postSceneAt = uniform(postProgram, "uScene");
    postKeepAt = uniform(postProgram, "uKeep");
    if (!text.init(error)) return false;
    skySky = {uniform(skyProgram, "uSky"), uniform(skyProgram, "uSkyTop"), uniform(skyProgram, "uSkyHorizon"),
              uniform(skyProgram, "uFogColor")};
    skyInverseAt = uniform(skyProgram, "uInverseViewProjection");
    flatMvpAt = uniform(flatProgram, "uMvp");
    flatColorAt = uniform(flatProgram, "uColor");
    flatTextureAt = uniform(flatProgram, "uTexture");

    whiteTexture = uploadPicture(Image::filled(2, 2, Color::white()), false);
    Image dot = Image::filled(32, 32, Color::clear());
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float dx = (x + 0.5f) / 16 - 1, dy = (y + 0.5f) / 16 - 1;
            float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            dot.setPixel(x, y, {1, 1, 1, std::min(1.0f, a * 2.5f)});
        }
    dotTexture = uploadPicture(dot, true);

    glGenVertexArrays(1, &emptyVao);
    glGenVertexArrays(1, &flatVao);
    glGenBuffers(1, &flatVbo);
    glBindVertexArray(flatVao);
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    int most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    sampleCount = std::clamp(samples, 0, std::max(most, 0));
    return true;
}

unsigned GlRenderer::texture(const Texture* t) {
    if (!t) return whiteTexture;
    auto it = textures.find(t);
    if (it != textures.end()) {
        GpuTexture& g = it->second;
        if (g.stamp == TextureStamp::of(*t)) {
            g.lastUsed = frame;
            return g.id;
        }
        // A texture whose colours a tween keeps changing gets a new picture; the old one goes once
        // this frame is drawn.
        retiredTextures.push_back(g.id);
        textures.erase(it);
    }
    Image image = t->generate();
    if (image.empty()) return whiteTexture;
    GpuTexture g{uploadPicture(std::move(image), true), frame, TextureStamp::of(*t)};
    return textures.emplace(t, std::move(g)).first->second.id;
}

void GlRenderer::endFrame() {
    text.endFrame();
    meshes.releaseGone();
    ++frame;
    for (unsigned id : retiredTextures) glDeleteTextures(1, &id);
    retiredTextures.clear();
    for (auto it = textures.begin(); it != textures.end();) {
        if (frame - it->second.lastUsed > 300) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

void GlRenderer::prepare(World& world) { scene.collect(world); }

void GlRenderer::prepareParticles(World& world) { scene.collectParticles(world); }

void GlRenderer::stepParticles(float seconds) { particles.step(scene.particleSystems(), seconds); }

void GlRenderer::resetParticles() { particles.reset(); }

void GlRenderer::flatQuads(const std::vector<float>& vertices, unsigned tex, const Color& color, const Mat4& mvp) {
    if (vertices.empty()) return;
    glUseProgram(flatProgram);
    glUniformMatrix4fv(flatMvpAt, 1, GL_FALSE, mvp.data());
    glUniform4f(flatColorAt, color.r, color.g, color.b, color.a);
    glUniform1i(flatTextureAt, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glBindVertexArray(flatVao);
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
    // One streaming buffer for every flat shape, grown when a frame needs more. Its store is
    // given up before each write (the same size asked for anew), so the driver hands out a fresh
    // one instead of waiting for, or copying round, the draw that still reads the last shape:
    // with SwiftShader under WebGL that halved the particles' and the UI's time.
    size_t bytes = vertices.size() * sizeof(float);
    if (bytes > flatCapacity) {
        flatCapacity = std::max(bytes, flatCapacity * 2);
        ++allocations;
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(flatCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<int>(vertices.size() / 5));
    ++drawCalls;
}

void GlRenderer::drawParticles(const Camera& camera, const Mat4& viewProjection) {
    Vec3 right = camera.transform().right(), up = camera.transform().up();
    blendPremultiplied();
    glDepthMask(GL_FALSE);
    for (const ParticleField::Shown& shown : particles.shown()) {
        ParticleSystem* ps = shown.system;
        if (!camera.seesLayer(ps->object().layer)) continue;
        Color tint = ps->startColor;
        if (Material* m = ps->material.get()) tint = times(tint, m->color);
        scratch.clear();
        for (const ParticleField::Particle& p : *shown.particles) {
            float fade = 1.0f - p.age / p.life;
            float h = p.size * 0.5f * (0.6f + 0.4f * fade);
            Vec3 c[4] = {p.position - right * h - up * h, p.position + right * h - up * h,
                         p.position + right * h + up * h, p.position - right * h + up * h};
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int i : {0, 1, 2, 0, 2, 3})
                scratch.insert(scratch.end(), {c[i].x, c[i].y, c[i].z, uv[i][0], uv[i][1]});
        }
        // A material with a picture (a heart, a face) draws each particle as that picture instead of a dot.
        Material* look = ps->material.get();
        GLuint picture = look && look->mainTexture ? texture(look->mainTexture.get()) : dotTexture;
        flatQuads(scratch, picture, tint, viewProjection);
    }
    glDepthMask(GL_TRUE);
}

// A soft dark disc on the ground under each character, so she stands on the carpet instead of
// floating over it.
void GlRenderer::drawShadows(const Mat4& viewProjection) {
    scratch.clear();
    for (const FrameScene::Character& c : scene.characters()) {
        float r = c.radius, y = c.ground + 0.015f;
        Vec3 corners[4] = {{c.feet.x - r, y, c.feet.z - r},
                           {c.feet.x + r, y, c.feet.z - r},
                           {c.feet.x + r, y, c.feet.z + r},
                           {c.feet.x - r, y, c.feet.z + r}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i : {0, 1, 2, 0, 2, 3})
            scratch.insert(scratch.end(), {corners[i].x, corners[i].y, corners[i].z, uv[i][0], uv[i][1]});
    }
    if (scratch.empty()) return;
    blendPremultiplied();
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -1);
    flatQuads(scratch, dotTexture, {0.1f, 0.05f, 0.1f, 0.38f}, viewProjection);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlRenderer::setSkyUniforms(const SkyUniforms& at, const RenderSettings& settings) {
    glUniform1i(at.sky, settings.sky ? 1 : 0);
    glUniform3f(at.top, settings.skyTop.r, settings.skyTop.g, settings.skyTop.b);
    glUniform3f(at.horizon, settings.skyHorizon.r, settings.skyHorizon.g, settings.skyHorizon.b);
    glUniform3f(at.fogColor, settings.fogColor.r, settings.fogColor.g, settings.fogColor.b);
}

void GlRenderer::drawSky(const RenderSettings& settings, const Mat4& viewProjection) {
    glUseProgram(skyProgram);
    setSkyUniforms(skySky, settings);
    glUniformMatrix4fv(skyInverseAt, 1, GL_FALSE, inverse(viewProjection).data());
    // Drawn after the opaque scenery at the far end of the depth range, so only the pixels that
    // nothing covers pay for it.
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls;
    glDepthMask(GL_TRUE);
}

// The camera's own near distance, brought closer when scenery comes nearer than it, so the view is
// never cut open by the near plane; a hundredth of it at most, to keep depth precision.
float GlRenderer::nearDistance(const Camera& camera, const Vec3& eye) const {
    float lens = std::max(camera.nearClipPlane, 1e-4f), nearest = lens;
    const auto& renderers = scene.renderers();
    for (size_t i = 0; i < renderers.size(); ++i) {
        Renderer* r = renderers[i];
        Mesh* m = r->drawnMesh();
        if (!m || !r->isActiveAndEnabled() || !camera.seesLayer(r->object().layer)) continue;
        float d = distanceToBox(eye, scene.rendererBounds()[i]);
        if (d > 0) nearest = std::min(nearest, d * 0.7f);
    }
    return std::max(nearest, lens * 0.01f);
}

GlRenderer::LitProgram& GlRenderer::useLit(bool perCorner, bool textured, int fogMode, const CameraLight& light) {
    LitProgram& p = lit[perCorner ? 1 : 0][textured ? 1 : 0][std::clamp(fogMode, 0, 3)];
    if (&p == litInUse) return p;
    litInUse = &p;
    glUseProgram(p.program);
    if (p.camera == light.serial) return p;
    p.camera = light.serial;
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, light.viewProjection.data());
    glUniform3f(p.sunDirection, light.sun.x, light.sun.y, light.sun.z);
    glUniform3f(p.sunColor, light.sunColor.x, light.sunColor.y, light.sunColor.z);
    glUniform3f(p.fillDirection, light.fill.x, light.fill.y, light.fill.z);
    glUniform3f(p.fillColor, light.fillColor.x, light.fillColor.y, light.fillColor.z);
    glUniform3f(p.ambient, light.ambient.x, light.ambient.y, light.ambient.z);
    glUniform3f(p.eye, light.eye.x, light.eye.y, light.eye.z);
    glUniform3f(p.fog, light.fog.x, light.fog.y, light.fog.z);
    glUniform4fv(p.ray, 1, light.ray);
    setSkyUniforms(p.sky, *light.settings);
    glUniform1i(p.texture, 0);
    return p;
}

void GlRenderer::drawCamera(World& world, const Camera& camera, int width, int height, bool clearOwnArea) {
    glViewport(0, 0, width, height);
    auto& render = world.system<RenderSystem>();
    const RenderSettings& settings = render.renderSettings();
    float aspect = height > 0 ? static_cast<float>(width) / height : 1.0f;
    Vec3 eye = camera.transform().position();
    Mat4 viewProjection = Mat4::projection(camera, aspect, nearDistance(camera, eye)) * Mat4::view(camera);
    // Pixels a radian spans at the middle of the view, to measure how large things appear.
    float pixelsPerRadian =
        static_cast<float>(height) * 0.5f / std::tan(std::clamp(camera.fieldOfView, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
    float orthographicPixels = static_cast<float>(height) * 0.5f / std::max(camera.orthographicSize, 1e-4f);
    bool sky = camera.clearFlags == ClearFlags::Skybox && settings.sky;
    if (clearOwnArea) {
        if (camera.clearFlags == ClearFlags::Skybox || camera.clearFlags == ClearFlags::SolidColor) {
            Color bg = camera.backgroundColor;
            glClearColor(bg.r, bg.g, bg.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (camera.clearFlags == ClearFlags::Depth) {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
    }
    Vec3 sun = normalizedOr(settings.sun.direction, {0, -1, 0});
    Color sunColor = settings.sun.color;
    float intensity = std::max(0.0f, settings.sun.intensity);
    Vec3 fill = normalizedOr(settings.fill.direction, {0, 0, -1});
    Color fillColor = settings.fill.color;
    float fillIntensity = std::max(0.0f, settings.fill.intensity);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    int fogMode = !settings.fog                              ? 0
                  : settings.fogMode == FogMode::Linear      ? 1
                  : settings.fogMode == FogMode::Exponential ? 2
                                                             : 3;
    CameraLight light{++cameraSerial,
                      viewProjection,
                      sun,
                      {sunColor.r * intensity, sunColor.g * intensity, sunColor.b * intensity},
                      fill,
                      {fillColor.r * fillIntensity, fillColor.g * fillIntensity, fillColor.b * fillIntensity},
                      {settings.ambientLight.r, settings.ambientLight.g, settings.ambientLight.b},
                      eye,
                      {settings.fogStartDistance, settings.fogEndDistance, settings.fogDensity},
                      &settings};
    // The view ray through a pixel, per unit of depth, is linear in its place on the picture (its
    // edges lie at the lens's half-angles); light per corner finds each pixel's distance from the
    // eye with it, for the rim light and the fog.
    float tanY = std::tan(camera.fieldOfView * kDeg2Rad * 0.5f), tanX = tanY * aspect;
    float slopeX = 2 * tanX / std::max(width, 1), slopeY = 2 * tanY / std::max(height, 1);
    light.ray[0] = slopeX;
    light.ray[1] = slopeY;
    light.ray[2] = -tanX;
    light.ray[3] = -tanY;
    // That distance needs the depth of a perspective view.
    bool perCornerLight = !camera.orthographic;
    litInUse = nullptr;
    glActiveTexture(GL_TEXTURE0);

    items.clear();
    const auto& renderers = scene.renderers();
    for (size_t i = 0; i < renderers.size(); ++i) {
        Renderer* r = renderers[i];
        Mesh* m = r->drawnMesh();
        if (!m || !r->isActiveAndEnabled() || !camera.seesLayer(r->object().layer)) continue;
        const Mat4& model = scene.model(r->transform());
        // What lies wholly outside the view is not sent at all: on a software rasteriser every
        // draw costs the main thread, and most of a level is behind the bride or far ahead. A
        // skinned body's blend shapes widen it past its box, so it is always sent.
        bool skinned = dynamic_cast<SkinnedMeshRenderer*>(r) != nullptr;
        const Bounds& box = scene.rendererBounds()[i];
        if (!skinned && outsideView(viewProjection, box)) continue;
        float dist = distance(eye, transformPoint(model, m->localBounds().center()));
        // Far things smaller than a pixel on screen are not sent either: their vertices cost the
        // main thread as much as near ones, and the fog has all but hidden them.
        if (!skinned && !camera.orthographic && dist > 0 &&
            box.size().length() * 0.5f * pixelsPerRadian < dist * kSmallestDrawn)
            continue;
        int count = std::max(r->materialCount(), 1);
        for (int slot = 0; slot < count; ++slot) items.push_back({r, m, r->drawnMaterial(slot), slot, dist});
    }
    sortDrawItems(items);

    bool blending = false, shadowsDrawn = false;
    int cullingNow = 0;  // 0 both sides, 1 counter-clockwise fronts, 2 clockwise fronts
    for (const DrawItem& item : items) {
        Material* material = item.material;
        bool transparent = material && material->transparent();
        if (transparent && !shadowsDrawn) {
            glDisable(GL_CULL_FACE);
            cullingNow = 0;
            if (sky) drawSky(settings, viewProjection);
            drawShadows(viewProjection);
            shadowsDrawn = true;
            litInUse = nullptr;
        }
        if (transparent != blending) {
            blending = transparent;
            if (blending) {
                blendPremultiplied();
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
        }
        Mat4 model = scene.model(item.renderer->transform());
        if (auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(item.renderer)) {
            weights.clear();
            for (int i = 0; i < skinned->blendShapeCount(); ++i) weights.push_back(skinned->getBlendShapeWeight(i));
            if (!weights.empty()) model = model * Mat4::scaling(blendShapeScale(item.mesh->blendShapes, weights));
        }
        // Cut for its size on screen; a little finer than the middle of the view needs, since
        // perspective stretches what lies towards the edges.
        float detail = pixelsPerUnit(model, item.mesh->localBounds(), eye, pixelsPerRadian * kOffCentre * detailScale,
                                     camera.orthographic ? orthographicPixels * detailScale : 0);
        Color c = material ? material->color : Color{1, 0, 1, 1};
        // A picture of one colour is that colour: nothing to sample.
        const Texture* tex = material ? material->mainTexture.get() : nullptr;
        if (tex && (tex->source == TextureSource::Solid || tex->source == TextureSource::File) &&
            tex->problem().empty()) {
            c = times(c, {std::clamp(tex->color.r, 0.0f, 1.0f), std::clamp(tex->color.g, 0.0f, 1.0f),
                          std::clamp(tex->color.b, 0.0f, 1.0f), std::clamp(tex->color.a, 0.0f, 1.0f)});
            tex = nullptr;
        }
        unsigned picture = material ? texture(tex) : whiteTexture;
        // Flat faces are lit alike at every corner, so light per corner is exact on them; a round
        // shape's triangles, when it comes large on screen, are big enough for blended corner
        // light to show bands and bright hems, so it keeps light per pixel there.
        bool perCorner = perCornerLight && !transparent &&
                         ((flatFaced(*item.mesh) || detail * item.mesh->localBounds().size().length() * 0.5f <
                                                        static_cast<float>(height) * kLargestCornerLit));
        LitProgram& p = useLit(perCorner, picture != whiteTexture, fogMode, light);
        glUniformMatrix4fv(p.model, 1, GL_FALSE, model.data());
        glUniformMatrix4fv(p.normalMatrix, 1, GL_FALSE, normalMatrix(model).data());
        glUniform4f(p.color, c.r, c.g, c.b, c.a);
        // Lanterns and the monster's eyes glow in their emission colour, whatever the light.
        Color glow = material && material->hasProperty("_EmissionColor") ? material->getColor("_EmissionColor")
                                                                         : Color{0, 0, 0, 0};
        glUniform3f(p.emission, glow.r * 0.5f, glow.g * 0.5f, glow.b * 0.5f);
        glBindTexture(GL_TEXTURE_2D, picture);
        const GpuMesh& drawn = meshes.get(*item.mesh, detail, frame);
        // The backs of a closed opaque shape are hidden behind its fronts: not drawn, they cost
        // nothing past their corners. See-through shapes keep both sides.
        int culling = !drawn.closed || transparent ? 0 : determinant3(model) < 0 ? 2 : 1;
        if (culling != cullingNow) {
            if (culling == 0)
                glDisable(GL_CULL_FACE);
            else
                glEnable(GL_CULL_FACE);
            if (culling != 0) glFrontFace(culling == 1 ? GL_CCW : GL_CW);  // a mirrored matrix turns it round
            cullingNow = culling;
        }
        MeshCache::Sent sent = MeshCache::draw(drawn, item.slot, std::max(item.renderer->materialCount(), 1));
        drawCalls += sent.draws;
        indicesDrawn += sent.indices;
    }
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    if (!shadowsDrawn) {
        if (sky) drawSky(settings, viewProjection);
        drawShadows(viewProjection);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    drawParticles(camera, viewProjection);
    glBindVertexArray(0);
}

void GlRenderer::releaseTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.samples > 0) {
        if (t.color) glDeleteRenderbuffers(1, &t.color);
    } else if (t.color) {
        glDeleteTextures(1, &t.color);
    }
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = {};
}

bool GlRenderer::ensureTarget(Target& t, int width, int height, int samples) {
    if (t.fbo && t.width == width && t.height == height && t.samples == samples) return true;
    releaseTarget(t);
    t.width = width;
    t.height = height;
    t.samples = samples;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    if (samples > 0) {
        glGenRenderbuffers(1, &t.color);
        glBindRenderbuffer(GL_RENDERBUFFER, t.color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    } else {
        // Read with linear filtering when it is scaled up to the window.
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    }
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    if (samples > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) releaseTarget(t);
    return complete;
}

void GlRenderer::drawCameras(World& world, int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::vector<Camera*> cameras;
    for (Camera* c : scene.cameras())
        if (c->isActiveAndEnabled() && !c->targetTexture) cameras.push_back(c);
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    for (Camera* c : cameras) drawCamera(world, *c, width, height, true);
}

// The cameras' picture over the whole window, filtered linearly when it was drawn smaller, with
// the channels the screen filter takes out set dark.
void GlRenderer::postPass(const Vec3& keep, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glUseProgram(postProgram);
    glUniform1i(postSceneAt, 0);
    glUniform3f(postKeepAt, keep.x, keep.y, keep.z);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scenePicture.color);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls;
    glDepthMask(GL_TRUE);
}

void GlRenderer::drawFrame(World& world, int width, int height) {
    drawCalls = 0;
    indicesDrawn = 0;
    auto& render = world.system<RenderSystem>();
    Extent full{width, height};
    sceneSize = withinPixels(sceneExtent(width, height, render.screen()), scenePixelLimit);
    Material* filter = render.screenFilter();
    // At the window's size without a filter, the cameras and the UI share one multisampled picture
    // resolved to the screen (or draw straight to it without anti-aliasing).
    if (!filter && sceneSize == full) {
        bool msaa = sampleCount > 0 && ensureTarget(multisampled, width, height, sampleCount);
        if (sampleCount > 0 && !msaa) sampleCount = 0;  // the driver cannot; draw without
        glBindFramebuffer(GL_FRAMEBUFFER, msaa ? multisampled.fbo : 0);
        drawCameras(world, width, height);
        drawUi(world, width, height);
        if (msaa) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        return;
    }
    int w = sceneSize.width, h = sceneSize.height;
    if (!ensureTarget(scenePicture, w, h, 0)) {
        // No off-screen picture to be had: the cameras draw to the screen, unscaled and unfiltered.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        drawCameras(world, width, height);
        drawUi(world, width, height);
        return;
    }
    bool msaa = sampleCount > 0 && ensureTarget(multisampled, w, h, sampleCount);
    if (sampleCount > 0 && !msaa) sampleCount = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, msaa ? multisampled.fbo : scenePicture.fbo);
    drawCameras(world, w, h);
    if (msaa) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scenePicture.fbo);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    postPass(keptChannels(filter), width, height);
    drawUi(world, width, height);
}

void GlRenderer::beginOverlay(int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    blendPremultiplied();
    Mat4 p;
    p.at(0, 0) = 2.0f / std::max(width, 1);
    p.at(1, 1) = 2.0f / std::max(height, 1);
    p.at(0, 3) = -1;
    p.at(1, 3) = -1;
    overlayProjection = p;
}

void GlRenderer::fillRect(const Rect& rect, const Color& color) {
    scratch.clear();
    for (const UiVertex& u : fillTriangles(rect, {0, 0, 1, 1}, ImageType::Simple, FillMethod::Horizontal, 0, 1, true))
        scratch.insert(scratch.end(), {u.x, u.y, 0, u.u, u.v});
    flatQuads(scratch, whiteTexture, color, overlayProjection);
}

void GlRenderer::drawText(const Rect& rect, const std::string& words, float pixelSize, const Color& color,
                          TextAnchor alignment, bool bold, const TextDecoration& decoration) {
    int size = static_cast<int>(std::lround(pixelSize));
    if (words.empty() || size <= 0 || color.a <= 0) return;
    const TextTexture& t = text.get(words, size, bold, static_cast<int>(std::max(0.0f, rect.width)), alignment);
    if (!t.texture) return;
    Vec2 at = alignText(rect, {static_cast<float>(t.width), static_cast<float>(t.height)}, alignment);
    Rect box{std::round(at.x), std::round(at.y), static_cast<float>(t.width), static_cast<float>(t.height)};
    auto quadAt = [&](float dx, float dy) {
        Rect moved{box.x + dx, box.y + dy, box.width, box.height};
        for (const UiVertex& u :
             fillTriangles(moved, {0, 0, 1, 1}, ImageType::Simple, FillMethod::Horizontal, 0, 1, true))
            scratch.insert(scratch.end(), {u.x, u.y, 0, u.u, u.v});
    };
    // The shadow, then the outline as copies of the words stepped round a circle of its width (one
    // draw each), then the words: letters keep their own shapes and the cached texture serves all.
    if (decoration.shadowColor.a > 0 && (decoration.shadowOffset.x != 0 || decoration.shadowOffset.y != 0)) {
        scratch.clear();
        quadAt(std::round(decoration.shadowOffset.x), std::round(decoration.shadowOffset.y));
        flatQuads(scratch, t.texture, decoration.shadowColor, overlayProjection);
    }
    if (decoration.outlineColor.a > 0 && decoration.outlineWidth > 0) {
        float w = decoration.outlineWidth;
        int steps = w <= 1.5f ? 8 : 16;
        scratch.clear();
        for (int i = 0; i < steps; ++i) {
            float a = static_cast<float>(i) * 6.2831853f / static_cast<float>(steps);
            quadAt(w * std::cos(a), w * std::sin(a));
        }
        flatQuads(scratch, t.texture, decoration.outlineColor, overlayProjection);
    }
    scratch.clear();
    quadAt(0, 0);
    flatQuads(scratch, t.texture, color, overlayProjection);
}

void GlRenderer::drawUi(World& world, int width, int height) {
    beginOverlay(width, height);
    for (const UIDrawItem& item : world.system<UISystem>().drawList()) {
        if (item.color.a <= 0.001f) continue;
        if (item.kind == UIDrawKind::Image) {
            const Texture* tex = item.sprite ? item.sprite->texture.get() : nullptr;
            Rect uv = tex ? spriteUv(item.sprite, tex->width, tex->height) : Rect{0, 0, 1, 1};
            scratch.clear();
            for (const UiVertex& u : fillTriangles(item.rect, uv, item.type, item.fillMethod, item.fillOrigin,
                                                   item.fillAmount, item.fillClockwise))
                scratch.insert(scratch.end(), {u.x, u.y, 0, u.u, u.v});
            flatQuads(scratch, texture(tex), item.color, overlayProjection);
        } else {
            drawText(item.rect, item.text, item.fontSize, item.color, item.alignment, item.bold,
                     {item.outlineColor, item.outlineWidth, item.shadowColor, item.shadowOffset});
        }
    }
    glDisable(GL_BLEND);
}

Image GlRenderer::renderCamera(World& world, Camera& camera, int width, int height) {
    Image image;
    if (width <= 0 || height <= 0) return image;
    scene.collect(world);  // asked for in the middle of a game step: see the scene as it is now
    int previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    unsigned fbo = 0, color = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        Color bg = camera.backgroundColor;
        glViewport(0, 0, width, height);
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawCamera(world, camera, width, height, false);
        image = readPixels(width, height);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<unsigned>(previous));
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &fbo);
    return image;
}

Image GlRenderer::readPixels(int width, int height) {
    Image image;
    if (width <= 0 || height <= 0) return image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

}  // namespace window
