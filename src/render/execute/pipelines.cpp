/*
 * Turns console draw states into graphics pipelines and the lists of passes that draw them.
 * drawPasses splits a state into passes by its alpha test and by what is known of its alpha,
 * passPipelineDesc describes the pipeline of one pass, and materialPassSet does both for a list of
 * materials. partAlphaRange bounds the alpha a part can reach, which lets the prebuilt draws use a
 * shorter or simpler list than the material's general one. Stencil bit 0x80 carries the alpha mark
 * from pass to pass, and the shadow volumes use the seven bits below it. baseSets has to run
 * first, since it records stencilRefSupported and fills objectSet.
 */
#include "render/execute/pipelines.hpp"

#include "rhi/error.hpp"
#include "rhi/shader.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace varnel::render {

namespace {

// Widens a known alpha range at both ends before it is compared, so that a value very close to a
// threshold counts as undecided instead of being settled by rounding.
constexpr float kAllowance = 1.0f / 4096.0f;
// The smallest alpha that alphaStep takes to 128: 0.99609375 * 128 + 0.5 is exactly 128.
// drawPasses treats alpha from here up as marked and alpha below it as unmarked.
constexpr float kMarkAlpha = 0.99609375f;

// Console comparison codes: 0 Never, 1 Always, 2 Less, 3 LessEqual, 4 Equal,
// 5 GreaterEqual, 6 Greater, 7 NotEqual.
enum : std::uint8_t { kNever = 0, kAlways = 1, kLess = 2, kLessEqual = 3, kEqual = 4, kGEqual = 5, kGreater = 6 };

std::int32_t alphaStep(float value) {
    const float c = std::clamp(value, 0.0f, 1.0f);
    return static_cast<std::int32_t>(c * 128.0f + 0.5f);
}

// Code 1 and codes above 7 share the default, so an unknown code compares as Always.
rhi::CompareOp depthCompare(std::uint8_t method) {
    switch (method) {
        case 0:
            return rhi::CompareOp::Never;
        case 2:
            return rhi::CompareOp::Less;
        case 3:
            return rhi::CompareOp::LessEqual;
        case 4:
            return rhi::CompareOp::Equal;
        case 5:
            return rhi::CompareOp::GreaterEqual;
        case 6:
            return rhi::CompareOp::Greater;
        case 7:
            return rhi::CompareOp::NotEqual;
        default:
            return rhi::CompareOp::Always;
    }
}

// With these four selectors the equation is (Cs - Cd) * As + Cd. At source alpha 1 that is just
// Cs, so opaque geometry can be drawn with this blend switched off and give the same colour.
bool isExactAlphaBlend(const DrawState& s) {
    return s.blend != 0 && s.blendA == 0 && s.blendB == 1 && s.blendC == 0 && s.blendD == 1;
}

// Stream 0, the scene's 60-byte vertex; with baked light, stream 1 of 24
// bytes a vertex, the course light.
const rhi::VertexAttribute kAttributes[7] = {
    {"POSITION", 0, rhi::AttributeFormat::Float3, 0, 0, 0}, {"NORMAL", 0, rhi::AttributeFormat::Float3, 0, 12, 0},
    {"COLOR", 0, rhi::AttributeFormat::Float4, 0, 24, 0},   {"TEXCOORD", 0, rhi::AttributeFormat::Float2, 0, 40, 0},
    {"COLOR", 1, rhi::AttributeFormat::Float3, 0, 48, 0},   {"TEXCOORD", 1, rhi::AttributeFormat::Float3, 1, 0, 0},
    {"TEXCOORD", 2, rhi::AttributeFormat::Float3, 1, 12, 0}};

} // namespace

// Decides the alpha test for a whole range at once by comparing its two end steps with the
// reference. For GreaterEqual with reference 128, the range 1 to 1 has both ends at step 128 and
// always passes, while 0 to 0.5 ends at step 64 and always fails. A range that straddles the
// reference is Mixed, which keeps the test in the shader.
AlphaOutcome alphaTestOutcome(std::uint8_t method, std::uint8_t reference, AlphaRange range) {
    const std::int32_t lo = alphaStep(range.min - kAllowance);
    const std::int32_t hi = alphaStep(range.max + kAllowance);
    const std::int32_t ref = reference;
    const auto pick = [](bool passes, bool fails) {
        return passes ? AlphaOutcome::AlwaysPasses : fails ? AlphaOutcome::AlwaysFails : AlphaOutcome::Mixed;
    };
    switch (method) {
        case kNever:
            return AlphaOutcome::AlwaysFails;
        case kLess:
            return pick(ref > hi, ref <= lo);
        case kLessEqual:
            return pick(ref >= hi, ref < lo);
        case kEqual:
            // Equality is certain only when the whole range falls on the single step ref, and is
            // ruled out only when ref lies outside the range. NotEqual below swaps the two
            // conditions.
            return pick(lo == ref && ref == hi, ref < lo || ref > hi);
        case kGEqual:
            return pick(lo >= ref, hi < ref);
        case kGreater:
            return pick(lo > ref, hi <= ref);
        case 7:
            return pick(ref < lo || ref > hi, lo == ref && ref == hi);
        // Always and unknown codes end up here. drawPasses handles Always before it asks for an
        // outcome, and Mixed is the answer that assumes nothing.
        default:
            return AlphaOutcome::Mixed;
    }
}

// Builds the passes in two stages: first which sides of the alpha test have to be drawn, then how
// each side gets its alpha mark. Mode 0 is a draw without a test, mode 1 the side that passes and
// mode 2 the side that fails. Without a range the result holds for whatever alpha the draw
// produces; a range can only remove tests, passes or discards. The order of the passes matters,
// because later ones may redraw pixels of earlier ones.
DrawPasses drawPasses(const DrawState& s, bool stencilFromShaderUsable, std::optional<AlphaRange> range,
                      bool forbidOpaqueSplit) {
    struct Entry {
        std::uint8_t mode;
        bool tested;
    };
    Entry entries[2]{};
    std::uint32_t entryCount = 0;
    if (s.alphaTest == 0 || s.alphaFunction == kAlways) {
        entries[entryCount++] = {0, false};
    } else {
        const AlphaOutcome outcome =
            range ? alphaTestOutcome(s.alphaFunction, s.alphaReference, *range) : AlphaOutcome::Mixed;
        // The test is known to pass everywhere, so the draw keeps mode 1 but needs no test in the
        // shader, and the failing side has nothing to draw.
        if (outcome == AlphaOutcome::AlwaysPasses) {
            entries[entryCount++] = {1, false};
        } else {
            const bool alwaysFails = outcome == AlphaOutcome::AlwaysFails;
            // The passing side is left out when nothing can pass. The failing side is drawn only
            // if alphaFail asks for some write, and needs no test when everything fails. With
            // alphaFail 0 and a test that always fails there are no entries, and the draw vanishes
            // with a count of 0.
            if (s.alphaFunction != kNever && !alwaysFails) entries[entryCount++] = {1, true};
            if (s.alphaFail != 0) entries[entryCount++] = {2, !alwaysFails};
        }
    }

    DrawPasses out;
    const auto add = [&out](const DrawPass& pass) {
        // Two entries with two passes each make four passes at most. A pass beyond the array's
        // size would be dropped silently, so the array has to hold every combination built below.
        if (out.count < out.passes.size()) out.passes[out.count++] = pass;
    };
    for (std::uint32_t e = 0; e < entryCount; ++e) {
        const Entry& entry = entries[e];
        const std::uint32_t test = !entry.tested ? 0u : entry.mode == 1 ? kTestPassing : kTestFailing;
        // Here one stencil reference serves the whole pass. Without an alpha write no mark is
        // written; a forced mark or a mark test fixes the reference by itself. The last case is a
        // failing side whose alpha must be below one: failing GreaterEqual against 100 means a
        // step of 99 or less, short of the 128 that sets the mark.
        const bool markKnown =
            s.alphaWrite == 0 || s.alphaMark != 0 || s.alphaMarkTest != 0 ||
            (entry.mode == 2 && (s.alphaFunction == kGEqual || s.alphaFunction == kGreater) && s.alphaReference < 128);
        if (markKnown) {
            std::uint8_t mark = 0x80;
            // A mark test takes precedence, because the reference is then also the value the
            // stencil is compared with: 0x80 draws only where the mark is set, 0 only where it is
            // clear.
            if (s.alphaMarkTest == 1)
                mark = 0x80;
            else if (s.alphaMarkTest == 2)
                mark = 0;
            else if (s.alphaMark != 0)
                mark = 0x80;
            else
                mark = entry.mode == 2 ? 0 : 0x80;
            add({entry.mode, test, mark, 0, 0});
            continue;
        }
        // The whole range lies on the marked side, so one pass with a fixed reference is enough.
        // The range 1 to 1 less the allowance is about 0.99976, above 0.99609375.
        if (range && range->min - kAllowance >= kMarkAlpha) {
            add({entry.mode, test, 0x80, 0, 0});
            continue;
        }
        // The mirror case: even the widened top of the range stays below the threshold, so one
        // pass clears the mark everywhere.
        if (range && range->max + kAllowance < kMarkAlpha) {
            add({entry.mode, test, 0, 0, 0});
            continue;
        }
        // The alpha falls on both sides of the threshold, but the draw is plain and opaque. It is
        // drawn once in full with the mark set, then redrawn for the mark alone, with the pixels
        // from one up discarded, to clear the mark on the rest. The redraw compares depth for
        // Equal, so it depends on the first pass having written its depth.
        if (range && !forbidOpaqueSplit && entry.mode == 0 && s.blend == 0 && s.colourWrite != 0 && s.depthWrite != 0 &&
            s.depthFunction == kGEqual) {
            add({0, test, 0x80, 0, 0});
            add({0, test | kDiscardFromOne, 0, 0, 1});
            continue;
        }
        // With a stencil reference exported by the shader, one pass can choose the mark for each
        // pixel. Otherwise the draw is made twice with opposite discards: once for alpha from one
        // up with the mark set, once for alpha below one with it clear.
        if (stencilFromShaderUsable) {
            add({entry.mode, test, 0, 1, 0});
        } else {
            add({entry.mode, test | kDiscardBelowOne, 0x80, 0, 0});
            add({entry.mode, test | kDiscardFromOne, 0, 0, 0});
        }
    }
    return out;
}

namespace {

// The texel span [lo, hi] a wrap mode lets the coordinates reach.
void wrapTexelRange(std::uint8_t wrap, float minCoordinate, float maxCoordinate, std::uint32_t size,
                    std::uint16_t regionMin, std::uint16_t regionMax, std::int64_t& lo, std::int64_t& hi) {
    // Computed in double, because a float product would lose whole texels for large coordinates.
    // The caller has already turned away NaN and infinities, which the limits below would not
    // catch.
    const double scaledLo = static_cast<double>(minCoordinate) * size;
    const double scaledHi = static_cast<double>(maxCoordinate) * size;
    // Bounds the value before the cast, since converting a double that does not fit in 64 bits is
    // undefined. The cast drops the fraction toward zero, a loss of less than one texel, which the
    // widening in partAlphaRange more than covers.
    const auto toward = [](double v) {
        if (v > 4.0e18) return std::int64_t{4'000'000'000'000'000'000};
        if (v < -4.0e18) return -std::int64_t{4'000'000'000'000'000'000};
        return static_cast<std::int64_t>(v);
    };
    lo = toward(scaledLo);
    hi = toward(scaledHi);
    const std::int64_t whole = size;
    switch (wrap) {
        case 0:
            // A repeating coordinate that leaves the picture can come back in anywhere, so the
            // span becomes the whole width. With size 64, coordinates 0.25 to 0.5 stay 16 to 32,
            // but 0.75 to 1.25 would be 48 to 80 and turns into 0 to 64.
            if (lo < 0 || hi > whole) {
                lo = 0;
                hi = whole;
            }
            break;
        case 1:
            lo = std::clamp<std::int64_t>(lo, 0, whole);
            hi = std::clamp<std::int64_t>(hi, 0, whole);
            break;
        case 2: {
            // The region's ends may come in either order. They are sorted here because std::clamp
            // requires its lower bound not to exceed the upper one.
            const std::int64_t a = std::min(regionMin, regionMax), b = std::max(regionMin, regionMax);
            lo = std::clamp<std::int64_t>(lo, a, b);
            hi = std::clamp<std::int64_t>(hi, a, b);
            break;
        }
        // Other modes get the whole picture, which is a wider span than needed at worst and never
        // too narrow.
        default:
            lo = 0;
            hi = whole;
            break;
    }
}

} // namespace

namespace {

using Point3 = std::array<double, 3>;

Point3 minus(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The normal is the plain cross product and is not scaled to length 1; its length is kept beside
// it so that distances can be compared without dividing. low and high are the corners of the
// bounding box.
struct PartTriangle {
    std::array<Point3, 3> v;
    Point3 normal;
    double length = 0.0;
    Point3 low, high;
};

// The part's triangles with a normal; false when the part cannot be read.
bool partTriangles(const SceneMesh& mesh, std::uint32_t firstIndex, std::uint32_t indexCount,
                   std::vector<PartTriangle>& out) {
    // The sum is made in 64 bits so that a large first index cannot wrap around and pass the
    // check. One or two indices left over at the end are ignored by the loop.
    if (std::uint64_t{firstIndex} + indexCount > mesh.indices.size()) return false;
    for (std::uint32_t i = firstIndex; i + 3 <= firstIndex + indexCount; i += 3) {
        PartTriangle t;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t index = mesh.indices[i + static_cast<std::uint32_t>(k)];
            if (index >= mesh.vertices.size()) return false;
            for (int c = 0; c < 3; ++c) {
                const float x = mesh.vertices[index].position[static_cast<std::size_t>(c)];
                // A NaN or infinite position would make the comparisons further on meaningless, so
                // the part counts as unreadable. When false is returned, `out` may already hold
                // some triangles.
                if (!std::isfinite(x)) return false;
                t.v[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)] = x;
            }
        }
        const Point3 a = minus(t.v[1], t.v[0]), b = minus(t.v[2], t.v[0]);
        t.normal = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        t.length = std::sqrt(dot(t.normal, t.normal));
        // A triangle without area has no plane and covers no pixels, so it is left out. This also
        // keeps liesInPlane from being given a zero normal, against which any point would seem to
        // lie in the plane.
        if (t.length == 0.0) continue;
        for (std::size_t c = 0; c < 3; ++c) {
            t.low[c] = std::min({t.v[0][c], t.v[1][c], t.v[2][c]});
            t.high[c] = std::max({t.v[0][c], t.v[1][c], t.v[2][c]});
        }
        out.push_back(t);
    }
    return true;
}

// Every vertex of `t` within tolerance x |n| of the plane of `plane`.
bool liesInPlane(const PartTriangle& t, const PartTriangle& plane, double tolerance) {
    // The dot product is the distance from the plane times the normal's length, so the tolerance
    // is multiplied by the same length.
    for (const Point3& v : t.v)
        if (std::abs(dot(plane.normal, minus(v, plane.v[0]))) > tolerance * plane.length) return false;
    return true;
}

using Point2 = std::array<double, 2>;

// Separating axes: each edge's normal, with both triangles projected from
// the edge's first corner, so that a shared edge projects to exactly 0 for
// both; an axis separates when one triangle ends at or before the other
// begins.
bool trianglesOverlap2d(const std::array<Point2, 3>& a, const std::array<Point2, 3>& b) {
    for (const auto* t : {&a, &b}) {
        for (std::size_t e = 0; e < 3; ++e) {
            const Point2& p = (*t)[e];
            const Point2& q = (*t)[(e + 1) % 3];
            const double nx = -(q[1] - p[1]), ny = q[0] - p[0];
            // An edge of no length gives no axis. Such edges can appear here when two corners
            // coincide after the projection.
            if (nx == 0.0 && ny == 0.0) continue;
            double aLo = 0, aHi = 0, bLo = 0, bHi = 0;
            for (std::size_t k = 0; k < 3; ++k) {
                const double da = nx * (a[k][0] - p[0]) + ny * (a[k][1] - p[1]);
                const double db = nx * (b[k][0] - p[0]) + ny * (b[k][1] - p[1]);
                aLo = k == 0 ? da : std::min(aLo, da);
                aHi = k == 0 ? da : std::max(aHi, da);
                bLo = k == 0 ? db : std::min(bLo, db);
                bHi = k == 0 ? db : std::max(bHi, db);
            }
            // Touching counts as separate, so neighbours in a mesh do not count as overlapping.
            // For the unit square cut along its diagonal, the axis across the shared edge gives 0
            // to 1 for one half and -1 to 0 for the other, and the pair is told apart there.
            if (aHi <= bLo || bHi <= aLo) return false;
        }
    }
    // No edge of either triangle separates them, which for convex shapes in a plane proves that
    // their interiors overlap.
    return true;
}

// Both triangles without the largest component of the normal (ties: x, then y).
bool overlapInPlane(const PartTriangle& a, const PartTriangle& b, const Point3& normal) {
    // Dropping the largest component keeps the projection from collapsing the triangles to a line.
    // For the normal (0, 0, 5) it drops z and compares x and y. Flattening both triangles along
    // the same axis does not change whether they overlap.
    const double x = std::abs(normal[0]), y = std::abs(normal[1]), z = std::abs(normal[2]);
    const std::size_t drop = (x >= y && x >= z) ? 0 : (y >= z ? 1 : 2);
    const std::size_t u = drop == 0 ? 1 : 0, w = drop == 2 ? 1 : 2;
    std::array<Point2, 3> pa, pb;
    for (std::size_t k = 0; k < 3; ++k) {
        pa[k] = {a.v[k][u], a.v[k][w]};
        pb[k] = {b.v[k][u], b.v[k][w]};
    }
    return trianglesOverlap2d(pa, pb);
}

} // namespace

// Answers true whenever it cannot tell, for unreadable parts as well as for those over the limit.
// The caller then gives up the mark-only redraw, which costs passes but keeps the marks right. An
// empty part gives false.
bool hasCoplanarOverlap(const SceneMesh& mesh, std::uint32_t firstIndex, std::uint32_t indexCount) {
    constexpr std::size_t kMostTriangles = 8192;
    std::vector<PartTriangle> triangles;
    if (!partTriangles(mesh, firstIndex, indexCount, triangles)) return true;
    // Each triangle is compared with each later one, so the work grows with the square of the
    // count: 8192 triangles already make about 33.5 million pairs.
    if (triangles.size() > kMostTriangles) return true;
    double largest = 0.0;
    for (const PartTriangle& t : triangles)
        for (std::size_t c = 0; c < 3; ++c) largest = std::max({largest, std::abs(t.low[c]), std::abs(t.high[c])});
    // The tolerance grows with the largest coordinate, as the rounding error of float positions
    // does. Coordinates up to 500 give 0.05.
    const double tolerance = 1e-4 * largest;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const PartTriangle& a = triangles[i];
        for (std::size_t j = i + 1; j < triangles.size(); ++j) {
            const PartTriangle& b = triangles[j];
            // Bounding boxes come first, since they reject most distant pairs with a few
            // comparisons. They are widened by the same tolerance, or a pair of nearly coplanar
            // triangles could be lost before the plane test.
            bool near = true;
            for (std::size_t c = 0; c < 3 && near; ++c)
                near = a.low[c] <= b.high[c] + tolerance && b.low[c] <= a.high[c] + tolerance;
            if (!near) continue;
            // The plane test is not symmetric: a small triangle may lie within tolerance of a
            // large one's plane while the large one strays far from the small one's. Both
            // directions are tried, and the overlap is measured along the normal of the plane that
            // matched.
            if (liesInPlane(b, a, tolerance)) {
                if (overlapInPlane(a, b, a.normal)) return true;
            } else if (liesInPlane(a, b, tolerance)) {
                if (overlapInPlane(a, b, b.normal)) return true;
            }
        }
    }
    return false;
}

// Bounds the alpha a part can produce, from its vertex alphas and from the texels its coordinates
// can reach. The result may be wider than the truth but must not be narrower, because drawPasses
// drops tests and passes on the strength of it. Input that cannot be checked therefore gives 0 to
// 1, which decides nothing. With wholeTexture set, the coordinates are ignored and the full
// picture is taken.
AlphaRange partAlphaRange(const Scene& scene, std::uint32_t mesh, std::uint32_t firstIndex, std::uint32_t indexCount,
                          std::uint32_t material, bool wholeTexture) {
    const AlphaRange unknown{0.0f, 1.0f};
    if (material >= scene.drawStates.size() || mesh >= scene.meshes.size()) return unknown;
    const SceneMesh& m = scene.meshes[mesh];
    if (std::uint64_t{firstIndex} + indexCount > m.indices.size()) return unknown;
    const DrawState& s = scene.drawStates[material];
    float aLo = 0, aHi = 0, uLo = 0, uHi = 0, vLo = 0, vHi = 0;
    bool any = false;
    for (std::uint32_t i = firstIndex; i < firstIndex + indexCount; ++i) {
        const std::uint32_t v = m.indices[i];
        if (v >= m.vertices.size()) return unknown;
        const SceneVertex& x = m.vertices[v];
        const float a = x.colour[3], u = x.uv[0], w = x.uv[1];
        // std::min and std::max can silently pass over a NaN, so such values are caught before
        // they reach the bounds.
        if (!std::isfinite(a) || !std::isfinite(u) || !std::isfinite(w)) return unknown;
        if (!any) {
            aLo = aHi = a;
            uLo = uHi = u;
            vLo = vHi = w;
            any = true;
        } else {
            aLo = std::min(aLo, a);
            aHi = std::max(aHi, a);
            uLo = std::min(uLo, u);
            uHi = std::max(uHi, u);
            vLo = std::min(vLo, w);
            vHi = std::max(vHi, w);
        }
    }
    const float vertexLo = std::clamp(aLo, 0.0f, 1.0f), vertexHi = std::clamp(aHi, 0.0f, 1.0f);
    // Without a usable texture, or when the texture's alpha takes no part, the vertex alpha alone
    // decides.
    if (s.texture == kNone || s.texture >= scene.pictures.size() || s.textureAlpha == 0) return {vertexLo, vertexHi};
    const SceneTexture& t = scene.pictures[s.texture];
    if (t.levels.empty()) return unknown;
    // A nonzero wholeWidth means that the levels hold a crop of a larger picture. Texture
    // coordinates refer to the whole picture, so spans are worked out at its size and moved by
    // cropX and cropY later.
    const std::uint32_t width = t.wholeWidth != 0 ? t.wholeWidth : t.levels[0].width;
    const std::uint32_t height = t.wholeWidth != 0 ? t.wholeHeight : t.levels[0].height;
    std::int64_t xLo = 0, xHi = width, yLo = 0, yHi = height;
    if (!wholeTexture) {
        wrapTexelRange(s.wrapU, uLo, uHi, width, s.regionMinU, s.regionMaxU, xLo, xHi);
        wrapTexelRange(s.wrapV, vLo, vHi, height, s.regionMinV, s.regionMaxV, yLo, yHi);
    }
    // Smaller levels are read only if the state filters between levels, and only up to the last
    // one present or allowed. Their texels have to be checked too, since their alphas can differ
    // from those of level 0.
    const bool mips = s.mipmapped != 0 || s.anisotropic != 0;
    const std::uint32_t last =
        mips ? std::min<std::uint32_t>(static_cast<std::uint32_t>(t.levels.size()) - 1, s.maxLevel) : 0;
    // Texels added on each side of the span at every level, because filtering also reads
    // neighbours of the texel a coordinate falls on. Anisotropic sampling reaches further and gets
    // the larger margin.
    const double widen = s.anisotropic != 0 ? 10.5 : 1.5;
    std::uint32_t texLo = 255, texHi = 0;
    for (std::uint32_t k = 0; k <= last; ++k) {
        const SceneTextureLevel& level = t.levels[k];
        if (level.width == 0 || level.height == 0) return unknown;
        const std::uint64_t texels = std::uint64_t{level.width} * level.height;
        // The scan below indexes by width and height without further checks, so the stored plane
        // must have exactly that many entries.
        if (t.compressed ? level.alphaPlane.size() != texels : level.texels.size() != texels) return unknown;
        const std::int64_t nominalW = std::max<std::int64_t>(1, static_cast<std::int64_t>(width) >> k);
        const std::int64_t nominalH = std::max<std::int64_t>(1, static_cast<std::int64_t>(height) >> k);
        // Takes a span from level 0 to level k and to the stored crop. With a = 16, b = 32, k = 1
        // and a margin of 1.5, it becomes floor(8 - 1.5) = 6 to floor(16 + 1.5) = 17.
        const auto span = [&](std::int64_t a, std::int64_t b, std::uint8_t wrap, std::int64_t nominal,
                              std::uint32_t offset, std::uint32_t levelSize, std::int64_t& outLo, std::int64_t& outHi) {
            const double scale = static_cast<double>(std::int64_t{1} << k);
            std::int64_t lo = static_cast<std::int64_t>(std::floor(static_cast<double>(a) / scale - widen));
            std::int64_t hi = static_cast<std::int64_t>(std::floor(static_cast<double>(b) / scale + widen));
            // Once the widened span crosses an edge, a wrapping mode reads texels from the
            // opposite side, so the whole stored level is taken.
            if ((wrap == 0 || wrap == 3) && (lo < 0 || hi > nominal - 1)) {
                outLo = 0;
                outHi = levelSize - 1;
                return;
            }
            // The crop offset is halved once for each level, like the sizes, and subtracted to get
            // positions inside the stored level. The clamp needs levelSize to be at least 1, which
            // the check for empty levels ensures.
            const std::int64_t shift = static_cast<std::int64_t>(offset) >> k;
            lo = std::clamp<std::int64_t>(lo - shift, 0, static_cast<std::int64_t>(levelSize) - 1);
            hi = std::clamp<std::int64_t>(hi - shift, 0, static_cast<std::int64_t>(levelSize) - 1);
            if (lo > hi) {
                lo = 0;
                hi = levelSize - 1;
            }
            outLo = lo;
            outHi = hi;
        };
        std::int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        span(xLo, xHi, s.wrapU, nominalW, t.wholeWidth != 0 ? t.cropX : 0, level.width, x0, x1);
        span(yLo, yHi, s.wrapV, nominalH, t.wholeWidth != 0 ? t.cropY : 0, level.height, y0, y1);
        for (std::int64_t y = y0; y <= y1; ++y)
            for (std::int64_t x = x0; x <= x1; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * level.width + static_cast<std::size_t>(x);
                // Compressed pictures bring their alpha as a separate plane of bytes; in the
                // others it is the top byte of each texel.
                const std::uint32_t alpha = t.compressed ? level.alphaPlane[at] : level.texels[at] >> 24;
                texLo = std::min(texLo, alpha);
                texHi = std::max(texHi, alpha);
            }
    }
    const float lo = static_cast<float>(texLo) / 255.0f, hi = static_cast<float>(texHi) / 255.0f;
    // In this mode the result is the texture's alpha alone. Otherwise the two are multiplied, and
    // as neither is negative, the product of the low ends and the product of the high ends bound
    // the result: vertex 0.5 to 1 with texture 0.5 to 1 gives 0.25 to 1.
    if (s.decal == 1) return {lo, hi};
    return {std::clamp(vertexLo * lo, 0.0f, 1.0f), std::clamp(vertexHi * hi, 0.0f, 1.0f)};
}

// Splits a part into consecutive runs that are either wholly opaque or not, in index order and
// without gaps. An empty result means there is nothing to gain: no opaque run is long enough, or
// the index count is zero or not a multiple of three.
std::vector<TriangleRun> opaqueRuns(const Scene& scene, std::uint32_t mesh, const PassDraw& part,
                                    std::uint32_t minimumTriangles) {
    std::vector<TriangleRun> runs;
    if (part.indexCount == 0 || part.indexCount % 3 != 0) return runs;
    const auto add = [&runs](std::uint32_t first, std::uint32_t count, std::uint8_t opaque) {
        if (!runs.empty() && runs.back().opaque == opaque)
            runs.back().indexCount += count;
        else
            runs.push_back({first, count, opaque});
    };
    std::vector<TriangleRun> triangles;
    for (std::uint32_t i = 0; i < part.indexCount; i += 3) {
        // Each triangle gets a range of its own, so one transparent corner of the texture does not
        // spoil the whole part. A range that could not be determined starts at 0 and counts as not
        // opaque.
        const AlphaRange r = partAlphaRange(scene, mesh, part.firstIndex + i, 3, part.drawState, false);
        const std::uint8_t opaque = r.min >= 1.0f ? 1 : 0;
        if (!triangles.empty() && triangles.back().opaque == opaque)
            triangles.back().indexCount += 3;
        else
            triangles.push_back({part.firstIndex + i, 3, opaque});
    }
    bool anyOpaque = false;
    for (TriangleRun run : triangles) {
        // An opaque run that is too short is not worth a draw of its own and joins its neighbours.
        // With a minimum of 4, runs of 10 mixed, 2 opaque and 5 mixed triangles become one mixed
        // run of 17, and the list is then cleared. This needs a second round because a run's
        // length is known only when it has ended.
        if (run.opaque != 0 && run.indexCount < 3 * minimumTriangles) run.opaque = 0;
        anyOpaque = anyOpaque || run.opaque != 0;
        add(run.firstIndex, run.indexCount, run.opaque);
    }
    if (!anyOpaque) runs.clear();
    return runs;
}

// Finds the one pass of a material's general list that triangles of alpha 1 can take over, and the
// simpler pass to draw them with. The index refers to the list drawPasses gives without a range,
// so it is valid only for a pass set split with the same stencilFromShaderUsable.
std::optional<SingleAlphaPass> singleAlphaPass(const DrawState& s, bool stencilFromShaderUsable) {
    if (s.tableColour != 0 || s.alphaWrite == 0) return std::nullopt;
    // Any other blend still mixes in the target's colour at alpha 1, so it could not be drawn as
    // opaque.
    if (s.blend != 0 && !isExactAlphaBlend(s)) return std::nullopt;
    const DrawPasses opaque = drawPasses(s, stencilFromShaderUsable, AlphaRange{1.0f, 1.0f});
    if (opaque.count != 1 || opaque.passes[0].markOnly != 0) return std::nullopt;
    const DrawPass& single = opaque.passes[0];
    const DrawPasses own = drawPasses(s, stencilFromShaderUsable);
    std::optional<SingleAlphaPass> found;
    for (std::uint32_t p = 0; p < own.count; ++p) {
        const DrawPass& pass = own.passes[p];
        // Passes that discard alpha from one up draw nothing of these triangles, and neither does
        // the other side of the alpha test. If two passes remain, there is no single place in the
        // order for the opaque draw, and the material is left as it is.
        if ((pass.shaderTest & kDiscardFromOne) != 0 || (pass.mode != 0 && pass.mode != single.mode)) continue;
        if (found) return std::nullopt;
        found = SingleAlphaPass{p, single};
    }
    if (!found) return std::nullopt;
    const DrawPass& stand = own.passes[found->index];
    // The replacement must leave the same mark as the pass it stands for. A pass that exports its
    // reference from the shader has no fixed mark to compare.
    if (stand.stencilFromShader == 0 && stand.markRef != single.markRef) return std::nullopt;
    return found;
}

// The layout is built once and lives as long as the program, so pipeline descriptions can keep a
// plain pointer to it.
const rhi::LayoutDesc& sceneLayout() {
    static const rhi::LayoutDesc layout = [] {
        rhi::LayoutDesc d;
        d.name = "scene";
        d.count = 1;
        d.inputAssembler = 1;
        d.entries[0] = {rhi::LayoutEntryKind::Constants, 0, 12, 0};
        return d;
    }();
    return layout;
}

// The order of the tests decides, because a key may have several fields set: addObjectSets makes
// keys that are both ray traced and of object kind 2, and these must get the object shader.
// scenePixelShader tests in the same order, so that the two stages match.
const char* sceneVertexShader(const ScenePipelineKey& key) {
    if (key.objectKind != 0) return "scene-obj-vs";
    if (key.bakedLight != 0) return "scene-lit-vs";
    if (key.rayTraced != 0) return "scene-rt-vs";
    return "scene-vs";
}

const char* scenePixelShader(const ScenePipelineKey& key) {
    if (key.objectKind != 0) return key.objectKind == 2 ? "scene-obj-rt-ps" : "scene-obj-ps";
    if (key.bakedLight != 0) return "scene-lit-ps";
    if (key.rayTraced != 0) return key.rayHits != 0 ? "scene-rt-hits-ps" : "scene-rt-ps";
    // This comes before the world variants, since a pass that exports its stencil reference has no
    // world or simple form. materialPassSet relies on that when it copies such passes from its
    // source set.
    if (key.stencilFromShader != 0) return "scene-sref-ps";
    if (key.simple != 0) return key.noDiscard != 0 ? "scene-world-simple-nd-ps" : "scene-world-simple-ps";
    if (key.world != 0) return key.noDiscard != 0 ? "scene-world-nd-ps" : "scene-world-ps";
    return key.noDiscard != 0 ? "scene-lean-nd-ps" : "scene-lean-ps";
}

// The common base of the scene pipelines: shaders, vertex format, targets, and neutral blend,
// depth and stencil states. Callers change what they need, and those that use the stencil must
// switch it on themselves.
rhi::GraphicsPipelineDesc sceneShaderDesc(const ScenePipelineKey& key) {
    rhi::GraphicsPipelineDesc d;
    d.layout = &sceneLayout();
    d.vs = rhi::shaderByName(sceneVertexShader(key));
    d.ps = rhi::shaderByName(scenePixelShader(key));
    d.attributes = kAttributes;
    // The two attributes of stream 1 stand last in the table, so a count of 5 leaves them out and
    // the draw needs no second vertex buffer.
    d.attributeCount = key.bakedLight != 0 ? 7 : 5;
    d.colourFormats[0] = rhi::Format::RGBA16F;
    d.colourFormats[1] = rhi::Format::RG16F;
    d.colourFormats[2] = rhi::Format::R8;
    if (key.bakedLight != 0 || key.objectKind != 0) d.colourFormats[3] = rhi::Format::RGBA16F;
    for (auto& b : d.blend) b = rhi::TargetBlend{};
    d.depthTest = 1;
    d.depthWrite = 1;
    d.depthCompare = rhi::CompareOp::GreaterEqual;
    d.depthFormat = rhi::Format::D32S8;
    d.stencilTest = 0;
    d.stencilReadMask = 0xFF;
    d.stencilWriteMask = 0;
    d.stencilCompare = rhi::CompareOp::Always;
    d.cull = rhi::CullMode::None;
    d.frontCounterClockwise = 0;
    d.depthClip = 1;
    return d;
}

// Describes the pipeline for one pass of a state. A combination that fixed-function blending and
// stencil cannot reproduce is refused instead of being approximated. The stencil reference and the
// blend constant are not part of the description; they travel in ScenePass as markRef and
// blendConstant.
rhi::GraphicsPipelineDesc passPipelineDesc(const DrawState& s, std::uint8_t alphaMode, const ScenePipelineKey& key,
                                           bool asOpaque, bool markOnly) {
    rhi::GraphicsPipelineDesc d = sceneShaderDesc(key);
    bool colour = s.colourWrite != 0, alpha = s.alphaWrite != 0, depthWrite = s.depthWrite != 0;
    // On the failing side alphaFail chooses what may still be written: 1 keeps colour and alpha, 2
    // keeps depth alone, 3 keeps colour alone. The local flags are changed, not the state, so
    // later tests of s.alphaWrite still see what the state asked for.
    if (alphaMode == 2) {
        if (s.alphaFail == 1)
            depthWrite = false;
        else if (s.alphaFail == 2)
            colour = alpha = false;
        else if (s.alphaFail == 3)
            alpha = depthWrite = false;
    }
    d.depthCompare = depthCompare(s.depthFunction);
    rhi::TargetBlend& b = d.blend[0];
    if (s.blend != 0) {
        if (s.blendA != 0 || s.blendD != 1)
            rhi::refuse(VARNEL_RHI_HERE, "a pass blend equation that is not (Cs - X) * factor + Cd");
        b.enable = 1;
        // With Cd subtracted, (Cs - Cd) * f + Cd is rewritten as Cs * f + Cd * (1 - f), the form
        // the blend unit offers. With 0 subtracted, it is Cs * f + Cd, which leaves the target's
        // factor at One.
        if (s.blendB == 1) {
            if (s.blendC == 2) {
                b.srcColour = rhi::BlendFactor::Constant;
                b.dstColour = rhi::BlendFactor::InvConstant;
            } else if (s.blendC == 0) {
                b.srcColour = rhi::BlendFactor::SrcAlpha;
                b.dstColour = rhi::BlendFactor::InvSrcAlpha;
            } else {
                rhi::refuse(
                    VARNEL_RHI_HERE,
                    "a pass blend (Cs - Cd) * factor + Cd whose factor is not the source's alpha or a constant");
            }
        } else if (s.blendB == 2) {
            b.srcColour = s.blendC == 0   ? rhi::BlendFactor::SrcAlpha
                          : s.blendC == 1 ? rhi::BlendFactor::DstAlpha
                                          : rhi::BlendFactor::One;
            b.dstColour = rhi::BlendFactor::One;
        } else {
            rhi::refuse(VARNEL_RHI_HERE, "a pass blend equation that is not (Cs - Cd) or (Cs - 0)");
        }
        // Only colour is blended. The alpha that is written is the source's own, as the equation
        // applies to colour alone.
        b.srcAlpha = rhi::BlendFactor::One;
        b.dstAlpha = rhi::BlendFactor::Zero;
        b.colourOp = b.alphaOp = rhi::BlendOp::Add;
    }
    // Bits 0 to 2 are the colour channels and bit 3 is alpha.
    b.writeMask = static_cast<std::uint8_t>((colour ? 7 : 0) | (alpha ? 8 : 0));
    if (asOpaque) {
        // At alpha 1 this blend gives the source colour, so blending is switched off. The
        // assignment also replaces the write mask set just above with the type's default.
        if (isExactAlphaBlend(s)) b = rhi::TargetBlend{};
        // s.alphaWrite is tested as well as the local flag, so a failing side that lost its alpha
        // write to alphaFail does not get the full mask here.
        if (b.enable == 0 && colour && !alpha && s.alphaWrite == 0) b.writeMask = 0xF;
    }
    d.blend[1] = rhi::TargetBlend{};
    d.blend[1].writeMask = colour ? 3 : 0;
    d.blend[2] = rhi::TargetBlend{};
    d.blend[2].writeMask = colour ? 1 : 0;
    if (d.colourFormats[3] != rhi::Format::None) {
        d.blend[3] = {1,
                      rhi::BlendFactor::SrcAlpha,
                      rhi::BlendFactor::InvSrcAlpha,
                      rhi::BlendFactor::Zero,
                      rhi::BlendFactor::One,
                      rhi::BlendOp::Add,
                      rhi::BlendOp::Add,
                      static_cast<std::uint8_t>(colour ? 0xF : 0)};
    }

    d.stencilTest = 1;
    // Only the mark bit is read and written. The seven lower bits belong to the shadow volumes and
    // must come through these passes unchanged.
    d.stencilReadMask = 0x80;
    d.stencilWriteMask = 0;
    if (s.alphaMark != 0 && !alpha && s.alphaMarkTest == 0 && alphaMode != 2)
        rhi::refuse(VARNEL_RHI_HERE, "a pass draw that marks the alpha without writing it");
    // Without a mark test every pixel passes, and the mark is replaced by the pass's reference
    // whenever alpha is written. Without an alpha write the stencil stays untouched.
    if (s.alphaMarkTest == 0) {
        d.stencilCompare = rhi::CompareOp::Always;
        if (alpha) {
            d.stencilPassOp = rhi::StencilOp::Replace;
            d.stencilWriteMask = 0x80;
        }
    } else {
        d.stencilCompare = rhi::CompareOp::Equal;
        // The pass writes an alpha without forcing the mark. Where the test wants a set mark, the
        // mark is cleared; where it wants a clear one, the mark may stay clear only because
        // alphaBelowOne vouches for the alpha, so other states are refused.
        if (alpha && s.alphaMark == 0) {
            if (s.alphaMarkTest == 2 && s.alphaBelowOne == 0)
                rhi::refuse(VARNEL_RHI_HERE, "a pass draw that tests for a clear alpha mark and writes an alpha it "
                                             "does not mark, whose alpha is not below one");
            if (s.alphaMarkTest == 1) {
                d.stencilPassOp = rhi::StencilOp::Zero;
                d.stencilWriteMask = 0x80;
            }
        } else if (alpha && s.alphaMarkTest == 2) {
            // The reference is 0 here, because it also serves as the value compared, so Replace
            // could not set the mark. Pixels that pass have a clear bit, and inverting it sets it.
            d.stencilPassOp = rhi::StencilOp::Invert;
            d.stencilWriteMask = 0x80;
        }
    }
    // Comes after the stencil setup so that the mark is still written while colour and depth are
    // not. Equal limits the redraw to pixels where this same geometry set the depth in the pass
    // before.
    if (markOnly) {
        for (std::uint32_t t = 0; t < 3; ++t) d.blend[t].writeMask = 0;
        depthWrite = false;
        d.depthCompare = rhi::CompareOp::Equal;
    }
    d.depthWrite = depthWrite ? 1 : 0;
    return d;
}

std::shared_ptr<rhi::Pipeline> passPipeline(rhi::Device& device, const DrawState& s, std::uint8_t alphaMode,
                                            const ScenePipelineKey& key, bool asOpaque, bool markOnly) {
    const rhi::GraphicsPipelineDesc d = passPipelineDesc(s, alphaMode, key, asOpaque, markOnly);
    return device.graphicsPipeline(d);
}

namespace {

// The seventeen console bytes of a state, for sharing pipelines.
std::array<std::uint8_t, 17> consoleBytes(const DrawState& s) {
    std::array<std::uint8_t, 17> out{};
    std::memcpy(out.data(), &s.blend, out.size());
    return out;
}

// One pipeline together with everything that decided its description. An input added to
// passPipelineDesc has to be added here and to the comparison in sharedPipeline.
struct PipelineShare {
    std::array<std::uint8_t, 17> state{};
    std::uint8_t mode = 0;
    ScenePipelineKey key;
    std::uint8_t opaque = 0;
    std::uint8_t markOnly = 0;
    std::shared_ptr<rhi::Pipeline> pipeline;
};

// Looks for an equal pipeline among those made so far and creates one only if there is none.
// `made` lasts for one build, while `all` collects each new pipeline once and keeps it alive
// beyond that.
std::shared_ptr<rhi::Pipeline> sharedPipeline(rhi::Device& device, std::vector<PipelineShare>& made,
                                              std::vector<std::shared_ptr<rhi::Pipeline>>& all, const DrawState& s,
                                              std::uint8_t mode, const ScenePipelineKey& key, bool asOpaque,
                                              bool markOnly) {
    const auto bytes = consoleBytes(s);
    for (const PipelineShare& p : made)
        if (p.state == bytes && p.mode == mode && p.key == key && p.opaque == asOpaque && p.markOnly == markOnly)
            return p.pipeline;
    auto pipeline = passPipeline(device, s, mode, key, asOpaque, markOnly);
    all.push_back(pipeline);
    made.push_back(
        {bytes, mode, key, static_cast<std::uint8_t>(asOpaque), static_cast<std::uint8_t>(markOnly), pipeline});
    return pipeline;
}

bool worldDrawable(const DrawState& s) {
    return s.blockTypeFlag == 0 && s.tableColour == 0 && s.environmentLowType == 0;
}

// True for textures that use mode 0 or mode 1 on both axes. Modes 2 and up, or two different
// modes, need the general world shader.
bool simpleWrap(const DrawState& s) { return s.texture != kNone && s.wrapU == s.wrapV && s.wrapU < 2; }

// What one set is made for: the ray-traced shaders (and their hit output),
// the baked-light shaders with their per-material weights, the object
// shaders, or the world shaders over a source set.
struct SetKind {
    bool rayTraced = false;
    bool rayHits = false;
    std::span<const float> weights;
    bool weighted = false;
    std::uint32_t objectKind = 0;
    const std::vector<MaterialPasses>* worldSource = nullptr;
};

// Makes the general passes of each material, with no alpha range and so correct for any part that
// uses it. The result has one entry per material under the material's own index; a material that
// is skipped keeps its default entry, so indices stay aligned.
std::vector<MaterialPasses> materialPassSet(rhi::Device& device, const std::vector<DrawState>& materials,
                                            std::vector<std::shared_ptr<rhi::Pipeline>>& all, bool stencilRef,
                                            const SetKind& kind) {
    std::vector<MaterialPasses> set(materials.size());
    std::vector<PipelineShare> made;
    const std::vector<MaterialPasses>* worldSource = kind.worldSource;
    // Stencil export and the discard-free and world shaders exist only for plain sets. The
    // ray-traced, baked-light and object shaders are chosen ahead of them, so for those sets
    // drawPasses is told to split into two passes instead.
    const bool worldCapable = !kind.rayTraced && !kind.weighted && kind.objectKind == 0;
    const bool stencilFromShaderUsable = stencilRef && worldCapable;
    for (std::size_t m = 0; m < materials.size(); ++m) {
        const DrawState& s = materials[m];
        // Written as a negated comparison so that a NaN weight is skipped along with zero,
        // negative and absent ones.
        if (kind.weighted && !(m < kind.weights.size() && kind.weights[m] > 0.0f)) continue;
        if (worldSource != nullptr && !worldDrawable(s)) continue;
        const DrawPasses split = drawPasses(s, stencilFromShaderUsable);
        MaterialPasses& out = set[m];
        for (std::uint32_t p = 0; p < split.count; ++p) {
            const DrawPass& pass = split.passes[p];
            ScenePass& sp = out.passes[p];
            // The shader for these passes is the same in both sets, so the source's pass is
            // reused. Index p names the same pass there only if both sets were split with the same
            // stencilRef, and the source set must already be complete.
            if (worldSource != nullptr && pass.stencilFromShader != 0) {
                sp = (*worldSource)[m].passes[p];
                continue;
            }
            ScenePipelineKey key;
            key.rayTraced = kind.rayTraced ? 1 : 0;
            key.stencilFromShader = pass.stencilFromShader;
            key.bakedLight = kind.weighted ? 1 : 0;
            key.rayHits = kind.rayHits ? 1 : 0;
            key.objectKind = kind.objectKind;
            if (worldCapable && pass.stencilFromShader == 0) {
                // The variant without discard may be used only if the pass carries no shader test,
                // since a flag in shaderTest would otherwise have no effect.
                key.noDiscard = pass.shaderTest == 0 ? 1 : 0;
                key.world = worldSource != nullptr ? 1 : 0;
                key.simple = key.world != 0 && simpleWrap(s) ? 1 : 0;
            }
            sp.pipeline = sharedPipeline(device, made, all, s, pass.mode, key, false, pass.markOnly != 0);
            sp.shaderTest = pass.shaderTest;
            sp.markRef = pass.markRef;
            sp.blendConstant = s.blendFix;
            sp.stencilFromShader = pass.stencilFromShader;
            sp.markOnly = pass.markOnly;
        }
        out.count = split.count;
    }
    return set;
}

// Adds the source colour to the target and leaves its alpha and the other targets alone. The depth
// format is None, so this pipeline is for drawing with no depth target bound.
std::shared_ptr<rhi::Pipeline> glowPipeline(rhi::Device& device, const char* pixelShader) {
    rhi::GraphicsPipelineDesc d = sceneShaderDesc({});
    d.ps = rhi::shaderByName(pixelShader);
    d.blend[0] = {1,
                  rhi::BlendFactor::One,
                  rhi::BlendFactor::One,
                  rhi::BlendFactor::One,
                  rhi::BlendFactor::Zero,
                  rhi::BlendOp::Add,
                  rhi::BlendOp::Add,
                  7};
    d.blend[1].writeMask = 0;
    d.blend[2].writeMask = 0;
    d.depthTest = 0;
    d.depthWrite = 0;
    d.depthCompare = rhi::CompareOp::Always;
    d.depthFormat = rhi::Format::None;
    return device.graphicsPipeline(d);
}

// Returns the three pipelines in the order they have to be drawn: front faces count up, back faces
// count down, and the fill darkens or tints what is left. baseSets puts them into shadowList in
// this order.
std::array<std::shared_ptr<rhi::Pipeline>, 3> shadowVolumePipelines(rhi::Device& device) {
    ScenePipelineKey key;
    key.noDiscard = 1;
    rhi::GraphicsPipelineDesc front = sceneShaderDesc(key);
    // The volumes leave no colour and no depth; their only result is the count in the low seven
    // stencil bits. The write mask 0x7F keeps the alpha mark in bit 0x80 intact.
    for (std::uint32_t t = 0; t < 3; ++t) front.blend[t].writeMask = 0;
    front.depthWrite = 0;
    front.stencilTest = 1;
    front.stencilWriteMask = 0x7F;
    front.stencilCompare = rhi::CompareOp::Always;
    front.frontCounterClockwise = 1;
    front.cull = rhi::CullMode::Back;
    front.stencilPassOp = rhi::StencilOp::IncrementSaturate;
    // Copied after the front state is complete, so it takes over the masked colours and the depth
    // and stencil settings and changes only the culling and the count.
    rhi::GraphicsPipelineDesc back = front;
    back.cull = rhi::CullMode::Front;
    back.stencilReadMask = 0x7F;
    back.stencilCompare = rhi::CompareOp::NotEqual;
    back.stencilPassOp = rhi::StencilOp::DecrementSaturate;
    rhi::GraphicsPipelineDesc fill = sceneShaderDesc(key);
    // The fill does not look at depth; the stencil alone selects its pixels. Zeroing the count on
    // the pixels it draws leaves the low bits ready for later volumes.
    fill.depthTest = 0;
    fill.depthWrite = 0;
    fill.depthCompare = rhi::CompareOp::Always;
    fill.stencilTest = 1;
    fill.stencilReadMask = 0x7F;
    fill.stencilWriteMask = 0x7F;
    fill.stencilCompare = rhi::CompareOp::NotEqual;
    fill.stencilPassOp = rhi::StencilOp::Zero;
    fill.blend[0] = {1,
                     rhi::BlendFactor::SrcAlpha,
                     rhi::BlendFactor::InvSrcAlpha,
                     rhi::BlendFactor::One,
                     rhi::BlendFactor::Zero,
                     rhi::BlendOp::Add,
                     rhi::BlendOp::Add,
                     7};
    fill.blend[1].writeMask = 0;
    fill.blend[2].writeMask = 0;
    return {device.graphicsPipeline(front), device.graphicsPipeline(back), device.graphicsPipeline(fill)};
}

} // namespace

// Fills the sets every scene needs. stencilRefSupported is recorded before the first material set
// because it decides how passes are split, here and in the sets added later.
void ScenePipelines::baseSets(rhi::Device& device, const Scene& scene) {
    const auto shadows = shadowVolumePipelines(device);
    for (std::uint32_t i = 0; i < 3; ++i) {
        pipelines.push_back(shadows[i]);
        shadowList.passes[i].pipeline = shadows[i];
    }
    shadowList.count = 3;
    auto glow = glowPipeline(device, "scene-halo-ps");
    auto halo = glowPipeline(device, "scene-glare-ps");
    pipelines.push_back(glow);
    pipelines.push_back(halo);
    glowList.passes[0].pipeline = glow;
    glowList.count = 1;
    haloList.passes[0].pipeline = halo;
    haloList.count = 1;
    stencilRefSupported = device.features().stencilRefFromShader ? 1 : 0;
    objectSet = materialPassSet(device, scene.drawStates, pipelines, stencilRefSupported != 0, {});
    // The world set comes second because it copies passes out of objectSet, which has to be filled
    // and must not change while this runs.
    SetKind world;
    world.worldSource = &objectSet;
    worldSet = materialPassSet(device, scene.drawStates, pipelines, stencilRefSupported != 0, world);
}

// Does nothing once the set exists, so a later call with other weights has no effect. Materials
// without a positive weight keep a default entry.
void ScenePipelines::addBakedLightSet(rhi::Device& device, const std::vector<DrawState>& materials,
                                      std::span<const float> weights) {
    if (!rtCourseSet.empty()) return;
    SetKind kind;
    kind.weights = weights;
    kind.weighted = true;
    rtCourseSet = materialPassSet(device, materials, pipelines, stencilRefSupported != 0, kind);
}

// The two sets are checked separately, so a first call may leave out the reflections and a later
// one add them without rebuilding the lit set.
void ScenePipelines::addObjectSets(rhi::Device& device, const std::vector<DrawState>& materials, bool withReflections) {
    if (rtLitSet.empty()) {
        SetKind kind;
        kind.objectKind = 1;
        rtLitSet = materialPassSet(device, materials, pipelines, stencilRefSupported != 0, kind);
    }
    if (withReflections && rtLitReflectionSet.empty()) {
        SetKind kind;
        kind.rayTraced = true;
        kind.rayHits = true;
        kind.objectKind = 2;
        rtLitReflectionSet = materialPassSet(device, materials, pipelines, stencilRefSupported != 0, kind);
    }
}

// The first call that fills the set fixes rayHits; later calls return at once, whatever they ask
// for.
void ScenePipelines::addRayTracedSet(rhi::Device& device, const std::vector<DrawState>& materials, bool rayHits) {
    if (!reflectionSet.empty()) return;
    SetKind kind;
    kind.rayTraced = true;
    kind.rayHits = rayHits;
    reflectionSet = materialPassSet(device, materials, pipelines, stencilRefSupported != 0, kind);
}

namespace {

// Compares only the passes in use, so leftovers beyond the count do not matter.
bool samePasses(const DrawPasses& a, const DrawPasses& b) {
    if (a.count != b.count) return false;
    for (std::uint32_t i = 0; i < a.count; ++i)
        if (!(a.passes[i] == b.passes[i])) return false;
    return true;
}

// The course's and sky's parts: mesh, first index, count, material.
void buildWorldPrebuiltDraws(rhi::Device& device, const Scene& scene, ScenePipelines& set) {
    std::vector<PipelineShare> made;
    const auto part = [&](std::uint32_t mesh, const PassDraw& draw) {
        const std::uint32_t material = draw.drawState;
        if (material >= scene.drawStates.size() || mesh >= scene.meshes.size()) return;
        const DrawState& s = scene.drawStates[material];
        if (!worldDrawable(s)) return;
        // Mesh and first index together name a part. Where two draws start at the same index, the
        // first one wins; the entry records the index count and material it was made for.
        const std::uint64_t key = (std::uint64_t{mesh} << 32) | draw.firstIndex;
        if (set.worldPrebuiltDraws.count(key) != 0) return;
        const bool stencilRef = set.stencilRefSupported != 0;
        // The range comes from this part's own vertices and texels, which is what lets it do with
        // fewer passes than its material in general.
        const AlphaRange range = partAlphaRange(scene, mesh, draw.firstIndex, draw.indexCount, material, false);
        DrawPasses passes = drawPasses(s, stencilRef, range);
        // A mark-only redraw of a part whose triangles overlap in one plane
        // would clear the marks of pixels another of its triangles drew
        // opaque at the same depth: such a part is drawn without the split.
        for (std::uint32_t p = 0; p < passes.count; ++p)
            if (passes.passes[p].markOnly != 0) {
                if (hasCoplanarOverlap(scene.meshes[mesh], draw.firstIndex, draw.indexCount))
                    passes = drawPasses(s, stencilRef, range, true);
                break;
            }
        // With alpha known to be 1, a draw without blending that writes colour but no alpha, or
        // one with the exact alpha blend, can take the opaque form of its pipeline.
        const bool asOpaque =
            range.min >= 1.0f && ((s.blend == 0 && s.colourWrite != 0 && s.alphaWrite == 0) || isExactAlphaBlend(s));
        // The range brought no gain, so no entry is stored and the material's general passes
        // remain in use for this part.
        if (!asOpaque && samePasses(passes, drawPasses(s, stencilRef))) return;
        WorldPrebuiltDraw entry;
        entry.indexCount = draw.indexCount;
        entry.material = material;
        entry.wholeTexture = 0;
        for (std::uint32_t p = 0; p < passes.count; ++p) {
            const DrawPass& pass = passes.passes[p];
            ScenePipelineKey k;
            // Passes that export the stencil reference get neither the discard-free nor the world
            // shader, the same choice materialPassSet makes.
            k.noDiscard = pass.shaderTest == 0 && pass.stencilFromShader == 0 ? 1 : 0;
            k.stencilFromShader = pass.stencilFromShader;
            if (pass.stencilFromShader == 0) {
                k.world = 1;
                k.simple = simpleWrap(s) ? 1 : 0;
            }
            ScenePass& sp = entry.passes.passes[p];
            sp.pipeline = sharedPipeline(device, made, set.pipelines, s, pass.mode, k, asOpaque, pass.markOnly != 0);
            sp.shaderTest = pass.shaderTest;
            sp.markRef = pass.markRef;
            sp.blendConstant = s.blendFix;
            sp.stencilFromShader = pass.stencilFromShader;
            sp.markOnly = pass.markOnly;
        }
        entry.passes.count = passes.count;
        set.worldPrebuiltDraws.emplace(key, std::move(entry));
    };
    for (const auto& block : scene.blockPasses)
        for (const CoursePass& pass : block)
            for (const PassDraw& draw : pass.draws) part(pass.mesh, draw);
    for (const CoursePass& pass : scene.skyPasses)
        for (const PassDraw& draw : pass.draws) part(pass.mesh, draw);
}

// The body parts of the cars (glass left out) whose opaque triangles can
// draw in one pass while the rest keeps the material's passes.
void buildObjectPrebuiltDraws(rhi::Device& device, const Scene& scene, ScenePipelines& set) {
    std::vector<PipelineShare> made;
    const bool stencilRef = set.stencilRefSupported != 0;
    const auto part = [&](std::uint32_t mesh, const PassDraw& draw) {
        const std::uint32_t material = draw.drawState;
        if (material >= scene.drawStates.size() || mesh >= scene.meshes.size()) return;
        const std::uint64_t key = (std::uint64_t{mesh} << 32) | draw.firstIndex;
        if (set.objectPrebuiltDraws.count(key) != 0) return;
        const DrawState& s = scene.drawStates[material];
        const std::optional<SingleAlphaPass> single = singleAlphaPass(s, stencilRef);
        // singlePass is an index into the material's list in objectSet, so the list it was worked
        // out from must have the same length as the one stored there.
        if (!single || material >= set.objectSet.size() ||
            drawPasses(s, stencilRef).count != set.objectSet[material].count)
            return;
        std::vector<TriangleRun> runs = opaqueRuns(scene, mesh, draw);
        if (runs.empty()) return;
        const DrawPass& pass = single->pass;
        ScenePipelineKey k;
        // world and simple stay 0, so these draws use the same family of shaders as objectSet.
        k.noDiscard = pass.shaderTest == 0 && pass.stencilFromShader == 0 ? 1 : 0;
        ObjectPrebuiltDraw entry;
        entry.indexCount = draw.indexCount;
        entry.material = material;
        entry.singlePass = single->index;
        // Drawn with asOpaque, as the runs flagged opaque contain only triangles whose alpha is 1
        // throughout.
        entry.opaque.pipeline = sharedPipeline(device, made, set.pipelines, s, pass.mode, k, true, false);
        entry.opaque.shaderTest = pass.shaderTest;
        entry.opaque.markRef = pass.markRef;
        entry.opaque.blendConstant = s.blendFix;
        entry.opaque.stencilFromShader = pass.stencilFromShader;
        entry.runs = std::move(runs);
        set.objectPrebuiltDraws.emplace(key, std::move(entry));
    };
    for (const CarSet& car : scene.carSets)
        for (const std::vector<CarDraw>& level : car.levels)
            for (const CarDraw& item : level) {
                if (item.flag != 0) continue; // the glass draws in its own row
                for (const PassDraw& draw : item.pass.draws) part(item.pass.mesh, draw);
            }
}

} // namespace

// The base sets come first: both builders read stencilRefSupported, and the one for objects also
// compares with objectSet. The split of the car parts is made only where the device asks for it.
ScenePipelines makeScenePipelines(rhi::Device& device, const Scene& scene) {
    ScenePipelines set;
    set.baseSets(device, scene);
    buildWorldPrebuiltDraws(device, scene, set);
    if (device.features().carSplit) buildObjectPrebuiltDraws(device, scene, set);
    return set;
}

const rhi::LayoutDesc& backgroundFillLayout() {
    static const rhi::LayoutDesc layout = [] {
        rhi::LayoutDesc d;
        d.name = "background-fill";
        d.count = 1;
        d.inputAssembler = 1;
        d.entries[0] = {rhi::LayoutEntryKind::Constants, 0, 4, 0};
        return d;
    }();
    return layout;
}

// Writes the first colour target only. The other targets and the depth format are still declared,
// since a pipeline has to match the targets bound when it is used, and depth and stencil are left
// untouched.
std::shared_ptr<rhi::Pipeline> makeBackgroundFill(rhi::Device& device) {
    rhi::GraphicsPipelineDesc d;
    d.layout = &backgroundFillLayout();
    d.vs = rhi::shaderByName("background-fill-vs");
    d.ps = rhi::shaderByName("background-fill-ps");
    d.colourFormats[0] = rhi::Format::RGBA16F;
    d.colourFormats[1] = rhi::Format::RG16F;
    d.colourFormats[2] = rhi::Format::R8;
    d.blend[0].writeMask = 0xF;
    d.blend[1].writeMask = 0;
    d.blend[2].writeMask = 0;
    d.depthFormat = rhi::Format::D32S8;
    d.depthTest = 0;
    d.depthWrite = 0;
    d.depthCompare = rhi::CompareOp::Always;
    d.stencilTest = 0;
    d.stencilReadMask = 0xFF;
    d.stencilWriteMask = 0;
    return device.graphicsPipeline(d);
}

void recordBackgroundFill(rhi::Pipeline& pipeline, rhi::CommandList& list,
                          const std::array<std::uint32_t, 4>& fogRecord, float alpha, std::uint32_t width,
                          std::uint32_t height) {
    list.setLayout(backgroundFillLayout());
    list.setViewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f);
    list.setScissor(0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    list.setPipeline(pipeline);
    // The fourth word of the fog record is replaced by the alpha. memcpy carries over the float's
    // bits unchanged, where an assignment would convert 1.0 to the integer 1.
    std::uint32_t words[4] = {fogRecord[0], fogRecord[1], fogRecord[2], 0};
    std::memcpy(&words[3], &alpha, 4);
    list.setConstants(0, words, 4, 0);
    // Three vertices with no vertex buffer bound here; the pipeline declares no attributes, so the
    // vertex shader has to place them from the vertex number.
    list.draw(3, 0, 1, 0);
}

} // namespace varnel::render
