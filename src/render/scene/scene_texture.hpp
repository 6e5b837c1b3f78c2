#pragma once
// One entry of the scene's texture table: RGBA8 mip levels, or BC7 blocks
// with an exact alpha plane once compressed, and the crop rectangle.
// The scene holds one per picture of its table.

#include <cstdint>
#include <vector>

namespace varnel::render {

struct SceneTextureLevel {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // width x height RGBA8 words, rows from the top: red in bits 0 to 7,
    // alpha in bits 24 to 31 (255 opaque). Empty when compressed.
    std::vector<std::uint32_t> texels;
    // ceil(width / 4) x ceil(height / 4) BC7 blocks of 16 bytes (compressed only).
    std::vector<std::uint8_t> blocks;
    // One alpha byte per texel, rows from the top (compressed only).
    std::vector<std::uint8_t> alphaPlane;
};

struct SceneTexture {
    std::vector<SceneTextureLevel> levels; // level 0 first
    std::uint32_t cropX = 0;
    std::uint32_t cropY = 0;
    std::uint32_t wholeWidth = 0;
    std::uint32_t wholeHeight = 0;
    bool compressed = false;
};

} // namespace varnel::render
