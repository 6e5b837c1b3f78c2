// The HUD's layout by race kind: which sprite, text, box and marker goes
// where, in which colour and how it fades, for the one-player kinds 0 to 26
// and the two-player kind 27; the countdown, the start banner, the split
// message, the kind-4 message and the end panel.
#include "render/frame/hud.hpp"

#include "core/maths.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

namespace varnel::render {

namespace {

using core::consoleWord;

// The top byte of a directColour word is its opacity, the byte layoutEndMessage fills by shifting
// an alpha up 24 bits. kFaintWhite is the grey of kWhite with 0x4C there instead of 0x80.
constexpr HudColour kWhite = directColour(0x80808080u);
constexpr HudColour kShadow = directColour(0x60101010u);
constexpr HudColour kFaintWhite = directColour(0x4C808080u);
constexpr HudColour code(std::uint32_t c, std::uint32_t alpha = 128) { return colourCode(c, alpha); }

// Callers do the sum in 64 bits and keep the low 32 here, so an extreme game word wraps round
// instead of overflowing a signed operation.
std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// The facts the layout reads, by their meaning.
struct Facts {
    explicit Facts(const sim::HudFacts& f)
        : hudKind(static_cast<std::int32_t>(f.kind)), raceKind(static_cast<std::int32_t>(f.mode)),
          player(static_cast<std::int32_t>(f.viewIndex)), lapRows(static_cast<std::int32_t>(f.lapsShown)),
          lit(f.carFlag != 0), Y(player * 224), A(hudKind * 8) {}
    std::int32_t hudKind;
    std::int32_t raceKind;
    std::int32_t player;
    std::int32_t lapRows;
    bool lit;
    std::int32_t Y; // the player's vertical offset
    std::int32_t A; // the kind's first sprite
};

void sprite(HudCallList& list, std::int32_t n, std::int32_t x, std::int32_t y, std::int32_t column, std::int32_t row,
            HudColour colour) {
    // The closing -1 is the width, the same value gapSprite in hud_ops.cpp uses when its caller
    // sets none.
    list.add(SpriteCall{n, x, y, column, row, colour, -1});
}
// A digit's cell on a 5-column sheet.
void digit(HudCallList& list, std::int32_t n, std::int32_t x, std::int32_t y, std::int32_t d, HudColour colour) {
    // Digit 7 is column 2 of row 1, so d must be 0 to 9 to stay on the two rows.
    sprite(list, n, x, y, d % 5, d / 5, colour);
}
void mark(HudCallList& list, std::uint8_t b) { list.add(MarkCall{b}); }
// Mark 0 is added in both cases; a lit car gets mark 1 in front of it.
void litMarks(HudCallList& list, const Facts& f) {
    if (f.lit) mark(list, 1);
    mark(list, 0);
}

// Lays one player's speed panel from the eight sprites at A, moved down by Y. The caller sets the
// anchor first, and the order of the calls here is the order they enter the list, with the faint
// sprite A last before the marks.
void layoutSpeedPanel(HudCallList& list, const sim::HudFacts& facts, const Facts& f, const HudLayoutArt& art) {
    const std::int32_t A = f.A;
    const std::int32_t Y = f.Y;
    const std::int32_t w = f.hudKind == 19 ? 13 : art.speedDigitWidth;
    sprite(list, A + 2, 0, Y, 0, 0, kWhite);
    const std::int32_t gauge = facts.event0A;
    if (f.hudKind == 27) {
        const auto k = static_cast<std::int64_t>(static_cast<std::int32_t>(facts.playerWordA));
        const auto m = static_cast<std::int64_t>(static_cast<std::int32_t>(facts.playerWordB));
        // The threshold table is laid out as three entries for each k below 6 and one for each k
        // after that: k 5 with m 2 reads entry 17, k 6 reads 18 and k 13 reads 25, the last. An
        // index outside the table gives threshold 0, which a gauge of 0 or more is never below.
        const std::int64_t i = k < 6 ? 3 * k + m : k + 12;
        const std::int32_t threshold = i >= 0 && i < 26 ? art.thresholds[static_cast<std::size_t>(i)] : 0;
        const HudColour colour = gauge < threshold ? code(235) : code(f.lit ? 119 : 118);
        sprite(list, 217, 0, Y, 0, 0, colour);
        // The sign is dropped in 64 bits because the smallest 32-bit value has no positive
        // counterpart. Five digits are then drawn from the right, 12 units apart, with leading
        // zeros: 1234 reads 01234.
        std::int64_t v = gauge < 0 ? -std::int64_t{gauge} : gauge;
        for (std::int32_t k2 = 0; k2 < 5; ++k2) {
            digit(list, 224, -12 * k2, Y, static_cast<std::int32_t>(v % 10), kWhite);
            v /= 10;
        }
    }
    if (f.hudKind == 19 && gauge > 0) {
        std::int32_t v = gauge;
        std::int32_t e = 0;
        // Digits run from the units leftwards and stop when the value is used up, so there are no
        // leading zeros. The step is 12 units but 11 after the fourth digit: 12345 puts its digits
        // at x 34, 22, 10, -2 and -13.
        for (std::int32_t k2 = 0; v > 0; ++k2) {
            digit(list, A + 6, 34 - e, Y - 46, v % 10, kWhite);
            v /= 10;
            e += k2 == 3 ? 11 : 12;
        }
    }
    sprite(list, A + 3 + facts.event0D, 0, Y, 0, 0, kWhite);
    const std::int32_t cell = facts.event0C;
    if (f.hudKind == 20) {
        // Kind 20 lifts the sprite 13 lines for each step as well as changing its column: cell 2
        // draws column 3, 39 lines up.
        sprite(list, A + 5, 0, wrap32(Y - 13 * (std::int64_t{cell} + 1)), wrap32(std::int64_t{cell} + 1), 0, kWhite);
    } else {
        sprite(list, A + 5, 0, Y, cell, 0, kWhite);
    }
    // The shown number is event0B * 62 / 100: 1234 gives 76508, hence the digits 7, 6 and 5. H is
    // not reduced to one digit, so it fits a single cell only up to an event0B of 1612.
    const std::int64_t s = std::int64_t{facts.event0B} * 62;
    const auto H = static_cast<std::int32_t>(s / 10000);
    const auto T = static_cast<std::int32_t>((s / 1000) % 10);
    const auto U = static_cast<std::int32_t>((s / 100) % 10);
    // These four kinds show leading zeros. The others leave out H when it is 0, and T only when H
    // is 0 too, so that 105 keeps its middle zero.
    const bool always = f.hudKind == 0 || f.hudKind == 1 || f.hudKind == 2 || f.hudKind == 20;
    if (H != 0 || always) digit(list, A + 6, 0, Y, H, kWhite);
    if (H != 0 || T != 0 || always) digit(list, A + 6, w, Y, T, kWhite);
    digit(list, A + 6, 2 * w, Y, U, kWhite);
    sprite(list, A + 7, 0, Y, 0, 0, kWhite);
    // layoutHud has already added this sprite for kind 19, ahead of the gauge, so adding it here
    // would draw it twice.
    if (f.hudKind != 19) sprite(list, A + 1, 0, 0, 0, 0, kWhite);
    sprite(list, A, 0, Y, 0, 0, kFaintWhite);
    litMarks(list, f);
}

// Draws the lap and the total as two-digit numbers, each with its tens left out when 0. `offset`
// moves the whole group sideways; the two-player HUD passes -450 to bring it to the left side.
void layoutLapDigits(HudCallList& list, const sim::HudFacts& facts, const Facts& f, std::int32_t lapTotal,
                     std::int32_t offset) {
    std::int32_t d = 0;
    std::int32_t t = 0;
    if (f.raceKind == 2) {
        // Race kind 2 counts to a fixed 3, so lap 0 shows as 1 and lap 4 as 3, whatever lapTotal
        // says.
        d = std::clamp(static_cast<std::int32_t>(facts.carLap), 1, 3);
        t = 3;
    } else {
        d = facts.event1A;
        t = lapTotal;
    }
    const std::int32_t dTens = f.raceKind == 2 ? 0 : (d / 10) % 10;
    const std::int32_t dUnits = d % 10;
    const std::int32_t tTens = f.raceKind == 2 ? 0 : (t / 10) % 10;
    const std::int32_t tUnits = t % 10;
    // Pass 0 lays the coloured glyphs and pass 1 repeats them as a shadow 6 units right and down,
    // so a change of position must be made from X and Y to move both.
    for (std::int32_t pass = 0; pass < 2; ++pass) {
        const std::int32_t X = offset + 486 + 6 * pass;
        const std::int32_t Y = f.Y + 6 * pass;
        const HudColour colour = pass == 0 ? code(235) : kShadow;
        sprite(list, 240, X + 69, Y + 58, 10, 0, colour);
        std::int32_t unitsX = X;
        if (dTens != 0) {
            // The tens sit 10 units closer to a units digit of 1, and the units then shift right
            // by 5. With offset 0, lap 12 of 25 has its digits at x 440 and 491 and the total's at
            // 567 and 581.
            sprite(list, 238, dUnits == 1 ? X - 36 : X - 46, Y + 24, dTens, 0, colour);
            unitsX = X + 5;
        }
        digit(list, 238, unitsX, Y + 24, dUnits, colour);
        std::int32_t totalX = X + 92;
        if (tTens != 0) {
            sprite(list, 240, X + 81, Y + 58, tTens, 0, colour);
            totalX = tUnits == 1 ? X + 92 : X + 95;
        }
        sprite(list, 240, totalX, Y + 58, tUnits, 0, colour);
    }
}

// Offsets of the eleven cells lapRowCells fills. Only the first three differ between the tables,
// because row 1 can hold hours there while the lap rows hold a lap number; the last eight agree,
// so the times have the same spacing in every row.
constexpr std::array<std::int32_t, 11> kRowOneDx = {-32, -16, -6, 10, 26, 31, 47, 62, 73, 89, 105};
constexpr std::array<std::int32_t, 11> kRowDx = {-36, -20, -4, 10, 26, 31, 47, 62, 73, 89, 105};

// Rows 0 to 2 belong to the left side and rows 3 onwards are the lap list on the right. The anchor
// is left at whichever side came last, so callers must set it again: with no lap rows it ends on
// the left.
void layoutLapRows(HudCallList& list, const sim::HudFacts& facts, const Facts& f) {
    for (std::int32_t i = 0; i < f.lapRows + 3; ++i) {
        list.anchor = i < 3 ? kAnchorLeft : kAnchorRight;
        if (i == 2) {
            const std::int32_t extra = facts.event2Words[1];
            // -1 means there is no such value; layoutHud makes the same test before it adds the
            // frame around this row.
            if (extra == -1) continue;
            // Only whole seconds are shown, at most two digits: 47250 ms draws 4 and 7, and 5300
            // ms draws a lone 5.
            const std::int32_t v = (extra / 1000) % 100;
            if (v / 10 != 0) sprite(list, 241, 71, 186, v / 10, 0, code(235));
            sprite(list, 241, 87, 186, v % 10, 0, code(235));
            continue;
        }
        const LapRowCells row = lapRowCells(facts, i);
        const std::int32_t x0 = i < 3 ? 40 : 506;
        const std::int32_t y0 = i == 0 ? 114 : i == 1 ? 150 : 20 * (i + 2);
        const auto& dx = i == 1 ? kRowOneDx : kRowDx;
        for (std::size_t j = 0; j < 11; ++j) {
            HudColour colour = row.best ? code(234) : code(235);
            // The lap number keeps its own colour even on the best lap, where only the time takes
            // code 234.
            if (i >= 3 && j < 3) colour = code(232);
            sprite(list, 241, x0 + dx[j], y0, row.cells[j], 0, colour);
        }
    }
}

// The last field of these map calls starts at 2, as layoutHud uses 0 and 1 for its own. A single
// rival takes the colour that listMarkerArg picks; several take colours in a fixed order, so three
// rivals get codes 212, 209 and 211. Beyond four, the rest are not drawn.
void layoutRivalMarkers(HudCallList& list, const sim::HudFacts& facts) {
    const auto count = static_cast<std::int32_t>(facts.listMarkerCount);
    if (count == 1) {
        list.add(MapCall{0, code(209 + facts.listMarkerArg), 2});
        return;
    }
    constexpr std::array<std::uint32_t, 4> kOrder = {3, 0, 2, 1};
    for (std::int32_t k = 0; k < count && k < 4; ++k) {
        list.add(MapCall{0, code(209 + kOrder[static_cast<std::size_t>(k)]), k + 2});
    }
}

// Shows the clock as minutes and seconds at 60 counts a second, and leaves the anchor on the
// right.
void layoutRaceClock(HudCallList& list, const sim::HudFacts& facts, const Facts& f) {
    const auto c = static_cast<std::int64_t>(static_cast<std::int32_t>(facts.hubWord600));
    std::int32_t m1 = 0;
    std::int32_t m0 = 0;
    std::int32_t s1 = 0;
    std::int32_t s0 = 0;
    bool tens = true;
    if (c > 0) {
        // Adding 60 keeps the display from reaching zero while counts remain: 1 to 59 show one
        // second, and 60 shows two. At 0 or below every digit is 0 and the tens of minutes appear;
        // while running they are hidden until needed.
        const std::int64_t t = c + 60;
        m1 = static_cast<std::int32_t>((t / 36000) % 6);
        m0 = static_cast<std::int32_t>((t / 3600) % 10);
        s1 = static_cast<std::int32_t>((t / 600) % 6);
        s0 = static_cast<std::int32_t>((t / 60) % 10);
        tens = m1 != 0;
    }
    list.anchor = kAnchorRight;
    sprite(list, 249, 488, f.Y - 118, 0, 0, code(232));
    const std::int32_t y = f.Y + 69;
    if (tens) sprite(list, 241, 538, y, m1, 0, code(235));
    sprite(list, 241, 554, y, m0, 0, code(235));
    sprite(list, 241, 570, y, 10, 0, code(235));
    sprite(list, 241, 578, y, s1, 0, code(235));
    sprite(list, 241, 594, y, s0, 0, code(235));
    list.add(TabBoxCall{640, f.Y + 50});
    mark(list, 3);
}

// Lays one player's half; the sprites and boxes take their height from Y. Each anchor set here
// holds for the calls after it, and layoutRaceClock sets its own, so moving a block means moving
// its anchor too.
void layoutTwoPlayer(HudCallList& list, const sim::HudFacts& facts, const Facts& f, std::int32_t lapTotal,
                     const HudLayoutArt& art) {
    const std::int32_t Y = f.Y;
    list.anchor = kAnchorStretch;
    for (std::int32_t y = 223; y <= 226; ++y) list.add(LineCall{0, y, 640, code(246)});
    layoutRaceClock(list, facts, f);
    list.anchor = kAnchorRight;
    list.add(GaugeCall{f.player});
    layoutSpeedPanel(list, facts, f, art);
    list.anchor = kAnchorLeft;
    list.add(MapCall{f.player, code(226), 0});
    sprite(list, 237, 0, Y + 114, 0, 0, code(235));
    sprite(list, 237, 8, Y + 120, 0, 0, kShadow);
    mark(list, 2);
    layoutLapDigits(list, facts, f, lapTotal, -450);
    sprite(list, 242, -450, Y, 0, 0, code(234));
    list.add(StripBoxCall{f.player});
    list.anchor = kAnchorRight;
    const auto count = static_cast<std::int32_t>(facts.laps);
    // A car past its last lap stays on the total: lap 4 of 3 shows 3.
    const std::int32_t n = std::min(static_cast<std::int32_t>(facts.carLap), count);
    if (n / 10 == 1) {
        sprite(list, 241, 522, Y + 28, 1, 0, code(235));
        sprite(list, 241, 534, Y + 28, 0, 0, code(235));
    } else {
        // Lap 0, before the first is counted, shows as 1, as in lapRowCells.
        sprite(list, 241, 534, Y + 28, n == 0 ? 1 : n % 10, 0, code(235));
    }
    if (count >= 10 && count <= 19) sprite(list, 241, 582, Y + 28, 1, 0, code(235));
    sprite(list, 241, 594, Y + 28, count % 10, 0, code(235));
    sprite(list, 245, 0, Y, 0, 0, code(232));
    mark(list, 3);
    list.add(TextCall{18, 560, Y + 28, HudText::view("/"), code(235)});
    mark(list, 4);
    list.add(TabBoxCall{640, Y + 10});
    mark(list, 3);
}

// Lowers an opacity without letting the unsigned result run below 0.
std::uint32_t alphaLess(std::uint32_t cap, std::int32_t x) { return subtractFloor(cap, x); }

// The three layers of a posed text at base x.
void posedLayers(HudCallList& list, const HudLayoutArt& art, PosedTextCall call, float x, std::int64_t phase,
                 std::int64_t r, std::int64_t h, std::int64_t e) {
    struct Layer {
        float dx;
        float y;
        std::uint32_t code;
        std::uint32_t cap;
        std::int32_t peak;
    };
    constexpr std::array<Layer, 3> kLayers = {Layer{0.0f, 220.0f, 111, 128, 127}, Layer{2.0f, 222.0f, 110, 128, 127},
                                              Layer{8.0f, 226.0f, 109, 38, 38}};
    for (const Layer& layer : kLayers) {
        call.x = x + layer.dx;
        call.y = layer.y;
        // The fade is what the envelope lacks of its peak, taken off the cap. At full envelope the
        // first copy has 128; at 27 it loses 100 and has 28; at 0 it keeps 1, while the third copy
        // reaches 0.
        const std::int32_t faded =
            consoleWord(static_cast<float>(layer.peak) - hudEnvelope(art.ramp, phase, r, h, e, layer.peak));
        call.colour = code(layer.code, alphaLess(layer.cap, faded));
        list.add(call);
    }
}

} // namespace

// Turns one time in milliseconds into eleven cells: three for a prefix, then minutes, a mark, two
// of seconds, a mark and three of milliseconds. Rows 0 and 1 are the left-hand times and rows 3
// onwards the laps. Row 2 is laid by layoutLapRows itself and is not meant to come here.
LapRowCells lapRowCells(const sim::HudFacts& facts, std::int32_t row) {
    LapRowCells out;
    auto& c = out.cells;
    const auto raceKind = static_cast<std::int32_t>(facts.mode);
    std::int64_t time = 0;
    if (row == 0) {
        time = static_cast<std::int32_t>(facts.hubWord576);
    } else if (row == 1) {
        time = facts.event2Words[0];
    } else {
        // Row 3 reads word 2 and row 7 word 6, the furthest layoutHud permits through its limit of
        // five lap rows.
        time = facts.event2Words[static_cast<std::size_t>(2 + (row - 3))];
    }
    if (row < 3) {
        c[0] = c[1] = c[2] = 20;
        // In race kind 4 this row has room for hours: 3725000 ms puts 1 and 0 round cell 13, then
        // 2 minutes and 05 seconds follow. Elsewhere the prefix stays at cell 20.
        if (row == 1 && raceKind == 4) {
            if (time < 1) {
                c[0] = 12;
                c[1] = 13;
                c[2] = 12;
            } else {
                c[0] = static_cast<std::int32_t>(time / 3600000);
                c[1] = 13;
                c[2] = static_cast<std::int32_t>((time / 600000) % 6);
            }
        }
    } else {
        const auto r = static_cast<std::int64_t>(static_cast<std::int32_t>(facts.lapsShown));
        const auto lapNow = static_cast<std::int64_t>(static_cast<std::int32_t>(facts.carLap));
        const std::int64_t p = lapNow == 0 ? 1 : lapNow;
        const auto q = static_cast<std::int64_t>(static_cast<std::int32_t>(facts.laps));
        // `first` ends up as the lap number of the bottom row. Up to five laps, the rows number
        // from 1. In a longer race the list scrolls so the current lap is at the bottom, never
        // past the last: with 5 rows on lap 7 of 10, rows 3 to 7 show laps 3 to 7.
        const std::int64_t first = q <= 5 ? r : std::min(std::max(r, p), q);
        const std::int64_t n = row - 2 + first - r;
        c[0] = n / 10 == 0 ? 20 : static_cast<std::int32_t>(n / 10);
        c[1] = static_cast<std::int32_t>(n % 10);
        c[2] = 13;
        // The best lap is found by comparing times with the value row 0 shows, so laps with equal
        // times are all marked.
        out.best = time == static_cast<std::int32_t>(facts.hubWord576);
    }
    c[4] = 10;
    c[7] = 11;
    if (time >= 1) {
        // Only the last digit of the minutes fits here, so 12 minutes shows as 2 unless the prefix
        // carries the tens.
        c[3] = static_cast<std::int32_t>((time / 60000) % 10);
        const std::int64_t seconds = (time / 1000) % 60;
        c[5] = static_cast<std::int32_t>(seconds / 10);
        c[6] = static_cast<std::int32_t>(seconds % 10);
        const std::int64_t ms = time % 1000;
        c[8] = static_cast<std::int32_t>(ms / 100);
        c[9] = static_cast<std::int32_t>((ms / 10) % 10);
        c[10] = static_cast<std::int32_t>(ms % 10);
    } else {
        // A time of 0 or less fills each digit place with cell 12, and the two marks remain.
        c[3] = c[5] = c[6] = c[8] = c[9] = c[10] = 12;
    }
    return out;
}

// Lays the count of 3, 2, 1 up to tick 209 and the start text from tick 210, with a ring of
// segments behind the same clock. A count of 0 or less adds nothing.
void layoutCountdown(HudCallList& list, const sim::HudFacts& facts, const HudLayoutArt& art) {
    const auto t = static_cast<std::int64_t>(static_cast<std::int32_t>(facts.startCount));
    if (t <= 0) return;
    list.anchor = kAnchorCentre;
    if (t < 210) {
        const std::int64_t s = t - 45;
        const std::int64_t phase = s % 60;
        // 51 is the character '3'. The digits change at ticks 105 and 165. Before tick 45 the
        // phase is negative, so the envelope is 0 and the '3' is listed with almost no opacity.
        const char digitChar = static_cast<char>(51 - s / 60);
        PosedTextCall call;
        call.scale = art.digitScale();
        call.tilt = (hudCurve(art.ramp, phase, 20, 10) - 10.0f) * art.digitAngleFactor();
        call.turn = hudCurve(art.ramp, phase, 20, 90) * art.digitAngleFactor() - art.digitAngleOffset();
        call.italic = 1;
        call.centred = 0;
        call.text = HudText::copy({&digitChar, 1});
        // Each digit rises for 20 ticks, holds until 30 and is gone at 47, which leaves a gap
        // before the next. The '1' starts 4 units further left than the others.
        posedLayers(list, art, call, digitChar == '1' ? 310.0f : 314.0f, phase, 20, 30, 47);
    } else {
        const std::int64_t u = t - 210;
        PosedTextCall call;
        // The text grows in over the first 25 ticks; the curve on t - 270 is 0 until then and
        // makes it swell again near the end of its fade, which runs from tick 245 to 282.
        call.scale = (hudCurve(art.ramp, t - 270, 12, 10) + hudCurve(art.ramp, u, 25, 10)) * art.startScale();
        call.tilt = hudCurve(art.ramp, t - 267, 12, 60) * art.startTilt();
        call.turn = 0.0f;
        call.italic = 0;
        call.centred = 1;
        call.text = HudText::view(art.startText);
        posedLayers(list, art, call, art.startX(), u, 25, 35, 72);
    }
    // The ring of 25 segments.
    ArcCall arc;
    if (t <= 170) {
        // The ring restarts every 60 ticks from tick 10, and before that p is negative and draws
        // nothing. Segment k shows at half strength when p is 2k + 1 and in full from the next
        // tick: at p 5, segments 0 and 1 are full, 2 is half and the rest are skipped. From p 56
        // the complete ring fades over four ticks.
        const std::int64_t p = (t - 10) % 60;
        arc.radius = 80;
        for (std::int32_t k = 0; k < 25; ++k) {
            const std::int64_t n = p - 2 * k;
            std::uint32_t a0 = 38;
            std::uint32_t a1 = 128;
            if (p >= 56) {
                a0 = alphaLess(38, consoleWord(hudCurve(art.ramp, p - 55, 4, 38)));
                a1 = alphaLess(128, consoleWord(hudCurve(art.ramp, p - 55, 4, 127)));
            } else if (n == 1) {
                a0 = 19;
                a1 = 64;
            } else if (n <= 0) {
                continue;
            }
            arc.value = k;
            arc.colours = {code(109, a0), code(110, a1), code(111, a1)};
            list.add(arc);
        }
        return;
    }
    // After tick 170 all 25 segments are drawn together. They fade from tick 190 to 230, and from
    // 210 the radius shrinks too, because a curve with a negative time is 0.
    arc.radius = consoleWord(80.0f - hudCurve(art.ramp, t - 210, 20, 80));
    const std::uint32_t a0 = alphaLess(38, consoleWord(hudCurve(art.ramp, t - 190, 40, 38)));
    const std::uint32_t a1 = alphaLess(128, consoleWord(hudCurve(art.ramp, t - 190, 40, 127)));
    arc.colours = {code(109, a0), code(110, a1), code(111, a1)};
    for (std::int32_t k = 0; k < 25; ++k) {
        arc.value = k;
        list.add(arc);
    }
}

void layoutBanner(HudCallList& list, const sim::HudFacts& facts, const HudLayoutArt& art) {
    const std::int64_t t = facts.lastEventCounter;
    if (t < 0) return;
    list.anchor = kAnchorCentre;
    const HudText text = HudText::view(art.labels[7]);
    if (t < 30) {
        // Three copies slide together while they brighten: at tick 10 they stand at x 60, 80 and
        // 100, and by tick 30 they have met at 80, where a single full copy takes over.
        const auto k = static_cast<std::int32_t>(30 - t);
        const auto middle = static_cast<std::uint32_t>(hudAlphaOf(hudEnvelope(art.ramp, t, 30, 90, 120, 96)));
        const auto outer = static_cast<std::uint32_t>(hudAlphaOf(hudEnvelope(art.ramp, t, 30, 90, 120, 48)));
        list.add(MeshTextCall{0, 80 - k, 246, text, code(227, outer)});
        list.add(MeshTextCall{0, 80, 246, text, code(227, middle)});
        list.add(MeshTextCall{0, 80 + k, 246, text, code(227, outer)});
    } else if (t < 60) {
        list.add(MeshTextCall{2, 80, 246, text, code(227, 128)});
    } else {
        const auto alpha = static_cast<std::uint32_t>(hudAlphaOf(hudEnvelope(art.ramp, t, 30, 90, 120, 127)));
        list.add(MeshTextCall{1, 80, 246, text, code(227, alpha)});
    }
    const float a = hudEnvelope(art.ramp, t, 32, 80, 112, 127);
    // The lines grow from opposite edges and draw back again: a width of 160 covers 0 to 160 above
    // and 480 to 640 below. Their opacity has its own timing and is gone at tick 112, before the
    // width is. The anchor changes only when there is a line to add.
    const std::int32_t w = consoleWord(hudEnvelope(art.ramp, t, 30, 90, 120, 640));
    if (w > 0) {
        list.anchor = kAnchorStretch;
        const auto alpha = static_cast<std::uint32_t>(consoleWord(a));
        list.add(LineCall{0, 252, w, code(227, alpha)});
        list.add(LineCall{640 - w, 256, w, code(227, alpha)});
    }
}

// Compares a split time with the stored one: caption, new split, gain, a rule and the stored time.
// It shows for 240 ticks once the shared opening of 120 ticks in layoutEndMessage is over.
void hudTimeRows(HudCallList& list, const sim::HudFacts& facts, const HudLayoutArt& art) {
    const std::int64_t e = std::int64_t{facts.event4Words[2]} - 120;
    if (e < 0 || e >= 240) return;
    const auto a = static_cast<std::uint32_t>(hudAlphaOf(hudEnvelope(art.ramp, e, 30, 210, 240, 127)));
    if (a == 0) return;
    // The split index and the gain in 64 bits: no sum of two words can wrap.
    const std::int64_t r = (static_cast<std::int64_t>(static_cast<std::int32_t>(facts.carWord91)) + 2) % 3;
    const std::int64_t k = r < 0 ? r + 3 : r;
    const auto p = static_cast<std::int64_t>(static_cast<std::int32_t>(facts.hubWords580[static_cast<std::size_t>(k)]));
    const std::int64_t n = facts.event4Words[1];
    list.anchor = kAnchorLeft;
    list.add(TextCall{15, 86, 376, HudText::view(art.labels[1]), code(236, a)});
    std::array<char, 8> prefix{};
    prefix[0] = 'S';
    char* end = std::to_chars(prefix.data() + 1, prefix.data() + 5, r + 1).ptr;
    *end++ = ' ';
    *end++ = ':';
    list.add(TextCall{16, 40, 395, formatRaceTime({prefix.data(), static_cast<std::size_t>(end - prefix.data())}, n),
                      code(235, a)});
    // A later time than the stored one gets '+', and so does an equal one. A difference of -61234
    // ms reads -1'01"234.
    const std::int64_t d = n - p;
    const std::int64_t magnitude = d < 0 ? -d : d;
    std::array<char, 48> gain{};
    char* g = gain.data();
    *g++ = d >= 0 ? '+' : '-';
    // The limit of 32 leaves room in the 48 characters for the seven that follow the minutes.
    g = std::to_chars(g, gain.data() + 32, magnitude / 60000).ptr;
    *g++ = '\'';
    const std::int64_t seconds = (magnitude / 1000) % 60;
    *g++ = static_cast<char>('0' + seconds / 10);
    *g++ = static_cast<char>('0' + seconds % 10);
    *g++ = '"';
    const std::int64_t ms = magnitude % 1000;
    *g++ = static_cast<char>('0' + ms / 100);
    *g++ = static_cast<char>('0' + (ms / 10) % 10);
    *g++ = static_cast<char>('0' + ms % 10);
    list.add(
        TextCall{15, 220, 397, HudText::copy({gain.data(), static_cast<std::size_t>(g - gain.data())}), code(234, a)});
    list.add(LineCall{20, 408, 290, code(228, a)});
    list.add(TextCall{16, 40, 414, formatRaceTime("F  :", p), code(232, a)});
    hudShadeBand(list, consoleWord(hudEnvelope(art.ramp, e, 30, 210, 240, 64)));
}

// Picks the message by its kind and then adds what several kinds share. A `break` in a case leaves
// only the switch, so the shared opening and the extra message below are still considered when a
// message has nothing to show.
void layoutEndMessage(HudCallList& list, const sim::HudFacts& facts, const HudLayoutArt& art) {
    list.anchor = kAnchorLeft;
    const std::int32_t kind = facts.event4Words[0];
    const std::int64_t ticks = facts.event4Words[2];
    switch (kind) {
        case 0:
        case 1:
            // hudTimeGap answers false until tick 120, which keeps the shade away during the
            // opening.
            if (hudTimeGap(list, facts, art)) hudShadeBand(list, consoleWord(hudRowFade(art.ramp, ticks)));
            break;
        case 2:
            formatLapSeconds(list, facts, art);
            break;
        case 3:
            hudTimeRows(list, facts, art);
            break;
        case 4: {
            const std::int64_t e = ticks - 120;
            if (e < 0 || e >= 240) break;
            const auto a = static_cast<std::uint32_t>(hudAlphaOf(hudEnvelope(art.ramp, e, 30, 210, 240, 127)));
            if (a == 0) break;
            list.add(TextCall{16, 65, 376, HudText::view(art.labels[0]), code(236, a)});
            list.add(LineCall{26, 391, 254, code(232, a)});
            sprite(list, 273, 164, 398, art.cellColumnWord, 0, code(235, a));
            hudShadeBand(list, consoleWord(hudEnvelope(art.ramp, e, 30, 210, 240, 64)));
            break;
        }
        default:
            break;
    }
    list.anchor = kAnchorLeft;
    // Kind 2 has no opening, as formatLapSeconds draws from its first tick.
    if ((kind == 0 || kind == 1 || kind == 3 || kind == 4) && ticks >= 0 && ticks <= 119) {
        const float b = hudEnvelope(art.ramp, ticks, 30, 90, 120, 127);
        // A short pulse with no hold, up for 20 ticks and down for 20, laid over the sprite's
        // slower fade. The sum must fit the top byte, which it does while the ramp stays within
        // 200, since each part is then at most 127.
        const float g = hudEnvelope(art.ramp, ticks, 20, 20, 40, 127);
        // The text and its line come in 40 ticks after the sprite, hold from tick 70 to 90 and are
        // gone at 120, when the message itself begins.
        const float c = hudEnvelope(art.ramp, ticks - 40, 30, 50, 80, 127);
        const auto top = [](std::int32_t v) { return static_cast<std::uint32_t>(v) << 24; };
        sprite(list, 253, 24, 402, 3, 0, directColour(top(consoleWord(g + b)) | 0x404040u));
        list.add(TextCall{16, 54, 409, HudText::view(kind == 4 ? art.labels[4] : art.labels[5]),
                          directColour(top(consoleWord(c)) | 0x696B6Eu)});
        list.add(LineCall{50, 425, kind == 4 ? 215 : 324, directColour(top(hudAlphaOf(c)) | 0x040F5Eu)});
    }
    // This comes last because hudBanner changes the anchor and does not put it back.
    if (facts.event6Word >= 0) hudBanner(list, facts, art);
}

// Rebuilds the whole list for one view. It is cleared first and the facts are checked before
// anything is added, so a failure leaves it empty. Race kind 6 takes the two-player path and
// returns from it; the others run through the one-player parts, each of which relies on the anchor
// set just before it.
core::Outcome<core::Done> layoutHud(HudCallList& list, const sim::HudFacts& facts, std::int32_t lapTotal,
                                    const HudLayoutArt& art) {
    using Result = core::Outcome<core::Done>;
    list.clear();
    const Facts f(facts);
    if (f.raceKind == 6) {
        if (f.hudKind != 27) {
            return Result::failure("the two-player race has the HUD kind " + std::to_string(f.hudKind) + ", not 27");
        }
        if (facts.viewIndex >= 2) return Result::failure("a two-player HUD of the player " + std::to_string(f.player));
        layoutCountdown(list, facts, art);
        layoutTwoPlayer(list, facts, f, lapTotal, art);
        return core::Done{};
    }
    if (facts.kind > 26) {
        return Result::failure("the one-player HUD of the kind " + std::to_string(f.hudKind) + ", outside 0 to 26");
    }
    // Keeps lapRowCells within the words it reads, as the sixth row would ask for one more.
    if (facts.lapsShown > 5) return Result::failure("a lap row count outside 0 to 5");

    layoutCountdown(list, facts, art);
    layoutBanner(list, facts, art);
    list.anchor = kAnchorRight;
    // Kind 19 needs this sprite and its marks ahead of the gauge; layoutSpeedPanel leaves the
    // sprite out in return.
    if (f.hudKind == 19) {
        sprite(list, f.A + 1, 0, 0, 0, 0, kWhite);
        litMarks(list, f);
    }
    list.add(GaugeCall{f.player});
    layoutSpeedPanel(list, facts, f, art);
    // Race kind 3 has the speed panel but no map, laps or end message.
    if (f.raceKind == 3) return core::Done{};

    list.anchor = kAnchorLeft;
    list.add(MapCall{0, code(226), 0});
    if (f.raceKind == 0 || f.raceKind == 5) list.add(MapCall{0, code(208), 1});
    if (f.raceKind == 1) layoutRivalMarkers(list, facts);
    sprite(list, 237, 0, 0, 0, 0, code(235));
    sprite(list, 237, 8, 6, 0, 0, kShadow);
    mark(list, 2);

    list.anchor = kAnchorRight;
    layoutLapDigits(list, facts, f, lapTotal, 0);
    layoutLapRows(list, facts, f);

    // layoutLapRows may have ended on the left anchor, which happens when there are no lap rows.
    list.anchor = kAnchorRight;
    sprite(list, f.raceKind == 2 ? 243 : 242, 0, 0, 0, 0, code(234));
    list.add(StripBoxCall{0});
    sprite(list, 244, 0, 0, 0, 0, code(232));
    list.add(BarBoxCall{454, 78});

    list.anchor = kAnchorLeft;
    sprite(list, 246, 0, 0, 0, 0, code(232));
    list.add(TabBoxCall{0, 96});
    sprite(list, 248, 0, 0, 0, 0, code(232));
    list.add(TabBoxCall{0, 132});
    // The frame appears under the same condition as the digits layoutLapRows put in it.
    if (facts.event2Words[1] != -1) {
        sprite(list, 249, 0, 0, 0, 0, code(232));
        sprite(list, 254, 120, 184, 0, 0, code(235));
        list.add(TabBoxCall{0, 168});
    }

    list.anchor = kAnchorRight;
    for (std::int32_t k = 0; k < f.lapRows; ++k) list.add(RowBoxCall{464, 97 + 20 * k});
    mark(list, 3);
    layoutEndMessage(list, facts, art);
    return core::Done{};
}

} // namespace varnel::render
