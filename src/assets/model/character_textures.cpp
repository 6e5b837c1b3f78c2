/*
 * Rebuilds the texel buffer that two pack sections send and cuts from it the RGBA pictures a
 * character is drawn with. readCharacterTextures takes the part modes from the executable, replays
 * both sections, then resolves for each body part its own texture and up to two layers.
 * partTexturePicture and recordAtlasPicture find their source by palette block across both
 * sections, so both have to be read before the first part. They share one atlas, which is only
 * appended to, so a returned index stays valid; an equal picture is reused.
 */
#include "assets/model/character_textures.hpp"

#include "assets/game/executable.hpp"
#include "assets/game/file_view.hpp"
#include "assets/game/release_row.hpp"
#include "assets/gs/gif_stream.hpp"

#include <string>

namespace varnel::assets {
namespace {

using std::to_string;

constexpr std::uint32_t kPsmt8 = 0x13;
constexpr std::uint32_t kFirstTextureSection = 2;
constexpr std::size_t kBufferTexels = std::size_t{kAtlasWidth} * kAtlasHeight;

// GS register numbers as they tag the writes in the records; those ending in 2 belong to the
// second drawing context.
constexpr std::uint8_t kTexRgbaq = 0x01;
constexpr std::uint8_t kTex02 = 0x07;
constexpr std::uint8_t kTexAlpha2 = 0x43;
constexpr std::uint8_t kTexTest2 = 0x48;
constexpr std::uint8_t kTexZbuf2 = 0x4f;

// The kTex02 write has to stay first in each record: readCharacterTextures takes writes[0] as the
// texture register without looking at its number.
constexpr RegisterWrite kRecord0[] = {{0x2004608665321e80, kTex02}, {0x55001, kTexTest2}, {0x7f00000048, kTexAlpha2}};
constexpr RegisterWrite kRecord1[] = {{0x2004620599322280, kTex02},
                                      {0x547f7, kTexTest2},
                                      {0x2800000058, kTexAlpha2},
                                      {0x5a404040, kTexRgbaq},
                                      {0x10100008c, kTexZbuf2}};
constexpr RegisterWrite kRecord2[] = {
    {0x2004348599321ec0, kTex02}, {0x50003, kTexTest2}, {0x7f00000058, kTexAlpha2}, {0x7f808080, kTexRgbaq}};
constexpr RegisterWrite kRecord3[] = {
    {0x2004360599322140, kTex02}, {0x50003, kTexTest2}, {0x7f00000058, kTexAlpha2}, {0x7f808080, kTexRgbaq}};
constexpr RegisterWrite kRecord4[] = {
    {0x2004350599322100, kTex02}, {0x50003, kTexTest2}, {0x4000000068, kTexAlpha2}, {0x7f808080, kTexRgbaq}};
constexpr RegisterWrite kRecord5[] = {
    {0x2004368599321ee0, kTex02}, {0x50003, kTexTest2}, {0x7f00000058, kTexAlpha2}, {0x7f808080, kTexRgbaq}};
constexpr RegisterWrite kRecord6[] = {{0x200430859d3220a0, kTex02}, {0x54003, kTexTest2}, {0x7f00000048, kTexAlpha2}};
// Has the same texture register as kRecord3, so both lead to one atlas picture; the two differ in
// the kTexTest2 write.
constexpr RegisterWrite kRecord7[] = {
    {0x2004360599322140, kTex02}, {0x547f7, kTexTest2}, {0x7f00000058, kTexAlpha2}, {0x7f808080, kTexRgbaq}};

constexpr CharacterRecord kRecords[] = {
    {0x1df9680, kRecord0, 512.0f, 512.0f}, {0x1de8350, kRecord1, 64.0f, 64.0f}, {0x1e249c0, kRecord2, 64.0f, 64.0f},
    {0x1df98b0, kRecord3, 64.0f, 64.0f},   {0x1e24ed0, kRecord4, 64.0f, 64.0f}, {0x1df05d0, kRecord5, 64.0f, 64.0f},
    {0x1e24bf0, kRecord6, 128.0f, 64.0f},  {0x1df9790, kRecord7, 64.0f, 64.0f},
};

// A key of 0 matches no record, so an empty layer slot comes back as null, as an unknown key does.
const CharacterRecord* recordOf(std::uint32_t key) {
    for (const CharacterRecord& r : kRecords) {
        if (r.key == key) return &r;
    }
    return nullptr;
}

struct Tex0Size {
    std::uint32_t width;
    std::uint32_t height;
};

// The register holds the sizes as powers of two: tw = 6 and th = 7 give 64 by 128 texels.
Tex0Size sizeOf(const PartTex0& t) { return {1u << t.tw, 1u << t.th}; }

// The last picture of the two sections whose palette lies at the block, and
// how many there are.
struct PaletteMatch {
    // Callers accept a count of exactly 1. With 0 the picture is null, and with more the last
    // match has overwritten the earlier ones. The pointer leads into the sections passed in and
    // lasts as long as their picture lists are left alone.
    std::uint32_t count = 0;
    std::uint32_t section = 0; // index into the two sections
    const TransferPicture* picture = nullptr;
};

PaletteMatch matchPalette(const std::array<TextureSection, 2>& sections, std::uint32_t block) {
    PaletteMatch match;
    for (std::uint32_t s = 0; s < 2; ++s) {
        for (const TransferPicture& p : sections[s].pictures) {
            if (p.paletteBlock != block) continue;
            ++match.count;
            match.section = s;
            match.picture = &p;
        }
    }
    return match;
}

} // namespace

std::span<const CharacterRecord> characterRecords() { return kRecords; }

// Parts count from 0. The place of a key is its layer slot: part 26 fills both, part 11 just the
// first, and part 5 or a number past 43 none.
std::array<std::uint32_t, 2> characterPartRecordKeys(std::uint32_t part) {
    if (part == 11) return {0x1df98b0, 0};
    if (part == 12 || part == 15 || part == 16 || part == 17 || part == 33) return {0x1e24ed0, 0};
    if (part == 13 || part == 14) return {0x1e249c0, 0};
    if (part == 18) return {0x1df05d0, 0};
    if (part >= 25 && part <= 28) return {0x1df9790, 0x1e24bf0};
    if (part >= 34 && part <= 43) return {0x1de8350, 0x1df9680};
    return {0, 0};
}

PartTexture partTextureOf(std::uint8_t mode, std::uint64_t tex0) {
    const PartTex0 t = decodePartTex0(tex0);
    const Tex0Size size = sizeOf(t);
    PartTexture out;
    out.mode = mode;
    out.picture = -1;
    out.textureFunction = static_cast<std::uint8_t>((tex0 >> 35) & 3);
    out.textureAlpha = t.tcc ? 1 : 0;
    out.width = size.width;
    out.height = size.height;
    return out;
}

core::Outcome<core::Done> readTextureSection(std::span<const std::uint8_t> pack, std::uint32_t section,
                                             TextureSection& out) {
    using Result = core::Outcome<core::Done>;
    const std::string name = "section " + to_string(section);
    out.section = section;
    auto bytes = packSection(pack, section);
    if (!bytes.ok) return Result::passOn(bytes);
    auto gif = walkDmaChain(bytes.value);
    if (!gif.ok) return Result::wrap(name, gif);
    auto pictures = collectTransfers(gif.value, name);
    if (!pictures.ok) return Result::passOn(pictures);
    out.pictures = std::move(pictures.value);
    out.texels.assign(kBufferTexels, 0);
    out.covered.assign(kBufferTexels, 0);
    for (const TransferPicture& sent : out.pictures) {
        // Pictures for other blocks stay in out.pictures, where their palettes can still be
        // matched, but do not reach the buffer.
        if (sent.block != kAtlasBlock) continue;
        const Picture& p = sent.picture;
        // The sums are made in 64 bits so that they cannot wrap. x = 448 with width 64 reaches 512
        // and passes; x = 449 fails. The copy below relies on this for its bounds.
        if (!p.indexed || std::uint64_t{sent.x} + p.width > kAtlasWidth ||
            std::uint64_t{sent.y} + p.height > kAtlasHeight)
            return Result::failure(name + " has a picture that is not 8-bit or leaves the atlas");
        for (std::uint32_t i = 0; i < p.height; ++i) {
            const std::size_t row = std::size_t{sent.y + i} * kAtlasWidth + sent.x;
            for (std::uint32_t j = 0; j < p.width; ++j) {
                // Pictures are copied in the order sent, so where two overlap the later one wins.
                out.texels[row + j] = p.indices[std::size_t{i} * p.width + j];
                // Index 0 is a real palette entry, so a zero texel cannot tell written from
                // untouched; this mark does.
                out.covered[row + j] = 1;
            }
        }
    }
    return core::Done{};
}

// Does not check the rectangle. Callers must keep it inside the 512 by 1024 buffer:
// partTexturePicture tests the size against it and starts at 0, 0, and recordAtlasPicture passes
// the place of a sent picture that readTextureSection has bounded.
std::uint32_t cutAtlasPicture(const TextureSection& section, const TransferPicture& palette, std::uint32_t x,
                              std::uint32_t y, std::uint32_t width, std::uint32_t height,
                              std::vector<AtlasPicture>& atlas) {
    for (std::size_t k = 0; k < atlas.size(); ++k) {
        const AtlasPicture& a = atlas[k];
        if (a.section == section.section && a.paletteBlock == palette.paletteBlock && a.x == x && a.y == y &&
            a.width == width && a.height == height)
            return static_cast<std::uint32_t>(k);
    }
    Picture cut;
    cut.width = width;
    cut.height = height;
    cut.indexed = true;
    cut.palette = palette.picture.palette;
    cut.indices.resize(std::size_t{width} * height);
    for (std::uint32_t i = 0; i < height; ++i) {
        // Rows are 512 texels apart in the buffer but width apart in the cut: with x = 64, y = 2
        // and i = 1 the row starts at 3 * 512 + 64 = 1600.
        const std::size_t row = std::size_t{y + i} * kAtlasWidth + x;
        for (std::uint32_t j = 0; j < width; ++j) cut.indices[std::size_t{i} * width + j] = section.texels[row + j];
    }
    atlas.push_back(AtlasPicture{section.section, palette.paletteBlock, false, x, y, width, height, cut.rgbaBytes()});
    return static_cast<std::uint32_t>(atlas.size() - 1);
}

core::Outcome<std::uint32_t> partTexturePicture(const std::array<TextureSection, 2>& sections, const SkinnedPart& part,
                                                std::vector<AtlasPicture>& atlas, std::string_view context) {
    using Result = core::Outcome<std::uint32_t>;
    const std::string name(context);
    const PartTex0 t = decodePartTex0(part.tex0);
    const Tex0Size size = sizeOf(t);
    // tbw counts units of 64 texels, so 8 is needed to reach 512. The size limits keep the lookups
    // in covered and the cut inside the buffer.
    if (t.psm != kPsmt8 || t.tbw * 64 != kAtlasWidth || size.width > kAtlasWidth || size.height > kAtlasHeight)
        return Result::failure(name + ": the texture register is not an 8-bit texture of the 512-texel buffer");
    const PaletteMatch match = matchPalette(sections, t.cbp);
    if (match.count != 1)
        return Result::failure(name + ": the palette block " + to_string(t.cbp) + " was sent by " +
                               to_string(match.count) + " pictures");
    const TextureSection& section = sections[match.section];
    // A coordinate on a texel border samples its neighbour too: it counts as
    // covered when either is.
    const auto near = [](std::uint32_t c, std::uint32_t extent) {
        // Coordinates are in sixteenths of a texel and wrap at the extent. With extent 64, c =
        // 1024 is texel 64 exactly, giving 0 and its neighbour 63; c = 1030 lies inside the texel
        // and gives 0 twice.
        const std::uint32_t whole = c >> 4;
        const std::uint32_t first = whole % extent;
        // Adding extent before subtracting 1 keeps texel 0 from wrapping below zero: (0 + 64 - 1)
        // % 64 = 63.
        const std::uint32_t second = (c & 15) != 0 ? first : (whole + extent - 1) % extent;
        return std::array<std::uint32_t, 2>{first, second};
    };
    // Walks the strips rather than texCoords, so a coordinate no strip names is not tested.
    for (const PartStrip& strip : part.strips) {
        for (const StripVertex& vertex : strip.vertices) {
            if (vertex.texCoord >= part.texCoords.size())
                return Result::failure(name + ": a strip names texture coordinate " + to_string(vertex.texCoord) +
                                       " of " + to_string(part.texCoords.size()));
            const TexCoord& c = part.texCoords[vertex.texCoord];
            const auto u = static_cast<std::uint32_t>(c.u);
            const auto v = static_cast<std::uint32_t>(c.v);
            const auto xs = near(u, size.width);
            const auto ys = near(v, size.height);
            bool covered = false;
            for (const std::uint32_t y : ys) {
                for (const std::uint32_t x : xs) covered = covered || section.covered[std::size_t{y} * kAtlasWidth + x];
            }
            if (!covered)
                return Result::failure(name + ": a texture coordinate (" + to_string(u >> 4) + ", " +
                                       to_string(v >> 4) + ") is on a texel no picture of section " +
                                       to_string(section.section) + " covers");
        }
    }
    // Takes the whole register size from the corner, not just the texels tested; unwritten ones
    // hold index 0 and get that palette entry's colour.
    return cutAtlasPicture(section, *match.picture, 0, 0, size.width, size.height, atlas);
}

core::Outcome<std::uint32_t> recordAtlasPicture(const std::array<TextureSection, 2>& sections, std::uint64_t tex0,
                                                std::vector<AtlasPicture>& atlas, std::string_view context) {
    using Result = core::Outcome<std::uint32_t>;
    const std::string name(context);
    const PartTex0 t = decodePartTex0(tex0);
    const Tex0Size size = sizeOf(t);
    const PaletteMatch match = matchPalette(sections, t.cbp);
    if (t.psm != kPsmt8 || match.count != 1)
        return Result::failure(name + ": the record's register is not an 8-bit texture whose palette block " +
                               to_string(t.cbp) + " one picture sent");
    const TransferPicture& sent = *match.picture;
    // Unlike a part's own texture, a layer has to match the sent picture's size exactly, so the
    // cut below covers just that picture's rectangle.
    if (sent.picture.width != size.width || sent.picture.height != size.height)
        return Result::failure(name + ": the picture of palette block " + to_string(t.cbp) +
                               " is not the register's size");
    const TextureSection& section = sections[match.section];
    // A picture sent into the buffer is cut from it at its own place, so anything sent over it
    // later shows. One sent to another block was never copied there and is converted from its own
    // indexes.
    if (sent.block == kAtlasBlock)
        return cutAtlasPicture(section, sent, sent.x, sent.y, size.width, size.height, atlas);
    for (std::size_t k = 0; k < atlas.size(); ++k) {
        const AtlasPicture& a = atlas[k];
        if (a.whole && a.section == section.section && a.paletteBlock == t.cbp && a.width == size.width &&
            a.height == size.height)
            return static_cast<std::uint32_t>(k);
    }
    atlas.push_back(
        AtlasPicture{section.section, t.cbp, true, 0, 0, size.width, size.height, sent.picture.rgbaBytes()});
    return static_cast<std::uint32_t>(atlas.size() - 1);
}

core::Outcome<CharacterTextures> readCharacterTextures(std::span<const std::uint8_t> pack,
                                                       const CharacterPack& character, const ExecutableImage& image,
                                                       const ReleaseRow& row) {
    using Result = core::Outcome<CharacterTextures>;
    // Has to come first: the parts and shadowParts[0] are indexed below without a further check.
    if (character.bodyParts.size() != kCharacterBodyParts || character.shadowParts.size() != 1)
        return Result::failure("the character is not 44 parts and one shadow part");
    std::array<std::uint8_t, kCharacterBodyParts> modes{};
    ExeCursor cursor(image);
    for (std::uint32_t p = 0; p < kCharacterBodyParts; ++p) {
        const std::uint32_t word = cursor.readUnsigned(row.characterPartModes + 2 * p, 2);
        // After a failed read word means nothing, so the mode error is held back and the cursor's
        // own error is returned after the loop.
        if (!cursor.failed && word > 4) return Result::failure("part " + to_string(p) + "'s mode is above 4");
        modes[p] = static_cast<std::uint8_t>(word);
    }
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);

    std::array<TextureSection, 2> sections;
    for (std::uint32_t s = 0; s < 2; ++s) {
        auto read = readTextureSection(pack, kFirstTextureSection + s, sections[s]);
        if (!read.ok) return Result::passOn(read);
    }
    CharacterTextures out;
    for (std::uint32_t p = 0; p < kCharacterBodyParts; ++p) {
        const SkinnedPart& part = character.bodyParts[p];
        PartTexture texture = partTextureOf(modes[p], part.tex0);
        const std::string context = "part " + to_string(p);
        auto picture = partTexturePicture(sections, part, out.pictures, context);
        if (!picture.ok) return Result::passOn(picture);
        texture.picture = static_cast<std::int32_t>(picture.value);
        const auto keys = characterPartRecordKeys(p);
        for (std::size_t k = 0; k < 2; ++k) {
            const CharacterRecord* record = recordOf(keys[k]);
            if (record == nullptr) continue;
            PartRecord& layer = texture.records[k];
            auto layerPicture = recordAtlasPicture(sections, record->writes[0].value, out.pictures,
                                                   context + "'s record " + to_string(record->key));
            if (!layerPicture.ok) return Result::passOn(layerPicture);
            layer.present = true;
            layer.drawState = decodeCharacterDrawState(record->writes);
            layer.picture = static_cast<std::int32_t>(layerPicture.value);
            layer.textureWidth = record->textureWidth;
            layer.textureHeight = record->textureHeight;
        }
        out.parts.push_back(std::move(texture));
    }
    // The shadow gets its mode and sizes but no picture, so its index stays -1 and nothing is
    // added to the atlas.
    out.shadow = partTextureOf(kShadowMode, character.shadowParts[0].tex0);
    return out;
}

} // namespace varnel::assets
