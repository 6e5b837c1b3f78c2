#pragma once
// Reading a texture's first level back to the processor.

#include "rhi/device.hpp"

#include <cstdint>
#include <vector>

namespace varnel::render {

// The level's rows packed without padding (width x bytes per texel each),
// after the GPU has finished; waits for the device. Depth and compressed
// formats are refused (rhi::Error, E_FAIL).
std::vector<std::uint8_t> readBackTexture(rhi::Device& device, rhi::Texture& texture);

} // namespace varnel::render
