#pragma once
// Reading a texture's first level back to the processor.

#include "rhi/device.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace varnel::render {

// The level's rows packed without padding (width x bytes per texel each),
// after the GPU has finished; waits for the device. Depth and compressed
// formats are refused (rhi::Error, E_FAIL).
std::vector<std::uint8_t> readBackTexture(rhi::Device& device, rhi::Texture& texture);

// The same read-back for a caller that reads pictures over and over: the
// read-back buffer and the packed bytes are kept between calls, so reading a
// texture no larger than the last allocates nothing. The bytes answered stay
// valid until the next read. It is released before the device it read from.
class TextureReadBack {
public:
    std::span<const std::uint8_t> read(rhi::Device& device, rhi::Texture& texture);
    // The same into the caller's vector (resized; its storage kept).
    void read(rhi::Device& device, rhi::Texture& texture, std::vector<std::uint8_t>& out);

private:
    const rhi::Device* device_ = nullptr;
    std::shared_ptr<rhi::Buffer> buffer_;
    std::vector<std::uint8_t> bytes_;
};

} // namespace varnel::render
