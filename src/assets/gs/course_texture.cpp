/*
 * Turns a texture key into pictures by reading palette and texel indices from graphics memory. The
 * key's formats and sizes are checked first, then the palette's range, and each level's range just
 * before its texels are read. The palette is read once and copied into every level. A failure at a
 * later level discards the levels already decoded.
 */
#include "assets/gs/course_texture.hpp"

#include "assets/gs/texture_decode.hpp"

#include <algorithm>
#include <string>

namespace varnel::assets {
namespace {

using Result = core::Outcome<std::vector<Picture>>;

Result courseTextureFailure(const std::string& cause) { return Result::failure("course texture: " + cause); }

// In blocks of 64 words of 32 bits, this is 4 MB, the whole graphics memory.
constexpr std::uint32_t kBlocks = 16384;

} // namespace

Result decodeCourseTexture(const gs::ImageMemory& memory, const TextureKey& key, std::uint32_t mipLevels) {
    const bool eightBit = key.format == gs::TextureFormat::PSMT8;
    if (!eightBit && key.format != gs::TextureFormat::PSMT4)
        return courseTextureFailure("the texture is not 4-bit or 8-bit indexed");
    if (key.paletteFormat != gs::PaletteFormat::PSMCT32)
        return courseTextureFailure("a palette that is not 32-bit colour");
    if (key.paletteLayout != 0) return courseTextureFailure("a palette in the second layout (CSM2)");
    // The palette has room for 256 entries. An 8-bit texture uses them all, so its offset must be
    // 0; a 4-bit one uses 16, and offset 15 selects the last group, entries 240 to 255.
    if (key.paletteOffset > (eightBit ? 0 : 15))
        return courseTextureFailure("a palette offset of " + std::to_string(key.paletteOffset) +
                                    " groups of 16 entries (at most " + (eightBit ? "0 for 8-bit" : "15") + ")");
    if (key.widthExponent > 10 || key.heightExponent > 10)
        return courseTextureFailure("a texture larger than 1024 texels");
    // The width counts 64 texels, but pages of both indexed formats are 128 wide, so it must be
    // even and not zero.
    if (key.bufferWidth == 0 || (key.bufferWidth & 1))
        return courseTextureFailure("a buffer width a 4-bit texture cannot have");
    if (mipLevels > 10) return courseTextureFailure("more mip levels than a texture of 1024 texels has");
    if (eightBit && mipLevels != 0) return courseTextureFailure("an 8-bit texture with mip levels");

    const std::uint32_t count = eightBit ? 256 : 16;
    const std::uint32_t first = key.paletteOffset * 16u;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The word address before it wraps at the end of the memory.
        const std::uint32_t place = gs::csm1Index(first + i);
        // Palette entries lie as a picture 16 pixels wide, so the low four bits of the place are
        // the column and the rest is the row.
        const std::uint32_t inBlock =
            gs::ImageMemory::wordAddress(gs::BufferLayout{0, 1, gs::PixelFormat::PSMCT32}, place & 15, place >> 4);
        // Each entry is checked on its own because the entries are not stored in index order. For
        // a palette at block 16383, any entry 64 or more words in falls in block 16384 and is
        // refused.
        const std::uint64_t word = static_cast<std::uint64_t>(key.paletteBlock) * 64 + inBlock;
        if (word / 64 >= kBlocks)
            return courseTextureFailure("the palette at block " + std::to_string(key.paletteBlock) +
                                        " runs past the end of the memory");
    }
    Picture base;
    base.indexed = true;
    gs::readPalette(base.palette, memory, key.paletteBlock, first, count);

    const auto places = gs::mipLevelPlaces(key, mipLevels);
    std::vector<Picture> levels;
    levels.reserve(places.size());
    for (std::uint32_t level = 0; level < places.size(); ++level) {
        const gs::MipLevelPlace& p = places[level];
        const std::uint64_t texels = static_cast<std::uint64_t>(p.width) * p.height;
        // A block holds 256 texels of 8 bits or 512 of 4 bits. A 64 by 64 level at 4 bits takes 8
        // blocks, and a level smaller than a block still counts as one.
        const std::uint64_t blocks = std::max<std::uint64_t>(1, eightBit ? texels / 256 : (texels + 511) / 512);
        if (p.block + blocks > kBlocks)
            return courseTextureFailure("the texels of level " + std::to_string(level) + " from block " +
                                        std::to_string(p.block) + " run past the end of the memory");
        Picture picture;
        picture.indexed = true;
        picture.width = p.width;
        picture.height = p.height;
        picture.palette = base.palette;
        picture.indices = gs::readIndexedTexels(
            memory,
            gs::BufferLayout{p.block, p.bufferWidth, eightBit ? gs::PixelFormat::PSMT8 : gs::PixelFormat::PSMT4},
            p.width, p.height);
        levels.push_back(std::move(picture));
    }
    return levels;
}

} // namespace varnel::assets
