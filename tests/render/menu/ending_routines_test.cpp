// The ending's routines on the menu layer: the fade, the dividing lines,
// the card lookup with its half-texel margin, the framed box's row, the
// scrolling band's wrap, the band clip, and the routines that need the
// ending section when it is not loaded.

#include "render/menu/ending_routines.hpp"

#include "render/menu/menu_art_set.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::render::menu {
namespace ending_routines_test {

using ui::menu::kit::CallRecord;
using ui::menu::kit::CallTrace;
namespace kinds = ui::menu::kit::kinds;

// The second card takes this reference plus 1 and the backdrop 0x40000009, so a quad's picture
// tells which of the three it came from.
constexpr std::int32_t kCardPicture = 0x40000007;
// The address of the box table's row 0. A call names its row by address, and rows stand 40 bytes
// apart: row 3 is kBoxBase + 120.
constexpr std::uint32_t kBoxBase = 0x304218;

// The first argument is the routine's address, which decides what endingRoutine draws; the rest
// are that routine's own. The list must fit in args, and slots it doesn't fill keep the record's
// defaults.
CallRecord routineCall(std::initializer_list<std::int32_t> args) {
    CallRecord c;
    c.kind = kinds::gameCall;
    c.site = 0x247C00;
    std::size_t k = 0;
    for (const std::int32_t a : args) c.args[k++] = a;
    return c;
}

// Texture base 0x120 with palette base 0x2C0; texel words in sixteenths.
constexpr std::uint64_t kTexture = 0x120u | std::uint64_t{0x2C0} << 37;
// u goes in the low half and v in the high half, so each must stay below 65536 or u would spill
// into v. Texel (20, 66) is texel(320, 1056).
constexpr std::uint32_t texel(std::uint32_t u16ths, std::uint32_t v16ths) { return u16ths | v16ths << 16; }

// One card 512 x 16 texels at (0, 16) of the texture, and one at (16, 64), 32 x 16.
host::EndingSection section() {
    // Both texture words name the texture the two cards lie in, so a lookup by either can find a
    // card. The box rows stay at their defaults; a test that needs one fills it in.
    host::EndingSection s;
    s.present = 1;
    s.boxTableBase = kBoxBase;
    s.cards = {{0x120, 0x2C0, 0, 16, 512, 16, kCardPicture}, {0x120, 0x2C0, 16, 64, 32, 16, kCardPicture + 1}};
    s.layout.textureWords = {kTexture, kTexture};
    s.backdrop = 0x40000009;
    return s;
}

// Fails the test if the routine is not taken as one of the ending's. The count of failed lookups
// starts at 0 for each call, and a caller that doesn't ask for it gets just the quads.
std::vector<HudQuad> drawn(const CallRecord& call, const host::EndingSection& s, std::uint64_t* misses = nullptr) {
    LayerPiece piece;
    std::uint64_t m = 0;
    EXPECT_TRUE(endingRoutine(call, s, piece, m));
    if (misses != nullptr) *misses = m;
    return piece.quads;
}

// The level is args[2]: 64 / 128 gives alpha 0.5, and 200 / 128 is held at 1. A level of 0 or less
// draws no quad at all. The empty section shows that the fade needs nothing from it.
TEST(EndingRoutines, TheFadeIsABlackScreenAtItsLevelOver128) {
    const struct {
        std::int32_t level;
        std::size_t quads;
        float alpha;
    } cases[] = {{0, 0, 0.0f}, {-5, 0, 0.0f}, {64, 1, 0.5f}, {200, 1, 1.0f}};
    for (const auto& c : cases) {
        const std::vector<HudQuad> q = drawn(routineCall({0x2432F0, 0, c.level, 0}), host::EndingSection{});
        ASSERT_EQ(q.size(), c.quads) << c.level;
        if (c.quads == 0) continue;
        EXPECT_EQ(q[0].w, 640.0f);
        EXPECT_EQ(q[0].h, 448.0f);
        EXPECT_EQ(q[0].colour[0], 0.0f);
        EXPECT_EQ(q[0].colour[3], c.alpha) << c.level;
        EXPECT_EQ(q[0].blend, 1);
    }
}

TEST(EndingRoutines, TheDividingLinesConvergeFromTheBarsThenStandAtTheLeft) {
    // The case for t 0 below lists the five of these eight positions that lie within the 640 wide
    // layer, each twice; -52, 790 and 870 fall outside it.
    const std::array<float, 8> widest = barPositions(4096);
    EXPECT_EQ(widest, (std::array<float, 8>{-52, 12, 32, 218, 420, 554, 790, 870}));
    const struct {
        const char* name;
        std::int32_t t;
        std::vector<float> xs;
        float grey, alpha;
        std::uint8_t pipeline;
    } cases[] = {
        {"t 0: the five bars on screen twice each",
         0,
         {12, 12, 32, 32, 218, 218, 420, 420, 554, 554},
         0.0f,
         0.81009257f,
         3},
        {"t 60: one white line at 58", 60, {58}, 1.0f, 1.0f, 2},
        {"t 11731: the bars open again, a little darker",
         11731,
         {56.1875f, 57.25f, 57.625f, 60.625f, 64.0f, 66.1875f, 70.125f, 71.4375f},
         125.0f / 255.0f,
         1.0f,
         2},
    };
    for (const auto& c : cases) {
        const std::vector<HudQuad> q = drawn(routineCall({0x2471D8, c.t}), host::EndingSection{});
        ASSERT_EQ(q.size(), c.xs.size()) << c.name;
        for (std::size_t i = 0; i < q.size(); ++i) {
            EXPECT_EQ(q[i].x, c.xs[i]) << c.name << " " << i;
            EXPECT_EQ(q[i].y, 44.0f) << "clipped to the band";
            EXPECT_EQ(q[i].h, 360.0f);
            EXPECT_EQ(q[i].colour[0], c.grey) << c.name;
            EXPECT_EQ(q[i].colour[3], c.alpha) << c.name;
            EXPECT_EQ(q[i].blend, c.pipeline) << c.name;
        }
    }
}

// The second card covers u 16 to 48 and v 64 to 80. A rectangle from 15.5 to 48.5 is still inside,
// while one that reaches 15, or 81 at the foot, is not. The palette base must match as well as the
// texture base.
TEST(EndingRoutines, ACardHoldsTexelsHalfATexelPastItsEdgeButNotOne) {
    const host::EndingSection s = section();
    const struct {
        const char* name;
        std::uint64_t texture;
        std::uint32_t a, b;
        bool found;
    } cases[] = {
        {"inside the second card", kTexture, texel(16 * 20, 16 * 66), texel(16 * 40, 16 * 76), true},
        {"half a texel before its left edge", kTexture, texel(16 * 16 - 8, 16 * 64), texel(16 * 48 + 8, 16 * 80 + 8),
         true},
        {"one texel before its left edge", kTexture, texel(16 * 15, 16 * 64), texel(16 * 40, 16 * 70), false},
        {"one texel below its foot", kTexture, texel(16 * 20, 16 * 66), texel(16 * 40, 16 * 81), false},
        {"another palette", 0x120u | std::uint64_t{0x2C1} << 37, texel(16 * 20, 16 * 66), texel(16 * 40, 16 * 76),
         false},
    };
    for (const auto& c : cases) {
        std::uint64_t misses = 0;
        // Screen positions are in sixteenths with 0x8000 at the layer's centre, (320, 224). Each
        // lookup that finds no card adds one to the count, and a null count is accepted, as in the
        // call after the loop.
        const auto q =
            endingCardQuad(s, c.texture, c.a, c.b, 0x8000, 0x8000, 0x8000 + 320, 0x8000 + 160, 1.0f, 0.5f, &misses);
        EXPECT_EQ(q.has_value(), c.found) << c.name;
        EXPECT_EQ(misses, c.found ? 0u : 1u) << c.name;
    }
    // The quad: the screen rectangle on the layer, the texels as shares of the card.
    const auto q = endingCardQuad(s, kTexture, texel(16 * 20, 16 * 66), texel(16 * 40, 16 * 76), 0x8000, 0x8000,
                                  0x8000 + 320, 0x8000 + 160, 0.25f, 0.5f, nullptr);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->x, 320.0f);
    EXPECT_EQ(q->y, 224.0f);
    EXPECT_EQ(q->w, 20.0f);
    // The height scales twice as much as the width: 320 / 16 = 20 across, but 160 / 8 = 20 down.
    EXPECT_EQ(q->h, 20.0f);
    // Shares are measured from the card's own corner: (20 - 16) / 32 and (40 - 16) / 32 across,
    // (66 - 64) / 16 and (76 - 64) / 16 down.
    EXPECT_EQ(q->uLeft, 4.0f / 32.0f);
    EXPECT_EQ(q->uRight, 24.0f / 32.0f);
    EXPECT_EQ(q->vTop, 2.0f / 16.0f);
    EXPECT_EQ(q->vBottom, 12.0f / 16.0f);
    EXPECT_EQ(q->picture, kCardPicture + 1);
    EXPECT_EQ(q->colour[0], 0.25f);
    EXPECT_EQ(q->colour[3], 0.5f);
    EXPECT_EQ(q->blend, 2);
}

TEST(EndingRoutines, TheFramedBoxNamesItsRowByAddressAndInsetsItsInnerFrame) {
    host::EndingSection s = section();
    assets::TitleCardRow& row = s.layout.rows[3];
    row.word = kTexture;
    row.wordA = texel(16 * 20, 16 * 66);
    row.wordB = texel(16 * 40, 16 * 76);
    // x 0 -> 100, y 0, half sizes 100 x 50 -> 200 x 50.
    row.values = {0, 0, 100, 50, 100, 0, 100, 0};
    // An address counts when its distance from the base is a multiple of 40 and gives a row from 0
    // to 15. 121 is no multiple, and 640 / 40 = 16 is one row too far. A refused address draws
    // nothing and counts one miss.
    const struct {
        const char* name;
        std::uint32_t address;
        std::int32_t d, duration;
        std::size_t quads;
        float x, w;
    } cases[] = {
        {"row 3 half way", kBoxBase + 120, 5, 10, 2, 320.0f + (50.0f - 150.0f) / 16.0f, 300.0f / 16.0f},
        {"row 3 with no duration counts as one", kBoxBase + 120, 1, 0, 2, 320.0f + (100.0f - 200.0f) / 16.0f,
         400.0f / 16.0f},
        {"an address between rows", kBoxBase + 121, 5, 10, 0, 0, 0},
        {"an address before the table", kBoxBase - 40, 5, 10, 0, 0, 0},
        {"an address past the sixteen rows", kBoxBase + 640, 5, 10, 0, 0, 0},
    };
    for (const auto& c : cases) {
        std::uint64_t misses = 0;
        const std::vector<HudQuad> q =
            drawn(routineCall({0x246A58, 0, c.d, c.duration, static_cast<std::int32_t>(c.address)}), s, &misses);
        ASSERT_EQ(q.size(), c.quads) << c.name;
        EXPECT_EQ(misses, c.quads == 0 ? 1u : 0u) << c.name;
        if (c.quads == 0) continue;
        EXPECT_EQ(q[0].x, c.x) << c.name;
        EXPECT_EQ(q[0].w, c.w) << c.name;
        EXPECT_LT(q[1].w, q[0].w) << "the inner frame is inset";
        // The grey doesn't follow the box's progress: it is the same half way through and at the
        // end.
        EXPECT_EQ(q[0].colour[0], 0.328125f);
    }
}

// The band runs from x 100 to 540. At t 100 the texture's repeat falls at 100 + 6457 / 16 =
// 503.5625, so a second strip of 583 / 16 = 36.4375 covers the rest.
TEST(EndingRoutines, TheScrollingBandSplitsWhereItsTextureRepeats) {
    const host::EndingSection s = section();
    const struct {
        std::int32_t t;
        std::vector<std::pair<float, float>> spans; // layer x and width of each strip
        float alpha;
    } cases[] = {
        {40, {{100.0f, 440.0f}}, 42.0f / 128.0f},
        {100, {{100.0f, 6457.0f / 16.0f}, {100.0f + 6457.0f / 16.0f, (36288.0f - 35705.0f) / 16.0f}}, 106.0f / 128.0f},
    };
    for (const auto& c : cases) {
        const std::vector<HudQuad> q = drawn(routineCall({0x246C88, c.t}), s);
        ASSERT_EQ(q.size(), c.spans.size()) << c.t;
        EXPECT_EQ(q[0].x, c.spans[0].first) << c.t;
        // However many strips there are, the last must end at 540, or the split would leave a gap
        // or an overhang.
        EXPECT_EQ(q.back().x + q.back().w, 540.0f) << c.t;
        if (c.t == 100) {
            EXPECT_EQ(q[1].x, c.spans[1].first);
        }
        EXPECT_NEAR(q[0].colour[3], c.alpha, 1e-6f) << c.t;
        EXPECT_EQ(q[0].picture, kCardPicture);
        EXPECT_EQ(q[0].y, 216.0f);
        EXPECT_EQ(q[0].h, 16.0f);
    }
}

// The band is y 44 to 404. Cutting moves v in step with y, so the picture isn't squeezed: a quad
// 448 high loses 44 / 448 of its v at each end.
TEST(EndingRoutines, AQuadIsCutToTheBandFlippedFirstWhenItsHeightIsNegative) {
    HudQuad whole = layerQuad(0, 0, 10, 448, kNoPicture, 2, 0);
    ASSERT_TRUE(clipToBand(whole));
    EXPECT_EQ(whole.y, 44.0f);
    EXPECT_EQ(whole.h, 360.0f);
    EXPECT_EQ(whole.vTop, 44.0f / 448.0f);
    EXPECT_EQ(whole.vBottom, 404.0f / 448.0f);

    // From y 400 with height -100 the quad covers 300 to 400, which is wholly inside the band. It
    // is turned upright by swapping its v ends, and nothing is cut off.
    HudQuad flipped = layerQuad(0, 400, 10, -100, kNoPicture, 2, 0);
    ASSERT_TRUE(clipToBand(flipped));
    EXPECT_EQ(flipped.y, 300.0f);
    EXPECT_EQ(flipped.h, 100.0f);
    EXPECT_EQ(flipped.vTop, 1.0f) << "v runs the other way";
    EXPECT_EQ(flipped.vBottom, 0.0f);

    // This one ends exactly where the band begins. Touching the edge leaves no height to draw, so
    // the clip returns false.
    HudQuad above = layerQuad(0, 0, 10, 44, kNoPicture, 2, 0);
    EXPECT_FALSE(clipToBand(above));
}

TEST(EndingRoutines, WithoutTheSectionTheCardRoutinesCountAndTheFadeStillDraws) {
    host::MenuArt art;
    art.hud.present = 1;
    CallTrace trace;
    // The backdrop call comes before the fade, and quads keep the order of the calls, so the fade
    // lies over the backdrop.
    for (const CallRecord& c : {routineCall({0x2465F8, 0, 8192}), routineCall({0x2432F0, 0, 64, 0})})
        trace.calls.push_back(c);
    // The same result is used for both builds. The second finds 0 unhandled calls and 2 quads, so
    // a build starts afresh and doesn't add to what the result held.
    MenuLayerResult r;
    buildMenuLayer(r, trace, art, TextLookup(), 640.0f, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.unhandled[kinds::gameCall], 1u);
    ASSERT_EQ(r.layer.quads.size(), 1u);
    EXPECT_EQ(r.layer.quads[0].colour[3], 0.5f);
    ASSERT_EQ(r.spans.size(), 1u);
    EXPECT_EQ(r.spans[0].value, 259u);

    // With the section the backdrop is drawn: the pattern picture, clipped to the band.
    art.ending = section();
    buildMenuLayer(r, trace, art, TextLookup(), 640.0f, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(r.unhandled[kinds::gameCall], 0u);
    ASSERT_EQ(r.layer.quads.size(), 2u);
    EXPECT_EQ(r.layer.quads[0].picture, art.ending.backdrop);
    EXPECT_EQ(r.layer.quads[0].y, 44.0f);
}

} // namespace ending_routines_test
} // namespace varnel::render::menu
