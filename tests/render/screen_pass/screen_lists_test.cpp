// The title's and the loading screen's draw lists and their pictures, on
// the worked values of their arithmetic.

#include "render/screen_pass/screen_lists.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace varnel::render {
namespace {

std::array<TitlePictureKey, 6> keys() {
    return {{{0x800, 0x880, 0, 0, 256, 64},
             {0x800, 0x884, 0, 64, 128, 8},
             {0xA00, 0xA80, 0, 0, 64, 64},
             {0xB00, 0xB80, 0, 0, 128, 16},
             {0x1C00, 0, 0, 0, 16, 16},
             {0x1C00, 0, 16, 0, 16, 16}}};
}
constexpr std::array<std::uint32_t, 2> kGlows = {4, 5};
constexpr std::uint32_t kFirstMask = 6;

view::TitleFrame visibleTitle() {
    view::TitleFrame f;
    f.shownAgain = 1;
    f.visible = 1;
    f.cycle = 100;
    return f;
}

// The glows' quads: the add-blend quads naming a glow picture, by glow.
std::array<std::vector<ScreenPrimitive>, 2> glowQuads(const ScreenDrawList& list) {
    std::array<std::vector<ScreenPrimitive>, 2> out;
    for (const ScreenPrimitive& p : list.primitives)
        for (std::uint32_t g = 0; g < 2; ++g)
            if (p.image == kGlows[g]) out[g].push_back(p);
    return out;
}

std::uint64_t word(std::uint32_t block, std::uint32_t palette) { return block | (std::uint64_t{palette} << 37); }

TEST(ScreenQuads, TexturedQuadSortsItsCornersCutsAndCentresItsTexels) {
    ScreenPrimitive p = newScreenPrimitive();
    QuadCorner a{10, 20, 0, 0}, b{30, 60, 8, 16};
    ASSERT_TRUE(makeTexturedQuad(p, a, b, 16, 32, 0, 448));
    EXPECT_EQ(p.corners[0].x, 10.0f);
    EXPECT_EQ(p.corners[3].y, 60.0f);
    // Half a screen unit of texels to the left; half a line up.
    EXPECT_FLOAT_EQ(p.corners[0].s, (0.0f - 0.2f) / 16.0f);
    EXPECT_FLOAT_EQ(p.corners[1].s, (8.0f - 0.2f) / 16.0f);
    EXPECT_FLOAT_EQ(p.corners[0].t, (-0.5f * 0.4f) / 32.0f);
    EXPECT_FLOAT_EQ(p.corners[2].t, (39.5f * 0.4f) / 32.0f);
    // Right to left and bottom to top draw the same quad.
    ScreenPrimitive q = newScreenPrimitive();
    QuadCorner c{30, 60, 8, 16}, d{10, 20, 0, 0};
    ASSERT_TRUE(makeTexturedQuad(q, c, d, 16, 32, 0, 448));
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(q.corners[k].x, p.corners[k].x);
        EXPECT_EQ(q.corners[k].s, p.corners[k].s);
        EXPECT_EQ(q.corners[k].t, p.corners[k].t);
    }
    // Cut at line 40: the top corners move and their t follows.
    ScreenPrimitive cut = newScreenPrimitive();
    QuadCorner e{10, 20, 0, 0}, f{30, 60, 8, 16};
    ASSERT_TRUE(makeTexturedQuad(cut, e, f, 16, 32, 40, 448));
    EXPECT_EQ(cut.corners[0].y, 40.0f);
    EXPECT_FLOAT_EQ(cut.corners[0].t, (19.5f * 0.4f) / 32.0f);
    // Nothing to draw: no width, or wholly below line 448.
    QuadCorner g{10, 20, 0, 0}, h{10, 60, 8, 16};
    EXPECT_FALSE(makeTexturedQuad(cut, g, h, 16, 32, 0, 448));
    QuadCorner i{10, 450, 0, 0}, j{20, 460, 8, 16};
    EXPECT_FALSE(makeTexturedQuad(cut, i, j, 16, 32, 0, 448));
}

TEST(TitleScreen, EmptyShownAndFadedFrames) {
    view::TitleFrame f;
    f.visible = 1;
    f.fade = 64;
    auto list = buildTitleScreen(f, keys(), kGlows, kFirstMask);
    ASSERT_TRUE(list.ok);
    EXPECT_TRUE(list.value.primitives.empty()); // the second shown copy is 0
    EXPECT_EQ(list.value.bottom, 448.0f);

    f.shownAgain = 1;
    f.visible = 0;
    f.fade = 0;
    EXPECT_TRUE(buildTitleScreen(f, keys(), kGlows, kFirstMask).value.primitives.empty());
    f.fade = 64;
    list = buildTitleScreen(f, keys(), kGlows, kFirstMask);
    ASSERT_EQ(list.value.primitives.size(), 1u);
    EXPECT_EQ(list.value.primitives[0].corners[3].a, 0.5f);
    EXPECT_EQ(list.value.primitives[0].corners[3].x, 640.0f);
    // A blink follows the fade.
    f.blinking = 1;
    f.blink = 128;
    list = buildTitleScreen(f, keys(), kGlows, kFirstMask);
    ASSERT_EQ(list.value.primitives.size(), 2u);
    EXPECT_EQ(list.value.primitives[0].corners[0].a, 0.5f);
    EXPECT_EQ(list.value.primitives[1].corners[0].a, 1.0f);
}

TEST(TitleScreen, BarsGridAndGlowLevelsOverTheCycle) {
    view::TitleFrame f = visibleTitle();
    f.shade = 65;
    auto list = buildTitleScreen(f, keys(), kGlows, kFirstMask);
    ASSERT_TRUE(list.ok) << list.error;
    const auto& p = list.value.primitives;
    // The bars: black above 46, the edge from 46 to 58 fading inward; the
    // same below 406 with the edge from 394.
    EXPECT_EQ(p[0].corners[3].y, 46.0f);
    EXPECT_EQ(p[1].corners[0].y, 46.0f);
    EXPECT_EQ(p[1].corners[0].a, 1.0f);
    EXPECT_EQ(p[1].corners[2].a, 0.0f);
    EXPECT_EQ(p[2].corners[0].y, 406.0f);
    EXPECT_EQ(p[3].corners[0].y, 394.0f);
    EXPECT_EQ(p[3].corners[0].a, 0.0f);
    EXPECT_EQ(p[3].corners[3].a, 1.0f);
    // The grid: mask 65 & 63 = 1, scale blend, wrapping, alpha 255 / 128.
    const ScreenPrimitive& grid = p.back();
    EXPECT_EQ(grid.image, kFirstMask + 1);
    EXPECT_EQ(grid.blend, ScreenScale);
    EXPECT_EQ(grid.repeat, 1);
    EXPECT_EQ(grid.corners[0].q, 0.36f);
    EXPECT_EQ(grid.corners[3].q, 0.6f);
    EXPECT_EQ(grid.corners[0].x, -500.0f);
    EXPECT_EQ(grid.corners[3].a, 1.9921875f);

    struct Case {
        std::uint16_t cycle;
        int glow0; // level, -1 none
        int glow1;
    };
    const Case cases[] = {{0, 0, -1},    {30, 64, -1},    {870, 64, -1}, {884, 4, 59},
                          {885, -1, 64}, {1000, -1, 128}, {1799, -1, 2}};
    for (const Case& c : cases) {
        f.cycle = c.cycle;
        const auto glows = glowQuads(buildTitleScreen(f, keys(), kGlows, kFirstMask).value);
        const int levels[2] = {c.glow0, c.glow1};
        for (std::size_t g = 0; g < 2; ++g) {
            if (levels[g] < 0) {
                EXPECT_TRUE(glows[g].empty()) << c.cycle << " glow " << g;
                continue;
            }
            ASSERT_EQ(glows[g].size(), 16u) << c.cycle << " glow " << g;
            EXPECT_EQ(glows[g][0].corners[0].r, static_cast<float>(levels[g]) / 128.0f) << c.cycle;
            EXPECT_EQ(glows[g][0].corners[0].a, 0.375f);
            EXPECT_EQ(glows[g][0].blend, ScreenAdd);
        }
    }
}

TEST(TitleScreen, GlowCentresFollowTheScroll) {
    view::TitleFrame f = visibleTitle();
    const auto centreOf = [&](std::size_t g) {
        const auto glows = glowQuads(buildTitleScreen(f, keys(), kGlows, kFirstMask).value);
        // Quarter 3 of the outer ring starts at the centre.
        return std::pair{glows[g][3].corners[0].x, glows[g][3].corners[0].y};
    };
    f.cycle = 100;
    EXPECT_EQ(centreOf(0), (std::pair{200.0f, 350.0f}));
    f.cycle = 1000;
    EXPECT_EQ(centreOf(1), (std::pair{600.0f, 100.0f}));
    f.scroll = 3201; // half of it, toward zero, is 1600: 100 units left
    EXPECT_EQ(centreOf(1), (std::pair{500.0f, 100.0f}));
}

TEST(TitleScreen, SpritesFindTheirPictureAndStayInsideIt) {
    view::TitleFrame f = visibleTitle();
    view::TitleSprite s;
    s.index = 2;
    s.alpha = 64;
    s.word = word(0xA00, 0xA80);
    s.uA = 0;
    s.vA = 0;
    s.uB = 65; // the key's x + width + 1
    s.vB = 64;
    s.xA = 100;
    s.yA = 100;
    s.xB = 164;
    s.yB = 164;
    f.sprites = {s};
    auto list = buildTitleScreen(f, keys(), kGlows, kFirstMask);
    ASSERT_TRUE(list.ok) << list.error;
    const ScreenPrimitive& drawn = list.value.primitives.back();
    EXPECT_EQ(drawn.image, 2u);
    EXPECT_EQ(drawn.corners[0].a, 0.5f);
    EXPECT_EQ(drawn.blend, ScreenOver);

    f.sprites[0].uB = 65.5f;
    EXPECT_EQ(buildTitleScreen(f, keys(), kGlows, kFirstMask).error,
              "the title's draw: sprite 2 reads texels outside its picture");
    f.sprites[0].uB = 64;
    f.sprites[0].word = word(0xA00, 0x880);
    EXPECT_EQ(buildTitleScreen(f, keys(), kGlows, kFirstMask).error,
              "the title's draw: sprite 2 names a picture at block 2560 with its palette at 2176, which the title's "
              "pictures do not hold");
    // A sprite of no width adds nothing.
    f.sprites[0].word = word(0xA00, 0xA80);
    f.sprites[0].xB = 100;
    const std::size_t without = buildTitleScreen(f, keys(), kGlows, kFirstMask).value.primitives.size();
    f.sprites.clear();
    EXPECT_EQ(buildTitleScreen(f, keys(), kGlows, kFirstMask).value.primitives.size(), without);
}

TEST(TitlePictures, GridMasksAndGlowsAreFound) {
    const auto mask0 = makeGridMask(0);
    for (std::size_t c = 0; c < 64; ++c) EXPECT_EQ(mask0[c], 104) << c;
    for (std::uint32_t phase : {0u, 17u, 63u}) {
        const auto mask = makeGridMask(phase);
        EXPECT_EQ(*std::min_element(mask.begin(), mask.end()), 104);
        EXPECT_EQ(*std::max_element(mask.begin(), mask.end()), 176);
    }
    // Each phase moves the lattice a quarter pixel: phase 4 is phase 0 one pixel on.
    const auto mask4 = makeGridMask(4);
    for (std::size_t r = 0; r < 64; ++r)
        for (std::size_t c = 0; c + 1 < 64; ++c) EXPECT_EQ(mask4[r * 64 + c], mask0[r * 64 + c + 1]);

    std::vector<assets::TransferPicture> entries(3);
    for (auto& e : entries) {
        e.picture.width = e.picture.height = 16;
        e.picture.pixels.assign(256, 0x80FFFFFFu);
        e.block = 0x1C00;
    }
    entries[1].x = 16;
    entries[2].x = 16; // the last of a glow's pictures wins
    auto pictures = loadTitlePictures(entries);
    ASSERT_TRUE(pictures.ok) << pictures.error;
    EXPECT_EQ(pictures.value->glows, (std::array<std::uint32_t, 2>{0, 2}));
    EXPECT_EQ(pictures.value->firstGridMask, 3u);
    ASSERT_EQ(pictures.value->sheets.size(), 67u);
    EXPECT_EQ(pictures.value->sheets[3].pixels[3], 104);
    EXPECT_EQ(pictures.value->sheets[3].width, 64u);
    entries[1].picture.indexed = true;
    entries[2].y = 1;
    EXPECT_EQ(loadTitlePictures(entries).error,
              "the title's pictures do not hold the two 16 x 16 colour pictures of the glows");
}

TEST(LoadingScreen, LayersDrawTheirLettersAdditivelyUpToTheCapacity) {
    view::LoadingFrame frame;
    frame.layers.resize(2);
    frame.layers[0].alpha = 0;
    frame.layers[0].quads = {{0, 0, 8, 8, 10, 10, 26, 26}};
    frame.layers[1].alpha = 64;
    frame.layers[1].quads = {{0, 0, 8, 8, 10, 10, 26, 26}, {0, 0, 8, 8, 50, 10, 50, 26}};
    auto list = buildLoadingScreen(frame, 64, 64);
    ASSERT_TRUE(list.ok);
    ASSERT_EQ(list.value.primitives.size(), 1u); // alpha 0 and no width add nothing
    EXPECT_EQ(list.value.primitives[0].image, 0u);
    EXPECT_EQ(list.value.primitives[0].blend, ScreenAdd);
    EXPECT_EQ(list.value.primitives[0].corners[0].a, 0.5f);

    frame.layers[1].quads.assign(1025, {0, 0, 8, 8, 10, 10, 26, 26});
    EXPECT_EQ(buildLoadingScreen(frame, 64, 64).error,
              "the loading screen's draw holds 1025 primitives, over the capacity");
    frame.layers[1].quads.resize(1024);
    EXPECT_TRUE(buildLoadingScreen(frame, 64, 64).ok);
}

} // namespace
} // namespace varnel::render
