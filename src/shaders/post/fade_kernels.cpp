// The screen fade's pixel kernel "fade-ps" on the CPU device (render/post/fade_pass.hpp says what it draws).

#include "render/post/fade_pass.hpp"
#include "render/post/post_kernel.hpp"
#include "rhi/cpu/kernels.hpp"
#include "shaders/groups.hpp"

#include <algorithm>

namespace varnel::shaders::fade {

namespace {

using namespace render;
using post::asFloat;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

void fadePixel(const KernelContext& k, PixelBatch& b) {
    std::uint32_t words[4];
    k.constants(0, 0, 4, words);
    const float v[4] = {asFloat(words[0]), asFloat(words[1]), asFloat(words[2]), asFloat(words[3])};
    for (std::uint32_t c = 0; c < 4; ++c) std::fill_n(b.colour[0][c], rhi::cpu::kPixelBatch, v[c]);
}

} // namespace

} // namespace varnel::shaders::fade

namespace varnel::shaders {

void registerFadeKernels() {
    using namespace fade;
    const rhi::cpu::KernelInfo kernels[] = {
        {"fade-ps", rhi::cpu::Stage::Pixel, nullptr, fadePixel, nullptr, 0, rhi::cpu::KernelNoDerivatives},
    };
    rhi::cpu::registerKernels(kernels);
}

} // namespace varnel::shaders
