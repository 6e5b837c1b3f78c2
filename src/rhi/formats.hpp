#pragma once
// Formats and copy layouts: block geometry, the native format codes, and
// the copyable footprints of texture levels inside buffers (rows pitched to
// 256 bytes, levels placed at multiples of 512).

#include "rhi/types.hpp"

#include <cstdint>

namespace varnel::rhi {

inline constexpr std::uint32_t kRowPitchAlignment = 256;
inline constexpr std::uint64_t kPlacementAlignment = 512;
inline constexpr std::uint32_t kMaxTextureSide = 16384;

// Inline: the device's recording and copies ask it for every command.
constexpr FormatBlock formatBlock(Format format) {
    switch (format) {
        case Format::R8:
            return {1, 1, 1, 0, false};
        case Format::R32F:
        case Format::RG16F:
        case Format::RGBA8:
            return {4, 1, 1, 0, false};
        case Format::RGBA16F:
            return {8, 1, 1, 0, false};
        case Format::D32:
            return {4, 1, 1, 1, false};
        case Format::D32S8:
            return {8, 1, 1, 1, false};
        case Format::BC1:
        case Format::BC4:
            return {8, 4, 4, 0, true};
        case Format::BC7:
            return {16, 4, 4, 0, true};
        case Format::None:
            break;
    }
    return {0, 1, 1, 0, false};
}
// `texels` along one side in whole blocks of `side` texels (4 for the
// compressed formats), without a division for the formats of a texel a
// block: the device's level layouts and copies ask for it on every call.
constexpr std::uint64_t wholeBlocks(std::uint64_t texels, std::uint32_t side) {
    return side == 1 ? texels : (texels + side - 1) / side;
}
bool isDepthFormat(Format format);
// The native resource, shader-view and depth-view format codes (0 unknown);
// constant, so a back end can check its own names against them.
constexpr std::uint32_t dxgiFormat(Format format) {
    switch (format) {
        case Format::R8:
            return 61;
        case Format::R32F:
            return 41;
        case Format::RG16F:
            return 34;
        case Format::RGBA8:
            return 28;
        case Format::RGBA16F:
            return 10;
        case Format::D32:
            return 39;
        case Format::D32S8:
            return 19;
        case Format::BC1:
            return 71;
        case Format::BC4:
            return 80;
        case Format::BC7:
            return 98;
        case Format::None:
            break;
    }
    return 0;
}

constexpr std::uint32_t viewFormat(Format format) {
    if (format == Format::D32) return 41;
    if (format == Format::D32S8) return 21;
    return dxgiFormat(format);
}

constexpr std::uint32_t depthViewFormat(Format format) {
    if (format == Format::D32) return 40;
    if (format == Format::D32S8) return 20;
    return 0;
}

// The number of levels of a full chain of a width x height texture.
constexpr std::uint32_t fullChainLevels(std::uint32_t width, std::uint32_t height) {
    std::uint32_t side = width > height ? width : height;
    std::uint32_t levels = 1;
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

// The footprint of one level ("copyLayout": compressed sizes rounded up to
// whole blocks). Refused for depth formats and sizes without a footprint.
CopyLayout copyLayoutOf(Format format, std::uint32_t width, std::uint32_t height, std::uint64_t offset);
// The footprints of `levels` levels packed from `offset` ("copyLayoutChain").
void copyLayoutChainOf(Format format, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                       std::uint64_t offset, CopyLayout* out);
// The bytes a texture of that description takes: its chain's footprints
// from 0, rounded up to 64 KiB.
std::uint64_t textureBytesOf(const TextureDesc& desc);

} // namespace varnel::rhi
