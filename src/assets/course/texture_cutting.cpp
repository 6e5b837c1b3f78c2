/*
 * Finds the rectangle that holds the sampled texels of a group of uses, copies it out of a
 * picture, and moves texture coordinates into it. The two later steps must be given the same cut,
 * and rescaleToCut the size of the uncut texture, or coordinates and pixels no longer match.
 */
#include "assets/course/texture_cutting.hpp"

#include <algorithm>
#include <limits>

namespace varnel::assets {

using core::Outcome;

Outcome<TextureCut> cutTextures(std::span<const TextureUse> uses) {
    using Result = Outcome<TextureCut>;
    if (uses.empty()) return Result::failure("no texture to cut");
    std::uint32_t minX = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t minY = minX;
    std::uint32_t maxX = 0;
    std::uint32_t maxY = 0;
    const std::uint32_t width = uses[0].width;
    const std::uint32_t height = uses[0].height;
    for (const TextureUse& use : uses) {
        if (use.mipLevels != 0) return Result::failure("a texture with mip levels");
        if (use.width != width || use.height != height) return Result::failure("keys of different sizes");
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint64_t bit = std::uint64_t{y} * width + x;
                // Texels are one bit each, row by row, 64 to a word: in a texture 100 wide, x 5 of
                // y 2 is bit 205, so word 3, bit 13. Words past the end of the list count as not
                // sampled.
                if (bit / 64 >= use.texels.size() || ((use.texels[bit / 64] >> (bit % 64)) & 1) == 0) continue;
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x + 1);
                maxY = std::max(maxY, y + 1);
            }
        }
    }
    if (maxX == 0) return Result::failure("textured ranges that sample no texel");
    TextureCut cut;
    // With sampled x from 3 to 5 in a width of 8, minX is 3 and maxX 6, so the cut runs from 2 up
    // to 7; at a border the extra texel is dropped.
    cut.left = minX == 0 ? 0 : minX - 1;
    cut.top = minY == 0 ? 0 : minY - 1;
    cut.right = std::min(maxX + 1, width);
    cut.bottom = std::min(maxY + 1, height);
    return cut;
}

MipTexture cutTexture(const Picture& picture, const TextureCut& cut) {
    Picture part;
    part.width = cut.right - cut.left;
    part.height = cut.bottom - cut.top;
    part.indexed = true;
    part.palette = picture.palette;
    part.indices.reserve(std::size_t{part.width} * part.height);
    for (std::uint32_t r = 0; r < part.height; ++r) {
        const auto row = picture.indices.begin() + (std::size_t{cut.top} + r) * picture.width + cut.left;
        part.indices.insert(part.indices.end(), row, row + part.width);
    }
    return readMipTextures({part});
}

void rescaleToCut(std::span<ModelPart> parts, std::uint32_t width, std::uint32_t height, const TextureCut& cut) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float left = static_cast<float>(cut.left);
    const float top = static_cast<float>(cut.top);
    const float spanX = static_cast<float>(cut.right - cut.left);
    const float spanY = static_cast<float>(cut.bottom - cut.top);
    for (ModelPart& part : parts) {
        for (PartVertex& vertex : part.vertices) {
            // Example: u 0.375 of a width of 64 is texel 24; in a cut from 16 to 48 it becomes (24
            // - 16) / 32 = 0.25. The change is in place, so a second call would shift it again.
            vertex.uv[0] = (w * vertex.uv[0] - left) / spanX;
            vertex.uv[1] = (h * vertex.uv[1] - top) / spanY;
        }
    }
}

} // namespace varnel::assets
