#pragma once
// A small PNG writer for the pictures of runs nobody plays. The same pixels
// always give the same file: stored (uncompressed) deflate blocks, no
// filtering, one IDAT chunk.

#include "core/outcome.hpp"

#include <cstdint>
#include <filesystem>
#include <span>

namespace varnel::core {

// Writes 8-bit RGBA pixels (red, green, blue, alpha; rows from the top, no
// padding) as a PNG file, created or truncated in place under its own name.
Outcome<Done> writePng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                       std::span<const std::uint8_t> pixels);

} // namespace varnel::core
