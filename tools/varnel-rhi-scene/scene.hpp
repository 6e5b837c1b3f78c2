#pragma once
// A tiny scene drawn on the CPU reference device: a mip-mapped checker on a
// receding floor and a standing card blended over it, depth-tested on D32S8,
// with a stencil mark cut out of the card; drawn in RGBA16F, then copied
// through a full-screen pass into the swap chain's RGBA8 buffer.

#include "rhi/device.hpp"

#include <cstdint>
#include <vector>

namespace varnel::tools {

struct ScenePicture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;   // RGBA8 rows as the swap chain's sink gave them (no padding)
    std::vector<std::uint8_t> readBack; // the same buffer copied into a read-back buffer
    std::uint64_t hash = 0;             // FNV-1a 64 of `pixels`
    std::vector<rhi::DebugMessage> messages;
};

inline constexpr std::uint32_t kSceneWidth = 320, kSceneHeight = 240;

// Registers the scene's kernels (once) and draws the scene on a device of
// `threads` workers.
ScenePicture drawScene(unsigned threads);

} // namespace varnel::tools
