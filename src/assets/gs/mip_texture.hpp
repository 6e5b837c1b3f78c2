/*
 * Declares the way from decoded level pictures to 32-bit texels: readMipTextures converts whole
 * levels, while expandMipLevels and animatedPropVariants cut one rectangle from each level once
 * checkExpandRectangle has accepted it.
 */
#pragma once
// Level pictures as plain 32-bit texels, rectangles cut from every level,
// the animated props' variants, and texture names.

#include "assets/gs/picture.hpp"
#include "assets/gs/register_converter.hpp"
#include "core/outcome.hpp"

#include <array>
#include <optional>
#include <string>

namespace varnel::assets {

// width and height are those of level 0; the vectors carry only texels, row by row.
struct MipTexture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::vector<std::uint32_t>> levels;
};

// A run of new palette indices for one level. firstTexel counts row by row through the whole
// level, and the run may continue over row ends.
struct TexelPatch {
    std::uint32_t level = 0;
    std::uint32_t firstTexel = 0;
    std::vector<std::uint8_t> indices;
};

// Given in level 0 texels; deeper levels use it shifted right by their number.
struct MipRectangle {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

using PaletteOverride = std::array<std::uint32_t, 16>;

MipTexture readMipTextures(const std::vector<Picture>& levels);
core::Outcome<MipTexture> expandMipLevels(const std::vector<Picture>& levels, std::uint32_t x, std::uint32_t y,
                                          std::uint32_t width, std::uint32_t height);
core::Outcome<MipTexture> animatedPropVariants(const std::vector<Picture>& levels, std::uint32_t x, std::uint32_t y,
                                               std::uint32_t width, std::uint32_t height,
                                               const std::optional<std::vector<TexelPatch>>& patches,
                                               const std::optional<PaletteOverride>& paletteOverride);
std::string textureKeyName(const TextureKey& key);

core::Outcome<core::Done> checkExpandRectangle(const std::vector<Picture>& levels, const MipRectangle& rectangle);
// Does no bounds check, so the caller must ensure the rectangle fits.
std::vector<std::uint32_t> levelTexels(const Picture& picture, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                       std::uint32_t height);
std::string rectangleText(const MipRectangle& rectangle);

} // namespace varnel::assets
