#pragma once
// Small targets with chosen texels for the tests of the passes after the
// scene, on the CPU reference device, and their read-back.

#include "render/targets/scene_targets.hpp"
#include "rhi/device.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace varnel::render::fixtures {

std::unique_ptr<rhi::Device> cpuDevice(unsigned threads = 1);

std::shared_ptr<rhi::Texture> makeTexture(rhi::Device& device, rhi::Format format, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t usage, const char* name);

// Writes a whole texture of a colour format from packed rows (the format's
// own bytes) and leaves it sampled.
void writeTexture(rhi::Device& device, rhi::Texture& texture, const std::vector<std::uint8_t>& bytes);
// RGBA16F texels from floats (4 a pixel), rounded to nearest.
std::vector<std::uint8_t> halves(const std::vector<float>& values);
void writeColour(rhi::Device& device, rhi::Texture& texture, const std::vector<std::array<float, 4>>& pixels);
// Read back as floats (RGBA16F, RG16F) or bytes.
std::vector<std::array<float, 4>> readColour(rhi::Device& device, rhi::Texture& texture);
std::vector<std::uint8_t> readBytes(rhi::Device& device, rhi::Texture& texture);
// Fills the depth target (D32S8) with one depth a pixel.
void writeDepth(rhi::Device& device, rhi::Texture& depth, const std::vector<float>& values);

// Errors of the CPU device's validation since it was made, as one text.
std::string deviceErrors(rhi::Device& device);

} // namespace varnel::render::fixtures
