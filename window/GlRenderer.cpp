#include "window/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "window/GlHeaders.h"
#include "window/MeshBuilder.h"
#include "window/UiGeometry.h"

using namespace engine;

namespace window {

namespace {

const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat4 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(uNormalMatrix) * aNormal;
    vUv = aUv;
    gl_Position = uViewProjection * world;
}
)";

const char* kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uEmission;
uniform vec3 uEye;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform vec3 uFog; // start, end, density
out vec4 fragColor;
void main() {
    vec4 base = texture(uTexture, vUv) * uColor;
    vec3 n = normalize(vNormal);
    float lambert = max(dot(n, -uSunDirection), 0.0);
    vec3 lit = base.rgb * (uAmbient + uSunColor * lambert) + uEmission;
    float d = length(vWorld - uEye);
    float f = 1.0;
    if (uFogMode == 1) f = clamp((uFog.y - d) / max(uFog.y - uFog.x, 0.0001), 0.0, 1.0);
    else if (uFogMode == 2) f = exp(-uFog.z * d);
    else if (uFogMode == 3) f = exp(-(uFog.z * d) * (uFog.z * d));
    fragColor = vec4(mix(uFogColor, lit, f), base.a);
}
)";

const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
uniform mat4 uMvp;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";

const char* kFlatFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * uColor; }
)";

unsigned compile(GLenum kind, const char* source, std::string& error) {
    unsigned s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    int ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader did not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

unsigned link(const char* vertex, const char* fragment, std::string& error) {
    unsigned vs = compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    unsigned fs = compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    unsigned p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    int ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader did not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

unsigned upload(const Image& image, bool smooth) {
    unsigned id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

int uniform(unsigned program, const char* name) { return glGetUniformLocation(program, name); }

uint32_t nextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}
float random01(uint32_t& state) { return static_cast<float>(nextRandom(state) % 100000) / 100000.0f; }

Vec3 normalizedOr(const Vec3& v, const Vec3& fallback) {
    float len = v.length();
    return len > 1e-6f ? v * (1.0f / len) : fallback;
}

Color times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

GlRenderer::~GlRenderer() {
    for (auto& [key, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [key, t] : textures) glDeleteTextures(1, &t.id);
    if (whiteTexture) glDeleteTextures(1, &whiteTexture);
    if (dotTexture) glDeleteTextures(1, &dotTexture);
    if (flatVao) glDeleteVertexArrays(1, &flatVao);
    if (flatVbo) glDeleteBuffers(1, &flatVbo);
    if (litProgram) glDeleteProgram(litProgram);
    if (flatProgram) glDeleteProgram(flatProgram);
}

bool GlRenderer::init(std::string& error) {
    litProgram = link(kLitVertex, kLitFragment, error);
    if (!litProgram) return false;
    flatProgram = link(kFlatVertex, kFlatFragment, error);
    if (!flatProgram) return false;
    if (!text.init(error)) return false;

    whiteTexture = upload(Image::filled(2, 2, Color::white()), false);
    Image dot = Image::filled(32, 32, Color::clear());
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            float dx = (x + 0.5f) / 16 - 1, dy = (y + 0.5f) / 16 - 1;
            float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            dot.setPixel(x, y, {1, 1, 1, std::min(1.0f, a * 2.5f)});
        }
    dotTexture = upload(dot, true);

    glGenVertexArrays(1, &flatVao);
    glGenBuffers(1, &flatVbo);
    glBindVertexArray(flatVao);
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    return true;
}

const GlRenderer::GpuMesh& GlRenderer::mesh(const Mesh& m) {
    auto key = std::make_tuple(static_cast<int>(m.primitive), m.size.x, m.size.y, m.size.z);
    auto it = meshes.find(key);
    if (it != meshes.end()) return it->second;
    MeshData data = buildPrimitive(m.primitive, m.size);
    GpuMesh g;
    g.indexCount = static_cast<int>(data.indices.size());
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(float)), data.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    constexpr int stride = MeshData::kFloatsPerVertex * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    return meshes.emplace(key, g).first->second;
}

unsigned GlRenderer::texture(const Texture* t) {
    if (!t) return whiteTexture;
    // Keyed by what the picture is made of, so an edited or replaced texture is uploaded afresh.
    char key[256];
    std::snprintf(key, sizeof key, "%p|%d|%d|%d|%g,%g,%g,%g|%g,%g,%g,%g|", static_cast<const void*>(t), t->width,
                  t->height, static_cast<int>(t->source), t->color.r, t->color.g, t->color.b, t->color.a,
                  t->secondColor.r, t->secondColor.g, t->secondColor.b, t->secondColor.a);
    std::string k = std::string(key) + t->icon + "|" + t->file;
    auto it = textures.find(k);
    if (it != textures.end()) {
        it->second.lastUsed = frame;
        return it->second.id;
    }
    Image image = t->generate();
    if (image.empty()) return whiteTexture;
    unsigned id = upload(image, true);
    textures[k] = {id, frame};
    return id;
}

void GlRenderer::endFrame() {
    text.endFrame();
    ++frame;
    // A texture whose colours a tween keeps changing leaves one upload per frame behind; those go
    // once unused for a few seconds.
    for (auto it = textures.begin(); it != textures.end();) {
        if (frame - it->second.lastUsed > 300) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

void GlRenderer::stepParticles(World& world, float seconds) {
    for (auto& [key, e] : emitters) e.seen = false;
    emitterOrder.clear();
    seconds = std::max(0.0f, seconds);
    for (ParticleSystem* ps : world.findObjectsOfType<ParticleSystem>()) {
        auto [it, added] = emitters.try_emplace(ps);
        Emitter& e = it->second;
        if (added || e.system.get() != ps) {
            e = Emitter{};
            e.system = ps;
            e.random = (++emitterSerial * 2654435761u) | 1u;
        }
        e.seen = true;
        emitterOrder.push_back(ps);
        for (auto& p : e.particles) {
            p.age += seconds;
            p.position += p.velocity * seconds;
        }
        std::erase_if(e.particles, [](const Particle& p) { return p.age >= p.life; });
        if (!ps->isAlive()) e.particles.clear();
        if (!ps->isPlaying() || !ps->isActiveAndEnabled()) continue;
        e.carry += std::max(0.0f, ps->emissionRate) * seconds;
        const Transform& t = ps->transform();
        Vec3 origin = t.position();
        int limit = std::clamp(ps->maxParticles, 0, 2000);
        while (e.carry >= 1.0f) {
            e.carry -= 1.0f;
            if (static_cast<int>(e.particles.size()) >= limit) continue;
            // Out of the system's +Y in a wide cone, as a burst of effects reads best.
            float a = random01(e.random) * 2 * kPi, spread = 0.2f + 0.8f * random01(e.random);
            Vec3 local{std::cos(a) * spread, 1.0f, std::sin(a) * spread};
            Vec3 dir = normalizedOr(t.rotation() * local, Vec3::up());
            Particle p;
            p.position = origin;
            p.velocity = dir * ps->startSpeed;
            p.life = std::max(0.05f, ps->startLifetime);
            p.size = std::max(0.01f, ps->startSize);
            e.particles.push_back(p);
        }
    }
    std::erase_if(emitters, [](const auto& kv) { return !kv.second.seen || !kv.second.system; });
}

void GlRenderer::flatQuads(const std::vector<float>& vertices, unsigned tex, const Color& color, const Mat4& mvp) {
    if (vertices.empty()) return;
    glUseProgram(flatProgram);
    glUniformMatrix4fv(uniform(flatProgram, "uMvp"), 1, GL_FALSE, mvp.data());
    glUniform4f(uniform(flatProgram, "uColor"), color.r, color.g, color.b, color.a);
    glUniform1i(uniform(flatProgram, "uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glBindVertexArray(flatVao);
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<int>(vertices.size() / 5));
    ++drawCalls;
}

void GlRenderer::drawParticles(const Camera& camera, const Mat4& viewProjection) {
    Vec3 right = camera.transform().right(), up = camera.transform().up();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const ParticleSystem* key : emitterOrder) {
        auto found = emitters.find(key);
        if (found == emitters.end()) continue;
        Emitter& e = found->second;
        ParticleSystem* ps = e.system.get();
        if (!ps || e.particles.empty() || !camera.seesLayer(ps->object().layer)) continue;
        Color tint = ps->startColor;
        if (Material* m = ps->material.get()) tint = times(tint, m->color);
        std::vector<float> v;
        v.reserve(e.particles.size() * 30);
        for (const Particle& p : e.particles) {
            float fade = 1.0f - p.age / p.life;
            float h = p.size * 0.5f * (0.6f + 0.4f * fade);
            Vec3 c[4] = {p.position - right * h - up * h, p.position + right * h - up * h,
                         p.position + right * h + up * h, p.position - right * h + up * h};
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int i : {0, 1, 2, 0, 2, 3}) v.insert(v.end(), {c[i].x, c[i].y, c[i].z, uv[i][0], uv[i][1]});
        }
        flatQuads(v, dotTexture, tint, viewProjection);
    }
    glDepthMask(GL_TRUE);
}

void GlRenderer::drawCamera(World& world, const Camera& camera, int width, int height, bool clearOwnArea) {
    glViewport(0, 0, width, height);
    if (clearOwnArea) {
        if (camera.clearFlags == ClearFlags::Skybox || camera.clearFlags == ClearFlags::SolidColor) {
            Color bg = camera.backgroundColor;
            glClearColor(bg.r, bg.g, bg.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (camera.clearFlags == ClearFlags::Depth) {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
    }
    auto& render = world.system<RenderSystem>();
    const RenderSettings& settings = render.renderSettings();
    float aspect = height > 0 ? static_cast<float>(width) / height : 1.0f;
    Mat4 viewProjection = Mat4::projection(camera, aspect) * Mat4::view(camera);
    Vec3 eye = camera.transform().position();
    Vec3 sun = normalizedOr(settings.sun.direction, {0, -1, 0});
    Color sunColor = settings.sun.color;
    float intensity = std::max(0.0f, settings.sun.intensity);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glUseProgram(litProgram);
    glUniformMatrix4fv(uniform(litProgram, "uViewProjection"), 1, GL_FALSE, viewProjection.data());
    glUniform3f(uniform(litProgram, "uSunDirection"), sun.x, sun.y, sun.z);
    glUniform3f(uniform(litProgram, "uSunColor"), sunColor.r * intensity, sunColor.g * intensity,
                sunColor.b * intensity);
    glUniform3f(uniform(litProgram, "uAmbient"), settings.ambientLight.r, settings.ambientLight.g,
                settings.ambientLight.b);
    glUniform3f(uniform(litProgram, "uEye"), eye.x, eye.y, eye.z);
    int fogMode = !settings.fog                              ? 0
                  : settings.fogMode == FogMode::Linear      ? 1
                  : settings.fogMode == FogMode::Exponential ? 2
                                                             : 3;
    glUniform1i(uniform(litProgram, "uFogMode"), fogMode);
    glUniform3f(uniform(litProgram, "uFogColor"), settings.fogColor.r, settings.fogColor.g, settings.fogColor.b);
    glUniform3f(uniform(litProgram, "uFog"), settings.fogStartDistance, settings.fogEndDistance, settings.fogDensity);
    glUniform1i(uniform(litProgram, "uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    int modelAt = uniform(litProgram, "uModel"), normalAt = uniform(litProgram, "uNormalMatrix");
    int colorAt = uniform(litProgram, "uColor"), emissionAt = uniform(litProgram, "uEmission");

    bool blending = false;
    for (const DrawItem& item : render.drawList(camera)) {
        if (!item.mesh || !item.renderer) continue;
        Material* material = item.material;
        bool transparent = material && material->transparent();
        if (transparent != blending) {
            blending = transparent;
            if (blending) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
        }
        Mat4 model = Mat4::model(item.renderer->transform());
        if (auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(item.renderer)) {
            std::vector<float> weights;
            for (int i = 0; i < skinned->blendShapeCount(); ++i) weights.push_back(skinned->getBlendShapeWeight(i));
            if (!weights.empty()) model = model * Mat4::scaling(blendShapeScale(item.mesh->blendShapes, weights));
        }
        Color c = material ? material->color : Color{1, 0, 1, 1};
        glUniformMatrix4fv(modelAt, 1, GL_FALSE, model.data());
        glUniformMatrix4fv(normalAt, 1, GL_FALSE, normalMatrix(model).data());
        glUniform4f(colorAt, c.r, c.g, c.b, c.a);
        // Lanterns and the monster's eyes glow in their emission colour, whatever the light.
        Color glow = material && material->hasProperty("_EmissionColor") ? material->getColor("_EmissionColor")
                                                                         : Color{0, 0, 0, 0};
        glUniform3f(emissionAt, glow.r * 0.5f, glow.g * 0.5f, glow.b * 0.5f);
        glBindTexture(GL_TEXTURE_2D, material ? texture(material->mainTexture.get()) : whiteTexture);
        const GpuMesh& g = mesh(*item.mesh);
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
        ++drawCalls;
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    drawParticles(camera, viewProjection);
    glBindVertexArray(0);
}

void GlRenderer::drawFrame(World& world, int width, int height) {
    drawCalls = 0;
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::vector<Camera*> cameras;
    for (Camera* c : world.findObjectsOfType<Camera>())
        if (c->isActiveAndEnabled() && !c->targetTexture) cameras.push_back(c);
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    for (Camera* c : cameras) drawCamera(world, *c, width, height, true);
    drawUi(world, width, height);
}

void GlRenderer::beginOverlay(int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Mat4 p;
    p.at(0, 0) = 2.0f / std::max(width, 1);
    p.at(1, 1) = 2.0f / std::max(height, 1);
    p.at(0, 3) = -1;
    p.at(1, 3) = -1;
    overlayProjection = p;
}

void GlRenderer::fillRect(const Rect& rect, const Color& color) {
    std::vector<float> v;
    for (const UiVertex& u : fillTriangles(rect, {0, 0, 1, 1}, ImageType::Simple, FillMethod::Horizontal, 0, 1, true))
        v.insert(v.end(), {u.x, u.y, 0, u.u, u.v});
    flatQuads(v, whiteTexture, color, overlayProjection);
}

void GlRenderer::drawText(const Rect& rect, const std::string& words, float pixelSize, const Color& color,
                          TextAnchor alignment, bool bold) {
    int size = static_cast<int>(std::lround(pixelSize));
    if (words.empty() || size <= 0 || color.a <= 0) return;
    const TextTexture& t = text.get(words, size, bold, static_cast<int>(std::max(0.0f, rect.width)), alignment);
    if (!t.texture) return;
    Vec2 at = alignText(rect, {static_cast<float>(t.width), static_cast<float>(t.height)}, alignment);
    Rect box{std::round(at.x), std::round(at.y), static_cast<float>(t.width), static_cast<float>(t.height)};
    std::vector<float> v;
    for (const UiVertex& u : fillTriangles(box, {0, 0, 1, 1}, ImageType::Simple, FillMethod::Horizontal, 0, 1, true))
        v.insert(v.end(), {u.x, u.y, 0, u.u, u.v});
    flatQuads(v, t.texture, color, overlayProjection);
}

void GlRenderer::drawUi(World& world, int width, int height) {
    beginOverlay(width, height);
    for (const UIDrawItem& item : world.system<UISystem>().drawList()) {
        if (item.color.a <= 0.001f) continue;
        if (item.kind == UIDrawKind::Image) {
            const Texture* tex = item.sprite ? item.sprite->texture.get() : nullptr;
            Rect uv = tex ? spriteUv(item.sprite, tex->width, tex->height) : Rect{0, 0, 1, 1};
            std::vector<float> v;
            for (const UiVertex& u : fillTriangles(item.rect, uv, item.type, item.fillMethod, item.fillOrigin,
                                                   item.fillAmount, item.fillClockwise))
                v.insert(v.end(), {u.x, u.y, 0, u.u, u.v});
            flatQuads(v, texture(tex), item.color, overlayProjection);
        } else {
            drawText(item.rect, item.text, item.fontSize, item.color, item.alignment, item.bold);
        }
    }
    glDisable(GL_BLEND);
}

Image GlRenderer::renderCamera(World& world, Camera& camera, int width, int height) {
    Image image;
    if (width <= 0 || height <= 0) return image;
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
