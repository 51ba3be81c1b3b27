#include "window/Shaders.h"

#include "window/GlHeaders.h"

namespace window {

// The sky and the fog share one colour ramp, so distant things melt into the sky behind them.
// Both stages of the lit program read the switch; OpenGL ES wants it declared alike in both, and
// their default precisions for integers differ.
const char* const kSkyRamp = R"(
uniform highp int uSky;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uFogColor;
// How far up the ramp a direction looks: 0 at and below the horizon, 1 towards the top.
float skyRamp(vec3 direction) {
    float up = clamp(normalize(direction).y, 0.0, 1.0);
    return smoothstep(0.0, 0.55, sqrt(up));
}
vec3 skyAt(float ramp) { return uSky == 0 ? uFogColor : mix(uSkyHorizon, uSkyTop, ramp); }
vec3 skyColor(vec3 direction) { return skyAt(skyRamp(direction)); }
)";

// How the sun, the fill light and the ambient light brighten a surface of normal `n` (`back`: seen
// from behind it). Both faces of thin parts (veils, ribbons) are lit as if facing the viewer; thin
// see-through cloth lets the light through, so its shaded side glows instead of turning into a
// grey sheet. The rim light brightens what is seen edge-on (`facing` is the cosine between the
// surface and the view, made positive).
const char* const kLight = R"(
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uFillDirection;
uniform vec3 uFillColor;
uniform vec3 uAmbient;
vec3 diffuseAt(vec3 n, bool back, bool seeThrough) {
    if (back) n = -n;
    float lambert = seeThrough ? abs(dot(n, uSunDirection)) : max(dot(n, -uSunDirection), 0.0);
    float fill = seeThrough ? abs(dot(n, uFillDirection)) : max(dot(n, -uFillDirection), 0.0);
    return uAmbient + uSunColor * lambert + uFillColor * fill;
}
float rimAt(float facing) {
    float edge = 1.0 - min(facing, 1.0);
    return edge * edge * edge * 0.15;
}
// How much of a point's own colour is left at distance d, the rest being the fog's.
uniform vec3 uFog; // start, end, density
float fogKept(float d) {
#if FOG_MODE == 1
    return clamp((uFog.y - d) / max(uFog.y - uFog.x, 0.0001), 0.0, 1.0);
#elif FOG_MODE == 2
    return exp(-uFog.z * d);
#elif FOG_MODE == 3
    return exp(-(uFog.z * d) * (uFog.z * d));
#else
    return 1.0;
#endif
}
)";

// The lit program's sources take three switches, defined in front of them by litVariant: TEXTURED
// (the material has a picture to sample), FOG_MODE (0 none, 1 linear, 2 exponential, 3 squared
// exponential) and PER_CORNER (the sun, fill and ambient light found at the corners and blended
// across each triangle; the rim light and the fog still per pixel). A software rasteriser runs
// every instruction of a program for every pixel, taken branch or not, so each pixel pays only for
// what its material and the scene's fog use; and lighting the corners takes a sixth or more off a
// frame's processor time. Flat faces (the carpet, floors, walls) have one normal, so there it is
// exact; small round shapes are cut finely enough on screen to look the same either way. Round
// shapes that come large on screen and see-through things (whose picture's alpha decides how the
// light passes through) keep per-pixel light.
const std::string kLitVertex = std::string("#version 330 core\n") + kSkyRamp + kLight + R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat4 uNormalMatrix;
uniform vec3 uEye;
out vec2 vUv;
#if PER_CORNER
uniform vec4 uColor;
out vec3 vLight;   // the sun, the fill and the ambient light
out float vTowards;  // the normal's share of the way to the eye, in metres: affine across a flat triangle
out float vRamp;   // where the fog's colour lies on the sky's ramp
#else
// The world position, and in w where the fog's colour lies on the sky's ramp.
out vec4 vWorld;
out vec3 vNormal;
#endif
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 normal = mat3(uNormalMatrix) * aNormal;
#if PER_CORNER
    vec3 toEye = uEye - world.xyz;
    vec3 n = normalize(normal);
    vTowards = dot(n, toEye);
    vLight = diffuseAt(n, vTowards < 0.0, uColor.a < 0.99);
    vRamp = FOG_MODE > 0 ? skyRamp(-toEye) : 0.0;
#else
    // What the fog fades into is the sky's colour in the direction of the point: it shows only far
    // off, where triangles are small, so it is found per corner. The colour is linear in the ramp,
    // so carrying the ramp alone gives the same colours for one value a corner instead of three: a
    // software rasteriser stores and interpolates every value a triangle carries.
#if FOG_MODE > 0
    vWorld = vec4(world.xyz, skyRamp(world.xyz - uEye));
#else
    vWorld = vec4(world.xyz, 0.0);
#endif
    vNormal = normal;
#endif
    vUv = aUv;
    gl_Position = uViewProjection * world;
}
)";

const std::string kLitFragment = std::string("#version 330 core\n") + kSkyRamp + kLight + R"(
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uEye;
#if PER_CORNER
in vec3 vLight;
in float vTowards;
in float vRamp;
// A pixel's distance from the eye is its depth (1 / w) times how far its ray goes per unit of
// depth, found from its place on the screen: exact wherever a triangle lies, where a distance
// blended from the corners would bring the far fog and rim light of a long strip of carpet close.
// xy: the ray's slope per pixel, zw: at the corner of the picture.
uniform vec4 uRay;
#else
in vec4 vWorld;
in vec3 vNormal;
#endif
out vec4 fragColor;
void main() {
#if TEXTURED
    vec4 tex = texture(uTexture, vUv);
    // Textures are stored premultiplied; light works on the straight colour.
    vec3 straight = tex.a > 0.0 ? tex.rgb / tex.a : vec3(0.0);
    vec4 base = vec4(straight, tex.a) * uColor;
#else
    vec4 base = uColor;
#endif
#if PER_CORNER
    float d = length(vec3(gl_FragCoord.xy * uRay.xy + uRay.zw, 1.0)) / gl_FragCoord.w;
    vec3 lit = base.rgb * (vLight + rimAt(abs(vTowards) / d)) + uEmission;
#if FOG_MODE > 0
    lit = mix(skyAt(vRamp), lit, fogKept(d));
#endif
#else
    vec3 n = normalize(vNormal);
    vec3 toEye = uEye - vWorld.xyz;
    float d = length(toEye);
    float facing = dot(n, toEye) / max(d, 1e-6);
    vec3 lit = base.rgb * (diffuseAt(n, facing < 0.0, base.a < 0.99) + rimAt(abs(facing))) + uEmission;
#if FOG_MODE > 0
    lit = mix(skyAt(vWorld.w), lit, fogKept(d));
#endif
#endif
    fragColor = vec4(lit * base.a, base.a);
}
)";

std::string litVariant(const std::string& source, bool textured, int fogMode, bool perCorner) {
    size_t line = source.find('\n') + 1;
    return source.substr(0, line) + "#define TEXTURED " + (textured ? "1" : "0") + "\n#define FOG_MODE " +
           std::to_string(fogMode) + "\n#define PER_CORNER " + (perCorner ? "1" : "0") + "\n" + source.substr(line);
}

const std::string kFlatVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
uniform mat4 uMvp;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";

const std::string kFlatFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vec4(uColor.rgb * uColor.a, uColor.a); }
)";

// A triangle over the whole view; each pixel looks up the sky in the direction it sees.
const std::string kSkyVertex = R"(#version 330 core
uniform mat4 uInverseViewProjection;
out vec3 vDirection;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 nearPoint = uInverseViewProjection * vec4(corner, -1.0, 1.0);
    vec4 farPoint = uInverseViewProjection * vec4(corner, 1.0, 1.0);
    vDirection = farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w;
    gl_Position = vec4(corner, 1.0, 1.0);
}
)";

const std::string kSkyFragment = std::string("#version 330 core\n") + kSkyRamp + R"(
in vec3 vDirection;
out vec4 fragColor;
void main() { fragColor = vec4(skyColor(vDirection), 1.0); }
)";

// The cameras' picture drawn over the whole window (a triangle covering it), with the channels
// the screen filter keeps.
const std::string kPostVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const std::string kPostFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
uniform vec3 uKeep;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uScene, vUv).rgb * uKeep, 1.0); }
)";

namespace {

// The programs are written for GLSL 3.30; the browser's WebGL2 takes GLSL ES 3.00, which reads them
// the same once its header says so and gives floats a precision.
std::string forThisGl(const std::string& text) {
#ifdef __EMSCRIPTEN__
    const std::string desktop = "#version 330 core\n";
    if (text.rfind(desktop, 0) == 0) return "#version 300 es\nprecision highp float;\n" + text.substr(desktop.size());
#endif
    return text;
}

unsigned compile(GLenum kind, const std::string& text, std::string& error) {
    unsigned s = glCreateShader(kind);
    const std::string adapted = forThisGl(text);
    const char* source = adapted.c_str();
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

}  // namespace

unsigned linkProgram(const std::string& vertex, const std::string& fragment, std::string& error) {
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

}  // namespace window
