// The menus' layer over the output, "menu-over-ps", on the CPU device (render/post/menu_over_pass.hpp).

#include "render/post/menu_over_pass.hpp"
#include "render/post/post_kernel.hpp"
#include "rhi/cpu/kernels.hpp"
#include "shaders/groups.hpp"

namespace varnel::shaders::menu_over {

namespace {

using namespace render;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

// Constant 0 gives the view to read, 1 a fade factor and 2 a flag. Each pixel loads the texel at
// its own integer position, unfiltered, so picture and output line up one to one.
void menuOverPixel(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t picture = k.constant(0, 0);
    const float alpha = k.constantFloat(0, 1);
    const bool opaque = k.constant(0, 2) != 0;
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const rhi::cpu::Float4 t = k.load(picture, b.x + static_cast<std::int32_t>(j), b.y, 0);
        // The flag replaces the texel's alpha before the fade: with t.w = 0.25 and alpha = 0.5,
        // the output alpha is 0.5 when opaque, else 0.125.
        const float a = opaque ? 1.0f : t.w;
        // Colour takes the fade alone, never t.w, and nothing is clamped.
        b.colour[0][0][j] = t.x * alpha;
        b.colour[0][1][j] = t.y * alpha;
        b.colour[0][2][j] = t.z * alpha;
        b.colour[0][3][j] = a * alpha;
    }
}

} // namespace

} // namespace varnel::shaders::menu_over

namespace varnel::shaders {

void registerMenuOverKernels() {
    using namespace menu_over;
    const rhi::cpu::KernelInfo kernels[] = {
        {"menu-over-ps", rhi::cpu::Stage::Pixel, nullptr, menuOverPixel, nullptr, 0, rhi::cpu::KernelNoDerivatives},
    };
    rhi::cpu::registerKernels(kernels);
}

} // namespace varnel::shaders
