#pragma once
// The car texture file: six sections of a head, a 256-colour palette and an
// upload chain; and the car texture cache the level textures are cut from.

#include "assets/gs/image_memory.hpp"
#include "assets/gs/picture.hpp"
#include "assets/gs/register_converter.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::assets {

struct ExecutableImage;

inline constexpr std::uint32_t kCarTextureSections = 6;
// Head and palette in front of a section's chain.
inline constexpr std::uint64_t kCarSectionChainStart = 1088;
inline constexpr std::uint64_t kCarSectionPalette = 64;

struct CarTextureHeader {
    std::array<std::uint32_t, kCarTextureSections> offsets{};
};

core::Outcome<CarTextureHeader> readCarTextureHeader(std::span<const std::uint8_t> file);
core::Outcome<std::vector<std::uint8_t>>
readCarTextureSection(std::span<const std::uint8_t> file, std::uint64_t section, const ExecutableImage* executable);
// The texture out of the car texture cache (texels in blocks 0x1a80 to
// 0x1e7f, palettes in 0x1e80 to 0x1eff).
core::Outcome<Picture> carTexturePicture(const gs::ImageMemory& memory, const TextureKey& key);

} // namespace varnel::assets
