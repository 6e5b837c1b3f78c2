// The overlay's pixel kernel "overlay-ps" on the CPU device (render/post/overlay_pass.hpp).

#include "render/post/overlay_pass.hpp"
#include "render/post/post_kernel.hpp"
#include "rhi/cpu/kernels.hpp"
#include "shaders/groups.hpp"

namespace varnel::shaders::overlay {

namespace {

using namespace render;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

// Copies one row of texels unchanged, alpha included; the view's index is the only constant read.
void overlayPixel(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t picture = k.constant(0, 0);
    for (std::uint32_t j = 0; j < b.count; ++j) {
        // The cast keeps the column sum signed: b.x = 5 and j = 3 load column 8 of row b.y.
        const rhi::cpu::Float4 t = k.load(picture, b.x + static_cast<std::int32_t>(j), b.y, 0);
        b.colour[0][0][j] = t.x;
        b.colour[0][1][j] = t.y;
        b.colour[0][2][j] = t.z;
        b.colour[0][3][j] = t.w;
    }
}

} // namespace

} // namespace varnel::shaders::overlay

namespace varnel::shaders {

// overlayPixel has internal linkage, so other source files reach it through this table entry, not
// by its function name.
void registerOverlayKernels() {
    using namespace overlay;
    const rhi::cpu::KernelInfo kernels[] = {
        {"overlay-ps", rhi::cpu::Stage::Pixel, nullptr, overlayPixel, nullptr, 0, rhi::cpu::KernelNoDerivatives},
    };
    rhi::cpu::registerKernels(kernels);
}

} // namespace varnel::shaders
