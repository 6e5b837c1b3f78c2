#include "assets/model/character_textures.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/file_view.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/release_row.hpp"
#include "assets/gs/gif_stream.hpp"

#include "support/character_builders.hpp"
#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace varnel::assets {
namespace {

namespace cb = varnel::test::character;
namespace emit = varnel::test::gs;
using cb::Bytes;
using cb::SectionPicture;

const ReleaseRow& row() { return kReleaseTable[0]; }

// An executable whose only bytes are the mode words at the row's address.
ExecutableImage modeImage(const std::vector<std::uint16_t>& modes) {
    ExecutableImage image;
    for (const std::uint16_t m : modes) {
        image.bytes.push_back(static_cast<std::uint8_t>(m));
        image.bytes.push_back(static_cast<std::uint8_t>(m >> 8));
    }
    const auto size = static_cast<std::uint32_t>(image.bytes.size());
    if (size > 0) image.segments.push_back({row().characterPartModes, 0, size, size});
    return image;
}

std::vector<std::uint16_t> fixtureModes() {
    std::vector<std::uint16_t> modes;
    for (std::uint16_t p = 0; p < 44; ++p) modes.push_back(p % 5);
    return modes;
}

// The well-formed pack, read; tests change what they need before reading
// its textures.
struct Fixture {
    std::vector<Bytes> sections = cb::characterPackSections();
    std::vector<std::uint16_t> modes = fixtureModes();

    core::Outcome<CharacterTextures> read(const std::function<void(CharacterPack&)>& change = {}) const {
        const Bytes pack = test::hud::pack(sections);
        auto character = readCharacterPack(pack);
        EXPECT_TRUE(character.ok) << character.error;
        if (change) change(character.value);
        return readCharacterTextures(pack, character.value, modeImage(modes), row());
    }
};

// The RGBA bytes of texel k of an atlas picture.
std::array<std::uint8_t, 4> texelOf(const AtlasPicture& a, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = 4 * (std::size_t{y} * a.width + x);
    return {a.rgba[at], a.rgba[at + 1], a.rgba[at + 2], a.rgba[at + 3]};
}

// What a picture's colour k gives as RGBA bytes: alpha 0x80 widens to 255, 0x40 to 127.
std::array<std::uint8_t, 4> rgbaOf(std::uint32_t colour) {
    const std::uint32_t a = colour >> 24;
    return {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
            static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(a >= 0x80 ? 255 : a * 255 >> 7)};
}

SectionPicture fixturePicture(std::uint32_t section, std::uint32_t paletteBlock) {
    for (const SectionPicture& p : cb::textureSectionPictures(section)) {
        if (p.paletteBlock == paletteBlock) return p;
    }
    ADD_FAILURE() << "no picture of palette block " << paletteBlock;
    return {};
}

TEST(CharacterTextures, ReadsTheAtlasPartsAndLayers) {
    auto read = Fixture{}.read();
    ASSERT_TRUE(read.ok) << read.error;
    const CharacterTextures& t = read.value;

    // The atlas in the order first needed: the three body palettes (parts 0 to
    // 2), then the layers of parts 11, 12, 13, 18, 25 (its second), 34 (both).
    struct Expected {
        std::uint32_t section, paletteBlock;
        bool whole;
        std::uint32_t x, y, width, height;
    };
    const Expected atlas[] = {
        {2, 0x2000, false, 0, 0, 64, 64},     {2, 0x2004, false, 0, 0, 64, 64},    {3, 0x2008, false, 0, 0, 128, 64},
        {2, 0x21b0, true, 0, 0, 64, 64},      {3, 0x21a8, true, 0, 0, 64, 64},     {2, 0x21a4, true, 0, 0, 64, 64},
        {3, 0x21b4, true, 0, 0, 64, 64},      {3, 0x2184, false, 128, 0, 128, 64}, {2, 0x2310, true, 0, 0, 64, 64},
        {3, 0x2304, false, 0, 512, 512, 512},
    };
    ASSERT_EQ(t.pictures.size(), std::size(atlas));
    for (std::size_t k = 0; k < std::size(atlas); ++k) {
        const AtlasPicture& a = t.pictures[k];
        const Expected& e = atlas[k];
        SCOPED_TRACE(k);
        EXPECT_EQ(a.section, e.section);
        EXPECT_EQ(a.paletteBlock, e.paletteBlock);
        EXPECT_EQ(a.whole, e.whole);
        EXPECT_EQ(a.x, e.x);
        EXPECT_EQ(a.y, e.y);
        EXPECT_EQ(a.width, e.width);
        EXPECT_EQ(a.height, e.height);
        EXPECT_EQ(a.rgba.size(), 4u * e.width * e.height);
    }

    // A cut reads the buffer and colours it with the named palette: 0x2004's
    // cut at (0, 0) shows the texels of 0x2000's picture.
    const SectionPicture first = fixturePicture(2, 0x2000);
    const SectionPicture second = fixturePicture(2, 0x2004);
    for (const auto& [x, y] : {std::pair{0u, 0u}, {5u, 9u}, {63u, 63u}}) {
        EXPECT_EQ(texelOf(t.pictures[0], x, y), rgbaOf(first.colour(first.index(x, y))));
        EXPECT_EQ(texelOf(t.pictures[1], x, y), rgbaOf(second.colour(first.index(x, y))));
    }
    const SectionPicture wide = fixturePicture(3, 0x2008);
    EXPECT_EQ(texelOf(t.pictures[2], 127, 63), rgbaOf(wide.colour(wide.index(127, 63))));
    const SectionPicture inside = fixturePicture(3, 0x2184);
    EXPECT_EQ(texelOf(t.pictures[7], 3, 60), rgbaOf(inside.colour(inside.index(3, 60))));
    const SectionPicture big = fixturePicture(3, 0x2304);
    EXPECT_EQ(texelOf(t.pictures[9], 511, 511), rgbaOf(big.colour(big.index(511, 511))));
    const SectionPicture whole = fixturePicture(2, 0x21b0);
    EXPECT_EQ(texelOf(t.pictures[3], 40, 2), rgbaOf(whole.colour(whole.index(40, 2))));
    // Colour 1 has the console's half alpha.
    EXPECT_EQ(rgbaOf(whole.colour(1))[3], 127);

    ASSERT_EQ(t.parts.size(), 44u);
    for (std::uint32_t p = 0; p < 44; ++p) {
        const PartTexture& part = t.parts[p];
        SCOPED_TRACE(p);
        EXPECT_EQ(part.mode, p % 5);
        EXPECT_EQ(part.picture, static_cast<std::int32_t>(p % 3));
        EXPECT_EQ(part.textureFunction, p % 4);
        EXPECT_EQ(part.textureAlpha, p % 2);
        EXPECT_EQ(part.width, p % 3 == 2 ? 128u : 64u);
        EXPECT_EQ(part.height, 64u);
        const auto keys = characterPartRecordKeys(p);
        for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(part.records[k].present, keys[k] != 0);
    }
    const PartRecord absent;
    const auto layer = [&](std::uint32_t p, std::size_t k) { return t.parts[p].records[k]; };
    EXPECT_EQ(layer(0, 0).picture, -1);
    EXPECT_EQ(layer(0, 0).drawState, absent.drawState);
    EXPECT_EQ(layer(0, 0).textureWidth, 0.0f);
    EXPECT_EQ(layer(11, 0).picture, 3);
    EXPECT_EQ(layer(11, 1).picture, -1);
    EXPECT_EQ(layer(25, 0).picture, 3); // the same record picture as part 11's
    EXPECT_EQ(layer(25, 1).picture, 7);
    EXPECT_EQ(layer(25, 1).textureWidth, 128.0f);
    EXPECT_EQ(layer(25, 1).textureHeight, 64.0f);
    EXPECT_EQ(layer(43, 0).picture, 8);
    EXPECT_EQ(layer(43, 1).picture, 9);
    EXPECT_EQ(layer(43, 1).textureWidth, 512.0f);

    // Record 0x1de8350: TEST_2 0x547f7, ALPHA_2 0x2800000058, RGBAQ
    // 0x5a404040 and ZBUF_2 0x10100008c, decoded by hand.
    CharacterDrawState fur;
    fur.blendA = 0, fur.blendB = 2, fur.blendC = 1, fur.blendD = 1, fur.blendFix = 0x28;
    fur.alphaTest = 1, fur.alphaTestMethod = 3, fur.alphaRef = 0x7f, fur.alphaFail = 0;
    fur.destinationAlphaTest = 1, fur.destinationAlphaMode = 0;
    fur.depthTest = 1, fur.depthMethod = 2, fur.depthWrite = 0;
    fur.hasColour = 1, fur.red = 0x40, fur.green = 0x40, fur.blue = 0x40, fur.alpha = 0x5a;
    EXPECT_EQ(layer(34, 0).drawState, fur);
    // Record 0x1df9680: TEST_2 0x55001, ALPHA_2 0x7f00000048, no ZBUF_2.
    CharacterDrawState sheen;
    sheen.blendA = 0, sheen.blendB = 2, sheen.blendC = 0, sheen.blendD = 1, sheen.blendFix = 0x7f;
    sheen.alphaTest = 1, sheen.alphaTestMethod = 0, sheen.alphaRef = 0, sheen.alphaFail = 1;
    sheen.destinationAlphaTest = 1, sheen.destinationAlphaMode = 0;
    sheen.depthTest = 1, sheen.depthMethod = 2, sheen.depthWrite = 1;
    EXPECT_EQ(layer(34, 1).drawState, sheen);

    EXPECT_EQ(t.shadow.mode, 5);
    EXPECT_EQ(t.shadow.picture, -1);
    EXPECT_FALSE(t.shadow.records[0].present);
    EXPECT_FALSE(t.shadow.records[1].present);
}

TEST(CharacterTextures, TheRecordTableKeepsTheGameRecords) {
    // Every record's first write is its TEX0_2, an 8-bit texture of the
    // record's own size; the layers name only keys of the table.
    const auto records = characterRecords();
    ASSERT_EQ(records.size(), 8u);
    for (const CharacterRecord& r : records) {
        SCOPED_TRACE(r.key);
        ASSERT_FALSE(r.writes.empty());
        EXPECT_EQ(r.writes[0].address, 0x07);
        const PartTex0 t = decodePartTex0(r.writes[0].value);
        EXPECT_EQ(t.psm, 0x13u);
        EXPECT_EQ(static_cast<float>(1u << t.tw), r.textureWidth);
        EXPECT_EQ(static_cast<float>(1u << t.th), r.textureHeight);
    }
    std::uint32_t layered = 0;
    for (std::uint32_t p = 0; p < 44; ++p) {
        for (const std::uint32_t key : characterPartRecordKeys(p)) {
            if (key == 0) continue;
            ++layered;
            const bool known =
                std::any_of(records.begin(), records.end(), [&](const CharacterRecord& r) { return r.key == key; });
            EXPECT_TRUE(known) << key;
        }
    }
    EXPECT_EQ(layered, 1u + 5 + 2 + 1 + 8 + 20);
    EXPECT_EQ(characterPartRecordKeys(44), (std::array<std::uint32_t, 2>{0, 0}));
}

TEST(CharacterTextures, RefusesTheWrongPartsAndModes) {
    // The part counts are checked before the executable is read: an empty
    // executable would fail otherwise.
    const Bytes bytes = cb::characterPack();
    auto character = readCharacterPack(bytes);
    ASSERT_TRUE(character.ok) << character.error;
    const ExecutableImage empty;
    const std::string counts = "the character is not 44 parts and one shadow part";
    CharacterPack more = character.value;
    more.bodyParts.push_back(more.bodyParts[0]);
    EXPECT_EQ(readCharacterTextures(bytes, more, empty, row()).error, counts);
    CharacterPack noShadow = character.value;
    noShadow.shadowParts.clear();
    EXPECT_EQ(readCharacterTextures(bytes, noShadow, empty, row()).error, counts);
    CharacterPack twoShadows = character.value;
    twoShadows.shadowParts.push_back(twoShadows.shadowParts[0]);
    EXPECT_EQ(readCharacterTextures(bytes, twoShadows, empty, row()).error, counts);

    Fixture above;
    above.modes[7] = 5;
    EXPECT_EQ(above.read().error, "part 7's mode is above 4");
    above.modes[7] = 0xffff;
    EXPECT_EQ(above.read().error, "part 7's mode is above 4");
    Fixture highest;
    highest.modes[43] = 4;
    EXPECT_TRUE(highest.read().ok);
    // A table that runs past the executable's bytes: the cursor's own text.
    Fixture shortTable;
    shortTable.modes.resize(40);
    const ExecutableImage shortImage = modeImage(shortTable.modes);
    ExeCursor cursor(shortImage);
    (void)cursor.readUnsigned(row().characterPartModes + 80, 2);
    EXPECT_EQ(shortTable.read().error, cursor.outcome().error);
    EXPECT_FALSE(cursor.outcome().error.empty());
}

// ---- texture sections -------------------------------------------------------------

Bytes sectionsPack(const Bytes& second, const Bytes& third) { return test::hud::pack({{}, {}, second, third}); }

TEST(CharacterTextures, RebuildsTheBufferOfASection) {
    // Two pictures into the buffer, the second over part of the first, and
    // one to a block of its own, which the buffer does not see.
    const SectionPicture under{0x1a80, 10, 20, 16, 8, 0x2000, 1};
    const SectionPicture over{0x1a80, 18, 24, 16, 8, 0x2004, 2};
    const SectionPicture elsewhere{0x2100, 0, 0, 8, 8, 0x2008, 3};
    const Bytes pack = sectionsPack(cb::textureSection({under, over, elsewhere}), {});
    TextureSection s;
    auto read = readTextureSection(pack, 2, s);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(s.section, 2u);
    ASSERT_EQ(s.pictures.size(), 3u);
    EXPECT_EQ(s.pictures[1].block, 0x1a80u);
    EXPECT_EQ(s.pictures[1].paletteBlock, 0x2004u);
    EXPECT_EQ(s.pictures[1].x, 18u);
    EXPECT_EQ(s.pictures[2].block, 0x2100u);
    ASSERT_EQ(s.texels.size(), 512u * 1024u);
    ASSERT_EQ(s.covered.size(), 512u * 1024u);
    const auto at = [](std::uint32_t x, std::uint32_t y) { return std::size_t{y} * 512 + x; };
    EXPECT_EQ(s.texels[at(10, 20)], under.index(0, 0));
    EXPECT_EQ(s.texels[at(17, 27)], under.index(7, 7));
    EXPECT_EQ(s.texels[at(18, 24)], over.index(0, 0)); // the later picture wins
    EXPECT_EQ(s.texels[at(25, 27)], over.index(7, 3));
    EXPECT_EQ(s.covered[at(10, 20)], 1);
    EXPECT_EQ(s.covered[at(33, 31)], 1);
    EXPECT_EQ(s.covered[at(9, 20)], 0);
    EXPECT_EQ(s.covered[at(18, 23)], 1);
    EXPECT_EQ(s.covered[at(26, 23)], 0);
    EXPECT_EQ(s.covered[at(0, 0)], 0); // the other block's picture
    std::size_t coveredCount = 0;
    for (const std::uint8_t c : s.covered) coveredCount += c;
    EXPECT_EQ(coveredCount, 16u * 8 + 16 * 8 - 8 * 4);
}

TEST(CharacterTextures, RefusesSectionsThatDoNotRebuild) {
    const auto sectionError = [](const Bytes& third) {
        TextureSection s;
        return readTextureSection(sectionsPack({}, third), 3, s).error;
    };
    const std::string leaves = "section 3 has a picture that is not 8-bit or leaves the atlas";
    // The right and bottom edges of the buffer; a transfer into a wider
    // buffer may pass the right one.
    EXPECT_EQ(sectionError(cb::textureSection({{0x1a80, 496, 0, 16, 4, 0x2000, 0}})), "");
    EXPECT_EQ(sectionError(cb::textureSection({{0x1a80, 496, 0, 16, 4, 0x2000, 0, 10}})), "");
    EXPECT_EQ(sectionError(cb::textureSection({{0x1a80, 500, 0, 16, 4, 0x2000, 0, 10}})), leaves);
    EXPECT_EQ(sectionError(cb::textureSection({{0x1a80, 0, 1016, 4, 8, 0x2000, 0}})), "");
    EXPECT_EQ(sectionError(cb::textureSection({{0x1a80, 0, 1020, 4, 8, 0x2000, 0}})), leaves);
    // A picture beyond the buffer at another block is only listed.
    EXPECT_EQ(sectionError(cb::textureSection({{0x2000, 500, 0, 16, 4, 0x2400, 0, 10}})), "");
    // 24-bit texels into the buffer are refused; at another block they pass.
    const std::vector<std::uint32_t> colours(16, 0x00808080);
    const auto direct = [&](std::uint32_t block) {
        return test::hud::hudChain(emit::imageTransfer(block, 8, emit::kPSMCT24, 0, 0, 4, 4, colours));
    };
    EXPECT_EQ(sectionError(direct(0x1a80)), leaves);
    EXPECT_EQ(sectionError(direct(0x2000)), "");
    // A chain that sends nothing, one that is no chain, and a pack without
    // the section.
    EXPECT_EQ(sectionError(test::hud::hudChain({})), "section 3: the run sends none");
    const Bytes notAChain{1, 2, 3};
    EXPECT_EQ(sectionError(notAChain), "section 3: " + walkDmaChain(notAChain).error);
    const Bytes three = test::hud::pack({{}, {}, {}});
    TextureSection s;
    EXPECT_EQ(readTextureSection(three, 3, s).error, packSection(three, 3).error);
    // The pack's read names the section whose chain failed.
    Fixture broken;
    broken.sections[2] = test::hud::hudChain({});
    EXPECT_EQ(broken.read().error, "section 2: the run sends none");
}

// ---- a part's picture ---------------------------------------------------------------

// A part of one strip whose vertices use the coordinates, 8-bit in the buffer.
SkinnedPart partWith(std::vector<TexCoord> coords, std::uint32_t tw, std::uint32_t th, std::uint32_t cbp) {
    SkinnedPart part;
    part.tex0 = emit::tex0(0x1a80, 8, emit::kPSMT8, tw, th, cbp);
    part.texCoords = std::move(coords);
    PartStrip strip;
    for (std::uint16_t k = 0; k < part.texCoords.size(); ++k) strip.vertices.push_back({0, 0, 0, k});
    part.strips.push_back(strip);
    return part;
}

std::array<TextureSection, 2> sectionsOf(const std::vector<SectionPicture>& second,
                                         const std::vector<SectionPicture>& third) {
    const Bytes pack = sectionsPack(cb::textureSection(second), cb::textureSection(third));
    std::array<TextureSection, 2> out;
    for (std::uint32_t s = 0; s < 2; ++s) {
        auto read = readTextureSection(pack, 2 + s, out[s]);
        EXPECT_TRUE(read.ok) << read.error;
    }
    return out;
}

TEST(CharacterTextures, ChecksThePartsTextureRegister) {
    const auto sections = sectionsOf({{0x1a80, 0, 0, 64, 64, 0x2000, 0}}, {{0x2100, 0, 0, 4, 4, 0x2004, 0}});
    const std::string notBuffer = "part 3: the texture register is not an 8-bit texture of the 512-texel buffer";
    struct Case {
        std::uint64_t tex0;
        std::string error;
    };
    const Case cases[] = {
        {emit::tex0(0x1a80, 8, emit::kPSMT8, 6, 6, 0x2000), ""},
        {emit::tex0(0x0000, 8, emit::kPSMT8, 9, 10, 0x2000), ""}, // TBP0 is not examined
        {emit::tex0(0x1a80, 8, emit::kPSMCT32, 6, 6, 0x2000), notBuffer},
        {emit::tex0(0x1a80, 8, emit::kPSMT4, 6, 6, 0x2000), notBuffer},
        {emit::tex0(0x1a80, 4, emit::kPSMT8, 6, 6, 0x2000), notBuffer},
        {emit::tex0(0x1a80, 8, emit::kPSMT8, 10, 6, 0x2000), notBuffer},
        {emit::tex0(0x1a80, 8, emit::kPSMT8, 6, 11, 0x2000), notBuffer},
        {emit::tex0(0x1a80, 8, emit::kPSMT8, 6, 6, 0x2008), "part 3: the palette block 8200 was sent by 0 pictures"},
    };
    for (const Case& c : cases) {
        SkinnedPart part = partWith({{0, 0}}, 6, 6, 0);
        part.tex0 = c.tex0;
        std::vector<AtlasPicture> atlas;
        auto index = partTexturePicture(sections, part, atlas, "part 3");
        EXPECT_EQ(index.error, c.error) << std::hex << c.tex0;
        EXPECT_EQ(atlas.size(), c.error.empty() ? 1u : 0u);
    }
    // A palette sent twice, in one section or across the two.
    const std::string twice = "part 0: the palette block 8192 was sent by 2 pictures";
    for (const auto& pair : {sectionsOf({{0x1a80, 0, 0, 64, 64, 0x2000, 0}, {0x2100, 0, 0, 4, 4, 0x2000, 1}},
                                        {{0x2200, 0, 0, 4, 4, 0x2004, 0}}),
                             sectionsOf({{0x1a80, 0, 0, 64, 64, 0x2000, 0}}, {{0x2100, 0, 0, 4, 4, 0x2000, 1}})}) {
        std::vector<AtlasPicture> atlas;
        EXPECT_EQ(partTexturePicture(pair, partWith({{0, 0}}, 6, 6, 0x2000), atlas, "part 0").error, twice);
    }
    // Through the pack's read: the palette of part 5 sent by no picture.
    Fixture fixture;
    auto lost = fixture.read([](CharacterPack& c) { c.bodyParts[5].tex0 = emit::tex0(0x1a80, 8, 19, 6, 6, 77); });
    EXPECT_EQ(lost.error, "part 5: the palette block 77 was sent by 0 pictures");
}

TEST(CharacterTextures, AcceptsACoordinateWhenATexelItSamplesIsCovered) {
    // One covered texel; the coordinate's texels are (U, V) and, on a texel
    // border (a fraction of 0), the texel before it, all modulo the size.
    struct Case {
        std::int32_t u, v;
        std::uint32_t x, y; // the covered texel
        bool accepted;
    };
    const Case cases[] = {
        {0x100, 0x100, 16, 16, true},  {0x100, 0x100, 15, 16, true},  {0x100, 0x100, 16, 15, true},
        {0x100, 0x100, 15, 15, true},  {0x100, 0x100, 17, 16, false}, {0x100, 0x100, 16, 14, false},
        {0x108, 0x100, 16, 15, true},  {0x108, 0x100, 15, 16, false}, {0x108, 0x10c, 16, 16, true},
        {0x108, 0x10c, 16, 15, false}, {0, 0x08, 63, 0, true},        {0, 0x08, 0, 0, true},
        {0, 0x08, 1, 0, false},        {-16, 0x08, 62, 0, true},      {-16, 0x08, 63, 0, true},
        {0x500, 0x08, 15, 0, true}, // U 80 is texel 16 of a 64-wide texture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.u << ", " << c.v << " on " << c.x << ", " << c.y);
        const auto sections = sectionsOf({{0x1a80, c.x, c.y, 1, 1, 0x2000, 0}}, {{0x2100, 0, 0, 4, 4, 0x2004, 0}});
        std::vector<AtlasPicture> atlas;
        auto index = partTexturePicture(sections, partWith({{c.u, c.v}}, 6, 6, 0x2000), atlas, "part 1");
        if (c.accepted) {
            EXPECT_TRUE(index.ok) << index.error;
            continue;
        }
        EXPECT_EQ(index.error, "part 1: a texture coordinate (" + std::to_string(static_cast<std::uint32_t>(c.u) >> 4) +
                                   ", " + std::to_string(static_cast<std::uint32_t>(c.v) >> 4) +
                                   ") is on a texel no picture of section 2 covers");
    }
    // Coverage counts in the palette's section only.
    const auto split = sectionsOf({{0x1a80, 0, 0, 64, 64, 0x2000, 0}}, {{0x2100, 0, 0, 4, 4, 0x2004, 0}});
    std::vector<AtlasPicture> atlas;
    EXPECT_EQ(partTexturePicture(split, partWith({{0x10, 0x10}}, 6, 6, 0x2004), atlas, "part 2").error,
              "part 2: a texture coordinate (1, 1) is on a texel no picture of section 3 covers");
}

TEST(CharacterTextures, SharesAtlasPicturesAndCutsUncoveredTexelsAsIndexZero) {
    // A 16 x 16 picture in the corner; the part's 64 x 64 cut holds index 0
    // past it, coloured by the palette.
    const SectionPicture corner{0x1a80, 0, 0, 16, 16, 0x2000, 4};
    const SectionPicture other{0x1a80, 32, 32, 16, 16, 0x2004, 5};
    const auto sections = sectionsOf({corner, other}, {{0x2100, 0, 0, 4, 4, 0x2008, 6}});
    std::vector<AtlasPicture> atlas;
    const SkinnedPart a = partWith({{0x20, 0x20}}, 6, 6, 0x2000);
    SkinnedPart b = partWith({{0x40, 0x10}, {0x10, 0x40}}, 6, 6, 0x2000);
    b.tex0 |= std::uint64_t{3} << 34; // other TCC and TFX bits name the same picture
    const SkinnedPart tall = partWith({{0x20, 0x20}}, 6, 7, 0x2000);
    const SkinnedPart otherPalette = partWith({{0x20, 0x20}}, 6, 6, 0x2004);
    EXPECT_EQ(partTexturePicture(sections, a, atlas, "a").value, 0u);
    EXPECT_EQ(partTexturePicture(sections, b, atlas, "b").value, 0u);
    EXPECT_EQ(partTexturePicture(sections, tall, atlas, "tall").value, 1u);
    EXPECT_EQ(partTexturePicture(sections, otherPalette, atlas, "other").value, 2u);
    ASSERT_EQ(atlas.size(), 3u);
    EXPECT_EQ(texelOf(atlas[0], 3, 4), rgbaOf(corner.colour(corner.index(3, 4))));
    EXPECT_EQ(texelOf(atlas[0], 20, 20), rgbaOf(corner.colour(0)));
    EXPECT_EQ(texelOf(atlas[2], 3, 4), rgbaOf(other.colour(corner.index(3, 4))));
    EXPECT_EQ(texelOf(atlas[2], 33, 40), rgbaOf(other.colour(other.index(1, 8))));
    EXPECT_EQ(atlas[1].height, 128u);
    // A cut at the same place, size and palette is found whatever asks for it.
    EXPECT_EQ(cutAtlasPicture(sections[0], sections[0].pictures[0], 0, 0, 64, 64, atlas), 0u);
    EXPECT_EQ(cutAtlasPicture(sections[0], sections[0].pictures[0], 1, 0, 64, 64, atlas), 3u);
    EXPECT_EQ(cutAtlasPicture(sections[1], sections[0].pictures[0], 0, 0, 64, 64, atlas), 4u);
    EXPECT_EQ(atlas.size(), 5u);
}

// ---- the layers' records ------------------------------------------------------------

TEST(CharacterTextures, ReadsRecordPicturesInsideAndOutsideTheBuffer) {
    const SectionPicture inside{0x1a80, 64, 32, 32, 16, 0x2000, 1};
    const SectionPicture outside{0x2200, 0, 0, 64, 32, 0x2004, 2};
    const auto sections = sectionsOf({inside}, {outside});
    std::vector<AtlasPicture> atlas;
    // Inside the buffer: a cut at the picture's corner; TBP0 is not examined.
    auto cut = recordAtlasPicture(sections, emit::tex0(0x3000, 2, emit::kPSMT8, 5, 4, 0x2000), atlas, "r");
    ASSERT_TRUE(cut.ok) << cut.error;
    EXPECT_FALSE(atlas[cut.value].whole);
    EXPECT_EQ(atlas[cut.value].x, 64u);
    EXPECT_EQ(atlas[cut.value].y, 32u);
    EXPECT_EQ(texelOf(atlas[cut.value], 31, 15), rgbaOf(inside.colour(inside.index(31, 15))));
    // Outside: the sent picture whole, kept once for its section, palette and size.
    const std::uint64_t tex0 = emit::tex0(0x2200, 1, emit::kPSMT8, 6, 5, 0x2004);
    auto whole = recordAtlasPicture(sections, tex0, atlas, "r");
    ASSERT_TRUE(whole.ok) << whole.error;
    const AtlasPicture& w = atlas[whole.value];
    EXPECT_TRUE(w.whole);
    EXPECT_EQ(w.section, 3u);
    EXPECT_EQ(w.paletteBlock, 0x2004u);
    EXPECT_EQ(w.width, 64u);
    EXPECT_EQ(w.height, 32u);
    EXPECT_EQ(texelOf(w, 50, 30), rgbaOf(outside.colour(outside.index(50, 30))));
    auto again = recordAtlasPicture(sections, tex0 | (std::uint64_t{1} << 34), atlas, "r");
    EXPECT_EQ(again.value, whole.value);
    EXPECT_EQ(atlas.size(), 2u);

    struct Case {
        std::uint64_t tex0;
        std::string error;
    };
    const Case cases[] = {
        {emit::tex0(0x2200, 1, emit::kPSMCT32, 6, 5, 0x2004),
         "layer: the record's register is not an 8-bit texture whose palette block 8196 one picture sent"},
        {emit::tex0(0x2200, 1, emit::kPSMT8, 6, 5, 0x2008),
         "layer: the record's register is not an 8-bit texture whose palette block 8200 one picture sent"},
        {emit::tex0(0x2200, 1, emit::kPSMT8, 6, 6, 0x2004),
         "layer: the picture of palette block 8196 is not the register's size"},
        {emit::tex0(0x2200, 1, emit::kPSMT8, 5, 5, 0x2004),
         "layer: the picture of palette block 8196 is not the register's size"},
    };
    for (const Case& c : cases) EXPECT_EQ(recordAtlasPicture(sections, c.tex0, atlas, "layer").error, c.error);
    const auto doubled = sectionsOf({inside, {0x2300, 0, 0, 4, 4, 0x2000, 3}}, {outside});
    EXPECT_EQ(recordAtlasPicture(doubled, emit::tex0(0, 8, emit::kPSMT8, 5, 4, 0x2000), atlas, "layer").error,
              "layer: the record's register is not an 8-bit texture whose palette block 8192 one picture sent");

    // Through the pack's read: part 11's record loses its picture, then
    // keeps it at another size.
    Fixture missing;
    auto pictures = cb::textureSectionPictures(2);
    pictures.pop_back(); // 0x21b0
    missing.sections[2] = cb::textureSection(pictures);
    EXPECT_EQ(missing.read().error, "part 11's record 31430832: the record's register is not an 8-bit texture whose "
                                    "palette block 8624 one picture sent");
    Fixture resized;
    pictures.push_back({0x2140, 0, 0, 32, 64, 0x21b0, 5});
    resized.sections[2] = cb::textureSection(pictures);
    EXPECT_EQ(resized.read().error, "part 11's record 31430832: the picture of palette block 8624 is not the "
                                    "register's size");
}

// A texture section written out word by word: one 8 x 2 PSMT8 picture in the
// buffer's last texels (x 504, y 1022), then its 16 x 16 palette at block
// 0x2000, as A+D register writes and image data behind counted DMA tags.
Bytes handTextureSection(const std::array<std::uint8_t, 16>& indices) {
    Bytes gif;
    const auto qword = [&gif](std::uint64_t low, std::uint64_t high) {
        for (int k = 0; k < 8; ++k) gif.push_back(static_cast<std::uint8_t>(low >> (8 * k)));
        for (int k = 0; k < 8; ++k) gif.push_back(static_cast<std::uint8_t>(high >> (8 * k)));
    };
    // GIF tag: NLOOP 4, PACKED, NREG 1, register A+D (0xe).
    qword(0x1000000000000004, 0xe);
    qword(0x1308'1a80'0000'0000, 0x50); // BITBLTBUF: DBP 0x1a80, DBW 8, DPSM 0x13
    qword(0x03fe'01f8'0000'0000, 0x51); // TRXPOS: DSAX 504, DSAY 1022
    qword(0x0000'0002'0000'0008, 0x52); // TRXREG: 8 x 2
    qword(0, 0x53);                     // TRXDIR: host to local
    qword(0x0800000000000001, 0);       // GIF tag: NLOOP 1, IMAGE
    gif.insert(gif.end(), indices.begin(), indices.end());
    qword(0x1000000000000004, 0xe);
    qword(0x0001'2000'0000'0000, 0x50); // BITBLTBUF: DBP 0x2000, DBW 1, DPSM 0
    qword(0, 0x51);
    qword(0x0000'0010'0000'0010, 0x52); // TRXREG: 16 x 16
    qword(0, 0x53);
    qword(0x0800000000008040, 0); // GIF tag: NLOOP 64, EOP, IMAGE
    // The colour stored at place k is 0x80000000 | k * 0x10101 (opaque grey k).
    for (std::uint32_t k = 0; k < 256; ++k) {
        const std::uint32_t c = 0x80000000u | k * 0x10101u;
        for (int b = 0; b < 4; ++b) gif.push_back(static_cast<std::uint8_t>(c >> (8 * b)));
    }
    Bytes chain;
    const std::uint32_t qwc = static_cast<std::uint32_t>(gif.size() / 16);
    const std::uint32_t cnt = 0x10000000u | qwc;
    for (int b = 0; b < 4; ++b) chain.push_back(static_cast<std::uint8_t>(cnt >> (8 * b)));
    chain.resize(16, 0);
    chain.insert(chain.end(), gif.begin(), gif.end());
    chain.push_back(0); // return tag, no data
    chain.push_back(0);
    chain.push_back(0);
    chain.push_back(0x60);
    chain.resize(chain.size() + 12, 0);
    return chain;
}

TEST(CharacterTextures, ReadsAHandWrittenSectionIntoTheBufferCorner) {
    std::array<std::uint8_t, 16> indices{};
    for (std::uint8_t k = 0; k < 16; ++k) indices[k] = static_cast<std::uint8_t>(k * 3 + 1);
    indices[9] = 8; // texel (505, 1023): palette entry 8, stored at place 16
    const Bytes pack = sectionsPack(handTextureSection(indices), {});
    std::array<TextureSection, 2> sections;
    auto read = readTextureSection(pack, 2, sections[0]);
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(sections[0].pictures.size(), 1u);
    const TransferPicture& sent = sections[0].pictures[0];
    EXPECT_EQ(sent.block, 0x1a80u);
    EXPECT_EQ(sent.paletteBlock, 0x2000u);
    EXPECT_EQ(sent.x, 504u);
    EXPECT_EQ(sent.y, 1022u);
    EXPECT_EQ(sent.picture.width, 8u);
    EXPECT_EQ(sent.picture.height, 2u);
    std::size_t covered = 0;
    for (const std::uint8_t c : sections[0].covered) covered += c;
    EXPECT_EQ(covered, 16u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        for (std::uint32_t j = 0; j < 8; ++j) {
            const std::size_t at = std::size_t{1022 + i} * 512 + 504 + j;
            EXPECT_EQ(sections[0].texels[at], indices[i * 8 + j]);
            EXPECT_EQ(sections[0].covered[at], 1);
        }
    }

    // A 512 x 1024 PSMT8 texture of the buffer (TBP0 0x1a80, TBW 8, TW 9,
    // TH 10) with the palette at block 0x2000.
    SkinnedPart part;
    part.tex0 = 0x00040002A5321A80;
    part.texCoords = {
        {505 * 16, 1023 * 16 + 4}, // inside the picture
        {512 * 16, 1022 * 16},     // U 512 wraps to texel 0; on the border it also samples texel 511
        {0, 0},                    // V 0 samples row 1023 too, U 0 column 511
    };
    part.strips.push_back({{{3, 0, 0, 0}, {0, 0, 0, 1}, {0x8000, 0, 0, 2}}, true});
    std::vector<AtlasPicture> atlas;
    auto index = partTexturePicture(sections, part, atlas, "part 0");
    ASSERT_TRUE(index.ok) << index.error;
    ASSERT_EQ(atlas.size(), 1u);
    const AtlasPicture& cut = atlas[0];
    EXPECT_FALSE(cut.whole);
    EXPECT_EQ(cut.section, 2u);
    EXPECT_EQ(cut.paletteBlock, 0x2000u);
    EXPECT_EQ(cut.width, 512u);
    EXPECT_EQ(cut.height, 1024u);
    // Entries 8 to 15 and 16 to 23 of each 32 swap places in the stored palette.
    EXPECT_EQ(texelOf(cut, 505, 1023), (std::array<std::uint8_t, 4>{16, 16, 16, 255}));
    EXPECT_EQ(texelOf(cut, 504, 1022), (std::array<std::uint8_t, 4>{1, 1, 1, 255}));
    EXPECT_EQ(texelOf(cut, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 255})); // uncovered: index 0

    part.texCoords[2] = {16 + 8, 0}; // U 1 with a fraction: column 1 only, far from the picture
    atlas.clear();
    EXPECT_EQ(partTexturePicture(sections, part, atlas, "part 0").error,
              "part 0: a texture coordinate (1, 0) is on a texel no picture of section 2 covers");
}

TEST(CharacterTextures, TheShadowKeepsItsRegisterUnchecked) {
    Fixture fixture;
    auto read = fixture.read([](CharacterPack& c) { c.shadowParts[0].tex0 = ~std::uint64_t{0}; });
    ASSERT_TRUE(read.ok) << read.error;
    const PartTexture& shadow = read.value.shadow;
    EXPECT_EQ(shadow.mode, 5);
    EXPECT_EQ(shadow.picture, -1);
    EXPECT_EQ(shadow.textureFunction, 3);
    EXPECT_EQ(shadow.textureAlpha, 1);
    EXPECT_EQ(shadow.width, 1u << 15);
    EXPECT_EQ(shadow.height, 1u << 15);
    const PartTexture plain = partTextureOf(2, emit::tex0(0x1a80, 8, emit::kPSMT8, 3, 9, 0x2000));
    EXPECT_EQ(plain.mode, 2);
    EXPECT_EQ(plain.picture, -1);
    EXPECT_EQ(plain.textureFunction, 0);
    EXPECT_EQ(plain.textureAlpha, 0);
    EXPECT_EQ(plain.width, 8u);
    EXPECT_EQ(plain.height, 512u);
    EXPECT_FALSE(plain.records[0].present);
    EXPECT_EQ(plain.records[1].picture, -1);
}

TEST(CharacterTextures, TheSyntheticDiscHoldsThem) {
    test::SyntheticDisc disc;
    cb::addSyntheticCinematic(disc);
    auto game = GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(game.ok) << game.error;
    auto bytes = game.value->archive->readUnpacked(disc.row().cinematicEntry2);
    ASSERT_TRUE(bytes.ok) << bytes.error;
    auto pack = readCharacterPack(bytes.value);
    ASSERT_TRUE(pack.ok) << pack.error;
    auto image = parseExecutable(disc.executableBytes());
    ASSERT_TRUE(image.ok) << image.error;
    auto textures = readCharacterTextures(bytes.value, pack.value, image.value, disc.row());
    ASSERT_TRUE(textures.ok) << textures.error;
    EXPECT_EQ(textures.value.pictures.size(), 10u);
    EXPECT_EQ(textures.value.parts[9].mode, 4);
}

} // namespace
} // namespace varnel::assets
