/*
 * Makes the triangle meshes of the basic shapes, tests whether a mesh is a closed surface, and
 * turns blend shape weights into a scale. For a round shape, buildPrimitive asks Detail how many
 * segments its size on screen needs, cap lists the rings of its rounded ends, and lathe joins the
 * rings into a skin. The builders share one winding: for a triangle a, b, c, cross(b - a, c - a)
 * points against the normals. closedOutward tests for that same winding, so a change to one must
 * be made in the other.
 */
#include "window/MeshBuilder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <unordered_map>

using namespace engine;

namespace window {

namespace {

// Appends to a MeshData it does not own, which must outlive it. A vertex is eight floats:
// position, normal, texture coordinates. The corners of a quad go in order round its edge, since
// it is split along the diagonal from a to c.
class Writer {
public:
    explicit Writer(MeshData& d) : d(d) {}
    uint32_t vertex(Vec3 p, Vec3 n, float u, float v) {
        d.vertices.insert(d.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, u, v});
        return static_cast<uint32_t>(d.vertexCount() - 1);
    }
    void triangle(uint32_t a, uint32_t b, uint32_t c) { d.indices.insert(d.indices.end(), {a, b, c}); }
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t e) {
        triangle(a, b, c);
        triangle(a, c, e);
    }

private:
    MeshData& d;
};

void box(Writer& w, Vec3 h) {
    struct Face {
        Vec3 n, u, v;
    };
    // For each face u x v = -n, which gives the shared winding. Faces do not share vertices, so
    // each keeps its own flat normal and the whole texture.
    const Face faces[] = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                          {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
                          {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    for (const Face& f : faces) {
        auto corner = [&](float a, float b) {
            Vec3 p = f.n + f.u * a + f.v * b;
            return w.vertex({p.x * h.x, p.y * h.y, p.z * h.z}, f.n, (a + 1) / 2, (b + 1) / 2);
        };
        w.quad(corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1));
    }
}

// A surface of revolution about y: rings of (radius, height, normal radial part, normal y part).
struct Ring {
    float radius, y, nr, ny;
};

// Each ring gets segments + 1 vertices: the last lies on the first, but has u = 1 instead of 0, so
// the texture does not run backwards across the seam. v goes from 0 at y = -height / 2 to 1 at
// height / 2.
void lathe(Writer& w, const std::vector<Ring>& rings, int segments, float height) {
    std::vector<uint32_t> previous;
    for (size_t r = 0; r < rings.size(); ++r) {
        std::vector<uint32_t> current;
        for (int s = 0; s <= segments; ++s) {
            float a = static_cast<float>(s) / segments * 2 * kPi;
            float c = std::cos(a), sn = std::sin(a);
            const Ring& ring = rings[r];
            current.push_back(w.vertex({c * ring.radius, ring.y, sn * ring.radius},
                                       {c * ring.nr, ring.ny, sn * ring.nr}, static_cast<float>(s) / segments,
                                       height > 0 ? ring.y / height + 0.5f : 0.5f));
        }
        // Rings have to come from the bottom up; in the other order these quads would face
        // inwards.
        if (!previous.empty())
            for (int s = 0; s < segments; ++s) w.quad(previous[s], previous[s + 1], current[s + 1], current[s]);
        previous = std::move(current);
    }
}

// The rim has its own vertices with upright normals instead of sharing the side's, so the edge
// stays sharp in the light.
void disc(Writer& w, float radius, float y, float ny, int segments) {
    uint32_t centre = w.vertex({0, y, 0}, {0, ny, 0}, 0.5f, 0.5f);
    std::vector<uint32_t> edge;
    for (int s = 0; s <= segments; ++s) {
        float a = static_cast<float>(s) / segments * 2 * kPi;
        edge.push_back(w.vertex({std::cos(a) * radius, y, std::sin(a) * radius}, {0, ny, 0}, 0.5f + std::cos(a) / 2,
                                0.5f + std::sin(a) / 2));
    }
    // Wound like the side round it, so the disc's front is its outside, up or down.
    for (int s = 0; s < segments; ++s)
        if (ny > 0)
            w.triangle(centre, edge[s], edge[s + 1]);
        else
            w.triangle(centre, edge[s + 1], edge[s]);
}

// Hemisphere rings from the equator (t = 0) to the pole (t = 1), centred at height y0.
void cap(std::vector<Ring>& rings, float radius, float y0, float direction, int steps, bool fromPole) {
    for (int i = 0; i <= steps; ++i) {
        // A lower cap is listed from its pole and an upper one from its equator, so that both run
        // upwards as lathe needs.
        int k = fromPole ? steps - i : i;
        float a = static_cast<float>(k) / steps * kPi / 2;
        rings.push_back(
            {radius * std::cos(a), y0 + direction * radius * std::sin(a), std::cos(a), direction * std::sin(a)});
    }
}

}  // namespace

Vec3 MeshData::position(int i) const {
    const float* v = &vertices[static_cast<size_t>(i) * kFloatsPerVertex];
    return {v[0], v[1], v[2]};
}

Vec3 MeshData::normal(int i) const {
    const float* v = &vertices[static_cast<size_t>(i) * kFloatsPerVertex + 3];
    return {v[0], v[1], v[2]};
}

int Detail::segments(float radius, int most, int least) const {
    // std::clamp needs its lower bound to be no greater than its upper one.
    least = std::min(least, most);
    if (full()) return most;
    float pixels = std::fabs(radius) * pixelsPerUnit;
    // Past this test the argument of acos lies between 0 and 1. If the tolerance were 0.3 pixel, a
    // radius of 10 pixels would give pi / acos(0.97) = 12.8, so 13 segments. A huge radius can
    // make n infinite, which is why it is clamped before the cast to int.
    if (!(pixels > kTolerance)) return least;
    // A chord of a circle of radius R cut into n segments lies R (1 - cos(pi / n)) inside it.
    double n = std::ceil(kPi / std::acos(1.0 - static_cast<double>(kTolerance) / pixels));
    return static_cast<int>(std::clamp(n, static_cast<double>(least), static_cast<double>(most)));
}

MeshData buildPrimitive(PrimitiveKind kind, const Vec3& rawSize, const Detail& detail) {
    Vec3 size{std::max(rawSize.x, 0.0f), std::max(rawSize.y, 0.0f), std::max(rawSize.z, 0.0f)};
    MeshData d;
    Writer w(d);
    constexpr int kSegments = 20, kLeast = 6;
    switch (kind) {
        case PrimitiveKind::Box:
        case PrimitiveKind::Custom:
            box(w, size * 0.5f);
            break;
        case PrimitiveKind::Sphere: {
            float r = size.x / 2;
            int segments = detail.segments(std::max({size.x, size.y, size.z}) / 2, kSegments, kLeast);
            // 20 segments give 44 / 5 = 8 rings, the least of 6 gives 16 / 5 = 3.
            int rings = std::max(2, (segments * 2 + 4) / 5);  // 8 a hemisphere at full detail
            std::vector<Ring> stack;
            cap(stack, r, 0, -1, rings, true);
            // Both halves list the equator; keeping it twice would add a band of quads without
            // height.
            stack.pop_back();
            cap(stack, r, 0, 1, rings, false);
            lathe(w, stack, segments, size.x);
            break;
        }
        case PrimitiveKind::Capsule: {
            // The radius is held to half the height so the caps never overlap: size (1, 2) gives r
            // = 0.5 and half = 0.5, with the poles at -1 and 1. The two equator rings both stay
            // here, as the straight wall runs between them.
            float r = std::min(size.x / 2, size.y / 2);
            float half = size.y / 2 - r;
            int segments = detail.segments(std::max(size.x, size.z) / 2, kSegments, kLeast);
            int rings = std::max(2, (segments * 3 + 9) / 10);  // 6 a cap at full detail
            std::vector<Ring> stack;
            cap(stack, r, -half, -1, rings, true);
            cap(stack, r, half, 1, rings, false);
            lathe(w, stack, segments, size.y);
            break;
        }
        case PrimitiveKind::Cylinder: {
            float r = size.x / 2, h = size.y / 2;
            int segments = detail.segments(std::max(size.x, size.z) / 2, kSegments, kLeast);
            lathe(w, {{r, -h, 1, 0}, {r, h, 1, 0}}, segments, size.y);
            disc(w, r, h, 1, segments);
            disc(w, r, -h, -1, segments);
            break;
        }
        case PrimitiveKind::Plane: {
            float hx = size.x / 2, hz = size.z / 2;
            w.quad(w.vertex({-hx, 0, -hz}, {0, 1, 0}, 0, 0), w.vertex({hx, 0, -hz}, {0, 1, 0}, 1, 0),
                   w.vertex({hx, 0, hz}, {0, 1, 0}, 1, 1), w.vertex({-hx, 0, hz}, {0, 1, 0}, 0, 1));
            break;
        }
        // One-sided, facing -Z, so a camera looking along +Z sees its front.
        case PrimitiveKind::Quad: {
            float hx = size.x / 2, hy = size.y / 2;
            w.quad(w.vertex({-hx, -hy, 0}, {0, 0, -1}, 0, 0), w.vertex({hx, -hy, 0}, {0, 0, -1}, 1, 0),
                   w.vertex({hx, hy, 0}, {0, 0, -1}, 1, 1), w.vertex({-hx, hy, 0}, {0, 0, -1}, 0, 1));
            break;
        }
    }
    return d;
}

bool closedOutward(const MeshData& d) {
    if (d.indices.empty()) return false;
    // Corners at the same place are one point, whatever their normals and texture coordinates.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < d.vertexCount(); ++i) {
        Vec3 p = d.position(i);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // Positions are rounded to a grid of 1/100000 of the largest extent, which joins corners that
    // differ only by rounding error. Steps up to 100000 fit the 21 bits each axis gets in the key.
    float cell = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 1e-6f}) * 1e-5f;
    std::unordered_map<uint64_t, uint32_t> places;
    std::vector<uint32_t> point(static_cast<size_t>(d.vertexCount()));
    for (int i = 0; i < d.vertexCount(); ++i) {
        Vec3 p = d.position(i);
        auto q = [&](float v, float from) { return static_cast<uint64_t>(std::lround((v - from) / cell)) & 0x1fffff; };
        uint64_t key = q(p.x, lo.x) | q(p.y, lo.y) << 21 | q(p.z, lo.z) << 42;
        // A new place takes the next number, a known one returns the number it already has.
        point[static_cast<size_t>(i)] = places.try_emplace(key, static_cast<uint32_t>(places.size())).first->second;
    }
    // Each edge run one way must be run back the other way by a neighbour, as often.
    std::unordered_map<uint64_t, int> edges;
    auto edge = [](uint32_t a, uint32_t b) { return static_cast<uint64_t>(a) << 32 | b; };
    for (size_t t = 0; t + 2 < d.indices.size(); t += 3) {
        uint32_t i[3] = {d.indices[t], d.indices[t + 1], d.indices[t + 2]};
        uint32_t p[3] = {point[i[0]], point[i[1]], point[i[2]]};
        if (p[0] == p[1] || p[1] == p[2] || p[2] == p[0]) continue;  // a pole's sliver: no face
        Vec3 a = d.position(static_cast<int>(i[0])), b = d.position(static_cast<int>(i[1])),
             c = d.position(static_cast<int>(i[2]));
        Vec3 facing = cross(b - a, c - a);
        Vec3 outward =
            d.normal(static_cast<int>(i[0])) + d.normal(static_cast<int>(i[1])) + d.normal(static_cast<int>(i[2]));
        // The winding must oppose the summed normals. A result of 0, from a face without area or
        // normals that cancel out, fails as well.
        if (dot(facing, outward) >= 0) return false;
        for (int k = 0; k < 3; ++k) {
            // A triangle running 3 to 7 adds 1 to that direction and takes 1 from 7 to 3; a
            // neighbour running 7 to 3 brings both back to 0. An open border, or two faces running
            // an edge the same way, leaves a count behind.
            ++edges[edge(p[k], p[(k + 1) % 3])];
            --edges[edge(p[(k + 1) % 3], p[k])];
        }
    }
    for (const auto& [key, count] : edges)
        if (count != 0) return false;
    return true;
}

Vec3 blendShapeScale(const std::vector<std::string>& shapeNames, const std::vector<float>& weights) {
    float widen = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        // A weight without a name counts as a widening shape; names beyond the last weight are not
        // looked at.
        std::string name = i < shapeNames.size() ? shapeNames[i] : "";
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        bool slims = name.find("thin") != std::string::npos || name.find("slim") != std::string::npos ||
                     name.find("fit") != std::string::npos;
        // Weights are percentages, and one that is not finite counts as 0. A slimming shape at 100
        // takes 0.3 off the width and another shape at 50 adds 0.3, so together they leave it at
        // 1.
        float w = std::clamp(std::isfinite(weights[i]) ? weights[i] : 0.0f, 0.0f, 100.0f) / 100.0f;
        widen += slims ? -0.3f * w : 0.6f * w;
    }
    // Several slimming shapes add up, so the floor keeps the width from reaching zero or turning
    // negative: four at 100 would give -0.2 and get 0.3.
    float across = std::max(0.3f, 1.0f + widen);
    return {across, 1.0f, across};
}

}  // namespace window
