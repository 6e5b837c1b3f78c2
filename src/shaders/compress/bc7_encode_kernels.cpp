// The GPU texture encoder's kernel "bc7-encode" on the CPU device: each block as the processor
// encodes it (render/compress/device_texture_encoder.hpp); and the device's BC7 reads, by the codec's decoder.

#include "render/compress/bc7.hpp"
#include "render/compress/device_texture_encoder.hpp"
#include "render/compress/texture_compression.hpp"
#include "rhi/cpu/kernels.hpp"
#include "shaders/groups.hpp"

#include <algorithm>
#include <cstring>
#include <exception>

namespace varnel::shaders::bc7 {

namespace {

using namespace render;
using namespace render::bc7;

// One thread group: 64 blocks of the level, each as the processor encodes it
// (edges clamped, alpha 255, the first option set, then mode 1 only).
void encodeGroup(const rhi::cpu::KernelContext& k, std::uint32_t group, std::uint32_t, std::uint32_t) {
    static const Bc7BlockOptions first = textureBlockOptions(TextureCompressionOptions{}.effort, false);
    static const Bc7BlockOptions second = textureBlockOptions(TextureCompressionOptions{}.effort, true);
    const std::uint32_t base = k.constant(0, SetBase);
    const std::uint32_t width = k.constant(0, Width);
    const std::uint32_t height = k.constant(0, Height);
    const std::uint64_t firstTexel = k.constant(0, FirstTexel);
    const std::uint64_t firstByte = k.constant(0, FirstByte);
    const std::uint32_t across = k.constant(0, BlocksPerRow);
    const std::uint64_t count = k.constant(0, BlockCount);
    if (width == 0 || height == 0 || across == 0) return;
    const std::uint64_t begin = std::uint64_t{group} * kBlocksPerGroup;
    const std::uint64_t end = std::min(begin + kBlocksPerGroup, count);
    for (std::uint64_t b = begin; b < end; ++b) {
        const auto row = static_cast<std::uint32_t>(b / across);
        const auto column = static_cast<std::uint32_t>(b % across);
        Bc7Pixels pixels;
        for (std::uint32_t y = 0; y < 4; ++y)
            for (std::uint32_t x = 0; x < 4; ++x) {
                const std::uint32_t tx = std::min(4 * column + x, width - 1);
                const std::uint32_t ty = std::min(4 * row + y, height - 1);
                pixels[y * 4 + x] = k.heapWord(base, (firstTexel + std::uint64_t{ty} * width + tx) * 4);
            }
        Bc7Block block{};
        try {
            block = encodeOpaqueBlock(pixels, first, second);
        } catch (const std::exception&) {
            // Never met (mode 1 has no alpha); the block stays zero.
        }
        for (std::uint32_t w = 0; w < 4; ++w) {
            std::uint32_t word;
            std::memcpy(&word, block.data() + 4 * w, 4);
            k.heapStoreWord(base + 1, firstByte + b * 16 + 4 * w, word);
        }
    }
}

} // namespace

} // namespace varnel::shaders::bc7

namespace varnel::shaders {

void registerBc7EncodeKernel() {
    using namespace bc7;
    buildBc7Tables();
    rhi::cpu::KernelInfo info;
    info.name = kBc7EncodeShader;
    info.stage = rhi::cpu::Stage::Compute;
    info.compute = encodeGroup;
    info.flags = rhi::cpu::KernelWritesStorage;
    rhi::cpu::registerKernels({&info, 1});
}

void registerBc7Decoder() {
    rhi::cpu::registerBlockDecoder(rhi::Format::BC7, [](const std::uint8_t* block, std::uint32_t texels[16]) {
        render::Bc7Block b;
        std::memcpy(b.data(), block, b.size());
        const render::Bc7Pixels pixels = render::decodeBc7Block(b).pixels;
        std::memcpy(texels, pixels.data(), sizeof pixels);
    });
}

} // namespace varnel::shaders
