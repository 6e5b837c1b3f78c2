// The opening logo's field kernels "logo-vs" and "logo-ps" on the CPU device
// (render/logo_pass/logo_pass.hpp says what they draw).

#include "render/logo_pass/logo_pass.hpp"
#include "render/targets/picture_resolve.hpp"
#include "render/targets/picture_upload.hpp"
#include "rhi/cpu/kernels.hpp"
#include "shaders/groups.hpp"

#include <cmath>
#include <cstring>

namespace varnel::shaders::logo {

namespace {

using namespace render;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

// Corner weights of a quad cut into two triangles that share the diagonal from (1, 0) to (0, 1): 0
// takes the rectangle's first edge, 1 its opposite one.
constexpr float kCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};

// Reinterprets the word's bits and does not convert its value: 0x3F800000 gives 1.0f.
float wordFloat(std::uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// Constants: 0 set base, 1 first primitive, 2 scale, 3 2 x scale, 4 width, 5 height.
void logoVertex(const KernelContext& k, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    // Widened to 64 bits before the sum, so neither the primitive index nor its byte offset wraps
    // at 32 bits. The instance picks the primitive, the vertex only its corner.
    const std::uint64_t at = (std::uint64_t{k.constant(0, 1)} + in.instanceId) * kLogoPrimBytes;
    float f[12];
    for (std::uint32_t i = 0; i < 12; ++i) f[i] = wordFloat(k.readWord(0, at + 4 * i));
    const auto kind = static_cast<std::int32_t>(k.readWord(0, at + 52));
    const auto slot = static_cast<std::int32_t>(k.readWord(0, at + 56));
    const std::uint32_t v = in.vertexId % 6;
    float x, y, u = 0.0f, t = 0.0f;
    // Kind 1 is a triangle with its points in f[0..5]. Vertices 3 to 5 all land on the third
    // point, so the second triangle has no area. Other kinds read f[4..7] as texture coordinates
    // instead.
    if (kind == 1) {
        x = v == 0 ? f[0] : v == 1 ? f[2] : f[4];
        y = v == 0 ? f[1] : v == 1 ? f[3] : f[5];
    } else {
        x = f[0] + kCorners[v][0] * (f[2] - f[0]);
        y = f[1] + kCorners[v][1] * (f[3] - f[1]);
        u = f[4] + kCorners[v][0] * (f[6] - f[4]);
        t = f[5] + kCorners[v][1] * (f[7] - f[5]);
    }
    const float scale = k.constantFloat(0, 2), scale2 = k.constantFloat(0, 3);
    const float w = k.constantFloat(0, 4), h = k.constantFloat(0, 5);
    // Maps to clip space: scale 2, x 160 and width 640 give 320 / 640 * 2 - 1 = 0. The y axis is
    // flipped, so y 0 lands on the top edge at 1.
    out.position[0] = scale * x / w * 2.0f - 1.0f;
    out.position[1] = 1.0f - scale2 * y / h * 2.0f;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
    out.varyings[0] = u;
    out.varyings[1] = t;
    for (std::uint32_t c = 0; c < 4; ++c) out.varyings[2 + c] = f[8 + c];
    out.varyings[6] = static_cast<float>(slot);
}

void logoPixel(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t first = k.constant(0, 0);
    for (std::uint32_t j = 0; j < b.count; ++j) {
        // The slot arrives as an interpolated float; rounding keeps a 2 that came out as 1.9999
        // from truncating to 1.
        const auto slot = static_cast<std::int32_t>(std::lround(b.varyings[6][j]));
        float c[4] = {b.varyings[2][j], b.varyings[3][j], b.varyings[4][j], b.varyings[5][j]};
        // A negative slot means no picture, and the vertex colour passes through unchanged.
        if (slot >= 0) {
            const rhi::cpu::Float4 t =
                k.sampleLevel(0, first + static_cast<std::uint32_t>(slot), b.varyings[0][j], b.varyings[1][j], 0.0f);
            c[0] = t.x * c[0];
            c[1] = t.y * c[1];
            c[2] = t.z * c[2];
            c[3] = t.w * c[3];
        }
        for (std::uint32_t q = 0; q < 4; ++q) b.colour[0][q][j] = c[q];
    }
}

} // namespace

} // namespace varnel::shaders::logo

namespace varnel::shaders {

void registerLogoKernels() {
    using namespace logo;
    using rhi::cpu::KernelInfo;
    using rhi::cpu::Stage;
    // The 7 matches the varyings logoVertex writes, 0 to 6; change both together with logoPixel's
    // reads.
    const KernelInfo kernels[] = {
        {"logo-vs", Stage::Vertex, logoVertex, nullptr, nullptr, 7, 0},
        {"logo-ps", Stage::Pixel, nullptr, logoPixel, nullptr, 0, rhi::cpu::KernelNoDerivatives},
    };
    rhi::cpu::registerKernels(kernels);
}

} // namespace varnel::shaders
