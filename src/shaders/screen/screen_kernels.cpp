// The 2D screens' kernels "screen-vs" and "screen-ps" on the CPU device
// (render/screen_pass/screen_pass.hpp says what they draw).

#include "render/screen_pass/screen_pass.hpp"
#include "rhi/cpu/kernels.hpp"
#include "shaders/groups.hpp"

#include <cmath>
#include <cstring>

namespace varnel::shaders::screen {

namespace {

using namespace render;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

// Varyings: s, t, q, r, g, b, a, slot, flags.
constexpr std::uint32_t kVaryings = 9;
constexpr std::uint32_t kCornerOf[6] = {0, 1, 2, 2, 1, 3};

float wordFloat(std::uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

void screenVertex(const KernelContext& k, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    const std::uint64_t quad = k.constant(0, 1) + in.instanceId;
    const float scale = k.constantFloat(0, 2), w = k.constantFloat(0, 3), h = k.constantFloat(0, 4);
    const std::uint64_t base = quad * kScreenQuadBytes;
    const std::uint64_t corner = base + 48u * kCornerOf[in.vertexId % 6];
    const auto f = [&](std::uint64_t at) { return wordFloat(k.readWord(0, at)); };
    const float x = f(corner), y = f(corner + 4);
    out.position[0] = scale * x / w * 2.0f - 1.0f;
    out.position[1] = 1.0f - scale * y / h * 2.0f;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
    out.varyings[0] = f(corner + 8);
    out.varyings[1] = f(corner + 12);
    out.varyings[2] = f(corner + 16);
    for (std::uint32_t c = 0; c < 4; ++c) out.varyings[3 + c] = f(corner + 32 + 4 * c);
    out.varyings[7] = static_cast<float>(static_cast<std::int32_t>(k.readWord(0, base + 192)));
    out.varyings[8] = static_cast<float>(k.readWord(0, base + 196));
}

float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// std::lround (halves away from zero) without the library call where the
// value is well inside an int: the truncation's remainder is exact there.
std::int32_t roundToInt(float v) {
    if (!(std::fabs(v) < 1073741824.0f)) return static_cast<std::int32_t>(std::lround(v)); // NaN too
    auto i = static_cast<std::int32_t>(v);
    const float rest = v - static_cast<float>(i);
    if (rest >= 0.5f) ++i;
    if (rest <= -0.5f) --i;
    return i;
}

// The slot and flags are the quad's own, so one run of pixels (of one
// triangle) shares them and its texels are fetched in one call. Every lane
// of the batch is worked (lanes past the run hold the varyings' planes
// carried on and are never written out): loops of fixed length, each test
// of the quad's made once for the run.
void screenPixel(const KernelContext& k, PixelBatch& b) {
    constexpr std::uint32_t n = rhi::cpu::kPixelBatch;
    const std::uint32_t first = k.constant(0, 0);
    if (b.count == 0) return;
    const std::int32_t slot = roundToInt(b.varyings[7][0]);
    const std::uint32_t flags = static_cast<std::uint32_t>(roundToInt(b.varyings[8][0]));
    float* const out[4] = {b.colour[0][0], b.colour[0][1], b.colour[0][2], b.colour[0][3]};
    if (slot >= 0) {
        float u[n], v[n], texel[4][n];
        for (std::uint32_t j = 0; j < n; ++j) {
            const float q = b.varyings[2][j];
            u[j] = b.varyings[0][j] / q;
            v[j] = b.varyings[1][j] / q;
        }
        const std::uint32_t sampler = ((flags & 1u) != 0 ? 2u : 0u) + ((flags & 2u) != 0 ? 1u : 0u);
        k.sampleLevels(sampler, first + static_cast<std::uint32_t>(slot), u, v, 0.0f, n, texel);
        if (slot == 1)
            for (std::uint32_t j = 0; j < n; ++j) texel[3][j] = 1.0f;
        // Into a local first: the batch's colours might overlap its varyings
        // for all the compiler knows, which keeps the loop one lane a step.
        float colour[4][n];
        for (std::uint32_t c = 0; c < 4; ++c)
            for (std::uint32_t j = 0; j < n; ++j) colour[c][j] = texel[c][j] * b.varyings[3 + c][j];
        std::memcpy(b.colour[0], colour, sizeof colour);
    } else {
        for (std::uint32_t c = 0; c < 4; ++c) std::memcpy(out[c], b.varyings[3 + c], sizeof(float) * n);
    }
    if ((flags & 4u) != 0) {
        for (std::uint32_t j = 0; j < n; ++j) {
            const float a = out[3][j];
            out[0][j] = out[1][j] = out[2][j] = clamp01(a - 1.0f);
            out[3][j] = clamp01(a);
        }
    }
}

} // namespace

} // namespace varnel::shaders::screen

namespace varnel::shaders {

void registerScreenKernels() {
    using namespace screen;
    using rhi::cpu::KernelInfo;
    using rhi::cpu::Stage;
    const KernelInfo kernels[] = {
        {"screen-vs", Stage::Vertex, screenVertex, nullptr, nullptr, kVaryings, 0},
        {"screen-ps", Stage::Pixel, nullptr, screenPixel, nullptr, 0, rhi::cpu::KernelNoDerivatives},
    };
    rhi::cpu::registerKernels(kernels);
}

} // namespace varnel::shaders
