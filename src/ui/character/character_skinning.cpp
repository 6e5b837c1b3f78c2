/*
 * Skins a part's vertices on the processor and writes positions, light colours or reflection
 * coordinates. The three output functions share one path: eachSpan cuts the part into runs with
 * the same bones, eachBatch cuts those into batches, loadBatch fills the scratch arrays, skinBatch
 * transforms and blends them, and a callback writes the results at the batch's first vertex. The
 * scratch is reused, so a callback has to copy what it needs before it returns. Bone numbers index
 * the matrices unchecked, so the caller must supply a matrix for each bone that a span names.
 */
#include "ui/character/character_skinning.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace varnel::ui {

namespace {

// Four vertices' values of one array; every operation is lane by lane, one
// single-precision operation per lane as the one-vertex form would do it.
using Lanes = float __attribute__((vector_size(16)));
constexpr std::size_t kLaneWidth = 4;
constexpr std::size_t kLaneGroups = kSkinBatch / kLaneWidth;

// One value of each vertex of a batch, read and written four at a time.
struct alignas(16) BatchArray {
    std::array<float, kSkinBatch> v{};
    // Group g covers elements 4g to 4g + 3, so g = 3 reads 12 to 15. Copying the bytes avoids
    // reading a float array through a pointer to another type.
    Lanes get(std::size_t g) const {
        Lanes l;
        std::memcpy(&l, v.data() + kLaneWidth * g, sizeof l);
        return l;
    }
    void put(std::size_t g, Lanes l) { std::memcpy(v.data() + kLaneWidth * g, &l, sizeof l); }
};

// The scratch of one batch, structure of arrays.
struct VertexBatch {
    std::array<BatchArray, 3> loaded{};
    std::array<BatchArray, 4> weight{};
    std::array<std::array<BatchArray, 4>, 4> slot{}; // [bone slot][component]
    // What skinBatch leaves for the callbacks. For normals the fourth component is not written.
    std::array<BatchArray, 4> blended{};
    std::size_t groups = 0; // lane groups in use
    std::size_t count = 0;  // vertices in use
};

// Selects the source arrays, the scale of the weights, whether translation counts and how many
// components are computed.
enum class Loading { Positions, Normals };

void loadBatch(const PartSkinInput& in, const SkinSpan& span, std::size_t first, std::size_t count, Loading what,
               VertexBatch& b) {
    b.count = count;
    // Rounded up, so 5 vertices take 2 groups and the last group is partly padding.
    b.groups = (count + kLaneWidth - 1) / kLaneWidth;
    // The second positions decide for normals as well, so normalsB must then cover the same
    // vertices.
    const bool blend = !in.positionsB.empty();
    float* x = b.loaded[0].v.data();
    float* y = b.loaded[1].v.data();
    float* z = b.loaded[2].v.data();
    if (what == Loading::Positions) {
        const auto* a = in.positionsA.data() + first;
        if (blend) {
            const auto* bb = in.positionsB.data() + first;
            const float wa = in.weightA, wb = in.weightB, scale = in.scale;
            for (std::size_t i = 0; i < count; ++i) {
                // The second set's term comes first and the scale last, an order that the rounded
                // result depends on. Values 100 and 200 with weights 0.75 and 0.25 and scale 0.5
                // give (50 + 75) * 0.5 = 62.5.
                x[i] = (static_cast<float>(bb[i][0]) * wb + static_cast<float>(a[i][0]) * wa) * scale;
                y[i] = (static_cast<float>(bb[i][1]) * wb + static_cast<float>(a[i][1]) * wa) * scale;
                z[i] = (static_cast<float>(bb[i][2]) * wb + static_cast<float>(a[i][2]) * wa) * scale;
            }
        } else {
            const float scale = in.scale;
            for (std::size_t i = 0; i < count; ++i) {
                x[i] = static_cast<float>(a[i][0]) * scale;
                y[i] = static_cast<float>(a[i][1]) * scale;
                z[i] = static_cast<float>(a[i][2]) * scale;
            }
        }
    } else {
        const auto* a = in.normalsA.data() + first;
        if (blend) {
            const auto* bb = in.normalsB.data() + first;
            const float wa = in.weightA, wb = in.weightB;
            for (std::size_t i = 0; i < count; ++i) {
                // Normals are floats already and do not take the position scale.
                x[i] = bb[i][0] * wb + a[i][0] * wa;
                y[i] = bb[i][1] * wb + a[i][1] * wa;
                z[i] = bb[i][2] * wb + a[i][2] * wa;
            }
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                x[i] = a[i][0];
                y[i] = a[i][1];
                z[i] = a[i][2];
            }
        }
    }
    // Weights past the weight count read as zero.
    std::size_t weighted = 0;
    // With 200 weights, a batch of 128 starting at vertex 128 has 72 weighted vertices, and the
    // other 56 get zeros.
    if (span.weights != 0 && first < in.weights.size()) weighted = std::min(count, in.weights.size() - first);
    // The offset is applied only when there is something to read, because first may lie beyond the
    // end of the weights, where even forming the pointer is undefined.
    const auto* w = in.weights.data() + (weighted != 0 ? first : 0);
    for (std::size_t k = 0; k < 4; ++k) {
        float* out = b.weight[k].v.data();
        // Positions keep the weights as 0 to 255, while normals scale them by about 1/255. If the
        // matrices' last column is 0, 0, 0, 1, a skinned position's w is therefore the sum of its
        // weights, 255 for 128 + 127, and x, y and z are larger by the same factor. A rigid span
        // has w = 1 instead.
        if (what == Loading::Positions)
            for (std::size_t i = 0; i < weighted; ++i) out[i] = static_cast<float>(w[i][k]);
        else
            for (std::size_t i = 0; i < weighted; ++i) out[i] = static_cast<float>(w[i][k]) * 0.003921569f;
        for (std::size_t i = weighted; i < b.groups * kLaneWidth; ++i) out[i] = 0.0f;
    }
    // The lanes past the last vertex hold zeros, never read back.
    for (std::size_t i = count; i < b.groups * kLaneWidth; ++i) x[i] = y[i] = z[i] = 0.0f;
}

// dst[j] = ((x M[0][j] + y M[1][j]) + z M[2][j]) + h M[3][j].
void transformBatch(const Matrix4& m, float h, std::size_t components, const VertexBatch& b,
                    std::array<BatchArray, 4>& dst) {
    for (std::size_t j = 0; j < components; ++j) {
        const float mx = m[j], my = m[4 + j], mz = m[8 + j];
        // h is the same for the whole batch, so this product can be taken once without changing
        // any vertex's result.
        const float hm = h * m[12 + j];
        for (std::size_t g = 0; g < b.groups; ++g)
            dst[j].put(g, ((b.loaded[0].get(g) * mx + b.loaded[1].get(g) * my) + b.loaded[2].get(g) * mz) + hm);
    }
}

void skinBatch(const SkinSpan& span, std::span<const Matrix4> matrices, float h, std::size_t components,
               VertexBatch& b) {
    // A rigid span uses its first bone alone, ignores the weights and writes straight to the
    // blended arrays.
    if (span.skinned == 0) {
        transformBatch(matrices[span.bones[0]], h, components, b, b.blended);
        return;
    }
    // Slots that name the same bone share one transform. Bones {5, 5, 7, 5} give sources {0, 0, 2,
    // 0} and two transforms instead of four. The search stops at the earliest match, which is a
    // slot that was itself transformed.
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
    // Shared transforms are still weighted and added slot by slot; summing the weights of equal
    // bones first could round differently.
    for (std::size_t j = 0; j < components; ++j)
        for (std::size_t g = 0; g < b.groups; ++g)
            b.blended[j].put(g, ((b.weight[0].get(g) * t0[j].get(g) + b.weight[1].get(g) * t1[j].get(g)) +
                                 b.weight[2].get(g) * t2[j].get(g)) +
                                    b.weight[3].get(g) * t3[j].get(g));
}

// The spans of a part one at a time, without a list of them.
template <class Each>
void eachSpan(std::span<const SkinGroupRecord> groups, std::uint32_t n, std::uint16_t defaultBone, Each&& each) {
    // Without groups there is one rigid span, even for n = 0, where its count is 0 and eachBatch
    // makes no batch of it.
    if (groups.empty()) {
        each(SkinSpan{0, n, {defaultBone, 0, 0, 0}, 0, 0});
        return;
    }
    std::uint64_t start = 0;
    for (const SkinGroupRecord& g : groups) {
        SkinSpan s;
        s.first = start;
        // Counts are cut to the vertices left: n = 10 with groups of 6 and 8 gives spans of 6 and
        // 4. Later groups still produce a span, with count 0. As start never passes n, the
        // subtraction cannot wrap.
        s.count = std::min<std::uint64_t>(n - start, g.count);
        // An empty slot becomes bone 0 and is transformed like any other, so matrix 0 must exist;
        // the slot's weight still counts.
        for (std::size_t k = 0; k < 4; ++k) s.bones[k] = g.bones[k] < 0 ? 0 : static_cast<std::uint16_t>(g.bones[k]);
        s.skinned = 1;
        s.weights = 1;
        each(s);
        start += s.count;
    }
    // The remaining vertices are skinned with zero weights, so with finite matrices their blended
    // components are all zero, w included.
    if (start < n) each(SkinSpan{start, n - start, {0, 0, 0, 0}, 1, 0});
}

// Every batch of every span: load, skin, then hand the batch on.
template <class Each>
void eachBatch(const PartSkinInput& in, std::span<const Matrix4> matrices, Loading what, Each&& each) {
    VertexBatch b;
    // h multiplies the matrix's translation row: positions take it, normals must not.
    const float h = what == Loading::Positions ? 1.0f : 0.0f;
    const std::size_t components = what == Loading::Positions ? 4 : 3;
    eachSpan(in.skinGroups, static_cast<std::uint32_t>(in.positionsA.size()),
             static_cast<std::uint16_t>(in.defaultBone), [&](const SkinSpan& span) {
                 // Batches restart at each span, since a batch has a single set of bones. A span
                 // of 300 vertices from 10 gives batches at 10, 138 and 266, the last with 44
                 // vertices.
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
    // The negated test also catches NaN, which fails every ordered comparison. Converting an
    // out-of-range float to an integer is undefined in C++, so such values must not reach the
    // cast.
    if (!(std::fabs(m) < 2147483648.0f))
        return std::signbit(m) ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(m);
}

Lanes lanesOf(float v) { return Lanes{v, v, v, v}; }

} // namespace

void appendSkinSpans(std::span<const SkinGroupRecord> groups, std::uint32_t n, std::uint16_t defaultBone,
                     std::vector<SkinSpan>& spans) {
    // Spans are added behind those already in the list, and their first vertex counts from the
    // start of this part.
    eachSpan(groups, n, defaultBone, [&](const SkinSpan& s) { spans.push_back(s); });
}

void skinPositions(const PartSkinInput& in, std::span<const Matrix4> matrices, std::vector<std::array<float, 4>>& out) {
    // Resizing keeps old elements, but the spans cover 0 to n without gaps, so each one is
    // overwritten.
    out.resize(in.positionsA.size());
    eachBatch(in, matrices, Loading::Positions, [&](const VertexBatch& b, std::size_t first) {
        const float* x = b.blended[0].v.data();
        const float* y = b.blended[1].v.data();
        const float* z = b.blended[2].v.data();
        const float* w = b.blended[3].v.data();
        auto* o = out.data() + first;
        // Stopping at count keeps the padding lanes out of the result and the writes within out.
        for (std::size_t i = 0; i < b.count; ++i) o[i] = {x[i], y[i], z[i], w[i]};
    });
}

void lightVertices(const PartSkinInput& in, std::span<const Matrix4> matrices, const Matrix4& l,
                   std::vector<std::array<std::int32_t, 4>>& out) {
    // The size comes from the positions although normals are read, so normalsA must hold at least
    // as many entries.
    out.resize(in.positionsA.size());
    std::array<BatchArray, 4> value{};
    std::array<BatchArray, 3> intensity{};
    eachBatch(in, matrices, Loading::Normals, [&](const VertexBatch& b, std::size_t first) {
        const Lanes zero = lanesOf(0.0f);
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t g = 0; g < b.groups; ++g) {
                const Lanes m = b.blended[c].get(g);
                // Negative components count as no light and the others are squared. NaN fails the
                // comparison and becomes zero too.
                intensity[c].put(g, m > zero ? m * m : zero);
            }
        for (std::size_t c = 0; c < 4; ++c) {
            const float l0 = l[c], l1 = l[4 + c], l2 = l[8 + c];
            const float l3 = 1.0f * l[12 + c];
            for (std::size_t g = 0; g < b.groups; ++g) {
                // The three intensities weight rows 0 to 2 of l, and row 3 is added whatever they
                // are; c picks the output channel.
                const Lanes v = ((intensity[0].get(g) * l0 + intensity[1].get(g) * l1) + intensity[2].get(g) * l2) + l3;
                Lanes m;
                if (c < 3) {
                    // Colour channels are scaled and clamped before conversion, which drops the
                    // fraction: 0.5 gives 127.5 and is stored as 127.
                    m = v * 255.0f;
                    m = m > zero ? m : zero;
                    const Lanes top = lanesOf(255.0f);
                    m = m < top ? m : top;
                } else {
                    // The fourth channel has a lower bound of 255 and no upper one. A value of
                    // 0.05 gives 102.4 and is raised to 255, 0.5 gives 1024, and 1048576 reaches
                    // 2^31 and is saturated below.
                    m = v * 2048.0f;
                    const Lanes floor = lanesOf(255.0f);
                    m = m > floor ? m : floor;
                }
                value[c].put(g, m);
            }
        }
        // The first three lie in 0..255 and convert exactly; the fourth may
        // be past the words' range.
        const float* r = value[0].v.data();
        const float* gr = value[1].v.data();
        const float* bl = value[2].v.data();
        const float* a = value[3].v.data();
        auto* o = out.data() + first;
        for (std::size_t i = 0; i < b.count; ++i)
            o[i] = {static_cast<std::int32_t>(r[i]), static_cast<std::int32_t>(gr[i]), static_cast<std::int32_t>(bl[i]),
                    saturatedWord(a[i])};
    });
}

void reflectionCoordinates(const PartSkinInput& in, std::span<const Matrix4> matrices, float halfWidth,
                           float halfHeight, std::vector<std::array<float, 2>>& out) {
    out.resize(in.positionsA.size());
    eachBatch(in, matrices, Loading::Normals, [&](const VertexBatch& b, std::size_t first) {
        const float* x = b.blended[0].v.data();
        const float* y = b.blended[1].v.data();
        auto* o = out.data() + first;
        // Maps -1 to 1 onto 0 to twice the half size: x = 0.5 with a half width of 64 gives 96.
        // The blended normal is neither normalised nor clamped, so coordinates can fall outside
        // that range.
        for (std::size_t i = 0; i < b.count; ++i) o[i] = {(x[i] + 1.0f) * halfWidth, (y[i] + 1.0f) * halfHeight};
    });
}

} // namespace varnel::ui
