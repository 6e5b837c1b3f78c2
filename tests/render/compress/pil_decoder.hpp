#pragma once
// The independent BC7 decoder of the tests: Debian's python3-pil reads the
// blocks from a DDS file (DXGI format 98) and gives back RGBA bytes.

#include "render/compress/bc7.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::test {

// A Python interpreter that imports PIL, or nothing.
std::optional<std::string> pythonWithPil();

// A DDS file of BC7 blocks (DX10 header, format 98), `blocksWide` blocks to a row.
std::vector<std::uint8_t> bc7Dds(const std::vector<render::Bc7Block>& blocks, std::uint32_t blocksWide);

// Decodes the blocks with PIL: one Bc7Pixels per block, in the blocks' order.
// Throws std::runtime_error when the interpreter fails.
std::vector<render::Bc7Pixels> decodeWithPil(const std::string& python, const std::vector<render::Bc7Block>& blocks);

} // namespace varnel::test
