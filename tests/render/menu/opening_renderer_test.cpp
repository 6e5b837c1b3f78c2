// The opening's batches: what each frame range draws, the cards' levels and
// clipping, the pieces' first frames, the title plate, the iris and a
// section without its sprite tables.

#include "render/menu/opening_renderer.hpp"

#include "render/menu/menu_art_set.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace varnel::render::menu {
namespace opening_renderer_test {

// A sprite over a 64 x 32 texel corner of sheet 1.
assets::OpeningSprite sheetSprite(std::uint8_t sheet = 1) { return {sheet, 0.0f, 0.0f, 64.0f, 32.0f}; }

// Packed console coordinates of a layer position.
std::uint32_t at(float x, float y) {
    const auto px = static_cast<std::uint32_t>((x + 1728.0f) * 16.0f);
    const auto py = static_cast<std::uint32_t>((y / 2.0f + 1936.0f) * 16.0f);
    return px | py << 16;
}

host::OpeningArt artWithSprites() {
    host::OpeningArt art;
    for (std::size_t k = 0; k < art.pictures.size(); ++k)
        art.pictures[k] = {static_cast<std::int32_t>(0x80000100u + k), 256, 128};
    assets::OpeningSpriteTables t;
    for (std::size_t k = 0; k < t.dualRows.size(); ++k) {
        auto& piece = t.dualRows[k];
        piece.first = sheetSprite();
        piece.second = sheetSprite(2);
        // Centre (layer 320, 200), half size 10 x 8 console pixels (in sixteenths).
        piece.halves = {static_cast<std::uint16_t>(at(320, 200) & 0xFFFF),
                        static_cast<std::uint16_t>(at(320, 200) >> 16), 160, 128};
        piece.words = {at(300, 180), at(340, 220)};
    }
    for (auto& row : t.singleRows) row = {sheetSprite(), {at(100, 150), at(200, 200)}};
    for (auto& row : t.spriteRows) row = {sheetSprite(), {1600, 400, 0, 0}};
    // The iris: 1 x 1 and centred on itself, so that its hole is empty.
    t.spriteRows[7].words = {0, 0, 0, 0};
    t.extraRow = {sheetSprite(), {1600, 400, 0, 0}};
    t.titlePlate = sheetSprite(3);
    t.closingLine = sheetSprite(4);
    t.writerConstants = {0.5f, 0.01f, 0.0f, 0.01f, 0.02f};
    art.sprites = t;
    return art;
}

std::vector<std::uint32_t> kinds(const OpeningBatches& out) {
    std::vector<std::uint32_t> k;
    for (const OpeningBatch& b : out.batches()) k.push_back(b.kind);
    return k;
}

const OpeningBatch* batchOf(const OpeningBatches& out, std::uint32_t kind) {
    for (const OpeningBatch& b : out.batches())
        if (b.kind == kind) return &b;
    return nullptr;
}

OpeningBatches render(std::int32_t frame, const host::OpeningArt& art, std::span<const OpeningCard> cards = {}) {
    OpeningInput input;
    input.frame = frame;
    input.cards = cards;
    OpeningBatches out;
    renderOpening(input, art, out);
    return out;
}

TEST(OpeningRenderer, FrameRangesAndTheEnd) {
    const host::OpeningArt bare;
    EXPECT_TRUE(render(5880, bare).batches().empty());
    EXPECT_TRUE(render(6000, bare).batches().empty());
    // Frame 0: the veil and the bars; the lines are at level 0.
    EXPECT_EQ(kinds(render(0, bare)), (std::vector<std::uint32_t>{3, 5}));
    const OpeningBatches lines = render(30, bare);
    EXPECT_EQ(kinds(lines), (std::vector<std::uint32_t>{3, 4, 5}));
    const OpeningBatch* l = batchOf(lines, 4);
    ASSERT_EQ(l->quads.size(), 64u);
    EXPECT_FLOAT_EQ(l->quads[0].colour[3], 2.0f / 128.0f);
    EXPECT_EQ(l->quads[63].y, 96.0f + 4 * 63);
    const OpeningBatches middle = render(3000, bare);
    EXPECT_FLOAT_EQ(batchOf(middle, 4)->quads[0].colour[3], 8.0f / 128.0f);
    const OpeningBatches closing = render(5850, bare);
    EXPECT_FLOAT_EQ(batchOf(closing, 4)->quads[0].colour[3], 2.0f / 128.0f);
}

TEST(OpeningRenderer, CardLevelsAndEntries) {
    const host::OpeningArt art = artWithSprites();
    struct Case {
        OpeningCard card;
        bool drawn;
        float alpha;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {{2, 3.0f, 0, 0, 64, 32}, true, 2.0f},
        {{2, 1.0f, 0, 0, 64, 32}, true, 1.0f},
        {{2, 0.0f, 0, 0, 64, 32}, false, 0},
        {{2, nan, 0, 0, 64, 32}, false, 0},
        {{2, std::numeric_limits<float>::infinity(), 0, 0, 64, 32}, false, 0},
        {{13, 1.0f, 0, 0, 64, 32}, false, 0},
        {{2, 1.0f, 0, 0, 0, 32}, false, 0},
        {{2, 0.005f, 0, 0, 64, 32}, false, 0}, // c rounds down to 0
    };
    for (const Case& c : cases) {
        const OpeningBatches out = render(200, art, std::span<const OpeningCard>(&c.card, 1));
        const OpeningBatch* cards = batchOf(out, 1);
        ASSERT_EQ(cards != nullptr, c.drawn) << c.card.entry << " " << c.card.level;
        if (!c.drawn) continue;
        const HudQuad& q = cards->quads.at(0);
        EXPECT_FLOAT_EQ(q.colour[3], c.alpha);
        EXPECT_EQ(q.x, 288.0f);
        EXPECT_EQ(q.y, 208.0f);
        EXPECT_EQ(q.picture, art.pictures[2].reference);
        EXPECT_EQ(q.blend, 2);
        EXPECT_EQ(q.filter, 1);
    }
}

TEST(OpeningRenderer, ACardStraddlingTheBandIsClippedAt96) {
    const host::OpeningArt art = artWithSprites();
    // Top at 224 - 64 + y / 8 = 80: 16 of its 128 rows lie above the band.
    const OpeningCard card{0, 1.0f, 0.0f, -640.0f, 100, 128};
    const OpeningBatches out = render(200, art, std::span<const OpeningCard>(&card, 1));
    const HudQuad& q = batchOf(out, 1)->quads.at(0);
    EXPECT_EQ(q.y, 96.0f);
    EXPECT_EQ(q.h, 112.0f);
    EXPECT_FLOAT_EQ(q.vTop, 16.0f / 128.0f);
    EXPECT_FLOAT_EQ(q.vBottom, 1.0f);
    EXPECT_EQ(q.x, 270.0f);
    EXPECT_FLOAT_EQ(q.uRight, 100.0f / 256.0f);
}

TEST(OpeningRenderer, PiecesFlashInOneAfterAnother) {
    const host::OpeningArt art = artWithSprites();
    // Frame 1010: piece 0 at n = 0 has alpha 0, so nothing at all.
    EXPECT_EQ(batchOf(render(1010, art), 7), nullptr);
    // Frame 1016: piece 0's flash at alpha 6 x 128 / 30 = 25 with its half
    // size scaled by 24 x 0.5 + 1 = 13; piece 1 at n = 0 draws nothing.
    const OpeningBatches early = render(1016, art);
    const OpeningBatch* pieces = batchOf(early, 7);
    ASSERT_NE(pieces, nullptr);
    ASSERT_EQ(pieces->quads.size(), 1u);
    const HudQuad& flash = pieces->quads[0];
    EXPECT_FLOAT_EQ(flash.colour[3], 25.0f / 128.0f);
    EXPECT_FLOAT_EQ(flash.w, 2.0f * 10.0f * 13.0f);
    EXPECT_EQ(flash.picture, art.pictures[1].reference);
    // Settled: every piece's own sprite at full alpha.
    const OpeningBatches late = render(1170, art);
    const OpeningBatch* settled = batchOf(late, 7);
    ASSERT_EQ(settled->quads.size(), 18u);
    EXPECT_EQ(settled->quads[0].picture, art.pictures[2].reference);
    EXPECT_FLOAT_EQ(settled->quads[0].colour[3], 1.0f);
    EXPECT_EQ(settled->quads[0].x, 301.0f) << "the sprite's edges move by one";
    EXPECT_EQ(batchOf(render(1306, art), 7), nullptr);
}

TEST(OpeningRenderer, WithoutTheSpriteTablesOnlyThePlainPartsRemain) {
    host::OpeningArt art = artWithSprites();
    const OpeningCard card{2, 1.0f, 0, 0, 64, 32};
    OpeningInput input;
    input.frame = 1100;
    input.overlay = 64;
    input.cursorLevel = 255;
    input.cursorY = 99;
    input.cursorX = 40.0f;
    input.cards = std::span<const OpeningCard>(&card, 1);
    OpeningBatches out;
    renderOpening(input, art, out);
    EXPECT_EQ(kinds(out), (std::vector<std::uint32_t>{1, 3, 4, 5, 6, 7, 8, 0x1000000}));
    art.sprites.reset();
    renderOpening(input, art, out);
    EXPECT_EQ(kinds(out), (std::vector<std::uint32_t>{1, 3, 4, 5, 8, 0x1000000}));
    const OpeningBatch* cursor = batchOf(out, 0x1000000);
    ASSERT_EQ(cursor->quads.size(), 2u);
    EXPECT_EQ(cursor->quads[0].x, 40.0f);
    EXPECT_EQ(cursor->quads[1].x, 39.0f);
    EXPECT_FLOAT_EQ(cursor->quads[0].colour[3], 1.0f);
    EXPECT_FLOAT_EQ(batchOf(out, 8)->quads[0].colour[3], 0.5f);
}

TEST(OpeningRenderer, ADegenerateIrisKeepsOnlyItsTopAndBottom) {
    const host::OpeningArt art = artWithSprites();
    // Frame 4680 is the iris's first: X0 = X1 = 320, so the side quads span
    // x 0..320 and 320..640 with no height (Y0 = Y1), and all but the
    // top and bottom go.
    const OpeningBatches out = render(4680, art);
    const OpeningBatch* title = batchOf(out, 2);
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->quads.size(), 2u);
    EXPECT_EQ(title->quads[0].y, 96.0f);
    EXPECT_EQ(title->quads[0].w, 640.0f);
    EXPECT_FLOAT_EQ(title->quads[0].h, 249.0f - 96.0f);
    EXPECT_EQ(title->quads[1].y, 249.0f);
    EXPECT_FLOAT_EQ(title->quads[0].colour[3], 1.0f);
    EXPECT_EQ(title->quads[0].picture, kNoPicture);
}

TEST(OpeningRenderer, TitlePlateFadesInAfterFrame480) {
    const host::OpeningArt art = artWithSprites();
    EXPECT_EQ(batchOf(render(480, art), 6), nullptr);
    const OpeningBatches out = render(525, art);
    const OpeningBatch* plate = batchOf(out, 6);
    ASSERT_NE(plate, nullptr);
    EXPECT_FLOAT_EQ(plate->quads[0].colour[3], 64.0f / 128.0f);
    EXPECT_EQ(plate->quads[0].w, 64.0f);
    EXPECT_FLOAT_EQ(plate->quads[0].uRight, 0.25f);
    EXPECT_EQ(plate->quads[0].picture, art.pictures[3].reference);
}

} // namespace opening_renderer_test
} // namespace varnel::render::menu
