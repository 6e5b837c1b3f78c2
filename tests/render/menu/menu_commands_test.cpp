// The commands a menus frame gives (figures, the course card's letters and
// trail, round-model letters, the pause's drawing, glyphs, gradient boxes
// and discs), and the panels its game calls draw.

#include "render/menu/menu_layer.hpp"

#include "render/menu/course_card_fixture.hpp"
#include "render/menu/menu_art_set.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace varnel::render::menu::command_tests {
namespace {

using ui::menu::kit::CallRecord;
using ui::menu::kit::CallTrace;
using ui::menu::kit::CommandRecord;
namespace kinds = ui::menu::kit::kinds;

// The trace stores words and arguments as 32-bit integers, so a float travels as its bit pattern.
// The memcpy keeps the bits: 1.0f becomes 0x3F800000, where a plain cast would give 1.
std::int32_t floatWord(float v) {
    std::int32_t w = 0;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

// Starts a command and fills its words from the first on; words past the list stay as beginCommand
// left them. The list is not checked against the record's size. The value matters to the tests: it
// goes into the span's key, and the pause's commands are matched by it to the site of a game call.
CommandRecord& command(CallTrace& trace, std::uint16_t code, std::int32_t value,
                       std::initializer_list<std::int32_t> words) {
    CommandRecord& c = ui::menu::kit::beginCommand(trace, code, value);
    std::size_t k = 0;
    for (const std::int32_t w : words) c.words[k++] = w;
    return c;
}

// Argument 0 is the routine's address and intArgCount counts it too, so {0x259D98, colour} is a
// call of two ints. Finish with the returned reference before adding another call, since push_back
// may move the records.
CallRecord& gameCall(CallTrace& trace, std::uint32_t site, std::initializer_list<std::int32_t> args) {
    CallRecord c;
    c.kind = kinds::gameCall;
    c.site = site;
    std::size_t k = 0;
    for (const std::int32_t a : args) c.args[k++] = a;
    c.intArgCount = static_cast<std::uint8_t>(args.size());
    trace.calls.push_back(c);
    return trace.calls.back();
}

// Each quad is 10 x 10 at y 10; only the site, x and the sort value vary, so a test of the drawing
// order can tell the quads apart by site. The box sits in slots 16 to 19, away from the colour and
// the sort value in slots 1 and 2.
void addQuad(CallTrace& trace, std::uint32_t site, std::int32_t x, std::int32_t value) {
    CallRecord c;
    c.kind = kinds::drawQuad;
    c.site = site;
    c.args[1] = static_cast<std::int32_t>(0x80FFFFFFu);
    c.args[2] = value;
    c.args[16] = x;
    c.args[17] = 10;
    c.args[18] = 10;
    c.args[19] = 10;
    trace.calls.push_back(c);
}

// Passes no lattice and no carry. Without a carry a span takes its final place in this one build
// instead of easing towards it, so the expected positions below are the settled ones.
MenuLayerResult build(const CallTrace& trace, const host::MenuArt& art, float width,
                      const host::PosedFigure* figure = nullptr, TrailWorkspace* workspace = nullptr) {
    MenuLayerResult r;
    buildMenuLayer(r, trace, art, TextLookup(), width, nullptr, nullptr, workspace, figure);
    return r;
}

// The record lists the three x, then the three y, then the three z: corners (0, 0), (16, 0) and
// (0, 16). Drawn at size 16 with scale 1 it covers 16 x 16 units, which gives the glyph's box
// 100..116 by 50..66.
host::TriangleModel oneTriangle() { return {host::TriangleRecord{0, 16, 0, 0, 0, 16, 0, 0, 0}}; }

// A span made by a command has no call behind it and carries 0xFFFFFFFF as its call index. Returns
// the first such span, or null when the command drew nothing; the pointer is good only while the
// result lives and its spans are unchanged.
const LayerSpan* commandSpan(const MenuLayerResult& r) {
    for (const LayerSpan& s : r.spans)
        if (s.callIndex == 0xFFFFFFFFu) return &s;
    return nullptr;
}

// ---- the commands, one table -----------------------------------------------------------------

TEST(MenuLayerCommands, WhatEachCommandDraws) {
    // The figure has two triangles, yet its cases expect one quad and no layer triangles: the
    // command lays a single quad as wide as the layer, and the posed triangles leave the build by
    // another list.
    host::PosedFigure figure;
    figure.points = {{10, 20, 30, 40, 50, 60}, {100, 100, 120, 100, 100, 140}};
    figure.sheetWord = 0x00204080u;
    const assets::CourseCards cards = test::menu::courseCardFixture();
    const struct Case {
        const char* name;
        std::uint16_t code;
        std::vector<std::int32_t> words;
        float width;
        std::size_t quads, triangles;
        float firstX;             // the first quad's x after widening, or the first triangle's least x
        std::array<float, 4> box; // the span's box before widening; all 0 to skip
    } cases[] = {
        {"a figure at alpha step 60 (0.5625)", 0x102, {0, 0, 0, 60}, 640.0f, 1, 0, 0.0f, {0, 0, 640, 448}},
        {"a figure at alpha step 0 draws nothing", 0x102, {0, 0, 0, 0}, 640.0f, 0, 0, 0.0f, {}},
        {"a figure on a layer of 854 is laid for 854 and moved back",
         0x102,
         {0, 0, 0, 60},
         854.0f,
         1,
         0,
         0.0f,
         {-107, 0, 747, 448}},
        {"the trail at 640", 0x401, {0, 0, 0, 0, 4 * 990, 8}, 640.0f, 2, 2, 0.0f, {0, 0, 640, 448}},
        {"the trail at 854: quads from x -107",
         0x401,
         {0, 0, 0, 0, 4 * 990, 8},
         854.0f,
         2,
         2,
         0.0f,
         {-107, 0, 747, 448}},
        {"a disc of radius 100 is 100 by 96",
         0xA02,
         {320, 224, 100, static_cast<std::int32_t>(0x80FFFFFFu)},
         640.0f,
         0,
         12,
         220.0f,
         {220, 128, 420, 320}},
        {"a gradient box",
         0xA01,
         {10, 20, 110, 60, static_cast<std::int32_t>(0x80FF0000u), static_cast<std::int32_t>(0x800000FFu)},
         640.0f,
         0,
         2,
         10.0f,
         {10, 20, 110, 60}},
        {"a glyph outside set 0 draws nothing", 0xA00, {5, 0, 0, 0, floatWord(1.0f)}, 640.0f, 0, 0, 0.0f, {}},
        {"a glyph of set 0",
         0xA00,
         {0, static_cast<std::int32_t>(0x80FFFFFFu), floatWord(100.0f), floatWord(50.0f), floatWord(16.0f)},
         640.0f,
         0,
         1,
         100.0f,
         {100, 50, 116, 66}},
        {"round-model letters",
         0x501,
         {0, 0, floatWord(200.0f), floatWord(100.0f), floatWord(16.0f), static_cast<std::int32_t>(0x80FFFFFFu)},
         640.0f,
         0,
         1,
         200.0f,
         {200, 100, 216, 116}},
        {"round-model letters of a missing model", 0x501, {3, 0, 0, 0, floatWord(16.0f)}, 640.0f, 0, 0, 0.0f, {}},
    };
    for (const Case& c : cases) {
        host::MenuArt art;
        // The trail takes its two tints from words 92 and 94 of this table, so it has to reach at
        // least that far for the 0x401 cases.
        art.colours.assign(320, 0x80808080u);
        art.courseCards = &cards;
        art.letterSets[0].letters = {oneTriangle()};
        art.roundModels.models = {oneTriangle()};
        art.letterScale = 1.0f;
        CallTrace trace;
        // The case's words are a vector, which the helper's initializer list cannot take, so the
        // command starts empty and is filled through the reference.
        CommandRecord& k = command(trace, c.code, 0x2B0000, {});
        for (std::size_t i = 0; i < c.words.size(); ++i) k.words[i] = c.words[i];
        const MenuLayerResult r = build(trace, art, c.width, &figure);
        ASSERT_EQ(r.layer.quads.size(), c.quads) << c.name;
        ASSERT_EQ(r.layer.triangles.size(), c.triangles) << c.name;
        // A command that draws nothing must leave no span behind either. The checks below read the
        // first quad or triangle, so such a case ends here.
        if (c.quads + c.triangles == 0) {
            EXPECT_TRUE(r.spans.empty()) << c.name;
            continue;
        }
        if (c.quads > 0) {
            EXPECT_EQ(r.layer.quads[0].x, c.firstX) << c.name;
        }
        // The least x is searched over all corners because the first triangle need not hold the
        // leftmost one. For the disc it is the centre less the radius, 320 - 100 = 220.
        if (c.quads == 0) {
            float least = r.layer.triangles[0].positions[0];
            for (const HudTriangle& t : r.layer.triangles)
                for (int v = 0; v < 3; ++v) least = std::min(least, t.positions[2 * v]);
            EXPECT_EQ(least, c.firstX) << c.name;
        }
        const LayerSpan* s = commandSpan(r);
        ASSERT_NE(s, nullptr) << c.name;
        // The top bit sets a command's key apart from a call's, which is the site shifted by 24
        // with the kind below it. The command's value sits 16 bits up.
        EXPECT_EQ(s->key, 0x8000000000000000ull | std::uint64_t{0x2B0000} << 16) << c.name;
        // The box keeps the place before widening while firstX is the place after it. At 854 the
        // extra width is 214, so the figure's box starts at -107 and its quad, moved by 107, at 0.
        if (c.box != std::array<float, 4>{}) {
            EXPECT_EQ((std::array<float, 4>{s->minX, s->minY, s->maxX, s->maxY}), c.box) << c.name;
        }
    }
}

TEST(MenuLayerCommands, TheFiguresQuadAndEntries) {
    host::PosedFigure figure;
    figure.points = {{10, 20, 30, 40, 50, 60}};
    figure.sheetWord = 0x00204080u;
    CallTrace trace;
    command(trace, 0x102, 0, {0, 0, 0, 60});
    const MenuLayerResult r = build(trace, {}, 854.0f, &figure);
    ASSERT_EQ(r.layer.quads.size(), 1u);
    const HudQuad& q = r.layer.quads[0];
    EXPECT_EQ(q.picture, kBoundPicture0);
    EXPECT_EQ(q.w, 854.0f);
    // Red is the lowest byte of the sheet word: 0x00204080 gives red 0x80, green 0x40 and blue
    // 0x20, each divided by 255. The alpha does not come from the word, whose top byte is 0, but
    // from the command's step of 60.
    EXPECT_EQ(q.colour[0], 128.0f / 255.0f);
    EXPECT_EQ(q.colour[1], 64.0f / 255.0f);
    EXPECT_EQ(q.colour[2], 32.0f / 255.0f);
    EXPECT_EQ(q.colour[3], 0.5625f);
    EXPECT_EQ(r.figureEntries, 1u);
    ASSERT_EQ(r.figures.size(), 1u);
    // The figure's corners stay in the coordinates they were posed in. The shift of 107, half of
    // 854 - 640, travels beside them and reaches the silhouette as xOffset, so adding it to the
    // corners as well would move the figure twice.
    EXPECT_EQ(r.figures[0].x2, 50.0f);
    EXPECT_EQ(r.figureWidth, 854.0f);
    EXPECT_EQ(r.figureShift, 107.0f);
    Silhouette silhouette;
    layerSilhouette(r, silhouette);
    ASSERT_EQ(silhouette.triangles.size(), 1u);
    EXPECT_EQ(silhouette.triangles[0].corners[5], 60.0f);
    EXPECT_EQ(silhouette.xOffset, 107.0f);
    // Without a posed figure the command counts and draws nothing.
    const MenuLayerResult none = build(trace, {}, 854.0f);
    EXPECT_EQ(none.missingFigures, 1u);
    EXPECT_TRUE(none.layer.quads.empty());
}

TEST(MenuLayerCommands, TheTrailsTrianglesMoveWithTheLayer) {
    const assets::CourseCards cards = test::menu::courseCardFixture();
    host::MenuArt art;
    art.colours.assign(320, 0u);
    art.colours[92] = 0x40102030;
    art.colours[94] = static_cast<std::int32_t>(0x80405060u);
    art.courseCards = &cards;
    for (const float width : {640.0f, 854.0f}) {
        CallTrace trace;
        command(trace, 0x401, 0, {0, 0, 0, 0, 4 * 990, 8});
        TrailWorkspace workspace;
        const MenuLayerResult r = build(trace, art, width, nullptr, &workspace);
        // The trail is centred, so a wide layer moves it by half the extra width: (854 - 640) / 2
        // = 107. The same shift must show in the trail's own triangles and in the layer's, or the
        // two would come apart.
        const float shift = width == 640.0f ? 0.0f : 107.0f;
        EXPECT_EQ(r.trailOn, 1u);
        // Word A is colour 94 and word B is colour 92. The two values differ so that a swap would
        // be noticed.
        EXPECT_EQ(r.trailWordA, static_cast<std::int32_t>(0x80405060u));
        EXPECT_EQ(r.trailWordB, 0x40102030);
        EXPECT_EQ(r.trailStrips, 3u); // one highlighted, one other (of two), one path strip
        ASSERT_EQ(r.trailTrianglesA.size(), 1u);
        EXPECT_EQ(r.trailTrianglesA[0].corners[0].x, 220.0f + shift);
        // The limit in the alpha formula below is the command's fifth word in quarters: 4 * 990
        // stands for a depth of 990, and this corner lies 10 beyond it.
        EXPECT_EQ(r.trailTrianglesA[0].corners[0].depth, 1000u);
        EXPECT_EQ(r.trailTrianglesA[0].corners[0].a, 10u); // (1000 - 990) x (2 + 30) / 32
        ASSERT_EQ(r.trailTrianglesB.size(), 1u);
        // The layer's own triangles: the path's, then the other line's, moved back with the span.
        ASSERT_EQ(r.layer.triangles.size(), 2u);
        EXPECT_EQ(r.layer.triangles[1].positions[0], 120.0f + shift);
        ASSERT_EQ(r.spans.size(), 1u);
        EXPECT_EQ(r.spans[0].trailMark, 1u);
        EXPECT_EQ(r.layer.quads[0].picture, kBoundPicture1);
        EXPECT_EQ(r.layer.quads[1].picture, kBoundPicture0);
        EXPECT_EQ(r.layer.quads[1].colour[3], 0.75f);
        EXPECT_EQ(r.trailRefused.tooFar, 1u); // the other segment's vertex at z 140
        // layerTrail packs what the build left in the result for the trail's drawing: both
        // triangle lists, their tints as unsigned words, and the width the layer was built at.
        CourseCardTrail trail;
        layerTrail(r, trail);
        EXPECT_TRUE(trail.active);
        EXPECT_EQ(trail.a.triangles.size(), 1u);
        EXPECT_EQ(trail.b.tint, 0x40102030u);
        EXPECT_EQ(trail.width, width);
    }
    // Without the course cards the command draws nothing.
    CallTrace trace;
    command(trace, 0x401, 0, {0, 0, 0});
    // The art is empty, so it has no course cards. The trail must then stay off and leave no span,
    // rather than read through the missing cards.
    const MenuLayerResult r = build(trace, {}, 640.0f);
    EXPECT_EQ(r.trailOn, 0u);
    EXPECT_TRUE(r.spans.empty());
}

TEST(MenuLayerCommands, CourseCardLetters) {
    assets::CourseCards cards;
    assets::NameLetterPlace place;
    // Point i lies at x = 100 + 20i, y = 50, so a letter's x tells which point it was put on.
    for (std::size_t i = 0; i < 16; ++i) place.rows[i] = {100.0f + 20.0f * static_cast<float>(i), 50.0f, 1.0f};
    cards.nameLetterPlaces = {place};
    host::MenuArt art;
    art.courseCards = &cards;
    art.letterScale = 1.0f;
    art.letterSets[3].letters = {oneTriangle(), oneTriangle()}; // '!' and '"'
    CallTrace trace;
    const std::string_view name = "!\" !";
    const auto handle = static_cast<std::int32_t>(trace.appendText(std::span<const char>(name.data(), name.size())));
    command(trace, 0x400, 0, {floatWord(5.0f), 0, 0, static_cast<std::int32_t>(0x80FFFFFFu), handle});
    const MenuLayerResult r = build(trace, art, 640.0f);
    // Three letters on points 0, 1 and 3; the space draws nothing.
    ASSERT_EQ(r.layer.triangles.size(), 3u);
    // The third triangle is the fourth character, on point 3 at x 160, plus the command's x offset
    // of 5. The space used up point 2 without drawing, so letters follow their index in the text
    // and not the number drawn.
    EXPECT_EQ(r.layer.triangles[2].positions[0], 100.0f + 60.0f + 5.0f);
    // y: (0 x aspect x cos 0 + 260) / 16 x z + y.
    EXPECT_EQ(r.layer.triangles[0].positions[1], 260.0f * 0.0625f + 50.0f);
    // A card past the places counts as not drawn.
    CallTrace past;
    command(past, 0x400, 0, {0, 1, 0, 0, handle});
    EXPECT_EQ(build(past, art, 640.0f).unhandled[kinds::drawLettersAt], 1u);
}

// ---- the pause's commands and the game calls they answer -------------------------------------

TEST(MenuLayerCommands, PauseCommandsAnswerTheirGameCalls) {
    // A command answers a call when its value equals the call's site, here 0x2A1000 for both, and
    // its code suits the routine's class. It answers one call at most and only if it drew
    // something: two calls and one 0x801 leave 1 unhandled, and so do one call and a triangle with
    // no area.
    const struct {
        const char* name;
        std::int32_t routine;
        std::uint16_t code;
        std::vector<std::int32_t> words;
        std::size_t calls;
        std::uint64_t unhandled;
    } cases[] = {
        {"a class-1 call answered by a drawn 0x800", 0x258CD8, 0x800, {0, 0, 0, 0, floatWord(1.0f)}, 1, 0},
        {"a 0x800 of a letter the art lacks leaves its call unmatched",
         0x258CD8,
         0x800,
         {7, 0, 0, 0, floatWord(1.0f)},
         1,
         1},
        {"a class-5 call answered by a 0x801",
         0x123456,
         0x801,
         {10, 10, 50, 30, static_cast<std::int32_t>(0x80FFFFFFu)},
         1,
         0},
        {"two class-5 calls and one 0x801",
         0x123456,
         0x801,
         {10, 10, 50, 30, static_cast<std::int32_t>(0x80FFFFFFu)},
         2,
         1},
        {"a 0x803 of three points on a line draws nothing",
         0x123456,
         0x803,
         {0, 0, 10, 10, 20, 20, static_cast<std::int32_t>(0x80FFFFFFu)},
         1,
         1},
        {"a 0x803 triangle", 0x123456, 0x803, {0, 0, 10, 0, 0, 10, static_cast<std::int32_t>(0x80FFFFFFu)}, 1, 0},
    };
    for (const auto& c : cases) {
        host::MenuArt art;
        art.hud.present = 1;
        art.hud.letters = {oneTriangle()};
        art.hud.letterScale = 1.0f;
        CallTrace trace;
        for (std::size_t k = 0; k < c.calls; ++k) gameCall(trace, 0x2A1000, {c.routine});
        CommandRecord& k = command(trace, c.code, 0x2A1000, {});
        for (std::size_t i = 0; i < c.words.size(); ++i) k.words[i] = c.words[i];
        const MenuLayerResult r = build(trace, art, 640.0f);
        EXPECT_EQ(r.unhandled[kinds::gameCall], c.unhandled) << c.name;
    }
    // A command answers a call of its site made after it too: one of two
    // such calls stays unmatched, the second command the other.
    for (const std::uint16_t code : {std::uint16_t{0x800}, std::uint16_t{0x801}}) {
        host::MenuArt art;
        art.hud.present = 1;
        art.hud.letters = {oneTriangle()};
        art.hud.letterScale = 1.0f;
        // Here the command is recorded before its call, the reverse of the table above. The
        // matching therefore cannot run in one pass that looks only at earlier calls.
        CallTrace trace;
        CommandRecord& k = command(trace, code, 0x2A1000, {});
        const std::vector<std::int32_t> words = code == 0x800 ? std::vector<std::int32_t>{0, 0, 0, 0, floatWord(1.0f)}
                                                              : std::vector<std::int32_t>{10, 10, 50, 30, -1};
        for (std::size_t i = 0; i < words.size(); ++i) k.words[i] = words[i];
        gameCall(trace, 0x2A1000, {code == 0x800 ? 0x258CD8 : 0x123456});
        EXPECT_EQ(build(trace, art, 640.0f).unhandled[kinds::gameCall], 0u) << code;
        gameCall(trace, 0x2A1000, {code == 0x800 ? 0x258CD8 : 0x123456});
        EXPECT_EQ(build(trace, art, 640.0f).unhandled[kinds::gameCall], 1u) << code;
    }
    // Without the pause's art the commands draw nothing.
    CallTrace trace;
    command(trace, 0x801, 0, {10, 10, 50, 30, static_cast<std::int32_t>(0x80FFFFFFu)});
    EXPECT_TRUE(build(trace, {}, 640.0f).layer.quads.empty());
}

TEST(MenuLayerCommands, ABarriersPanelPutsTheSpansAfterItFirst) {
    host::MenuArt art;
    art.hud.present = 1;
    CallTrace trace;
    addQuad(trace, 0x101, 0, 5);
    gameCall(trace, 0x102, {0x21E968, 10, 20, 30, 64}); // a panel: value 1, a barrier
    addQuad(trace, 0x103, 20, 5);
    addQuad(trace, 0x104, 40, 3);
    // The barrier outranks the sort values. Sites 0x104 (value 3) and 0x103 (value 5), recorded
    // after the panel, are sorted among themselves and drawn first, then the panel, then 0x101. By
    // value alone the panel, with 1, would come first and be covered by the others.
    const MenuLayerResult r = build(trace, art, 640.0f);
    std::vector<std::uint32_t> sites;
    for (const LayerSpan& s : r.spans) sites.push_back(static_cast<std::uint32_t>(s.key >> 24));
    EXPECT_EQ(sites, (std::vector<std::uint32_t>{0x104, 0x103, 0x102, 0x101}));
    ASSERT_EQ(r.spans.size(), 4u);
    EXPECT_EQ(r.spans[2].barrier, 1u);
    // The quads stand in drawing order, one to a span here, so index 2 is the panel's.
    EXPECT_EQ(r.layer.quads[2].w, 640.0f);
}

TEST(MenuLayerCommands, PanelsWithoutThePauseArt) {
    CallTrace trace;
    gameCall(trace, 0x10, {0x25B730, 3, 0, static_cast<std::int32_t>(0x80FFFFFFu), 100, 200}); // a sprite row of 3
    gameCall(trace, 0x11, {0x259D98, static_cast<std::int32_t>(0x80000000u)}); // a cover of two ints: refused
    gameCall(trace, 0x12, {0x21E968, 10, 20, 30, 64});                         // not drawable without the art
    const MenuLayerResult r = build(trace, {}, 640.0f);
    EXPECT_EQ(r.layer.quads.size(), 3u);
    // Two of the three calls are counted, the refused cover and the panel that needs the art. The
    // sprite row is drawn even without the art: its three quads share one span.
    EXPECT_EQ(r.unhandled[kinds::gameCall], 2u);
    ASSERT_EQ(r.spans.size(), 1u);
    EXPECT_EQ(r.spans[0].mode, kSpanLeft);
}

} // namespace
} // namespace varnel::render::menu::command_tests
