#pragma once
// A small PNG writer for the pictures of runs nobody plays. The same pixels
// always give the same file: stored (uncompressed) deflate blocks, no
// filtering, one IDAT chunk.

#include "core/outcome.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace varnel::core {

// The PNG file of 8-bit RGBA pixels in `file` (resized to it; its storage
// is kept from picture to picture).
Outcome<Done> encodePng(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels,
                        std::vector<std::uint8_t>& file);
// Writes 8-bit RGBA pixels (red, green, blue, alpha; rows from the top, no
// padding) as a PNG file, created or truncated in place under its own name.
Outcome<Done> writePng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                       std::span<const std::uint8_t> pixels);
// The same, encoding into the caller's kept `file` bytes.
Outcome<Done> writePng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                       std::span<const std::uint8_t> pixels, std::vector<std::uint8_t>& file);

} // namespace varnel::core
