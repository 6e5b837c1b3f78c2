#pragma once
// Upload chains of "cnt", "ref" and "ret" tags whose blocks lie in the file
// itself or in the game's executable, turned into GIF data.

#include "core/outcome.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::assets {

struct ExecutableImage;

inline constexpr std::uint32_t kMaxChainDataTags = 4096;

core::Outcome<std::vector<std::uint8_t>> readCarChain(std::span<const std::uint8_t> file, std::uint64_t start,
                                                      std::uint64_t base, const ExecutableImage* executable);

// The GIF data of chain index of a bundle that must hold expected chains.
core::Outcome<std::vector<std::uint8_t>> readTextureBundle(std::span<const std::uint8_t> entry, std::uint64_t expected,
                                                           std::uint64_t index);

} // namespace varnel::assets
