#include "assets/menu/readers/menu_pictures.hpp"

#include "assets/game/game_files.hpp"
#include "assets/menu/readers/twin_replay.hpp"
#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"
#include "support/menu_builders.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace varnel::assets {
namespace {

namespace mb = varnel::test::menu;
using mb::Bytes;
using mb::Cell;
using mb::IndexedTexture;
using test::SyntheticDisc;

// A 64 x 64 8-bit texture at block 0x1000.
IndexedTexture texture64() {
    return IndexedTexture{.tbp = 0x1000, .tbw = 2, .tw = 6, .th = 6, .cbp = 0x1100, .seed = 5};
}

MenuSprite sprite(const IndexedTexture& t, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
    MenuSprite s;
    s.texture.tex0 = t.tex0();
    s.texture.x = x;
    s.texture.y = y;
    s.texture.width = w;
    s.texture.height = h;
    return s;
}

std::vector<SpriteFind> findIn(const Bytes& chain, const SpriteSearch& search) {
    auto twin = makeTwinMemory();
    auto replayed = replayTwice(chain, *twin);
    EXPECT_TRUE(replayed.ok) << replayed.error;
    return findSprites(*twin, noteSpriteRects(search), search);
}

TEST(TwinReplay, ACellIsFoundOnlyWhereTheChainWroteItAndBothReplaysAgree) {
    const IndexedTexture t = texture64();
    const std::vector<MenuSprite> table = {sprite(t, 0, 0, 8, 8), sprite(t, 8, 0, 8, 8), sprite(t, 0, 0, 0, 8)};
    SpriteSearch search;
    search.table = table;
    // Only the first cell is uploaded: the second holds 0x00 and 0xFF.
    auto finds = findIn(mb::cellsChain(t, {{0, 0, 8, 8}}), search);
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(finds[0].kind, FindKind::cell);
    EXPECT_EQ(finds[0].index, 0u);
    EXPECT_EQ(finds[0].picture.width, 8u);
    EXPECT_EQ(finds[0].picture.indices[9], t.index(1, 1));
    // A chain that writes nothing finds nothing, not even cells that read 0x00.
    auto twin = makeTwinMemory();
    ASSERT_TRUE(replayTwice(mb::emptyChain(), *twin).ok);
    EXPECT_EQ(twin->bitCount, 16384u);
    for (std::uint32_t w : twin->writtenBits) EXPECT_EQ(w, 0u);
    EXPECT_TRUE(findSprites(*twin, noteSpriteRects(search), search).empty());
}

TEST(TwinReplay, TheBaseBlockWrapsAtTheEndOfMemory) {
    TwinMemory twin;
    // Block 1 holds a byte equal in both images; a texture from block 16383 spans it.
    twin.zeroImage.bytes()[256 + 5] = 0x44;
    twin.onesImage.bytes()[256 + 5] = 0x44;
    markWrittenBlocks(twin);
    EXPECT_EQ(twin.writtenBits[0], 2u);
    EXPECT_TRUE(twin.wasWritten(test::gs::tex0(16383, 1, test::gs::kPSMT8, 6, 6)));
    // 64 x 1 texels: (64 x 1) / 64 + 1 = 2 blocks, 16383 and 0.
    EXPECT_FALSE(twin.wasWritten(test::gs::tex0(16383, 1, test::gs::kPSMT8, 6, 0)));
    EXPECT_FALSE(twin.wasWritten(test::gs::tex0(2, 1, test::gs::kPSMT8, 6, 6)));
}

TEST(TwinReplay, CellsOfASecondTextureInTheChainAreCutFromTheirOwnTexels) {
    // One chain writes two textures; the second's sprites lie away from its
    // corner, so the part of it that is read starts at (20, 10), not (0, 0).
    const IndexedTexture first = texture64();
    const IndexedTexture second{.tbp = 0x1400, .tbw = 2, .tw = 6, .th = 6, .cbp = 0x1500, .seed = 9};
    const std::vector<MenuSprite> table = {sprite(first, 0, 0, 8, 8), sprite(second, 20, 10, 12, 6),
                                           sprite(second, 40, 30, 8, 20)};
    SpriteSearch search;
    search.table = table;
    Bytes chain = first.upload();
    for (const Cell c : {Cell{20, 10, 12, 6}, Cell{40, 30, 8, 20}}) {
        const Bytes texels = second.texels(c.x, c.y, c.width, c.height);
        chain.insert(chain.end(), texels.begin(), texels.end());
    }
    const Bytes palette = second.palette();
    chain.insert(chain.end(), palette.begin(), palette.end());
    const auto finds = findIn(test::hud::hudChain(chain), search);
    ASSERT_EQ(finds.size(), 3u);
    for (const SpriteFind& f : finds) {
        const MenuSprite& s = table[f.index];
        const IndexedTexture& t = f.index == 0 ? first : second;
        ASSERT_EQ(f.picture.width, static_cast<std::uint32_t>(s.texture.width)) << f.index;
        ASSERT_EQ(f.picture.height, static_cast<std::uint32_t>(s.texture.height)) << f.index;
        EXPECT_EQ(f.x, s.texture.x) << f.index;
        EXPECT_EQ(f.y, s.texture.y) << f.index;
        for (std::uint32_t y : {0u, f.picture.height - 1})
            for (std::uint32_t x : {0u, 1u, f.picture.width - 1})
                EXPECT_EQ(
                    f.picture.indices[y * f.picture.width + x],
                    t.index(static_cast<std::uint32_t>(s.texture.x) + x, static_cast<std::uint32_t>(s.texture.y) + y))
                    << f.index << " at " << x << ", " << y;
        EXPECT_EQ(f.picture.palette[3], t.colour(3)) << f.index;
    }
}

TEST(TwinReplay, HorizontalStripIsAnUnbrokenRunFromItsFirstCell) {
    const IndexedTexture t = texture64();
    const std::vector<MenuSprite> table = {sprite(t, 0, 0, 4, 4)};
    SpriteSearch search;
    search.table = table;
    search.stripSprite = 0;
    search.stripCells = 12;
    // Cells 0 to 4 written, 5 to 11 not: one strip of 12 widths.
    auto finds = findIn(mb::cellsChain(t, {{0, 0, 20, 4}}), search);
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(finds[0].kind, FindKind::strip);
    EXPECT_EQ(finds[0].value, 48);
    EXPECT_EQ(finds[0].width, 48);
    EXPECT_EQ(finds[0].picture.width, 48u);
    // The 9th cell (index 8) written as well: the strip is dropped.
    EXPECT_TRUE(findIn(mb::cellsChain(t, {{0, 0, 20, 4}, {32, 0, 4, 4}}), search).empty());
}

TEST(TwinReplay, AColumnStopsAtTheTexturesBottom) {
    const IndexedTexture t{.tbp = 0x1000, .tbw = 2, .tw = 6, .th = 4, .cbp = 0x1100, .seed = 5}; // 64 x 16
    const std::vector<MenuSprite> table = {sprite(t, 0, 0, 4, 4)};
    const std::vector<ColumnStrip> columns = {{0, 16}};
    SpriteSearch search;
    search.table = table;
    search.columns = columns;
    auto finds = findIn(mb::wholeChain(t), search);
    ASSERT_EQ(finds.size(), 2u); // the plain cell, then the column
    EXPECT_EQ(finds[1].kind, FindKind::column);
    EXPECT_EQ(finds[1].value, 4);
    EXPECT_EQ(finds[1].height, 16);
}

TEST(TwinReplay, FontCellsCountTheGlyphsWritten) {
    const IndexedTexture t = texture64();
    std::vector<MenuFont> fonts(1);
    fonts[0].font.tex0 = t.tex0();
    fonts[0].font.cellWidth = 4;
    fonts[0].font.cellHeight = 4;
    fonts[0].font.columns = 16;
    SpriteSearch search;
    search.fonts = fonts;
    // Glyphs 0 to 15 (the first row) and 16, 17 of the second.
    auto finds = findIn(mb::cellsChain(t, {{0, 0, 64, 4}, {0, 4, 8, 4}}), search);
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(finds[0].kind, FindKind::font);
    EXPECT_EQ(finds[0].value, 18);
    EXPECT_EQ(finds[0].height, 24); // six rows of 16 hold 96 glyphs
    // A font whose cells were never written gives no find.
    EXPECT_TRUE(findIn(mb::cellsChain(t, {{0, 60, 2, 2}}), search).empty());
}

// Merging: the sources' finds become uses and pictures in source order.
struct MergeCase {
    std::vector<Bytes> chains;
    MenuPictures pictures;
    std::vector<ColumnStrip> columns;
};

core::Outcome<core::Done> merge(MergeCase& c, std::uint32_t threads = 1) {
    std::vector<ChainSource> sources;
    std::vector<std::span<const std::uint8_t>> spans;
    for (std::size_t k = 0; k < c.chains.size(); ++k) {
        sources.push_back(chainSource(600 + static_cast<std::uint32_t>(k), -1));
        spans.emplace_back(c.chains[k]);
    }
    SpriteSearch search;
    search.table = c.pictures.menuSprites;
    search.columns = c.columns;
    const gs::RegisterRects rects = noteSpriteRects(search);
    PictureNumbers numbers;
    return replayChainSources(sources, spans, rects, search, c.pictures, numbers, threads, {});
}

TEST(MenuPictureMerge, TwoChainsOfOneTextureGiveTwoUsesAndOneBadChainFailsTheRead) {
    const IndexedTexture t = texture64();
    MergeCase c;
    c.pictures.menuSprites = {sprite(t, 0, 0, 8, 8), sprite(t, 0, 0, 8, 8)};
    c.chains = {mb::wholeChain(t), mb::wholeChain(t)};
    ASSERT_TRUE(merge(c).ok);
    // One picture per (chain, rectangle): both sprites share it within a chain.
    EXPECT_EQ(c.pictures.pictures.size(), 2u);
    EXPECT_EQ(c.pictures.menuSprites[0].cellUses, (std::vector<PictureUse>{{0, 0}, {1, 1}}));
    EXPECT_EQ(c.pictures.menuSprites[1].cellUses, (std::vector<PictureUse>{{0, 0}, {1, 1}}));

    MergeCase bad;
    bad.pictures.menuSprites = {sprite(t, 0, 0, 8, 8)};
    bad.chains = {mb::wholeChain(t), Bytes(16, 0), mb::wholeChain(t)};
    auto failed = merge(bad, 4);
    ASSERT_FALSE(failed.ok);
    EXPECT_EQ(failed.error.rfind("source 601/-1: ", 0), 0u) << failed.error;
}

TEST(MenuPictureMerge, AColumnKeepsTheFirstCellCountFound) {
    const IndexedTexture t = texture64();
    MergeCase c;
    c.pictures.menuSprites = {sprite(t, 0, 0, 4, 4)};
    c.columns = {{0, 8}};
    // All 8 cells, then a chain writing only 5 of them.
    c.chains = {mb::cellsChain(t, {{0, 0, 4, 32}}), mb::cellsChain(t, {{0, 0, 4, 20}})};
    ASSERT_TRUE(merge(c).ok);
    const MenuSprite& s = c.pictures.menuSprites[0];
    EXPECT_EQ(s.columnCells, 8u);
    ASSERT_EQ(s.columnUses.size(), 1u);
    EXPECT_EQ(c.pictures.pictures[s.columnUses[0].picture].height, 32u);
}

// ---- the tables and the read over the synthetic disc ---------------------------

SyntheticDisc menusDisc() {
    SyntheticDisc disc;
    test::hud::addSyntheticHud(disc);
    mb::addSyntheticMenus(disc);
    return disc;
}

struct Opened {
    std::unique_ptr<GameFiles> game;
    ExecutableImage image;
};

Opened open(const SyntheticDisc& disc, const ReleaseRow* row = nullptr) {
    auto game = GameFiles::create(disc.fileSystem(), row ? *row : disc.row());
    EXPECT_TRUE(game.ok) << game.error;
    auto image = parseExecutable(disc.executableBytes());
    EXPECT_TRUE(image.ok) << image.error;
    return {std::move(game.value), std::move(image.value)};
}

TEST(SpriteTables, BoxRowsFontsAndSourcesOfTheSyntheticDisc) {
    const SyntheticDisc disc = menusDisc();
    Opened o = open(disc);
    MenuPictures p;
    auto read = readSpriteTables(*o.game, o.image, disc.row(), p);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(p.menuSprites.size(), 223u);
    EXPECT_EQ(p.raceSideSprites.size(), 34u + 2 + 10);
    EXPECT_EQ(p.resultsBoxRows, (std::vector<std::uint32_t>{267, 268}));
    EXPECT_EQ(p.musicBoxRows.size(), 10u);
    EXPECT_EQ(p.musicBoxRows.front(), 280u);
    EXPECT_EQ(p.raceSideBoxRow.width, 398); // the title plates' cell
    EXPECT_EQ(p.extraSprite.texture.tex0, 0x2003DC0665421A80u);
    EXPECT_EQ(p.extraSprite.texture.width, 240);
    EXPECT_EQ(p.fonts.size(), 3u); // the HUD's fonts 15, 16 and 18 name textures
    EXPECT_EQ(p.colours.size(), 256u);
    // Seven whole chains, the HUD's course map 7 (entry 681, section 0) with
    // the sprite variant set's course pictures (its sections 7 to 20), the
    // HUD entry's six chain sections (the race's 2, 3, 5 and 7, the pause's
    // 4 and 6), and title plates 17 to 23 (entries 792 to 798, a run of
    // entries the release scans for chains).
    ASSERT_EQ(p.sources.size(), 35u);
    EXPECT_EQ(p.sources[0], chainSource(515, -1));
    EXPECT_EQ(p.sources[6], chainSource(759, -1));
    EXPECT_EQ(p.sources[7], chainSource(681, 0));
    EXPECT_EQ(p.sources[8], chainSource(681, 7));
    EXPECT_EQ(p.sources[21], chainSource(681, 20));
    EXPECT_EQ(p.sources[22], chainSource(524, 2));
    EXPECT_EQ(p.sources[24], chainSource(524, 4));
    EXPECT_EQ(p.sources[26], chainSource(524, 6));
    EXPECT_EQ(p.sources[27], chainSource(524, 7));
    EXPECT_EQ(p.sources[28], chainSource(792, -1));
    EXPECT_EQ(p.sources[34], chainSource(798, -1));

    // Box row 0 skips the HUD's table: a row past it would otherwise fail.
    ReleaseRow row = disc.row();
    row.raceSideBoxRow = 0;
    row.resultsBoxRow = 9999;
    MenuPictures q;
    ASSERT_TRUE(readSpriteTables(*o.game, o.image, row, q).ok);
    EXPECT_EQ(q.raceSideSprites.size(), 34u);
    EXPECT_EQ(q.raceSideBoxRow.tex0, 0u);

    struct Case {
        void (*change)(ReleaseRow&);
        std::string error;
    };
    const Case cases[] = {
        {[](ReleaseRow& r) { r.raceSideBoxRow = 290; }, "the race-side box row is past the HUD's sprite table"},
        {[](ReleaseRow& r) { r.resultsBoxRow2 = 290; }, "a results box row is past the HUD's sprite table"},
        {[](ReleaseRow& r) { r.musicBoxRowCount = 11; }, "a music player's box row is past the HUD's sprite table"},
        {[](ReleaseRow& r) { r.hudSpriteTable = 0x7FFFFF00; },
         "the HUD's sprite table: executable: a read of 4 bytes at 0x7fffff00"},
    };
    for (const Case& c : cases) {
        ReleaseRow changed = disc.row();
        c.change(changed);
        MenuPictures r;
        auto failed = readSpriteTables(*o.game, o.image, changed, r);
        ASSERT_FALSE(failed.ok);
        EXPECT_EQ(failed.error.substr(0, c.error.size()), c.error);
    }
}

TEST(SpriteTables, APackContributesItsChainSectionsAndOtherBytesNothing) {
    SyntheticDisc disc;
    const Bytes chain = mb::wholeChain(texture64());
    disc.setEntry(700, test::hud::pack({Bytes(16, 1), chain, Bytes(32, 2), chain, Bytes(8, 3)}));
    disc.setEntry(701, Bytes(40, 9)); // a count of 0x09090909: no pack, and no walk of its sections
    Opened o = open(disc);
    std::vector<ChainSource> sources;
    ASSERT_TRUE(addChainSources(*o.game->archive, 700, sources).ok);
    ASSERT_TRUE(addChainSources(*o.game->archive, 701, sources).ok);
    EXPECT_EQ(sources, (std::vector<ChainSource>{chainSource(700, 1), chainSource(700, 3)}));
    auto missing = addChainSources(*o.game->archive, 5000, sources);
    ASSERT_FALSE(missing.ok);
    EXPECT_EQ(missing.error.rfind("entry 5000: ", 0), 0u) << missing.error;
}

TEST(SpriteTables, HintStripAndInformationLine) {
    SyntheticDisc disc;
    for (std::uint32_t k = 0; k < 9; ++k) disc.put32(0x316B00 + 4 * k, 100 + k);
    for (std::uint32_t k = 0; k < 96; ++k) disc.put32(0x32B1E8 + 4 * k, 0xAAAA0000u | (k == 33 ? 600 : k % 4));
    for (std::uint32_t i = 0; i < 512; ++i) disc.put16(0x307330 + 2 * i, static_cast<std::uint16_t>(5 + i));
    Opened o = open(disc);
    auto hint = readHintStripSprites(o.image);
    ASSERT_TRUE(hint.ok) << hint.error;
    EXPECT_EQ(hint.value.sprites[8], 108u);
    auto line = readInformationLineGlyphs(o.image);
    ASSERT_TRUE(line.ok) << line.error;
    EXPECT_EQ(line.value.advances.size(), 512u); // 601 capped
    const std::uint8_t a[] = {0x41}, low[] = {7}, b[] = {0x42};
    EXPECT_EQ(line.value.width(a), 16u);  // glyph 600 lies past the advances
    EXPECT_EQ(line.value.width(low), 5u); // below 32: character entry 0, glyph 0
    EXPECT_EQ(line.value.width(b), 5u + 34 % 4);
}

std::uint64_t hashOf(const MenuPictures& p) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&](const void* data, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(data);
        for (std::size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 0x100000001b3ull;
    };
    for (const RgbaSheet& s : p.pictures) {
        mix(&s.width, 4);
        mix(&s.height, 4);
        mix(s.rgba.data(), s.rgba.size());
    }
    for (const MenuSprite& s : p.menuSprites) {
        for (const PictureUse& u : s.cellUses) mix(&u, sizeof u);
        for (const PictureUse& u : s.stripUses) mix(&u, sizeof u);
        for (const PictureUse& u : s.columnUses) mix(&u, sizeof u);
    }
    return h;
}

TEST(MenuPictures, TheSyntheticDiscReadsAlikeWithOneAndSixteenThreads) {
    const SyntheticDisc disc = menusDisc();
    Opened o = open(disc);
    auto one = readMenuPictures(*o.game, o.image, 1, {});
    ASSERT_TRUE(one.ok) << one.error;
    auto sixteen = readMenuPictures(*o.game, o.image, 16, {});
    ASSERT_TRUE(sixteen.ok) << sixteen.error;
    EXPECT_EQ(hashOf(one.value), hashOf(sixteen.value));
    ASSERT_EQ(one.value.pictures.size(), sixteen.value.pictures.size());
    for (std::size_t k = 0; k < one.value.pictures.size(); ++k)
        EXPECT_EQ(one.value.pictures[k].rgba, sixteen.value.pictures[k].rgba);

    const MenuPictures& p = one.value;
    const ReleaseRow& row = disc.row();
    // Sprite 0 in 515 and the five other chains of the menus' texture.
    EXPECT_EQ(p.menuSprites[0].cellUses.size(), 6u);
    EXPECT_EQ(p.menuSprites[10].cellUses.size(), 1u);
    EXPECT_EQ(p.menuSprites[row.stripSprite].stripWidth, 48u);
    EXPECT_EQ(p.menuSprites[row.columnStrips[0].picture].columnCells, 8u);
    EXPECT_EQ(p.menuSprites[row.columnStrips[1].picture].columnCells, 16u);
    EXPECT_TRUE(p.menuSprites[row.droppedCellsSprite].cellUses.empty());
    // Every title plate was uploaded.
    ASSERT_EQ(p.titlePlatePictures.size(), 24u);
    for (const std::int32_t plate : p.titlePlatePictures) EXPECT_GE(plate, 0);
    EXPECT_EQ(p.firstCourseSprite, 34);
    EXPECT_EQ(p.courseChainEntry, 525u);
    // Each course file's section 1 shows its own course picture in sprite 34 + k's cell.
    ASSERT_EQ(p.courseFilePictures.size(), 7u);
    for (std::size_t k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        ASSERT_GE(p.courseFilePictures[k], 0);
        const RgbaSheet& course = p.pictures[static_cast<std::size_t>(p.courseFilePictures[k])];
        EXPECT_EQ(course.width, 16u);
        EXPECT_EQ(course.height, 16u);
        if (k > 0) {
            EXPECT_NE(course.rgba, p.pictures[static_cast<std::size_t>(p.courseFilePictures[k - 1])].rgba);
        }
        // The sprite variant set (entry 681) writes the seven courses'
        // pictures into the same cell, in its sections 7 to 13: the one of
        // section 7 + k is course k's picture again.
        const std::vector<PictureUse>& uses = p.menuSprites[34 + k].cellUses;
        ASSERT_EQ(uses.size(), 7u);
        for (std::size_t c = 0; c < 7; ++c) {
            const ChainSource source = p.sources[static_cast<std::size_t>(uses[c].source)];
            EXPECT_EQ(source, chainSource(681, static_cast<std::int32_t>(7 + c))) << c;
            if (c == k) {
                EXPECT_EQ(p.pictures[static_cast<std::size_t>(uses[c].picture)].rgba, course.rgba);
            }
        }
    }
    // And the large pictures, sections 14 to 20, into sprite 41's cell.
    ASSERT_EQ(p.menuSprites[41].cellUses.size(), 7u);
    EXPECT_EQ(p.sources[static_cast<std::size_t>(p.menuSprites[41].cellUses[0].source)], chainSource(681, 14));
    // The race-side rows 3 and 4 of the second texture, found by chain 760;
    // the pause's rows (2 its chooser band) on its page, found in the HUD
    // entry's sections 4 and 6 (its picture blocks 2 and 4), the single
    // sprite (the ticker strip) in section 4 alone.
    EXPECT_EQ(p.raceSideSprites[3].cellUses.size(), 1u);
    const auto sectionsOf = [&](const std::vector<PictureUse>& uses) {
        std::vector<std::int32_t> sections;
        for (const PictureUse& use : uses) {
            const ChainSource source = p.sources.at(static_cast<std::size_t>(use.source));
            EXPECT_EQ(sourceEntry(source), 524u);
            sections.push_back(sourceSection(source));
        }
        return sections;
    };
    EXPECT_EQ(sectionsOf(p.raceSideSprites[2].cellUses), (std::vector<std::int32_t>{4, 6}));
    EXPECT_EQ(sectionsOf(p.extraSprite.cellUses), (std::vector<std::int32_t>{4}));
    // The title plate's picture is the box row's 398 x 24 cell.
    EXPECT_EQ(p.pictures[p.titlePlatePictures[0]].width, 398u);
    EXPECT_EQ(p.pictures[p.titlePlatePictures[0]].height, 24u);
}

// A title plate whose chain writes nothing where the box row's cell lies
// finds no picture; the read goes on and the other plates keep theirs.
TEST(MenuPictures, APlateWhoseChainWritesNothingHasNoPicture) {
    SyntheticDisc disc = menusDisc();
    disc.setEntry(disc.row().titlePlateFirstEntry + 3, mb::emptyChain());
    Opened o = open(disc);
    auto read = readMenuPictures(*o.game, o.image, 2, {});
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.value.titlePlatePictures.size(), 24u);
    EXPECT_EQ(read.value.titlePlatePictures[3], -1);
    EXPECT_GE(read.value.titlePlatePictures[2], 0);
    EXPECT_GE(read.value.titlePlatePictures[4], 0);
}

TEST(MenuPictures, AStopBeforeTheReadFailsAfterTheTables) {
    SyntheticDisc disc = menusDisc();
    std::stop_source stop;
    stop.request_stop();
    Opened o = open(disc);
    auto stopped = readMenuPictures(*o.game, o.image, 2, stop.get_token());
    ASSERT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.error, "the menus' pictures: stopped");
    EXPECT_TRUE(stopped.value.pictures.empty());
    // A table that fails comes first: the stop is polled only before replays.
    ReleaseRow row = disc.row();
    row.raceSideBoxRow = 5000;
    Opened bad = open(disc, &row);
    auto failed = readMenuPictures(*bad.game, bad.image, 2, stop.get_token());
    EXPECT_EQ(failed.error, "the race-side box row is past the HUD's sprite table");
    // A whole-chain entry that is no chain fails its source, with section -1.
    disc.setEntry(row.menuChainEntries[1], Bytes(32, 7));
    Opened broken = open(disc);
    auto source = readMenuPictures(*broken.game, broken.image, 3, {});
    ASSERT_FALSE(source.ok);
    EXPECT_EQ(source.error.rfind("source 761/-1: ", 0), 0u) << source.error;
}

} // namespace
} // namespace varnel::assets
