// The HUD compiler and the art calls it draws: refusals, anchors, order,
// colours, sprites, text, boxes, the gauge and the meshes.
#include "render/frame/hud.hpp"

#include "core/maths.hpp"
#include "support/hud_art.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnel::render {
namespace {

// Runs the HUD compiler on short hand-made call lists and checks the quads and triangles that come
// out, number by number. A test takes the art and facts fixtures, changes copies of them where it
// needs to, wraps a call with one or fills a list, and reads the layer and outcome that compile
// returns. The output order is the reverse of the call order, so the first call's shapes are found
// at the end of the layer, and the indices in the tests rely on that. Colours, needle angles, edge
// fringes and the gap counts are also tested by calling their functions directly.
struct Compiled {
    HudLayer layer;
    core::Outcome<core::Done> result{core::Done{}};
};

// Uses a new layer for each run, so nothing is left from an earlier one. At the default width of
// 640 the anchors move nothing, since their shift comes from the width less 640, and tests that
// leave it out can use plain screen positions.
Compiled compile(const HudCallList& list, const assets::RaceHud& art, const sim::HudFacts& facts,
                 float width = 640.0f) {
    Compiled c;
    c.result = compileHudList(c.layer, list, art, facts, width);
    return c;
}

HudCallList one(const HudCall& call, std::uint8_t anchor = kAnchorLeft) {
    HudCallList list;
    // The anchor is set before the call is added, because the list keeps an anchor beside each
    // call and the call has to go in under the right one.
    list.anchor = anchor;
    std::visit([&](const auto& c) { list.add(c); }, call);
    return list;
}

TEST(HudCompile, RefusesBeforeAnyCallRuns) {
    const assets::RaceHud art = test::hudArtFixture();
    const sim::HudFacts facts = test::hudFactsFixture(0);
    HudCallList uneven;
    for (int k = 0; k < 10; ++k) uneven.add(MarkCall{});
    // Ten adds give ten calls and ten anchors. Taking one anchor away leaves the two lists out of
    // step, so the last call would have no anchor to be placed by.
    uneven.anchors.pop_back();
    EXPECT_EQ(compile(uneven, art, facts).result.error, "the HUD's draw list has 10 calls and 9 anchors");

    struct Width {
        float width;
        const char* error;
    };
    // Both ends are allowed: 640 and 3200 pass, half a unit beyond either is refused. NaN compares
    // false with any number, so a check that only asks whether the width is below 640 or above
    // 3200 would let it through; this row guards against that.
    const Width widths[] = {
        {640.0f, ""},
        {3200.0f, ""},
        {639.5f, "the HUD layer's width 639.500000 is outside 640 to 3200"},
        {3200.5f, "the HUD layer's width 3200.500000 is outside 640 to 3200"},
        {std::numeric_limits<float>::quiet_NaN(), "the HUD layer's width nan is outside 640 to 3200"},
    };
    for (const Width& w : widths) {
        const Compiled c = compile(HudCallList{}, art, facts, w.width);
        EXPECT_EQ(c.result.error, w.error);
        if (c.result.ok) {
            EXPECT_EQ(c.layer.width, w.width);
            EXPECT_TRUE(c.layer.quads.empty());
        }
    }
    // The list is empty here, so the size of the colour table is checked even when no call would
    // look up a colour.
    assets::RaceHud short_ = art;
    short_.colourTable.pop_back();
    EXPECT_EQ(compile(HudCallList{}, short_, facts).result.error, "the art holds 255 colour table words, not 256");
}

TEST(HudCompile, ArtCallRefusalsEndTheCompileWithNoLayer) {
    const assets::RaceHud art = test::hudArtFixture();
    const sim::HudFacts facts = test::hudFactsFixture(0);
    assets::RaceHud noPanel = art;
    noPanel.signPicture = -1;
    assets::RaceHud badFont = art;
    // Text calls number this font 16 although it is the first entry of the art's fonts. That is
    // why the case with font 16 meets this picture number, while font 17 is refused as a font the
    // art does not have.
    badFont.fonts[0].picture = 9;
    assets::RaceHud badSprite = art;
    badSprite.sprites[10].unlitPicture = 4;
    struct Case {
        HudCall call;
        const assets::RaceHud* art;
        std::string error;
    };
    // The numbers in the texts are the signed values the calls carry. The byte E9 is 233, which as
    // a signed character is 233 - 256 = -23. The markers run from 0 to 5, so 6 and -1 are the
    // nearest values outside on either side.
    const Case cases[] = {
        {SpriteCall{-1, 0, 0, 0, 0, {}, -1}, &art, "a sprite call names the sprite -1, outside the table"},
        {SpriteCall{274, 0, 0, 0, 0, {}, -1}, &art, "a sprite call names the sprite 274, outside the table"},
        {SpriteCall{10, 0, 0, 0, 0, {}, -1}, &badSprite,
         "the sprite 10 names the picture 4, which the art does not have"},
        {MapCall{0, {}, 6}, &art, "a map call names the marker 6, outside the facts' 6"},
        {MapCall{0, {}, -1}, &art, "a map call names the marker -1, outside the facts' 6"},
        {TextCall{17, 0, 0, HudText::view("A"), {}}, &art,
         "a text call names the font 17, which the art does not have"},
        {TextCall{16, 0, 0, HudText::view("A"), {}}, &badFont, "the font 16 names a picture the art does not have"},
        {PanelCall{}, &noPanel, "a panel call and the art has no picture for the panel behind a sign"},
        {MeshTextCall{6, 0, 0, HudText::view("A"), {}}, &art,
         "a mesh text call names the scale 6, which the art does not have"},
        {MeshTextCall{0, 0, 0, HudText::view("A\xE9"), {}}, &art,
         "a mesh text call holds the character -23, which the mesh font has no advance for"},
        {PosedTextCall{1.0f, 0, 0, 0, 0, 0, 0, HudText::view("\x01"), {}}, &art,
         "a posed text call holds the character 1, which the mesh font has no advance for"},
    };
    for (const Case& c : cases) {
        HudCallList list;
        // A line call that is fine goes in front of the bad call. Without it the layer would be
        // empty anyway, and the check below could not show that a refusal leaves no part of the
        // list behind.
        list.add(LineCall{0, 10, 5, {}});
        std::visit([&](const auto& call) { list.add(call); }, c.call);
        const Compiled out = compile(list, *c.art, facts);
        EXPECT_FALSE(out.result.ok);
        EXPECT_EQ(out.result.error, c.error);
        EXPECT_TRUE(out.layer.quads.empty() && out.layer.triangles.empty()) << c.error;
    }
    // Absent pictures and markers draw nothing and are no error.
    sim::HudFacts lit = facts;
    // The flag picks between a sprite's lit and unlit picture. Sprite 5 has only the unlit one, so
    // it gives no quad with the flag at 1 and one quad with it at 0.
    lit.carFlag = 1;
    const Compiled noLit = compile(one(SpriteCall{5, 0, 0, 0, 0, {}, -1}), art, lit);
    EXPECT_TRUE(noLit.result.ok);
    EXPECT_TRUE(noLit.layer.quads.empty());
    const Compiled unlit = compile(one(SpriteCall{5, 0, 0, 0, 0, {}, -1}), art, facts);
    EXPECT_EQ(unlit.layer.quads.size(), 1u);
    // Marker 5 is inside the range of six, so it is not refused; the fixture just does not have it
    // present.
    const Compiled absent = compile(one(MapCall{0, {}, 5}), art, facts);
    EXPECT_TRUE(absent.result.ok);
    EXPECT_TRUE(absent.layer.triangles.empty());
}

TEST(HudCompile, AnchorsSpreadTheCallsOverTheWidth) {
    const assets::RaceHud art = test::hudArtFixture();
    const sim::HudFacts facts = test::hudFactsFixture(0);
    const float width = 853.33f;
    struct Case {
        std::uint8_t anchor;
        float x;
        float w;
    };
    // The layer is 213.33 wider than 640. The right anchor adds all of it, the centre anchor half,
    // the left anchor nothing, and stretch scales both position and width by 853.33 / 640.
    const Case cases[] = {
        {kAnchorRight, 500.0f + (width - 640.0f), 100.0f},
        {kAnchorCentre, 500.0f + (width - 640.0f) / 2.0f, 100.0f},
        {kAnchorLeft, 500.0f, 100.0f},
        {kAnchorStretch, 500.0f * (width / 640.0f), 100.0f * (width / 640.0f)},
    };
    for (const Case& c : cases) {
        HudCallList list;
        list.anchor = c.anchor;
        list.add(LineCall{500, 50, 100, {}});
        list.add(StripBoxCall{0});
        const Compiled out = compile(list, art, facts, width);
        ASSERT_TRUE(out.result.ok);
        // Reversed: the strip box's quad first, the line's last.
        ASSERT_EQ(out.layer.quads.size(), 2u);
        const HudQuad& line = out.layer.quads[1];
        EXPECT_FLOAT_EQ(line.x, c.x);
        EXPECT_FLOAT_EQ(line.w, c.w);
        EXPECT_EQ(line.y, 49.0f);
        EXPECT_EQ(line.h, 2.0f);
        // The strip box sits at 466 on a 640 layer and must move exactly as the line does.
        // Anchored right, that is 466 + 213.33 = 679.33; stretched, it is 466 * 1.3333, about
        // 621.33. The triangle's corner at 458 follows the same rule.
        const float shift = c.anchor == kAnchorStretch ? 466.0f * (width / 640.0f) : c.x - 500.0f + 466.0f;
        EXPECT_FLOAT_EQ(out.layer.quads[0].x, shift);
        ASSERT_EQ(out.layer.triangles.size(), 1u);
        const float tx = c.anchor == kAnchorStretch ? 458.0f * (width / 640.0f) : c.x - 500.0f + 458.0f;
        EXPECT_FLOAT_EQ(out.layer.triangles[0].positions[2], tx);
    }
    // The cases above repeat the anchor formulas, so these use worked-out numbers instead: 500 +
    // 213.33, then 500 + 106.665, then 500 * 1.33333. The stretched values are rounded to two
    // places, hence the wider tolerance.
    const Compiled rounded = compile(one(LineCall{500, 50, 100, {}}, kAnchorRight), art, facts, width);
    EXPECT_NEAR(rounded.layer.quads[0].x, 713.33f, 1e-3f);
    const Compiled centred = compile(one(LineCall{500, 50, 100, {}}, kAnchorCentre), art, facts, width);
    EXPECT_NEAR(centred.layer.quads[0].x, 606.665f, 1e-3f);
    const Compiled stretched = compile(one(LineCall{500, 50, 100, {}}, kAnchorStretch), art, facts, width);
    EXPECT_NEAR(stretched.layer.quads[0].x, 666.66f, 1e-2f);
    EXPECT_NEAR(stretched.layer.quads[0].w, 133.33f, 1e-2f);
}

TEST(HudCompile, TheFirstCallIsDrawnLast) {
    const assets::RaceHud art = test::hudArtFixture();
    HudCallList list;
    // The start positions 1, 2 and 3 serve as labels, and the quads come out as 3, 2, 1.
    list.add(LineCall{1, 10, 5, {}});
    list.add(LineCall{2, 10, 5, {}});
    list.add(LineCall{3, 10, 5, {}});
    const Compiled out = compile(list, art, test::hudFactsFixture(0));
    ASSERT_EQ(out.layer.quads.size(), 3u);
    EXPECT_EQ(out.layer.quads[0].x, 3.0f);
    EXPECT_EQ(out.layer.quads[2].x, 1.0f);
}

TEST(HudColours, CodesAndDirectColours) {
    const assets::RaceHud art = test::hudArtFixture();
    // In these colours 128 stands for full strength: an alpha of 64 gives 64 / 128 = 0.5.
    const HudRgba grey = hudColourOf(colourCode(110, 64), art.colourTable);
    EXPECT_EQ(grey.r, 127.0f / 128.0f);
    EXPECT_EQ(grey.b, 127.0f / 128.0f);
    EXPECT_EQ(grey.a, 0.5f);
    // The direct word carries its own alpha in the top byte. FF is 255, and 255 / 128 is about
    // 1.99, which is cut to 1; the 3 passed beside it has no effect. The red byte 80 is 128 and
    // gives exactly 1.
    const HudRgba direct = hudColourOf(directColour(0xFF808080u, 3), art.colourTable);
    EXPECT_EQ(direct.r, 1.0f);
    EXPECT_EQ(direct.a, 1.0f) << "lowered to 1, the alpha word unused";
    const HudRgba table = hudColourOf(colourCode(209, 128), art.colourTable);
    const std::uint32_t word = art.colourTable[209];
    EXPECT_EQ(table.r, std::min(static_cast<float>(word & 0xFF) / 128.0f, 1.0f));
    EXPECT_EQ(table.g, std::min(static_cast<float>((word >> 8) & 0xFF) / 128.0f, 1.0f));
    EXPECT_EQ(table.b, static_cast<float>((word >> 16) & 0xFF) / 128.0f);
    // Code 300 lies past the 256 words of the table, so its colour comes from elsewhere and the
    // table must not be indexed with it.
    const HudRgba other = hudColourOf(colourCode(300, 128), art.colourTable);
    EXPECT_EQ(other.r, 0.95f);
}

TEST(HudArtCalls, SpritesCutTheirCellOutOfTheSheet) {
    const assets::RaceHud art = test::hudArtFixture();
    sim::HudFacts facts = test::hudFactsFixture(0);
    // Sprite 13: offsets 6, 3; cell origin 2, 1; 12 wide, 9 high; unlit
    // picture 1 (128 x 32), lit picture 2 (32 x 32).
    const Compiled out = compile(one(SpriteCall{13, 100, 50, 2, 1, directColour(0x80808080u), -1}), art, facts);
    ASSERT_EQ(out.layer.quads.size(), 1u);
    const HudQuad& q = out.layer.quads[0];
    // The place is the call's plus the sprite's offset plus one: 100 + 6 + 1 = 107 and 50 + 3 + 1
    // = 54. The call asks for column 2, row 1, so the cell starts at 2 + 2 * 12 = 26 and 1 + 1 * 9
    // = 10 in the sheet and ends at 38 and 19.
    EXPECT_EQ(q.x, 107.0f);
    EXPECT_EQ(q.y, 54.0f);
    EXPECT_EQ(q.w, 12.0f);
    EXPECT_EQ(q.h, 9.0f);
    EXPECT_EQ(q.uLeft, 26.0f / 128.0f);
    EXPECT_EQ(q.vTop, 10.0f / 32.0f);
    EXPECT_EQ(q.uRight, 38.0f / 128.0f);
    EXPECT_EQ(q.vBottom, 19.0f / 32.0f);
    // The picture's index is stored with the top bit set, which makes it negative as a signed
    // number, so it has to be compared as the whole value and not as 1.
    EXPECT_EQ(q.picture, static_cast<std::int32_t>(0x80000001u));
    EXPECT_EQ(q.filter, 1);
    EXPECT_EQ(q.blend, kBlendAlpha);
    EXPECT_EQ(q.alphaTest, 0);
    facts.carFlag = 1;
    const Compiled lit = compile(one(SpriteCall{13, 100, 50, 0, 0, {}, 20}), art, facts);
    EXPECT_EQ(lit.layer.quads[0].picture, static_cast<std::int32_t>(0x80000002u));
    EXPECT_EQ(lit.layer.quads[0].w, 20.0f) << "the call's width";
    // The two-player race moves a sprite whose y offset is beyond 224.
    assets::RaceHud low = art;
    // The offset 230 is 6 past 224, and only those 6 count in this mode: 50 + 6 + 1 = 57.
    low.sprites[13].recordWords[1] = 230;
    facts.mode = 6;
    const Compiled moved = compile(one(SpriteCall{13, 0, 50, 0, 0, {}, -1}), low, facts);
    EXPECT_EQ(moved.layer.quads[0].y, 57.0f);
}

TEST(HudArtCalls, TextPlacesMonospaceCellsAndProportionalMarks) {
    assets::RaceHud art = test::hudArtFixture();
    art.fonts[0].glyphWidths['1' - 32] = 10;
    art.fonts[0].glyphWidths['2' - 32] = 8;
    // The array has no terminating zero, so its length of 5 is passed along. The two bytes of
    // value 7 steer the spacing and draw nothing, which leaves three quads for five bytes.
    const char text[] = {'1', 7, '2', 7, '3'};
    const Compiled out =
        compile(one(TextCall{16, 100, 40, HudText::copy({text, 5}), {}}), art, test::hudFactsFixture(0));
    ASSERT_EQ(out.layer.quads.size(), 3u);
    // Reversed: "3", "2", "1".
    EXPECT_EQ(out.layer.quads[2].x, 100.0f);
    // The "2" is 8 wide in a cell of 16, so it is moved in by half the difference, from 110 to
    // 114. The "3" then starts at 114 + 8 = 122, right where the narrow glyph ends.
    EXPECT_EQ(out.layer.quads[1].x, 110.0f + (16.0f - 8.0f) * 0.5f);
    EXPECT_EQ(out.layer.quads[0].x, 122.0f);
    for (const HudQuad& q : out.layer.quads) EXPECT_EQ(q.w, 16.0f);
    // "1" is cell 17: column 1, row 1 of a 16-column grid at (4, 2).
    EXPECT_EQ(out.layer.quads[2].uLeft, 20.0f / 256.0f);
    EXPECT_EQ(out.layer.quads[2].vTop, 22.0f / 128.0f);
}

TEST(HudArtCalls, BoxesPanelAndMarkers) {
    const assets::RaceHud art = test::hudArtFixture();
    sim::HudFacts facts = test::hudFactsFixture(0);
    const Compiled tab = compile(one(TabBoxCall{0, 96}), art, facts);
    ASSERT_EQ(tab.layer.quads.size(), 3u);
    ASSERT_EQ(tab.layer.triangles.size(), 1u);
    EXPECT_EQ(tab.layer.triangles[0].positions[2], 168.5f);
    EXPECT_EQ(tab.layer.triangles[0].quadsBefore, kAfterAllQuads);
    facts.mode = 6;
    // The same box from the right-hand edge is a mirror image: the corner that was at 168.5 is now
    // at 640 - 168.5 = 471.5.
    const Compiled mirrored = compile(one(TabBoxCall{640, 10}), art, facts);
    EXPECT_EQ(mirrored.layer.triangles[0].positions[2], 640.0f - 168.5f);
    EXPECT_EQ(mirrored.layer.quads[2].x, 640.0f - 170.0f) << "the orange line, drawn last";

    const Compiled panel = compile(one(PanelCall{directColour(0x40606060u)}), art, facts);
    ASSERT_EQ(panel.layer.quads.size(), 1u);
    EXPECT_EQ(panel.layer.quads[0].x, 20.0f);
    EXPECT_EQ(panel.layer.quads[0].y, 379.0f);
    EXPECT_EQ(panel.layer.quads[0].uRight, 28.0f / 32.0f);
    EXPECT_EQ(panel.layer.quads[0].picture, static_cast<std::int32_t>(0x80000002u));

    sim::HudFacts marked = test::hudFactsFixture(0);
    marked.ownMarker = {1, {}, 80.0f, 16.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    const Compiled marker = compile(one(MapCall{0, colourCode(226), 0}), art, marked);
    ASSERT_EQ(marker.layer.triangles.size(), 1u);
    // The marker's 80 and 16 are divided by 8 to give (10, 2), and the map's origin is at (40,
    // 300) with y turned upwards, so the middle is (50, 298). The two base corners lie 6 to either
    // side and 5 below it, at (44, 303) and (56, 303), and the tip 8 above, at (50, 290).
    const float* p = marker.layer.triangles[0].positions;
    // Position (10, 2) in map units; right (1, 0), forward (0, 1).
    EXPECT_EQ(p[0], 40.0f + 4.0f);
    EXPECT_EQ(p[1], 300.0f + 3.0f);
    EXPECT_EQ(p[2], 40.0f + 16.0f);
    EXPECT_EQ(p[3], 300.0f + 3.0f);
    EXPECT_EQ(p[4], 40.0f + 10.0f);
    EXPECT_EQ(p[5], 300.0f - 10.0f);
}

TEST(HudArtCalls, TheSweepGaugeIsAddedAndAlphaTestedAtItsStage) {
    std::int32_t kind = -1;
    // Searches for the first kind that has a sweep gauge instead of naming one, so the test does
    // not depend on which kinds those are. The loop stops once a kind is found, and the assertion
    // after it catches the case of none.
    for (std::int32_t k = 0; k <= 26 && kind < 0; ++k) {
        if (assets::hasSweepGauge(k)) kind = k;
    }
    ASSERT_GE(kind, 0);
    const assets::RaceHud art = test::hudArtFixture(kind);
    sim::HudFacts facts = test::hudFactsFixture(0, static_cast<std::uint32_t>(kind));
    facts.event0A = 3000;
    const auto sweep = assets::sweepGaugeOf(kind, 3000);
    ASSERT_TRUE(sweep.ok);
    const Compiled out = compile(one(GaugeCall{0}), art, facts);
    ASSERT_TRUE(out.result.ok) << out.result.error;
    ASSERT_EQ(out.layer.quads.size(), 1u);
    const HudQuad& q = out.layer.quads[0];
    EXPECT_EQ(q.blend, kBlendAdd);
    EXPECT_EQ(q.alphaTest, 1);
    // The stage is passed on as the alpha reference, cut to the low eight bits of the sweep
    // position. The expected position is worked out from the same kind and the same 3000 that the
    // facts hold.
    EXPECT_EQ(q.alphaReference, static_cast<std::uint8_t>(sweep.value.position & 0xFF));
    EXPECT_EQ(q.filter, 1);
    EXPECT_EQ(q.colour[0], 1.0f);
}

TEST(HudMeshes, NeedleTurnsWithTheGaugeAndGainsSoftEdges) {
    const assets::RaceHud art = test::hudArtFixture();
    const assets::NeedleFile& n = art.needle;
    // The fixture's scale starts at 10 and bends at 100. A value of 100 is 90 above the start and
    // gives 1.8; 5 is below it and uses the low slope, giving -0.05; 300 adds 200 * 0.005 past the
    // bend, 2.8 in all.
    EXPECT_EQ(needleAngle(n, 100), 90.0f * 0.02f) << "the knee uses the middle slope";
    EXPECT_EQ(needleAngle(n, 5), -5.0f * 0.01f);
    EXPECT_EQ(needleAngle(n, 300), 90.0f * 0.02f + 200.0f * 0.005f);
    assets::NeedleFile half = n;
    half.lowValue = 0;
    half.slopeMiddle = 3.1415927f;
    // An angle that reaches half a turn is brought back by a full turn, so pi comes out as minus
    // pi.
    EXPECT_EQ(needleAngle(half, 1), 3.1415927f - 6.2831855f);

    sim::HudFacts facts = test::hudFactsFixture(0);
    const Compiled out = compile(one(GaugeCall{0}), art, facts);
    ASSERT_TRUE(out.result.ok);
    EXPECT_EQ(out.layer.triangles.size(), 2u + 12u) << "two triangles, six fringes each";

    HudLayer flat;
    // The corners (0, 0), (5, 0) and (10, 0) lie on one line. Such a triangle has no inside, so
    // there is no outward side to push an edge towards.
    HudTriangle& zero = flat.triangles.emplace_back();
    zero.positions[2] = 5.0f;
    zero.positions[4] = 10.0f;
    edgeFringe(flat, 0);
    EXPECT_EQ(flat.triangles.size(), 1u) << "no fringe on a triangle of no area";

    HudLayer ten;
    for (int k = 0; k < 10; ++k) {
        // This reference holds only until the next triangle is added, since the vector may move
        // its contents as it grows.
        HudTriangle& t = ten.triangles.emplace_back();
        t.positions[2] = 10.0f;
        t.positions[5] = 4.0f;
        t.colours[3] = 1.0f;
    }
    edgeFringe(ten, 0);
    // Three edges with two fringe triangles each make six per triangle: 10 + 10 * 6 = 70. The
    // fringes go in after the originals, so the first one is at index 10.
    ASSERT_EQ(ten.triangles.size(), 70u);
    // The first edge (0, 0) to (10, 0) is wide: pushed 2 along y away from
    // the third corner (0, 4).
    const HudTriangle& fringe = ten.triangles[10];
    EXPECT_EQ(fringe.positions[4], 10.0f);
    EXPECT_EQ(fringe.positions[5], -2.0f);
    // A corner takes four colour values with alpha last, so 3 is the alpha of the first corner and
    // 11 that of the third.
    EXPECT_EQ(fringe.colours[3], 1.0f);
    EXPECT_EQ(fringe.colours[11], 0.0f) << "the pushed corner is clear";
}

TEST(HudMeshes, NeedleColoursTakeANonNegativeRemainder) {
    assets::RaceHud art = test::hudArtFixture();
    for (auto& strip : art.needle.mesh.strips) {
        // In C++ the remainder of -20 by 256 is -20, which would point in front of the table. It
        // has to be raised by 256 to reach entry 236.
        for (auto& v : strip) v.colourIndex = static_cast<std::uint16_t>(-20); // -20 as a signed word
    }
    const Compiled out = compile(one(GaugeCall{0}), art, test::hudFactsFixture(0));
    ASSERT_TRUE(out.result.ok);
    const std::uint32_t word = art.colourTable[236];   // -20 + 256
    const HudTriangle& t = out.layer.triangles.back(); // the first needle triangle, drawn last
    // Here the red byte is divided by 255, unlike the table colours from hudColourOf, which are
    // divided by 128; only the alpha still uses 128.
    EXPECT_EQ(t.colours[0], static_cast<float>(word & 0xFF) / 255.0f);
    EXPECT_EQ(t.colours[3], static_cast<float>(word >> 24) / 128.0f);
}

TEST(HudMeshes, MeshTextAdvancesOverSpaces) {
    const assets::RaceHud art = test::hudArtFixture();
    const Compiled out =
        compile(one(MeshTextCall{5, 100, 200, HudText::view("A B"), colourCode(300)}), art, test::hudFactsFixture(0));
    ASSERT_TRUE(out.result.ok);
    ASSERT_EQ(out.layer.triangles.size(), 2u) << "the space draws nothing";
    const float S = 1.0f;
    const auto advance = [&](char c) { return art.meshText.advances[static_cast<std::size_t>(c - 32)]; };
    // A step depends on both neighbours: the two advances plus 180, times the scale over 32. The
    // space therefore counts twice, once after the "A" and once before the "B", although it has no
    // triangle of its own.
    const float penB = 100.0f + (advance('A') + advance(' ') + 180.0f) * S / 32.0f +
                       (advance(' ') + advance('B') + 180.0f) * S / 32.0f;
    // "B" is drawn first after the reversal; its glyph's first corner is (0, 0).
    EXPECT_EQ(out.layer.triangles[0].positions[0], penB);
    EXPECT_EQ(out.layer.triangles[0].positions[1], 200.0f);
    EXPECT_EQ(out.layer.triangles[1].positions[0], 100.0f);
    // Code 300 gives 0.95, and mesh text scales it by 128 / 255, about 0.50196.
    EXPECT_NEAR(out.layer.triangles[1].colours[0], 0.95f * 0.5019608f, 1e-7f);
}

TEST(HudMeshes, PosedTextCentresOnTheAdvanceOf127) {
    const assets::RaceHud art = test::hudArtFixture();
    PosedTextCall call;
    call.scale = 2.0f;
    call.x = 300.0f;
    call.y = 220.0f;
    call.centred = 1;
    call.text = HudText::view("!");
    const Compiled out = compile(one(call), art, test::hudFactsFixture(0));
    ASSERT_EQ(out.layer.triangles.size(), 1u);
    // The glyph of "!" starts at (0, 0, 0): drawn at the pen and 16.25 S below y.
    EXPECT_EQ(out.layer.triangles[0].positions[0], 300.0f - 0.5f * (0.0f + 90.0f) * 2.0f / 16.0f);
    EXPECT_EQ(out.layer.triangles[0].positions[1], 16.25f * 2.0f + 220.0f);
}

TEST(HudMeshes, ArcOfRadius80HasOuterRadius106) {
    const assets::RaceHud art = test::hudArtFixture();
    const Compiled out = compile(one(ArcCall{0, 80, {colourCode(109), colourCode(110), colourCode(111)}}), art,
                                 test::hudFactsFixture(0));
    ASSERT_EQ(out.layer.triangles.size(), 6u);
    // The last triangle listed is the centre layer's first (320, 220).
    const float theta = 0.0f * 0.2f * 0.5f + -1.5f;
    const float* p = out.layer.triangles[5].positions;
    // The offset is cut to a whole number before the centre is added, and the order matters. At
    // -1.5 the height is about -95.16, which is cut to -95 and gives 125; adding 220 first would
    // give 124.84 and cut to 124. The outer radii, 106 for 80 here and 120 for 90 below, equal
    // four thirds of the inner one without its fraction.
    EXPECT_EQ(p[0], static_cast<float>(static_cast<std::int32_t>(core::cosf(theta) * 106.0f)) + 320.0f);
    EXPECT_EQ(p[1], static_cast<float>(static_cast<std::int32_t>(core::sinf(theta) * 106.0f * 0.9f)) + 220.0f);
    EXPECT_EQ(p[2], static_cast<float>(static_cast<std::int32_t>(core::cosf(theta) * 80.0f)) + 320.0f);
    // Every segment's angles, over more than one quadrant, as the C library's sine and cosine give them.
    for (std::int32_t value = 0; value < 25; ++value) {
        const Compiled seg = compile(one(ArcCall{value, 90, {}}), art, test::hudFactsFixture(0));
        // A segment ends 0.8 of a step after its start, and a step is 0.1 radians, so the ends run
        // from -1.42 for value 0 to 0.98 for value 24. The products are kept in this form because
        // the results are compared exactly, and a small rounding difference could move a cut value
        // by one.
        const float angle = (static_cast<float>(value) + 0.8f) * 0.2f * 0.5f + -1.5f;
        const float* q = seg.layer.triangles[5].positions; // the centre layer's first triangle
        EXPECT_EQ(q[4], static_cast<float>(static_cast<std::int32_t>(core::cosf(angle) * 120.0f)) + 320.0f);
        EXPECT_EQ(q[5], static_cast<float>(static_cast<std::int32_t>(core::sinf(angle) * 120.0f * 0.9f)) + 220.0f);
    }
}

// What a view's calls ask of the art and it lacks: a sprite whose picture
// for the facts' lit flag is missing (sprite 6 has no unlit picture, 5 no
// lit one), and text calls of each kind with no text; a sprite outside the
// table is the compiler's refusal, not a gap. The counts add up.
TEST(HudCompile, TheGapsCountSpritesWithoutAPictureAndTextsWithoutText) {
    const assets::RaceHud art = test::hudArtFixture();
    HudCallList list;
    list.add(SpriteCall{5});
    list.add(SpriteCall{6});
    list.add(SpriteCall{6});
    list.add(SpriteCall{1000});
    list.add(TextCall{16, 0, 0, HudText::copy("LAP"), {}});
    list.add(TextCall{16, 0, 0, HudText{}, {}});
    list.add(MeshTextCall{0, 0, 0, HudText{}, {}});
    list.add(PosedTextCall{0, 0, 0, 0.0f, 0.0f, 0, 0, HudText{}, {}});
    list.add(MeshTextCall{0, 0, 0, HudText::copy("GO"), {}});
    sim::HudFacts unlit = test::hudFactsFixture(0);
    unlit.carFlag = 0;
    HudGaps gaps;
    // The counts start at zero. With the flag at 0 only the two calls of sprite 6 lack a picture,
    // and three of the five text calls are empty.
    countHudGaps(gaps, list, unlit, art);
    EXPECT_EQ(gaps.spritesWithoutPicture, 2u);
    EXPECT_EQ(gaps.textsWithoutText, 3u);
    sim::HudFacts lit = unlit;
    lit.carFlag = 1;
    // The same counts are passed in again without a reset, so this view's one sprite and three
    // texts are added to those already there: 2 + 1 and 3 + 3.
    countHudGaps(gaps, list, lit, art);
    EXPECT_EQ(gaps.spritesWithoutPicture, 3u) << "sprite 5 for the lit flag, added to the two before";
    EXPECT_EQ(gaps.textsWithoutText, 6u);
}

} // namespace
} // namespace varnel::render
