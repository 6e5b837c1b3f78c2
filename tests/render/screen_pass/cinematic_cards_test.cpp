// The cinematic's cards and character screen layers, on their worked values.

#include "render/screen_pass/cinematic_cards.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::render {
namespace {

ui::CinematicVertex vertex(float x, float y, std::uint8_t draws = 1, std::uint8_t colour = 128) {
    return {x, y, x / 2, y / 2, colour, colour, colour, 64, draws};
}

std::vector<RgbaView> pictures(std::size_t n) { return std::vector<RgbaView>(n, RgbaView{32, 16, nullptr, 0}); }

TEST(CinematicCards, RefusalsNameThePrimitive) {
    ui::CinematicFrame f;
    f.cardPrimitives.resize(4);
    f.cardPrimitives[3].kind = 1;
    f.cardPrimitives[3].vertices = {vertex(0, 0)};
    EXPECT_EQ(buildCardPrimitives(f, pictures(5)).error, "card primitive 3 is a sprite of 1 vertices");
    f.cardPrimitives[3].vertices.push_back(vertex(10, 10));
    f.cardPrimitives[1].texture = 1;
    f.cardPrimitives[1].picture = 5;
    EXPECT_EQ(buildCardPrimitives(f, pictures(5)).error, "card primitive 1 names picture 5 of 5");
    auto missing = pictures(5);
    missing[2].width = 0;
    f.cardPrimitives[1].picture = 2;
    EXPECT_EQ(buildCardPrimitives(f, missing).error, "card primitive 1 names picture 2 of 5");
    auto list = buildCardPrimitives(f, pictures(5));
    ASSERT_TRUE(list.ok) << list.error;
    EXPECT_EQ(list.value.top, 46.0f);
    EXPECT_EQ(list.value.bottom, 408.0f);
}

TEST(CinematicCards, SpritesAndStrips) {
    ui::CinematicFrame f;
    ui::CinematicPrimitive sprite;
    sprite.kind = 1;
    sprite.texture = 1;
    sprite.picture = 0;
    sprite.blend = 1;
    sprite.vertices = {vertex(10, 20, 1, 10), vertex(42, 36, 1, 128)};
    ui::CinematicPrimitive strip;
    strip.texture = 2;
    strip.vertices = {vertex(0, 0), vertex(10, 0), vertex(0, 10), vertex(10, 10), vertex(0, 20)};
    ui::CinematicPrimitive two;
    two.vertices = {vertex(0, 0), vertex(1, 1)};
    ui::CinematicPrimitive skipped;
    skipped.vertices = {vertex(0, 0), vertex(10, 0), vertex(0, 10, 0), vertex(10, 10, 1)};
    f.cardPrimitives = {sprite, strip, two, skipped};
    auto list = buildCardPrimitives(f, pictures(1));
    ASSERT_TRUE(list.ok) << list.error;
    const auto& p = list.value.primitives;
    ASSERT_EQ(p.size(), 4u); // the sprite, two strip quads, the last strip's quad
    // The sprite: corners from its two vertices, all of the second's colour.
    EXPECT_EQ(p[0].blend, ScreenAdd);
    EXPECT_EQ(p[0].image, 0u);
    EXPECT_EQ(p[0].corners[1].x, 42.0f);
    EXPECT_EQ(p[0].corners[1].y, 20.0f);
    EXPECT_EQ(p[0].corners[2].s, 5.0f / 32.0f);
    EXPECT_EQ(p[0].corners[2].t, 18.0f / 16.0f);
    EXPECT_EQ(p[0].corners[0].r, 1.0f); // 128 of a textured card is 1.0
    EXPECT_EQ(p[0].corners[0].a, 0.5f);
    // The strip of 5 vertices: two quads, the second's corner 3 repeats vertex 4.
    EXPECT_EQ(p[1].image, kScreenPictureSoFar);
    EXPECT_EQ(p[1].corners[3].y, 10.0f);
    EXPECT_EQ(p[2].corners[0].y, 10.0f);
    EXPECT_EQ(p[2].corners[2].y, 20.0f);
    EXPECT_EQ(p[2].corners[3].y, 20.0f);
    EXPECT_EQ(p[1].corners[1].s, 5.0f / 640.0f);
    // An untextured card of blend 0: alpha 1 whatever its bytes, colours over 255.
    EXPECT_EQ(p[3].corners[0].a, 1.0f);
    EXPECT_EQ(p[3].corners[0].r, 128.0f / 255.0f);
    // The third vertex does not draw but the fourth does: corner 0 repeats vertex 1.
    EXPECT_EQ(p[3].corners[0].x, 10.0f);
    EXPECT_EQ(p[3].corners[0].y, 0.0f);

    // Into a kept list, an earlier card's primitives are replaced.
    ScreenDrawList kept;
    kept.primitives.resize(9);
    kept.top = 0.0f;
    ASSERT_TRUE(buildCardPrimitives(kept, f, pictures(1)).ok);
    ASSERT_EQ(kept.primitives.size(), 4u);
    EXPECT_EQ(kept.top, 46.0f);
    EXPECT_EQ(kept.bottom, 408.0f);
    EXPECT_EQ(kept.primitives[3].corners[0].x, 10.0f);
}

// The run's blend bytes: 1 adds, 2 subtracts, 0 and the ghosts' 3 draw over;
// alpha counts (over 128) whenever the byte is not 0.
TEST(CinematicCards, BlendBytes) {
    struct Case {
        std::uint8_t blend;
        std::uint8_t mode;
        float alpha;
    };
    const Case cases[] = {
        {0, ScreenOver, 1.0f}, {1, ScreenAdd, 0.5f}, {2, ScreenSubtract, 0.5f}, {3, ScreenOver, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.blend});
        ui::CinematicFrame f;
        f.cardPrimitives.resize(1);
        f.cardPrimitives[0].kind = 1;
        f.cardPrimitives[0].blend = c.blend;
        f.cardPrimitives[0].vertices = {vertex(0, 0), vertex(640, 448)};
        auto list = buildCardPrimitives(f, {});
        ASSERT_TRUE(list.ok) << list.error;
        ASSERT_EQ(list.value.primitives.size(), 1u);
        EXPECT_EQ(list.value.primitives[0].blend, c.mode);
        EXPECT_EQ(list.value.primitives[0].corners[3].a, c.alpha);
    }
}

// A card the run paints reaches the list whole: card 0 at tick 0 is its
// gradient, 15 plane strips of 21 quads less the ones no vertex draws, the
// veil and 4 ghosts, then its cells.
TEST(CinematicCards, ThePaintedCardReachesTheList) {
    ui::CardWords words{};
    for (std::size_t k = 0; k < words.size(); ++k) words[k] = 0.25f * static_cast<float>(k);
    words[4] = 1000.0f; // a far plane beyond the plane's depth
    words[5] = 0.5f;
    std::array<ui::CardTables, ui::kCinematicCardCount> tables{};
    tables[0].plane.picture = 1;
    ui::CinematicFrame f;
    ui::paintCard(words, tables, 0, 0, 8, f.cardPrimitives);
    ASSERT_GE(f.cardPrimitives.size(), 1u + 15u + 1u + 4u);
    auto list = buildCardPrimitives(f, pictures(2));
    ASSERT_TRUE(list.ok) << list.error;
    std::size_t quads = 0;
    for (std::size_t i = 1; i <= 15; ++i) {
        const auto& strip = f.cardPrimitives[i].vertices;
        ASSERT_EQ(strip.size(), 44u);
        for (std::size_t k = 0; 2 * k + 2 < strip.size(); ++k)
            if (strip[2 * k + 2].draws != 0 || strip[2 * k + 3].draws != 0) ++quads;
    }
    EXPECT_EQ(list.value.primitives.size(), 1 + quads + 1 + 4 + (f.cardPrimitives.size() - 21));
    const auto& gradient = list.value.primitives[0];
    EXPECT_EQ(gradient.image, kScreenNoImage);
    EXPECT_EQ(gradient.corners[0].y, 46.0f);
    EXPECT_EQ(gradient.corners[3].b, 240.0f / 255.0f); // the bottom colour 0x80F0C000, untextured
    const auto& ghost = list.value.primitives[1 + quads + 1];
    EXPECT_EQ(ghost.image, kScreenPictureSoFar);
    EXPECT_EQ(ghost.blend, ScreenOver);
    EXPECT_EQ(ghost.corners[0].x, -2.0f);
}

TEST(CharacterScreen, LayerWidthBarsBannerGlintsAndCells) {
    EXPECT_FLOAT_EQ(characterLayerWidth(16.0f / 9.0f), 853.3333f);
    EXPECT_EQ(characterLayerWidth(1.0f), 640.0f);
    EXPECT_EQ(characterLayerWidth(8.0f), 3200.0f);

    CharacterScreenRecords f;
    f.barsShown = 1;
    f.bannerLevel = 64;
    f.glints = {{100, 200, 8, 4, 128, 64, 32, 128, 1}, {0, 0, 1, 1, 1, 1, 1, 1, 7}};
    CinematicPictureTable table{5, {-1, 9}};
    // A 4:3 output: the bars cover 0 to 46 and 406 to 448; nothing moves.
    HudLayer layer = buildCharacterScreen(f, 4.0f / 3.0f, table, {1.0f, 224.0f});
    ASSERT_EQ(layer.quads.size(), 2u + 1u + 4u); // bars, banner, one glint (slot 7 names none)
    EXPECT_EQ(layer.quads[0].h, 46.0f);
    EXPECT_EQ(layer.quads[1].y, 406.0f);
    EXPECT_EQ(layer.quads[2].x, 152.0f);
    EXPECT_EQ(layer.quads[2].picture, 5);
    EXPECT_EQ(layer.quads[2].colour[3], 0.5f);
    EXPECT_EQ(layer.quads[3].x, 100.0f);
    EXPECT_EQ(layer.quads[3].w, -8.0f);
    EXPECT_EQ(layer.quads[3].h, -4.0f);
    EXPECT_EQ(layer.quads[6].w, 8.0f);
    EXPECT_EQ(layer.quads[6].uLeft, 0.9921875f);
    EXPECT_EQ(layer.quads[6].blend, kBlendAlphaAdd);
    EXPECT_EQ(layer.quads[6].colour[1], 0.5f);

    // The title's full stretch: the bars land off the picture.
    layer = buildCharacterScreen(f, 16.0f / 9.0f, table, {1.2444445f, 226.0f});
    EXPECT_NEAR(layer.quads[0].y, -57.2f, 0.05f);
    EXPECT_NEAR(layer.quads[0].y + layer.quads[0].h, 0.0f, 1e-3f);
    EXPECT_NEAR(layer.quads[1].y, 448.0f, 1e-3f);
    EXPECT_NEAR(layer.quads[1].y + layer.quads[1].h, 500.26666f, 1e-3f);
    // The banner moves about the middle.
    EXPECT_NEAR(layer.quads[2].x, (152.0f - 320.0f) * 1.2444445f + 853.3333f * 0.5f, 1e-3f);

    // Cells: 128 quads a group, empty rectangles too.
    f.cellGroups.resize(2);
    f.cellSlot = 1;
    layer = buildCharacterOverlay(f, 4.0f / 3.0f, table, {1.0f, 224.0f});
    EXPECT_EQ(layer.quads.size(), 256u);
    EXPECT_EQ(layer.quads[0].picture, 9);
    EXPECT_EQ(layer.quads[0].uLeft, 0.03125f);
    f.cellSlot = 0;
    EXPECT_TRUE(buildCharacterOverlay(f, 4.0f / 3.0f, table, {1.0f, 224.0f}).quads.empty());
}

// A strip of n vertices makes a quad for each pair after the first two, the
// last pair's fourth corner repeating its third when n is odd; and a glint or
// a cell group whose slot is the table's size names no picture.
TEST(CinematicCards, StripsAndSlotsAtTheirEnds) {
    const std::size_t quads[] = {0, 0, 0, 1, 1, 2, 2, 3};
    for (std::size_t n = 0; n < std::size(quads); ++n) {
        ui::CinematicFrame f;
        f.cardPrimitives.resize(1);
        for (std::size_t k = 0; k < n; ++k)
            f.cardPrimitives[0].vertices.push_back(
                vertex(static_cast<float>(10 * (k % 2)), static_cast<float>(10 * (k / 2))));
        auto list = buildCardPrimitives(f, pictures(1));
        ASSERT_TRUE(list.ok) << list.error;
        ASSERT_EQ(list.value.primitives.size(), quads[n]) << n << " vertices";
        if (n >= 3) {
            const auto& last = list.value.primitives.back();
            EXPECT_EQ(last.corners[2].y, static_cast<float>(10 * ((n - 1) / 2))) << n;
            EXPECT_EQ(last.corners[3].x, n % 2 == 0 ? 10.0f : 0.0f) << n << ": the fourth corner";
        }
    }

    // A strip whose sixth vertex does not draw: the second quad's fourth
    // corner repeats the fifth vertex; the third quad's first corner repeats
    // the sixth, its fourth corner the seventh... of which there is none.
    ui::CinematicFrame strip;
    strip.cardPrimitives.resize(1);
    for (std::size_t k = 0; k < 7; ++k)
        strip.cardPrimitives[0].vertices.push_back(
            vertex(static_cast<float>(10 * (k % 2)), static_cast<float>(10 * (k / 2)), k == 5 ? 0 : 1));
    auto drawn = buildCardPrimitives(strip, pictures(1));
    ASSERT_TRUE(drawn.ok) << drawn.error;
    ASSERT_EQ(drawn.value.primitives.size(), 3u);
    EXPECT_EQ(drawn.value.primitives[1].corners[3].x, 0.0f) << "vertex 4, not 5";
    EXPECT_EQ(drawn.value.primitives[1].corners[3].y, 20.0f);

    CharacterScreenRecords f;
    CinematicPictureTable table{-1, {4, 9}};
    f.glints = {{0, 0, 1, 1, 128, 128, 128, 128, 1}, {0, 0, 1, 1, 128, 128, 128, 128, 2}};
    const HudLayer layer = buildCharacterScreen(f, 4.0f / 3.0f, table, {1.0f, 224.0f});
    ASSERT_EQ(layer.quads.size(), 4u) << "the glint of the last slot, not the one past it";
    EXPECT_EQ(layer.quads[0].picture, 9);
    // The banner needs both a level and a picture.
    f.glints.clear();
    f.bannerLevel = 0;
    CinematicPictureTable withBanner{3, {4, 9}};
    EXPECT_TRUE(buildCharacterScreen(f, 4.0f / 3.0f, withBanner, {1.0f, 224.0f}).quads.empty()) << "level 0";
    f.bannerLevel = 1;
    EXPECT_TRUE(buildCharacterScreen(f, 4.0f / 3.0f, table, {1.0f, 224.0f}).quads.empty()) << "no picture";
    EXPECT_EQ(buildCharacterScreen(f, 4.0f / 3.0f, withBanner, {1.0f, 224.0f}).quads.size(), 1u);
    f.cellGroups.resize(1);
    f.cellSlot = 2;
    EXPECT_TRUE(buildCharacterOverlay(f, 4.0f / 3.0f, table, {1.0f, 224.0f}).quads.empty());
    f.cellSlot = 1;
    EXPECT_EQ(buildCharacterOverlay(f, 4.0f / 3.0f, table, {1.0f, 224.0f}).quads.size(), 128u);
}

} // namespace
} // namespace varnel::render
