// The cards' primitives of one tick over a small set of card words and
// tables: the order of gradient, plane, veil, ghosts and layers, the
// colours by tick, the cells' keys and the plane's guard band.
#include "ui/cinematic_run/card_primitives.hpp"

#include <gtest/gtest.h>

namespace varnel::ui {
namespace {

// Words not set here stay zero. The values are small and simple, so the tests can work out the
// expected positions by hand.
CardWords cardWordsFixture() {
    CardWords w{};
    w[0] = 0.002f; // ripple rate, limit, decay
    w[1] = 1.5f;
    w[2] = 0.5f;
    w[3] = 0.1f;
    w[4] = 1000.0f; // far, range
    w[5] = 65535.0f;
    w[6] = -300.0f; // grid
    w[7] = 100.0f;
    w[8] = 30.0f;
    w[9] = 0.01f;
    w[10] = 0.0f;
    for (std::size_t k = 11; k <= 20; ++k) w[k] = 0.02f;
    for (std::size_t k = 21; k <= 35; ++k) w[k] = 0.01f;
    w[36] = 0.1f;
    w[37] = 1.0f;
    w[38] = 0.5f;
    w[39] = 2.0f;
    for (std::size_t k = 1; k <= 4; ++k) {
        // Four keys of four words each, from word 40 to word 55. Key 3 starts at 48 with scales 3
        // and 3.5 and ends at 15; key 4 starts at 52 with scales 4 and 4.5 and ends at 20.
        const std::size_t at = 40 + 4 * (k - 1);
        w[at] = static_cast<float>(k);            // x scale
        w[at + 1] = static_cast<float>(k) + 0.5f; // y scale
        w[at + 2] = 5.0f;                         // duration
        w[at + 3] = 5.0f * static_cast<float>(k); // end time
    }
    return w;
}

CardCell cellFixture(std::uint16_t picture, std::int16_t start) {
    CardCell c;
    c.picture = picture;
    c.w = 160;
    c.h = 160;
    // Places count in sixteenths from the origin 0x6C00, 0x7900, with y doubled. This one is x =
    // (0x8000 - 0x6C00) / 16 = 320 and y = (0x8010 - 0x7900) / 16 * 2 = 226.
    c.placeX = 0x8000;
    c.placeY = 0x8010;
    c.startTick = start;
    return c;
}

std::array<CardTables, kCinematicCardCount> cardTablesFixture() {
    std::array<CardTables, kCinematicCardCount> t{};
    for (std::uint16_t c = 0; c < kCinematicCardCount; ++c) {
        // Picture numbers tell where a cell came from: ten times the card plus its position among
        // the tables. Picture 47 is card 4's third table, row 1.
        const auto base = static_cast<std::uint16_t>(10 * c);
        // The starts of -5, 0 and 10 let a test choose by its tick how many of the three cells are
        // shown.
        t[c].first = {cellFixture(base, -5), cellFixture(base + 1, 0), cellFixture(base + 2, 10)};
        t[c].plane = cellFixture(base + 3, 0);
        t[c].plane.w = 1024;
        t[c].plane.h = 1024;
        t[c].second = {cellFixture(base + 4, 0), cellFixture(base + 5, 0)};
        t[c].third = {cellFixture(base + 6, 0), cellFixture(base + 7, 0), cellFixture(base + 8, 0)};
    }
    return t;
}

// Red is the lowest byte and alpha the highest, so 0x80301000 reads as alpha 0x80, blue 0x30,
// green 0x10 and red 0.
std::uint32_t colourOf(const CinematicVertex& v) {
    return static_cast<std::uint32_t>(v.r) | (static_cast<std::uint32_t>(v.g) << 8) |
           (static_cast<std::uint32_t>(v.b) << 16) | (static_cast<std::uint32_t>(v.a) << 24);
}

TEST(CardPrimitives, CardZeroAtTickZero) {
    std::vector<CinematicPrimitive> p;
    paintCard(cardWordsFixture(), cardTablesFixture(), 0, 0, 0, p);
    // Gradient, 15 strips, the veil, 4 ghosts and the one cell that started
    // before tick 0; no second-table cells yet.
    ASSERT_EQ(p.size(), 1u + 15u + 1u + 4u + 1u);
    // The indexes below rest on the painting order: 0 is the gradient, 1 to 15 the strips, 16 the
    // veil, 17 to 20 the ghosts and 21 the cell.
    EXPECT_EQ(p[0].kind, 0);
    ASSERT_EQ(p[0].vertices.size(), 4u);
    EXPECT_EQ(colourOf(p[0].vertices[0]), 0x80301000u);
    EXPECT_EQ(colourOf(p[0].vertices[3]), 0x80F0C000u);
    EXPECT_EQ(p[0].vertices[0].y, 46.0f);
    for (std::size_t s = 1; s <= 15; ++s) {
        EXPECT_EQ(p[s].kind, 0);
        EXPECT_EQ(p[s].texture, 1);
        EXPECT_EQ(p[s].picture, 3);
        ASSERT_EQ(p[s].vertices.size(), 44u);
        EXPECT_EQ(colourOf(p[s].vertices[7]), (96u << 24) | 0x381400u);
        // A strip's first two points never draw.
        EXPECT_EQ(p[s].vertices[0].draws, 0);
        // A triangle needs three points, so the first two of a strip complete none.
        EXPECT_EQ(p[s].vertices[1].draws, 0);
    }
    EXPECT_EQ(p[16].kind, 1);
    EXPECT_EQ(p[16].blend, 2);
    EXPECT_EQ(colourOf(p[16].vertices[0]), 0xFF808080u);
    for (std::size_t g = 17; g < 21; ++g) {
        EXPECT_EQ(p[g].blend, 3);
        EXPECT_EQ(p[g].texture, 2);
        EXPECT_EQ(colourOf(p[g].vertices[0]), 0x30B0B0B0u);
    }
    // Picture 0 is the cell that starts at -5. The cell starting at 0 is absent, as a cell shows
    // only after its start tick.
    EXPECT_EQ(p[21].picture, 0);
    EXPECT_EQ(p[21].blend, 1);
    EXPECT_EQ(colourOf(p[21].vertices[0]), 0x70702800u);
}

TEST(CardPrimitives, GhostsMoveOneFrameLineByTheParity) {
    std::vector<CinematicPrimitive> even, odd;
    paintCard(cardWordsFixture(), cardTablesFixture(), 2, 5, 8, even);
    paintCard(cardWordsFixture(), cardTablesFixture(), 2, 5, 0, odd);
    const auto ghost = [](const std::vector<CinematicPrimitive>& list) {
        for (const auto& p : list)
            if (p.texture == 2) return p;
        // An empty primitive stands for no ghost found. The size assertion below then stops the
        // test before a vertex is read.
        return CinematicPrimitive{};
    };
    const CinematicPrimitive a = ghost(even), b = ghost(odd);
    ASSERT_EQ(a.vertices.size(), 2u);
    EXPECT_EQ(a.vertices[0].x, -2.0f);
    EXPECT_EQ(a.vertices[1].x, 638.0f);
    EXPECT_EQ(a.vertices[0].y, -1.0f);
    // Both corners move up by one line together, so the height stays 448 in either case.
    EXPECT_EQ(b.vertices[0].y, -2.0f);
    EXPECT_EQ(a.vertices[1].y, 447.0f);
    EXPECT_EQ(b.vertices[1].y, 446.0f);
    EXPECT_EQ(a.vertices[1].u, 640.5f);
    EXPECT_EQ(a.vertices[1].v, 224.5f);
}

TEST(CardPrimitives, TheSecondTablesAlphaByTick) {
    // Cards 0, 2 and 3 fade their second table in over 0x703000.
    struct Case {
        // The alpha grows by 16 a tick from 64 at tick 16: 64 + 3 * 16 = 112 at tick 19, then 128
        // at tick 20, where it stays.
        std::uint32_t tick;
        std::uint8_t alpha;
    };
    for (const std::uint32_t card : {0u, 2u, 3u})
        for (const Case c : {Case{16, 64}, Case{19, 112}, Case{20, 128}, Case{39, 128}}) {
            std::vector<CinematicPrimitive> p;
            paintCard(cardWordsFixture(), cardTablesFixture(), card, c.tick, 0, p);
            // Matches are counted because the alpha check sits inside the search and would pass
            // unseen if nothing matched.
            std::size_t found = 0;
            for (const auto& prim : p)
                if (prim.kind == 1 && prim.texture == 1 && (colourOf(prim.vertices[0]) & 0xFFFFFF) == 0x703000) {
                    EXPECT_EQ(prim.vertices[0].a, c.alpha) << "card " << card << " tick " << c.tick;
                    ++found;
                }
            EXPECT_EQ(found, card == 3 ? 4u : 2u) << "card " << card << " tick " << c.tick;
        }
    // One tick before the first case the colour must be missing altogether, not just faint.
    std::vector<CinematicPrimitive> before;
    paintCard(cardWordsFixture(), cardTablesFixture(), 0, 15, 0, before);
    for (const auto& prim : before) EXPECT_NE(colourOf(prim.vertices[0]) & 0xFFFFFF, 0x703000u);
}

TEST(CardPrimitives, CellsStartAfterTheirTickAndTakeTheLastKeyAtTwenty) {
    CardWords w = cardWordsFixture();
    auto tables = cardTablesFixture();
    // Card 0's first table: one cell 20 ticks old at tick 20, one that
    // starts at tick 20, one that started at tick 6 (14 ticks old, key 3's
    // segment).
    tables[0].first = {cellFixture(1, 0), cellFixture(2, 20), cellFixture(5, 6)};
    std::vector<CinematicPrimitive> p;
    paintCard(w, tables, 0, 20, 0, p);
    std::vector<const CinematicPrimitive*> cells;
    for (const auto& prim : p)
        if (prim.kind == 1 && prim.texture == 1 && colourOf(prim.vertices[0]) == 0x70702800u) cells.push_back(&prim);
    // Picture 2 starts at tick 20 and is not shown at tick 20, which leaves two of the three
    // cells.
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0]->picture, 1);
    EXPECT_EQ(cells[1]->picture, 5);
    // Grown about (320, 226): from the anchor (0, 0) the cell spans w x s x
    // the key's x scale to the right.
    const float s = static_cast<float>(20 | 1) * w[23] + 2.0f;
    EXPECT_EQ(cells[0]->vertices[0].x, 320.0f);
    EXPECT_EQ(cells[0]->vertices[0].y, 226.0f);
    // s is 21 * 0.01 + 2 = 2.21, so the width is 4 * 2.21 * 160 = 1414.4 sixteenths. It is cut to
    // 1414 before the division, which gives 88.375.
    const float keyFour = static_cast<float>(cardWord(4.0f * s * 160.0f)) / 16.0f;
    EXPECT_EQ(cells[0]->vertices[1].x, 320.0f + keyFour);
    // 14 ticks old: between keys 3 and 4, q = (20 - 14) / 5.
    const float q = (20.0f - 14.0f) / 5.0f;
    // q is 1.2 here, so the weights are not held within 0 and 1: e = 3.6 - 0.8 = 2.8. The width is
    // then 990 / 16 = 61.875.
    const float e = q * 3.0f + (1.0f - q) * 4.0f;
    EXPECT_EQ(cells[1]->vertices[1].x, 320.0f + static_cast<float>(cardWord(e * s * 160.0f)) / 16.0f);
    EXPECT_EQ(cells[0]->vertices[1].u, 10.0f);
}

TEST(CardPrimitives, StripPointsBehindTheCameraAreAddedWithoutDrawing) {
    // A fast decay turns the ripple's depth negative near the centre.
    CardWords w = cardWordsFixture();
    w[2] = 10.0f;
    std::vector<CinematicPrimitive> p;
    paintCard(w, cardTablesFixture(), 0, 100, 0, p);
    std::size_t hidden = 0, drawn = 0;
    for (std::size_t s = 1; s <= 15; ++s) {
        // Hidden points stay in the list, so a strip has 44 points whatever the ripple does.
        ASSERT_EQ(p[s].vertices.size(), 44u) << s;
        for (const auto& v : p[s].vertices) (v.draws == 0 ? hidden : drawn) += 1;
    }
    // The strips' first two points account for only 30 hidden ones. More than 450 of the 660 must
    // be hidden, which the ripple has to cause.
    EXPECT_GT(hidden, 30u * 15u);
    std::vector<CinematicPrimitive> calm;
    paintCard(cardWordsFixture(), cardTablesFixture(), 0, 100, 0, calm);
    std::size_t calmDrawn = 0;
    for (std::size_t s = 1; s <= 15; ++s)
        for (const auto& v : calm[s].vertices) calmDrawn += v.draws;
    // The same card and tick with the usual decay draws more points, so the hiding comes from the
    // changed word and not from the grid.
    EXPECT_GT(calmDrawn, drawn);
}

TEST(CardPrimitives, CardFourClosesAfterTickForty) {
    std::vector<CinematicPrimitive> p;
    paintCard(cardWordsFixture(), cardTablesFixture(), 4, 80, 0, p);
    // The black gradient, 3 ghosts, the third table's row 1, then row 0 with
    // blend 3 and alpha 96; no row 2 after tick 71.
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(colourOf(p[0].vertices[0]), 0x80000000u);
    EXPECT_EQ(p[1].texture, 2);
    // Row 1 is painted before row 0, so the order of the list is not the order of the table.
    EXPECT_EQ(p[4].picture, 47);
    EXPECT_EQ(colourOf(p[4].vertices[0]), 0x80808080u);
    EXPECT_EQ(p[4].blend, 1);
    EXPECT_EQ(p[5].picture, 46);
    EXPECT_EQ(p[5].blend, 3);
    EXPECT_EQ(p[5].vertices[0].a, 96);
    // Card numbers past 4 paint card 4; at tick 60 row 2 comes twice.
    std::vector<CinematicPrimitive> later;
    paintCard(cardWordsFixture(), cardTablesFixture(), 9, 60, 0, later);
    ASSERT_EQ(later.size(), 8u);
    // Picture 48 is 10 * 4 + 8, which shows that card number 9 read card 4's tables.
    EXPECT_EQ(later[6].picture, 48);
    EXPECT_EQ(later[7].picture, 48);
    EXPECT_EQ(later[6].blend, 1);
    // Worked out: 12 * 48 = 576, shifted right by 5 gives 18, plus 112 is 130, and half of that is
    // 65.
    EXPECT_EQ(later[6].vertices[0].a, ((((72 - 60) * 48) >> 5) + 112) / 2);
}

TEST(CardPrimitives, TheListKeepsItsVectorsFromTickToTick) {
    std::vector<CinematicPrimitive> p;
    paintCard(cardWordsFixture(), cardTablesFixture(), 1, 20, 8, p);
    // The address of the strip's storage is taken, since equal contents would not show whether the
    // memory was reused.
    const auto* strip = p[1].vertices.data();
    const std::size_t count = p.size();
    paintCard(cardWordsFixture(), cardTablesFixture(), 1, 21, 0, p);
    // Ticks 20 and 21 give equally long lists, so index 1 is the same strip in both.
    EXPECT_EQ(p.size(), count);
    EXPECT_EQ(p[1].vertices.data(), strip);
}

TEST(CardPrimitives, WordsAndConversions) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Conversion cuts toward zero, turns NaN into 0 and holds values too large for 32 bits at the
    // nearest limit. A plain cast would be undefined for NaN and for the large values.
    EXPECT_EQ(cardWord(nan), 0);
    EXPECT_EQ(cardWord(-nan), 0);
    EXPECT_EQ(cardWord(-2.9f), -2);
    EXPECT_EQ(cardWord(3e9f), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so its negative cannot be
    // written directly.
    EXPECT_EQ(cardWord(-3e9f), -2147483647 - 1);
    EXPECT_EQ(cardPoint(0x79006C00u), (std::array<float, 2>{0.0f, 0.0f}));
    // The low half is x: (0x93E0 - 0x6C00) / 16 = 638. The high half is y in steps of two lines:
    // (0x86F0 - 0x7900) / 16 = 223, doubled to 446.
    EXPECT_EQ(cardPoint(0x86F093E0u), (std::array<float, 2>{638.0f, 446.0f}));
    EXPECT_EQ(cardTexel(cardUvWord(160, 320)), (std::array<float, 2>{10.0f, 20.0f}));
}

} // namespace
} // namespace varnel::ui
