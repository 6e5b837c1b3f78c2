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
// One thread group skins 64 vertices of one job's part, one vertex at a
// time, in the order of the processor's skinning: load (blend and scale),
// transform by one or four bones, blend by the weights, light, reflect, and
// write the row {x, y, z over w, 0, colour x 2^-7, u, v}.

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
    // Matrix `index`'s sixteen floats; an index past the lists reads zeros.
    const float* matrix(std::uint32_t index) const {
        if (index >= 4 * kSkinMatrices) {
            matrices[4 * kSkinMatrices].fill(0.0f);
            return matrices[4 * kSkinMatrices].data();
        }
        if (!loaded[index]) {
            for (std::uint32_t w = 0; w < 16; ++w)
                matrices[index][w] = floatOf(word(5, std::uint64_t{index} * 64 + w * 4));
            loaded[index] = true;
        }
        return matrices[index].data();
    }
    std::array<float, 3> triple(std::uint32_t view, std::uint32_t index) const {
        const std::uint32_t a = word(view, std::uint64_t{index} * 8), b = word(view, std::uint64_t{index} * 8 + 4);
        return {static_cast<float>(static_cast<std::int16_t>(a & 0xFFFFu)),
                static_cast<float>(static_cast<std::int16_t>(a >> 16)),
                static_cast<float>(static_cast<std::int16_t>(b & 0xFFFFu))};
    }
};

std::array<float, 4> transformBy(const SkinReader& r, std::uint32_t m, const std::array<float, 3>& v, float h) {
    const float* x = r.matrix(m);
    std::array<float, 4> out{};
    for (std::uint32_t j = 0; j < 4; ++j) out[j] = ((v[0] * x[j] + v[1] * x[4 + j]) + v[2] * x[8 + j]) + h * x[12 + j];
    return out;
}

// The vector through the vertex's run: four bones blended by the weights, or
// the first bone alone.
std::array<float, 4> throughRun(const SkinReader& r, std::uint32_t matrixBase,
                                const std::array<std::uint32_t, 4>& bones, bool skinned,
                                const std::array<float, 4>& weights, const std::array<float, 3>& v, float h) {
    if (!skinned) return transformBy(r, matrixBase + bones[0], v, h);
    std::array<std::array<float, 4>, 4> t{};
    for (std::uint32_t s = 0; s < 4; ++s) {
        std::uint32_t same = s;
        for (std::uint32_t e = 0; e < s; ++e)
            if (bones[e] == bones[s]) {
                same = e;
                break;
            }
        t[s] = same != s ? t[same] : transformBy(r, matrixBase + bones[s], v, h);
    }
    std::array<float, 4> out{};
    for (std::uint32_t j = 0; j < 4; ++j)
        out[j] = ((weights[0] * t[0][j] + weights[1] * t[1][j]) + weights[2] * t[2][j]) + weights[3] * t[3][j];
    return out;
}

std::int32_t saturatingInt(float m) {
    if (!(std::fabs(m) < 2147483648.0f))
        return std::signbit(m) ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(m);
}

void skinGroup(const rhi::cpu::KernelContext& k, std::uint32_t group, std::uint32_t, std::uint32_t) {
    const SkinReader r(k, k.constant(0, 0));
    const std::uint32_t jobIndex = r.word(6, std::uint64_t{group} * 8);
    const std::uint32_t firstVertex = r.word(6, std::uint64_t{group} * 8 + 4);
    std::uint32_t job[24];
    for (std::uint32_t w = 0; w < 24; ++w) job[w] = r.word(4, std::uint64_t{jobIndex} * kJobBytes + 4 * w);
    const std::uint32_t flags = job[9];
    const bool blended = (flags & 1u) != 0, lit = (flags & 4u) != 0, reflective = (flags & 8u) != 0;
    const float weightA = floatOf(job[14]), weightB = floatOf(job[15]), scale = floatOf(job[16]);
    const std::uint32_t end = std::min(job[8], firstVertex + kSkinGroupVertices);
    // A job's few runs are read once for the group; the tints once too.
    constexpr std::uint32_t kHeldRuns = 16;
    std::uint32_t heldRuns[kHeldRuns][5];
    const std::uint32_t runCount = job[7] <= kHeldRuns && job[6] + job[7] >= job[6] ? job[7] : 0;
    for (std::uint32_t i = 0; i < runCount; ++i)
        for (std::uint32_t w = 0; w < 5; ++w) heldRuns[i][w] = r.word(3, (std::uint64_t{job[6]} + i) * 20 + 4 * w);
    float tints[4][4] = {};
    if (lit)
        for (std::uint32_t t = 0; t < 4; ++t)
            for (std::uint32_t c = 0; c < 4; ++c)
                tints[t][c] = floatOf(r.word(5, kMatrixListBytes * 4 + t * 16 + c * 4));
    for (std::uint32_t v = firstVertex; v < end; ++v) {
        // The vertex's run: the first that holds it.
        std::uint32_t runWords[5] = {0, 0, 0, 0, 0};
        if (runCount == job[7]) {
            for (std::uint32_t i = 0; i < runCount; ++i)
                if (v >= heldRuns[i][0] && v - heldRuns[i][0] < heldRuns[i][1]) {
                    std::memcpy(runWords, heldRuns[i], sizeof runWords);
                    break;
                }
        } else {
            for (std::uint32_t run = job[6]; run < job[6] + job[7]; ++run) {
                const std::uint32_t first = r.word(3, std::uint64_t{run} * 20);
                const std::uint32_t count = r.word(3, std::uint64_t{run} * 20 + 4);
                if (v >= first && v - first < count) {
                    for (std::uint32_t w = 0; w < 5; ++w) runWords[w] = r.word(3, std::uint64_t{run} * 20 + 4 * w);
                    break;
                }
            }
        }
        const std::array<std::uint32_t, 4> bones = {runWords[2] & 0xFFFFu, runWords[2] >> 16, runWords[3] & 0xFFFFu,
                                                    runWords[3] >> 16};
        const bool skinned = (runWords[4] & 1u) != 0;
        std::array<float, 4> raw{};
        if ((runWords[4] & 2u) != 0 && v < job[5]) {
            const std::uint32_t w = r.word(2, (std::uint64_t{job[4]} + v) * 4);
            for (std::uint32_t b = 0; b < 4; ++b) raw[b] = static_cast<float>((w >> (8 * b)) & 0xFFu);
        }
        std::array<float, 4> unit{};
        for (std::uint32_t b = 0; b < 4; ++b) unit[b] = raw[b] * 0.003921569f;

        const std::array<float, 3> a = r.triple(0, job[0] + v);
        std::array<float, 3> position{};
        if (blended) {
            const std::array<float, 3> b = r.triple(0, job[1] + v);
            for (std::uint32_t c = 0; c < 3; ++c) position[c] = (b[c] * weightB + a[c] * weightA) * scale;
        } else {
            for (std::uint32_t c = 0; c < 3; ++c) position[c] = a[c] * scale;
        }
        std::array<float, 3> normal = r.triple(1, job[0] + v);
        for (float& c : normal) c = c * 0.00024414063f;
        if (blended) {
            std::array<float, 3> nb = r.triple(1, job[1] + v);
            for (std::uint32_t c = 0; c < 3; ++c) normal[c] = nb[c] * 0.00024414063f * weightB + normal[c] * weightA;
        }

        std::uint32_t row[10] = {};
        const std::array<float, 4> p = throughRun(r, job[10], bones, skinned, raw, position, 1.0f);
        const float inverse = 1.0f / p[3];
        row[0] = bitsOf(p[0] * inverse);
        row[1] = bitsOf(p[1] * inverse);
        row[2] = bitsOf(p[2] * inverse);
        if (lit) {
            const std::array<float, 4> n = throughRun(r, job[11], bones, skinned, unit, normal, 0.0f);
            float intensity[3];
            for (std::uint32_t c = 0; c < 3; ++c) intensity[c] = n[c] > 0.0f ? n[c] * n[c] : 0.0f;
            for (std::uint32_t c = 0; c < 4; ++c) {
                const auto tint = [&](std::uint32_t t) { return tints[t][c]; };
                const float value =
                    ((intensity[0] * tint(0) + intensity[1] * tint(1)) + intensity[2] * tint(2)) + 1.0f * tint(3);
                float m;
                if (c < 3) {
                    m = 255.0f * value;
                    m = m > 0.0f ? m : 0.0f;
                    m = m < 255.0f ? m : 255.0f;
                } else {
                    m = 2048.0f * value;
                    m = m > 255.0f ? m : 255.0f;
                }
                row[4 + c] = bitsOf(static_cast<float>(saturatingInt(m)) * 0.0078125f);
            }
        }
        if (reflective) {
            const std::array<float, 4> n = throughRun(r, job[12], bones, skinned, unit, normal, 0.0f);
            const float u = (n[0] + 1.0f) * floatOf(job[17]);
            const float w = (n[1] + 1.0f) * floatOf(job[18]);
            row[8] = bitsOf(u * floatOf(job[19]));
            row[9] = bitsOf(w * floatOf(job[20]));
        }
        k.heapStoreWords(r.base + 7, (std::uint64_t{job[13]} + v) * kRowBytes, row, 10);
    }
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
