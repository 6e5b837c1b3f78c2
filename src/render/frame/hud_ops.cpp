// The HUD's shared operations: the ramp curve and its envelope, the console
// alphas, the race-time text, the race-end messages of kinds 0 to 2, the
// shade band and the extra message.
#include "render/frame/hud.hpp"

#include "core/maths.hpp"

#include <array>
#include <charconv>
#include <cstdlib>

namespace varnel::render {

namespace {

using core::consoleWord;

// Keeps the low 32 bits of a 64-bit product, so a large scale wraps instead of overflowing.
std::int32_t hudWrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Appends the decimal digits of v (not negative) to the buffer.
char* putNumber(char* out, char* end, std::int64_t v) { return std::to_chars(out, end, v).ptr; }
// Writes exactly `count` digits from the right, padding with zeros and dropping higher ones: 7 in
// three digits is 007. v must not be negative, or the remainders would give characters below '0'.
char* putDigits(char* out, std::int64_t v, int count) {
    for (int k = count - 1; k >= 0; --k) {
        out[k] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    return out + count;
}

HudColour hudColourCode(std::uint32_t c, std::uint32_t alpha) { return colourCode(c, alpha); }

} // namespace

// Reads the ramp at time t, stretched over `duration`, where an entry of 200 stands for the full
// scale. Before 0 the result is 0, and from `duration` on it is the last entry; that test also
// returns before a duration of 0 could be divided by.
float hudCurve(const RampTable& curve, std::int64_t t, std::int64_t duration, std::int32_t scale) {
    if (t < 0) return 0.0f;
    if (t >= duration) return static_cast<float>(hudWrap32(std::int64_t{curve[19]} * scale)) / 200.0f;
    // The ramp has 19 steps between entries 0 and 19, and f is the way to the next entry in
    // hundredths. At t 5 of 20, x is 4.75, so the result mixes 25 parts of entry 4 with 75 of
    // entry 5. The divisor 20000 is those 100 parts times 200.
    const float x = static_cast<float>(t) * 19.0f / static_cast<float>(duration);
    const std::int32_t i = consoleWord(x);
    const std::int32_t f = -100 * i - consoleWord(-100.0f * x);
    if (f == 0) return static_cast<float>(hudWrap32(std::int64_t{curve[i]} * scale)) / 200.0f;
    const std::int64_t mix = std::int64_t{f} * curve[i + 1] + std::int64_t{100 - f} * curve[i];
    return static_cast<float>(hudWrap32(hudWrap32(mix) * std::int64_t{scale})) / 20000.0f;
}

// Rises along the ramp, holds at `scale` and falls by reading the ramp backwards. With 30, 210 and
// 240, time 225 gives the same value as time 15. The three times must not decrease; equal rise and
// holdEnd simply leave out the hold.
float hudEnvelope(const RampTable& curve, std::int64_t t, std::int64_t rise, std::int64_t holdEnd, std::int64_t end,
                  std::int32_t scale) {
    if (t < 0 || t >= end) return 0.0f;
    if (t < rise) return hudCurve(curve, t, rise, scale);
    if (t < holdEnd) return static_cast<float>(scale);
    return hudCurve(curve, end - t, end - holdEnd, scale);
}

// The shade's fade for kinds 0 and 1: ticks 120 to 359, with the timing hudTimeRows uses for its
// own band.
float hudRowFade(const RampTable& curve, std::int64_t t) {
    if (t < 120 || t - 120 >= 240) return 0.0f;
    return hudEnvelope(curve, t - 120, 30, 210, 240, 64);
}

// Maps a curve value of 0 to 127 onto the opacities 1 to 128: 127 gives 128, 96 gives 97 and 0
// gives 1. A faded-out item therefore keeps an opacity of 1, not 0.
std::int32_t hudAlphaOf(float value) {
    const std::int32_t a = consoleWord(127.0f - value);
    if (a <= 0) return 128;
    if (a > 128) return 0;
    return 128 - a;
}

// 128 less 100 is 28 and 38 less 100 is 0. A b of 0 or below changes nothing, so an opacity is
// never raised.
std::uint32_t subtractFloor(std::uint32_t a, std::int32_t b) {
    if (b <= 0) return a;
    const auto u = static_cast<std::uint32_t>(b);
    return a >= u ? a - u : 0;
}

// Writes the prefix, minutes, seconds and milliseconds with a byte of 7 around each part; 83456 ms
// reads 1'23"456. The sign is dropped, and taking it off in unsigned arithmetic holds for the
// smallest value too.
HudText formatRaceTime(std::string_view prefix, std::int64_t milliseconds) {
    const std::uint64_t v =
        milliseconds < 0 ? 0 - static_cast<std::uint64_t>(milliseconds) : static_cast<std::uint64_t>(milliseconds);
    std::array<char, 96> buffer{};
    char* p = buffer.data();
    char* const end = buffer.data() + buffer.size();
    *p++ = 7;
    // The prefix is cut at 16 characters, which bounds the text well within the buffer.
    for (const char c : prefix.substr(0, 16)) *p++ = c;
    p = std::to_chars(p, end, v / 60000).ptr;
    *p++ = 7;
    *p++ = '\'';
    *p++ = 7;
    p = putDigits(p, static_cast<std::int64_t>((v / 1000) % 60), 2);
    *p++ = 7;
    *p++ = '"';
    *p++ = 7;
    p = putDigits(p, static_cast<std::int64_t>(v % 1000), 3);
    *p++ = 7;
    return HudText::copy({buffer.data(), static_cast<std::size_t>(p - buffer.data())});
}

void hudShadeBand(HudCallList& list, std::int32_t opacity) {
    // The opacity becomes the top byte, so it must be 0 to 255; the callers here ask for a peak of
    // 64.
    list.add(PanelCall{directColour((static_cast<std::uint32_t>(opacity) << 24) + 0x606060u, 128)});
}

// The message of kind 2. It fades in over 30 ticks and has no fade-out of its own, so it stays for
// as long as the kind is set.
void formatLapSeconds(HudCallList& list, const sim::HudFacts& facts, const HudLayoutArt& art) {
    const std::int64_t t = facts.event4Words[2];
    const std::int64_t ms = facts.event4Words[1];
    const auto a = static_cast<std::uint32_t>(hudAlphaOf(hudCurve(art.ramp, t, 30, 127)));
    list.add(TextCall{16, 86, 372, HudText::view(art.labels[2]), hudColourCode(234, a)});
    list.add(LineCall{60, 386, 164, hudColourCode(236, a)});
    list.add(TextCall{15, 38, 395, HudText::view(art.labels[3]), hudColourCode(234, a)});
    std::array<char, 48> buffer{};
    char* p = buffer.data();
    char* const end = buffer.data() + buffer.size();
    // The seconds within the minute; whole minutes are left out, so 83456 ms shows 23"456.
    const std::int64_t seconds = ms / 1000 - (ms / 60000) * 60;
    if (seconds < 0) *p++ = '-';
    p = putNumber(p, end, std::llabs(seconds));
    *p++ = '"';
    const std::int64_t rest = ms % 1000;
    if (rest < 0) *p++ = '-';
    p = putDigits(p, std::llabs(rest), 3);
    list.add(TextCall{16, 224, 414, HudText::copy({buffer.data(), static_cast<std::size_t>(p - buffer.data())}),
                      hudColourCode(232, a)});
    hudShadeBand(list, consoleWord(hudCurve(art.ramp, t, 30, 64)));
}

// The extra message: three copies meet in the first 30 ticks, then one steady copy stays with a
// glow that drifts off it. Unlike layoutBanner it does not fade out, and it leaves the anchor on
// kAnchorStretch.
void hudBanner(HudCallList& list, const sim::HudFacts& facts, const HudLayoutArt& art) {
    const std::int64_t t = facts.event6Word;
    const HudText text = HudText::view(art.labels[8]);
    list.anchor = kAnchorCentre;
    if (t >= 30) {
        list.add(MeshTextCall{4, 100, 246, text, hudColourCode(224, 128)});
        // The glow moves up to 6 units right and 2 down as it brightens, over the 30 ticks after
        // the copies have met.
        const std::int32_t dx = consoleWord(hudCurve(art.ramp, t - 30, 30, 6));
        const std::int32_t dy = consoleWord(hudCurve(art.ramp, t - 30, 30, 2));
        const auto glow = static_cast<std::uint32_t>(hudAlphaOf(hudCurve(art.ramp, t - 30, 30, 64)));
        list.add(MeshTextCall{5, 100 + dx, 246 + dy, text, hudColourCode(224, glow)});
    } else {
        const auto middle = static_cast<std::uint32_t>(hudAlphaOf(hudCurve(art.ramp, t, 30, 96)));
        const auto outer = static_cast<std::uint32_t>(hudAlphaOf(hudCurve(art.ramp, t, 30, 48)));
        // The copies stand evenly about x 100: at tick 10 they are at 80, 100 and 120.
        const auto first = static_cast<std::int32_t>(t + 70);
        const auto step = static_cast<std::int32_t>(30 - t);
        list.add(MeshTextCall{3, first, 246, text, hudColourCode(224, outer)});
        list.add(MeshTextCall{3, first + step, 246, text, hudColourCode(224, middle)});
        list.add(MeshTextCall{3, first + 2 * step, 246, text, hudColourCode(224, outer)});
    }
    list.anchor = kAnchorStretch;
    const std::int32_t w = consoleWord(hudCurve(art.ramp, t, 30, 640));
    const auto opacity = static_cast<std::uint32_t>(consoleWord(hudCurve(art.ramp, t, 30, 127)));
    list.add(LineCall{0, 254, w, hudColourCode(224, opacity)});
    list.add(LineCall{640 - w, 258, w, hudColourCode(224, opacity)});
}

namespace {

// The time gap's glyphs: digits 0 to 9, the minutes and seconds marks, the
// two signs and a blank, with their advances.
constexpr std::array<std::int32_t, 15> kGlyphAdvance = {18, 13, 19, 18, 20, 18, 19, 18, 18, 18, 11, 16, 18, 11, 0};

// An envelope of 0 still leaves an opacity of 1, which is why the gap's parts are skipped at 1 or
// below and not just at 0.
std::uint32_t gapOpacity(const RampTable& curve, std::int64_t t, std::int64_t rise, std::int64_t holdEnd,
                         std::int64_t end) {
    return subtractFloor(128, consoleWord(127.0f - hudEnvelope(curve, t, rise, holdEnd, end, 127)));
}

// x arrives in 64 bits because it is worked out from multiples of the tick count.
SpriteCall gapSprite(std::int32_t sprite, std::int64_t x, std::int32_t y, std::int32_t cell, HudColour colour,
                     std::int32_t width = -1) {
    return SpriteCall{sprite, hudWrap32(x), y, cell, 0, colour, width};
}

} // namespace

void hudGapCaption(HudCallList& list, const HudLayoutArt& art, std::uint32_t colour, std::uint32_t opacity) {
    if (opacity <= 1) return;
    // Centres the caption on x 180: a width of 100 starts it at 130.
    list.add(TextCall{15, 180 - art.nameWidth / 2, 412, HudText::view(art.labels[6]), hudColourCode(colour, opacity)});
}

// Lays the time glyph by glyph, each placed by the advance of the one before. The time must not be
// negative, as its digits also index the advance table; hudTimeGap passes the magnitude and gives
// the sign through signKind.
void hudTimeGlyphs(HudCallList& list, std::int32_t signKind, std::int64_t milliseconds, std::uint32_t colour,
                   std::uint32_t opacity) {
    if (opacity <= 1) return;
    const std::int64_t ms = milliseconds;
    const std::int64_t m = ms / 60000;
    const std::int32_t sign = signKind == 0 ? 12 : 13;
    std::array<std::int32_t, 11> glyphs{};
    std::size_t n = 0;
    // Both cases fill the same ten glyphs. Below ten minutes a blank with no advance takes the
    // place of the tens, so the sign still stands at the starting x, 80 instead of 64.
    if (m > 9) {
        glyphs[n++] = sign;
        glyphs[n++] = static_cast<std::int32_t>((m / 10) % 10);
    } else {
        glyphs[n++] = 14;
        glyphs[n++] = sign;
    }
    glyphs[n++] = static_cast<std::int32_t>(m % 10);
    glyphs[n++] = 10;
    const std::int64_t seconds = (ms / 1000) % 60;
    glyphs[n++] = static_cast<std::int32_t>(seconds / 10);
    glyphs[n++] = static_cast<std::int32_t>(seconds % 10);
    glyphs[n++] = 11;
    const std::int64_t rest = ms % 1000;
    glyphs[n++] = static_cast<std::int32_t>(rest / 100);
    glyphs[n++] = static_cast<std::int32_t>((rest / 10) % 10);
    glyphs[n++] = static_cast<std::int32_t>(rest % 10);
    std::int32_t x = m > 9 ? 64 : 80;
    for (std::size_t k = 0; k < n; ++k) {
        list.add(SpriteCall{273, x, 366, glyphs[k], 0, hudColourCode(colour, opacity), -1});
        x += kGlyphAdvance[static_cast<std::size_t>(glyphs[k])];
    }
}

// Animates the gap message from tick 120 and returns whether it has begun, which tells
// layoutEndMessage to add the shade. Kind 1 and kind 0 share the caption, the glyphs and the
// arrow, but have separate movements.
bool hudTimeGap(HudCallList& list, const sim::HudFacts& facts, const HudLayoutArt& art) {
    const std::int64_t T = facts.event4Words[2];
    const std::int32_t kind = facts.event4Words[0];
    if (T <= 119 || (kind != 0 && kind != 1)) return false;
    const std::int64_t time = facts.event4Words[1];
    const std::int64_t gap = time < 0 ? -time : time;
    const RampTable& curve = art.ramp;
    // The cell changes every 4 ticks and swings through 0, 1, 2, 3, 2, 1. At tick 124 it is 1; at
    // tick 136 the count is 4, which folds back to 2.
    std::int64_t phase = T / 4 - (T / 24) * 6;
    if (phase < 0) phase = -phase;
    if (phase >= 4) phase = 6 - phase;
    const auto phaseCell = static_cast<std::int32_t>(phase);
    const std::int32_t phaseBit = phaseCell & 1;
    if (kind == 1) {
        // c moves left by 5 units every 3 ticks, from 280 at tick 120 to 180 at tick 180 and 0 at
        // tick 288. The arrow follows it.
        const std::int64_t c = T < 120 ? 280 : (5 * T - 600) / -3 + 280;
        hudGapCaption(list, art, 235, gapOpacity(curve, T - 120, 30, 210, 240));
        hudTimeGlyphs(list, 1, gap, 236, gapOpacity(curve, T - 180, 30, 150, 180));
        const std::uint32_t arrow = gapOpacity(curve, T - 150, 20, 180, 210);
        if (arrow > 1) list.add(gapSprite(253, c + 4, 384, phaseCell, hudColourCode(237, arrow)));
        const std::int64_t o = T - 156;
        const std::int64_t shift = o < 0 ? 0 : (7 * o) / 4;
        // The hold end falls by one each tick while o climbs by one, so the two meet at tick 335
        // and the fade of 30 takes only 15 ticks. Lowering u by 18 for each sprite cancels their
        // staggered starts, so all four vanish together at tick 350.
        std::int64_t u = 514 - T;
        // A new sprite joins every 18 ticks: at tick 180, o is 24 and two are shown, at x 252 and
        // 282.
        for (std::int32_t i = 0; i < 4 && 18 * i < o; ++i) {
            const std::uint32_t v = gapOpacity(curve, o - 18 * i, 20, u, u + 30);
            const std::int64_t x = 294 + 30 * i - shift;
            if (v > 1) {
                list.add(gapSprite(260, x, 388, 3, hudColourCode(233, v)));
                list.add(gapSprite(260, x, 388, 2, hudColourCode(235, v)));
                list.add(gapSprite(260, x, 388, phaseBit, hudColourCode(220 + static_cast<std::uint32_t>(i), v)));
            }
            u -= 18;
        }
        const std::uint32_t v = gapOpacity(curve, T - 140, 20, 190, 220);
        if (c > 0 && v > 1) {
            // Draws cells 20 units apart as far as c, so the row of ten shortens from the right as
            // c moves: at tick 180 eight remain.
            for (std::int32_t x = 20; x <= 200 && x < c; x += 20) {
                list.add(gapSprite(259, x, 14, 0, directColour((v << 24) | 0x040F5Eu, 128)));
            }
        }
        return true;
    }
    const std::int32_t b = consoleWord(127.0f - hudEnvelope(curve, T - 120, 30, 210, 240, 127));
    // The fade is taken off twice, so the caption goes at double speed: with b at 50 it has 28
    // left, and from 64 it has none.
    hudGapCaption(list, art, 235, subtractFloor(subtractFloor(128, b), b));
    hudTimeGlyphs(list, 0, gap, 236, gapOpacity(curve, T - 150, 30, 180, 210));
    const std::uint32_t arrow = gapOpacity(curve, T - 150, 20, 180, 210);
    // 961 - 3 * T is 250 at tick 237, so the arrow leaves its resting place without a jump and
    // then moves 3 units a tick.
    if (arrow > 1) list.add(gapSprite(253, T < 237 ? 250 : 961 - 3 * T, 384, phaseCell, hudColourCode(237, arrow)));
    // The bar's travel: 5 units every 2 ticks up to tick 206, a rest at 217, then one unit a tick
    // from tick 237, where T - 20 is again 217.
    std::int64_t s = 0;
    if (T >= 207 && T <= 236) {
        s = 217;
    } else if (T >= 237) {
        s = T - 20;
    } else if (T >= 120) {
        s = (5 * T - 600) / 2;
    }
    const std::uint32_t bar = gapOpacity(curve, T - 150, 30, 180, 210);
    if (bar > 1) {
        list.add(gapSprite(260, 254 - s, 386, 4, hudColourCode(235, bar)));
        list.add(gapSprite(260, 254 - s, 386, phaseBit, hudColourCode(233, bar)));
    }
    // The strip's right edge stays at x 175 while it grows to the left: at tick 160, s is 100, so
    // it starts at 112 and is 63 wide. From tick 237 s goes back to 217 to keep the strip still
    // while the bar, already added with the larger s, moves on.
    std::int64_t w = 0;
    if (T >= 237) {
        w = 180;
        s = 217;
    } else if (s >= 38) {
        w = s - 37;
    }
    const std::uint32_t strip = gapOpacity(curve, T - 120, 30, 117, 132);
    if (strip > 1 && w != 0) list.add(gapSprite(258, 212 - s, 12, 0, hudColourCode(234, strip), hudWrap32(w)));
    return true;
}

} // namespace varnel::render
