/*
 * Checks how a MenuArtSet turns decoded menu pictures into the art the menu layer draws from. Each
 * picture has candidates that name an upload by its index, and the upload's picture set is looked
 * up in a list of loaded sets to pick one. That list changes with selectPictures, with the
 * screen's key and with picture requests found in a call trace, so the tests call those in order
 * and read set.art() after each. The later tests cover the loaders, which fill further sections of
 * the same art from hand-made tables. Throughout, a cell becomes a reference with its top bit set,
 * and -1 stands for no picture.
 */
#include "render/menu/menu_art_set.hpp"

#include "assets/game/release_row.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::host {
namespace {

using assets::PictureUse;

// The sum is done unsigned because adding the top bit to a signed number would overflow. Cell 7
// becomes 0x80000007, which is negative as a signed word but still differs from the -1 of no
// picture.
constexpr std::int32_t ref(std::int32_t cell) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(cell) + 0x80000000u);
}

// Menu pictures whose uploads are (picture set, place) pairs, in that order.
assets::MenuPictures picturesWithUploads(const std::vector<std::pair<std::uint32_t, std::int32_t>>& uploads) {
    // A candidate refers to an upload by its index here, so the order of the pairs matters:
    // reordering them changes what every use in the test points at.
    assets::MenuPictures p;
    for (const auto& [set, place] : uploads) p.sources.push_back(assets::chainSource(set, place));
    return p;
}

// The four words all differ, so a check on one of them shows which was read: a width is 3 and
// nothing else is.
assets::MenuSprite spriteWith(std::vector<PictureUse> uses) {
    assets::MenuSprite s;
    s.texture.x = 1;
    s.texture.y = 2;
    s.texture.width = 3;
    s.texture.height = 4;
    s.cellUses = std::move(uses);
    return s;
}

// A request is recognised by its kind and the routine in args[0]; args[16] carries the number
// asked for. Passing another routine makes a call of the same kind that should ask for nothing.
ui::menu::kit::CallTrace requestTrace(std::int32_t arg16, std::int32_t routine = kPictureRequestRoutine) {
    ui::menu::kit::CallTrace trace;
    ui::menu::kit::CallRecord call;
    call.kind = kPictureRequestKind;
    call.args[0] = routine;
    call.args[16] = arg16;
    trace.calls.push_back(call);
    return trace;
}

TEST(MenuArtSet, ChoosesTheCandidateWhosePictureSetWasLoadedLast) {
    // Uploads: 0 is set 515, 1 is set 760, 2 is set 761, 3 is set 515 again.
    const assets::MenuPictures base = picturesWithUploads({{515, -1}, {760, -1}, {761, -1}, {515, 2}});
    // A candidate ranks by the last place of its upload's set in the list. With {760, 515}, upload
    // 1 (set 760) stands at 0 and upload 0 (set 515) at 1, so cell 7 wins although it comes
    // second. A set the list doesn't hold ranks below those it does, and a tie goes to the earlier
    // candidate.
    const struct {
        const char* name;
        std::vector<std::int32_t> list;
        std::vector<PictureUse> uses;
        std::int32_t expected;
    } cases[] = {
        {"no candidate's set is loaded: the first", {900}, {{0, 7}, {1, 8}}, ref(7)},
        {"the later set in the list wins", {760, 515}, {{1, 8}, {0, 7}}, ref(7)},
        {"the later set in the list wins, either order", {515, 760}, {{1, 8}, {0, 7}}, ref(8)},
        {"equal positions keep the earlier candidate", {515}, {{0, 7}, {3, 9}}, ref(7)},
        {"a set loaded twice counts from its last place", {515, 760, 515}, {{1, 8}, {0, 7}}, ref(7)},
        {"an upload index out of range is passed over", {760}, {{40, 5}, {-1, 6}, {1, 8}}, ref(8)},
        {"only invalid uploads: the first candidate still", {760}, {{40, 5}, {-1, 6}}, ref(5)},
        {"a negative cell names no picture", {515}, {{0, -3}}, -1},
    };
    for (const auto& c : cases) {
        assets::MenuPictures pictures = base;
        pictures.menuSprites.push_back(spriteWith(c.uses));
        MenuArtSet set(&pictures, nullptr);
        // The key must differ from 0, the key a new art set counts as built with, or the list
        // would be ignored.
        set.selectPictures(c.list, 1);
        ASSERT_EQ(set.art().sprites.size(), 1u) << c.name;
        EXPECT_EQ(set.art().sprites[0].primary, c.expected) << c.name;
        // The rectangle doesn't depend on the choice: the width is there even when no picture is.
        EXPECT_EQ(set.art().sprites[0].r2, 3) << c.name;
    }
}

TEST(MenuArtSet, StripsColumnsAndEmptyListsAndTheFirstBuild) {
    assets::MenuPictures pictures = picturesWithUploads({{515, -1}, {760, -1}});
    assets::MenuSprite row = spriteWith({});
    // Strip candidates are chosen by the same rule as cell candidates but fill the second picture.
    // With no cell or column candidates the first and third stay -1.
    row.stripUses = {{0, 4}, {1, 5}};
    row.stripWidth = 32;
    row.columnCells = 3;
    pictures.menuSprites.push_back(row);
    MenuArtSet set(&pictures, nullptr);
    // Built from construction with an empty list: every sprite on its first candidate.
    const ArtSprite& s = set.art().sprites[0];
    EXPECT_EQ(s.primary, -1);
    EXPECT_EQ(s.second, ref(4));
    EXPECT_EQ(s.third, -1);
    EXPECT_EQ(s.stripLength, 32);
    EXPECT_EQ(s.thirdWord, 3);
    // A new art set counts as built with key 0: that key changes nothing.
    set.selectPictures({760}, 0);
    // Had the list been taken, set 760 would have won with cell 5.
    EXPECT_EQ(set.art().sprites[0].second, ref(4));
    EXPECT_TRUE(set.effectiveList().empty());
    // Another key takes the list; the same key again keeps it whatever it holds.
    set.selectPictures({760}, 5);
    // Set 515 is not in the list, so the candidate from upload 1, set 760, moves ahead of the
    // first one.
    EXPECT_EQ(set.art().sprites[0].second, ref(5));
    set.selectPictures({515}, 5);
    EXPECT_EQ(set.art().sprites[0].second, ref(5));
    // The key alone says whether the list is new. A caller that changes the list but not the key
    // gets the old choice back.
    EXPECT_EQ(set.effectiveList(), (std::vector<std::int32_t>{760}));
}

// The table is indexed by font number and has its full size even with no fonts or no pictures at
// all, so a text can look up numbers 0 to 22 without a size check.
TEST(MenuArtSet, FontTableHasTwentyThreeEntriesAndTakesTheGreatestPriority) {
    assets::MenuPictures empty;
    MenuArtSet none(&empty, nullptr);
    ASSERT_EQ(none.art().fonts.size(), kArtFonts);
    EXPECT_EQ(none.art().fonts[22], ArtFont{});
    MenuArtSet nothing(nullptr, nullptr);
    EXPECT_EQ(nothing.art().fonts.size(), kArtFonts);

    assets::MenuPictures pictures;
    // The width is also stored as glyph 0's advance, which lets a test see that the advances are
    // carried over along with the cell size.
    auto font = [](std::int32_t number, std::int32_t width, std::vector<assets::FontUse> uses) {
        assets::MenuFont f;
        f.font.number = number;
        f.font.cellWidth = width;
        f.font.cellHeight = 9;
        f.font.columns = 16;
        f.font.glyphWidths[0] = static_cast<std::uint8_t>(width);
        f.uses = std::move(uses);
        return f;
    };
    // Each use is an upload, a cell and a priority. Number 30 lies past the 23 entries and is
    // dropped, font 7 has no candidates, and font 3 comes twice to show which row stays.
    pictures.fonts = {font(3, 8, {{99, 10, 40}, {0, 11, 96}, {0, 12, 96}}), font(30, 5, {{0, 1, 1}}), font(7, 6, {}),
                      font(3, 7, {{0, 13, 1}})};
    MenuArtSet set(&pictures, nullptr);
    const std::vector<ArtFont>& fonts = set.art().fonts;
    ASSERT_EQ(fonts.size(), kArtFonts);
    // The later row of font 3 overwrites the first; its only candidate wins.
    EXPECT_EQ(fonts[3].cellW, 7);
    EXPECT_EQ(fonts[3].picture, ref(13));
    EXPECT_EQ(fonts[7].cellW, 6);
    // A font without a picture still keeps its cell size and advances, so text in it can be
    // measured.
    EXPECT_EQ(fonts[7].picture, -1);
    EXPECT_EQ(fonts[7].advances[0], 6);
    // The first candidate of the greatest priority, the upload not consulted.
    pictures.fonts.pop_back();
    // With the later row gone, the first row of font 3 decides. Its priorities are 40, 96 and 96,
    // and the tie goes to the earlier one, cell 11.
    MenuArtSet again(&pictures, nullptr);
    EXPECT_EQ(again.art().fonts[3].picture, ref(11));
}

// A sprite shown by the window's set 800 or, without it, by set 515.
struct WindowFixture {
    // Uploads 0 to 3 are sets 515, 800, 887 and 799. The first sprite shows cell 5 from 800 or
    // cell 3 from 515; the second shows cell 6 from 887 or cell 3 from 515. The picture shown thus
    // tells which set ranked last.
    assets::MenuPictures pictures = picturesWithUploads({{515, -1}, {800, -1}, {887, -1}, {799, -1}});
    MenuArtConstants constants = menuArtConstants(assets::kReleaseTable[0]);
    WindowFixture() {
        pictures.menuSprites.push_back(spriteWith({{0, 3}, {1, 5}}));
        pictures.menuSprites.push_back(spriteWith({{2, 6}, {0, 3}}));
    }
};

// The window is sets 800 to 807, and requests are numbered 20 to 28. The tests below lean on these
// limits, so a change in the release row shows here first.
TEST(MenuArtSet, ReleaseConstantsOfTheSupportedRelease) {
    const MenuArtConstants c = menuArtConstants(assets::kReleaseTable[0]);
    EXPECT_EQ(c.windowFirst, 800u);
    EXPECT_EQ(c.windowCount, 8u);
    EXPECT_EQ(c.windowScreens, (std::array<std::int32_t, 4>{0x20006, 0x20007, 0x20009, 0x2000A}));
    EXPECT_EQ(c.requestBase, 799);
    EXPECT_EQ(c.requestFirst, 20);
    EXPECT_EQ(c.requestCount, 9u);
    EXPECT_EQ(c.requestBases, (std::array<std::int32_t, 2>{799, 887}));
    EXPECT_EQ(c.variantSet, 681);
}

TEST(MenuArtSet, WindowPicturesLeaveOffTheWindowScreensAndComeBack) {
    WindowFixture f;
    MenuArtSet set(&f.pictures, nullptr);
    set.selectPictures({515, 800}, 1);
    EXPECT_EQ(set.art().sprites[0].primary, ref(5)); // no constants: the list as it is
    set.applyReleaseConstants(f.constants);
    // Applying the constants rebuilds the choice at once, without a new key. Set 800 is inside the
    // window and no window screen has been seen yet, so it is taken out and 515 wins.
    EXPECT_EQ(set.art().sprites[0].primary, ref(3)); // 800 leaves the effective list
    EXPECT_EQ(set.effectiveList(), (std::vector<std::int32_t>{515}));
    // An empty trace makes no requests, so any change of picture in the loop comes from the
    // screen's key alone.
    const ui::menu::kit::CallTrace quiet;
    // Both directions are covered, and a repeated key as well. 0x20008 lies between the window
    // screens' keys but is not one of them, so the pictures leave again: the keys are a list, not
    // a range.
    const struct {
        std::uint32_t key;
        std::int32_t expected;
    } ticks[] = {{0x20006, ref(5)}, {0x20006, ref(5)}, {0x10003, ref(3)}, {0x2000A, ref(5)}, {0x20008, ref(3)}};
    for (const auto& t : ticks) {
        set.buildScreenLayer(quiet, t.key);
        EXPECT_EQ(set.art().sprites[0].primary, t.expected) << std::hex << t.key;
        // The first sprite shows cell 5 exactly when set 800 is in the effective list, so the flag
        // and the picture have to agree on each tick.
        EXPECT_EQ(set.windowKept(), t.expected == ref(5)) << std::hex << t.key;
    }
}

TEST(MenuArtSet, PictureRequestsMoveTheirSetToTheEnd) {
    WindowFixture f;
    const struct {
        const char* name;
        std::vector<std::int32_t> list;
        std::int32_t arg16;
        std::int32_t routine;
        std::vector<std::int32_t> requested;
        std::int32_t second; // the second sprite: set 887 (cell 6) or 515 (cell 3)
    } cases[] = {
        {"args[16] 20 asks for 887 when the list's last base is 887",
         {887, 515},
         20,
         kPictureRequestRoutine,
         {887},
         ref(6)},
        {"args[16] 29 is past the window", {887, 515}, 29, kPictureRequestRoutine, {}, ref(3)},
        {"args[16] 19 is before it", {887, 515}, 19, kPictureRequestRoutine, {}, ref(3)},
        {"another routine asks nothing", {887, 515}, 20, 0x258354, {}, ref(3)},
        {"the list's last base 799 asks for 800, which is not in the list",
         {887, 515, 799},
         21,
         kPictureRequestRoutine,
         {800},
         ref(3)},
    };
    for (const auto& c : cases) {
        MenuArtSet set(&f.pictures, nullptr);
        // The constants go in before the build because the request numbers and bases come from
        // them.
        set.applyReleaseConstants(f.constants);
        set.selectPictures(c.list, 2);
        set.buildScreenLayer(requestTrace(c.arg16, c.routine), 0x10001);
        // In the last case the request for 800 is recorded although the list has no such set.
        // Nothing can be moved, so 515 still stands after 887 and the sprite keeps cell 3.
        EXPECT_EQ(set.requested(), c.requested) << c.name;
        EXPECT_EQ(set.art().sprites[1].primary, c.second) << c.name;
    }
    // A frame that asks nothing keeps the earlier requests; a new list forgets them.
    MenuArtSet set(&f.pictures, nullptr);
    set.applyReleaseConstants(f.constants);
    set.selectPictures({887, 515}, 2);
    set.buildScreenLayer(requestTrace(20), 0x10001);
    // Requests last beyond the frame that made them. If this build dropped them, the picture would
    // fall back while the screen still shows it.
    set.buildScreenLayer({}, 0x10001);
    EXPECT_EQ(set.art().sprites[1].primary, ref(6));
    // The list is equal to the last one, but the key is new, and that is enough to forget the
    // requests.
    set.selectPictures({887, 515}, 3);
    EXPECT_TRUE(set.requested().empty());
    EXPECT_EQ(set.art().sprites[1].primary, ref(3));
}

TEST(MenuArtSet, SpriteVariantsByPlaceInTheVariantSet) {
    // Here the second number of an upload matters: it is the place in the variant table that the
    // candidate fills.
    assets::MenuPictures pictures = picturesWithUploads({{681, 0}, {681, 23}, {681, 24}, {515, 1}, {681, 0}});
    pictures.menuSprites.push_back(spriteWith({{0, 4}, {1, 5}, {2, 6}, {3, 7}, {4, -2}}));
    // This sprite has a candidate for place 23 alone, and each sprite gets its own table.
    pictures.menuSprites.push_back(spriteWith({{1, 9}}));
    MenuArtSet set(&pictures, nullptr);
    // Unlike the main choice, no list is consulted. Candidates whose upload belongs to the given
    // set are written in order, so a later one for the same place replaces an earlier one.
    set.loadSpriteVariants(681);
    ASSERT_EQ(set.art().variants.size(), 2u);
    const SpriteVariants& v = set.art().variants[0];
    EXPECT_EQ(v[0], -1); // the later candidate of place 0 overwrites, with a negative cell
    EXPECT_EQ(v[23], ref(5));
    EXPECT_EQ(v[1], -1); // set 515 is another set
    EXPECT_EQ(set.art().variants[1][23], ref(9));
    // Loading another set builds the tables anew. Place 1 now has its picture from set 515, and
    // place 23 goes back to -1 and doesn't keep what 681 gave it.
    set.loadSpriteVariants(515);
    EXPECT_EQ(set.art().variants[0][1], ref(7));
    EXPECT_EQ(set.art().variants[0][23], -1);
}

TEST(MenuArtSet, TheLayerCountsTheRecordsItCannotDrawByKind) {
    // Without pictures there are no sprites or fonts to draw with, yet a layer can still be built:
    // records that can't be drawn are counted under their kind and the build goes on.
    MenuArtSet set(nullptr, nullptr);
    ui::menu::kit::CallTrace trace;
    for (std::uint8_t kind : {130, 17, 130, 2}) {
        ui::menu::kit::CallRecord call;
        call.kind = kind;
        trace.calls.push_back(call);
    }
    MenuLayerResult result;
    set.buildLayer(result, trace, 853.0f);
    EXPECT_EQ(result.unhandled[130], 2u); // game routines, without the pause art
    EXPECT_EQ(result.unhandled[17], 0u);  // a variant draws nothing itself
    EXPECT_EQ(result.unhandled[2], 1u);   // a text in a font with no picture
    // The width passed in is taken over as it is, even when no quad was drawn.
    EXPECT_EQ(result.layer.width, 853.0f);
    EXPECT_EQ(result.unhandled[0], 0u);
    // The screen build keeps what it leaves under the tick's key.
    set.buildScreenLayer(trace, 0xFF0025);
    set.buildScreenLayer(trace, 0xFF0026);
    EXPECT_EQ(set.carry().screenKey, 0xFF0025u);
    EXPECT_TRUE(set.carry().spans.empty());
}

// ---- the loaders ------------------------------------------------------------------------

TEST(MenuArtLoaders, TitleTripleLatticeAndModeBand) {
    MenuArtSet set(nullptr, nullptr);
    // This field is unsigned, so no picture reads as all ones, the same bits as -1.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(set.art().endingTitle[k].picture, 0xFFFFFFFFu);
    const struct {
        // The three pictures are consecutive cells, and each is tested for itself. From -2 they
        // are -2, -1 and 0, so just the third has a picture.
        std::int32_t first;
        std::array<std::int32_t, 3> pictures;
    } titles[] = {{40, {ref(40), ref(41), ref(42)}}, {-2, {-1, -1, ref(0)}}, {-5, {-1, -1, -1}}};
    for (const auto& t : titles) {
        loadEndingTitle(set, t.first, 320, 200);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(set.art().endingTitle[k].picture, static_cast<std::uint32_t>(t.pictures[k])) << t.first;
            // The size is stored even when none of the three has a picture.
            EXPECT_EQ(set.art().endingTitle[k].w, 320);
        }
    }
    EXPECT_EQ(set.art().lattice.factor, 0.6f);
    // The factor is already 0.6 before anything is loaded, so it can't tell whether a lattice is
    // there; the flag can.
    EXPECT_FALSE(set.latticeLoaded());
    LatticeBlock block;
    // A single byte with a value of its own shows that the block is kept along with the art.
    block.bytes[95] = 7;
    block.word = 1;
    loadLattice(set, 128, 154, 12, 0.6f, block);
    EXPECT_TRUE(set.latticeLoaded());
    EXPECT_EQ(set.lattice().bytes[95], 7);
    EXPECT_EQ(set.art().lattice.picture, static_cast<std::uint32_t>(ref(12)));
    loadModeBand(set, 42, 9);
    EXPECT_EQ(set.art().modeBand.columns * set.art().modeBand.rows, 840u);
    // One cell serves the whole grid: all 840 entries hold the same reference.
    EXPECT_EQ(set.art().modeBand.second, std::vector<std::int32_t>(840, ref(9)));
}

TEST(MenuArtLoaders, StaffRollFontsSkipANumberWithoutADescriptor) {
    assets::MenuPictures pictures;
    // The pairs below name a font by number and give the cell of its picture. A number is accepted
    // if one of these descriptors has it, here 18 or 21.
    assets::MenuFont f18;
    f18.font.number = 18;
    f18.font.cellWidth = 8;
    assets::MenuFont f21 = f18;
    f21.font.number = 21;
    f21.font.cellWidth = 6;
    pictures.fonts = {f18, f21};
    MenuArtSet set(&pictures, nullptr);
    ::testing::internal::CaptureStderr();
    loadStaffRollFont(set, {{18, 30}, {19, 31}, {21, -1}, {18, 33}});
    // The whole text is compared, so this also checks that just font 19 is reported. The pairs
    // after it are still loaded.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "menus: the staff roll's font 19 is not a descriptor of the art\n");
    const auto& fonts = set.art().staffRollFonts;
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts.at(18).picture, ref(33)); // the later pair replaces the earlier
    // A negative cell is not a refusal: the font gets its entry and its widths, without a picture.
    EXPECT_EQ(fonts.at(21).picture, -1);
    EXPECT_EQ(fonts.at(21).cellW, 6);
}

TEST(MenuArtLoaders, EndingCardsAndBackdrop) {
    MenuArtSet set(nullptr, nullptr);
    // The second picture keeps its default cell. It is there so that the card count, and with it
    // the backdrop's cell, goes past one.
    std::vector<assets::RunPicture> run(2);
    run[0].cell = {.paletteBlock = 0x3C80, .x = 16, .y = 0, .width = 16, .height = 8, .block = 0x3C00};
    assets::TitleCards layout;
    // A marker in one row, to show that the layout reaches the section.
    layout.rows[3].wordA = 77;
    loadEndingArt(set, layout, 0x304218, run, 50);
    const EndingSection& e = set.art().ending;
    EXPECT_EQ(e.present, 1);
    ASSERT_EQ(e.cards.size(), 2u);
    EXPECT_EQ(e.cards[0].textureBase, 0x3C00u);
    EXPECT_EQ(e.cards[0].paletteBase, 0x3C80u);
    EXPECT_EQ(e.cards[0].x, 16u);
    // Cards take consecutive cells from the first one given and the backdrop takes the cell after
    // the last card: 50 and 51, then 50 + 2 = 52.
    EXPECT_EQ(e.cards[0].picture, ref(50));
    EXPECT_EQ(e.cards[1].picture, ref(51));
    EXPECT_EQ(e.backdrop, ref(52));
    EXPECT_EQ(e.layout.rows[3].wordA, 77u);
    // From -2 the cards would be cells -2 and -1, which name no picture, but the backdrop lands on
    // cell 0, which does.
    loadEndingArt(set, layout, 0x304218, run, -2);
    EXPECT_EQ(set.art().ending.cards[0].picture, -1);
    EXPECT_EQ(set.art().ending.backdrop, ref(0));
}

TEST(MenuArtLoaders, LettersModelsAndTriangleRecords) {
    assets::MenuPictures pictures;
    pictures.colours = {0x11, 0x22};
    MenuArtSet set(&pictures, nullptr);
    // Both scales start at 1, which leaves sizes unchanged until a table is loaded.
    EXPECT_EQ(set.art().letterScale, 1.0f);
    EXPECT_EQ(set.art().roundModels.verticalScale, 1.0f);
    assets::LetterTables letters;
    letters.squeeze = 0.75f;
    assets::MenuMesh mesh;
    // The third number of each vertex is 99 so that it would stand out: the record below must not
    // contain it.
    mesh.triangles.push_back(
        {assets::MeshVertex{1, 2, 99, 3}, assets::MeshVertex{4, 5, 99, 6}, assets::MeshVertex{7, 8, 99, 9}});
    letters.sets[2].meshes = {mesh, mesh};
    letters.sets[2].advances[94] = 12.5f;
    letters.sets[2].extra = 3.0f;
    loadLetters3D(set, letters);
    const MenuArt& art = set.art();
    EXPECT_EQ(art.letterScale, 0.75f);
    EXPECT_EQ(art.colours, (std::vector<std::int32_t>{0x11, 0x22}));
    // The second letter is read, so that a loader which stopped after one mesh would be noticed.
    ASSERT_EQ(art.letterSets[2].letters.size(), 2u);
    // A record is grouped by coordinate, not by vertex: the first coordinates of the three
    // vertices (1, 4, 7), then the second (2, 5, 8), then the fourth numbers (3, 6, 9).
    EXPECT_EQ(art.letterSets[2].letters[1][0], (TriangleRecord{1, 4, 7, 2, 5, 8, 3, 6, 9}));
    EXPECT_EQ(art.letterSets[2].advances[94], 12.5f);
    EXPECT_EQ(art.letterSets[2].closing, 3.0f);
    // Loading one table leaves the sets without meshes empty; they are not filled from set 2.
    EXPECT_TRUE(art.letterSets[0].letters.empty());
    assets::ModelsSqueeze models;
    models.squeeze = 1.25f;
    models.meshes = {mesh};
    loadRoundModels(set, models);
    EXPECT_EQ(set.art().roundModels.verticalScale, 1.25f);
    ASSERT_EQ(set.art().roundModels.models.size(), 1u);
}

// The race's pause set: two plain HUD rows, a results box row, a music row;
// the helper set 524 and music files 521 to 525.
struct PauseFixture {
    // Candidates below use these indices: 0, 1, 2 and 6 are set 524 at places 2, 10, 11 and 1,
    // while 3, 4, 5 and 7 are the music files 521, 522, 523 and 525.
    assets::MenuPictures pictures =
        picturesWithUploads({{524, 2}, {524, 10}, {524, 11}, {521, -1}, {522, -1}, {523, -1}, {524, 1}, {525, -1}});
    assets::RaceSideTables tables;
    PauseFixture() {
        pictures.raceSideSprites = {spriteWith({{0, 20}, {1, 21}, {2, 22}}), spriteWith({{6, 23}}),
                                    spriteWith({{0, 24}}), spriteWith({{3, 30}, {4, 31}, {5, 32}, {7, 33}})};
        // One results box and one music box take the third and fourth of the four race side rows,
        // which leaves the first two as plain HUD rows. The numbers 77 and 88 travel with their
        // rows.
        pictures.resultsBoxRows = {77};
        pictures.musicBoxRows = {88};
        pictures.extraSprite = spriteWith({{1, 40}});
        assets::MenuFont full;
        full.font.number = 4;
        full.uses = {{0, 50, 96}};
        assets::MenuFont bare;
        bare.font.number = 5;
        pictures.fonts = {full, bare};
        pictures.menuSprites = {spriteWith({{1, 60}})};
        tables.words = {5, 6};
        // These are unsigned words, but the art holds them signed: 0xF000 has its top bit set and
        // comes out as -4096.
        tables.halves = {0, 4096, 0xF000};
        tables.value = 0.5f;
    }
};

TEST(MenuArtLoaders, MusicPlayerArtSplitsTheRowsAndReadsPlacesBySet) {
    PauseFixture f;
    MenuArtSet set(&f.pictures, nullptr);
    assets::GlyphPack glyphs;
    // One glyph of two strips. The fourth number of each vertex differs in the long strip, so a
    // record shows which vertices it was made from.
    glyphs.meshes.push_back(
        {{{{0, 0, 0, 1}, {1, 0, 0, 2}, {1, 1, 0, 3}, {0, 1, 0, 4}, {2, 2, 0, 5}}, {{0, 0, 0, 1}, {1, 1, 0, 1}}}});
    ::testing::internal::CaptureStderr();
    // The three numbers are the first music file's set, the request base and the count of files.
    // File k is looked up as set 521 + k.
    set.loadMusicPlayerArt(f.tables, 524, {521, 8, 3}, &glyphs);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const HudSpriteSection& hud = set.art().hud;
    EXPECT_EQ(hud.present, 1);
    ASSERT_EQ(hud.hudSprites.size(), 2u);
    // Places 2 to 10 of the helper set map to entries 0 to 8, so an entry is the place less 2.
    // Places 1 and 11 fall just outside at either end.
    EXPECT_EQ(hud.hudSprites[0].pictures[0], ref(20)); // place 2
    EXPECT_EQ(hud.hudSprites[0].pictures[8], ref(21)); // place 10; place 11 is outside
    EXPECT_EQ(hud.hudSprites[1].pictures, (HelperReferences{-1, -1, -1, -1, -1, -1, -1, -1, -1})); // place 1
    ASSERT_EQ(hud.boxRows.size(), 1u);
    EXPECT_EQ(hud.boxRows[0].box, 77);
    EXPECT_EQ(hud.boxRows[0].sprite.pictures[0], ref(24));
    ASSERT_EQ(hud.musicRows.size(), 1u);
    EXPECT_EQ(hud.musicRows[0].box, 88);
    // Cell 33 belongs to upload 7, set 525, which would be file 4 and is not among the first
    // three.
    EXPECT_EQ(hud.musicRows[0].files, (std::array<std::int32_t, 3>{ref(30), ref(31), ref(32)}));
    EXPECT_EQ(hud.lone.pictures[8], ref(40));
    ASSERT_EQ(hud.fontAlternatives.size(), kArtFonts);
    EXPECT_EQ(hud.fontAlternatives[4][0], ref(50));
    // A font without candidates still has a full row of -1, so the font number can be used as the
    // index.
    EXPECT_EQ(hud.fontAlternatives[5], (HelperReferences{-1, -1, -1, -1, -1, -1, -1, -1, -1}));
    ASSERT_EQ(hud.rowPlaces.size(), 1u);
    EXPECT_EQ(hud.rowPlaces[0][8], ref(60));
    EXPECT_EQ(hud.charWidths, (std::vector<std::int32_t>{5, 6}));
    EXPECT_EQ(hud.sines, (std::vector<std::int16_t>{0, 4096, -4096}));
    EXPECT_EQ(hud.letterScale, 0.5f);
    EXPECT_EQ(hud.musicRequestBase, 8u);
    // Strips of 5 and 2 vertices: three triangles and none.
    ASSERT_EQ(hud.letters.size(), 1u);
    ASSERT_EQ(hud.letters[0].size(), 3u);
    // Triangle k of a strip uses vertices k, k + 1 and k + 2. The last one here takes vertices 2
    // to 4: first coordinates 1, 0, 2, second 1, 1, 2, and fourth numbers 3, 4, 5.
    EXPECT_EQ(hud.letters[0][2], (TriangleRecord{1, 0, 2, 1, 1, 2, 3, 4, 5}));
}

TEST(MenuArtLoaders, MusicPlayerWithFiveFilesDrawsThree) {
    PauseFixture f;
    MenuArtSet set(&f.pictures, nullptr);
    ::testing::internal::CaptureStderr();
    // A count over three is reported and cut to three; it doesn't make the load fail.
    set.loadMusicPlayerArt(f.tables, 524, {521, 8, 5}, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "menus: the music player's writer sends 5 files; the race's pause draws the first 3\n");
    const HudSpriteSection& hud = set.art().hud;
    EXPECT_EQ(hud.musicRows[0].files, (std::array<std::int32_t, 3>{ref(30), ref(31), ref(32)}));
    // A null glyph pack is accepted and leaves the letters empty.
    EXPECT_TRUE(hud.letters.empty());
    // Two files: the third stays without a picture.
    set.loadMusicPlayerArt(f.tables, 524, {521, 8, 2}, nullptr);
    // Upload 5 still offers cell 32 for set 523, but with a count of 2 that file is not asked for.
    // The load also replaces the three files of the one before.
    EXPECT_EQ(set.art().hud.musicRows[0].files, (std::array<std::int32_t, 3>{ref(30), ref(31), -1}));
}

// The pause sprite is the race side's box row and its list the title plates'
// pictures; loaded again, the words are replaced, not added to.
TEST(MenuArtLoaders, HudSpriteWordsFromTheBoxRowAndTheTitlePlates) {
    struct Case {
        const char* name;
        assets::TextureRecord box;
        std::vector<std::int32_t> plates;
        HudSprite pause;
        std::vector<std::int32_t> references;
    };
    // Built from the box row {0x1234, 3, 4, 30, 40, 16, 8}: position 3, 4 and size 16 x 8. The 30
    // and 40 are left out.
    HudSprite boxSprite;
    boxSprite.x = 3;
    boxSprite.y = 4;
    boxSprite.width = 16;
    boxSprite.height = 8;
    // Cell 0 is a real picture and becomes a reference; a negative cell alone means none. The
    // empty case shows that the loader copes with a default row and no plates.
    const Case cases[] = {
        {"plates found and not", {0x1234, 3, 4, 30, 40, 16, 8}, {5, -1, 0}, boxSprite, {ref(5), -1, ref(0)}},
        {"no box row, no plates", {}, {}, HudSprite{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        assets::MenuPictures pictures;
        pictures.raceSideBoxRow = c.box;
        pictures.titlePlatePictures = c.plates;
        MenuArtSet set(&pictures, nullptr);
        loadHudSpriteWords(set);
        // A second load must leave the reference list the same length. If it appended, the first
        // case would end with six entries.
        loadHudSpriteWords(set);
        const HudSpriteSection& hud = set.art().hud;
        EXPECT_EQ(hud.pauseSprite, c.pause);
        EXPECT_EQ(hud.references, c.references);
        EXPECT_EQ(hud.present, 0) << "the menus' set is not the whole section";
    }
}

// The race's pause set: its panel pictures by the course chain's set, the
// window over the course pictures, and the pause sprite's words as well.
TEST(MenuArtLoaders, MusicPlayerArtPanelPicturesAndTheWindow) {
    struct Case {
        const char* name;
        std::uint32_t panelSet;
        std::int32_t firstCourseSprite;
        std::vector<std::int32_t> panels;
        std::uint32_t windowRow;
    };
    // With set 525 the first sprite has cells 61 and 62 from upload 7, and the later one wins, the
    // reverse of a tie in selectPictures. The second sprite has no candidate in that set. A first
    // course sprite of -1 becomes all ones in the unsigned window row.
    const Case cases[] = {
        {"the last candidate of the set", 525, 34, {ref(62), -1}, 34},
        {"a set no upload belongs to", 526, 34, {-1, -1}, 34},
        {"no panel set, no course sprite", 0, -1, {-1, -1}, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PauseFixture f;
        // Source 7 is set 525 (a whole entry), source 1 set 524.
        f.pictures.menuSprites = {spriteWith({{7, 61}, {1, 60}, {7, 62}}), spriteWith({{1, 63}})};
        f.pictures.courseChainEntry = c.panelSet;
        f.pictures.firstCourseSprite = c.firstCourseSprite;
        // These are cells, not uploads: each becomes a reference by itself, and the -1 keeps its
        // position so that later pictures don't move up.
        f.pictures.courseFilePictures = {9, -1, 11};
        f.pictures.raceSideBoxRow = {0, 1, 2, 30, 40, 16, 8};
        f.pictures.titlePlatePictures = {-1, 12};
        MenuArtSet set(&f.pictures, nullptr);
        set.loadMusicPlayerArt(f.tables, 524, {521, 8, 3}, nullptr);
        const HudSpriteSection& hud = set.art().hud;
        EXPECT_EQ(hud.panelPictures, c.panels);
        EXPECT_EQ(hud.windowRow, c.windowRow);
        EXPECT_EQ(hud.windowPictures, (std::vector<std::int32_t>{ref(9), -1, ref(11)}));
        EXPECT_EQ(hud.pauseSprite.width, 16);
        EXPECT_EQ(hud.pauseSprite.x, 1);
        EXPECT_EQ(hud.references, (std::vector<std::int32_t>{-1, ref(12)}));
        // The helper set's places of the rows are unchanged by the panel set.
        EXPECT_EQ(hud.rowPlaces[0][8], ref(60));
    }
}

// Every sprite of the art stands where its record's two leading words say,
// with its cell's size: the menus' sprites, the HUD rows, the music rows
// and the pause sprite alike (the cell's place in its texture is the
// pictures' search's, not the art's).
TEST(MenuArtLoaders, RectangleWordsAreTheLeadingWordsAndTheCellsSize) {
    // All the numbers differ. If a loader took the cell's place in the texture, 70 and 80 would
    // show up where 5 and 6 are expected.
    const assets::TextureRecord record{0x1234, 5, 6, 70, 80, 9, 10};
    PauseFixture f;
    // The four race side rows end up as HUD, box and music rows, so giving them all the same
    // record covers each of those kinds.
    for (assets::MenuSprite& row : f.pictures.raceSideSprites) row.texture = record;
    f.pictures.menuSprites[0].texture = record;
    f.pictures.raceSideBoxRow = record;
    MenuArtSet set(&f.pictures, nullptr);
    set.loadMusicPlayerArt(f.tables, 524, {521, 8, 3}, nullptr);
    const MenuArt& art = set.art();
    const ArtSprite& s = art.sprites[0];
    // The menus' sprites name their words r0 to r3, so they are gathered by hand; the HUD kinds
    // share field names and go through the lambda below.
    EXPECT_EQ((std::array<std::int16_t, 4>{s.r0, s.r1, s.r2, s.r3}), (std::array<std::int16_t, 4>{5, 6, 9, 10}));
    const auto words = [](const auto& r) { return std::array<std::int16_t, 4>{r.x, r.y, r.width, r.height}; };
    const std::array<std::int16_t, 4> expected{5, 6, 9, 10};
    EXPECT_EQ(words(art.hud.hudSprites[0]), expected);
    EXPECT_EQ(words(art.hud.boxRows[0].sprite), expected);
    EXPECT_EQ(words(art.hud.musicRows[0]), expected);
    EXPECT_EQ(words(art.hud.pauseSprite), expected);
}

} // namespace
} // namespace varnel::host
