/*
 * Runs the readers of the menus' art and records over synthetic discs, packs and hand-made
 * structures: opening sprites, letters, the lattice, new-record defaults, the ending and the
 * course cards. Some tests hand bytes straight to a parser, others write entries or executable
 * words to a disc and read through GameFiles or the executable image. Refusals are compared by
 * text, often with two things wrong at once, so the order of a reader's checks is part of what is
 * tested. Rows and discs are copied before a change that must not reach the next case.
 */
#include "assets/game/game_files.hpp"
#include "assets/menu/readers/course_card_loads.hpp"
#include "assets/menu/readers/course_cards.hpp"
#include "assets/menu/readers/ending_art.hpp"
#include "assets/menu/readers/lattice.hpp"
#include "assets/menu/readers/letters.hpp"
#include "assets/menu/readers/new_record.hpp"
#include "assets/menu/readers/opening.hpp"
#include "core/hash.hpp"
#include "support/byte_writer.hpp"
#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"
#include "support/menu_builders.hpp"
#include "support/menu_text_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace varnel::assets {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::SyntheticDisc;
namespace hb = varnel::test::hud;

// Builds the game files from the disc with its own row, or with the given one when a test needs
// changed counts or entries. The tests call it again after setEntry so that the reader works from
// the new contents.
std::unique_ptr<GameFiles> gameOf(const SyntheticDisc& disc, const ReleaseRow* row = nullptr) {
    auto game = GameFiles::create(disc.fileSystem(), row ? *row : disc.row());
    EXPECT_TRUE(game.ok) << game.error;
    return std::move(game.value);
}

// ---- the opening --------------------------------------------------------------

TEST(OpeningSprites, SheetsAreFoundByPaletteBlockAndCover) {
    // A cell is written as palette block, x, y, width, height, block. The lookup takes the palette
    // block from bits 37 to 50 of TEX0, which are 7888 here, and then asks whether the cell covers
    // the rectangle between two packed corners. A corner has u in its low half and v in its high
    // half, in sixteenths: 0x16C80008 is (0.5, 364.5) and 0x1A481288 is (296.5, 420.5).
    OpeningPictures pictures;
    // The title plate's palette block is 7888.
    pictures.sheets[4].cells = {PictureCell{7888, 0, 364, 296, 56, 0}};
    EXPECT_EQ(findOpeningSheet(pictures, 0x2003DA0665419A80ull, 0x16C80008u, 0x1A481288u), 4);
    // The extra texel of tolerance is what lets the 296-wide cell match. At 295 the cell reaches 0
    // + 295 + 1 = 296, one short. The height has the same slack: ceil(420.5) = 421 = 364 + 56 + 1.
    pictures.sheets[4].cells[0].width = 295; // ceil(296.5) = 297 needs x + width + 1 >= 297
    EXPECT_EQ(findOpeningSheet(pictures, 0x2003DA0665419A80ull, 0x16C80008u, 0x1A481288u), kNoOpeningSheet);
    // The lower sheet wins; swapped coordinates match the same cells.
    pictures.sheets[7].cells = {PictureCell{7888, 0, 0, 300, 500, 0}};
    // Two identical cells on different sheets leave only the sheet number to decide. Sheet 4 is
    // out already because of its narrowed cell.
    pictures.sheets[9].cells = {PictureCell{7888, 0, 0, 300, 500, 0}};
    EXPECT_EQ(findOpeningSheet(pictures, 0x2003DA0665419A80ull, 0x1A481288u, 0x16C80008u), 7);
    // With sheet 7 naming another palette block, the search has to go on to sheet 9 although sheet
    // 7's rectangle still covers the sprite.
    pictures.sheets[7].cells[0].paletteBlock = 7889;
    EXPECT_EQ(findOpeningSheet(pictures, 0x2003DA0665419A80ull, 0x16C80008u, 0x1A481288u), 9);

    EXPECT_EQ(parseOpeningPictures(hb::pack(std::vector<Bytes>(12, Bytes{}))).error,
              "the opening's pack holds 12 pictures, not 13");
}

// The tables have different strides: 48 bytes for a row of two sprites, then 24, 32 and 32, and
// one single row. Every record must resolve to a sheet, so all of them are filled before one is
// spoiled.
TEST(OpeningSprites, TablesResolveEverySpriteAndCheckTheConstantsLast) {
    SyntheticDisc disc;
    const ReleaseRow& row = disc.row();
    const auto& a = row.openingSpriteTables;
    // Every sprite names palette block 100 at (0, 0)-(16, 16).
    auto sprite = [&](std::uint32_t at) {
        // A sprite begins with TEX0, whose palette block starts at bit 37, followed by the two
        // corners. 256 is 16 texels in sixteenths.
        disc.put64(at, std::uint64_t{100} << 37);
        disc.put32(at + 8, 0);
        disc.put32(at + 12, (256u << 16) | 256u);
    };
    for (std::uint32_t r = 0; r < 18; ++r) {
        sprite(a[0] + 48 * r);
        sprite(a[0] + 48 * r + 24);
        // Offset 22 is the last of the four halves between the row's first sprite, which takes 16
        // bytes, and its second at 24. Storing the row number makes halves[3] of row 17 equal 17.
        disc.put16(a[0] + 48 * r + 22, static_cast<std::uint16_t>(r));
    }
    for (std::uint32_t r = 0; r < 8; ++r) sprite(a[1] + 24 * r);
    for (std::uint32_t r = 0; r < 3; ++r) sprite(a[2] + 32 * r);
    for (std::uint32_t r = 0; r < 5; ++r) sprite(a[3] + 32 * r);
    sprite(a[4]);
    // The single row carries four words after its sprite, so offset 28 comes back as words[3].
    disc.put32(a[4] + 28, 0xABCD);
    for (std::uint32_t k = 0; k < 5; ++k) disc.putFloat(a[7] + 4 * k, 1.0f);
    OpeningPictures pictures;
    pictures.sheets[2].cells = {PictureCell{100, 0, 0, 16, 16, 0}};
    pictures.sheets[5].cells = {PictureCell{7888, 0, 364, 296, 56, 0}};
    // This TEX0 yields palette block 7888 as well, the same as the cell on sheet 5. Only the
    // rectangle separates the two: sheet 5's cell starts at y 364, so the closing line has to land
    // on sheet 6.
    pictures.sheets[6].cells = {
        PictureCell{static_cast<std::uint32_t>((0x2003DA0521411A80ull >> 37) & 0x3FFF), 0, 0, 256, 16, 0}};
    auto tables = readOpeningSpriteTables(disc.executableImage(), row, pictures);
    ASSERT_TRUE(tables.ok) << tables.error;
    EXPECT_EQ(tables.value.dualRows[17].second.sheet, 2);
    EXPECT_EQ(tables.value.dualRows[17].halves[3], 17);
    EXPECT_EQ(tables.value.extraRow.words[3], 0xABCDu);
    EXPECT_EQ(tables.value.titlePlate.sheet, 5);
    // Coordinates are returned in texels: 0x1288 / 16 = 296.5.
    EXPECT_EQ(tables.value.titlePlate.uEnd, 296.5f);
    EXPECT_EQ(tables.value.closingLine.sheet, 6);

    SyntheticDisc nan = disc;
    // The fifth and last of the constants, so a check that stopped early would let it through.
    nan.putFloat(a[7] + 16, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(readOpeningSpriteTables(nan.executableImage(), row, pictures).error,
              "a constant of the opening's layer writers is not finite");
    // Copied from the disc that already holds the NaN, so two things are wrong at once. The
    // sprite's text must win, which shows that the sprites are resolved before the constants are
    // checked.
    SyntheticDisc lost = nan;
    lost.put64(a[1] + 24 * 3, std::uint64_t{101} << 37);
    auto failed = readOpeningSpriteTables(lost.executableImage(), row, pictures);
    EXPECT_EQ(failed.error, "the sprite record at " + std::to_string(a[1] + 24 * 3) +
                                " names no cell of the opening's pictures (palette block 101)");
    // A refused read hands back no half-filled tables: the title plate still has the value that
    // means no sheet.
    EXPECT_EQ(failed.value.titlePlate.sheet, kNoOpeningSheet);
    pictures.sheets[5].cells.clear();
    EXPECT_EQ(readOpeningSpriteTables(disc.executableImage(), row, pictures).error,
              "the title plate's texture names no cell of the opening's pictures");
}

// ---- letters and models -------------------------------------------------------

TEST(Letters, StripsBecomeTrianglesAndPacksAreCounted) {
    std::vector<hb::Vertex> five;
    for (std::int16_t k = 0; k < 5; ++k) five.push_back({k, 0, 0, 0});
    // A strip of n vertices gives n - 2 triangles, so five give three. The strip of two gives none
    // but still counts as a strip.
    const Bytes mesh = hb::stripMesh({five, {{9, 9, 9, 0}, {8, 8, 8, 0}}});
    auto pack = readMeshPack(hb::pack({mesh}));
    ASSERT_TRUE(pack.ok) << pack.error;
    const MenuMesh& m = pack.value.meshes[0];
    EXPECT_EQ(m.stripCount, 2u);
    ASSERT_EQ(m.triangles.size(), 3u);
    // Triangle t uses vertices t, t + 1 and t + 2 in that order, without swapping two of them on
    // odd triangles.
    for (int t = 0; t < 3; ++t)
        for (int v = 0; v < 3; ++v) EXPECT_EQ(m.triangles[t][v].x, t + v);
    // The first mesh is good, so the prefix must name index 1, the one that failed.
    EXPECT_EQ(readMeshPack(hb::pack({mesh, Bytes{0, 0, 0, 0}})).error.rfind("mesh 1: ", 0), 0u);
    EXPECT_EQ(parseLetterPack(hb::glyphPack(93)).error, "the letter pack holds 93 meshes, not 94");

    SyntheticDisc disc;
    const ReleaseRow& row = disc.row();
    disc.setEntry(511, hb::glyphPack(94));
    disc.setEntry(512, hb::glyphPack(94));
    disc.setEntry(513, hb::glyphPack(93));
    // Each advance table takes 380 bytes, which is 95 floats, one more than the 94 meshes of a
    // pack. Only the last float, index 94, is set, to the table's own number, so a wrong stride
    // would show.
    for (std::uint32_t k = 0; k < 5; ++k) disc.putFloat(row.letterAdvanceTables + 380 * k + 4 * 94, float(k));
    disc.putFloat(row.gp - 29276, 0.75f);
    auto game = gameOf(disc);
    // Entries 511 and 512 are good, so the error has to carry the number of the entry that is not.
    EXPECT_EQ(readLetterTables(*game, disc.executableImage()).error,
              "entry 513: the letter pack holds 93 meshes, not 94");
    disc.setEntry(513, hb::glyphPack(94));
    auto good = gameOf(disc);
    auto letters = readLetterTables(*good, disc.executableImage());
    ASSERT_TRUE(letters.ok) << letters.error;
    // Five sets have advances but only three packs are loaded. A set without a pack is legal: set
    // 1 has no meshes and set 4 reports entry 0, yet set 4's advances are still read.
    EXPECT_EQ(letters.value.sets[3].entry, 513u);
    EXPECT_EQ(letters.value.sets[4].entry, 0u);
    EXPECT_TRUE(letters.value.sets[1].meshes.empty());
    EXPECT_EQ(letters.value.sets[4].advances[94], 4.0f);
    EXPECT_EQ(letters.value.squeeze, 0.75f);
    // The number of packs is fixed by where they are stored, so a row that lists a fourth is
    // refused and not cut down to three.
    ReleaseRow four = row;
    four.letterEntryCount = 4;
    EXPECT_EQ(readLetterTables(*gameOf(disc, &four), disc.executableImage()).error,
              "the release names 4 letter entries, the loader stores 3");
    // Unlike a letter pack, this one has no required count: a single mesh is enough. Its squeeze
    // is the same float at gp - 29276 that the letters use.
    disc.setEntry(764, hb::pack({mesh}));
    auto models = readModelsSqueeze(*gameOf(disc), disc.executableImage());
    ASSERT_TRUE(models.ok) << models.error;
    EXPECT_EQ(models.value.squeeze, 0.75f);
    EXPECT_EQ(models.value.meshes.size(), 1u);
}

// ---- the lattice ----------------------------------------------------------------

void putRegisterBuild(SyntheticDisc& disc, std::uint64_t value, std::uint32_t shift = 16) {
    test::menu::putLatticeRegisterBuild(disc, value, shift);
}

TEST(Lattice, TheRegisterBuildAndTheFirstUploadThatWritesIt) {
    SyntheticDisc disc;
    // Four different halves show that each lands in its place: lui sets 0x0001 above 16 zero bits,
    // ori adds 0x0002, and each dsll by 16 makes room for the next ori, 0x0003 and then 0x0004.
    putRegisterBuild(disc, 0x0001000200030004ull);
    auto value = readLatticeRegister(disc.executableImage(), disc.row());
    ASSERT_TRUE(value.ok) << value.error;
    EXPECT_EQ(value.value, 0x0001000200030004ull);
    // The instructions are the same but shift by 8. The shift amount is part of the expected
    // pattern, so the reader refuses the sequence and does not return a differently packed value.
    putRegisterBuild(disc, 0x0001000200030004ull, 8);
    EXPECT_EQ(readLatticeRegister(disc.executableImage(), disc.row()).error,
              "the lattice's texture register is not built by lui, ori, dsll, ori, dsll, ori at the release's address");

    const test::menu::IndexedTexture lattice{.tbp = 0x3000, .tbw = 2, .tw = 7, .th = 8, .cbp = 0x3200, .seed = 1};
    // The register must name the very texture the chain uploads, since the reader looks for the
    // upload that writes it.
    putRegisterBuild(disc, lattice.tex0());
    disc.put32(disc.row().latticeWord, 0x77);
    ReleaseRow row = disc.row();
    row.menuChainEntries[0] = 5000; // never read: the first upload writes the lattice
    disc.setEntry(row.menuChainEntry, test::menu::wholeChain(lattice));
    auto read = readLatticeTexture(*gameOf(disc, &row), disc.executableImage());
    ASSERT_TRUE(read.ok) << read.error;
    // The texture is 128 x 256 (tw 7, th 8), but only its top 154 rows are returned.
    EXPECT_EQ(read.value.rgba.size(), 128u * 154 * 4);
    EXPECT_EQ(read.value.word, 0x77u);
    EXPECT_EQ(read.value.tex0, lattice.tex0());
    // Checks one texel through the palette: (5, 3) starts at byte (3 x 128 + 5) x 4 = 1556, and
    // its first byte is the low byte of the palette colour.
    const std::uint32_t c = lattice.colour(lattice.index(5, 3));
    EXPECT_EQ(read.value.rgba[(3 * 128 + 5) * 4], c & 0xFF);
    // An upload that does not run is skipped; none writing the lattice names its block.
    disc.setEntry(row.menuChainEntry, Bytes(16, 3));
    // Every other chain is made empty, so the search runs to its end. The block in the error,
    // 12288, is the lattice's 0x3000.
    for (std::uint32_t e : disc.row().menuChainEntries) disc.setEntry(e, test::menu::emptyChain());
    EXPECT_EQ(readLatticeTexture(*gameOf(disc), disc.executableImage()).error,
              "no picture upload of the menus writes the lattice's texture at block 12288");
}

// ---- the new-record initialiser -------------------------------------------------

constexpr std::uint32_t kAddiu = 9u << 26, kOri = 13u << 26, kLui = 15u << 26;

// An 852-instruction routine of our own: nops, the return 12 bytes before its
// end, and at every site an `addiu` of the site's number (site 0 an `ori` of
// 0xFFFF, site 1 an `addiu` of 0xFFFF); sites with two addresses a `lui` and
// its `ori` on register 8.
SyntheticDisc newRecordDisc(ReleaseRow& row) {
    SyntheticDisc disc;
    // The caller gets a copy of the disc's row through the parameter, to which the digest is added
    // at the end. The disc's own row keeps no digest, and the test uses both.
    row = disc.row();
    for (std::uint32_t k = 0; k < row.newRecordRoutineWords; ++k) disc.put32(row.newRecordRoutine + 4 * k, 0);
    // Index words - 3 is the 12 bytes before the end at which the reader looks for the return.
    disc.put32(row.newRecordRoutine + 4 * (row.newRecordRoutineWords - 3), kMipsReturn);
    for (std::uint32_t s = 0; s < 22; ++s) {
        const ConstantSite site = row.newRecordSites[s];
        if (site.last != 0) {
            // The site number goes into the upper half, so pairs cannot be confused: site 11 gives
            // 0x010B0000 from the lui and 0x010B2345 after the ori.
            disc.put32(site.first, kLui | 8u << 16 | (0x100 + s));
            disc.put32(site.last, kOri | 8u << 21 | 8u << 16 | 0x2345);
        } else {
            // The same 0xFFFF separates the two instructions: ori extends it with zeros to
            // 0x0000FFFF, addiu with its sign to 0xFFFFFFFF.
            disc.put32(site.first, s == 0 ? kOri | 0xFFFF : kAddiu | (s == 1 ? 0xFFFF : s));
        }
    }
    disc.putBytes(row.newRecordShortTexts, Bytes{'N', 'A', 'M', 'E'});
    // Word 125 of the ninth table comes back as triples[377], so this one value checks how the
    // tables are joined.
    disc.put32(row.newRecordRows[8] + 4 * 125, 0xFEED);
    disc.put32(row.newRecordWordsE + 4 * 14, 0x1234);
    disc.putString(row.newRecordTexts[0], "PLAYER");
    for (std::uint32_t t = 1; t < 4; ++t) disc.putString(row.newRecordTexts[t], "T" + std::to_string(t));
    const ExecutableImage image = disc.executableImage();
    // Taken after all the writes above, since the hash covers every word of the routine, sites
    // included. A later change to the routine needs a new digest or the reader stops at the hash.
    row.newRecordRoutineDigest =
        core::fnv1a64(image.span(row.newRecordRoutine, 4 * row.newRecordRoutineWords), 0xcbf29ce484222325ull);
    return disc;
}

TEST(NewRecord, ProvenRoutineConstantsTablesAndTexts) {
    ReleaseRow row;
    SyntheticDisc disc = newRecordDisc(row);
    // The release row knows no digest: the routine passes by its shape.
    EXPECT_TRUE(readNewRecordDefaults(disc.executableImage(), disc.row()).ok);
    auto read = readNewRecordDefaults(disc.executableImage(), row);
    ASSERT_TRUE(read.ok) << read.error;
    const NewRecordConstants& r = read.value;
    EXPECT_EQ(r.stage, 0xFFFFu);         // `ori` 0xFFFF
    EXPECT_EQ(r.countdown, 0xFFFFFFFFu); // `addiu` 0xFFFF
    EXPECT_EQ(r.rivalCourse[0], 3u);
    EXPECT_EQ(r.baseD, 0x010B2345); // site 11
    EXPECT_EQ(r.triple[0], 12);
    EXPECT_EQ(r.wordD, 0x01152345u); // site 21
    EXPECT_EQ(r.names[0][3], 'E');
    EXPECT_EQ(r.triples[377], 0xFEED);
    EXPECT_EQ(r.bestB[14], 0x1234);
    EXPECT_EQ(r.playerName, "PLAYER");
    EXPECT_EQ(r.blockTexts[2], "T3");

    // The changes are lambdas without captures, so they convert to plain function pointers and
    // receive the disc and row as arguments.
    struct Case {
        void (*change)(SyntheticDisc&, ReleaseRow&);
        std::string error;
    };
    // A routine of 2 instructions cannot hold a return three words before its end, so the length
    // is refused first. Cases that alter the routine's words hash it again, so that the digest
    // agrees and the later check is the one that fails.
    const Case cases[] = {
        {[](SyntheticDisc&, ReleaseRow& w) { w.newRecordRoutineWords = 2; },
         "the new-record initialiser at 0x27A3E8 (2 instructions) is not in the executable"},
        {[](SyntheticDisc& d, ReleaseRow& w) {
             d.put32(w.newRecordRoutine + 4 * (w.newRecordRoutineWords - 3), 0);
             d.put32(w.newRecordRoutine + 4 * (w.newRecordRoutineWords - 1), kMipsReturn);
             w.newRecordRoutineDigest = core::fnv1a64(
                 d.executableImage().span(w.newRecordRoutine, 4 * w.newRecordRoutineWords), 0xcbf29ce484222325ull);
         },
         "the new-record initialiser at 0x27A3E8 does not return where its length says"},
        {[](SyntheticDisc& d, ReleaseRow& w) {
             // The ori works on register 9 while its lui loads register 8, so they do not form one
             // constant. The error names the address of the lui even though the ori was changed.
             d.put32(w.newRecordSites[11].last, kOri | 9u << 21 | 9u << 16 | 1);
             w.newRecordRoutineDigest = core::fnv1a64(
                 d.executableImage().span(w.newRecordRoutine, 4 * w.newRecordRoutineWords), 0xcbf29ce484222325ull);
         },
         "the new-record initialiser's constants: the word at 0x27AF94 is not a `lui` and its `ori`"},
        {[](SyntheticDisc& d, ReleaseRow& w) { d.putBytes(w.newRecordTexts[2], Bytes(80, 'x')); }, "text"},
    };
    for (const Case& c : cases) {
        SyntheticDisc d = disc;
        ReleaseRow changed = row;
        c.change(d, changed);
        auto failed = readNewRecordDefaults(d.executableImage(), changed);
        ASSERT_FALSE(failed.ok);
        // The 80 bytes hold no terminator, so the text itself cannot be read. Its error comes
        // without the initialiser's prefix, which is all this case requires.
        if (c.error == "text") {
            EXPECT_EQ(failed.error.find("the new-record"), std::string::npos) << failed.error;
        } else {
            EXPECT_EQ(failed.error, c.error);
        }
        // The unchanged disc gives 0xFFFF here, so zero shows that a refused read returns none of
        // the constants it may have read.
        EXPECT_EQ(failed.value.stage, 0u);
    }
    // One flipped bit names both digests.
    SyntheticDisc flipped = disc;
    // Byte 40 is instruction 10. The row keeps the digest of the unchanged routine, so the two
    // hashes in the message must differ.
    flipped.put32(row.newRecordRoutine + 40, 1);
    const std::uint64_t actual = core::fnv1a64(
        flipped.executableImage().span(row.newRecordRoutine, 4 * row.newRecordRoutineWords), 0xcbf29ce484222325ull);
    // Both hashes are printed as 16 lowercase hex digits with leading zeros, and the row's digest
    // comes second.
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "the new-record initialiser at 0x27A3E8 hashes to %016llx, not the release row's %016llx: this is "
                  "not the executable the row describes",
                  static_cast<unsigned long long>(actual),
                  static_cast<unsigned long long>(*row.newRecordRoutineDigest));
    EXPECT_EQ(readNewRecordDefaults(flipped.executableImage(), row).error, expected);
}

// Without a digest the routine is proven by its shape; each check has its own text.
TEST(NewRecord, ShapeChecksOverTheSyntheticRoutine) {
    SyntheticDisc disc;
    test::menu::addSyntheticNewRecord(disc);
    const ReleaseRow& row = disc.row();
    // The whole test depends on this: with a digest in the row, changed words would be stopped by
    // the hash before a shape check could name them.
    ASSERT_FALSE(row.newRecordRoutineDigest);
    auto read = readNewRecordDefaults(disc.executableImage(), row);
    ASSERT_TRUE(read.ok) << read.error;
    const std::vector<std::uint32_t> constants = test::menu::syntheticNewRecordConstants();
    EXPECT_EQ(read.value.stage, constants[0]);
    // The field is signed and the expected constants are not, so the cast compares bit patterns.
    EXPECT_EQ(static_cast<std::uint32_t>(read.value.baseD), constants[11]); // a `lui` and its `ori`
    EXPECT_EQ(read.value.wordD, constants[21]);
    EXPECT_EQ(std::string(read.value.names[0].data()), "ARDEN");
    EXPECT_EQ(read.value.playerName, "DRIVER");
    EXPECT_EQ(read.value.blockTexts[2], "MASTER");
    EXPECT_EQ(newRecordShapeNote(row),
              "the new-record initialiser at 0x27A3E8 was checked by its shape (852 instructions, its return and its "
              "22 constant sites): its digest is not known for this release");

    // One past the last instruction: 0x27A3E8 + 4 x 852 = 0x27B138. A site at this address is
    // already outside, while 0x27A3E4 is one word before the start, so the two cases test both
    // borders.
    const std::uint32_t end = row.newRecordRoutine + 4 * row.newRecordRoutineWords;
    struct Case {
        void (*change)(SyntheticDisc&, ReleaseRow&, std::uint32_t end);
        std::string error;
    };
    // Length is checked at both ends: 2 instructions are too few, and 0x100000 of them would run
    // past the executable. Unlike in the test above, nothing is hashed again, because the row has
    // no digest.
    const Case cases[] = {
        {[](SyntheticDisc&, ReleaseRow& w, std::uint32_t) { w.newRecordRoutineWords = 2; },
         "the new-record initialiser at 0x27A3E8 (2 instructions) is not in the executable"},
        {[](SyntheticDisc&, ReleaseRow& w, std::uint32_t) { w.newRecordRoutineWords = 0x100000; },
         "the new-record initialiser at 0x27A3E8 (1048576 instructions) is not in the executable"},
        {[](SyntheticDisc& d, ReleaseRow&, std::uint32_t e) {
             // The return is moved one word later, not removed, so finding it somewhere near the
             // end is not enough.
             d.put32(e - 12, 0);
             d.put32(e - 8, kMipsReturn);
         },
         "the new-record initialiser at 0x27A3E8 does not return where its length says"},
        {[](SyntheticDisc&, ReleaseRow& w, std::uint32_t e) { w.newRecordSites[5].first = e; },
         "the new-record initialiser at 0x27A3E8: its constant site 0x27B138 lies outside it"},
        {[](SyntheticDisc&, ReleaseRow& w, std::uint32_t) { w.newRecordSites[17].last = 0x27A3E4; },
         "the new-record initialiser at 0x27A3E8: its constant site 0x27A3E4 lies outside it"},
        // An `addiu` or `ori` site holding a `lui`.
        {[](SyntheticDisc& d, ReleaseRow& w, std::uint32_t) { d.put32(w.newRecordSites[1].first, kLui | 8u << 16); },
         "the new-record initialiser's constants: the word at 0x27A7D0 is not an `addiu` or `ori`"},
        // A pair whose first word is no `lui`.
        {[](SyntheticDisc& d, ReleaseRow& w, std::uint32_t) {
             d.put32(w.newRecordSites[11].first, kAddiu | 8u << 16 | 1);
         },
         "the new-record initialiser's constants: the word at 0x27AF94 is not a `lui` and its `ori`"},
        // A pair whose `ori` works on another register.
        {[](SyntheticDisc& d, ReleaseRow& w, std::uint32_t) {
             d.put32(w.newRecordSites[17].last, kOri | 30u << 21 | 30u << 16 | 1);
         },
         "the new-record initialiser's constants: the word at 0x27B048 is not a `lui` and its `ori`"},
        // A pair whose second word is no `ori`.
        {[](SyntheticDisc& d, ReleaseRow& w, std::uint32_t) {
             // Takes the register from the lui itself: in little-endian order byte 2 holds bits 16
             // to 23, and its low five bits are the target register. The addiu then uses the right
             // register and only its opcode is wrong.
             const std::uint32_t lui = d.executableImage().span(w.newRecordSites[21].first, 4)[2] & 31u;
             d.put32(w.newRecordSites[21].last, kAddiu | lui << 21 | lui << 16 | 1);
         },
         "the new-record initialiser's constants: the word at 0x27B0B8 is not a `lui` and its `ori`"},
        // A known digest that differs still refuses.
        {[](SyntheticDisc&, ReleaseRow& w, std::uint32_t) { w.newRecordRoutineDigest = 1; }, "digest"},
    };
    for (const Case& c : cases) {
        SyntheticDisc d = disc;
        ReleaseRow changed = row;
        c.change(d, changed, end);
        auto failed = readNewRecordDefaults(d.executableImage(), changed);
        ASSERT_FALSE(failed.ok) << c.error;
        // Only the start and the row's digest are compared, so the test need not compute the
        // routine's own hash. A digest of 1 is printed with fifteen leading zeros.
        if (c.error == "digest") {
            EXPECT_EQ(failed.error.rfind("the new-record initialiser at 0x27A3E8 hashes to ", 0), 0u) << failed.error;
            EXPECT_NE(failed.error.find(", not the release row's 0000000000000001: this is not the executable"),
                      std::string::npos)
                << failed.error;
        } else {
            EXPECT_EQ(failed.error, c.error);
        }
    }
    // A row that knows the digest says nothing of the shape.
    ReleaseRow known = row;
    // Any digest silences the note, even this one, which does not match: the note looks at the row
    // alone and not at the executable.
    known.newRecordRoutineDigest = 1;
    EXPECT_EQ(newRecordShapeNote(known), "");
}

// ---- the ending -----------------------------------------------------------------

TEST(EndingArt, GridTextureFontGridsAndTitleCards) {
    const RgbaSheet grid = makeEndingGridTexture();
    // The sheet is 256 texels wide with four bytes a texel in row order, and the alpha is the
    // fourth byte.
    auto alpha = [&](std::uint32_t x, std::uint32_t y) { return grid.rgba[(y * 256 + x) * 4 + 3]; };
    EXPECT_EQ(grid.width * grid.height, 256u * 192);
    for (auto [x, y] : {std::pair{0u, 0u}, {1u, 0u}, {0u, 1u}, {4u, 4u}}) EXPECT_EQ(alpha(x, y), 96) << x << y;
    for (auto [x, y] : {std::pair{1u, 1u}, {3u, 3u}, {5u, 7u}}) EXPECT_EQ(alpha(x, y), 191) << x << y;

    PictureSheet atlas;
    atlas.canvas.width = 64;
    atlas.canvas.height = 64;
    for (std::uint32_t k = 0; k < 64 * 64; ++k)
        for (std::uint32_t c = 0; c < 4; ++c) atlas.canvas.rgba.push_back(static_cast<std::uint8_t>(k + c));
    HudFont font;
    font.number = 3;
    // The texture's block sits in the low bits and its palette block at bit 37. A cell has to
    // agree with both before its size matters.
    font.tex0 = 0x1A80 | std::uint64_t{0x1EE0} << 37;
    font.gridX = 8;
    font.gridY = 4;
    font.cellWidth = 2;
    font.cellHeight = 3;
    font.columns = 16; // 32 x 18
    // The first cell covers the grid but has another palette block, so it must be passed over. The
    // second fits to the texel: 8 + 32 = 40 and 4 + 18 = 22.
    atlas.cells = {PictureCell{0x1EE1, 0, 0, 64, 64, 0x1A80}, PictureCell{0x1EE0, 0, 0, 40, 22, 0x1A80}};
    auto cut = readFontGrid(atlas, font);
    ASSERT_TRUE(cut.ok) << cut.error;
    EXPECT_EQ(cut.value.width, 32u);
    EXPECT_EQ(cut.value.height, 18u);
    // Texels were numbered in row order, so the cut's first one is 4 x 64 + 8 = 264, which is 8 in
    // a byte.
    EXPECT_EQ(cut.value.rgba[0], static_cast<std::uint8_t>(4 * 64 + 8));
    atlas.cells[1].width = 39;
    EXPECT_EQ(readFontGrid(atlas, font).error, "no cell of the texture holds font 3's grid");
    // A grid whose size wraps in 32 bits must not match.
    font.columns = 65536;
    // 65536 x 65536 is 2 to the power 32, which becomes 0 in 32 bits, and a grid of width 0 would
    // fit into any cell.
    font.cellWidth = 65536;
    EXPECT_EQ(readFontGrid(atlas, font).error, "no cell of the texture holds font 3's grid");
    font.columns = 0;
    EXPECT_EQ(readFontGrid(atlas, font).error, "font 3 has no grid");

    // A pack of 57 sections ends at index 56, where the first texture is read. An empty section
    // there is refused by its own number.
    std::vector<Bytes> sections(57, Bytes{});
    EXPECT_EQ(readEndingTextures(hb::pack(sections)).error.rfind("the ending's texture 56: ", 0), 0u);
    const std::vector<std::uint32_t> indices(6, 3), palette(16, 0x80112233u);
    Bytes run = test::gs::imageTransfer(30, 2, test::gs::kPSMT4, 2, 1, 3, 2, indices);
    const Bytes colours = test::gs::paletteTransfer(40, palette);
    // The indices and their palette must be in the same run. Once section 56 holds both, the
    // reader gets past it and the error moves on to 57, which this pack does not have.
    run.insert(run.end(), colours.begin(), colours.end());
    sections[56] = test::gs::dmaChain(run);
    const std::string at57 = readEndingTextures(hb::pack(sections)).error;
    EXPECT_EQ(at57.rfind("the ending's texture 57: ", 0), 0u) << at57;

    SyntheticDisc disc;
    const ReleaseRow& row = disc.row();
    // The eight halves are stored as 1, 2, 5, 6, 3, 4, 7, 8 and returned as 1 to 8, so the reader
    // swaps the middle two pairs. Row 15 starts at 40 x 15 and its halves 24 bytes further on.
    disc.putBytes(row.titleCardRows + 40 * 15 + 24, Bytes{1, 0, 2, 0, 5, 0, 6, 0, 3, 0, 4, 0, 7, 0, 8, 0});
    auto cards = readTitleCards(disc.executableImage(), row);
    EXPECT_EQ(cards.error.rfind("the ending's texture words: the word at 0x246734", 0), 0u) << cards.error;
    ReleaseRow past = row;
    // The texture words are still not built at this point, yet the error speaks of the title
    // cards: the card records are read first.
    past.titleCardHalfWordRecords = 0x7FFFFFF0;
    EXPECT_EQ(readTitleCards(disc.executableImage(), past).error.rfind("the ending's title cards: ", 0), 0u);
    const std::uint64_t word = 0x1122334455667788ull;
    for (const ConstantSite site : row.textureWordSites) test::menu::putTextureWordBuild(disc, site.first, word);
    auto good = readTitleCards(disc.executableImage(), row);
    ASSERT_TRUE(good.ok) << good.error;
    EXPECT_EQ(good.value.textureWords[1], word);
    EXPECT_EQ(good.value.rows[15].values, (std::array<std::uint16_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// ---- course cards and name letters ---------------------------------------------

using test::menu::stripModel;
Bytes visibility(std::uint32_t rows, std::uint32_t points) { return test::menu::cardVisibility(rows, points); }
// The defaults are the smallest numbers a scene may have, 3 base parts and 14 flagged parts, so
// one less of either is refused in the cases below.
Bytes scene(std::uint32_t nodes, Bytes vis, std::uint32_t baseParts = 3, std::uint32_t flagged = 14) {
    return test::menu::courseCardScene(nodes, std::move(vis), baseParts, flagged);
}

TEST(CourseCards, ScenesCountsAndTheirRefusals) {
    // Three rows of two points cover exactly the six nodes of the path.
    auto read = parseCourseCardScene(scene(6, visibility(3, 2)));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value.track.nodes.size(), 6u);
    EXPECT_EQ(read.value.visibilityRows.size(), 3u);
    // A position is two little-endian bytes: 17 in the low one and 18 in the high one make 17 + 18
    // x 256 = 4625.
    EXPECT_EQ(read.value.route.parts[1][0][2].position[0], static_cast<std::int16_t>((1 + 16) | (1 + 17) << 8));
    EXPECT_EQ(read.value.partsModel.parts.size(), 14u);
    EXPECT_EQ(read.value.baseModel.parts[2][0][0].colour[0], 2 + 12);

    Bytes six = hb::pack({Bytes{}, Bytes{}, Bytes{}, Bytes{}, Bytes{}, Bytes{}});
    struct Case {
        Bytes bytes;
        std::string error;
    };
    Bytes wrapped = stripModel(1, 16, 1);
    test::set32(wrapped, 12, 0x10000001); // 0x10000001 x 16 wraps to 16 in 32 bits
    // Rows times points must reach the node count, so 2 x 2 = 4 is short of 6, and a zero on
    // either side covers nothing.
    const Case cases[] = {
        {six, "a pack of 6 sections, not 5"},
        {scene(6, visibility(2, 2)), "section 2: 2 rows of 2 points do not cover the path's 6"},
        {scene(6, visibility(3, 0)), "section 2: 3 rows of 0 points do not cover the path's 6"},
        {scene(6, Bytes(4, 0)), "section 2 (the visibility) is shorter than its header"},
        {scene(6, visibility(0, 9)), "section 2: 0 rows of 9 points do not cover the path's 6"},
        {scene(6, visibility(3, 2), 2), "section 3 has 2 parts, fewer than the 3 the card draws"},
        {scene(6, visibility(3, 2), 3, 13), "section 4 has 13 parts, fewer than the 14 a visibility row flags"},
    };
    for (const Case& c : cases) EXPECT_EQ(parseCourseCardScene(c.bytes).error, c.error);
    Bytes tooMany = visibility(3, 2);
    // The section has 56 bytes, an 8-byte header and 3 rows of 16. 0x10000000 rows of 16 bytes
    // come to 0 in 32 bits, so the size has to be computed wider to be refused.
    test::set32(tooMany, 0, 0x10000000);
    EXPECT_EQ(parseCourseCardScene(scene(6, tooMany)).error, "section 2: 268435456 rows do not fit its 56 bytes");

    // Two parts need 4 + 2 x 4 = 12 bytes for the count and offsets alone, so 8 are too few. The
    // last model is accepted: its part at offset 8 has a strip count of zero, and a part without
    // strips is legal.
    const std::pair<Bytes, std::string> models[] = {
        {Bytes{1, 0}, "m: shorter than its count"},
        {Bytes{0, 0, 0, 0}, "m: a part count of 0 does not fit its 4 bytes"},
        {Bytes{2, 0, 0, 0, 8, 0, 0, 0}, "m: a part count of 2 does not fit its 8 bytes"},
        {Bytes{1, 0, 0, 0, 5, 0, 0, 0}, "m: part 0 starts past the model"},
        {Bytes{1, 0, 0, 0, 4, 0, 0, 0}, "m: part 0 runs past the model"},
        {wrapped, "m: a strip of 268435457 vertices in part 0 runs past the model"},
        {Bytes{1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0}, ""},
    };
    for (const auto& [bytes, error] : models) EXPECT_EQ(readStripModel(bytes, "m", 16).error, error);

    SyntheticDisc disc;
    const ReleaseRow& row = disc.row();
    // The table has 8 bytes per scene with the entry number first. Scene 13 is the last of the 14,
    // so 14 is refused before any entry is looked up.
    disc.put32(row.courseCardTable + 8 * 13, 1000);
    disc.setEntry(1000, scene(6, visibility(3, 2), 3, 13));
    auto game = gameOf(disc);
    const ExecutableImage image = disc.executableImage();
    EXPECT_EQ(readCourseCardScene(*game, image, 14).error, "scene 14 is past the table's 14");
    EXPECT_EQ(readCourseCardScene(*game, image, 13).error,
              "entry 1000: section 4 has 13 parts, fewer than the 14 a visibility row flags");

    Bytes places(256, 0);
    // A record is 16 rows of 16 bytes. Byte 16 x 15 + 8 = 248 is the third float of the last row.
    test::setF32(places, 16 * 15 + 8, 2.5f);
    auto one = parseNameLetterPlaces(places);
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(one.value[0].rows[15][2], 2.5f);
    EXPECT_EQ(parseNameLetterPlaces(Bytes(255, 0)).error,
              "the name letters' places: 255 bytes are not whole records of 0x100");
    // Zero is a multiple of 0x100, so an empty file needs its own refusal.
    EXPECT_EQ(parseNameLetterPlaces(Bytes{}).error, "the name letters' places: 0 bytes are not whole records of 0x100");
    disc.setEntry(1134, Bytes(257, 0));
    EXPECT_EQ(readNameLetterPlaces(*gameOf(disc)).error,
              "entry 1134: the name letters' places: 257 bytes are not whole records of 0x100");
}

// ---- the course cards as the menus keep them ---------------------------------------

TEST(CourseCardLoads, MeshStripsPartsAndTheRoutesFirstPart) {
    CourseCardScene scene;
    scene.track.nodes.resize(2);
    // Nodes keep coordinates as raw 32-bit words. The mesh has to reinterpret those bits as
    // floats, since converting the integer would give a huge number instead of 1.5.
    scene.track.nodes[1].place = {std::bit_cast<std::uint32_t>(1.5f), std::bit_cast<std::uint32_t>(-2.0f),
                                  std::bit_cast<std::uint32_t>(3.0f), 0};
    scene.pointsPerRow = 4;
    const ModelVertex v{};
    // Base: a part of two strips (3 and 4 vertices); parts: two parts of one strip each.
    scene.baseModel.parts = {{std::vector<ModelVertex>(3, v), std::vector<ModelVertex>(4, v)}};
    scene.partsModel.parts = {{std::vector<ModelVertex>(5, v)}, {std::vector<ModelVertex>(2, v)}};
    // A route of three parts: only the first one's strips are taken.
    const RouteVertex r{};
    scene.route.parts = {{std::vector<RouteVertex>(3, r), std::vector<RouteVertex>(2, r)},
                         {std::vector<RouteVertex>(9, r)},
                         {std::vector<RouteVertex>(7, r)}};
    const CourseCardMesh m = makeCourseCardMesh(scene);
    ASSERT_EQ(m.pathPoints.size(), 2u);
    EXPECT_EQ(m.pathPoints[1], (std::array<float, 3>{1.5f, -2.0f, 3.0f}));
    // Running totals of the strip lengths 3, 4, 5 and 2, base model first, closed by the vertex
    // count. Strip i covers the vertices from entry i up to entry i + 1.
    EXPECT_EQ(m.stripStarts, (std::vector<std::uint32_t>{0, 3, 7, 12, 14}));
    EXPECT_EQ(m.baseParts, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 2}}));
    // Parts are half-open ranges of strips, not of vertices. They carry on after the base model's
    // two strips, so the first part is strip 2 alone.
    EXPECT_EQ(m.partParts, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 3}, {3, 4}}));
    EXPECT_EQ(m.vertices.size(), 14u);
    // 3 + 2 from the first route part; the 9 and 7 vertices of the others would make it 21.
    EXPECT_EQ(m.routeVertices.size(), 5u);
    EXPECT_EQ(m.routeStripStarts, (std::vector<std::uint32_t>{0, 3, 5}));
}

TEST(CourseCardLoads, ACardThatFailsAloneAndTheViewWithoutProjection) {
    SyntheticDisc disc;
    const ReleaseRow& row = disc.row();
    for (std::uint32_t k = 0; k < 14; ++k) {
        disc.put32(row.courseCardTable + 8 * k, test::menu::kCourseCardFirstEntry + k);
        Bytes visibility = test::menu::cardVisibility(3, 2);
        if (k == 2) {
            // The rows begin after the 8-byte header, and a mask is read low byte first, so 0x34,
            // 0x12 must become 0x1234.
            visibility[8] = 0x34; // the first row's bytes 0 and 1
            visibility[9] = 0x12;
        }
        // Scene 5 gets three bytes that are no pack. Its slot must stay empty while the other
        // thirteen load at their own indices, not moved up by one.
        disc.setEntry(test::menu::kCourseCardFirstEntry + k,
                      k == 5 ? Bytes{1, 2, 3} : test::menu::courseCardScene(6, visibility));
    }
    for (std::size_t k = 0; k < 3; ++k) disc.putFloat(row.courseCardViewWords[k], 2.0f + static_cast<float>(k));
    const ExecutableImage image = disc.executableImage();
    auto game = gameOf(disc);
    std::array<float, 9> projection{};
    // One value in all nine places makes it visible which ones the loader replaces: place 0
    // becomes 512 and place 8 stays 7.
    projection.fill(7.0f);

    ::testing::internal::CaptureStderr();
    // No entry was set for the name letters, so they fail too. That adds a line to the log but
    // does not drop the cards.
    CourseCardLoad load = loadCourseCards(*game, image, projection.data(), true);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("menus: no course card scene 5 (", 0), 0u) << err;
    EXPECT_NE(err.find("menus: the course card's name letters are not drawn ("), std::string::npos) << err;
    ASSERT_NE(load.cards, nullptr);
    for (std::uint32_t k = 0; k < 14; ++k) {
        EXPECT_EQ(load.nodeCounts[k], k == 5 ? 0u : 6u) << k;
        EXPECT_EQ(load.cards->meshes[k].vertices.empty(), k == 5) << k;
        EXPECT_EQ(load.visibility[k].rowMasks.size(), k == 5 ? 0u : 3u) << k;
    }
    EXPECT_EQ(load.visibility[2].rowMasks[0], 0x1234);
    EXPECT_EQ(load.cards->projection[0], 512.0f);
    EXPECT_EQ(load.cards->projection[8], 7.0f);
    EXPECT_EQ(load.cards->projectionFlag, 1);
    EXPECT_EQ(load.cards->viewConstants, (std::array<float, 3>{2.0f, 3.0f, 4.0f}));

    // Without a projection every scene is still read, then the cards are dropped.
    ::testing::internal::CaptureStderr();
    // A null projection drops only the cards. The node counts are still filled, so callers can use
    // them without a view.
    CourseCardLoad none = loadCourseCards(*game, image, nullptr, false);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(none.cards, nullptr);
    EXPECT_EQ(none.nodeCounts[13], 6u);
    EXPECT_NE(err.find("menus: the course card's view is not drawn (no projection)\n"), std::string::npos) << err;
    // The scene's message comes before the view's, which shows that the scenes are read before the
    // projection is found to be null.
    EXPECT_LT(err.find("menus: no course card scene 5"), err.find("view is not drawn"));
}

} // namespace
} // namespace varnel::assets
