// The character's skinning kernel "character-skin" on the CPU device
// (render/execute/character_skin.hpp says what it computes).

#include "core/contract.hpp"
#include "render/execute/character_skin.hpp"
#include "rhi/cpu/kernels.hpp"
#include "shaders/groups.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace varnel::shaders::skin {

namespace {

using namespace render;
using namespace render::skin;

// ---- the "character-skin" kernel ---------------------------------------------
//
// One thread group skins 64 vertices of one job's part in the order of the
// processor's skinning: load (blend and scale), transform by one or four
// bones, blend by the weights, light, reflect, and write the row {x, y, z
// over w, 0, colour x 2^-7, u, v}. The group reads its vertices' words in a
// few runs of words and writes its rows in one; each vertex's arithmetic is
// the processor's, one vertex at a time.

struct SkinReader {
    SkinReader(const rhi::cpu::KernelContext& context, std::uint32_t first) : k(context), base(first) {
        loaded.fill(false);
    }
    const rhi::cpu::KernelContext& k;
    std::uint32_t base;
    // The group's matrices, each read from the heap on its first use (the
    // entries not yet read are left unset).
    mutable std::array<std::array<float, 16>, 4 * kSkinMatrices + 1> matrices;
    mutable std::array<bool, 4 * kSkinMatrices> loaded;
    std::uint32_t word(std::uint32_t view, std::uint64_t byteOffset) const {
        return k.heapWord(base + view, byteOffset);
    }
    void words(std::uint32_t view, std::uint64_t byteOffset, std::uint32_t count, std::uint32_t* out) const {
        k.heapWords(base + view, byteOffset, count, out);
    }
    // Matrix `index`'s sixteen floats; an index past the lists reads zeros.
    const float* matrix(std::uint32_t index) const {
        if (index >= 4 * kSkinMatrices) {
            matrices[4 * kSkinMatrices].fill(0.0f);
            return matrices[4 * kSkinMatrices].data();
        }
        if (!loaded[index]) {
            std::uint32_t w[16];
            words(5, std::uint64_t{index} * 64, 16, w);
            for (std::uint32_t i = 0; i < 16; ++i) matrices[index][i] = floatOf(w[i]);
            loaded[index] = true;
        }
        return matrices[index].data();
    }
    // The two words of triples first + i (indices wrapping as u32 sums do)
    // for i below count, into out.
    void triples(std::uint32_t view, std::uint32_t first, std::uint32_t count, std::uint32_t* out) const {
        if (std::uint64_t{first} + count <= (std::uint64_t{1} << 32)) {
            words(view, std::uint64_t{first} * 8, 2 * count, out);
            return;
        }
        for (std::uint32_t i = 0; i < count; ++i) words(view, std::uint64_t{first + i} * 8, 2, out + 2 * i);
    }
};

std::array<float, 3> tripleOf(const std::uint32_t* w) {
    return {static_cast<float>(static_cast<std::int16_t>(w[0] & 0xFFFFu)),
            static_cast<float>(static_cast<std::int16_t>(w[0] >> 16)),
            static_cast<float>(static_cast<std::int16_t>(w[1] & 0xFFFFu))};
}

// A run of vertices as the group uses it: its bones' matrices in the
// position, light and reflection lists, and for each slot the first slot of
// the same bone.
struct RunMatrices {
    bool ready = false;
    bool skinned = false;
    bool weighted = false;
    std::array<std::uint32_t, 4> same{};
    std::array<std::array<const float*, 4>, 3> lists{};
};

RunMatrices runMatrices(const SkinReader& r, const std::uint32_t* job, const std::uint32_t* runWords, bool lit,
                        bool reflective) {
    RunMatrices m;
    m.ready = true;
    const std::array<std::uint32_t, 4> bones = {runWords[2] & 0xFFFFu, runWords[2] >> 16, runWords[3] & 0xFFFFu,
                                                runWords[3] >> 16};
    m.skinned = (runWords[4] & 1u) != 0;
    m.weighted = (runWords[4] & 2u) != 0;
    const bool wanted[3] = {true, lit, reflective};
    for (std::uint32_t s = 0; s < 4; ++s) {
        m.same[s] = s;
        for (std::uint32_t e = 0; e < s; ++e)
            if (bones[e] == bones[s]) {
                m.same[s] = e;
                break;
            }
    }
    for (std::uint32_t list = 0; list < 3; ++list) {
        if (!wanted[list]) continue;
        for (std::uint32_t s = 0; s < (m.skinned ? 4u : 1u); ++s)
            if (m.same[s] == s) m.lists[list][s] = r.matrix(job[10 + list] + bones[s]);
    }
    return m;
}

// A stretch of the group's vertices, one array a component (structure of
// arrays) read and written four vertices at a time; every operation is lane
// by lane, one single-precision operation per lane as one vertex at a time
// would do it.
using SkinQuad = float __attribute__((vector_size(16)));
constexpr std::uint32_t kSkinQuads = kSkinGroupVertices / 4;

SkinQuad quadOf(float x) { return SkinQuad{x, x, x, x}; }

struct alignas(16) SkinArray {
    std::array<float, kSkinGroupVertices> v{};
    SkinQuad get(std::uint32_t q) const {
        SkinQuad l;
        std::memcpy(&l, v.data() + 4 * q, sizeof l);
        return l;
    }
    void put(std::uint32_t q, SkinQuad l) { std::memcpy(v.data() + 4 * q, &l, sizeof l); }
};
using SkinLanes = std::array<SkinArray, 4>;

// Each vertex (x, y, z) by the matrix: component j = ((x M[0][j] + y M[1][j])
// + z M[2][j]) + h M[3][j], the last product formed once.
void transformLanes(const float* m, const SkinLanes& v, float h, std::uint32_t components, std::uint32_t quads,
                    SkinLanes& out) {
    for (std::uint32_t j = 0; j < components; ++j) {
        const SkinQuad m0 = quadOf(m[j]), m1 = quadOf(m[4 + j]), m2 = quadOf(m[8 + j]), hm = quadOf(h * m[12 + j]);
        for (std::uint32_t q = 0; q < quads; ++q)
            out[j].put(q, ((v[0].get(q) * m0 + v[1].get(q) * m1) + v[2].get(q) * m2) + hm);
    }
}

// The vectors through the stretch's run: four bones blended by the weights
// ((W0 T0 + W1 T1) + W2 T2) + W3 T3, a repeated bone transformed once; or
// the first bone alone.
void throughRunLanes(const RunMatrices& m, std::uint32_t list, const SkinLanes& weights, const SkinLanes& v, float h,
                     std::uint32_t components, std::uint32_t quads, std::array<SkinLanes, 4>& t, SkinLanes& out) {
    const auto& x = m.lists[list];
    if (!m.skinned) {
        transformLanes(x[0], v, h, components, quads, out);
        return;
    }
    for (std::uint32_t s = 0; s < 4; ++s)
        if (m.same[s] == s) transformLanes(x[s], v, h, components, quads, t[s]);
    const SkinLanes &t0 = t[m.same[0]], &t1 = t[m.same[1]], &t2 = t[m.same[2]], &t3 = t[m.same[3]];
    for (std::uint32_t j = 0; j < components; ++j)
        for (std::uint32_t q = 0; q < quads; ++q)
            out[j].put(q, ((weights[0].get(q) * t0[j].get(q) + weights[1].get(q) * t1[j].get(q)) +
                           weights[2].get(q) * t2[j].get(q)) +
                              weights[3].get(q) * t3[j].get(q));
}

std::int32_t saturatingInt(float m) {
    if (!(std::fabs(m) < 2147483648.0f))
        return std::signbit(m) ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(m);
}

void skinGroup(const rhi::cpu::KernelContext& k, std::uint32_t group, std::uint32_t, std::uint32_t) {
    const SkinReader r(k, k.constant(0, 0));
    std::uint32_t place[2];
    r.words(6, std::uint64_t{group} * 8, 2, place);
    const std::uint32_t jobIndex = place[0], firstVertex = place[1];
    std::uint32_t job[24];
    r.words(4, std::uint64_t{jobIndex} * kJobBytes, 24, job);
    const std::uint32_t flags = job[9];
    const bool blended = (flags & 1u) != 0, lit = (flags & 4u) != 0, reflective = (flags & 8u) != 0;
    const float weightA = floatOf(job[14]), weightB = floatOf(job[15]), scale = floatOf(job[16]);
    const std::uint32_t end = std::min(job[8], firstVertex + kSkinGroupVertices);
    if (end <= firstVertex) return;
    const std::uint32_t count = end - firstVertex;
    // A job's few runs are read once for the group; the tints once too.
    constexpr std::uint32_t kHeldRuns = 16;
    std::uint32_t heldRuns[kHeldRuns][5];
    const std::uint32_t runCount = job[7] <= kHeldRuns && job[6] + job[7] >= job[6] ? job[7] : 0;
    if (runCount != 0) r.words(3, std::uint64_t{job[6]} * 20, 5 * runCount, &heldRuns[0][0]);
    std::array<RunMatrices, kHeldRuns> held{};
    float tints[4][4] = {};
    if (lit) {
        std::uint32_t w[16];
        r.words(5, kMatrixListBytes * 4, 16, w);
        for (std::uint32_t t = 0; t < 4; ++t)
            for (std::uint32_t c = 0; c < 4; ++c) tints[t][c] = floatOf(w[t * 4 + c]);
    }

    // The vertices' runs, then their words.
    std::array<std::int32_t, kSkinGroupVertices> runOf{};
    std::uint32_t ownRuns[kSkinGroupVertices][5]; // the runs of vertices past the held ones, as read
    bool anyWeights = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t v = firstVertex + i;
        std::uint32_t runWords[5] = {0, 0, 0, 0, 0};
        runOf[i] = -1;
        if (runCount == job[7]) {
            for (std::uint32_t h = 0; h < runCount; ++h)
                if (v >= heldRuns[h][0] && v - heldRuns[h][0] < heldRuns[h][1]) {
                    runOf[i] = static_cast<std::int32_t>(h);
                    std::memcpy(runWords, heldRuns[h], sizeof runWords);
                    break;
                }
        } else {
            for (std::uint32_t run = job[6]; run < job[6] + job[7]; ++run) {
                std::uint32_t words[5];
                r.words(3, std::uint64_t{run} * 20, 5, words);
                if (v >= words[0] && v - words[0] < words[1]) {
                    std::memcpy(runWords, words, sizeof runWords);
                    break;
                }
            }
        }
        if (runOf[i] >= 0) {
            RunMatrices& m = held[static_cast<std::size_t>(runOf[i])];
            if (!m.ready) m = runMatrices(r, job, runWords, lit, reflective);
        } else {
            std::memcpy(ownRuns[i], runWords, sizeof runWords);
        }
        anyWeights = anyWeights || ((runWords[4] & 2u) != 0 && v < job[5]);
    }
    std::uint32_t positionsA[2 * kSkinGroupVertices], positionsB[2 * kSkinGroupVertices];
    std::uint32_t normalsA[2 * kSkinGroupVertices], normalsB[2 * kSkinGroupVertices];
    std::uint32_t weightWords[kSkinGroupVertices] = {};
    r.triples(0, job[0] + firstVertex, count, positionsA);
    r.triples(1, job[0] + firstVertex, count, normalsA);
    if (blended) {
        r.triples(0, job[1] + firstVertex, count, positionsB);
        r.triples(1, job[1] + firstVertex, count, normalsB);
    }
    if (anyWeights) r.words(2, (std::uint64_t{job[4]} + firstVertex) * 4, count, weightWords);

    std::uint32_t rows[10 * kSkinGroupVertices] = {};
    // Stretches of vertices of one run and one use of the weights; the lanes
    // past a stretch's end compute what nobody reads.
    SkinLanes raw, unit, position, normal, out;
    std::array<SkinLanes, 4> slots;
    for (std::uint32_t first = 0; first < count;) {
        const std::int32_t run = runOf[first];
        RunMatrices ownMatrices;
        if (run < 0) ownMatrices = runMatrices(r, job, ownRuns[first], lit, reflective);
        const RunMatrices& m = run >= 0 ? held[static_cast<std::size_t>(run)] : ownMatrices;
        const bool weighted = m.weighted && firstVertex + first < job[5];
        std::uint32_t last = first + 1;
        while (last < count && run >= 0 && runOf[last] == run &&
               (m.weighted && firstVertex + last < job[5]) == weighted)
            ++last;
        const std::uint32_t n = last - first, quads = (n + 3) / 4;

        for (std::uint32_t b = 0; b < 4; ++b) {
            for (std::uint32_t i = 0; i < n; ++i)
                raw[b].v[i] = weighted ? static_cast<float>((weightWords[first + i] >> (8 * b)) & 0xFFu) : 0.0f;
            for (std::uint32_t q = 0; q < quads; ++q) unit[b].put(q, raw[b].get(q) * quadOf(0.003921569f));
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::array<float, 3> pa = tripleOf(positionsA + 2 * (first + i));
            const std::array<float, 3> na = tripleOf(normalsA + 2 * (first + i));
            for (std::uint32_t c = 0; c < 3; ++c) {
                position[c].v[i] = pa[c];
                normal[c].v[i] = na[c];
            }
        }
        for (std::uint32_t c = 0; c < 3; ++c)
            for (std::uint32_t q = 0; q < quads; ++q) normal[c].put(q, normal[c].get(q) * quadOf(0.00024414063f));
        if (blended) {
            SkinLanes otherPosition, otherNormal;
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::array<float, 3> pb = tripleOf(positionsB + 2 * (first + i));
                const std::array<float, 3> nb = tripleOf(normalsB + 2 * (first + i));
                for (std::uint32_t c = 0; c < 3; ++c) {
                    otherPosition[c].v[i] = pb[c];
                    otherNormal[c].v[i] = nb[c];
                }
            }
            const SkinQuad wa = quadOf(weightA), wb = quadOf(weightB), sc = quadOf(scale);
            for (std::uint32_t c = 0; c < 3; ++c)
                for (std::uint32_t q = 0; q < quads; ++q) {
                    position[c].put(q, (otherPosition[c].get(q) * wb + position[c].get(q) * wa) * sc);
                    normal[c].put(q, otherNormal[c].get(q) * quadOf(0.00024414063f) * wb + normal[c].get(q) * wa);
                }
        } else {
            for (std::uint32_t c = 0; c < 3; ++c)
                for (std::uint32_t q = 0; q < quads; ++q) position[c].put(q, position[c].get(q) * quadOf(scale));
        }

        std::uint32_t* row = rows + 10 * first;
        throughRunLanes(m, 0, raw, position, 1.0f, 4, quads, slots, out);
        for (std::uint32_t q = 0; q < quads; ++q) {
            const SkinQuad inverse = quadOf(1.0f) / out[3].get(q);
            for (std::uint32_t c = 0; c < 3; ++c) out[c].put(q, out[c].get(q) * inverse);
        }
        for (std::uint32_t i = 0; i < n; ++i)
            for (std::uint32_t c = 0; c < 3; ++c) row[10 * i + c] = bitsOf(out[c].v[i]);
        if (lit) {
            throughRunLanes(m, 1, unit, normal, 0.0f, 3, quads, slots, out);
            const SkinQuad zero = quadOf(0.0f), full = quadOf(255.0f);
            for (std::uint32_t q = 0; q < quads; ++q) {
                SkinQuad intensity[3];
                for (std::uint32_t c = 0; c < 3; ++c) {
                    const SkinQuad e = out[c].get(q);
                    intensity[c] = e > zero ? e * e : zero;
                }
                for (std::uint32_t c = 0; c < 4; ++c) {
                    const SkinQuad value = ((intensity[0] * quadOf(tints[0][c]) + intensity[1] * quadOf(tints[1][c])) +
                                            intensity[2] * quadOf(tints[2][c])) +
                                           quadOf(1.0f * tints[3][c]);
                    SkinQuad mc;
                    if (c < 3) {
                        mc = quadOf(255.0f) * value;
                        mc = mc > zero ? mc : zero;
                        mc = mc < full ? mc : full;
                    } else {
                        mc = quadOf(2048.0f) * value;
                        mc = mc > full ? mc : full;
                    }
                    slots[0][c].put(q, mc);
                }
            }
            for (std::uint32_t i = 0; i < n; ++i)
                for (std::uint32_t c = 0; c < 4; ++c)
                    row[10 * i + 4 + c] = bitsOf(static_cast<float>(saturatingInt(slots[0][c].v[i])) * 0.0078125f);
        }
        if (reflective) {
            throughRunLanes(m, 2, unit, normal, 0.0f, 2, quads, slots, out);
            const SkinQuad one = quadOf(1.0f), halfWidth = quadOf(floatOf(job[17])),
                           halfHeight = quadOf(floatOf(job[18]));
            const SkinQuad scaleU = quadOf(floatOf(job[19])), scaleV = quadOf(floatOf(job[20]));
            for (std::uint32_t q = 0; q < quads; ++q) {
                out[0].put(q, ((out[0].get(q) + one) * halfWidth) * scaleU);
                out[1].put(q, ((out[1].get(q) + one) * halfHeight) * scaleV);
            }
            for (std::uint32_t i = 0; i < n; ++i) {
                row[10 * i + 8] = bitsOf(out[0].v[i]);
                row[10 * i + 9] = bitsOf(out[1].v[i]);
            }
        }
        first = last;
    }
    k.heapStoreWords(r.base + 7, (std::uint64_t{job[13]} + firstVertex) * kRowBytes, rows, 10 * count);
}

} // namespace

} // namespace varnel::shaders::skin

namespace varnel::shaders {

void registerSkinKernel() {
    using namespace skin;
    rhi::cpu::KernelInfo info;
    info.name = "character-skin";
    info.stage = rhi::cpu::Stage::Compute;
    info.compute = skinGroup;
    info.flags = rhi::cpu::KernelWritesStorage;
    rhi::cpu::registerKernels({&info, 1});
}

} // namespace varnel::shaders
