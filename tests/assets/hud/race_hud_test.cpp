/*
 * Checks how a race HUD is put together from the disc's archive and executable, first as a whole
 * and then step by step. The RaceHud tests open a synthetic disc and call readRaceHud, checking
 * the order of its pictures and which step's error comes out first. The HudReplays tests run
 * upload chains into images of GS memory, where the order of files decides which texels remain.
 * The HudSprites and HudFonts tests skip the disc: they fill the memory images themselves and
 * check how textures become shared pictures.
 */
#include "assets/hud/race_hud.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/game_files.hpp"
#include "assets/gs/gs_fixtures.hpp"
#include "assets/hud/hud_files.hpp"
#include "support/hud_builders.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnel::assets {
namespace {

namespace hb = varnel::test::hud;
namespace emit = varnel::test::gs;
using emit::Bytes;
using gs::testing::cat;
using test::SyntheticDisc;

struct Opened {
    std::unique_ptr<GameFiles> game;
    ExecutableImage image;
};

// Opens the archive side and the executable side of one disc, the two inputs readRaceHud takes.
// The checks are EXPECT because gtest's ASSERT macros return without a value and so do not compile
// in a function that returns one. A change to the disc has to be made before this call, as the
// image is parsed from the bytes the disc has now.
Opened open(const SyntheticDisc& disc) {
    auto game = GameFiles::create(disc.fileSystem(), disc.row());
    EXPECT_TRUE(game.ok) << game.error;
    auto image = parseExecutable(disc.executableBytes());
    EXPECT_TRUE(image.ok) << image.error;
    return Opened{std::move(game.value), std::move(image.value)};
}

// Builds a new disc on every call, so a test can damage its own without touching another's.
SyntheticDisc raceHudDisc() {
    SyntheticDisc disc;
    hb::addSyntheticHud(disc);
    return disc;
}

TEST(RaceHud, EveryKindOfTheSyntheticHudReads) {
    const SyntheticDisc disc = raceHudDisc();
    Opened o = open(disc);
    const hb::SyntheticHudLayout l = hb::syntheticHudLayout();
    // Finding a kind's files is cheap, so this runs for every kind; the loop below makes the full
    // read for five of them.
    for (std::int32_t kind = 0; kind <= 27; ++kind) {
        auto files = readHudKindFiles(o.image, disc.row(), kind);
        EXPECT_TRUE(files.ok) << "kind " << kind << ": " << files.error;
    }
    // A whole read takes 64 MiB of images: one kind of each class, and kinds 24 and 25.
    for (std::int32_t kind : {0, 6, 24, 25, 27}) {
        // The course and rank are wrapped to their tables, 7 marker rows and 24 rank entries, and
        // differ between kinds so that a mixed-up index shows. Kind 25 reads course 4 and rank 1,
        // which gives an originX of 404 and a rank word of 0x101.
        auto hud = readRaceHud(*o.game, o.image, kind, kind % 7, kind % 24);
        ASSERT_TRUE(hud.ok) << "kind " << kind << ": " << hud.error;
        const RaceHud& h = hud.value;
        EXPECT_EQ(h.kind, kind);
        ASSERT_EQ(h.sprites.size(), 290u);
        EXPECT_EQ(h.fonts.size(), kind == 27 ? 3u : 2u);
        EXPECT_EQ(h.colourTable.size(), 256u);
        EXPECT_EQ(h.meshText.meshes.size(), 94u);
        EXPECT_EQ(h.strings[6], "FINAL LAP");
        EXPECT_EQ(h.rankWord, 0x100u + static_cast<std::uint32_t>(kind % 24));
        EXPECT_EQ(h.mapMarkers.originX, 400 + kind % 7);
        EXPECT_EQ(h.gaugeLimits[25], 8500);
        EXPECT_GE(h.signPicture, 0);
        // Class 0 kinds have a needle and class 1 kinds a tachometer. For the other kinds the
        // needle's mesh must stay without strips and its hub scale at 0.
        const bool needle = hudKindClass(kind) == 0;
        EXPECT_EQ(h.needle.mesh.strips.size(), needle ? 2u : 0u);
        EXPECT_EQ(h.pointerHub.scale, needle ? 1.5f : 0.0f);
        // Panel sprites differ lit and unlit; common and map sprites have no lit pair.
        EXPECT_NE(h.sprites[0].unlitPicture, h.sprites[0].litPicture);
        EXPECT_EQ(h.sprites[l.firstCommonSprite].unlitPicture, h.sprites[l.firstCommonSprite].litPicture);
        EXPECT_GE(h.sprites[l.firstMapSprite].unlitPicture, 0);
        // No picture is marked by -1, so a sprite without a source still has its place in the
        // list.
        EXPECT_EQ(h.sprites[100].unlitPicture, -1);
        const bool tachometer = hudKindClass(kind) == 1;
        // 225 and 236 are the first and last of the sweep sprites, which find a picture only when
        // the kind has a tachometer.
        EXPECT_EQ(h.sprites[225].unlitPicture >= 0, tachometer) << kind;
        EXPECT_EQ(h.sprites[236].unlitPicture >= 0, tachometer) << kind;
    }
}

// Runs bare GIF data into an image, with no DMA chain around it. A failed ASSERT leaves only this
// helper, and the calling test goes on with the image as it is.
void replayInto(gs::ImageMemory& image, const Bytes& gif) {
    gs::ChainInterpreter interpreter(image);
    auto ran = interpreter.run(gif);
    ASSERT_TRUE(ran.ok) << ran.error;
}

// Writes the same upload over two images that start from different fills, 0 and 0xFF. A byte the
// upload covers ends up equal in both, while one it misses still differs, and that is how the
// readers can tell unwritten texels from real ones.
void replayPair(HudImagePair& pair, const Bytes& gif) {
    replayInto(pair.zero, gif);
    replayInto(pair.ones, gif);
}

// Builds the picture a reader should return, row by row, so texel (x, y) is at y * width + x.
// Texels and palette are separate arguments because a font can take its palette from another
// texture's upload.
Picture expectedPicture(const hb::IndexedTexture& texels, const hb::IndexedTexture& palette) {
    Picture p;
    p.width = texels.width();
    p.height = texels.height();
    p.indexed = true;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) p.indices.push_back(texels.index(x, y));
    }
    for (std::uint32_t k = 0; k < 256; ++k) p.palette[k] = palette.colour(k);
    return p;
}

TEST(RaceHud, PicturesComeInTheOrderFontsSignSprites) {
    const SyntheticDisc disc = raceHudDisc();
    Opened o = open(disc);
    const hb::SyntheticHudLayout l = hb::syntheticHudLayout();
    // Kind 27 has the third font, so this read covers a texture shared by two fonts as well as a
    // palette borrowed from another section.
    auto two = readRaceHud(*o.game, o.image, 27, 3, 0);
    ASSERT_TRUE(two.ok) << two.error;
    const RaceHud& h = two.value;
    // Fonts 16 and 15 name one texture: one picture. Font 18 is section 5's texels on section 3's palette.
    ASSERT_EQ(h.fonts.size(), 3u);
    EXPECT_EQ(h.fonts[0].number, 16);
    EXPECT_EQ(h.fonts[1].number, 15);
    EXPECT_EQ(h.fonts[2].number, 18);
    EXPECT_EQ(h.fonts[0].picture, 0);
    EXPECT_EQ(h.fonts[1].picture, 0);
    EXPECT_EQ(h.fonts[2].picture, 1);
    EXPECT_EQ(h.pictures[1].rgba, appendRgba(expectedPicture(l.twoPlayer, l.fonts)).rgba);
    EXPECT_EQ(h.pictures[0].rgba, appendRgba(expectedPicture(l.fonts, l.fonts)).rgba);
    EXPECT_EQ(h.signPicture, 2);
    EXPECT_EQ(h.signPanel.tex0, l.sign.tex0());
    // Numbers follow the order of adding: the fonts take 0 and 1, the sign 2, and the first panel
    // sprite 3 for its unlit picture and 4 for its lit one. Adding a picture earlier in the read
    // shifts all the later numbers here.
    EXPECT_EQ(h.sprites[0].unlitPicture, 3);
    EXPECT_EQ(h.sprites[0].litPicture, 4);
    // Sprites of one texture share its pictures.
    EXPECT_EQ(h.sprites[9].unlitPicture, 3);
    EXPECT_EQ(h.sprites[9].litPicture, 4);
    // The last four words are the rectangle in the texture: sprite 3 starts at texel column 3 * 16
    // = 48 and is 16 x 16. The picture is the whole texture, which is why sprites with different
    // rectangles can share it.
    EXPECT_EQ(h.sprites[3].recordWords, (std::array<std::uint16_t, 6>{3, 0, 48, 0, 16, 16}));
    EXPECT_EQ(h.pictures[3].rgba, appendRgba(expectedPicture(l.panelUnlit, l.panelUnlit)).rgba);
    EXPECT_EQ(h.pictures[4].rgba, appendRgba(expectedPicture(l.panelLit, l.panelLit)).rgba);
    EXPECT_EQ(h.pictures.size(), 7u); // fonts 2, sign, panels 2, common, map
    // The course group's map: course 3's picture.
    EXPECT_EQ(h.pictures[static_cast<std::size_t>(h.sprites[l.firstMapSprite].unlitPicture)].rgba,
              appendRgba(expectedPicture(l.maps[3], l.maps[3])).rgba);
    EXPECT_EQ(h.mapMarkers.scale, 67.0f);
}

TEST(RaceHud, StepFailuresAndTheirPrefixes) {
    const ReleaseRow& row = kReleaseTable[0];
    // Opens the disc afresh and returns the error of one read. Kind, course and rank default to 0,
    // which are valid, so a case names only what it changes.
    const auto failure = [](const SyntheticDisc& disc, std::int32_t kind = 0, std::int32_t course = 0,
                            std::int32_t rank = 0) {
        Opened o = open(disc);
        auto hud = readRaceHud(*o.game, o.image, kind, course, rank);
        EXPECT_FALSE(hud.ok);
        return hud.error;
    };
    SyntheticDisc disc = raceHudDisc();
    // Each value is the first one past its range: courses run from 0 to 6 here and ranks from 0 to
    // 23.
    EXPECT_EQ(failure(disc, 28), "the HUD kind 28 is outside 0 to 26 and is not the two-player kind 27");
    EXPECT_EQ(failure(disc, 0, 7), "HUD map markers: the map 7 has no row (the executable's table has 7)");
    EXPECT_EQ(failure(disc, 0, 0, 24), "the rank table has 24 entries, not an entry 24");

    SyntheticDisc noCommon = raceHudDisc();
    // An empty entry can still be fetched, so the failure comes from the mesh text that needs its
    // glyphs. An entry that cannot be unpacked fails earlier, under the prefix of the file itself.
    noCommon.setEntry(row.hudCommonEntry, {});
    EXPECT_EQ(failure(noCommon).rfind("the mesh text: the glyph meshes: ", 0), 0u);
    // Entries the archive cannot unpack: each reader's prefix stands before the archive's text.
    const auto unreadable = [&](std::uint32_t entry) {
        SyntheticDisc damaged = raceHudDisc();
        damaged.setStoredEntry(entry, Bytes(64, 0xFF), 4096);
        return damaged;
    };
    EXPECT_EQ(failure(unreadable(row.hudCommonEntry)).rfind("the common file: ", 0), 0u);
    EXPECT_EQ(failure(unreadable(row.hudKindEntry)).rfind("the needle file: ", 0), 0u);
    EXPECT_EQ(failure(unreadable(row.colourTableEntry)).rfind("the HUD's colour table: the colour entry 510: ", 0), 0u);
    SyntheticDisc shortGlyphs = raceHudDisc();
    auto sections = hb::hudCommonSections();
    sections[0] = hb::glyphPack(93);
    shortGlyphs.setEntry(row.hudCommonEntry, hb::pack(sections));
    EXPECT_EQ(failure(shortGlyphs), "the mesh text: the glyph pack holds 93 meshes, not 94");

    // The words start after 32 bytes that do not count towards the table. With 249 words the entry
    // is 1028 bytes long, more than the 1024 that 256 words take, and must still be refused.
    for (const std::size_t words : {249u, 257u}) {
        SyntheticDisc colours = raceHudDisc();
        colours.setEntry(row.colourTableEntry, Bytes(32 + 4 * words, 0));
        EXPECT_EQ(failure(colours), "the HUD's colour table holds " + std::to_string(words) + " words, not 256");
    }
    SyntheticDisc ragged = raceHudDisc();
    // 1058 - 32 leaves 1026 bytes, which is 256 words and 2 bytes over. This is reported before
    // the number of words is compared.
    ragged.setEntry(row.colourTableEntry, Bytes(1058, 0));
    EXPECT_EQ(failure(ragged), "the HUD's colour table: the colour table's 1026 bytes are not whole words");

    // The needle file is read for a needle kind only.
    SyntheticDisc noNeedle = raceHudDisc();
    noNeedle.setEntry(row.hudKindEntry, Bytes(10, 0));
    EXPECT_EQ(failure(noNeedle, 0), "the needle file is 10 bytes, too short for its header");
    // Kind 7 gets past the 10-byte entry that stops kind 0 and fails on its course instead, which
    // shows that its needle step was skipped.
    EXPECT_EQ(failure(noNeedle, 7, 8), "HUD map markers: the map 8 has no row (the executable's table has 7)");

    // Replays: a common file of three sections fails at its font section.
    SyntheticDisc threeSections = raceHudDisc();
    // The list is built again because its glyph section was replaced above. Cutting it to sections
    // 0 to 2 removes section 3, the first one the replay asks for.
    sections = hb::hudCommonSections();
    sections.resize(3);
    threeSections.setEntry(row.hudCommonEntry, hb::pack(sections));
    EXPECT_EQ(failure(threeSections), "HUD common file 524: section 3: section 3 of a pack of 3: past the count");

    // A sign panel that section 7 writes only in part, after the fonts' pictures went in.
    SyntheticDisc partSign = raceHudDisc();
    sections = hb::hudCommonSections();
    const hb::IndexedTexture sign = hb::syntheticHudLayout().sign;
    // Only the upper half of the sign's texels is sent, with the whole palette, so the chain
    // itself runs without error and the gap is found when the picture is made.
    sections[7] = hb::hudChain(cat({sign.texels(0, 0, sign.width(), sign.height() / 2), sign.palette()}));
    partSign.setEntry(row.hudCommonEntry, hb::pack(sections));
    EXPECT_EQ(failure(partSign), "the sign's panel is not wholly written by the common file's section 7");
}

TEST(HudReplays, OrderFlagsAndTheFirstFailure) {
    const ReleaseRow& row = kReleaseTable[0];
    SyntheticDisc disc;
    // a and b use the same blocks and differ only in the seed of their texels. Whichever is
    // replayed last is the one that can be read back.
    const hb::IndexedTexture a{row.hudSpriteOffset, 2, 4, 4, row.hudSpriteOffset + 64, 1};
    hb::IndexedTexture b = a;
    b.seed = 2;
    disc.setEntry(10, hb::hudChain(a.upload()));
    disc.setEntry(11, hb::hudChain(b.upload(), true));
    disc.setEntry(12, hb::hudChain(a.upload()));
    Opened o = open(disc);
    const Archive& archive = *o.game->archive;
    const HudKindFiles needle{0, 0, 12, 10, 11};
    const TextureRecord whole{a.tex0(), 0, 0, 0, 0, 16, 16};
    // Only the value 1 changes the order; 7 gives the same result as 0, so the flag is compared
    // with 1 and not tested for being nonzero.
    for (const std::uint8_t flag : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{7}}) {
        gs::ImageMemory first = gs::makeGsMemoryImage(0x5A), second = gs::makeGsMemoryImage(0);
        ASSERT_TRUE(replayHudKindFiles(archive, needle, first, second, flag).ok);
        // A needle kind's first image stays as it was.
        EXPECT_TRUE(std::all_of(first.bytes().begin(), first.bytes().end(), [](std::uint8_t v) { return v == 0x5A; }));
        auto picture = pictureOfTex0(second, a.tex0());
        ASSERT_TRUE(picture.ok) << picture.error;
        // The later file wins: flag 1 replays the second panel file last.
        const hb::IndexedTexture& winner = flag == 1 ? b : a;
        // The texture is 16 texels wide, so index 17 is texel (1, 1).
        EXPECT_EQ(picture.value.indices[17], winner.index(1, 1)) << int{flag};
    }
    // A tachometer kind puts its own file, entry 12, into the first image, which a needle kind
    // leaves alone.
    const HudKindFiles tachometer{6, 1, 12, 10, 11};
    gs::ImageMemory first = gs::makeGsMemoryImage(0), second = gs::makeGsMemoryImage(0);
    ASSERT_TRUE(replayHudKindFiles(archive, tachometer, first, second, 0).ok);
    EXPECT_EQ(pictureOfTex0(first, a.tex0()).value.indices[17], a.index(1, 1));
    (void)whole;

    // The first failure ends the replay; the other file is not read.
    const HudKindFiles missing{0, 0, 0, 98, 99};
    // Neither file exists, so the number in the message tells which was tried first: 98 with flag
    // 1 and 99 with flag 0.
    EXPECT_EQ(replayHudKindFiles(archive, missing, first, second, 1).error.rfind("HUD file 98: ", 0), 0u);
    EXPECT_EQ(replayHudKindFiles(archive, missing, first, second, 0).error.rfind("HUD file 99: ", 0), 0u);
    // Flag 1 replays entry 10 first, which succeeds, and then fails on 99. The first image must
    // stay as it was, since a two-player kind has no tachometer file to put there.
    const HudKindFiles twoPlayer{27, 2, 0, 10, 99};
    gs::ImageMemory untouched = gs::makeGsMemoryImage(0xFF);
    EXPECT_EQ(replayHudKindFiles(archive, twoPlayer, untouched, second, 1).error.rfind("HUD file 99: ", 0), 0u);
    EXPECT_TRUE(
        std::all_of(untouched.bytes().begin(), untouched.bytes().end(), [](std::uint8_t v) { return v == 0xFF; }));

    // Course maps: only courses 0 to 7 have one.
    EXPECT_EQ(replayCourseMap(archive, row, 8, first).error,
              "HUD course map: course 8 is not one of the 8 that have a map");
    EXPECT_EQ(replayCourseMap(archive, row, 0, first).error.rfind("HUD course map file 674: section 0: ", 0), 0u);
}

TEST(HudReplays, HandAssembledChainsOfDirectAndDirectHlCodes) {
    // A 2 x 1 32-bit transfer at block 0x20: BITBLTBUF, TRXPOS, TRXREG, TRXDIR, then an IMAGE tag.
    const Bytes gif = {
        4,    0x80, 0,    0,    0,    0,    0,    0x10, 0x0E, 0, 0, 0, 0, 0, 0, 0, // PACKED, 4 loops, A+D, EOP
        0,    0,    0,    0,    0x20, 0,    0x01, 0,    0x50, 0, 0, 0, 0, 0, 0, 0, // BITBLTBUF: DBP 0x20, DBW 1
        0,    0,    0,    0,    0,    0,    0,    0,    0x51, 0, 0, 0, 0, 0, 0, 0, // TRXPOS 0
        2,    0,    0,    0,    1,    0,    0,    0,    0x52, 0, 0, 0, 0, 0, 0, 0, // TRXREG 2 x 1
        0,    0,    0,    0,    0,    0,    0,    0,    0x53, 0, 0, 0, 0, 0, 0, 0, // TRXDIR host to local
        1,    0x80, 0,    0,    0,    0,    0,    0x08, 0,    0, 0, 0, 0, 0, 0, 0, // IMAGE, 1 loop, EOP
        0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x08, 0,    0, 0, 0, 0, 0, 0, 0};
    for (const std::uint8_t code : {std::uint8_t{0x50}, std::uint8_t{0x51}}) {
        // The length 7 stands twice, in the DMA tag and in the VIF code that ends the row, and
        // both must match the seven 16-byte rows of gif. The code's top byte picks DIRECT (0x50)
        // or DIRECTHL (0x51), and both must carry the data in the same way. The "ret" tag after
        // the data ends the chain.
        Bytes chain = {7, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, code}; // "cnt" of 7 quadwords
        chain.insert(chain.end(), gif.begin(), gif.end());
        const Bytes ret = {0, 0, 0, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        chain.insert(chain.end(), ret.begin(), ret.end());
        SyntheticDisc disc;
        disc.setEntry(30, chain);
        Opened o = open(disc);
        gs::ImageMemory image = gs::makeGsMemoryImage(0);
        gs::ChainInterpreter interpreter(image);
        auto ran = replayHudFile(*o.game->archive, 30, interpreter);
        ASSERT_TRUE(ran.ok) << ran.error;
        std::array<std::uint32_t, 2> pixels{};
        image.readRect(gs::BufferLayout{0x20, 1, gs::PixelFormat::PSMCT32}, 0, 0, 2, 1, pixels);
        // Pixels are little-endian words, so the bytes 11 22 33 44 read as 0x44332211. The two
        // pixels take 8 bytes of the 16-byte IMAGE row, and the rest is padding.
        EXPECT_EQ(pixels[0], 0x44332211u) << int{code};
        EXPECT_EQ(pixels[1], 0x08776655u);
    }
}

TEST(HudSprites, SourcesInTheirOrder) {
    const ReleaseRow& row = kReleaseTable[0];
    const std::uint32_t base = row.hudSpriteOffset;
    const hb::IndexedTexture panel{base, 2, 5, 5, base + 64, 1};
    // The tachometer's texture has the same TEX0 as the panel's but other texels, so only the
    // choice of source decides which picture a sprite gets.
    hb::IndexedTexture tach = panel;
    tach.seed = 2;
    const hb::IndexedTexture common{row.hudSpriteOffset2, 2, 5, 5, row.hudSpriteOffset2 + 64, 3};
    HudMemoryImages images;
    replayPair(images.panelsUnlit, panel.upload());
    replayPair(images.panelsLit, panel.upload());
    replayPair(images.tachometerUnlit, tach.upload());
    replayPair(images.tachometerLit, tach.upload());
    replayPair(images.commonSprites, common.upload());
    // Records not filled in below stay zero, and their sprites must come out without a picture, as
    // sprite 100 does.
    std::vector<TextureRecord> records(240);
    records[0] = {panel.tex0(), 1, 2, 0, 0, 8, 8};
    records[1] = {panel.tex0(), 0, 0, 8, 8, 8, 8};
    records[2] = {common.tex0(), 0, 0, 0, 0, 8, 8};
    // The texture is 32 x 32, and 30 + 8 = 38 runs past its edge.
    records[3] = {panel.tex0(), 0, 0, 30, 30, 8, 8}; // outside the texture: no source holds it
    records[225] = {panel.tex0(), 0, 0, 0, 0, 8, 8};
    records[237] = {panel.tex0(), 0, 0, 0, 0, 8, 8};
    RaceHud hud;
    HudPictureIndex index;
    ASSERT_TRUE(readHudSprites(records, row, images, hud, index).ok);
    ASSERT_EQ(hud.sprites.size(), 240u);
    // Panels first, but the sweep sprites 225 to 236 try the tachometer first.
    EXPECT_EQ(hud.sprites[0].unlitPicture, 0);
    EXPECT_EQ(hud.sprites[0].litPicture, 0); // a lit version equal to its unlit one shares it
    EXPECT_EQ(hud.sprites[0].recordWords, (std::array<std::uint16_t, 6>{1, 2, 0, 0, 8, 8}));
    EXPECT_EQ(hud.sprites[1].unlitPicture, 0);
    EXPECT_EQ(hud.sprites[2].unlitPicture, 1);
    EXPECT_EQ(hud.sprites[2].litPicture, 1);
    EXPECT_EQ(hud.sprites[3].unlitPicture, -1);
    EXPECT_EQ(hud.sprites[3].litPicture, -1);
    // Sprite 225 is in the sweep range and gets the tachometer's texels, the third picture added.
    // Sprite 237 has the same record but lies just past the range, so it gets the panel's picture
    // 0.
    EXPECT_EQ(hud.sprites[225].unlitPicture, 2);
    EXPECT_EQ(hud.sprites[237].unlitPicture, 0);
    EXPECT_EQ(hud.sprites[100].unlitPicture, -1);
    EXPECT_EQ(hud.pictures.size(), 3u);
    EXPECT_EQ(hud.pictures[2].rgba, appendRgba(expectedPicture(tach, tach)).rgba);
    // The tachometer sprite's lit version is the first found under the TEX0: the panels' one.
    EXPECT_EQ(hud.sprites[225].litPicture, 0);

    // A panel sprite the lit order does not write fails the read.
    images.panelsLit = HudImagePair{gs::makeGsMemoryImage(0), gs::makeGsMemoryImage(0xFF)};
    RaceHud again;
    HudPictureIndex fresh;
    EXPECT_EQ(readHudSprites(records, row, images, again, fresh).error,
              "the sprite 0 is written in the unlit order of the panel files and not in the lit one");
}

// Pictures are keyed by their source and TEX0, not by their content: red is added twice because
// its sources differ. A lit picture is keyed by TEX0 alone and gets a new number only if its key
// is new and it looks different from the unlit picture passed in, as blue does under key 10.
TEST(HudSprites, PictureIndexKeys) {
    std::vector<RgbaSheet> pictures;
    HudPictureIndex index;
    Picture red;
    red.width = red.height = 1;
    red.pixels = {0x800000FF};
    Picture blue = red;
    blue.pixels = {0x80FF0000};
    EXPECT_EQ(index.findOrAdd(pictures, {kFontsSource, 5}, red), 0);
    EXPECT_EQ(index.findOrAdd(pictures, {kFontsSource, 5}, blue), 0); // present: no picture added
    EXPECT_EQ(index.findOrAdd(pictures, {kSignSource, 5}, red), 1);   // another source, another picture
    EXPECT_EQ(index.addLit(pictures, 9, 0, red), 0);                  // looks like its unlit one
    EXPECT_EQ(index.addLit(pictures, 9, 1, blue), 0);                 // the key is present already
    EXPECT_EQ(index.addLit(pictures, 10, 0, blue), 2);
    EXPECT_EQ(pictures.size(), 3u);
}

TEST(HudFonts, GridsAndPalettesOfTheFontPair) {
    const hb::IndexedTexture texture{0x1000, 2, 6, 6, 0x1080, 5};
    HudMemoryImages images;
    replayPair(images.fonts, texture.upload());
    HudFont font;
    font.number = 16;
    font.tex0 = texture.tex0();
    font.cellWidth = 6;
    font.cellHeight = 9;
    font.columns = 10; // 64 cells: 7 rows of 10, 63 texel rows of the 64
    auto picture = readFontPicture(images, font);
    ASSERT_TRUE(picture.ok) << picture.error;
    EXPECT_EQ(picture.value.width, 64u);
    // The texture is 64 texels wide, so index 65 is texel (1, 1).
    EXPECT_EQ(picture.value.indices[65], texture.index(1, 1));
    EXPECT_TRUE(picture.value.pixels.empty());

    struct Case {
        std::int32_t gridX, gridY, cellWidth, cellHeight, columns;
        const char* error;
    };
    // A font has 64 cells, so 8 columns make 8 rows. With 8 x 8 cells that fills the 64 texels
    // exactly, and a gridY of 1 pushes it out at 65. 0xFFFF * 0xFFFF does not fit in a signed
    // 32-bit integer, so the width must be worked out in a wider type to be refused. The last
    // case, one row of 64 single-texel cells, just fits.
    const Case cases[] = {
        {-1, 0, 1, 1, 8, "font 16: its grid is outside its texture"},
        {0, 1, 8, 8, 8, "font 16: its grid is outside its texture"},
        {0, 0, 65, 1, 1, "font 16: its grid is outside its texture"},
        {0, 0, 0xFFFF, 0xFFFF, 0xFFFF, "font 16: its grid is outside its texture"},
        {0, 0, 1, 1, 64, ""},
    };
    for (const Case& c : cases) {
        HudFont f = font;
        f.gridX = c.gridX;
        f.gridY = c.gridY;
        f.cellWidth = c.cellWidth;
        f.cellHeight = c.cellHeight;
        f.columns = c.columns;
        auto read = readFontPicture(images, f);
        EXPECT_EQ(read.error, c.error);
    }

    // Texels not all written, then a palette not written.
    HudMemoryImages part;
    // 40 of the 64 rows are sent, but the font's 7 rows of 9 need 63. The palette is complete, so
    // the message can only be about the texels.
    replayPair(part.fonts, cat({texture.texels(0, 0, 64, 40), texture.palette()}));
    EXPECT_EQ(readFontPicture(part, font).error,
              "font 16: its grid is not wholly written by the common file's text section");
    HudMemoryImages noPalette;
    replayPair(noPalette.fonts, texture.texels(0, 0, 64, 64));
    EXPECT_EQ(readFontPicture(noPalette, font).error,
              "font 16: its palette is not written by the common file's text section");
    // Both registers below describe an 8 x 8 texture, too small for the font's 60 x 63 grid. The
    // format is what gets reported, so it is checked before the grid.
    HudFont truecolour = font;
    truecolour.tex0 = emit::tex0(0x1000, 1, emit::kPSMCT32, 3, 3);
    EXPECT_EQ(readFontPicture(images, truecolour).error, "font 16: its texture is not indexed");
    HudFont unreadable = font;
    unreadable.tex0 = emit::tex0(0x1000, 1, 63, 3, 3);
    EXPECT_EQ(readFontPicture(images, unreadable).error, "font 16: its texture register is not readable");
}

} // namespace
} // namespace varnel::assets
