#pragma once
// Upload chains of "cnt", "ref" and "ret" tags whose blocks lie in the file
// itself or in the game's executable, turned into GIF data.

#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::assets {

struct ExecutableImage;
namespace gs {
class ImageMemory;
}

inline constexpr std::uint32_t kMaxChainDataTags = 4096;

core::Outcome<std::vector<std::uint8_t>> readCarChain(std::span<const std::uint8_t> file, std::uint64_t start,
                                                      std::uint64_t base, const ExecutableImage* executable);

// The GIF data of chain index of a bundle that must hold expected chains.
core::Outcome<std::vector<std::uint8_t>> readTextureBundle(std::span<const std::uint8_t> entry, std::uint64_t expected,
                                                           std::uint64_t index);

// A car's chains as GIF data, by source: 0 the texture bundle's, 1 the
// texture file's sections, 2 the part-set bundle's.
struct CarChainSources {
    std::vector<std::vector<std::uint8_t>> bundleChains;
    std::vector<std::vector<std::uint8_t>> partSetChains;
    std::array<std::vector<std::uint8_t>, 6> sectionChains;
};

// A chain named by its source and its number there.
struct ChainRef {
    std::uint8_t source = 0;
    std::uint8_t number = 0;
    friend bool operator==(const ChainRef&, const ChainRef&) = default;
};
static_assert(sizeof(ChainRef) == 2);

// Resolves every reference first (a bad one leaves the memory untouched),
// then replays the chains in order through one interpreter.
core::Outcome<core::Done> replayNamedChains(const CarChainSources& sources, std::span<const ChainRef> refs,
                                            gs::ImageMemory& memory);
core::Outcome<core::Done> replayChains(std::span<const std::span<const std::uint8_t>> chains, gs::ImageMemory& memory);

} // namespace varnel::assets
