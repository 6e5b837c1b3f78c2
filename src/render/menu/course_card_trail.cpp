#include "render/menu/course_card_trail.hpp"

#include "assets/menu/readers/course_card_loads.hpp"
#include "core/maths.hpp"
#include "render/menu/menu_layer.hpp"

#include <bit>
#include <cmath>
#include <limits>

namespace varnel::render::menu {
namespace {

// The one course whose path the game moves before it looks along it.
constexpr std::size_t kMovedPathPoints = 1371;
constexpr std::int32_t kBackStep = 82;

std::int64_t wrapped(std::int64_t v, std::int64_t n) {
    const std::int64_t r = v % n;
    return r < 0 ? r + n : r;
}

// Toward zero, held at the 32-bit limits; NaN is 0.
std::int32_t depthOf(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

struct Projected {
    bool drawable = false;
    float sx = 0, sy = 0;
    std::int32_t depth = 0;
};

Projected project(const LayerMatrix& m, float x, float y, float z) {
    float v[4];
    for (int c = 0; c < 4; ++c) {
        const float a = x * m[0 + c];
        const float b = y * m[4 + c];
        const float d = z * m[8 + c];
        v[c] = ((a + b) + d) + m[12 + c];
    }
    Projected p;
    if (!(v[3] > 0.001f) || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) return p;
    p.drawable = true;
    p.sx = snapSixteenth(v[0] / v[3]);
    p.sy = snapSixteenth(v[1] / v[3]);
    p.depth = depthOf(v[2] / v[3]);
    return p;
}

float layerX(float sx) { return sx - 1728.0f; }
float layerY(float sy) { return (sy - 1936.0f) * 2.0f; }

void closeStrip(StripSet& set, std::size_t first) {
    if (set.vertices.size() - first < 3)
        set.vertices.resize(first);
    else
        set.starts.push_back(static_cast<std::uint32_t>(set.vertices.size()));
}

struct Lines {
    const assets::CourseCardMesh& mesh;
    const LayerMatrix& m;
    float far;
    TrailRefusals& refused;

    // Every strip of segment [first, end); a strip with one refused vertex is dropped whole.
    void segment(StripSet& set, std::pair<std::uint32_t, std::uint32_t> range, std::int32_t nearWord,
                 std::int32_t alphaWord) const {
        const std::vector<std::uint32_t>& starts = mesh.stripStarts;
        for (std::uint64_t i = range.first; i < range.second && i + 1 < starts.size(); ++i) {
            const std::size_t first = set.vertices.size();
            const std::uint32_t from = starts[i], to = starts[i + 1];
            if (from > to || to > mesh.vertices.size()) continue;
            bool kept = true;
            for (std::uint32_t k = from; k < to && kept; ++k) {
                const assets::ModelVertex& v = mesh.vertices[k];
                const Projected p = project(m, std::bit_cast<float>(v.position[0]), std::bit_cast<float>(v.position[1]),
                                            std::bit_cast<float>(v.position[2]));
                if (!p.drawable) {
                    ++refused.hidden;
                    kept = false;
                } else if (p.sx < 512.0f || p.sx > 3584.0f || p.sy < 512.0f || p.sy > 3584.0f) {
                    ++refused.outside;
                    kept = false;
                } else if (static_cast<float>(p.depth) > far) {
                    ++refused.tooFar;
                    kept = false;
                } else if (p.depth < nearWord) {
                    ++refused.tooNear;
                    kept = false;
                }
                if (!kept) break;
                const std::int64_t a = (std::int64_t{p.depth} - nearWord) * (std::int64_t{alphaWord} + 30) / 32;
                TrailVertex out;
                out.x = layerX(p.sx);
                out.y = layerY(p.sy);
                out.depth = p.depth;
                out.rgb =
                    std::uint32_t{v.colour[0]} | std::uint32_t{v.colour[1]} << 8 | std::uint32_t{v.colour[2]} << 16;
                out.alpha = (a & 0x80) != 0 ? 0 : static_cast<std::uint8_t>(a & 0xFF);
                out.kick = 1;
                set.vertices.push_back(out);
            }
            if (!kept) {
                set.vertices.resize(first);
                continue;
            }
            closeStrip(set, first);
        }
    }
};

void pathStrips(StripSet& set, const assets::CourseCardMesh& mesh, const LayerMatrix& m, float depthLimit,
                const TrailColours& colours) {
    const std::vector<std::uint32_t>& starts = mesh.routeStripStarts;
    set.vertices.reserve(mesh.routeVertices.size());
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        const std::size_t first = set.vertices.size();
        const std::uint32_t from = starts[i], to = starts[i + 1];
        if (from > to || to > mesh.routeVertices.size()) continue;
        for (std::uint32_t k = from; k < to; ++k) {
            const assets::RouteVertex& v = mesh.routeVertices[k];
            const Projected p = project(m, static_cast<float>(v.position[0]), static_cast<float>(v.position[1]),
                                        static_cast<float>(v.position[2]));
            TrailVertex out;
            std::int32_t d = 0;
            if (p.drawable) {
                out.kick = static_cast<float>(p.depth) <= depthLimit && p.sx >= 1024.0f && p.sx <= 3072.0f &&
                                   p.sy >= 1024.0f && p.sy <= 3072.0f
                               ? 1
                               : 0;
                d = static_cast<std::uint32_t>(p.depth) < 1016u ? p.depth >> 3 : 0;
                out.x = layerX(p.sx);
                out.y = layerY(p.sy);
            }
            std::uint32_t rgb = 0;
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t b0 = colours.c0 >> (8 * c) & 0xFFu;
                const std::uint32_t b1 = colours.c1 >> (8 * c) & 0xFFu;
                rgb |= ((b1 + (static_cast<std::uint32_t>(d) * b0 >> 8)) & 0xFFu) << (8 * c);
            }
            out.depth = d;
            out.rgb = rgb;
            out.alpha = 64;
            set.vertices.push_back(out);
        }
        closeStrip(set, first);
    }
}

void recompute(TrailWorkspace& w, const assets::CourseCards& cards) {
    w.a.clear();
    w.b.clear();
    w.c.clear();
    w.refused = {};
    ++w.computations;
    const TrailParameters& in = w.parameters;
    if (in.course < 0 || static_cast<std::size_t>(in.course) >= cards.meshes.size()) return;
    const assets::CourseCardMesh& mesh = cards.meshes[static_cast<std::size_t>(in.course)];
    const std::size_t n = mesh.pathPoints.size();
    if (n == 0) return;
    const float heightOffset = cards.viewConstants[0];
    const float depthLimit = cards.viewConstants[1];
    const float far = cards.viewConstants[2];

    const std::int64_t N = static_cast<std::int64_t>(n);
    const std::int64_t p = wrapped(in.position, N);
    const std::int64_t q = wrapped(p + N - kBackStep * std::int64_t{in.backCount}, N);
    std::array<float, 3> one = mesh.pathPoints[static_cast<std::size_t>(p)];
    std::array<float, 3> two = mesh.pathPoints[static_cast<std::size_t>(q)];
    if (n == kMovedPathPoints) {
        for (auto* point : {&one, &two}) {
            (*point)[0] = (*point)[0] - 1000.0f;
            (*point)[2] = (*point)[2] - 500.0f;
        }
    }
    const float bx = 16.0f * one[0];
    const float bz = 16.0f * one[2];
    const float dx = 16.0f * two[0] - bx;
    const float dz = 16.0f * two[2] - bz;
    const float by = 16.0f * (one[1] - heightOffset);
    const float yaw = core::atan2f(dx, dz);
    const float dxx = dx * dx;
    const float dzz = dz * dz;
    const float pitch = core::atan2f(16.0f * two[1] - by, std::sqrt(dxx + dzz));
    LayerMatrix view, projection, m;
    viewMatrix(view, {-pitch, yaw, 0.0f, 0.0f, bx, by, bz});
    projectionMatrix(projection, cards.projection, cards.projectionFlag != 0);
    mulMatrix(m, view, projection);

    const Lines lines{mesh, m, far, w.refused};
    const std::uint32_t s = mesh.pointsPerRow;
    if (s != 0 && static_cast<std::uint64_t>(p) / s < mesh.visibilityRows.size()) {
        const std::array<std::uint8_t, 16>& row = mesh.visibilityRows[static_cast<std::size_t>(p / s)];
        for (std::size_t k = std::min<std::size_t>(14, mesh.partParts.size()); k-- > 0;)
            if (row[k + 2] == 1) lines.segment(w.a, mesh.partParts[k], in.nearWord, in.alphaWord);
    }
    for (std::size_t k = std::min<std::size_t>(3, mesh.baseParts.size()); k-- > 0;)
        lines.segment(w.b, mesh.baseParts[k], 0, 0);
    pathStrips(w.c, mesh, m, depthLimit, w.colours);
}

} // namespace

const TrailWorkspace& courseCardTrail(TrailWorkspace& workspace, const assets::CourseCards& cards,
                                      const TrailParameters& parameters, const TrailColours& colours) {
    if (workspace.valid && workspace.cards == &cards && workspace.parameters == parameters &&
        workspace.colours == colours)
        return workspace;
    workspace.cards = &cards;
    workspace.parameters = parameters;
    workspace.colours = colours;
    workspace.valid = true;
    recompute(workspace, cards);
    return workspace;
}

} // namespace varnel::render::menu
