// The course card trail's kernels "trail-tint-vs", "trail-tint-ps", "trail-triangle-vs" and
// "trail-triangle-ps" on the CPU device (render/menu_trail/course_card_trail_pass.hpp says what they draw).

#include "render/menu_trail/course_card_trail_pass.hpp"
#include "rhi/cpu/kernels.hpp"
#include "shaders/groups.hpp"

#include <cmath>
#include <cstring>

namespace varnel::shaders::trail {

namespace {

using namespace render;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

float wordFloat(std::uint32_t w) {
    // The copy keeps the word's bits as they are: 0x3F800000 becomes 1.0, not a large number. A
    // pointer cast would break the language's aliasing rules.
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// The full-screen triangle of vertices 0, 1, 2.
void tintVertex(const KernelContext&, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    // The corners are (-1, 1), (3, 1) and (-1, -3). The long edge passes exactly through (1, -1),
    // so the one triangle covers the whole clip square.
    out.position[0] = in.vertexId == 1 ? 3.0f : -1.0f;
    out.position[1] = in.vertexId == 2 ? -3.0f : 1.0f;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
}

// The console's blend towards the tint: 8-bit channels, the difference
// times the alpha shifted right by 7 (arithmetically).
void tintPixel(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t source = k.constant(0, 0) + k.constant(0, 1);
    const std::uint32_t tint = k.constant(0, 2);
    // The tint's top byte is the alpha and its lower three bytes are the channels. After the shift
    // by 7, an alpha of 128 already gives the tint in full.
    const std::int32_t alpha = static_cast<std::int32_t>(tint >> 24);
    float texel[4][rhi::cpu::kPixelBatch];
    float* const planes[4] = {texel[0], texel[1], texel[2], texel[3]};
    k.loadRow(source, b.x, b.y, b.count, planes);
    for (std::uint32_t q = 0; q < 3; ++q) {
        const std::int32_t target = static_cast<std::int32_t>((tint >> (8 * q)) & 0xFFu);
        for (std::uint32_t j = 0; j < b.count; ++j) {
            // Rounds the normalised texel back to its 8-bit step, since the blend below must run
            // on integers.
            const auto c = static_cast<std::int32_t>(std::floor(texel[q][j] * 255.0f + 0.5f));
            // The arithmetic shift rounds a negative difference down: from 101 towards 100 at
            // alpha 1, -1 >> 7 is still -1, giving 100. Alphas above 128 overshoot, hence the
            // clamp: from 100 towards 200 at 255 the step is 199, and 299 becomes 255.
            std::int32_t v = c + (((target - c) * alpha) >> 7);
            v = v < 0 ? 0 : (v > 255 ? 255 : v);
            b.colour[0][q][j] = static_cast<float>(v) / 255.0f;
        }
    }
    for (std::uint32_t j = 0; j < b.count; ++j) b.colour[0][3][j] = 1.0f;
}

void triangleVertex(const KernelContext& k, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    // Each instance is one triangle, counted from the first one in constant 3: with 2 there,
    // instance 1 and vertex 2 read corner 11. The 64-bit sum keeps large byte offsets from
    // wrapping.
    const std::uint64_t corner = (std::uint64_t{k.constant(0, 3)} + in.instanceId) * 3 + in.vertexId % 3;
    const std::uint64_t at = corner * kTrailCornerBytes;
    float f[8];
    for (std::uint32_t i = 0; i < 8; ++i) f[i] = wordFloat(k.readWord(0, at + 4 * i));
    const float scale = k.constantFloat(0, 4), w = k.constantFloat(0, 5), h = k.constantFloat(0, 6);
    out.position[0] = scale * f[0] / w * 2.0f - 1.0f;
    // Scaled positions count down from the top of the output, while clip space counts up, so y is
    // flipped: 0 lands on 1 and h on -1.
    out.position[1] = 1.0f - scale * f[1] / h * 2.0f;
    out.position[2] = f[2];
    out.position[3] = 1.0f;
    for (std::uint32_t c = 0; c < 4; ++c) out.varyings[c] = f[4 + c];
}

void trianglePixel(const KernelContext&, PixelBatch& b) {
    // The four interpolated values become the colour unchanged, alpha included, with no clamp
    // here.
    for (std::uint32_t q = 0; q < 4; ++q) std::memcpy(b.colour[0][q], b.varyings[q], sizeof(float) * b.count);
}

} // namespace

} // namespace varnel::shaders::trail

namespace varnel::shaders {

void registerTrailKernels() {
    using namespace trail;
    using rhi::cpu::KernelInfo;
    using rhi::cpu::Stage;
    // The 4 matches the four varyings that triangleVertex writes; keep the two in step.
    const KernelInfo kernels[] = {
        {"trail-tint-vs", Stage::Vertex, tintVertex, nullptr, nullptr, 0, 0},
        {"trail-tint-ps", Stage::Pixel, nullptr, tintPixel, nullptr, 0, rhi::cpu::KernelNoDerivatives},
        {"trail-triangle-vs", Stage::Vertex, triangleVertex, nullptr, nullptr, 4, 0},
        {"trail-triangle-ps", Stage::Pixel, nullptr, trianglePixel, nullptr, 0, rhi::cpu::KernelNoDerivatives},
    };
    rhi::cpu::registerKernels(kernels);
}

} // namespace varnel::shaders
