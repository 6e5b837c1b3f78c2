/*
 * The tests record drawing calls and commands in a trace, build a menu layer from it with
 * hand-made art, and compare the resulting quads, triangles, spans and counters with worked
 * numbers. A build turns records into spans, sorts them for drawing, then widens them from the
 * 640-unit screen to the layer's width. A span names its run in the shared quad and triangle lists
 * and keeps its box from before the widening, so tests find spans by site and then read the moved
 * quads. The last groups test the matrix helpers and the text formatter directly, without a build.
 */
#include "render/menu/menu_layer.hpp"

#include "render/menu/menu_art_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace varnel::render::menu {
namespace {

using ui::menu::kit::CallRecord;
using ui::menu::kit::CallTrace;
using ui::menu::kit::CommandRecord;
namespace kinds = ui::menu::kit::kinds;

// A picture number to compare against. It must differ from -1, which the sprite rows and picture
// lists below use for no picture.
constexpr std::int32_t kSheet = static_cast<std::int32_t>(0x80000005u);

// Fills the arguments from slot 0 and leaves the rest, and intArgCount, at the record's defaults.
// Tests whose routine depends on the count, or on slots 16 and up, set them through the returned
// reference, which must be used before the next call is added.
CallRecord& addCall(CallTrace& trace, std::uint8_t kind, std::uint32_t site, std::initializer_list<std::int32_t> args) {
    CallRecord c;
    c.kind = kind;
    c.site = site;
    std::size_t k = 0;
    for (const std::int32_t a : args) c.args[k++] = a;
    trace.calls.push_back(c);
    return trace.calls.back();
}

std::int32_t floatWord(float v) {
    std::int32_t w = 0;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

// Copies the text into the trace and returns its handle. The handle means something only together
// with this trace's text bytes, so a text has to be added to the same trace that draws it.
std::int32_t handleOf(CallTrace& trace, std::string_view s) {
    return static_cast<std::int32_t>(trace.appendText(std::span<const char>(s.data(), s.size())));
}

// Passes no trail workspace and no posed figure, which these tests do not need. Without a carry
// the spans are placed at their final anchors at once.
MenuLayerResult buildAt(const CallTrace& trace, const host::MenuArt& art, float width,
                        const host::LatticeBlock* lattice = nullptr, const LayerCarry* carry = nullptr) {
    MenuLayerResult result;
    buildMenuLayer(result, trace, art, TextLookup(), width, lattice, carry, nullptr, nullptr);
    return result;
}

// A plain quad of a kind-14 record: x, y, w, h, byte colour and sort value.
void addQuad(CallTrace& trace, std::uint32_t site, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
             std::int32_t value = 0) {
    // Slot 0 is unused by these tests, the colour and sort value follow it, and the box goes to
    // slots 16 to 19. The colour 0x80FFFFFF is opaque white, since an alpha of 0x80 counts as 1.0.
    CallRecord& c = addCall(trace, kinds::drawQuad, site, {0, static_cast<std::int32_t>(0x80FFFFFFu), value});
    c.args[16] = x;
    c.args[17] = y;
    c.args[18] = w;
    c.args[19] = h;
}

// A call's key holds its site from bit 24 up. A command's key has bit 63 set, so after the shift
// it is larger than a 32-bit site and cannot match. When a site drew several spans this gives the
// first in drawing order.
const LayerSpan* spanOfSite(const MenuLayerResult& r, std::uint32_t site) {
    for (const LayerSpan& s : r.spans)
        if (s.key >> 24 == site) return &s;
    return nullptr;
}

// A font of 16 columns of 16 x 20 cells, every advance 10.
host::MenuArt artWithFont(std::size_t number) {
    host::MenuArt art;
    // The table has its full size but only the chosen font gets a picture. Text in another font
    // therefore tests the missing-font path and not an index past the table.
    art.fonts.resize(host::kArtFonts);
    host::ArtFont& f = art.fonts[number];
    f.cellW = 16;
    f.cellH = 20;
    f.columns = 16;
    f.advances.fill(10);
    f.picture = kSheet;
    return art;
}

// ---- the build ------------------------------------------------------------------------------

TEST(MenuLayerBuild, AcceptsOnlyWholeWidthsFrom640To3200) {
    // A width that is not whole, lies outside 640 to 3200 or is NaN falls back to 640; it is not
    // rounded or held at the nearer bound, as 3200.5 giving 640 shows. NaN fails every comparison,
    // so the test for it has to be one that accepts good widths.
    const struct {
        float width;
        float built;
    } cases[] = {{639.5f, 640.0f},  {641.25f, 640.0f},  {std::numeric_limits<float>::quiet_NaN(), 640.0f},
                 {3200.5f, 640.0f}, {3200.0f, 3200.0f}, {1138.0f, 1138.0f}};
    const host::MenuArt art;
    for (const auto& c : cases) {
        const MenuLayerResult r = buildAt({}, art, c.width);
        EXPECT_EQ(r.layer.width, c.built) << c.width;
        EXPECT_EQ(r.trailWidth, c.built) << c.width;
    }
}

TEST(MenuLayerBuild, LayerWidthOfAPicture) {
    // The width is 480 x w / h rounded to the nearest unit and held within 640 to 3200. 1920 x
    // 1080 gives 853.3, so 853; 640 x 448 gives 685.7, so 686; 1280 x 1024 gives 600, raised to
    // 640. A side of 0 gives 640 and must not reach the division.
    const struct {
        std::uint32_t w, h;
        float width;
    } cases[] = {{1920, 1080, 853.0f}, {1280, 1024, 640.0f}, {7680, 1080, 3200.0f},
                 {0, 720, 640.0f},     {640, 0, 640.0f},     {640, 448, 686.0f}};
    for (const auto& c : cases) EXPECT_EQ(menuLayerWidth(c.w, c.h), c.width) << c.w << " x " << c.h;
}

TEST(MenuLayerBuild, AnEmptyTraceLeavesEverythingEmpty) {
    MenuLayerResult r;
    // A result used before starts over.
    r.emptyQuads = 3;
    // The result is dirtied on purpose. Callers may reuse one result from frame to frame, so a
    // build must clear counters and lists instead of adding to them.
    r.unhandled[2] = 1;
    r.spans.emplace_back();
    buildMenuLayer(r, {}, host::MenuArt{}, TextLookup(), 853.0f, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(r.layer.quads.empty());
    EXPECT_TRUE(r.layer.triangles.empty());
    EXPECT_TRUE(r.spans.empty());
    EXPECT_EQ(r.emptyQuads, 0u);
    for (const std::uint64_t n : r.unhandled) EXPECT_EQ(n, 0u);
}

TEST(MenuLayerBuild, OnlyEmptyQuadsDrawNothingAndCount) {
    // Only a quad with both sides 0 is dropped and counted. Negative sizes stay in the quad as
    // given, but the span's box is put in order: x 10 with width -20 covers -10 to 10. The
    // widening reads the box, so a reversed one would be classed wrongly.
    const struct {
        const char* name;
        std::int32_t w, h;
        std::uint64_t empty;
        std::size_t quads;
        float minX, minY, maxX, maxY; // the span's box
    } cases[] = {
        {"0 x 0", 0, 0, 1, 0, 0, 0, 0, 0},
        {"a band narrower than its title: width -20 reaches left of x", -20, 16, 0, 1, -10, 20, 10, 36},
        {"a negative height reaches up from y", 30, -4, 0, 1, 10, 16, 40, 20},
        {"0 wide and 16 high is drawn", 0, 16, 0, 1, 10, 20, 10, 36},
        {"30 x 16", 30, 16, 0, 1, 10, 20, 40, 36},
    };
    for (const auto& c : cases) {
        CallTrace trace;
        addQuad(trace, 0x100, 10, 20, c.w, c.h);
        const MenuLayerResult r = buildAt(trace, {}, 640.0f);
        EXPECT_EQ(r.emptyQuads, c.empty) << c.name;
        ASSERT_EQ(r.layer.quads.size(), c.quads) << c.name;
        if (c.quads == 1) {
            EXPECT_EQ(r.layer.quads[0].w, static_cast<float>(c.w)) << c.name;
            EXPECT_EQ(r.layer.quads[0].h, static_cast<float>(c.h)) << c.name;
            ASSERT_EQ(r.spans.size(), 1u) << c.name;
            const LayerSpan& s = r.spans[0];
            EXPECT_EQ((std::array<float, 4>{s.minX, s.minY, s.maxX, s.maxY}),
                      (std::array<float, 4>{c.minX, c.minY, c.maxX, c.maxY}))
                << c.name;
        }
    }
}

TEST(MenuLayerBuild, GameRoutinesAreCountedByClassUntilTheirDrawingLands) {
    // With the pause's art present a routine's class decides which counter it reaches; without it
    // the class is not used. 0x258350 shows both: unhandled in the first case, a picture selection
    // in the third.
    const struct {
        const char* name;
        std::uint8_t present;
        std::vector<std::int32_t> routines;
        std::uint64_t unhandled, selections, ignored;
        bool restart;
    } cases[] = {
        {"without the pause art every routine is unhandled", 0, {0x258350, 0x2993E0, 0x123456}, 3, 0, 0, false},
        {"quiet routines are not counted", 1, {0x246FF0, 0x21FD98}, 0, 0, 0, false},
        {"picture selections of classes 2 and 3", 1, {0x258350, 0x2581B8}, 0, 2, 0, false},
        {"routines that draw nothing", 1, {0x2993E0, 0x25C7E8}, 0, 0, 2, false},
        {"two class-5 calls no command answers", 1, {0x123456, 0x123456}, 2, 0, 0, false},
        {"a class-1 call no 0x800 answers", 1, {0x258CD8}, 1, 0, 0, false},
        {"the course choice starts", 1, {0x27DF70}, 0, 0, 0, true},
        {"the ending's routines that need its section, without it", 1, {0x2465F8, 0x246C88}, 2, 0, 0, false},
        {"the ending's fade at level 0 draws and counts nothing", 1, {0x2432F0}, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        host::MenuArt art;
        art.hud.present = c.present;
        CallTrace trace;
        // The trace holds no commands, so calls of classes 1 and 5, which wait for a 0x800 or a
        // 0x801, stay unmatched and are counted.
        for (const std::int32_t routine : c.routines) addCall(trace, kinds::gameCall, 0x2A0000, {routine});
        const MenuLayerResult r = buildAt(trace, art, 640.0f);
        EXPECT_EQ(r.unhandled[kinds::gameCall], c.unhandled) << c.name;
        EXPECT_EQ(r.pictureSelections, c.selections) << c.name;
        EXPECT_EQ(r.ignoredCalls, c.ignored) << c.name;
        EXPECT_EQ(r.trailRestart != 0, c.restart) << c.name;
        EXPECT_TRUE(r.layer.quads.empty()) << c.name;
    }
}

// The game routines the layer draws itself, with or without the pause's art.
TEST(MenuLayerBuild, GaugeSpritesDrawFromTheirRowsThirdPictureOnceTallEnough) {
    host::MenuArt art;
    art.sprites.resize(1);
    art.sprites[0].r0 = 2;
    art.sprites[0].r1 = 3;
    art.sprites[0].r2 = 20;
    art.sprites[0].r3 = 100;
    art.sprites[0].third = kSheet;
    art.sprites[0].thirdWord = 4;
    // Packs the frame word: the low byte, the frame e above it and the height scale m above that.
    // The drawn height follows f = r3 x m: 100 x 1 >> 7 is 0 and draws nothing, while 100 x 2 >> 7
    // is 1 and draws.
    const auto frames = [](std::int32_t low, std::int32_t e, std::int32_t m) { return low | e << 8 | m << 16; };
    const struct {
        const char* name;
        std::int32_t row, frames;
        std::uint64_t missing;
        std::size_t quads;
    } cases[] = {
        {"height scale 1 on a row 100 high: f = 100 draws nothing", 0, frames(0, 1, 1), 0, 0},
        {"height scale 2: f = 200, a quad 2 high", 0, frames(0, 1, 2), 0, 1},
        {"no such row", 1, frames(0, 1, 2), 1, 0},
        {"a frame past the row's count", 0, frames(0, 4, 2), 1, 0},
        {"a low byte other than 0", 0, frames(1, 1, 2), 1, 0},
    };
    for (const auto& c : cases) {
        CallTrace trace;
        CallRecord& call = addCall(trace, kinds::gameCall, 0x2A0000, {0x24C208});
        call.args[16] = c.row;
        // One word holds the position, x in the low half and y in the high half. The quad's x is
        // then 100 + r0 - 1 = 101.
        call.args[17] = 100 | 50 << 16;
        call.args[18] = c.frames;
        call.args[19] = static_cast<std::int32_t>(0x40808080u);
        const MenuLayerResult r = buildAt(trace, art, 640.0f);
        EXPECT_EQ(r.missingSprites, c.missing) << c.name;
        // A missing row or frame is counted as a missing sprite and nowhere else: the routine
        // itself was recognised, so the call does not also count as unhandled.
        EXPECT_EQ(r.unhandled[kinds::gameCall], 0u) << c.name;
        ASSERT_EQ(r.layer.quads.size(), c.quads) << c.name;
        if (c.quads == 0) continue;
        const HudQuad& q = r.layer.quads[0];
        EXPECT_EQ(q.x, 101.0f);
        EXPECT_EQ(q.y, 51.0f); // 50 + 3 - (200 >> 7) - 1
        EXPECT_EQ(q.w, 20.0f);
        EXPECT_EQ(q.h, 2.0f);
        // The third picture holds four frames one above the other, so frame 1 covers 1/4 to 2/4 of
        // its height. Frame 4 would start at the bottom edge, which is why the table expects it to
        // be refused.
        EXPECT_EQ(q.vTop, 0.25f);
        EXPECT_EQ(q.vBottom, 0.5f);
        EXPECT_EQ(q.picture, kSheet);
        EXPECT_EQ(q.colour[3], 0.5f) << "a console colour";
    }
}

TEST(MenuLayerBuild, PointerBarsRectanglesTitlePlatesAndTheEndingTitleAreDrawn) {
    host::MenuArt art;
    art.hud.present = 1;
    for (const std::int32_t length : {0, 10}) {
        CallTrace trace;
        CallRecord& bar = addCall(trace, kinds::gameCall, 0x2A0000, {0x27C248});
        bar.args[16] = 100;
        bar.args[17] = 200;
        // The colour has a 0 in its alpha byte, yet the bar is expected to be opaque: the drawing
        // sets the alpha itself.
        bar.args[18] = 0x112233;
        bar.args[19] = length;
        const MenuLayerResult r = buildAt(trace, art, 640.0f);
        ASSERT_EQ(r.layer.triangles.size(), 3u) << length;
        float right = 0.0f;
        for (const HudTriangle& t : r.layer.triangles)
            for (int v = 0; v < 3; ++v) right = std::max(right, t.positions[2 * v]);
        // The right end is measured from the screen's right edge and not from the bar's x: length
        // 10 puts it at 660, beyond a 640 layer.
        EXPECT_EQ(right, 640.0f + 2.0f * static_cast<float>(length));
        EXPECT_EQ(r.layer.triangles[0].colours[3], 1.0f) << "always opaque";
        EXPECT_EQ(r.layer.triangles[0].positions[0], 100.0f);
        EXPECT_EQ(r.layer.triangles[0].positions[1], 206.0f) << "the arrow's tip";
    }

    CallTrace trace;
    CallRecord& rect = addCall(trace, kinds::gameCall, 0x2A0010, {0x2BAEF8});
    // Position and size are packed in pairs, the first number in the low half and the second in
    // the high half: 30 | 40 << 16 is x 30, y 40. Slot 19 holds the sort value, checked below as
    // the span's value.
    rect.args[16] = 30 | 40 << 16;
    rect.args[17] = 50 | 60 << 16;
    rect.args[18] = static_cast<std::int32_t>(0x80FFFFFFu);
    rect.args[19] = 77;
    addCall(trace, kinds::gameCall, 0x2A0020, {0x238E48});
    CallRecord& title = addCall(trace, kinds::gameCall, 0x2A0030, {0x238578, 0x80, 0, 100, 50});
    title.args[17] = 0;
    art.endingTitle[0] = {static_cast<std::uint32_t>(kSheet), 128, 64};
    const MenuLayerResult r = buildAt(trace, art, 640.0f);
    // Checks that the rectangle, the plate and the ending title were all taken by a drawing
    // routine. The spans are then looked up by site, since sorting has changed their order.
    EXPECT_EQ(r.unhandled[kinds::gameCall], 0u);
    const LayerSpan* rs = spanOfSite(r, 0x2A0010);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->value, 77u);
    EXPECT_EQ(rs->mode, kSpanCentre);
    const HudQuad& q = r.layer.quads[rs->firstQuad];
    EXPECT_EQ(q.x, 30.0f);
    EXPECT_EQ(q.y, 40.0f);
    EXPECT_EQ(q.w, 50.0f);
    EXPECT_EQ(q.h, 60.0f);
    EXPECT_EQ(q.picture, kNoPicture);
    const LayerSpan* plate = spanOfSite(r, 0x2A0020);
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->value, 0x1000000u);
    EXPECT_EQ(plate->mode, kSpanCentre);
    const LayerSpan* ts = spanOfSite(r, 0x2A0030);
    ASSERT_NE(ts, nullptr);
    EXPECT_EQ(ts->value, 1u);
    EXPECT_EQ(r.layer.quads[ts->firstQuad].w, 100.0f);
    // The title is centred from its width alone: (640 - 100) / 2 = 270.
    EXPECT_EQ(r.layer.quads[ts->firstQuad].x, 270.0f);

    // An ending title with no picture for its index is counted.
    CallTrace missing;
    CallRecord& none = addCall(missing, kinds::gameCall, 0x2A0030, {0x238578, 0x80, 0, 100, 50});
    // Slot 17 selects the title's picture. Only index 0 was filled above, so index 2 finds none.
    none.args[17] = 2;
    EXPECT_EQ(buildAt(missing, art, 640.0f).undrawnPictures, 1u);
}

TEST(MenuLayerBuild, EveryCommandIsDrawnOrLeftToItsConsumer) {
    CallTrace trace;
    // The commands carry words of 0. The 0xA02 is therefore a disc of radius 0, which still gives
    // its 12 triangles, and the 0x501 asks for model 0 of an art set without models.
    for (const std::uint16_t code : {0x100, 0x501, 0x707, 0x600, 0xA02}) ui::menu::kit::beginCommand(trace, code, 1);
    const MenuLayerResult r = buildAt(trace, {}, 640.0f);
    {
        // Codes the layer does not draw (the 3D scene's, the sound's, unknown
        // ones) are skipped without a count.
        CallTrace others;
        for (const std::uint16_t code : {0x707, 0x600, 0x704, 0x123}) ui::menu::kit::beginCommand(others, code, 1);
        const MenuLayerResult o = buildAt(others, {}, 640.0f);
        EXPECT_TRUE(o.spans.empty());
        for (const std::uint64_t n : o.unhandled) EXPECT_EQ(n, 0u);
    }
    // The opening's frame 0 without its art: the veil and the two bars, centred.
    std::vector<std::uint32_t> opening;
    for (const LayerSpan& s : r.spans)
        if ((s.key >> 32) == 0x8000007Fu) {
            opening.push_back(s.value);
            EXPECT_EQ(s.mode, kSpanCentre);
        }
    EXPECT_EQ(opening, (std::vector<std::uint32_t>{3, 5}));
    EXPECT_EQ(r.badGlyphTexts, 1u);           // 0x501 of a model the art lacks
    EXPECT_EQ(r.layer.triangles.size(), 12u); // 0xA02: a disc of radius 0
}

TEST(MenuLayerBuild, DrawingOrderSortsByValueThenLatestFirst) {
    CallTrace trace;
    addQuad(trace, 0x101, 0, 0, 10, 10, 5);
    addQuad(trace, 0x102, 20, 0, 10, 10, 5);
    addQuad(trace, 0x103, 40, 0, 10, 10, 1);
    addQuad(trace, 0x104, 60, 0, 10, 10, 5);
    // A two-coloured line (two triangles) between them, value 3.
    addCall(trace, kinds::drawLine, 0x105,
            {0, 50, 100, 90, static_cast<std::int32_t>(0x80FF0000u), static_cast<std::int32_t>(0x800000FFu), 3});
    const MenuLayerResult r = buildAt(trace, {}, 640.0f);
    std::vector<std::uint32_t> sites;
    for (const LayerSpan& s : r.spans) sites.push_back(static_cast<std::uint32_t>(s.key >> 24));
    // Smaller values are drawn first, so 0x103 (1) and 0x105 (3) lead. The three quads of value 5
    // follow from the latest call to the earliest, which leaves the first one recorded on top.
    EXPECT_EQ(sites, (std::vector<std::uint32_t>{0x103, 0x105, 0x104, 0x102, 0x101}));
    ASSERT_EQ(r.layer.quads.size(), 4u);
    EXPECT_EQ(r.layer.quads[0].x, 40.0f);
    EXPECT_EQ(r.layer.quads[1].x, 60.0f);
    // The line's triangles come after the one quad drawn before them.
    ASSERT_EQ(r.layer.triangles.size(), 2u);
    // Quads and triangles live in separate lists, so each triangle stores how many quads are drawn
    // before it. Without that number the order between the lists would be lost.
    for (const HudTriangle& t : r.layer.triangles) EXPECT_EQ(t.quadsBefore, 1u);
    EXPECT_TRUE(r.layer.trianglesInOrder());
    // The spans must cover both lists without gaps or overlap, in drawing order: each one starts
    // where the previous one ended. Widening moves quads through these ranges, so a gap would
    // leave a quad behind.
    std::uint64_t quad = 0, triangle = 0;
    for (const LayerSpan& s : r.spans) {
        EXPECT_EQ(s.firstQuad, quad);
        EXPECT_EQ(s.firstTriangle, triangle);
        quad += s.quadCount;
        triangle += s.triangleCount;
    }
}

// ---- widening -------------------------------------------------------------------------------

TEST(MenuLayerWidening, SpansStayMoveOrStretch) {
    // The mode numbers follow the case names: 1 left, 2 centred, 3 right, 4 stretched.
    struct Box {
        std::int32_t x, y, w, h;
        float x2, w2; // after widening
        std::uint8_t mode;
    };
    // At 1138 there are 498 extra units: a left block stays, a centred one moves 249 and a right
    // one 498. The last two cases show why spans are grouped first: 400..620 alone is right, but
    // with a neighbour 10 units away it is part of a block across the middle and moves only 249,
    // which keeps their distance.
    const struct {
        const char* name;
        float width;
        std::vector<Box> boxes;
    } cases[] = {
        {"at 640 nothing moves", 640.0f, {{560, 40, 60, 20, 560, 60, 3}, {0, 100, 640, 30, 0, 640, 4}}},
        {"at 640 a quad reaching 639.5 keeps its width", 640.0f, {{0, 100, 639, 30, 0, 639, 4}}},
        {"a text at 20..120 is left and stays", 1138.0f, {{20, 40, 100, 20, 20, 100, 1}}},
        {"a text at 560..620 is right and moves 498", 1138.0f, {{560, 40, 60, 20, 1058, 60, 3}}},
        {"a text at 260..380 is centred and moves 249", 1138.0f, {{260, 40, 120, 20, 509, 120, 2}}},
        {"a full-width band stretches", 1138.0f, {{0, 100, 640, 30, 0, 1138, 4}}},
        {"a band reaching 639 takes the rest", 1138.0f, {{0, 100, 639, 30, 0, 1138, 4}}},
        {"a gap of 20 splits the row", 1138.0f, {{250, 40, 130, 20, 499, 130, 2}, {400, 40, 220, 20, 898, 220, 3}}},
        {"a gap of 10 joins it", 1138.0f, {{250, 40, 140, 20, 499, 140, 2}, {400, 40, 220, 20, 649, 220, 2}}},
    };
    for (const auto& c : cases) {
        CallTrace trace;
        for (std::size_t k = 0; k < c.boxes.size(); ++k) {
            const Box& b = c.boxes[k];
            // Each box gets a site of its own, because the drawing order puts the latest first and
            // the index in the span list no longer matches the table.
            addQuad(trace, 0x200 + static_cast<std::uint32_t>(k), b.x, b.y, b.w, b.h);
        }
        const MenuLayerResult r = buildAt(trace, {}, c.width);
        for (std::size_t k = 0; k < c.boxes.size(); ++k) {
            const LayerSpan* s = spanOfSite(r, 0x200 + static_cast<std::uint32_t>(k));
            ASSERT_NE(s, nullptr) << c.name;
            EXPECT_EQ(s->mode, c.boxes[k].mode) << c.name << " " << k;
            const HudQuad& q = r.layer.quads[s->firstQuad];
            EXPECT_EQ(q.x, c.boxes[k].x2) << c.name << " " << k;
            EXPECT_EQ(q.w, c.boxes[k].w2) << c.name << " " << k;
        }
    }
}

TEST(MenuLayerWidening, ACarryEasesTheAnchorOneStepABuild) {
    CallTrace trace;
    addQuad(trace, 0x300, 560, 40, 60, 20); // mode 3, anchor 1
    // The key the build gives the first quad drawn from this site. The carry is looked up by it,
    // so a key built differently would find no entry and the anchor would jump.
    const std::uint64_t key = std::uint64_t{0x300} << 24 | std::uint64_t{kinds::drawQuad} << 16;
    // An entry holds the last anchor and the x and y the span had. The anchor moves at most 1/24 a
    // build: from 0 it reaches 1/24, while from 0.97 only 0.03 is left, less than a step, and it
    // lands on 1. An entry that is too far away is taken for another object.
    const struct {
        const char* name;
        std::array<float, 3> entry;
        float anchor;
    } cases[] = {
        {"from 0 one step", {0.0f, 560.0f, 40.0f}, 1.0f / 24.0f},
        {"within a step it lands", {0.97f, 560.0f, 40.0f}, 1.0f},
        {"65 units away in x it jumps", {0.0f, 495.0f, 40.0f}, 1.0f},
        {"65 units away in y it jumps", {0.0f, 560.0f, 105.0f}, 1.0f},
        {"a stretched entry is not eased", {-1.0f, 560.0f, 40.0f}, 1.0f},
    };
    for (const auto& c : cases) {
        LayerCarry carry;
        carry.spans[key] = c.entry;
        const MenuLayerResult r = buildAt(trace, {}, 1138.0f, nullptr, &carry);
        ASSERT_EQ(r.spans.size(), 1u);
        EXPECT_EQ(r.spans[0].anchor, c.anchor) << c.name;
        // The shift is cut to whole units: 498 / 24 = 20.75 moves the quad by 20, to 580.
        EXPECT_EQ(r.layer.quads[0].x, 560.0f + std::floor(498.0f * c.anchor)) << c.name;
    }
    // Build after build the carry made from the last one goes on easing.
    LayerCarry carry;
    carry.spans[key] = {0.0f, 560.0f, 40.0f};
    // These builds are 640 wide, where nothing moves, and the anchor still advances. It has to be
    // carried whatever the width, and three rounds give 3/24. The comparison allows for rounding,
    // since the steps are added up.
    for (int step = 1; step <= 3; ++step) {
        const MenuLayerResult r = buildAt(trace, {}, 640.0f, nullptr, &carry);
        EXPECT_FLOAT_EQ(r.spans[0].anchor, static_cast<float>(step) / 24.0f);
        carry = makeLayerCarry(r.spans, 7);
    }
}

TEST(MenuLayerWidening, AHandlersCentredSpanIsNotReclassified) {
    // A staff roll text is centred by its handler though it lies at the left.
    host::MenuArt art = artWithFont(1);
    art.staffRollFonts[1] = art.fonts[1];
    CallTrace trace;
    const std::int32_t text = handleOf(trace, "AB");
    addCall(trace, kinds::drawText, 0x247608, {1, 20, 40, text, static_cast<std::int32_t>(0x80808080u)});
    const MenuLayerResult r = buildAt(trace, art, 1138.0f);
    ASSERT_EQ(r.spans.size(), 1u);
    EXPECT_EQ(r.spans[0].mode, kSpanCentre);
    // Classed by its box, a short text at x 20 would be left and stay at 20. The handler's mode
    // holds instead and moves it by the centred half, 498 / 2 = 249.
    EXPECT_EQ(r.layer.quads[0].x, 20.0f + 249.0f);
    EXPECT_EQ(r.layer.quads[0].blend, 2);
}

// A results title: the mode's title plate at (120, 10) over a rule from 80 to
// 560. Without the pause's art (the menus' own art set) the plate's piece is
// placed on the left and keeps its x on a wide layer while the rule, centred,
// moves by half the extra width; with the pause's art the plate joins the
// rule and moves with it. At 640 both stand where the game put them.
TEST(MenuLayerWidening, ATitlePlateIsLeftWithoutThePauseArtAndMovesWithItsRuleWithIt) {
    const struct {
        const char* name;
        std::uint8_t present;
        float width;
        std::uint8_t plateMode;
        float plateX, ruleX;
    } cases[] = {
        {"menus' art at 640", 0, 640.0f, kSpanLeft, 121.0f, 80.0f},
        {"menus' art at 686", 0, 686.0f, kSpanLeft, 121.0f, 103.0f},
        {"menus' art at 1138", 0, 1138.0f, kSpanLeft, 121.0f, 329.0f},
        {"pause art at 640", 1, 640.0f, kSpanCentre, 121.0f, 80.0f},
        {"pause art at 686", 1, 686.0f, kSpanCentre, 144.0f, 103.0f},
        {"pause art at 1138", 1, 1138.0f, kSpanCentre, 370.0f, 329.0f},
    };
    for (const auto& c : cases) {
        host::MenuArt art;
        art.hud.present = c.present;
        art.hud.pauseSprite.width = 398;
        art.hud.pauseSprite.height = 24;
        art.hud.references = {kSheet};
        CallTrace trace;
        CallRecord& plate = addCall(trace, kinds::gameCall, 0x2B1100,
                                    {0x252CC0, 271, 120, 10, 0, 0, static_cast<std::int32_t>(0x80808080u)});
        // The count covers the routine's address and the six ints after it. addCall does not set
        // it, so it is given here.
        plate.intArgCount = 7;
        plate.args[16] = 1;
        const std::int32_t white = static_cast<std::int32_t>(0x80FFFFFFu);
        // Both ends have the same colour and the line is horizontal, so it becomes a quad and not
        // triangles; the check of the rule's first quad below depends on that.
        addCall(trace, kinds::drawLine, 0x2BB520, {80, 35, 560, 35, white, white, 0xFFFFFF});
        const MenuLayerResult r = buildAt(trace, art, c.width);
        const LayerSpan* p = spanOfSite(r, 0x2B1100);
        const LayerSpan* rule = spanOfSite(r, 0x2BB520);
        ASSERT_NE(p, nullptr) << c.name;
        ASSERT_NE(rule, nullptr) << c.name;
        EXPECT_EQ(p->mode, c.plateMode) << c.name;
        EXPECT_EQ(rule->mode, kSpanCentre) << c.name;
        // The plate's own offset is 1 unit, 120 to 121. At 686 half the extra width is 23, so with
        // the pause's art it lands on 144, and its distance to the rule, 144 - 103 = 41, is the
        // same as at 640.
        EXPECT_EQ(r.layer.quads[p->firstQuad].x, c.plateX) << c.name;
        EXPECT_EQ(r.layer.quads[p->firstQuad].y, 11.0f) << c.name;
        EXPECT_EQ(r.layer.quads[rule->firstQuad].x, c.ruleX) << c.name;
    }
}

TEST(MenuLayerWidening, ATiledBackdropStretchesAndLeavesTheEdgesSpritesInPlace) {
    // Tiles of 64 x 64 drawn from one site, the arrows at both edges over them.
    host::MenuArt art;
    art.sprites.resize(3);
    // The first two numbers, 1 and 1, cancel the 1 the sprite drawing takes off, so a tile asked
    // for at x stands exactly at x and neighbours touch without a gap.
    art.sprites[1] = {1, 1, 64, 64, kSheet, -1, 0, -1, 0};
    art.sprites[2] = {1, 1, 24, 24, kSheet, -1, 0, -1, 0};
    const std::int32_t grey = static_cast<std::int32_t>(0x80808080u);
    const struct {
        const char* name;
        float width;
        std::int32_t tilesTo; // the tiles' right edge
        float tileX;          // the second tile's x after widening
        float tileW;
        std::uint8_t tileMode;
        float leftArrow, rightArrow;
    } cases[] = {
        {"a row reaching both edges stretches", 686.0f, 640, 64.0f * 686.0f / 640.0f, 64.0f * 686.0f / 640.0f, 4, 50.0f,
         566.0f + 46.0f},
        {"on a wide layer too", 1138.0f, 640, 64.0f * 1138.0f / 640.0f, 64.0f * 1138.0f / 640.0f, 4, 50.0f,
         566.0f + 498.0f},
        {"at 640 nothing moves", 640.0f, 640, 64.0f, 64.0f, 4, 50.0f, 566.0f},
        // Tiles over the left half only are a group of their own, the arrow over them joins it.
        {"a half row is placed as a block", 686.0f, 320, 64.0f, 64.0f, 1, 50.0f, 566.0f + 46.0f},
    };
    for (const auto& c : cases) {
        CallTrace trace;
        // Seven rows of tiles cover the 448 units of height, with ten to a row when they reach
        // 640. That makes 70 spans from one site, or 35 for the half row.
        for (std::int32_t y = 0; y < 448; y += 64)
            for (std::int32_t x = 0; x < c.tilesTo; x += 64)
                addCall(trace, kinds::drawSprite, 0x500, {1, x, y, 0, 0, grey});
        addCall(trace, kinds::drawSprite, 0x501, {2, 50, 200, 0, 0, grey});
        addCall(trace, kinds::drawSprite, 0x502, {2, 566, 200, 0, 0, grey});
        // No tile is wide enough to stretch by itself; the row is judged as a group. The arrows
        // lie over the group, and in the stretched cases they must still be placed by their own
        // sides: 50 stays and 566 moves by the full extra width.
        const MenuLayerResult r = buildAt(trace, art, c.width);
        ASSERT_EQ(r.missingSprites, 0u) << c.name;
        std::vector<const LayerSpan*> tiles;
        for (const LayerSpan& s : r.spans)
            if (s.key >> 24 == 0x500) tiles.push_back(&s);
        ASSERT_EQ(tiles.size(), static_cast<std::size_t>(7 * c.tilesTo / 64)) << c.name;
        const HudQuad* second = nullptr;
        for (const LayerSpan* s : tiles) {
            EXPECT_EQ(s->mode, c.tileMode) << c.name;
            const HudQuad& q = r.layer.quads[s->firstQuad];
            // The box is still the one from before the widening, so the second tile can be found
            // at (64, 0) although its quad has moved.
            if (s->minX == 64.0f && s->minY == 0.0f) second = &q;
        }
        ASSERT_NE(second, nullptr) << c.name;
        EXPECT_FLOAT_EQ(second->x, c.tileX) << c.name;
        EXPECT_FLOAT_EQ(second->w, c.tileW) << c.name;
        EXPECT_EQ(r.layer.quads[spanOfSite(r, 0x501)->firstQuad].x, c.leftArrow) << c.name;
        EXPECT_EQ(r.layer.quads[spanOfSite(r, 0x502)->firstQuad].x, c.rightArrow) << c.name;
    }
    // Two marks of one site at both edges are no backdrop: each keeps its edge.
    CallTrace marks;
    addCall(marks, kinds::drawSprite, 0x503, {2, 0, 40, 0, 0, grey});
    addCall(marks, kinds::drawSprite, 0x503, {2, 616, 40, 0, 0, grey});
    const MenuLayerResult r = buildAt(marks, art, 686.0f);
    ASSERT_EQ(r.spans.size(), 2u);
    std::vector<float> xs;
    for (const LayerSpan& s : r.spans) xs.push_back(r.layer.quads[s.firstQuad].x);
    // The later mark is drawn first, so the positions are sorted before they are compared; the
    // order is not what is tested here.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 616.0f + 46.0f}));
}

// The widening's bounds, each at its limit and one unit either side, on a
// 1138-wide layer (498 units more: a centred block moves 249, a right one
// 498, a stretched one scales by 1138 / 640 = 1.778125).
TEST(MenuLayerWidening, EachBoundAtItsLimitAndEitherSide) {
    // x2 and w2 are rounded to a few decimals where the stretch gives fractions, which is why the
    // checks below allow a difference of 0.001.
    struct Box {
        std::int32_t x, y, w, h;
        float x2, w2; // after widening
        std::uint8_t mode;
    };
    // A block is centred if its centre is at most 106 from x 320, or if it reaches at least 12
    // past 320 on both sides. So 0..332 is centred although its centre, 166, is 154 away, and
    // 0..331 is left. Spans join into a block over gaps of up to 12 sideways, or when they touch
    // above and below.
    const struct {
        const char* name;
        std::vector<Box> boxes;
    } cases[] = {
        {"575 wide is a block", {{0, 40, 575, 20, 249, 575, 2}}},
        {"576 wide stretches", {{0, 40, 576, 20, 0, 1024.2f, 4}}},
        {"4 high at the left edge is a band", {{0, 40, 100, 4, 0, 177.8125f, 4}}},
        {"5 high at the left edge is not", {{0, 40, 100, 5, 0, 100, 1}}},
        {"4 high a unit off the left edge is not", {{1, 40, 100, 4, 1, 100, 1}}},
        {"4 high reaching the right edge is a band", {{540, 40, 100, 4, 960.1875f, 177.8125f, 4}}},
        {"4 high a unit short of the right edge is not", {{539, 40, 100, 4, 1037, 100, 3}}},
        {"a centre 106 right of the middle is centred", {{376, 40, 100, 20, 625, 100, 2}}},
        {"a centre 107 right of the middle is right", {{377, 40, 100, 20, 875, 100, 3}}},
        {"a centre 106 left of the middle is centred", {{164, 40, 100, 20, 413, 100, 2}}},
        {"a centre 107 left of the middle is left", {{163, 40, 100, 20, 163, 100, 1}}},
        {"reaching 12 past the middle from the left edge is centred", {{0, 40, 332, 20, 249, 332, 2}}},
        {"reaching 11 past it is left", {{0, 40, 331, 20, 0, 331, 1}}},
        {"starting 12 before the middle to the right edge is centred", {{308, 40, 332, 20, 557, 332, 2}}},
        {"starting 11 before it is right", {{309, 40, 331, 20, 807, 331, 3}}},
        {"a gap of 12 joins two spans", {{150, 40, 100, 20, 399, 100, 2}, {262, 40, 100, 20, 511, 100, 2}}},
        {"a gap of 13 keeps them apart", {{150, 40, 100, 20, 150, 100, 1}, {263, 40, 100, 20, 512, 100, 2}}},
        {"spans touching above and below join", {{100, 40, 100, 20, 349, 100, 2}, {150, 60, 300, 20, 399, 300, 2}}},
        {"a unit apart they do not", {{100, 40, 100, 20, 100, 100, 1}, {150, 61, 300, 20, 399, 300, 2}}},
        {"a gap of 12 joins the right one drawn first",
         {{262, 40, 100, 20, 511, 100, 2}, {150, 40, 100, 20, 399, 100, 2}}},
        {"spans touching join the lower one drawn first",
         {{150, 60, 300, 20, 399, 300, 2}, {100, 40, 100, 20, 349, 100, 2}}},
        {"a band reaching 638 scales", {{0, 100, 638, 30, 0, 1134.4438f, 4}}},
        {"a band from 1 reaching 639 takes the rest", {{1, 100, 638, 30, 1.778125f, 1136.2219f, 4}}},
        {"a band from 1 reaching 640 scales", {{1, 100, 639, 30, 1.778125f, 1136.2219f, 4}}},
    };
    for (const auto& c : cases) {
        CallTrace trace;
        for (std::size_t k = 0; k < c.boxes.size(); ++k) {
            const Box& b = c.boxes[k];
            addQuad(trace, 0x200 + static_cast<std::uint32_t>(k), b.x, b.y, b.w, b.h);
        }
        const MenuLayerResult r = buildAt(trace, {}, 1138.0f);
        for (std::size_t k = 0; k < c.boxes.size(); ++k) {
            const LayerSpan* s = spanOfSite(r, 0x200 + static_cast<std::uint32_t>(k));
            ASSERT_NE(s, nullptr) << c.name;
            EXPECT_EQ(s->mode, c.boxes[k].mode) << c.name << " " << k;
            const HudQuad& q = r.layer.quads[s->firstQuad];
            EXPECT_NEAR(q.x, c.boxes[k].x2, 0.001f) << c.name << " " << k;
            EXPECT_NEAR(q.w, c.boxes[k].w2, 0.001f) << c.name << " " << k;
        }
    }
}

// A stretched span's quads each follow the stretch on their own, on a
// 1138-wide layer (d = 1138 / 640 = 1.77812505 in single precision): only a
// quad with a width that reaches 639 to 640 takes the rest of the layer; a
// zero-wide one there moves and stays zero wide, at the edge's lower limit
// and inside it as outside it; one reaching 640 exactly is scaled, d x 636 =
// 1130.88757 (the rest, 1138 - d x 4, would be 1130.88745).
TEST(MenuLayerWidening, AZeroWideQuadAtTheStretchedSpansRightEdgeOnlyMoves) {
    struct Quad {
        float x, w;
        float x2, w2; // after widening, in single precision
    };
    // A quad that reaches 639 to 640 ends exactly at the layer's edge instead of a fraction short
    // of it: the one at 639 with width 0.5 becomes 1138 - 1136.22192 wide. A zero-wide quad
    // treated that way would turn into a visible sliver, so it only moves.
    const Quad quads[] = {
        {0.0f, 640.0f, 0.0f, 1138.0f},            // the band: reaches 640, scales
        {639.0f, 0.5f, 1136.22192f, 1.77807617f}, // reaching 639.5 with a width: the rest
        {639.5f, 0.0f, 1137.11096f, 0.0f},        // zero wide at 639.5
        {639.0f, 0.0f, 1136.22192f, 0.0f},        // zero wide at 639
        {640.0f, 0.0f, 1138.0f, 0.0f},            // zero wide at 640, past the edge
        {100.0f, 0.0f, 177.8125f, 0.0f},          // zero wide far from it
        {4.0f, 636.0f, 7.11250019f, 1130.88757f}, // reaching 640 exactly: scaled
    };
    // The result is built by hand and given to widenLayer directly. A trace holds whole units, so
    // it could not place a quad at 639.5, and one quad call would not give a span of seven quads.
    MenuLayerResult r;
    r.layer.width = 1138.0f;
    for (const Quad& q : quads) {
        HudQuad quad;
        quad.x = q.x;
        quad.y = 100.0f;
        quad.w = q.w;
        quad.h = 30.0f;
        r.layer.quads.push_back(quad);
    }
    LayerSpan span;
    // The span must describe its quads as a build would. The box of 0 to 640 is what gets it
    // stretched; the quads are then scaled one by one and not judged again.
    span.quadCount = std::size(quads);
    span.key = std::uint64_t{0x200} << 24;
    span.minX = 0.0f;
    span.maxX = 640.0f;
    span.minY = 100.0f;
    span.maxY = 130.0f;
    r.spans.push_back(span);
    widenLayer(r, nullptr);
    EXPECT_EQ(r.spans[0].mode, kSpanStretched);
    for (std::size_t k = 0; k < std::size(quads); ++k) {
        EXPECT_EQ(r.layer.quads[k].x, quads[k].x2) << k;
        EXPECT_EQ(r.layer.quads[k].w, quads[k].w2) << k;
    }
}

// A carry entry 64 units away still eases; 65 away it is ignored.
TEST(MenuLayerWidening, ACarryEntrySixtyFourUnitsAwayStillEases) {
    CallTrace trace;
    addQuad(trace, 0x300, 560, 40, 60, 20); // mode 3, anchor 1
    const std::uint64_t key = std::uint64_t{0x300} << 24 | std::uint64_t{kinds::drawQuad} << 16;
    // The span stands at (560, 40), so 496 and 624 are 64 away in x, and 104 and -24 are 64 away
    // in y. The limit holds for each axis alone and in both directions.
    const struct {
        std::array<float, 3> entry;
        float anchor;
    } cases[] = {
        {{0.0f, 496.0f, 40.0f}, 1.0f / 24.0f},  {{0.0f, 624.0f, 40.0f}, 1.0f / 24.0f},
        {{0.0f, 560.0f, 104.0f}, 1.0f / 24.0f}, {{0.0f, 560.0f, -24.0f}, 1.0f / 24.0f},
        {{0.0f, 625.0f, 40.0f}, 1.0f},          {{0.0f, 560.0f, -25.0f}, 1.0f},
    };
    for (const auto& c : cases) {
        LayerCarry carry;
        carry.spans[key] = c.entry;
        const MenuLayerResult r = buildAt(trace, {}, 1138.0f, nullptr, &carry);
        ASSERT_EQ(r.spans.size(), 1u);
        EXPECT_EQ(r.spans[0].anchor, c.anchor) << c.entry[1] << ", " << c.entry[2];
    }
}

TEST(MenuLayerWidening, TheBandShiftOfEachMode) {
    struct Case {
        std::uint8_t mode;
        float width, shift;
    };
    // The shift is cut to whole units: at 1139 the extra is 499, so a centred band moves 249 and
    // not 249.5, while a right one moves the full 499. A stretched band starts at 0 and has no
    // shift.
    for (const Case c :
         {Case{kSpanCentre, 1139.0f, 249.0f}, Case{kSpanRight, 1139.0f, 499.0f}, Case{kSpanLeft, 1139.0f, 0.0f},
          Case{kSpanStretched, 1139.0f, 0.0f}, Case{kSpanCentre, 640.0f, 0.0f}, Case{kSpanRight, 3200.0f, 2560.0f}}) {
        EXPECT_EQ(bandShift(c.mode, c.width), c.shift) << int{c.mode} << " at " << c.width;
    }
}

// A panel (at least 576 wide, 5 to 223 high) gathers the spans at least 12
// wide lying inside it into one block: a text at its left and one at its
// right, apart on one row, become one centred block; outside those bounds
// each keeps its own side.
TEST(MenuLayerWidening, APanelGathersTheSpansInsideItAtItsBounds) {
    struct Case {
        const char* name;
        std::int32_t panelW, panelH, leftW;
        bool gathered;
    };
    const std::vector<Case> cases = {
        {"5 high", 600, 5, 100, true},
        {"4 high is a band, not a panel", 600, 4, 100, false},
        {"223 high", 600, 223, 100, true},
        {"224 high is not a panel", 600, 224, 100, false},
        {"576 wide", 576, 100, 100, true},
        {"a span 12 wide joins", 600, 100, 12, true},
        {"a span 11 wide stays out", 600, 100, 11, false},
    };
    for (const Case& c : cases) {
        CallTrace trace;
        // The panel starts at the left edge and is at least 576 wide in each case, so it is
        // stretched itself whether or not it gathers anything. Its height decides only what
        // happens to the two texts.
        addQuad(trace, 0x210, 0, 100, c.panelW, c.panelH);
        // The texts, 20..120 and 480..570, are too far apart to join by their gap. Only the panel
        // can bring them together, into a block of 20..570 that crosses the middle.
        addQuad(trace, 0x211, 20, 101, c.leftW, 2);
        addQuad(trace, 0x212, 480, 101, 90, 2);
        const MenuLayerResult r = buildAt(trace, {}, 1138.0f);
        const LayerSpan* panel = spanOfSite(r, 0x210);
        const LayerSpan* left = spanOfSite(r, 0x211);
        const LayerSpan* right = spanOfSite(r, 0x212);
        ASSERT_TRUE(panel != nullptr && left != nullptr && right != nullptr) << c.name;
        EXPECT_EQ(panel->mode, kSpanStretched) << c.name;
        EXPECT_EQ(left->mode, c.gathered ? kSpanCentre : kSpanLeft) << c.name;
        // With a left text 11 units wide the right one has nothing to be gathered with, so it goes
        // to the right side as well: leaving one span out changes the other's place.
        EXPECT_EQ(right->mode, c.gathered ? kSpanCentre : kSpanRight) << c.name;
        EXPECT_EQ(r.layer.quads[right->firstQuad].x, c.gathered ? 480.0f + 249.0f : 480.0f + 498.0f) << c.name;
    }
}

// ---- colour words, sprites and texts -------------------------------------------------------------

TEST(MenuLayerWords, FadesReplayTheGamesAlpha) {
    // Word 40 is drawn by a one-triangle letter whose colour index is 0.
    const struct {
        const char* name;
        std::uint32_t alpha;
        std::int32_t step;
        float drawn;
    } cases[] = {
        {"0x40 on 0x30 gives 0", 0x30, 0x40, 0.0f},
        {"0x20 on 0x60 gives 0x40", 0x60, 0x20, 0.5f},
        {"-0x40 on 0xF0 is held at 0xFF", 0xF0, -0x40, 1.0f},
        {"-0x10 on 0x30 gives 0x40", 0x30, -0x10, 0.5f},
        {"0 leaves the word", 0x50, 0, 0.625f},
        {"the least step does not overflow", 0x10, std::numeric_limits<std::int32_t>::min(), 1.0f},
    };
    // The step is subtracted from the word's alpha and the result held within 0 to 0xFF. The drawn
    // alpha is that over 0x80, at most 1.0: 0x60 - 0x20 = 0x40 gives 0.5. Negating the least step
    // would overflow 32 bits, so the subtraction needs more room.
    for (const auto& c : cases) {
        host::MenuArt art;
        art.colours.assign(64, 0);
        art.colours[40] = static_cast<std::int32_t>(c.alpha << 24 | 0x00FF00u);
        art.letterSets[0].letters.resize(1);
        art.letterSets[0].letters[0].push_back({0, 16, 0, 0, 0, 16, 0, 0, 0});
        CallTrace trace;
        // The fade comes before the letter in the trace, and the letter must show the faded word:
        // calls are replayed in order on the build's own colours, and the art, passed as const,
        // stays as it was.
        addCall(trace, kinds::fadeWord, 1, {40, c.step});
        const std::int32_t text = handleOf(trace, "!");
        // The flags name the colour word in the bits from 8 up. The triangle's own colour index,
        // 0, is added to it, so word 40 is read.
        CallRecord& l = addCall(trace, kinds::drawLetters, 2, {text, 40 << 8});
        l.args[16] = floatWord(100.0f);
        l.args[17] = floatWord(50.0f);
        l.args[18] = floatWord(1.0f);
        const MenuLayerResult r = buildAt(trace, art, 640.0f);
        ASSERT_EQ(r.layer.triangles.size(), 1u) << c.name;
        EXPECT_EQ(r.layer.triangles[0].colours[3], c.drawn) << c.name;
        EXPECT_EQ(r.layer.triangles[0].colours[1], 1.0f) << c.name;
    }
}

TEST(MenuLayerSprites, AVariantWidthLastsOneSprite) {
    host::MenuArt art;
    art.sprites.resize(13);
    art.sprites[12] = {4, 6, 80, 20, kSheet, -1, 0, -1, 0};
    CallTrace trace;
    // The variant leaves a width of 40 for the next sprite. The first sprite after it shows 40 of
    // 80 units, so its right texture edge is 0.5; the second has its full width again, which shows
    // that the first used it up.
    addCall(trace, kinds::drawSpriteVariant, 1, {12, 0, 0, 40});
    addCall(trace, kinds::drawSprite, 2, {12, 100, 50, 0, 0, static_cast<std::int32_t>(0x80808080u)});
    addCall(trace, kinds::drawSprite, 3, {12, 100, 150, 0, 0, static_cast<std::int32_t>(0x80808080u)});
    // The table has rows 0 to 12, so row 13 is the first past its end and counts as missing.
    addCall(trace, kinds::drawSprite, 4, {13, 0, 0});
    const MenuLayerResult r = buildAt(trace, art, 640.0f);
    EXPECT_EQ(r.missingSprites, 1u);
    const HudQuad& narrow = r.layer.quads[spanOfSite(r, 2)->firstQuad];
    const HudQuad& full = r.layer.quads[spanOfSite(r, 3)->firstQuad];
    EXPECT_EQ(narrow.w, 40.0f);
    EXPECT_EQ(narrow.uRight, 0.5f);
    EXPECT_EQ(narrow.x, 103.0f); // x + r0 - 1
    EXPECT_EQ(narrow.y, 55.0f);
    EXPECT_EQ(full.w, 80.0f);
    EXPECT_EQ(full.uRight, 1.0f);
    EXPECT_EQ(full.colour[3], 1.0f);
}

TEST(MenuLayerSprites, ASpriteShowsThePictureOfTheBlockAddressedNearIt) {
    // Block addresses of routine 0x21F980: 0x1E30798 + 4k names variant k,
    // 0x1E30AE8 + 4k helper place k, 0xFFFFA998 the panel picture.
    const auto variant = [](std::int32_t k) { return static_cast<std::int32_t>(0x80000200u) + k; };
    // Each source of pictures gets numbers in a range of its own, so a wrong picture also shows
    // which list it was taken from.
    const auto place = [](std::int32_t k) { return static_cast<std::int32_t>(0x80000300u) + k; };
    const std::int32_t panel = static_cast<std::int32_t>(0x80000400u);
    const struct {
        const char* name;
        std::vector<std::uint32_t> before, after;
        std::int32_t picture;
    } cases[] = {
        {"a variant addressed before it", {0x1E30798 + 12}, {}, variant(3)},
        {"the address after it comes first", {0x1E30798 + 12}, {0x1E30798 + 20}, variant(5)},
        {"a helper place", {}, {0x1E30AE8 + 8}, place(2)},
        {"the panel picture", {0xFFFFA998u}, {}, panel},
        {"an unknown address keeps the primary", {0x1234}, {}, kSheet},
    };
    for (const auto& c : cases) {
        host::MenuArt art;
        art.sprites.resize(2);
        art.sprites[1] = {1, 1, 16, 16, kSheet, -1, 0, -1, 0};
        art.variants.resize(2);
        for (auto& row : art.variants) row.fill(-1);
        for (std::int32_t k = 0; k < 24; ++k) art.variants[1][static_cast<std::size_t>(k)] = variant(k);
        art.hud.rowPlaces.assign(2, host::HelperReferences{-1, -1, -1, -1, -1, -1, -1, -1, -1});
        for (std::int32_t k = 0; k < 9; ++k) art.hud.rowPlaces[1][static_cast<std::size_t>(k)] = place(k);
        // The lists are indexed by sprite row, and the sprite drawn is row 1, so the panel picture
        // goes to index 1 and index 0 has none.
        art.hud.panelPictures = {-1, panel};
        CallTrace trace;
        const auto address = [&](std::uint32_t a) {
            // The routine reads its address argument, so the call is recorded with two ints: the
            // routine and the address. The address calls add no quad, and the check for one quad
            // below relies on it.
            addCall(trace, kinds::gameCall, 9, {0x21F980, static_cast<std::int32_t>(a)}).intArgCount = 2;
        };
        for (const std::uint32_t a : c.before) address(a);
        addCall(trace, kinds::drawSprite, 1, {1, 0, 0});
        for (const std::uint32_t a : c.after) address(a);
        const MenuLayerResult r = buildAt(trace, art, 640.0f);
        ASSERT_EQ(r.layer.quads.size(), 1u) << c.name;
        EXPECT_EQ(r.layer.quads[0].picture, c.picture) << c.name;
    }
}

TEST(MenuLayerSprites, TheModeBandReachesBothEdgesOfAWideLayer) {
    host::MenuArt art;
    art.sprites.resize(3);
    art.sprites[2] = {1, 1, 640, 40, -1, -1, 0, -1, 0};
    art.modeBand.band = 2;
    art.modeBand.first.assign(840, -1);
    art.modeBand.second.assign(840, -1);
    // The lists are flat, 60 entries to a group. The command pair (1, 2) selects 1 * 60 + 2 = 62;
    // only that entry has a picture, so another index would show -1.
    art.modeBand.first[1 * 60 + 2] = kSheet;
    art.modeBand.second[1 * 60 + 2] = kSheet + 1;
    // At 853 the extra width is 213. The middle quad keeps its 640 units and moves by 106, the
    // whole part of half of it; the left piece fills 0..106 and the right one the remaining 107,
    // so 106 + 640 + 107 = 853 leaves no gap.
    const struct {
        const char* name;
        std::vector<std::uint16_t> commands;
        float width;
        std::vector<std::array<float, 2>> spans; // x and width of each quad after widening
        std::int32_t picture;
        std::uint64_t misses;
    } cases[] = {
        {"at 640 one quad", {0x200}, 640.0f, {{0, 640}}, kSheet, 0},
        {"at 853 three quads from edge to edge", {0x200}, 853.0f, {{0, 106}, {106, 640}, {746, 107}}, kSheet, 0},
        {"a 0x201 command picks the second list", {0x200, 0x201}, 640.0f, {{0, 640}}, kSheet + 1, 0},
        {"without a 0x200 command nothing", {}, 853.0f, {}, 0, 1},
    };
    for (const auto& c : cases) {
        CallTrace trace;
        addCall(trace, kinds::drawSprite, 1, {2, 0, 100, 0, 0, static_cast<std::int32_t>(0x80808080u)});
        for (const std::uint16_t code : c.commands) ui::menu::kit::commandPair(trace, code, 0, 1, 2);
        const MenuLayerResult r = buildAt(trace, art, c.width);
        EXPECT_EQ(r.wideSpriteMisses, c.misses) << c.name;
        ASSERT_EQ(r.layer.quads.size(), c.spans.size()) << c.name;
        for (std::size_t k = 0; k < c.spans.size(); ++k) {
            EXPECT_EQ(r.layer.quads[k].x, c.spans[k][0]) << c.name << " " << k;
            EXPECT_EQ(r.layer.quads[k].w, c.spans[k][1]) << c.name << " " << k;
            EXPECT_EQ(r.layer.quads[k].picture, c.picture) << c.name;
        }
    }
}

TEST(MenuLayerTexts, CharactersLandWhereTheFontPutsThem) {
    // The characters advance by 10, not by their cell's 16. A bad character draws nothing and
    // takes no room, so the Z after it stands at 20. Fixed pitch puts letters 12 apart and 3 in
    // from x. Its text is written as two literals because \x07AB in one would be read as a single
    // hex escape.
    const struct {
        const char* name;
        std::int32_t font, x, y;
        std::string text;
        std::vector<std::pair<float, float>> at;
        std::uint64_t bad;
    } cases[] = {
        {"a newline starts the next row at 100", 3, 200, 50, "A\nB", {{200, 50}, {100, 70}}, 0},
        {"font 103 is font 3 in sixteenths and eighths", 103, 1600, 800, "A", {{100, 100}}, 0},
        {"127 draws, 128 is a bad character", 3, 10, 10, "\x7F\x80Z", {{10, 10}, {20, 10}}, 1},
        {"fixed pitch centres the cell",
         3,
         10,
         10,
         "\x07"
         "AB",
         {{13, 10}, {25, 10}},
         0},
    };
    for (const auto& c : cases) {
        const host::MenuArt art = artWithFont(3);
        CallTrace trace;
        const std::int32_t text = handleOf(trace, c.text);
        addCall(trace, kinds::drawText, 1, {c.font, c.x, c.y, text, static_cast<std::int32_t>(0x80808080u)});
        const MenuLayerResult r = buildAt(trace, art, 640.0f);
        EXPECT_EQ(r.badCharacters, c.bad) << c.name;
        ASSERT_EQ(r.layer.quads.size(), c.at.size()) << c.name;
        for (std::size_t k = 0; k < c.at.size(); ++k) {
            EXPECT_EQ(r.layer.quads[k].x, c.at[k].first) << c.name << " " << k;
            EXPECT_EQ(r.layer.quads[k].y, c.at[k].second) << c.name << " " << k;
        }
    }
    // Character 127's cell is the last of the sheet: column 15 of row 5 of 6.
    const host::MenuArt art = artWithFont(3);
    CallTrace trace;
    addCall(trace, kinds::drawText, 1, {3, 0, 0, handleOf(trace, "\x7F")});
    // The sheet starts at the space, so character 127 is cell 127 - 32 = 95, which is 5 x 16 + 15.
    // With at(0) a text that drew nothing throws here instead of reading past the list.
    const HudQuad q = buildAt(trace, art, 640.0f).layer.quads.at(0);
    EXPECT_EQ(q.uLeft, 15.0f / 16.0f);
    EXPECT_EQ(q.uRight, 1.0f);
    EXPECT_EQ(q.vTop, 5.0f / 6.0f);
    EXPECT_EQ(q.vBottom, 1.0f);
}

TEST(MenuLayerTexts, AFontShowsThePictureOfItsBlock) {
    // Block k's alternative of font 3 is picture 0x80000100 + k; block 5 has none.
    const auto alternative = [](std::int32_t k) { return static_cast<std::int32_t>(0x80000100u) + k; };
    // The choice that counts is the first one after the text with a block from 0 to 8, and block 4
    // when there is none. The build therefore has to look ahead in the trace, and one made before
    // the text must not be remembered.
    const struct {
        const char* name;
        std::vector<std::int32_t> before, after; // args[1] of block choices before and after the text
        std::int32_t picture;
    } cases[] = {
        {"no block choice after it: block 4", {}, {}, alternative(4)},
        {"a choice before it does not count", {2}, {}, alternative(4)},
        {"the first choice after it", {}, {2, 7}, alternative(2)},
        {"a choice past 8 is passed over", {}, {9, 1}, alternative(1)},
        {"a block with no alternative keeps the font's picture", {}, {5}, kSheet},
    };
    for (const auto& c : cases) {
        host::MenuArt art = artWithFont(3);
        art.hud.fontAlternatives.assign(host::kArtFonts, host::HelperReferences{-1, -1, -1, -1, -1, -1, -1, -1, -1});
        for (std::int32_t k = 0; k < 9; ++k)
            if (k != 5) art.hud.fontAlternatives[3][static_cast<std::size_t>(k)] = alternative(k);
        CallTrace trace;
        for (const std::int32_t b : c.before) addCall(trace, kinds::gameCall, 9, {0x2583A0, b});
        addCall(trace, kinds::drawText, 1, {3, 0, 0, handleOf(trace, "A")});
        for (const std::int32_t b : c.after) addCall(trace, kinds::gameCall, 9, {0x2583A0, b});
        const MenuLayerResult r = buildAt(trace, art, 640.0f);
        ASSERT_EQ(r.layer.quads.size(), 1u) << c.name;
        EXPECT_EQ(r.layer.quads[0].picture, c.picture) << c.name;
    }
}

TEST(MenuLayerTexts, MissingFontsAndEmptyTextsAreCounted) {
    const host::MenuArt art = artWithFont(3);
    CallTrace trace;
    // A font without a picture and a number past the table count as unhandled texts, while an
    // empty text has a counter of its own: nothing was lost by not drawing it.
    addCall(trace, kinds::drawText, 1, {4, 0, 0, handleOf(trace, "A")}); // font 4 has no picture
    addCall(trace, kinds::drawText, 2, {3, 0, 0, handleOf(trace, "")});
    addCall(trace, kinds::drawText, 3, {40, 0, 0, handleOf(trace, "A")}); // past the table
    const MenuLayerResult r = buildAt(trace, art, 640.0f);
    EXPECT_EQ(r.unhandled[kinds::drawText], 2u);
    EXPECT_EQ(r.emptyTexts, 1u);
    EXPECT_TRUE(r.layer.quads.empty());
}

// ---- lines, arrows, letters, messages and the lattice ---------------------------------------------

TEST(MenuLayerLines, OneColourRunsAreQuadsAndTheRestTriangles) {
    const std::int32_t red = static_cast<std::int32_t>(0x800000FFu);
    const std::int32_t blue = static_cast<std::int32_t>(0x80FF0000u);
    // A run in one colour along an axis fits a quad, which starts at the smaller end whichever way
    // the line was given: 110 to 10 gives x 10, width 100. It is 2 high when horizontal and 1 wide
    // when vertical. Two colours or a slant need a pair of triangles.
    const struct {
        const char* name;
        std::int32_t x0, y0, x1, y1, c0, c1;
        std::size_t quads, triangles;
        float x, y, w, h;
    } cases[] = {
        {"horizontal in one colour", 110, 20, 10, 20, red, red, 1, 0, 10, 20, 100, 2},
        {"vertical in one colour", 50, 60, 50, 10, red, red, 1, 0, 50, 10, 1, 50},
        {"horizontal in two colours", 10, 20, 110, 20, red, blue, 0, 2, 0, 0, 0, 0},
        {"a slant", 10, 20, 110, 70, red, red, 0, 2, 0, 0, 0, 0},
        {"zero length", 10, 20, 10, 20, red, blue, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        CallTrace trace;
        addCall(trace, kinds::drawLine, 1, {c.x0, c.y0, c.x1, c.y1, c.c0, c.c1, 0});
        const MenuLayerResult r = buildAt(trace, {}, 640.0f);
        ASSERT_EQ(r.layer.quads.size(), c.quads) << c.name;
        ASSERT_EQ(r.layer.triangles.size(), c.triangles) << c.name;
        // A line of zero length must not leave an empty span, which would otherwise take part in
        // the grouping.
        EXPECT_EQ(r.spans.size(), c.quads + c.triangles > 0 ? 1u : 0u) << c.name;
        if (c.quads == 1) {
            const HudQuad& q = r.layer.quads[0];
            EXPECT_EQ(q.x, c.x) << c.name;
            EXPECT_EQ(q.y, c.y) << c.name;
            EXPECT_EQ(q.w, c.w) << c.name;
            EXPECT_EQ(q.h, c.h) << c.name;
            EXPECT_EQ(q.colour[0], 1.0f) << c.name;
        }
    }
    // The two-coloured band is one unit wide about the line, red to blue.
    CallTrace trace;
    addCall(trace, kinds::drawLine, 1, {10, 20, 110, 20, red, blue, 0});
    const MenuLayerResult r = buildAt(trace, {}, 640.0f);
    const HudTriangle& t = r.layer.triangles[0];
    EXPECT_EQ(t.positions[1], 20.5f);
    EXPECT_EQ(t.positions[3], 19.5f);
    EXPECT_EQ(t.colours[0], 1.0f);
    // A corner has four colour values, so index 10 is the blue of the third corner: 2 x 4 + 2.
    EXPECT_EQ(t.colours[10], 1.0f); // the far end is blue
}

TEST(MenuLayerArrows, TipAndBaseByDirection) {
    // Directions 0 to 3 point up, down, left and right, with the tip first in the corner list. The
    // base reaches half the size to each side, cut to whole units: 13 gives 6. For size 12 the tip
    // is 10 units away upwards or downwards but 12 sideways.
    const struct {
        std::int32_t size, direction;
        std::array<float, 6> corners;
    } cases[] = {
        {12, 0, {100, 90, 94, 100, 106, 100}},
        {12, 1, {100, 110, 94, 100, 106, 100}},
        {12, 2, {88, 100, 100, 94, 100, 106}},
        {13, 3, {113, 100, 100, 94, 100, 106}},
    };
    for (const auto& c : cases) {
        CallTrace trace;
        addCall(trace, kinds::drawArrow, 1, {100, 100, c.size, c.direction, static_cast<std::int32_t>(0x80FFFFFFu)});
        const MenuLayerResult r = buildAt(trace, {}, 640.0f);
        ASSERT_EQ(r.layer.triangles.size(), 1u) << c.direction;
        for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(r.layer.triangles[0].positions[k], c.corners[k]) << k;
        EXPECT_EQ(r.layer.triangles[0].blend, 0);
    }
    // A size of 0 or less and a direction past 3 are refused and counted as unhandled, so no
    // triangle without an area or with an unset tip is made.
    for (const auto& bad : {std::array<std::int32_t, 2>{0, 0}, {12, 4}, {-5, 1}}) {
        CallTrace trace;
        addCall(trace, kinds::drawArrow, 1, {100, 100, bad[0], bad[1]});
        EXPECT_EQ(buildAt(trace, {}, 640.0f).unhandled[kinds::drawArrow], 1u);
    }
    // The largest size wraps as the game's registers do, without overflow.
    CallTrace trace;
    // The largest int would overflow in signed arithmetic, which C++ leaves undefined, so the test
    // asks only that one triangle still comes out and checks no corner.
    addCall(trace, kinds::drawArrow, 1, {100, 100, std::numeric_limits<std::int32_t>::max(), 1});
    EXPECT_EQ(buildAt(trace, {}, 640.0f).layer.triangles.size(), 1u);
}

TEST(MenuLayerLetters, LettersAdvanceSlantAndCentre) {
    // Letter '!' is one triangle (0, 0), (16, 0), (0, 16); every advance and the closing width are 10.
    const struct {
        const char* name;
        std::string text;
        std::int32_t flags, centre;
        std::vector<float> firstX; // each triangle's first corner x
        float thirdX;              // the first triangle's third corner x
        std::uint64_t bad;
    } cases[] = {
        {"two letters 6.25 apart", "!!", 0, 0, {100.0f, 106.25f}, 100.0f, 0},
        {"a space advances and draws nothing", "! !", 0, 0, {100.0f, 112.5f}, 100.0f, 0},
        {"centred on x", "!!", 0, 1, {93.75f, 100.0f}, 93.75f, 0},
        {"slant 2 pulls the top corner left by y / 2", "!", 2, 0, {100.0f}, 99.5f, 0},
        {"a character that cannot print stops the text", "!\x01!", 0, 0, {100.0f}, 100.0f, 1},
    };
    for (const auto& c : cases) {
        host::MenuArt art;
        art.colours.assign(8, static_cast<std::int32_t>(0x80FFFFFFu));
        host::ArtLetterSet& set = art.letterSets[0];
        set.letters.resize(1);
        set.letters[0].push_back({0, 16, 0, 0, 0, 16, 0, 0, 0});
        set.advances.fill(10.0f);
        set.closing = 10.0f;
        CallTrace trace;
        CallRecord& l = addCall(trace, kinds::drawLettersAt, 1, {handleOf(trace, c.text), c.flags});
        l.args[16] = floatWord(100.0f);
        l.args[17] = floatWord(50.0f);
        l.args[18] = floatWord(1.0f);
        l.args[19] = c.centre;
        const MenuLayerResult r = buildAt(trace, art, 640.0f);
        EXPECT_EQ(r.badCharacters, c.bad) << c.name;
        ASSERT_EQ(r.layer.triangles.size(), c.firstX.size()) << c.name;
        for (std::size_t k = 0; k < c.firstX.size(); ++k)
            EXPECT_EQ(r.layer.triangles[k].positions[0], c.firstX[k]) << c.name << " " << k;
        EXPECT_EQ(r.layer.triangles[0].positions[4], c.thirdX) << c.name;
        // The letter's 16 units come to 1 unit at size 1, so its third corner lies at 50 + 1 in
        // each case; the slant changes x only.
        EXPECT_EQ(r.layer.triangles[0].positions[5], 51.0f) << c.name;
        EXPECT_EQ(r.badColourWords, 0u) << c.name;
    }
}

TEST(MenuLayerLetters, FlatAndRefusedLetterTexts) {
    // A size of 0 or NaN is a text that would have no area and goes to the flat counter, while
    // flags the layer does not draw count as unhandled under the call's own kind. NaN is unequal
    // to 0, so a plain comparison with 0 would let it through.
    const struct {
        const char* name;
        std::uint8_t kind;
        std::int32_t flags;
        float size;
        std::uint64_t flat, unhandled;
    } cases[] = {
        {"size 0", kinds::drawLetters, 0, 0.0f, 1, 0},
        {"a NaN size", kinds::drawLetters, 0, std::numeric_limits<float>::quiet_NaN(), 1, 0},
        {"flags 0x50000", kinds::drawLetters, 0x50000, 1.0f, 0, 1},
        {"flag bit 0", kinds::drawLettersAt, 1, 1.0f, 0, 1},
        {"slant 3", kinds::drawLettersAt, 3, 1.0f, 0, 1},
    };
    for (const auto& c : cases) {
        CallTrace trace;
        CallRecord& l = addCall(trace, c.kind, 1, {handleOf(trace, "A"), c.flags});
        l.args[18] = floatWord(c.size);
        const MenuLayerResult r = buildAt(trace, {}, 640.0f);
        EXPECT_EQ(r.flatLetters, c.flat) << c.name;
        EXPECT_EQ(r.unhandled[c.kind], c.unhandled) << c.name;
        EXPECT_TRUE(r.layer.triangles.empty()) << c.name;
    }
}

TEST(MenuLayerMessages, ACharactersCellAndItsBlock) {
    host::MenuArt art;
    art.sprites.push_back({0, 0, 256, 64, kSheet, -1, 0, -1, 0});
    // The low five bits of the code are the column and the bits above them the row, in cells of 16
    // x 16. 0x21 is column 1, row 1, so u starts at 16/256 and v at 16/64. 0x10 is column 16,
    // which would start at the sheet's edge.
    const struct {
        std::int32_t code;
        float u0, u1, v0, v1;
        std::uint64_t bad;
    } cases[] = {
        {0x21, 16.0f / 256, 32.0f / 256, 16.0f / 64, 32.0f / 64, 0},
        {0x0F, 240.0f / 256, 1.0f, 0.0f, 16.0f / 64, 0}, // the last column
        {0x60, 0.0f, 16.0f / 256, 48.0f / 64, 1.0f, 0},  // the last row
        {0x10, 0, 0, 0, 0, 1},                           // column 16 is past 256
        {0x80, 0, 0, 0, 0, 1},                           // row 4 is past 64
    };
    for (const auto& c : cases) {
        CallTrace trace;
        addCall(trace, kinds::typedCharacter, 1, {c.code, 300, 200, static_cast<std::int32_t>(0x80808080u)});
        const MenuLayerResult r = buildAt(trace, art, 640.0f);
        EXPECT_EQ(r.badCharacters, c.bad) << c.code;
        if (c.bad != 0) {
            EXPECT_TRUE(r.layer.quads.empty()) << c.code;
            continue;
        }
        ASSERT_EQ(r.layer.quads.size(), 1u) << c.code;
        const HudQuad& q = r.layer.quads[0];
        EXPECT_EQ(q.uLeft, c.u0) << c.code;
        EXPECT_EQ(q.uRight, c.u1) << c.code;
        EXPECT_EQ(q.vTop, c.v0) << c.code;
        EXPECT_EQ(q.vBottom, c.v1) << c.code;
        EXPECT_EQ(q.w, 16.0f);
        // A message line counts as a block 30..600, never a full-width band.
        EXPECT_EQ(r.spans[0].minX, 30.0f);
        EXPECT_EQ(r.spans[0].maxX, 600.0f);
        EXPECT_EQ(r.spans[0].mode, kSpanCentre);
    }
    CallTrace trace;
    addCall(trace, kinds::typedCharacter, 1, {0x21, 300, 200});
    EXPECT_EQ(buildAt(trace, {}, 640.0f).unhandled[kinds::typedCharacter], 1u); // no sheet
}

// A lattice seen straight on from one unit away: x = Y + 320.
host::LatticeBlock straightLattice() {
    host::LatticeBlock block;
    // The block is raw bytes: nine floats of the projection from byte 0, the z offset at byte 88
    // and the colour at byte 92. The values are copied in with memcpy because the array has no
    // float or word members.
    const float projection[9] = {1.0f, 1.0f, 1.0f, 2048.0f, 2000.0f, 0.0f, 0.0f, 1.0f, 2.0f};
    std::memcpy(block.bytes.data(), projection, sizeof projection);
    const float offsetZ = 1.0f;
    std::memcpy(block.bytes.data() + 88, &offsetZ, sizeof offsetZ);
    const std::uint32_t colour = 0x80402010u;
    std::memcpy(block.bytes.data() + 92, &colour, sizeof colour);
    return block;
}

TEST(MenuLayerLattice, GrowsUntilItReachesTheLayersLeftEdge) {
    host::MenuArt art;
    art.lattice = {128, 256, 0.6f, 0x80000009u};
    const host::LatticeBlock block = straightLattice();
    const struct {
        float width;
        std::size_t triangles; // 8 columns of 8 + n rows, two triangles a cell
        float leftmost;
    } cases[] = {{640.0f, 128, -192.0f}, {1138.0f, 176, -576.0f + 498.0f}};
    // The lattice is placed on the right and moves by the full extra width. Eight rows reach x
    // -192, and each further row goes 128 more to the left. At 1138 two more rows would end at
    // -448 + 498 = 50, short of the edge, so three are added and it ends at -78.
    for (const auto& c : cases) {
        CallTrace trace;
        addCall(trace, kinds::markScene, 1, {});
        const MenuLayerResult r = buildAt(trace, art, c.width, &block);
        ASSERT_EQ(r.layer.triangles.size(), c.triangles) << c.width;
        ASSERT_EQ(r.spans.size(), 1u);
        EXPECT_EQ(r.spans[0].mode, kSpanRight);
        float least = 1e9f;
        for (const HudTriangle& t : r.layer.triangles)
            for (int v = 0; v < 3; ++v) least = std::min(least, t.positions[2 * v]);
        EXPECT_EQ(least, c.leftmost) << c.width;
        const HudTriangle& t = r.layer.triangles[0];
        EXPECT_EQ(t.picture, static_cast<std::int32_t>(0x80000009u));
        // The colour's lowest byte is red, and 0.0078125 is 1/128, the scale on which 0x80 is
        // full: 0x10 gives 0.125.
        EXPECT_EQ(t.colours[0], 0x10 * 0.0078125f);
        EXPECT_EQ(t.colours[3], 0.0f); // depth 0 is below 220
    }
    CallTrace trace;
    addCall(trace, kinds::markScene, 1, {});
    EXPECT_EQ(buildAt(trace, art, 640.0f).unhandled[kinds::markScene], 1u); // no block
}

// ---- matrices --------------------------------------------------------------------------------------

TEST(MenuLayerMatrices, ConsoleConventions) {
    const std::array<float, 9> p = {2.0f, 300.0f, 200.0f, 2048.0f, 2048.0f, 16.0f, 65535.0f, 0.5f, 4000.0f};
    LayerMatrix plain, mirrored;
    projectionMatrix(plain, p, false);
    projectionMatrix(mirrored, p, true);
    EXPECT_EQ(mirrored[0], -300.0f);
    // Mirroring may change nothing but the sign of the first element. The others are compared by
    // their bits, because == would take -0.0 and 0.0 for equal.
    for (std::size_t k = 1; k < 16; ++k) EXPECT_EQ(std::memcmp(&plain[k], &mirrored[k], 4), 0) << k;
    // The centre is scaled by the eighth value: 2048 x 0.5 = 1024. Element 15 is 0, as a
    // perspective matrix needs to divide by depth.
    EXPECT_EQ(plain[8], 1024.0f);
    EXPECT_EQ(plain[11], 0.5f);
    EXPECT_EQ(plain[15], 0.0f);

    LayerMatrix view, identity;
    // With zeros for both the turn and the position the view must be the identity exactly, not
    // just nearly, so the elements are compared with ==.
    viewMatrix(view, {});
    identityMatrix(identity);
    for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(view[k], identity[k]) << k;
    // A camera at (1, 2, 3) looking straight on moves the world by the opposite.
    viewMatrix(view, {0, 0, 0, 99.0f, 1.0f, 2.0f, 3.0f});
    // The position is read from the last three of the seven values. The 99 before them must not
    // appear in the result.
    EXPECT_EQ(view[12], -1.0f);
    EXPECT_EQ(view[13], -2.0f);
    EXPECT_EQ(view[14], -3.0f);

    // The value is cut towards zero to a multiple of 1/16, not rounded: 1.99 x 16 = 31.84 gives 31
    // / 16 = 1.9375. A small negative value becomes -0.0, which equals 0.0 in a comparison, so its
    // sign is checked separately.
    EXPECT_EQ(snapSixteenth(-0.03f), 0.0f);
    EXPECT_TRUE(std::signbit(snapSixteenth(-0.03f)));
    EXPECT_EQ(snapSixteenth(0.0624f), 0.0f);
    EXPECT_EQ(snapSixteenth(1.99f), 1.9375f);

    LayerMatrix m;
    identityMatrix(m);
    // Turning by 0 looks like a copy but is still computed: the sum of -0.0 and a positive zero is
    // +0.0. The minus zero planted here shows the difference, which == alone would hide.
    m[1] = -0.0f;
    LayerMatrix z;
    rotationZ(z, m, 0.0f);
    for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(z[k], m[k]) << k;
    EXPECT_FALSE(std::signbit(z[1]));
}

// ---- texts -------------------------------------------------------------------------------------------

using ui::menu::kit::FormatArgument;

// The value field is an unsigned word, so the float is stored by its bits and isFloat says how to
// read them. The formatter checks the flag, so %f does not print an int's bits as a float.
FormatArgument floatArgument(float v) {
    FormatArgument a;
    std::memcpy(&a.value, &v, sizeof v);
    a.isFloat = 1;
    return a;
}
// The cast keeps the bits of a negative number, so %d can turn the word back into -7.
FormatArgument intArgument(std::int32_t v) {
    FormatArgument a;
    a.value = static_cast<std::uint32_t>(v);
    return a;
}

TEST(MenuLayerFormat, PrintfSubsetAndUnreadableRecords) {
    // A conversion that cannot use its argument prints nothing and leaves it for the next one:
    // "%05.1f|%d" with the single int 7 gives "|7". One past the last argument prints nothing
    // either, so the formatter does not read beyond the record.
    const struct {
        const char* name;
        std::string format;
        std::vector<FormatArgument> arguments; // a text argument is the handle of "hi"
        bool textArgument;
        std::string expected;
    } cases[] = {
        {"%05.1f of a float", "%05.1f", {floatArgument(3.14159f)}, false, "003.1"},
        {"%f of an int gives nothing and keeps it", "%05.1f|%d", {intArgument(7)}, false, "|7"},
        {"%d%%", "%d%%", {intArgument(-7)}, false, "-7%"},
        {"a lone percent at the end", "abc%", {}, false, "abc%"},
        {"a width at the end", "abc%5", {intArgument(1)}, false, "abc"},
        {"%x gives nothing and keeps the argument", "%x%d", {intArgument(4)}, false, "4"},
        {"%3s takes no width", "[%3s]", {}, true, "[hi]"},
        {"%f prints six decimals", "%f", {floatArgument(1.5f)}, false, "1.500000"},
        {"an infinite speed prints as the C library prints it",
         "%.1f KMH",
         {floatArgument(std::numeric_limits<float>::infinity())},
         false,
         "inf KMH"},
        {"%c and a zero-filled %d", "%c%04d", {intArgument('Q'), intArgument(42)}, false, "Q0042"},
        {"a conversion past the arguments", "%d %d", {intArgument(1)}, false, "1 "},
    };
    for (const auto& c : cases) {
        CallTrace trace;
        const std::uint32_t format = trace.appendText(std::span<const char>(c.format.data(), c.format.size()));
        std::vector<FormatArgument> arguments = c.arguments;
        // The text argument is built inside the loop and not in the table, because its handle
        // exists only once the text is in this case's trace.
        if (c.textArgument) {
            FormatArgument a;
            a.isText = 1;
            a.value = trace.appendText(std::span<const char>("hi", 2));
            arguments.push_back(a);
        }
        const std::uint32_t record = trace.appendFormat(format, arguments);
        EXPECT_EQ(formatTextRecord(record, trace.text, TextLookup()), c.expected) << c.name;
    }
}

TEST(MenuLayerFormat, CutRecordsJoinsAndLookups) {
    CallTrace trace;
    const std::uint32_t format = trace.appendText(std::span<const char>("%d", 2));
    const std::vector<FormatArgument> one = {intArgument(5)};
    const std::uint32_t record = trace.appendFormat(format, one);
    const std::uint32_t a = trace.appendText(std::span<const char>("ab", 2));
    // A join may mix its parts: a plain text, an address to be looked up, and a format record.
    // They are resolved from left to right into "ab", "-" and "5".
    const std::uint32_t parts[] = {a, 0x1000u, record};
    const std::uint32_t join = trace.appendConcat(parts);
    const TextLookup lookup = [](unsigned address) { return address == 0x1000u ? std::string("-") : std::string(); };
    EXPECT_EQ(formatTextRecord(join, trace.text, lookup), "ab-5");
    // An empty std::function throws when it is called, so the formatter has to test it first and
    // give an empty text for an address.
    EXPECT_EQ(formatTextRecord(0x1000u, trace.text, TextLookup()), "");
    // A handle at the end of the text bytes.
    EXPECT_EQ(
        formatTextRecord(ui::menu::kit::textHandle(static_cast<std::uint32_t>(trace.text.size())), trace.text, lookup),
        "");
    // The format record cut inside its last argument's value.
    const std::vector<std::uint8_t> cut(trace.text.begin(), trace.text.begin() + (record & 0x3FFFFFFFu) + 8);
    // Masking the record's handle with 0x3FFFFFFF leaves its offset in the text bytes, and the
    // copy ends 8 bytes after that. The whole record gives an empty text, not the part that could
    // still be read.
    EXPECT_EQ(formatTextRecord(record, cut, lookup), "");
    // A join naming itself after an "x" stops at the ninth level: eight x's.
    const std::vector<std::uint8_t> loop = {2, 2, 10, 0, 0, 0x40, 0, 0, 0, 0x40, 'x', 0};
    // The bytes are a join by hand: type 2, two parts, then handles in little-endian order.
    // 0x4000000A points at offset 10, the "x", and 0x40000000 at offset 0, the join itself.
    // Without the limit on depth it would call itself until the stack ran out.
    EXPECT_EQ(formatTextRecord(ui::menu::kit::textHandle(0), loop, lookup), "xxxxxxxx");
}

} // namespace
} // namespace varnel::render::menu
