/*
 * Turns a mesh's recipe into triangles cut for the detail asked, and into a fingerprint of what
 * the recipe says. buildMesh starts build, which picks one shape function by the recipe's kind;
 * each of these appends vertices and indices to a MeshData. For an assembly, build and assembly
 * call each other one depth deeper per part, and the parts are then placed and appended. A
 * material number per triangle travels along, and buildMesh groups the triangles by it at the end.
 * fingerprint walks the same recipe separately, so a field that build reads has to be mixed in
 * there too.
 */
#include "window/RecipeBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "window/Mat4.h"

using namespace engine;

namespace window {

namespace {

uint32_t addVertex(MeshData& d, Vec3 p, Vec3 n, float u, float v) {
    d.vertices.insert(d.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, u, v});
    return static_cast<uint32_t>(d.vertexCount() - 1);
}
void addTriangle(MeshData& d, uint32_t a, uint32_t b, uint32_t c) { d.indices.insert(d.indices.end(), {a, b, c}); }
void addQuad(MeshData& d, uint32_t a, uint32_t b, uint32_t c, uint32_t e) {
    addTriangle(d, a, b, c);
    addTriangle(d, a, c, e);
}

Vec3 unit(const Vec3& v, const Vec3& fallback) {
    float l = v.length();
    return l > 1e-8f ? v * (1.0f / l) : fallback;
}
Vec2 unit2(Vec2 v, Vec2 fallback) {
    float l = std::sqrt(v.x * v.x + v.y * v.y);
    return l > 1e-8f ? Vec2{v.x / l, v.y / l} : fallback;
}
float cross2(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Sums the cross product of each edge's ends: the unit square taken counter-clockwise gives 0 + 1
// + 1 + 0, halved to 1, and clockwise -1. Callers use the sign to put outlines in
// counter-clockwise order.
double signedArea(const std::vector<Vec2>& poly) {
    double a = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2 &p = poly[i], &q = poly[(i + 1) % poly.size()];
        a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return a / 2;
}

// Ear clipping of a simple polygon given counter-clockwise; indices into it, three per triangle.
std::vector<int> triangulate(const std::vector<Vec2>& poly) {
    std::vector<int> left(poly.size()), out;
    for (size_t i = 0; i < poly.size(); ++i) left[i] = static_cast<int>(i);
    auto inside = [](Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
        Vec2 ab{b.x - a.x, b.y - a.y}, bc{c.x - b.x, c.y - b.y}, ca{a.x - c.x, a.y - c.y};
        return cross2(ab, {p.x - a.x, p.y - a.y}) > 0 && cross2(bc, {p.x - b.x, p.y - b.y}) > 0 &&
               cross2(ca, {p.x - c.x, p.y - c.y}) > 0;
    };
    size_t guard = 0;
    while (left.size() > 3 && guard++ < poly.size() * poly.size()) {
        bool clipped = false;
        for (size_t i = 0; i < left.size(); ++i) {
            int a = left[(i + left.size() - 1) % left.size()], b = left[i], c = left[(i + 1) % left.size()];
            Vec2 pa = poly[static_cast<size_t>(a)], pb = poly[static_cast<size_t>(b)],
                 pc = poly[static_cast<size_t>(c)];
            if (cross2({pb.x - pa.x, pb.y - pa.y}, {pc.x - pb.x, pc.y - pb.y}) <= 0) continue;  // reflex
            bool ear = true;
            for (int k : left)
                if (k != a && k != b && k != c && inside(poly[static_cast<size_t>(k)], pa, pb, pc)) {
                    ear = false;
                    break;
                }
            if (!ear) continue;
            // Each clip takes one corner and gives one triangle. A square clips corner 0 as (3, 0,
            // 1), and the fan after the loop adds (1, 2, 3).
            out.insert(out.end(), {a, b, c});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // not a simple polygon: fan out what is left
    }
    for (size_t i = 1; i + 1 < left.size(); ++i) out.insert(out.end(), {left[0], left[i], left[i + 1]});
    return out;
}

// Outward normals of a closed or open 2D outline, at each point: the average of its edges' normals
// when smooth, else one per edge end (the caller duplicates points).
std::vector<Vec2> edgeNormals(const std::vector<Vec2>& pts, bool closed, bool ccw) {
    size_t n = pts.size(), edges = closed ? n : n - 1;
    std::vector<Vec2> out;
    for (size_t i = 0; i < edges; ++i) {
        Vec2 a = pts[i], b = pts[(i + 1) % n];
        Vec2 e{b.x - a.x, b.y - a.y};
        // The edge is turned a quarter to its right for a counter-clockwise outline: a square's
        // bottom edge (1, 0) gives (0, -1), away from the inside.
        out.push_back(unit2(ccw ? Vec2{e.y, -e.x} : Vec2{-e.y, e.x}, {0, 1}));
    }
    return out;
}

// Rings of a surface of revolution: (radius, y) with a normal in the (radial, y) plane.
struct Ring {
    float radius, y;
    Vec2 normal;
};

void revolve(MeshData& d, const std::vector<Ring>& rings, int segments, float vLow, float vHigh) {
    std::vector<uint32_t> previous;
    for (size_t r = 0; r < rings.size(); ++r) {
        std::vector<uint32_t> current;
        float v = rings.size() > 1 ? vLow + (vHigh - vLow) * static_cast<float>(r) / (rings.size() - 1) : vLow;
        // The first column is made again at the end, so u can reach 1 there instead of falling
        // back to 0: 8 segments make 9 vertices a ring.
        for (int s = 0; s <= segments; ++s) {
            float a = static_cast<float>(s) / segments * 2 * kPi, c = std::cos(a), sn = std::sin(a);
            const Ring& ring = rings[r];
            current.push_back(addVertex(d, {c * ring.radius, ring.y, sn * ring.radius},
                                        {c * ring.normal.x, ring.normal.y, sn * ring.normal.x},
                                        static_cast<float>(s) / segments, v));
        }
        // With rings given from the bottom up, cross(b - a, c - a) points at the axis, the order
        // closedOutward asks for.
        if (!previous.empty())
            for (int s = 0; s < segments; ++s) addQuad(d, previous[s], previous[s + 1], current[s + 1], current[s]);
        previous = std::move(current);
    }
}

// Has vertices of its own, as its normal differs from the side's. Its angles are those revolve
// uses, so with the same segments the two rims meet.
void flatCap(MeshData& d, float radius, float y, float ny, int segments) {
    uint32_t centre = addVertex(d, {0, y, 0}, {0, ny, 0}, 0.5f, 0.5f);
    std::vector<uint32_t> edge;
    for (int s = 0; s <= segments; ++s) {
        float a = static_cast<float>(s) / segments * 2 * kPi;
        edge.push_back(addVertex(d, {std::cos(a) * radius, y, std::sin(a) * radius}, {0, ny, 0}, 0.5f + std::cos(a) / 2,
                                 0.5f + std::sin(a) / 2));
    }
    // Wound like the side round it, so the cap's front is its outside, up or down.
    for (int s = 0; s < segments; ++s)
        if (ny > 0)
            addTriangle(d, centre, edge[s], edge[s + 1]);
        else
            addTriangle(d, centre, edge[s + 1], edge[s]);
}

// The largest of a scale's three factors: what a round part's size on screen follows.
float largest(const Vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

void lathe(MeshData& d, const MeshRecipe& r, const Detail& detail) {
    float widest = 0;
    for (const Vec2& p : r.profile) widest = std::max(widest, std::fabs(p.x));
    // One count from the widest point serves all rings and both caps, so their rims match.
    int segments = detail.segments(widest, r.segments, 6);
    // Runs between repeated points are shaded smooth on their own, so a repeat is a sharp edge.
    std::vector<std::vector<Vec2>> runs(1);
    for (const Vec2& p : r.profile) {
        // The points (1, 0), (1, 2), (1, 2), (0, 3) give two runs, a wall and a cone, each with
        // its own normal at (1, 2).
        if (!runs.back().empty() && runs.back().back() == p) {
            runs.emplace_back();
        }
        runs.back().push_back(p);
    }
    float y0 = r.profile.front().y, y1 = r.profile.back().y, span = std::max(y1 - y0, 1e-6f);
    for (const auto& run : runs) {
        if (run.size() < 2) continue;
        std::vector<Ring> rings;
        for (size_t i = 0; i < run.size(); ++i) {
            Vec2 a = run[i == 0 ? 0 : i - 1], b = run[std::min(i + 1, run.size() - 1)];
            // The tangent runs from the point before to the point after, with the point itself
            // standing in at an end. Turned to its right it is the normal: a wall straight up, (0,
            // 1), faces straight out, (1, 0).
            Vec2 t = unit2({b.x - a.x, b.y - a.y}, {0, 1});
            rings.push_back({run[i].x, run[i].y, {t.y, -t.x}});
        }
        revolve(d, rings, segments, (run.front().y - y0) / span, (run.back().y - y0) / span);
    }
    // An end on the axis has already closed itself; one that stands off it leaves a hole for a
    // cap.
    if (r.profile.front().x > 1e-6f) flatCap(d, r.profile.front().x, y0, -1, segments);
    if (r.profile.back().x > 1e-6f) flatCap(d, r.profile.back().x, y1, 1, segments);
}

void capsule(MeshData& d, const MeshRecipe& r, const Detail& detail) {
    float bottom = r.radius, top = r.topRadius > 0 ? r.topRadius : r.radius, h = r.height / 2;
    int segments = detail.segments(std::max(bottom, top), r.segments, 6);
    float yb = -h + bottom, yt = h - top;
    // The side's slope tilts the normals of both hemispheres' equators alike, so the seam is smooth.
    std::vector<Ring> rings;
    int fullSteps = std::max(4, r.segments / 4);
    // Steps from pole to equator follow the segments: 32 segments have 8 steps, and cut down to 12
    // they have 3. fullSteps is at least 4, so the clamp's bounds stay in order.
    int steps = segments == r.segments ? fullSteps : std::clamp(segments / 4, 2, fullSteps);
    for (int i = 0; i <= steps; ++i) {
        float a = -kPi / 2 + kPi / 2 * static_cast<float>(i) / steps;
        rings.push_back({bottom * std::cos(a), yb + bottom * std::sin(a), {std::cos(a), std::sin(a)}});
    }
    // The lower half ended at its equator and this one starts at its own, so the quads between
    // those two rings are the capsule's side.
    for (int i = 0; i <= steps; ++i) {
        float a = kPi / 2 * static_cast<float>(i) / steps;
        rings.push_back({top * std::cos(a), yt + top * std::sin(a), {std::cos(a), std::sin(a)}});
    }
    revolve(d, rings, segments, 0, 1);
}

void roundedBox(MeshData& d, const MeshRecipe& r, const Detail& detail) {
    Vec3 h = r.size * 0.5f;
    // A radius above half the thinnest side would make inner negative and turn the clamps below
    // upside down: size (4, 2, 2) with radius 3 gets radius 1 and inner (1, 0, 0).
    float rad = std::min({r.radius, h.x, h.y, h.z});
    Vec3 inner{h.x - rad, h.y - rad, h.z - rad};
    // Each rounded edge is a quarter of a circle of the corners' radius.
    int k = std::max(2, r.segments / 4);
    // A full circle's segments are shared by four corners, rounded up: 9 segments give (9 + 3) / 4
    // = 3 steps.
    if (!detail.full()) k = std::clamp((detail.segments(rad, 4 * k, 4) + 3) / 4, 1, k);
    // Grid lines across a face: the rounded band near each edge gets k steps, the flat middle one.
    auto lines = [&](float half, float in) {
        // With half 2, in 1 and k 2 the lines are -2, -1.5, -1, 1, 1.5, 2. Where the radius or in
        // is 0, lines fall together, and unique drops the repeats so that no empty strips are
        // made.
        std::vector<float> v;
        for (int i = 0; i <= k; ++i) v.push_back(-half + (half - in) * static_cast<float>(i) / k);
        for (int i = k; i >= 0; --i) v.push_back(half - (half - in) * static_cast<float>(i) / k);
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    struct Face {
        int axis;
        float sign;
    };
    for (Face f : {Face{0, 1}, Face{0, -1}, Face{1, 1}, Face{1, -1}, Face{2, 1}, Face{2, -1}}) {
        int ua = (f.axis + 1) % 3, va = (f.axis + 2) % 3;
        if (f.sign < 0) std::swap(ua, va);  // keep the winding outward
        auto comp = [](const Vec3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; };
        std::vector<float> us = lines(comp(h, ua), comp(inner, ua)), vs = lines(comp(h, va), comp(inner, va));
        std::vector<uint32_t> grid;
        for (size_t j = 0; j < vs.size(); ++j)
            for (size_t i = 0; i < us.size(); ++i) {
                float q[3];
                q[f.axis] = f.sign * comp(h, f.axis);
                q[ua] = us[i];
                q[va] = vs[j];
                Vec3 p{q[0], q[1], q[2]};
                // c is the nearest point of the inner box, and the vertex lies rad away from it
                // towards p on the sharp box: p (2, 1.5, 0) with inner 1 and radius 1 has c (1, 1,
                // 0), normal (0.894, 0.447, 0) and vertex (1.894, 1.447, 0).
                Vec3 c{std::clamp(p.x, -inner.x, inner.x), std::clamp(p.y, -inner.y, inner.y),
                       std::clamp(p.z, -inner.z, inner.z)};
                float fn[3] = {0, 0, 0};
                fn[f.axis] = f.sign;
                // With radius 0, p and c are the same, and the face's own direction is the normal.
                Vec3 n = unit(p - c, {fn[0], fn[1], fn[2]});
                grid.push_back(addVertex(d, c + n * rad, n, static_cast<float>(i) / (us.size() - 1),
                                         static_cast<float>(j) / (vs.size() - 1)));
            }
        size_t w = us.size();
        for (size_t j = 0; j + 1 < vs.size(); ++j)
            for (size_t i = 0; i + 1 < w; ++i)
                addQuad(d, grid[j * w + i], grid[j * w + i + 1], grid[(j + 1) * w + i + 1], grid[(j + 1) * w + i]);
    }
}

// Points of an outline with the normal each vertex carries: smooth outlines share one normal per
// point, sharp ones repeat each point once per edge.
struct OutlinePoint {
    Vec2 p, n;
    float along;  // 0..1 round the outline, for texture coordinates
};

std::vector<OutlinePoint> shadedOutline(const std::vector<Vec2>& pts, bool closed, bool smooth, bool ccw) {
    std::vector<Vec2> normals = edgeNormals(pts, closed, ccw);
    std::vector<OutlinePoint> out;
    size_t n = pts.size(), edges = normals.size();
    std::vector<float> along(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = pts[i], b = pts[(i + 1) % n];
        along[i + 1] = along[i] + std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    }
    float total = std::max(closed ? along[n] : along[n - 1], 1e-6f);
    if (smooth) {
        // A closed outline repeats point 0 at the end with along 1, so a square has 5 entries here
        // and 8 when sharp.
        for (size_t i = 0; i <= n; ++i) {
            if (i == n && !closed) break;
            size_t k = i % n;
            Vec2 before = (k > 0 || closed) ? normals[(k + edges - 1) % edges] : normals[0];
            Vec2 after = k < edges ? normals[k] : normals[edges - 1];
            out.push_back({pts[k], unit2({before.x + after.x, before.y + after.y}, after), along[i] / total});
        }
        return out;
    }
    for (size_t e = 0; e < edges; ++e) {
        out.push_back({pts[e], normals[e], along[e] / total});
        out.push_back({pts[(e + 1) % n], normals[e], along[e + 1] / total});
    }
    return out;
}

// Strips between consecutive outline points: smooth outlines step by one, sharp ones by two.
void strips(MeshData& d, const std::vector<std::vector<uint32_t>>& rows, bool smooth) {
    // Stepping by two skips the pair where one edge ends and the next begins at the same point: 8
    // sharp entries give 4 quads.
    for (size_t r = 0; r + 1 < rows.size(); ++r)
        for (size_t i = 0; i + 1 < rows[r].size(); i += smooth ? 1 : 2)
            addQuad(d, rows[r][i], rows[r + 1][i], rows[r + 1][i + 1], rows[r][i + 1]);
}

void extrude(MeshData& d, const MeshRecipe& r) {
    std::vector<Vec2> pts = r.outline;
    // triangulate and the outward normals both count on a counter-clockwise outline.
    if (signedArea(pts) < 0) std::reverse(pts.begin(), pts.end());
    // Outline (z, y) seen from +x is counter-clockwise; x runs across.
    std::vector<OutlinePoint> shaded = shadedOutline(pts, true, r.smooth, true);
    std::vector<std::vector<uint32_t>> rows(2);
    for (int side = 0; side < 2; ++side) {
        float x = side == 0 ? r.width / 2 : -r.width / 2;
        for (const OutlinePoint& o : shaded)
            rows[static_cast<size_t>(side)].push_back(
                addVertex(d, {x, o.p.y, o.p.x}, {0, o.n.y, o.n.x}, o.along, static_cast<float>(side)));
    }
    strips(d, rows, r.smooth);
    // The bounds spread the texture once over each side face; a size of 0 gives coordinate 0
    // instead of a division by 0.
    Bounds b = r.bounds();
    Vec3 size = b.max - b.min;
    std::vector<int> tris = triangulate(pts);
    for (int side = 0; side < 2; ++side) {
        float sign = side == 0 ? 1.0f : -1.0f, x = sign * r.width / 2;
        uint32_t base = static_cast<uint32_t>(d.vertexCount());
        for (const Vec2& p : pts)
            addVertex(d, {x, p.y, p.x}, {sign, 0, 0}, size.z > 0 ? (p.x - b.min.z) / size.z : 0,
                      size.y > 0 ? (p.y - b.min.y) / size.y : 0);
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            uint32_t a = base + static_cast<uint32_t>(tris[t]), bb = base + static_cast<uint32_t>(tris[t + 1]),
                     c = base + static_cast<uint32_t>(tris[t + 2]);
            // Corners counter-clockwise in (z, y) have their cross product along -x, into the
            // shape at the +x side; the -x side needs the opposite order.
            if (side == 0)
                addTriangle(d, a, bb, c);
            else
                addTriangle(d, a, c, bb);
        }
    }
}

void sweep(MeshData& d, const MeshRecipe& r) {
    std::vector<Vec2> pts = r.outline;
    bool closed = r.closedOutline && pts.size() >= 3;
    if (closed && signedArea(pts) < 0) std::reverse(pts.begin(), pts.end());
    std::vector<OutlinePoint> shaded = shadedOutline(pts, closed, r.smooth, true);
    size_t n = r.path.size();
    std::vector<MeshRecipe::SweepFrame> frames = r.sweepFrames();
    // A closed path visits its first point again, so the last strip joins up and v reaches 1
    // there.
    size_t stations = r.closedPath ? n + 1 : n;
    std::vector<std::vector<uint32_t>> rows;
    for (size_t s = 0; s < stations; ++s) {
        size_t i = s % n;
        float w = i < r.widths.size() ? r.widths[i] : 1.0f;
        std::vector<uint32_t> row;
        for (const OutlinePoint& o : shaded) {
            Vec3 p = r.path[i] + frames[i].across * (o.p.x * w) + frames[i].up * (o.p.y * w);
            Vec3 nn = unit(frames[i].across * o.n.x + frames[i].up * o.n.y, frames[i].up);
            row.push_back(addVertex(d, p, nn, o.along, static_cast<float>(s) / (stations - 1)));
        }
        rows.push_back(std::move(row));
    }
    strips(d, rows, r.smooth);
    // An open outline has no inside to fill, and a closed path has no ends.
    if (!closed || r.closedPath) return;
    std::vector<int> tris = triangulate(pts);
    for (size_t end : {size_t{0}, n - 1}) {
        float w = end < r.widths.size() ? r.widths[end] : 1.0f;
        Vec3 facing = end == 0 ? frames[end].along * -1.0f : frames[end].along;
        uint32_t base = static_cast<uint32_t>(d.vertexCount());
        for (const Vec2& p : pts)
            addVertex(d, r.path[end] + frames[end].across * (p.x * w) + frames[end].up * (p.y * w), facing, 0.5f, 0.5f);
        // The two ends face opposite ways, so their corners run opposite ways round.
        for (size_t t = 0; t + 2 < tris.size(); t += 3)
            if (end == 0)
                addTriangle(d, base + tris[t], base + tris[t + 1], base + tris[t + 2]);
            else
                addTriangle(d, base + tris[t], base + tris[t + 2], base + tris[t + 1]);
    }
}

struct Built {
    MeshData data;
    // Needs one entry for each three indices, in the same order: buildMesh uses an entry's place
    // to find its triangle.
    std::vector<int> materials;  // per triangle
};

void build(const Mesh& mesh, int depth, const Detail& detail, Built& out);

void assembly(const MeshRecipe& r, int depth, const Detail& detail, Built& out) {
    for (const MeshPart& part : r.parts) {
        const Mesh* m = part.mesh.get();
        if (!m) continue;
        Built inner;
        // A part shrunk to a tenth is seen a tenth as large, so it is cut for a tenth of the
        // pixels per unit.
        build(*m, depth + 1, detail.scaled(largest(part.scale)), inner);
        Mat4 place =
            Mat4::translation(part.position) * Mat4::rotation(Quat::euler(part.rotation)) * Mat4::scaling(part.scale);
        // Normals need a matrix of their own, since an uneven scale would tilt them off the
        // surface; unit then gives them back length 1.
        Mat4 normals = normalMatrix(place);
        uint32_t base = static_cast<uint32_t>(out.data.vertexCount());
        for (int v = 0; v < inner.data.vertexCount(); ++v) {
            const float* f = &inner.data.vertices[static_cast<size_t>(v) * MeshData::kFloatsPerVertex];
            Vec3 p = transformPoint(place, {f[0], f[1], f[2]});
            Vec3 n = transformPoint(normals, {f[3], f[4], f[5]});
            addVertex(out.data, p, unit(n, {0, 1, 0}), f[6], f[7]);
        }
        // A mirrored placement turns the corners' order round; turned back, the part keeps its
        // faces' fronts outside.
        bool mirrored = part.scale.x * part.scale.y * part.scale.z < 0;
        for (size_t t = 0; t + 2 < inner.data.indices.size(); t += 3) {
            const uint32_t* tri = &inner.data.indices[t];
            out.data.indices.insert(out.data.indices.end(),
                                    {base + tri[0], base + tri[mirrored ? 2 : 1], base + tri[mirrored ? 1 : 2]});
        }
        // Slots add up through nesting: inside a part of material 2, slots 0 and 1 become 2 and 3.
        for (int m2 : inner.materials) out.materials.push_back(part.material + m2);
    }
}

void build(const Mesh& mesh, int depth, const Detail& outer, Built& out) {
    const MeshRecipe& r = mesh.recipe;
    // The depth limit ends an assembly that holds itself. A recipe that cannot be built becomes a
    // box of its bounds. The return skips the scaling at the end, as the size was handed to
    // buildPrimitive.
    if (r.empty() || !r.problem().empty() || depth > MeshRecipe::kMaxDepth) {
        out.data = buildPrimitive(r.empty() ? mesh.primitive : PrimitiveKind::Box,
                                  r.empty() ? mesh.size : mesh.localBounds().size(), outer);
        out.materials.assign(out.data.indices.size() / 3, 0);
        return;
    }
    // The recipe's units are scaled by the mesh's Size.
    Detail detail = outer.scaled(largest(mesh.size));
    switch (r.kind) {
        case RecipeKind::Lathe:
            lathe(out.data, r, detail);
            break;
        case RecipeKind::Extrude:
            extrude(out.data, r);
            break;
        case RecipeKind::Sweep:
            sweep(out.data, r);
            break;
        case RecipeKind::RoundedBox:
            roundedBox(out.data, r, detail);
            break;
        case RecipeKind::Capsule:
            capsule(out.data, r, detail);
            break;
        case RecipeKind::Assembly:
            assembly(r, depth, detail, out);
            break;
        case RecipeKind::None:
            break;
    }
    // Shapes other than an assembly set no materials and get slot 0 here; an assembly's list
    // already has this length.
    out.materials.resize(out.data.indices.size() / 3, 0);
    // The mesh's Size scales what the recipe made (normals follow the inverse scale).
    Vec3 s = mesh.size;
    if (s == Vec3::one()) return;
    if (s.x * s.y * s.z < 0)
        for (size_t t = 0; t + 2 < out.data.indices.size(); t += 3)
            std::swap(out.data.indices[t + 1], out.data.indices[t + 2]);
    for (size_t v = 0; v < out.data.vertices.size(); v += MeshData::kFloatsPerVertex) {
        float* f = &out.data.vertices[v];
        f[0] *= s.x;
        f[1] *= s.y;
        f[2] *= s.z;
        // Dividing by the scale keeps normals square to the surface: with scale (2, 1, 1), (0.6,
        // 0.8, 0) becomes (0.3, 0.8, 0) and then (0.351, 0.936, 0). A factor of 0 would divide by
        // 0, so that component is set to 0.
        Vec3 n = unit({s.x != 0 ? f[3] / s.x : 0, s.y != 0 ? f[4] / s.y : 0, s.z != 0 ? f[5] / s.z : 0}, {0, 1, 0});
        f[3] = n.x;
        f[4] = n.y;
        f[5] = n.z;
    }
}

// The window's mesh cache shares one build between every asset of the same fingerprint, so two
// recipes that differ must not meet: each value is spread over all 64 bits before it is combined.
void mix(uint64_t& h, uint64_t v) {
    // Shifts folded in by xor and multiplying by an odd number can both be undone, so two
    // different values stay different up to the last line, where h's own bits make the order
    // count.
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdull;
    v ^= v >> 33;
    v *= 0xc4ceb9fe1a85ec53ull;
    v ^= v >> 33;
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}
void mixFloat(uint64_t& h, float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    mix(h, bits);
}
void mixVec(uint64_t& h, const Vec3& v) {
    mixFloat(h, v.x);
    mixFloat(h, v.y);
    mixFloat(h, v.z);
}

// MeshCache finds a recipe's buffers by this number alone. Part meshes are mixed in by content and
// not by address, so two assets that say the same get the same number.
uint64_t fingerprint(const Mesh& m, int depth) {
    uint64_t h = 1469598103934665603ull;
    const MeshRecipe& r = m.recipe;
    mix(h, static_cast<uint64_t>(m.primitive));
    mixVec(h, m.size);
    mix(h, static_cast<uint64_t>(r.kind));
    if (r.empty()) return h;
    // The lengths too: where one list ends and the next begins.
    for (size_t n : {r.profile.size(), r.outline.size(), r.path.size(), r.widths.size(), r.parts.size()}) mix(h, n);
    // The 1 here and the 2 below tell profile points from outline points.
    for (const Vec2& p : r.profile) mixVec(h, {p.x, p.y, 1});
    for (const Vec2& p : r.outline) mixVec(h, {p.x, p.y, 2});
    for (const Vec3& p : r.path) mixVec(h, p);
    for (float w : r.widths) mixFloat(h, w);
    mixVec(h, r.size);
    mixVec(h, {r.width, r.radius, r.topRadius});
    mixVec(h, {r.height, static_cast<float>(r.segments), 0});
    mix(h, (r.closedOutline ? 1u : 0u) | (r.closedPath ? 2u : 0u) | (r.smooth ? 4u : 0u));
    for (const MeshPart& part : r.parts) {
        mixVec(h, part.position);
        mixVec(h, part.rotation);
        mixVec(h, part.scale);
        mix(h, static_cast<uint64_t>(part.material));
        const Mesh* inner = part.mesh.get();
        // A missing mesh counts as 0, and so does one past the depth limit, which ends the walk
        // when an assembly holds itself.
        mix(h, inner && depth < MeshRecipe::kMaxDepth ? fingerprint(*inner, depth + 1) : 0);
    }
    return h;
}

}  // namespace

MeshData buildMesh(const Mesh& mesh, const Detail& detail) {
    Built built;
    build(mesh, 0, detail, built);
    // Triangles regrouped by material slot, each slot's in the order they were made.
    MeshData out;
    // Vertices stay in their places and the indices alone are regrouped, so no index needs a new
    // value.
    out.vertices = std::move(built.data.vertices);
    std::vector<int> slots = built.materials;
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    for (int slot : slots) {
        // For triangles of slots 1, 0, 1 the indices become triangle 1, then 0 and 2, with runs
        // {0, 0, 3} and {1, 3, 6}; one run a slot lets draw send it in one call.
        MeshData::SubMesh sub{slot, static_cast<uint32_t>(out.indices.size()), 0};
        for (size_t t = 0; t < built.materials.size(); ++t)
            if (built.materials[t] == slot)
                out.indices.insert(out.indices.end(), built.data.indices.begin() + static_cast<std::ptrdiff_t>(t * 3),
                                   built.data.indices.begin() + static_cast<std::ptrdiff_t>(t * 3 + 3));
        sub.count = static_cast<uint32_t>(out.indices.size()) - sub.first;
        out.subMeshes.push_back(sub);
    }
    return out;
}

uint64_t meshFingerprint(const Mesh& mesh) { return fingerprint(mesh, 0); }

}  // namespace window
