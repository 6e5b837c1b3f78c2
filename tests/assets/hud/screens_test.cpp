/*
 * Feeds the loading screen, title screen and demo selector readers a synthetic disc and compares
 * what they return, or the exact text of their refusal. Addresses come from a release row, so a
 * test patches the disc at a row address plus a record offset and hands the reader the resulting
 * executable image. A case that needs another table address or count changes a copy of the row and
 * leaves the disc alone. The loading screen cases rebuild the disc each time, because a patch
 * stays in place for later reads of the same disc.
 */
#include "assets/hud/screens.hpp"

#include "assets/game/game_files.hpp"
#include "assets/gs/gs_fixtures.hpp"
#include "support/hud_builders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varnel::assets {
namespace {

namespace hb = varnel::test::hud;
namespace emit = varnel::test::gs;
using gs::testing::cat;
using test::SyntheticDisc;

// Returned by value, so a caller owns its bytes and can overwrite a field without disturbing
// another case.
SyntheticDisc screensDisc() {
    SyntheticDisc disc;
    hb::addSyntheticScreens(disc);
    return disc;
}

TEST(LoadingScreen, TheSyntheticScreenReads) {
    const SyntheticDisc disc = screensDisc();
    auto screen = readLoadingScreen(disc.executableImage(), disc.row());
    ASSERT_TRUE(screen.ok) << screen.error;
    const LoadingScreen& s = screen.value;
    const hb::IndexedTexture picture = hb::loadingPicture();
    EXPECT_EQ(s.picture.block, picture.tbp);
    EXPECT_EQ(s.picture.paletteBlock, picture.cbp);
    EXPECT_EQ(s.picture.picture.width, 32u);
    // A high index exercises the stride between records: screen x is 0x8000 + 144 and start is 3 x
    // 9, values that belong to this piece's number and not to a neighbour's.
    EXPECT_EQ(s.pieces[9].u, 128);
    EXPECT_EQ(s.pieces[9].v, 256);
    EXPECT_EQ(s.pieces[9].screenX, 0x8000 + 16 * 9);
    EXPECT_EQ(s.pieces[9].start, 27);
    EXPECT_EQ(s.curve[3].key, 30.0f);
    EXPECT_EQ(s.layerBase, 1.0f);
    EXPECT_EQ(s.secondLayerStep, 0.02f);
}

TEST(LoadingScreen, ThePictureMustBeOneIndexedPicture) {
    const ReleaseRow& row = kReleaseTable[0];
    const hb::IndexedTexture picture = hb::loadingPicture();
    // Two pictures, or one true-colour picture (the runs send those as 24-bit texels).
    std::vector<std::uint32_t> colours(16, 0x112233);
    // Sixteen colours fill the 4 x 4 rectangle, so the transfer is complete and is refused for its
    // format alone.
    const emit::Bytes truecolour = emit::imageTransfer(0x100, 1, emit::kPSMCT24, 0, 0, 4, 4, colours);
    for (const emit::Bytes& gif : {cat({picture.upload(), picture.upload()}), truecolour}) {
        SyntheticDisc disc = screensDisc();
        disc.putBytes(row.loadingScreenTable, hb::packetRun(gif));
        EXPECT_EQ(readLoadingScreen(disc.executableImage(), row).error,
                  "the loading screen's picture: the run is not one indexed picture");
    }
}

TEST(LoadingScreen, PiecesStayInsideThePictureAndNameIt) {
    const ReleaseRow& row = kReleaseTable[0];
    // Pieces are 32-byte records. After the 8-byte TEX0 come 16-bit fields: u at 8, v at 10, width
    // at 12 and height at 14, which the case offsets below rely on.
    const std::uint32_t piece3 = row.loadingScreenTable2 + 3 * 32;
    struct Case {
        std::uint32_t offset;
        std::uint16_t value;
        const char* error; // empty: reads
    };
    // A non-empty error in the table is only a marker; the comparison uses this full text, which
    // is the same for an empty piece and for one that leaves the picture.
    const std::string outside = "the loading screen's piece 3 is empty or reads outside the picture";
    const Case cases[] = {
        {8, 0, ""},              // u 0 and the width 16 x 32: exactly the picture
        {8, 1, ""},              // u 1 with width 128: fits
        {14, 0, "outside"},      // height 0
        {10, 0xFFFF, "outside"}, // v negative
    };
    for (const Case& c : cases) {
        SyntheticDisc disc = screensDisc();
        disc.put16(piece3 + c.offset, c.value);
        auto screen = readLoadingScreen(disc.executableImage(), row);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(screen.ok) << screen.error;
        } else {
            EXPECT_EQ(screen.error, outside);
        }
    }
    // A piece 16 x the width wide fits from u 0; 1/16 texel wider does not.
    for (const std::uint16_t width : {512, 513}) {
        SyntheticDisc disc = screensDisc();
        // The limit applies to u + width in sixteenths of a texel, so u is fixed at 0 first: 0 +
        // 512 = 16 x 32 just fits.
        disc.put16(piece3 + 8, 0);
        disc.put16(piece3 + 12, width);
        auto screen = readLoadingScreen(disc.executableImage(), row);
        if (width == 512) {
            EXPECT_TRUE(screen.ok) << screen.error;
        } else {
            EXPECT_EQ(screen.error, outside);
        }
    }
    // The same blocks with another bit of TEX0 changed is another texture.
    SyntheticDisc disc = screensDisc();
    // The exclusive or flips the bit whatever the builder had set, so the word is sure to differ
    // while its block fields, which lie in other bits, stay equal.
    disc.put64(piece3, hb::loadingPicture().tex0() ^ (1ull << 34));
    EXPECT_EQ(readLoadingScreen(disc.executableImage(), row).error,
              "the loading screen's piece 3 names a texture that is not the run's picture");
    // Piece 0 names other blocks: the texture text for piece 0.
    SyntheticDisc other = screensDisc();
    // The lowest bits of TEX0 hold the texture's base block, so adding 1 moves the piece to the
    // next block.
    other.put64(row.loadingScreenTable2, hb::loadingPicture().tex0() + 1);
    EXPECT_EQ(readLoadingScreen(other.executableImage(), row).error,
              "the loading screen's piece 0 names a texture that is not the run's picture");
}

TEST(LoadingScreen, APieceRecordAssembledByHand) {
    // Piece 1 byte by byte after its TEX0 (which stays piece 0's): u, v, width, height,
    // origin x and y (signed), screen x and y (unsigned), start, then six bytes not read.
    const ReleaseRow& row = kReleaseTable[0];
    SyntheticDisc disc = screensDisc();
    // Halves are little-endian: F0 01 is 0x01F0 = 496 and FB FF is -5 when signed. 23 81 must stay
    // 0x8123, so the screen position would come out wrong if it were read as signed. The 24 bytes
    // fill the record to its end.
    const std::uint8_t fields[] = {0x10, 0x00, 0x20, 0x00, 0xF0, 0x01, 0x30, 0x00, 0xFB, 0xFF, 0x07, 0x01,
                                   0x23, 0x81, 0x56, 0x84, 0xFD, 0xFF, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    disc.putBytes(row.loadingScreenTable2 + 32 + 8, fields);
    auto screen = readLoadingScreen(disc.executableImage(), row);
    ASSERT_TRUE(screen.ok) << screen.error;
    const LoadingPiece& p = screen.value.pieces[1];
    EXPECT_EQ(p.u, 16);
    EXPECT_EQ(p.v, 32);
    EXPECT_EQ(p.width, 496); // u + width = 16 x the picture's 32 texels
    EXPECT_EQ(p.height, 48);
    EXPECT_EQ(p.originX, -5);
    EXPECT_EQ(p.originY, 0x107);
    EXPECT_EQ(p.screenX, 0x8123);
    EXPECT_EQ(p.screenY, 0x8456);
    EXPECT_EQ(p.start, -3);
}

TEST(LoadingScreen, TheCurveRisesAndEveryFloatIsFinite) {
    const ReleaseRow& row = kReleaseTable[0];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::uint32_t word; // curve float index
        float value;
        const char* error;
    };
    // The curve stores four floats per key, the span third and the key itself fourth: index 11 is
    // 4 x 2 + 3, key 2's position. Equal neighbours already count as not rising. Key 0's span may
    // be negative but must still be finite.
    const Case cases[] = {
        {11, 10.0f, "the loading screen's curve does not rise"},                  // keys 0, 10, 10, 30
        {10, 0.0f, "the loading screen's curve does not rise"},                   // key 2's span 0
        {2, nan, "the loading screen's curve holds a number that is not finite"}, // key 0's span
        {2, -5.0f, ""},                                                           // key 0's span is free
    };
    for (const Case& c : cases) {
        SyntheticDisc disc = screensDisc();
        disc.putFloat(row.loadingScreenCurve + 4 * c.word, c.value);
        auto screen = readLoadingScreen(disc.executableImage(), row);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(screen.ok) << screen.error;
        } else {
            EXPECT_EQ(screen.error, c.error) << c.word;
        }
    }
    // Keys 0, 10, 10, 20 do not rise.
    SyntheticDisc disc = screensDisc();
    // Here the last step, 10 to 20, does rise, so the refusal can only come from the equal pair
    // before it.
    disc.putFloat(row.loadingScreenCurve + 4 * 11, 10.0f);
    disc.putFloat(row.loadingScreenCurve + 4 * 15, 20.0f);
    EXPECT_EQ(readLoadingScreen(disc.executableImage(), row).error, "the loading screen's curve does not rise");

    SyntheticDisc layers = screensDisc();
    // The layer constants are addressed downwards from gp, so the row's offset is subtracted.
    layers.putFloat(row.gp - row.loadingScreenOffsets[2], std::numeric_limits<float>::infinity());
    EXPECT_EQ(readLoadingScreen(layers.executableImage(), row).error,
              "a float of the loading screen's layers is not finite");

    ReleaseRow far = row;
    // The reader computes gp minus the offset, which gives gp - (gp - 0x10) = 0x10, the address
    // the error must name.
    far.loadingScreenOffsets[1] = row.gp - 0x10; // below every segment
    auto outside = readLoadingScreen(screensDisc().executableImage(), far);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and leaves the rest of the message free.
    EXPECT_EQ(outside.error.rfind("the loading screen's constants: executable: a read of 4 bytes at 0x10 ", 0), 0u)
        << outside.error;
}

TEST(TitleScreen, SpriteDelaysGrowAndPicturesComeAsSent) {
    const ReleaseRow& row = kReleaseTable[0];
    struct Case {
        std::array<std::uint16_t, 4> delays;
        bool ok;
    };
    // Equal neighbours are allowed, a fall is not. 0x8000 is refused both first and last: signed
    // it is -32768, below the 0 that follows, and unsigned it is 32768, above the 20 before it, so
    // neither plain comparison alone would refuse both.
    const Case cases[] = {
        {{0, 0, 5, 5}, true}, {{10, 5, 20, 30}, false}, {{0x8000, 0, 5, 5}, false}, {{0, 5, 20, 0x8000}, false}};
    for (const Case& c : cases) {
        SyntheticDisc disc = screensDisc();
        for (std::uint32_t i = 0; i < 4; ++i) disc.put16(row.titleSpriteDelayTable2 + 2 * i, c.delays[i]);
        // A texture word of zero is passed on as it stands and does not make the read fail.
        disc.put64(row.titleSpriteDelayTable + 8 * 11, 0);
        auto sprites = readTitleSpriteDelays(disc.executableImage(), row);
        if (c.ok) {
            ASSERT_TRUE(sprites.ok) << sprites.error;
            EXPECT_EQ(sprites.value.delays[3], 5);
            EXPECT_EQ(sprites.value.tex0[11], 0u);
            EXPECT_EQ(sprites.value.tex0[0], emit::tex0(0x400, 1, emit::kPSMCT32, 3, 3));
        } else {
            EXPECT_EQ(sprites.error, "the title's sprite delays do not grow from one sprite to the next");
        }
    }
    SyntheticDisc disc = screensDisc();
    auto pictures = readTitlePictures(disc.executableImage(), row);
    ASSERT_TRUE(pictures.ok) << pictures.error;
    ASSERT_EQ(pictures.value.size(), 2u);
    EXPECT_TRUE(pictures.value[0].picture.indexed);
    EXPECT_FALSE(pictures.value[1].picture.indexed);
    EXPECT_EQ(pictures.value[1].block, 0x480u);
    for (const std::uint32_t tag : {0x20000004u, 0x10000000u}) {
        // Each pass overwrites the same first word, so the second case does not depend on the
        // first.
        disc.put32(row.titlePictureTable, tag);
        EXPECT_EQ(readTitlePictures(disc.executableImage(), row).error,
                  "the title's pictures: the word at their address is not the tag of a run of packets");
    }
}

TEST(DemoSelector, EightGroupsOfThreeWords) {
    SyntheticDisc disc = screensDisc();
    const ReleaseRow& row = disc.row();
    disc.put32(row.demoSelectorTable + 4 * 23, 0);
    auto selector = readDemoSelector(disc.executableImage(), row);
    ASSERT_TRUE(selector.ok) << selector.error;
    // Words are stored group after group: 3 x 6 + 2 = 20 is the third word of group 6. Index 23 is
    // the last of the 24, and its zero is a legal value.
    EXPECT_EQ(selector.value.words[3 * 6 + 2], 0x602u);
    EXPECT_EQ(selector.value.words[23], 0u);
    for (const std::uint32_t groups : {7u, 9u}) {
        // The count must match exactly, so one group fewer is refused as well as one more.
        ReleaseRow other = row;
        other.demoSelectorGroups = groups;
        EXPECT_EQ(readDemoSelector(disc.executableImage(), other).error,
                  "the demo selector's table is not 8 groups of 3 words");
    }
    // A table that ends past the executable's bytes names the first word outside.
    ReleaseRow late = row;
    const ExecutableImage image = disc.executableImage();
    const auto segment = image.segments.back();
    // Starting 8 bytes before the end leaves room for words 0 and 1. Word 2 then falls exactly on
    // address + fileSize, the first byte the file does not hold.
    late.demoSelectorTable = segment.address + segment.fileSize - 8;
    EXPECT_EQ(readDemoSelector(disc.executableImage(), late).error,
              "the demo selector's table: executable: a read of 4 bytes at " +
                  addressText(segment.address + segment.fileSize) + " is not in the bytes the file holds");
}

} // namespace
} // namespace varnel::assets
