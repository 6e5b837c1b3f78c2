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

FormatBlock formatBlock(Format format);
bool isDepthFormat(Format format);
// The native resource, shader-view and depth-view format codes (0 unknown).
std::uint32_t dxgiFormat(Format format);
std::uint32_t viewFormat(Format format);
std::uint32_t depthViewFormat(Format format);

// The number of levels of a full chain of a width x height texture.
std::uint32_t fullChainLevels(std::uint32_t width, std::uint32_t height);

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
