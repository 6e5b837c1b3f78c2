#pragma once
// Pictures kept as upload chains, some packed with the picture LZ: taken
// straight from their transfers, without a graphics memory.

#include "assets/gs/picture.hpp"
#include "core/outcome.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace varnel::assets {

struct PictureCell {
    std::uint32_t paletteBlock = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t block = 0;
    friend bool operator==(const PictureCell&, const PictureCell&) = default;
};

struct PictureSheet {
    RgbaSheet canvas;
    std::vector<PictureCell> cells;
};

struct RunPicture {
    PictureCell cell;
    RgbaSheet picture;
};

core::Outcome<std::vector<std::uint8_t>> unpackPicture(std::span<const std::uint8_t> packed, std::uint64_t limit);
core::Outcome<PictureSheet> readPackedPictureEntry(std::span<const std::uint8_t> packed, std::string_view context);
core::Outcome<PictureSheet> readPackedPictures(std::span<const std::uint8_t> chain, std::string_view context);
core::Outcome<std::vector<RunPicture>> readPictureRun(std::span<const std::uint8_t> chain, std::string_view context);

} // namespace varnel::assets
