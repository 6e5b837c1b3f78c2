// The race-side screens' panels redrawn from the HUD sprite section, and the
// pause's drawing commands.

#include "render/menu/panel_renderers.hpp"

#include "render/menu/menu_art_set.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace varnel::render::menu::panel_tests {
namespace {

using ui::menu::kit::CallRecord;

// The list fills args from slot 0, where the tests put the routine's address, so its parameters
// start at args[1]. The list must not be longer than args, because the loop does not check.
CallRecord call(std::initializer_list<std::int32_t> args) {
    CallRecord c;
    c.kind = ui::menu::kit::kinds::gameCall;
    std::size_t k = 0;
    for (const std::int32_t a : args) c.args[k++] = a;
    // The address is counted too, so {0x259D98, 0x40000000} is a call of two ints, which the cover
    // routine refuses, while a third int makes it draw. Slots set by hand later, such as args[16],
    // are not in this count.
    c.intArgCount = static_cast<std::uint8_t>(args.size());
    return c;
}

// Every picture slot gets the same reference, so tests built on this sprite can check geometry and
// texture coordinates but not which picture was chosen.
host::HudSprite spriteOf(std::int16_t w, std::int16_t h) {
    host::HudSprite s;
    s.width = w;
    s.height = h;
    s.pictures.fill(static_cast<std::int32_t>(0x80000002u));
    return s;
}

// The art every case shares: colour words 232 and 235, a sine table of 360
// entries in 1/4096, 70 ticker cells 20 wide, one box row (box 9).
host::MenuArt panelArt() {
    host::MenuArt art;
    // The opening and pause tests build their own art; this one marks the HUD section present and
    // fills the tables the panel routines read.
    art.hud.present = 1;
    art.hud.colours.assign(240, static_cast<std::int32_t>(0x80FFFFFFu));
    // One entry per whole degree: entry 90 is 4096 and entry 270 is -4096. The count matters as
    // well as the values, since the ring refuses a table of 359.
    for (int d = 0; d < 360; ++d)
        art.hud.sines.push_back(static_cast<std::int16_t>(std::lround(std::sin(d * 3.14159265358979 / 180.0) * 4096)));
    // The width of 20 sets the ticker numbers below: a character from x 100 ends at 120, and the
    // next starts at 123, so there are 3 units between cells.
    art.hud.charWidths.assign(70, 20);
    // Digit cells are 20 texels wide, so 260 leaves room for a cell numbered 12, at texels 240 to
    // 260. The tests of 123 depend on this width.
    art.hud.lone = spriteOf(260, 240);
    art.hud.boxRows.push_back({9, spriteOf(40, 20)});
    return art;
}

// Keeps the routine's answer beside what it wrote, since success with nothing drawn and refusal
// both leave the lists empty and differ in ok.
struct Drawn {
    bool ok = false;
    LayerPiece piece;
};
Drawn draw(const CallRecord& c, const host::MenuArt& art, std::string_view text = {}) {
    Drawn d;
    d.piece.value = 77; // an untouched piece keeps it
    d.ok = panelRoutine(c, art, 4, text, d.piece);
    return d;
}

TEST(PanelRenderers, WhatEachRoutineDraws) {
    const host::MenuArt art = panelArt();
    // A copy that differs in the lone sprite's width, so the refusal of 123 can come from nothing
    // else. It must outlive the table, whose rows hold references to their art.
    host::MenuArt narrow = art;
    narrow.hud.lone = spriteOf(200, 240);
    const struct Case {
        const char* name;
        const host::MenuArt& art;
        CallRecord call;
        std::string text;
        bool ok;
        std::size_t quads, triangles;
    } cases[] = {
        {"a box sprite", art, call({0x252CC0, 9, 10, 20, 0, 0, static_cast<std::int32_t>(0x80808080u)}), "", true, 1,
         0},
        {"a box sprite with args[4] = 1", art, call({0x252CC0, 9, 10, 20, 1, 0, 0}), "", false, 0, 0},
        {"a box sprite of a box no row has", art, call({0x252CC0, 8, 10, 20, 0, 0, 0}), "", false, 0, 0},
        {"two digits of 7", art, call({0x25B588, 7}), "", true, 2, 0},
        {"two digits of 123 on a lone sprite 260 wide", art, call({0x25B588, 123}), "", true, 2, 0},
        {"two digits of 123 on one 200 wide fail: 12 is at texel 240", narrow, call({0x25B588, 123}), "", false, 0, 0},
        {"two digits of 0 draw nothing and succeed", art, call({0x25B588, 0}), "", true, 0, 0},
        {"the countdown ring at c = 0", art, call({0x25FFF0, 0, 40, 10}), "", true, 0, 720},
        {"the countdown ring at c = 300", art, call({0x25FFF0, 300, 40, 10}), "", true, 0, 120},
        {"a cover of two ints", art, call({0x259D98, 0x40000000}), "", false, 0, 0},
        {"a cover", art, call({0x259D98, 0x40000000, 1}), "", true, 1, 0},
        {"a spotlight", art, call({0x25A110, 100, 80, 320, 224}), "", true, 2, 120},
        {"a sprite row of 3", art, call({0x25B730, 3, 1, static_cast<std::int32_t>(0x80FFFFFFu), 10, 20}), "", true, 3,
         0},
        {"an arrow is drawn twice", art, call({0x2A5450, 100, 100, 12, 0, static_cast<std::int32_t>(0x80FFFFFFu)}), "",
         true, 0, 2},
        {"an arrow of direction 4", art, call({0x2A5450, 100, 100, 12, 4, 0}), "", false, 0, 0},
        {"a panel of alpha 0 draws nothing but succeeds", art, call({0x21E968, 1, 2, 3, 0}), "", true, 0, 0},
        {"a ticker from x 100: the first character is left of 124", art, call({0x25B2F8, 0, 100}), "A", true, 0, 0},
        {"a ticker's second character from x 123 is cut at 124", art, call({0x25B2F8, 0, 100}), "AB", true, 1, 0},
        {"a ticker of a character the cells lack", art, call({0x25B2F8, 0, 100}), "!", false, 0, 0},
        {"an empty ticker", art, call({0x25B2F8, 0, 100}), "", false, 0, 0},
        {"a routine that is no panel", art, call({0x123456}), "", false, 0, 0},
    };
    // The counts are checked for refused calls too. With 123 on the narrow sprite, the digit that
    // does not fit must leave no quad behind, so a caller gets either the whole panel or an
    // untouched piece.
    for (const Case& c : cases) {
        const Drawn d = draw(c.call, c.art, c.text);
        EXPECT_EQ(d.ok, c.ok) << c.name;
        EXPECT_EQ(d.piece.quads.size(), c.quads) << c.name;
        EXPECT_EQ(d.piece.triangles.size(), c.triangles) << c.name;
        if (!c.ok) {
            // 77 is the mark set by draw(); finding it again shows that a refusal did not write
            // the piece's value.
            EXPECT_EQ(d.piece.value, 77u) << c.name;
        }
    }
}

// Checks the positions and texture edges behind the counts of the table above. The ASSERT lines
// guard the indexing: without them a missing quad would be read out of bounds.
TEST(PanelRenderers, DigitsTickerAndRingDetails) {
    const host::MenuArt art = panelArt();
    // 123: digits 12 and 3, the first from texel x 240 of 260.
    const Drawn digits = draw(call({0x25B588, 123}), art);
    ASSERT_EQ(digits.piece.quads.size(), 2u);
    EXPECT_EQ(digits.piece.quads[0].uLeft, 240.0f / 260.0f);
    // The second quad is the units digit: 123 % 10 = 3, and 3 x 20 = texel 60. The tens are 123 /
    // 10 = 12, which is not reduced to one digit and so reaches texel 240.
    EXPECT_EQ(digits.piece.quads[1].x, 174.0f);
    EXPECT_EQ(digits.piece.quads[1].uLeft, 60.0f / 260.0f);
    // The second character of a ticker from 100 starts at 123: drawn from 124, 19 wide.
    const Drawn cut = draw(call({0x25B2F8, 0, 100}), art, "AB");
    ASSERT_EQ(cut.piece.quads.size(), 1u);
    EXPECT_EQ(cut.piece.quads[0].x, 124.0f);
    // The cell spans 123 to 143; cutting it at the left edge of 124 leaves 143 - 124 = 19.
    EXPECT_EQ(cut.piece.quads[0].w, 19.0f);
    // A character starting at 510 is 6 wide (516 - 510).
    const Drawn edge = draw(call({0x25B2F8, 0, 510}), art, "A");
    ASSERT_EQ(edge.piece.quads.size(), 1u);
    EXPECT_EQ(edge.piece.quads[0].w, 6.0f);
    // The ring at c = 300: its first alpha is min(120 / 3, 128) / 128.
    const Drawn ring = draw(call({0x25FFF0, 300, 40, 10}), art);
    ASSERT_FALSE(ring.piece.triangles.empty());
    // Colours hold four floats per corner, so index 3 is the first corner's alpha: 120 / 3 = 40,
    // below the cap of 128.
    EXPECT_EQ(ring.piece.triangles[0].colours[3], 40.0f / 128.0f);
    // The ring's sine table must hold 360 entries.
    host::MenuArt shortTable = art;
    // The same call with c = 0 succeeds on the full table, so the one entry removed here is the
    // reason for the refusal.
    shortTable.hud.sines.pop_back();
    EXPECT_FALSE(draw(call({0x25FFF0, 0, 40, 10}), shortTable).ok);
}

// The steps run there and back over 128: x = 100 + 200 x step / 64 up to step 64, then the same
// way down. Step 32 gives 200, step 64 the far end at 300, and step 96 is at 200 again.
TEST(PanelRenderers, TheHighlightMovesAlongItsSegment) {
    const host::MenuArt art = panelArt();
    const struct {
        std::int32_t step;
        float x;
    } cases[] = {{0, 100.0f}, {32, 200.0f}, {64, 300.0f}, {96, 200.0f}, {128, 100.0f}};
    for (const auto& c : cases) {
        const Drawn d = draw(call({0x25B960, 100, 50, 300, 50, c.step, 0xFFFFFF}), art);
        ASSERT_TRUE(d.ok) << c.step;
        ASSERT_EQ(d.piece.triangles.size(), 4u) << c.step;
        // Horizontal: 2 units high, the highlight's point at the first segment's end.
        EXPECT_EQ(d.piece.triangles[0].positions[2], c.x) << c.step;
        // Positions are x, y pairs, so index 2 is the second corner's x and index 5 the third
        // corner's y: 50 + 2 = 52. Index 7 of the colours is the second corner's alpha, which
        // belongs to the moving point.
        EXPECT_EQ(d.piece.triangles[0].positions[5], 52.0f) << c.step;
        EXPECT_EQ(d.piece.triangles[0].colours[7], 1.0f) << c.step; // opaque at the point
    }
}

TEST(PanelRenderers, PauseCommands) {
    host::MenuArt art;
    // One letter of one triangle. The record lists the three X values first and then the three Y
    // values, giving the corners (0, 0), (16, 0) and (0, 16) in sixteenths.
    art.hud.letters = {{host::TriangleRecord{0, 16, 0, 0, 0, 16, 0, 0, 0}}};
    art.hud.letterScale = 1.0f;
    const auto command = [](std::initializer_list<std::int32_t> words) {
        ui::menu::kit::CommandRecord c;
        std::size_t k = 0;
        for (const std::int32_t w : words) c.words[k++] = w;
        return c;
    };
    // Command words are integers that may carry a float's bits. memcpy keeps the bit pattern,
    // where a cast would turn 100.0f into the integer 100.
    const auto f = [](float v) {
        std::int32_t w = 0;
        std::memcpy(&w, &v, sizeof w);
        return w;
    };
    // One piece is shared by all the commands below, so the last check can show that the refused
    // ones added nothing to the first letter's triangle.
    LayerPiece piece;
    // A letter at (100, 50) of scale 2, no turn: x = X / 16 x 2 + 100.
    ASSERT_TRUE(pauseLetterPiece(
        command({0, 0, f(100.0f), f(50.0f), f(2.0f), static_cast<std::int32_t>(0x80FFFFFFu), 0, 0}), art, piece));
    ASSERT_EQ(piece.triangles.size(), 1u);
    // The corner at X = 16 lands at 16 / 16 x 2 + 100 = 102; the corner at Y = 16 lands in the
    // same way at 52.
    EXPECT_EQ(piece.triangles[0].positions[2], 102.0f);
    EXPECT_EQ(piece.triangles[0].positions[5], 52.0f);
    EXPECT_EQ(piece.value, 0xFFFFFEu);
    EXPECT_FALSE(pauseLetterPiece(command({0, 1, 0, 0, f(2.0f)}), art, piece));  // flag bit 0
    EXPECT_FALSE(pauseLetterPiece(command({0, 0, 0, 0, f(0.0f)}), art, piece));  // scale 0
    // The first four words are two opposite corners, not a corner and a size: x runs from 10 to
    // 10, so the rectangle is empty although its y runs from 10 to 20.
    EXPECT_FALSE(pauseRectPiece(command({10, 10, 10, 20, 0}), piece));           // no width
    EXPECT_FALSE(pauseTrianglePiece(command({0, 0, 10, 10, 20, 20, 0}), piece)); // on one line
    EXPECT_EQ(piece.triangles.size(), 1u);
}

// Class 5 is the answer for an address that belongs to no known group, 0 included, so the lookup
// needs no check beforehand.
TEST(PanelRenderers, TheRoutinesClasses) {
    const struct {
        std::int32_t routine;
        int cls;
    } cases[] = {{0x21E968, 0}, {0x2A5450, 0}, {0x258CD8, 1}, {0x21F980, 2}, {0x2583A0, 2},
                 {0x258298, 3}, {0x25C7E8, 4}, {0x2993E0, 4}, {0x123456, 5}, {0, 5}};
    for (const auto& c : cases) EXPECT_EQ(gameRoutineClass(c.routine), c.cls) << std::hex << c.routine;
    EXPECT_TRUE(needsArgCount(0x25B730));
    EXPECT_FALSE(needsArgCount(0x21E968));
    CallRecord request = call({0x258350});
    request.args[16] = 0x123;
    // The request's number comes from args[16] and is returned with 0x4000 added: 0x123 gives
    // 0x4123. With bit 0x1000 already set, as in 0x1123, there is no request.
    EXPECT_EQ(pictureRequestOf(request), 0x4123);
    request.args[16] = 0x1123;
    EXPECT_FALSE(pictureRequestOf(request).has_value());
    EXPECT_EQ(blockListEntry(0x1E30AE8u + 12, 0), 3);
    EXPECT_EQ(blockListEntry(0x1E307A4u, 5), 4 | 0x1000);
    EXPECT_EQ(blockListEntry(0x1E307A4u, 0), 0x2000 | 3);
}

// A mode title plate: the box routine with a plate number in its extra word
// draws the pause sprite's picture of that plate, its corner at the call's
// point moved by the sprite's own corner and one unit, whatever the art's
// box rows hold.
TEST(PanelRenderers, AModeTitlePlateStandsAtTheCallsPointPastThePauseSpritesCorner) {
    // Two different references, so the test can tell which entry of the list a plate number
    // selects.
    constexpr std::int32_t kPlateA = static_cast<std::int32_t>(0x80000007u);
    constexpr std::int32_t kPlateC = static_cast<std::int32_t>(0x80000009u);
    host::MenuArt art;
    art.hud.pauseSprite.x = 3;
    art.hud.pauseSprite.y = -2;
    art.hud.pauseSprite.width = 398;
    art.hud.pauseSprite.height = 24;
    // Plate numbers count from 1: plate 1 takes the first entry and plate 3 the third. Plate 2
    // meets -1, which stands for no picture, and plate 4 lies past the end; both are refused.
    art.hud.references = {kPlateA, -1, kPlateC};
    const auto plate = [](std::int32_t number, std::int32_t x, std::int32_t a4 = 0, std::int32_t a5 = 0) {
        // In the colour word 0x40808080 each byte is divided by 128, so the colour bytes 0x80
        // become 1.0 and the alpha byte 0x40 becomes 0.5.
        CallRecord c = call({0x252CC0, 271, x, 10, a4, a5, static_cast<std::int32_t>(0x40808080u)});
        // Set after call(), so the plate number is not part of intArgCount, which stays at 7.
        c.args[16] = number;
        return c;
    };
    const struct {
        const char* name;
        CallRecord call;
        float x;
        std::int32_t picture;
    } drawn[] = {
        {"plate 3 at (120, 10)", plate(3, 120), 124.0f, kPlateC},
        {"plate 1 at x -1 (the low half of 0x1FFFF)", plate(1, 0x1FFFF), 3.0f, kPlateA},
    };
    for (const auto& c : drawn) {
        const Drawn d = draw(c.call, art);
        ASSERT_TRUE(d.ok) << c.name;
        ASSERT_EQ(d.piece.quads.size(), 1u) << c.name;
        const HudQuad& q = d.piece.quads[0];
        // Sprite corner, call's x and one unit: 3 + 120 + 1 = 124. For 0x1FFFF the low 16 bits are
        // read as signed, -1, giving 3 - 1 + 1 = 3.
        EXPECT_EQ(q.x, c.x) << c.name;
        EXPECT_EQ(q.y, 9.0f) << c.name; // -2 + 10 + 1
        EXPECT_EQ(q.w, 398.0f) << c.name;
        EXPECT_EQ(q.h, 24.0f) << c.name;
        EXPECT_EQ(q.picture, c.picture) << c.name;
        EXPECT_EQ(q.colour[0], 1.0f) << c.name << ": a console colour";
        EXPECT_EQ(q.colour[3], 0.5f) << c.name;
    }
    // The references stay valid in this copy, so plate 1, which draws with the full art, is
    // refused here for its height alone.
    host::MenuArt flat = art;
    flat.hud.pauseSprite.height = 0;
    const struct {
        const char* name;
        const host::MenuArt& art;
        CallRecord call;
    } refused[] = {
        {"a plate with no picture", art, plate(2, 120)}, {"a plate past the list", art, plate(4, 120)},
        {"args[4] = 1", art, plate(1, 120, 1)},          {"args[5] = 1", art, plate(1, 120, 0, 1)},
        {"a pause sprite 0 high", flat, plate(1, 120)},
    };
    for (const auto& c : refused) {
        const Drawn d = draw(c.call, c.art);
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_TRUE(d.piece.quads.empty()) << c.name;
        EXPECT_EQ(d.piece.value, 77u) << c.name;
    }
}

TEST(PanelRenderers, TitlePlateAndEndingTitle) {
    LayerPiece plate;
    titlePlateBands(false, plate);
    ASSERT_EQ(plate.quads.size(), 2u);
    EXPECT_EQ(plate.quads[0].h, 44.0f);
    EXPECT_EQ(plate.quads[1].y, 404.0f);
    EXPECT_EQ(plate.triangles.size(), 4u);
    // The braces zero all three titles, so title 0 has picture reference 0 and yields no quad;
    // title 1 is the one filled in.
    std::array<host::EndingTitle, 3> titles{};
    titles[1] = {static_cast<std::uint32_t>(0x80000004u), 256, 128};
    const auto q = endingTitleQuad(1, 0x40, 200, 100, 1.0f, titles);
    ASSERT_TRUE(q.has_value());
    // The title is centred on a layer 640 wide: (640 - 200) / 2 = 220.
    EXPECT_EQ(q->x, 220.0f);
    // The low byte of the level over 128, here 64 / 128. This is why 0x100, whose low byte is 0,
    // gives no quad below although the level itself is not zero.
    EXPECT_EQ(q->colour[3], 0.5f);
    // The right edge lies half a texel past the drawn width of 200, measured against the picture's
    // 256.
    EXPECT_EQ(q->uRight, 200.5f / 256.0f);
    EXPECT_FALSE(endingTitleQuad(0, 0x40, 200, 100, 1.0f, titles).has_value());  // no picture
    EXPECT_FALSE(endingTitleQuad(1, 0x100, 200, 100, 1.0f, titles).has_value()); // level's low byte 0
}

} // namespace
} // namespace varnel::render::menu::panel_tests
