#pragma once
// Replays texture chains into one memory image and decodes the requested
// textures on several threads.

#include "assets/gs/image_memory.hpp"
#include "assets/gs/picture.hpp"
#include "assets/gs/register_converter.hpp"
#include "core/outcome.hpp"

#include <span>
#include <vector>

namespace varnel::assets {

struct TextureRequest {
    TextureKey key;
    std::uint8_t mipLevels = 0;
};

struct DecodedTextures {
    std::vector<TextureKey> keys;
    std::vector<std::vector<Picture>> pictures;
};

struct CostRun {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    friend bool operator==(const CostRun&, const CostRun&) = default;
};

// Exactly runs contiguous runs of near-equal total cost (none when runs is 0).
std::vector<CostRun> splitByCost(std::span<const std::uint64_t> costs, std::uint64_t runs);

core::Outcome<gs::ImageMemory> replayTextureChains(std::span<const std::span<const std::uint8_t>> chains,
                                                   std::uint8_t fill, bool allowDirect);

core::Outcome<DecodedTextures> decodeTextureRequests(const gs::ImageMemory& memory,
                                                     std::span<const TextureRequest> requests,
                                                     std::uint32_t threadLimit);

// The decode of one texture; decodeTextureRequests uses decodeCourseTexture.
// Tests put in their own to show how worker failures are reported.
using TextureDecoder = core::Outcome<std::vector<Picture>> (*)(const gs::ImageMemory&, const TextureKey&,
                                                               std::uint32_t);
core::Outcome<DecodedTextures> decodeTextureRequestsWith(const gs::ImageMemory& memory,
                                                         std::span<const TextureRequest> requests,
                                                         std::uint32_t threadLimit, TextureDecoder decode);

core::Outcome<DecodedTextures> courseTextures(std::span<const std::span<const std::uint8_t>> chains,
                                              std::span<const TextureRequest> requests, std::uint32_t threadLimit,
                                              bool allowDirect);

} // namespace varnel::assets
