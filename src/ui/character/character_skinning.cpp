#include "ui/character/character_skinning.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnel::ui {

namespace {

// Four vertices' values of one array; every operation is lane by lane, one
// single-precision operation per lane as the one-vertex form would do it.
using Lanes = float __attribute__((vector_size(16)));
constexpr std::size_t kLaneWidth = 4;
constexpr std::size_t kLaneGroups = kSkinBatch / kLaneWidth;

using LaneArray = std::array<Lanes, kLaneGroups>;

// The scratch of one batch, structure of arrays.
struct VertexBatch {
    std::array<LaneArray, 3> loaded{};
    std::array<LaneArray, 4> weight{};
    std::array<std::array<LaneArray, 4>, 4> slot{}; // [bone slot][component]
    std::array<LaneArray, 4> blended{};
    std::size_t groups = 0; // lane groups in use
    std::size_t count = 0;  // vertices in use
};

enum class Loading { Positions, Normals };

void setLane(LaneArray& a, std::size_t i, float v) { a[i / kLaneWidth][i % kLaneWidth] = v; }
float lane(const LaneArray& a, std::size_t i) { return a[i / kLaneWidth][i % kLaneWidth]; }

void loadBatch(const PartSkinInput& in, const SkinSpan& span, std::size_t first, std::size_t count, Loading what,
               VertexBatch& b) {
    b.count = count;
    b.groups = (count + kLaneWidth - 1) / kLaneWidth;
    const bool blend = !in.positionsB.empty();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t v = first + i;
        for (std::size_t c = 0; c < 3; ++c) {
            float value;
            if (what == Loading::Positions) {
                const float a = static_cast<float>(in.positionsA[v][c]);
                value = blend ? (static_cast<float>(in.positionsB[v][c]) * in.weightB + a * in.weightA) * in.scale
                              : a * in.scale;
            } else {
                value = blend ? in.normalsB[v][c] * in.weightB + in.normalsA[v][c] * in.weightA : in.normalsA[v][c];
            }
            setLane(b.loaded[c], i, value);
        }
        const bool weighted = span.weights != 0 && v < in.weights.size();
        for (std::size_t k = 0; k < 4; ++k) {
            float w = weighted ? static_cast<float>(in.weights[v][k]) : 0.0f;
            if (what == Loading::Normals) w = w * 0.003921569f;
            setLane(b.weight[k], i, w);
        }
    }
    // The lanes past the last vertex hold zeros, never read back.
    for (std::size_t i = count; i < b.groups * kLaneWidth; ++i) {
        for (LaneArray& a : b.loaded) setLane(a, i, 0.0f);
        for (LaneArray& a : b.weight) setLane(a, i, 0.0f);
    }
}

// dst[j] = ((x M[0][j] + y M[1][j]) + z M[2][j]) + h M[3][j].
void transformBatch(const Matrix4& m, float h, std::size_t components, const VertexBatch& b,
                    std::array<LaneArray, 4>& dst) {
    for (std::size_t j = 0; j < components; ++j) {
        const float mx = m[j], my = m[4 + j], mz = m[8 + j];
        const float hm = h * m[12 + j];
        for (std::size_t g = 0; g < b.groups; ++g)
            dst[j][g] = ((b.loaded[0][g] * mx + b.loaded[1][g] * my) + b.loaded[2][g] * mz) + hm;
    }
}

void skinBatch(const SkinSpan& span, std::span<const Matrix4> matrices, float h, std::size_t components,
               VertexBatch& b) {
    if (span.skinned == 0) {
        transformBatch(matrices[span.bones[0]], h, components, b, b.blended);
        return;
    }
    std::array<std::size_t, 4> source{};
    for (std::size_t s = 0; s < 4; ++s) {
        source[s] = s;
        for (std::size_t e = 0; e < s; ++e)
            if (span.bones[e] == span.bones[s]) {
                source[s] = e;
                break;
            }
        if (source[s] == s) transformBatch(matrices[span.bones[s]], h, components, b, b.slot[s]);
    }
    const auto& t0 = b.slot[source[0]];
    const auto& t1 = b.slot[source[1]];
    const auto& t2 = b.slot[source[2]];
    const auto& t3 = b.slot[source[3]];
    for (std::size_t j = 0; j < components; ++j)
        for (std::size_t g = 0; g < b.groups; ++g)
            b.blended[j][g] = ((b.weight[0][g] * t0[j][g] + b.weight[1][g] * t1[j][g]) + b.weight[2][g] * t2[j][g]) +
                              b.weight[3][g] * t3[j][g];
}

// The spans of a part one at a time, without a list of them.
template <class Each>
void eachSpan(std::span<const SkinGroupRecord> groups, std::uint32_t n, std::uint16_t defaultBone, Each&& each) {
    if (groups.empty()) {
        each(SkinSpan{0, n, {defaultBone, 0, 0, 0}, 0, 0});
        return;
    }
    std::uint64_t start = 0;
    for (const SkinGroupRecord& g : groups) {
        SkinSpan s;
        s.first = start;
        s.count = std::min<std::uint64_t>(n - start, g.count);
        for (std::size_t k = 0; k < 4; ++k) s.bones[k] = g.bones[k] < 0 ? 0 : static_cast<std::uint16_t>(g.bones[k]);
        s.skinned = 1;
        s.weights = 1;
        each(s);
        start += s.count;
    }
    if (start < n) each(SkinSpan{start, n - start, {0, 0, 0, 0}, 1, 0});
}

// Every batch of every span: load, skin, then hand the batch on.
template <class Each>
void eachBatch(const PartSkinInput& in, std::span<const Matrix4> matrices, Loading what, Each&& each) {
    VertexBatch b;
    const float h = what == Loading::Positions ? 1.0f : 0.0f;
    const std::size_t components = what == Loading::Positions ? 4 : 3;
    eachSpan(in.skinGroups, static_cast<std::uint32_t>(in.positionsA.size()),
             static_cast<std::uint16_t>(in.defaultBone), [&](const SkinSpan& span) {
                 for (std::uint64_t first = span.first; first < span.first + span.count; first += kSkinBatch) {
                     const auto count =
                         static_cast<std::size_t>(std::min<std::uint64_t>(kSkinBatch, span.first + span.count - first));
                     loadBatch(in, span, static_cast<std::size_t>(first), count, what, b);
                     skinBatch(span, matrices, h, components, b);
                     each(b, static_cast<std::size_t>(first));
                 }
             });
}

// Truncation toward zero; 2^31 and more, infinities and NaN saturate by the
// sign bit.
std::int32_t saturatedWord(float m) {
    if (!(std::fabs(m) < 2147483648.0f))
        return std::signbit(m) ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(m);
}

Lanes lanesOf(float v) { return Lanes{v, v, v, v}; }

} // namespace

void appendSkinSpans(std::span<const SkinGroupRecord> groups, std::uint32_t n, std::uint16_t defaultBone,
                     std::vector<SkinSpan>& spans) {
    eachSpan(groups, n, defaultBone, [&](const SkinSpan& s) { spans.push_back(s); });
}

void skinPositions(const PartSkinInput& in, std::span<const Matrix4> matrices, std::vector<std::array<float, 4>>& out) {
    out.resize(in.positionsA.size());
    eachBatch(in, matrices, Loading::Positions, [&](const VertexBatch& b, std::size_t first) {
        for (std::size_t i = 0; i < b.count; ++i)
            out[first + i] = {lane(b.blended[0], i), lane(b.blended[1], i), lane(b.blended[2], i),
                              lane(b.blended[3], i)};
    });
}

void lightVertices(const PartSkinInput& in, std::span<const Matrix4> matrices, const Matrix4& l,
                   std::vector<std::array<std::int32_t, 4>>& out) {
    out.resize(in.positionsA.size());
    LaneArray value{};
    eachBatch(in, matrices, Loading::Normals, [&](const VertexBatch& b, std::size_t first) {
        const Lanes zero = lanesOf(0.0f);
        std::array<LaneArray, 3> intensity{};
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t g = 0; g < b.groups; ++g) {
                const Lanes m = b.blended[c][g];
                intensity[c][g] = m > zero ? m * m : zero;
            }
        for (std::size_t c = 0; c < 4; ++c) {
            const float l0 = l[c], l1 = l[4 + c], l2 = l[8 + c];
            const float l3 = 1.0f * l[12 + c];
            for (std::size_t g = 0; g < b.groups; ++g) {
                const Lanes v = ((intensity[0][g] * l0 + intensity[1][g] * l1) + intensity[2][g] * l2) + l3;
                Lanes m;
                if (c < 3) {
                    m = v * 255.0f;
                    m = m > zero ? m : zero;
                    const Lanes top = lanesOf(255.0f);
                    m = m < top ? m : top;
                } else {
                    m = v * 2048.0f;
                    const Lanes floor = lanesOf(255.0f);
                    m = m > floor ? m : floor;
                }
                value[g] = m;
            }
            for (std::size_t i = 0; i < b.count; ++i) out[first + i][c] = saturatedWord(lane(value, i));
        }
    });
}

void reflectionCoordinates(const PartSkinInput& in, std::span<const Matrix4> matrices, float halfWidth,
                           float halfHeight, std::vector<std::array<float, 2>>& out) {
    out.resize(in.positionsA.size());
    eachBatch(in, matrices, Loading::Normals, [&](const VertexBatch& b, std::size_t first) {
        for (std::size_t i = 0; i < b.count; ++i)
            out[first + i] = {(lane(b.blended[0], i) + 1.0f) * halfWidth, (lane(b.blended[1], i) + 1.0f) * halfHeight};
    });
}

} // namespace varnel::ui
