/*
 * Describes, checks and measures mesh recipes from their numbers alone, without producing any
 * triangles. Reflection exposes the fields, problem() reports the first rule a recipe breaks, and
 * bounds() works out the box of the finished shape. For a sweep, bounds() places the cross-section
 * with the frames from sweepFrames(). For an assembly it asks each part's mesh for its own box,
 * passing on a depth count that ends the recursion. bounds() does not call problem(), so a caller
 * who needs a valid recipe has to check it separately.
 */
#include "engine/MeshRecipe.h"

#include <algorithm>
#include <cmath>

#include "engine/Render.h"

namespace engine {

// A new kind needs its name here as well as its own case in problem() and in bounds().
const std::vector<std::pair<RecipeKind, const char*>>& EnumNames<RecipeKind>::list() {
    static const std::vector<std::pair<RecipeKind, const char*>> names = {
        {RecipeKind::None, "None"},         {RecipeKind::Lathe, "Lathe"},           {RecipeKind::Extrude, "Extrude"},
        {RecipeKind::Sweep, "Sweep"},       {RecipeKind::RoundedBox, "RoundedBox"}, {RecipeKind::Capsule, "Capsule"},
        {RecipeKind::Assembly, "Assembly"},
    };
    return names;
}

void MeshPart::reflect(Reflector& r) {
    r.field("Name", name);
    r.field("Mesh", mesh);
    r.field("Position", position);
    r.field("Rotation", rotation);
    r.field("Scale", scale);
    r.field("Material", material);
}

// problem() uses these field names in its messages, so renaming one here means changing the text
// there too.
void MeshRecipe::reflect(Reflector& r) {
    r.field("Kind", kind);
    r.field("Profile", profile);
    r.field("Outline", outline);
    r.field("Width", width);
    r.field("Path", path);
    r.field("Widths", widths);
    r.field("ClosedOutline", closedOutline);
    r.field("ClosedPath", closedPath);
    r.field("Smooth", smooth);
    r.field("Size", size);
    r.field("Radius", radius);
    r.field("TopRadius", topRadius);
    r.field("Height", height);
    r.field("Segments", segments);
    r.field("Parts", parts);
}

namespace {

bool finite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The first point replaces the box outright, so its starting value never counts. Otherwise a shape
// from y = 2 to y = 3 would be stretched to reach the origin.
void grow(Bounds& b, bool& any, const Vec3& p) {
    if (!any) {
        b = {p, p};
        any = true;
        return;
    }
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
}

}  // namespace

std::string MeshRecipe::problem() const {
    auto need = [](size_t have, size_t least, const char* what) {
        return have >= least ? std::string()
                             : std::string(what) + " needs at least " + std::to_string(least) + " points";
    };
    // Checked before the kind, so Segments must be in range even for a kind that has no use for
    // it.
    if (segments < 3 || segments > kMaxSegments)
        return "Segments must be from 3 to " + std::to_string(kMaxSegments) + ", got " + std::to_string(segments);
    switch (kind) {
        case RecipeKind::None:
            return {};
        case RecipeKind::Lathe:
            // An empty profile passes this loop untouched and is caught by the point count after
            // it.
            for (const Vec2& p : profile)
                if (!finite(p) || p.x < 0) return "a Profile radius must be 0 or more";
            return need(profile.size(), 2, "a Lathe Profile");
        case RecipeKind::Extrude:
            // Written as a negated comparison so that NaN fails too; the size, radius and height
            // tests below do the same.
            if (!(width > 0)) return "an Extrude Width must be above 0";
            return need(outline.size(), 3, "an Extrude Outline");
        case RecipeKind::Sweep:
            if (!widths.empty() && widths.size() != path.size()) return "Widths must give one scale per Path point";
            if (auto p = need(outline.size(), 2, "a Sweep Outline"); !p.empty()) return p;
            return need(path.size(), 2, "a Sweep Path");
        case RecipeKind::RoundedBox:
            if (!(size.x > 0 && size.y > 0 && size.z > 0)) return "a RoundedBox Size must be above 0 on each axis";
            // The small allowance accepts a radius of exactly half the side despite rounding. With
            // sides 1, 0.5 and 2, a radius of 0.25 passes and 0.3 does not.
            if (!(radius >= 0) || radius * 2 > std::min({size.x, size.y, size.z}) + 1e-6f)
                return "a RoundedBox Radius must be from 0 to half the smallest side";
            return {};
        case RecipeKind::Capsule:
            if (!(radius > 0) || !(height > 0)) return "a Capsule needs a Radius and a Height above 0";
            // A negative topRadius loses to radius in the max, so the default of -1 has no effect
            // here.
            if (std::max(radius, topRadius) * 2 > height + 1e-6f)
                return "a Capsule's Height must be at least its width";
            return {};
        case RecipeKind::Assembly:
            if (parts.empty()) return "an Assembly needs Parts";
            for (size_t i = 0; i < parts.size(); ++i) {
                if (parts[i].material < 0) return "part " + std::to_string(i) + ": Material must be 0 or more";
                if (!finite(parts[i].position) || !finite(parts[i].scale))
                    return "part " + std::to_string(i) + ": placement must be finite";
            }
            return {};
    }
    return {};
}

// Works in two passes: first the direction at every point, then an up vector handed on from frame
// to frame. The second pass must run in path order, because each frame starts from the one before.
std::vector<MeshRecipe::SweepFrame> MeshRecipe::sweepFrames() const {
    auto unit = [](const Vec3& v, const Vec3& fallback) {
        float l = v.length();
        return l > 1e-8f ? v * (1.0f / l) : fallback;
    };
    size_t n = path.size();
    std::vector<SweepFrame> frames(n);
    for (size_t i = 0; i < n; ++i) {
        // The direction at a point runs from its previous neighbour to its next. An open path uses
        // the end point itself where a neighbour is missing, while a closed one wraps: with 4
        // points, point 0 looks back to point 3.
        size_t a = (i == 0 && !closedPath) ? 0 : (i + n - 1) % n;
        size_t b = (i + 1 == n && !closedPath) ? i : (i + 1) % n;
        frames[i].along = unit(path[b] - path[a], {0, 0, 1});
    }
    for (size_t i = 0; i < n; ++i) {
        const Vec3& t = frames[i].along;
        // The first frame starts from world up, unless the path there is within about 18 degrees
        // of vertical. Up would then be nearly parallel to it, so x is used instead.
        Vec3 previous = i == 0 ? (std::fabs(t.y) > 0.95f ? Vec3{1, 0, 0} : Vec3{0, 1, 0}) : frames[i - 1].up;
        // Removes the part of the old up that lies along the path, which tilts it no more than the
        // bend requires. With t = (0, 0.6, 0.8) and up (0, 1, 0), this leaves (0, 0.64, -0.48),
        // normalised to (0, 0.8, -0.6).
        frames[i].up = unit(previous - t * dot(previous, t), previous);
        frames[i].across = unit(cross(frames[i].up, t), {1, 0, 0});
    }
    return frames;
}

Bounds MeshRecipe::bounds(int depth) const {
    Bounds b{};
    bool any = false;
    switch (kind) {
        case RecipeKind::None:
            break;
        case RecipeKind::Lathe:
            for (const Vec2& p : profile) {
                // Turning about y carries a point to its radius in every direction, so two
                // opposite corners cover its whole circle.
                grow(b, any, {-p.x, p.y, -p.x});
                grow(b, any, {p.x, p.y, p.x});
            }
            break;
        case RecipeKind::Extrude:
            for (const Vec2& p : outline) {
                // The outline's x becomes z here, and the width is centred on x = 0.
                grow(b, any, {-width / 2, p.y, p.x});
                grow(b, any, {width / 2, p.y, p.x});
            }
            break;
        case RecipeKind::Sweep: {
            std::vector<SweepFrame> frames = sweepFrames();
            for (size_t i = 0; i < frames.size(); ++i) {
                float w = i < widths.size() ? widths[i] : 1.0f;
                for (const Vec2& p : outline)
                    grow(b, any, path[i] + frames[i].across * (p.x * w) + frames[i].up * (p.y * w));
            }
            break;
        }
        case RecipeKind::RoundedBox:
            grow(b, any, size * -0.5f);
            grow(b, any, size * 0.5f);
            break;
        case RecipeKind::Capsule: {
            float r = std::max(radius, topRadius);
            grow(b, any, {-r, -height / 2, -r});
            grow(b, any, {r, height / 2, r});
            break;
        }
        case RecipeKind::Assembly:
            // A mesh that contains itself would recurse for ever without this stop.
            if (depth >= kMaxDepth) break;
            for (const MeshPart& part : parts) {
                const Mesh* m = part.mesh.get();
                if (!m) continue;
                Bounds inner = m->localBounds(depth + 1);
                Quat q = Quat::euler(part.rotation);
                // The bits of k choose the corner: 5 is max x, min y, max z. All eight are needed,
                // since after a rotation any of them may be the outermost. The order is scale,
                // rotate, move, and the box may be looser than the shape inside it.
                for (int k = 0; k < 8; ++k) {
                    Vec3 corner{k & 1 ? inner.max.x : inner.min.x, k & 2 ? inner.max.y : inner.min.y,
                                k & 4 ? inner.max.z : inner.min.z};
                    Vec3 scaled{corner.x * part.scale.x, corner.y * part.scale.y, corner.z * part.scale.z};
                    grow(b, any, q * scaled + part.position);
                }
            }
            break;
    }
    return b;
}

}  // namespace engine
