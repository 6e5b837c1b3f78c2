/*
 * Checks the readers of the logo's points, model, texture chains, scene words and constants
 * against data built in memory. The LogoFile tests mostly hand raw bytes to one reader at a time,
 * then to readLogoPack, which puts the section number in front of the inner reader's text; the
 * first test goes through a SyntheticDisc and GameFiles instead. The LogoScene tests write words
 * into a disc's executable and read them back through the addresses in a ReleaseRow. Failures are
 * told apart by their error text, whole or by its start, so rewording a reader's message breaks
 * these tests.
 */
#include "assets/hud/logo.hpp"

#include "assets/game/game_files.hpp"
#include "assets/gs/gs_fixtures.hpp"
#include "core/bytes.hpp"
#include "support/hud_builders.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace varnel::assets {
namespace {

namespace hb = varnel::test::hud;
namespace emit = varnel::test::gs;
using emit::Bytes;
using gs::testing::cat;
using test::SyntheticDisc;

// Cuts section n out of a pack, whose word 0 is the count and whose next words are offsets from
// the pack's start. No length is stored, so a section ends at the next one's offset, and the last
// ends with the pack. In a pack of two, section 0 runs from the offset at byte 4 to the offset at
// byte 8, and section 1 from there to the end. n must be below the count, or the word taken as its
// offset is section data.
Bytes section(const Bytes& pack, std::uint32_t n) {
    const std::uint32_t from = core::loadLe32(pack.data() + 4 + 4 * n);
    const std::uint32_t count = core::loadLe32(pack.data());
    const std::uint32_t to =
        n + 1 < count ? core::loadLe32(pack.data() + 8 + 4 * n) : static_cast<std::uint32_t>(pack.size());
    return Bytes(pack.begin() + from, pack.begin() + to);
}

TEST(LogoFile, TheSyntheticLogoReadsFromTheDisc) {
    SyntheticDisc disc;
    hb::addSyntheticScreens(disc);
    auto game = GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(game.ok) << game.error;
    auto logo = readLogoFile(*game.value);
    ASSERT_TRUE(logo.ok) << logo.error;
    const LogoFile& l = logo.value;
    // The points across the letter bands' edges.
    ASSERT_EQ(l.points.size(), 6u);
    const std::uint8_t letters[] = {0, 1, 2, 3, 4, 5};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(l.points[i].letter, letters[i]) << i;
    // Points are stored relative to an origin: the reader takes 0x6c00 from x and 0x7900 from y,
    // so 0x7b8f becomes 0xf8f, or 3983. The letter still comes from the table's own x, as 0x7b8f
    // is the last x of letter 0.
    EXPECT_EQ(l.points[0].x, 0x7b8f - 0x6c00);
    EXPECT_EQ(l.points[0].y, 0x7a00 - 0x7900);
    // The largest 16-bit y is accepted and becomes 0x86ff, or 34559, which is more than a signed
    // 16-bit field could hold.
    EXPECT_EQ(l.points[5].y, 0xffff - 0x7900);
    EXPECT_EQ(l.points[1].red, 0xFF);
    ASSERT_EQ(l.model.parts.size(), 1u);
    // Chain 0 sends two textures, chains 1 to 3 one each.
    ASSERT_EQ(l.textures.size(), 5u);
    const std::uint32_t chains[] = {0, 0, 1, 2, 3};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(l.textures[i].chain, chains[i]);
    const Picture& first = l.textures[0].picture;
    EXPECT_EQ(first.width, 16u);
    EXPECT_TRUE(first.indexed);
    // The expected texel wraps to 4 bits: 3 * 5 + 1 is 16, and 16 & 15 is 0.
    EXPECT_EQ(first.indices[3], (3 * 5 + 1) & 15);
    // 15 * 0x111111 is 0xffffff, and adding 1 carries into the top byte, so the expected word is
    // 0x81000000. A 4-bit texture has 16 colours, which is why entry 16 of the 256 stays zero.
    EXPECT_EQ(first.palette[15], 0x80000000u | (15 * 0x111111u + 1));
    EXPECT_EQ(first.palette[16], 0u);
    EXPECT_EQ(l.textures[1].picture.width, 32u);
    EXPECT_EQ(l.textures[3].picture.palette[255], 0x800000FFu);

    // The entry is emptied and the game opened again, so the read goes through the changed disc.
    // An entry with no bytes has no section count and gets the same text as a pack with the wrong
    // count.
    disc.setEntry(disc.row().logoFileEntry, {});
    auto emptyGame = GameFiles::create(disc.fileSystem(), disc.row());
    EXPECT_EQ(readLogoFile(*emptyGame.value).error, "logo file: the entry is not a pack of two sections");
}

// Each case is written as a count word and then three words a record. The end record is part of
// the count, so a table that reads gives one point fewer than its records, and a lone record of
// zeros is a valid table without points.
TEST(LogoFile, PointTables) {
    struct Case {
        std::vector<std::array<std::uint32_t, 3>> records; // RGBA word, x, y
        const char* error;                                 // empty: reads
    };
    // A record with no red, green or blue is taken as the end. It must then be the last one and
    // hold zeros throughout: 0x01000000 fails for its top byte and {0, 5, 0} for its x. 0x0100 has
    // green in it, so it fails as a colour even in the last place. Coordinates may reach 0xffff;
    // 0x80000000 is there because a signed comparison would see it as negative and below the
    // limit.
    const Case cases[] = {
        {{{0, 0, 0}}, ""},
        {{{0x80, 0xffff, 0}, {0, 0, 0}}, ""},
        {{{0x80, 0x10000, 0}, {0, 0, 0}}, "point 0 lies outside the chip's coordinates"},
        {{{0x80, 0, 0x80000000u}, {0, 0, 0}}, "point 0 lies outside the chip's coordinates"},
        {{{0x80, 0, 0}, {0x01000000, 0, 0}}, "the end record is not all zeros"},
        {{{0x80, 0, 0}, {0x0100, 0, 0}}, "point 1 has a colour that is not red"},
        {{{0x0180, 0, 0}, {0, 0, 0}}, "point 0 has a colour that is not red"},
        {{{0, 0, 0}, {0x80, 0, 0}, {0, 0, 0}}, "the end record is record 0 of 3"},
        {{{0x80, 0, 0}, {0x80, 0, 0}}, "the point table has no end record"},
        {{{0, 5, 0}}, "the end record is not all zeros"},
    };
    for (const Case& c : cases) {
        Bytes table;
        emit::put32(table, static_cast<std::uint32_t>(c.records.size()));
        for (const auto& r : c.records) {
            for (std::uint32_t w : r) emit::put32(table, w);
        }
        std::vector<LogoPoint> points;
        auto read = readLogoPoints(table, points);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(read.ok) << read.error;
            EXPECT_EQ(points.size(), c.records.size() - 1);
        } else {
            EXPECT_EQ(read.error, c.error);
        }
    }
    // A count of 2 needs 4 + 2 * 12 = 28 bytes, and these 16 hold just one record. A section too
    // short for the count word itself is reported as having a count of 0.
    std::vector<LogoPoint> points;
    EXPECT_EQ(readLogoPoints(Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, points).error,
              "the point table's count 2 does not fit its section");
    EXPECT_EQ(readLogoPoints(Bytes{0, 0}, points).error, "the point table's count 0 does not fit its section");
}

// The edges come in pairs, the last x of one band and the first of the next: 0x7b8f is letter 0
// and 0x7b90 is letter 1. The outer bands are open, so 0 and 0xffff still get a letter. These are
// the table's x values, before the origin is taken off.
TEST(LogoFile, LetterBands) {
    const std::pair<std::uint32_t, std::uint8_t> edges[] = {{0x7b8f, 0}, {0x7b90, 1}, {0x7e3f, 1}, {0x7e40, 2},
                                                            {0x81df, 2}, {0x81e0, 3}, {0x845f, 3}, {0x8460, 4},
                                                            {0x871f, 4}, {0x8720, 5}, {0xffff, 5}, {0, 0}};
    for (const auto& [x, letter] : edges) EXPECT_EQ(logoLetterOf(x), letter) << std::hex << x;
}

TEST(LogoFile, ModelSectionsAndChains) {
    const auto chains = hb::logoChains();
    const Bytes good = hb::logoModelSection(chains, hb::logoDrawTex0());
    LogoFile logo;
    ASSERT_TRUE(readLogoModel(good, logo).ok);

    // Byte 24 is the low byte of the size word, which follows the count word and five offsets: 4 +
    // 5 * 4 = 24. Flipping one bit makes it disagree with the bytes given.
    Bytes shortSize = good;
    shortSize[24] ^= 1;
    EXPECT_EQ(readLogoModel(shortSize, logo).error.rfind("the model section's size says ", 0), 0u);
    Bytes notFive = good;
    notFive[0] = 4;
    EXPECT_EQ(readLogoModel(notFive, logo).error,
              "the model section does not start with a count of 5 and their offsets");
    // Offset 3 sits at byte 4 + 4 * 3 = 16. Clearing its two low bytes puts it below offset 2, and
    // offsets may not fall.
    Bytes falling = good;
    falling[4 + 4 * 3] = 0;
    falling[4 + 4 * 3 + 1] = 0;
    EXPECT_EQ(readLogoModel(falling, logo).error.rfind("offset 3 of the model section (", 0), 0u);

    // Two equal offsets: an empty chain.
    auto emptyChain = chains;
    // With chain 2 cleared, its offset equals chain 3's. Equal offsets pass the order check, so
    // the failure comes from reading the chain and carries that chain's number.
    emptyChain[2].clear();
    EXPECT_EQ(readLogoModel(hb::logoModelSection(emptyChain, hb::logoDrawTex0()), logo)
                  .error.rfind("the model's chain 2: ", 0),
              0u);

    // A draw that names a texture chain 0 does not send first.
    const std::uint64_t other = emit::tex0(0x100, 2, emit::kPSMT4, 5, 4, 0x61);
    // The message prints the block numbers in decimal: 0x100 is 256 and 0x61 is 97.
    EXPECT_EQ(readLogoModel(hb::logoModelSection(chains, other), logo).error,
              "a draw names the texture at block 256 with its palette at 97, which the first chain does not send");

    // Three transfers; a palette of 8 x 2 after 8-bit texels; texels that are 32-bit.
    std::vector<std::uint32_t> eight(256, 1), sixteen(16, 0x80000001);
    const Bytes texels8 = emit::imageTransfer(0x200, 2, emit::kPSMT8, 0, 0, 16, 16, eight);
    const Bytes palette16 = emit::paletteTransfer(0x240, sixteen);
    std::vector<LogoTexture> textures;
    LogoSentPairs sent;
    // The number of transfers is checked before any pair is looked at: the first two here are also
    // a mismatched pair, yet the count is what gets reported.
    EXPECT_EQ(readLogoChain(1, hb::hudChain(cat({texels8, palette16, texels8})), textures, sent).error,
              "the chain makes 3 transfers, not pairs of them");
    EXPECT_EQ(readLogoChain(1, hb::hudChain(cat({texels8, palette16})), textures, sent).error,
              "transfers 0 and 1: a palette of 16 words for texels that take 256");
    std::vector<std::uint32_t> colours(64, 0x80000000);
    const Bytes truecolour = emit::imageTransfer(0x200, 1, emit::kPSMCT32, 0, 0, 8, 8, colours);
    EXPECT_EQ(readLogoChain(1, hb::hudChain(cat({truecolour, palette16})), textures, sent).error,
              "transfers 0 and 1: a transfer of texels that are not 4 or 8 bits");
    // The same 16 colours as palette16, but written from x 8 instead of 0. A palette must start at
    // the origin of its buffer, so the pair is refused for its position alone.
    const Bytes offsetPalette = emit::imageTransfer(0x240, 1, emit::kPSMCT32, 8, 0, 8, 2, sixteen);
    const Bytes texels4 = emit::imageTransfer(0x200, 2, emit::kPSMT4, 0, 0, 16, 16, eight);
    EXPECT_EQ(readLogoChain(1, hb::hudChain(cat({texels4, offsetPalette})), textures, sent).error,
              "transfers 0 and 1: a transfer of texels is not followed by a 32-bit palette at its start");
    // All four failing calls were given this same vector, so a chain that fails leaves no texture
    // behind.
    EXPECT_TRUE(textures.empty());

    // The pack: two sections, each failure named by its section.
    const Bytes file = hb::logoFile();
    auto read = readLogoPack(file);
    ASSERT_TRUE(read.ok) << read.error;
    // Each broken pack pairs one bad section with one taken from the good file, so the section
    // number in the message can only come from the bad one. An empty points section reads as a
    // count of 0.
    const Bytes badModel = hb::pack({section(file, 0), notFive});
    EXPECT_EQ(readLogoPack(badModel).error,
              "logo file: section 1: the model section does not start with a count of 5 and their offsets");
    const Bytes badPoints = hb::pack({Bytes{}, section(file, 1)});
    EXPECT_EQ(readLogoPack(badPoints).error,
              "logo file: section 0: the point table's count 0 does not fit its section");
    EXPECT_EQ(readLogoPack(hb::pack({Bytes{}, Bytes{}, Bytes{}})).error,
              "logo file: the entry is not a pack of two sections");
}

TEST(LogoFile, ADrawlessModelPassesWhateverTheChainsSend) {
    // A part set whose one strip is not textured: the draw test has nothing to compare,
    // even with chains that send other textures first.
    auto chains = hb::logoChains();
    std::swap(chains[0], chains[3]);
    LogoFile logo;
    auto read = readLogoModel(hb::logoModelSection(chains, 0), logo);
    EXPECT_TRUE(read.ok) << read.error;
    ASSERT_EQ(logo.model.parts.size(), 1u);
    // The part does hold a draw, so the model passed because its draw is untextured and not
    // because there was nothing to look at.
    EXPECT_FALSE(logo.model.parts[0].draws.empty());
}

TEST(LogoScene, WordsBelowTheGlobalPointer) {
    const ReleaseRow& row = kReleaseTable[0];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float focal;
        const char* error;
    };
    // NaN is neither above nor below zero, so a sign test alone cannot sort it reliably; the
    // reader has a separate message for words that are not finite.
    const Case cases[] = {{512.0f, ""},
                          {0.0f, "the logo's focal length or vertical scale is not positive"},
                          {-1.0f, "the logo's focal length or vertical scale is not positive"},
                          {nan, "a word of the logo's scene is not a finite number"}};
    for (const Case& c : cases) {
        SyntheticDisc disc;
        hb::addSyntheticScreens(disc);
        // The row holds distances below the global pointer, so a word's address is gp minus its
        // offset.
        disc.putFloat(row.gp - row.logoSceneOffsets[0], c.focal);
        auto scene = readLogoScene(disc.executableImage(), row);
        if (std::string(c.error).empty()) {
            ASSERT_TRUE(scene.ok) << scene.error;
            EXPECT_EQ(scene.value.focalLength, 512.0f);
            EXPECT_EQ(scene.value.verticalScale, 1.0f);
        } else {
            EXPECT_EQ(scene.error, c.error);
        }
    }
    ReleaseRow far = row;
    // The address becomes gp - (gp - 0x20) = 0x20, which none of the executable's segments hold.
    far.logoSceneOffsets[1] = row.gp - 0x20;
    SyntheticDisc disc;
    hb::addSyntheticScreens(disc);
    EXPECT_EQ(readLogoScene(disc.executableImage(), far).error,
              "executable: a read of 4 bytes at 0x20 is not in the bytes the file holds");
}

TEST(LogoScene, ConstantsAndLetters) {
    const ReleaseRow& row = kReleaseTable[0];
    SyntheticDisc disc;
    hb::addSyntheticScreens(disc);
    auto constants = readLogoConstants(disc.executableImage(), row);
    ASSERT_TRUE(constants.ok) << constants.error;
    EXPECT_EQ(constants.value.constant2, -0.5f);
    // Letter 4 is expected at 0x7b00 + 4 * 0x180 = 0x8100. A single letterY serves the whole row,
    // which is why the reader insists that the letters' y values agree.
    EXPECT_EQ(constants.value.letterX[4], 0x7b00 + 4 * 0x180);
    EXPECT_EQ(constants.value.letterY, 0x7a00);

    SyntheticDisc offRow = disc;
    // A table entry is a 16-bit x and then a 16-bit y, so 4 * 4 + 2 reaches the y of letter 4.
    // This disc and the two after it are copies of the good one, so each carries a single change.
    offRow.put16(row.logoConstantTable + 4 * 4 + 2, 0x7a01);
    EXPECT_EQ(readLogoConstants(offRow.executableImage(), row).error, "the logo's letters are not on one row");
    SyntheticDisc flat = disc;
    flat.putFloat(row.gp - row.logoConstantOffsets[1], 0.0f);
    EXPECT_EQ(readLogoConstants(flat.executableImage(), row).error, "the logo's expansion is not positive");
    SyntheticDisc infinite = disc;
    infinite.putFloat(row.gp - row.logoConstantOffsets[3], std::numeric_limits<float>::infinity());
    EXPECT_EQ(readLogoConstants(infinite.executableImage(), row).error,
              "a word of the logo's constants is not a finite number");
    // A letter table the executable holds only in part: the letters' text comes first.
    ReleaseRow partial = row;
    const auto last = disc.executableImage().segments.back();
    // The table starts 8 bytes before the end of the last segment's file bytes, which leaves room
    // for two entries of 4 bytes. Both get the same y below, so the mismatch can only come from
    // the entries past the end, and the result is the letters' text and not the executable's
    // out-of-range one.
    partial.logoConstantTable = last.address + last.fileSize - 8;
    SyntheticDisc ending = disc;
    ending.put16(partial.logoConstantTable + 2, 0x7a00);
    ending.put16(partial.logoConstantTable + 6, 0x7a00);
    EXPECT_EQ(readLogoConstants(ending.executableImage(), partial).error, "the logo's letters are not on one row");
}

} // namespace
} // namespace varnel::assets
