/*
 * Checks the section table of a car texture file, unpacks one section's chain and cuts single
 * textures out of the cache memory. readCarTextureSection goes through readCarTextureHeader first,
 * so a chain is read only from a file whose whole table holds up. carTexturePicture is independent
 * of both: it needs image memory already filled and a key that says where to look.
 */
#include "assets/model/car_textures.hpp"

#include "assets/gs/texture_decode.hpp"
#include "assets/model/car_chains.hpp"
#include "core/bytes.hpp"
#include "core/text.hpp"

#include <string>

namespace varnel::assets {

using core::Outcome;

Outcome<CarTextureHeader> readCarTextureHeader(std::span<const std::uint8_t> file) {
    using Result = Outcome<CarTextureHeader>;
    core::ByteCursor table(file);
    // The table takes 28 bytes, the count and six offsets of four bytes each. The size is tested
    // first so that nothing is read from a shorter file.
    if (file.size() < 28 || table.u32() != kCarTextureSections) {
        return Result::failure("a car texture file must start with the section count 6");
    }
    CarTextureHeader header;
    for (std::uint32_t i = 0; i < kCarTextureSections; ++i) {
        const std::uint32_t offset = table.u32();
        // Offsets must rise strictly and leave room for a section's head and palette; callers
        // index those 1088 bytes without another check. The sum is made in 64 bits so that an
        // offset near the 32-bit limit cannot wrap past the test.
        if (offset < 28 || std::uint64_t{offset} + kCarSectionChainStart > file.size() ||
            (i > 0 && offset <= header.offsets[i - 1])) {
            return Result::failure(core::formatText(
                "section %u of a car texture file starts at 0x%x, outside the file or out of order", i, offset));
        }
        header.offsets[i] = offset;
    }
    return header;
}

Outcome<std::vector<std::uint8_t>> readCarTextureSection(std::span<const std::uint8_t> file, std::uint64_t section,
                                                         const ExecutableImage* executable) {
    using Result = Outcome<std::vector<std::uint8_t>>;
    auto header = readCarTextureHeader(file);
    if (!header.ok) return Result::passOn(header);
    const std::string context = "car texture section " + std::to_string(section);
    // Must come before the offset lookup below, which indexes an array of six.
    if (section >= kCarTextureSections) return Result::failure(context + ": a car texture file has 6");
    const std::uint64_t start = header.value.offsets[section];
    auto chain = readCarChain(file, start + kCarSectionChainStart, start, executable);
    if (!chain.ok) return Result::wrap(context, chain);
    return chain;
}

// Rebuilds a TEX0 register from the key and lets the general decoder do the work. Three texel
// formats are accepted, and the palette format must be PSMCT32 even when the texels are direct
// colour.
Outcome<Picture> carTexturePicture(const gs::ImageMemory& memory, const TextureKey& key) {
    using Result = Outcome<Picture>;
    std::uint32_t mode = 0;
    switch (key.format) {
        case gs::TextureFormat::PSMCT32:
            mode = 0;
            break;
        case gs::TextureFormat::PSMT8:
            mode = 19;
            break;
        case gs::TextureFormat::PSMT4:
            mode = 20;
            break;
        default:
            return Result::failure("car texture: a texel format the cache does not serve");
    }
    if (key.paletteFormat != gs::PaletteFormat::PSMCT32) {
        return Result::failure("car texture: a palette that is not 32-bit colour");
    }
    gs::Tex0 tex0;
    tex0.TBP0 = key.baseBlock;
    tex0.TBW = key.bufferWidth;
    tex0.PSM = mode;
    tex0.TW = key.widthExponent;
    tex0.TH = key.heightExponent;
    tex0.CBP = key.paletteBlock;
    tex0.CPSM = 0;
    // The register field has one bit, so any layout other than 0 becomes 1.
    tex0.CSM = key.paletteLayout != 0 ? 1 : 0;
    tex0.CSA = key.paletteOffset;
    // Bounds are first blocks: texels end where the palettes begin at 0x1E80, and the palettes end
    // before 0x1F00.
    const gs::TextureArea cache{0x1A80, 0x1E80, 0x1F00, true};
    return gs::textureFromMemory(memory, tex0, cache);
}

} // namespace varnel::assets
