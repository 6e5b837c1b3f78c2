/*
 * Checks the lighting inputs against numbers worked out by hand: the sun and sky colours, the
 * picture averages, the lamp and strip grids, and the tunnel weights. Light records, pictures and
 * points go in as plain values, and the results are compared field by field, so the tests also pin
 * the flat array layouts. The two grid builders share one form: items, a start offset for each
 * cell with one closing entry, and item indices grouped by cell. Each test builds its own input,
 * so their order does not matter.
 */
#include "render/rtdata/lighting_bake.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace varnel::render {
namespace {

TEST(LightingBake, SunAndSkyByHand) {
    // Straight down has no heading, so the fixed heading (0.6, 0.8) is used: 0.707 x 0.6 = 0.4242
    // and 0.707 x 0.8 = 0.5656.
    const auto down = sunDirectionOf({0, -1, 0, 0});
    EXPECT_FLOAT_EQ(down[0], 0.4242f);
    EXPECT_FLOAT_EQ(down[1], -0.707f);
    EXPECT_FLOAT_EQ(down[2], 0.5656f);
    EXPECT_EQ(down[3], 0.0f);
    // The horizontal part (3, 4) has length 5 and so the heading (0.6, 0.8); only the slope is
    // brought back to 0.707.
    const auto steep = sunDirectionOf({3, -10, 4, 0}); // keeps its heading
    EXPECT_FLOAT_EQ(steep[0], 0.707f * 0.6f);
    EXPECT_FLOAT_EQ(steep[2], 0.707f * 0.8f);
    // A slope of 0.6 is below the 0.707 limit, so the direction must come back bit for bit.
    const auto gentle = sunDirectionOf({0.8f, -0.6f, 0, 0});
    EXPECT_EQ(gentle, (std::array<float, 4>{0.8f, -0.6f, 0, 0}));

    // White shows the tint directly: 2.6 times 1.12, 1 and 0.84.
    const Rgb white = sunColourOf({1, 1, 1});
    EXPECT_FLOAT_EQ(white[0], 2.912f);
    EXPECT_FLOAT_EQ(white[1], 2.6f);
    EXPECT_FLOAT_EQ(white[2], 2.184f);
    // A black sky still gives a small bluish ambient. It is not added to brighter skies: the red
    // below is 1.5 and not 1.58.
    EXPECT_EQ(skyAmbientOf({0, 0, 0}), (Rgb{0.08f, 0.085f, 0.12f}));
    const Rgb blue = skyAmbientOf({0.2f, 0.4f, 0.6f}); // halfway to the mean, times 5
    EXPECT_FLOAT_EQ(blue[0], 1.5f);
    EXPECT_FLOAT_EQ(blue[2], 2.5f);
}

TEST(LightingBake, PictureColours) {
    // Red sits in the lowest byte and alpha in the highest. The texels that carry weight all have
    // full red, so the mean is 1 and any share of the transparent one would lower it.
    SceneTexture picture{{SceneTextureLevel{2, 2, {0xFF0000FFu, 0x00FF0000u, 0xFF0000FFu, 0x80FFFFFFu}, {}, {}}}};
    const Rgb mean = meanColourOf(picture); // the transparent texel adds nothing
    EXPECT_NEAR(mean[0], (255.0 * 2 + 255.0 * 128 / 255) / (2 + 128.0 / 255) / 255, 1e-6);
    EXPECT_EQ(meanColourOf(SceneTexture{}), (Rgb{0.5f, 0.5f, 0.5f}));
    SceneTexture compressed = picture;
    compressed.compressed = true;
    try {
        meanColourOf(compressed);
        ADD_FAILURE() << "no refusal";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "meanColourOf: a compressed texture (the scene is compressed after its lighting is "
                               "planned)");
    }
    // The sky: the upper half of the whole picture only, alpha ignored.
    SceneTexture sky{{SceneTextureLevel{1, 4, {0x00000000u, 0x000000FFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, {}, {}}}};
    // The upper two rows have red 0 and 255, which average to 0.5. The white rows below would
    // raise green above 0.
    const std::vector<SceneTexture> pictures{sky};
    const Rgb average = skyAverageOf(pictures, 0);
    EXPECT_FLOAT_EQ(average[0], 0.5f);
    EXPECT_FLOAT_EQ(average[1], 0.0f);
    EXPECT_EQ(skyAverageOf(pictures, 1), (Rgb{0.5f, 0.5f, 0.5f}));
}

TEST(LightingBake, StreetLampsAndTheirGrid) {
    const StreetLamps none = streetLampsOf({});
    EXPECT_EQ(none.listed, 0u);
    EXPECT_EQ(none.grid.cellStarts, (std::vector<std::uint32_t>{0, 0}));
    const std::vector<GlowPoint> glows = {
        {{0, 0, 0}, 0xFF0000FFu},     {{0, 0, 0}, 0xFF0000FFu},     // a duplicate
        {{0, 0, 0}, 0xFF00FF00u},                                   // same place, another colour
        {{2500, 0, 10}, 0xFFFFFFFFu}, {{-0.0f, 0, 0}, 0xFF0000FFu}, // other position bits
    };
    // Duplicates are found by position bits and colour together, so -0.0 counts as another place
    // and four of the five points stay.
    const StreetLamps lamps = streetLampsOf(glows);
    EXPECT_EQ(lamps.listed, 5u);
    ASSERT_EQ(lamps.grid.items.size(), 4u);
    EXPECT_FLOAT_EQ(lamps.grid.items[0].red, 1.08f);
    EXPECT_EQ(lamps.grid.cellCounts, (std::array<std::uint32_t, 3>{3, 1, 1}));
    // Cell 0 holds three lamps, cell 1 none and cell 2 one; the indices keep list order inside a
    // cell, hence 0, 1, 3 and then 2.
    EXPECT_EQ(lamps.grid.cellStarts, (std::vector<std::uint32_t>{0, 3, 3, 4}));
    EXPECT_EQ(lamps.grid.itemIndices, (std::vector<std::uint32_t>{0, 1, 3, 2}));

    // A point that is not finite lights nothing; a span of more than 512
    // cells takes larger cells instead of stopping the program.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Lamp> wide = {{0, 0, 0, 1, 1, 1}, {nan, 0, 0, 1, 1, 1}, {1040.0f * 1000, 0, 0, 1, 1, 1}};
    // At 1040 the span would need 1001 cells; at 2080 it needs 1040000 / 2080 + 1 = 501.
    const LampGrid grid = lampGrid(wide, 1040.0f);
    EXPECT_EQ(grid.items.size(), 2u);
    EXPECT_EQ(grid.cellSize, 2080.0f);
    EXPECT_EQ(grid.cellCounts[0], 501u);
    EXPECT_EQ(grid.cellStarts.back(), 2u);
}

TEST(LightingBake, StripEmitters) {
    const std::vector<std::array<float, 3>> positions = {{0, 0, 0},   {3, 0, 0},   {0, 3, 0},
                                                         {900, 0, 0}, {903, 0, 0}, {900, 3, 0}};
    const std::vector<std::uint32_t> seven = {3, 4, 5, 0, 1, 2, 4}; // the 7th index is ignored
    const std::vector<std::uint32_t> bad = {0, 1, 9};               // an index past the vertices
    const std::vector<StripInput> strips = {{positions, seven, {0.5f, 0.25f, 1}}, {positions, bad, {1, 1, 1}}};
    // Each triangle takes 16 floats: three corners of four, then the colour in slots 12 to 15,
    // here scaled by 1.6 (0.5 gives 0.8). The far triangle is listed first, which shows the
    // sorting by cell.
    const StripEmitters e = stripEmitters(strips);
    ASSERT_EQ(e.grid.items.size(), 2u);
    ASSERT_EQ(e.emitterTriangles.size(), 32u);
    EXPECT_EQ(e.grid.itemIndices, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_FLOAT_EQ(e.grid.items[0].x, 1.0f); // cell order: the triangle at the origin first
    EXPECT_FLOAT_EQ(e.grid.items[1].x, 901.0f);
    EXPECT_EQ(e.emitterTriangles[4], 3.0f);
    EXPECT_FLOAT_EQ(e.emitterTriangles[12], 0.8f);
    EXPECT_FLOAT_EQ(e.emitterTriangles[13], 0.4f);
    EXPECT_EQ(e.emitterTriangles[15], 0.0f);
}

TEST(LightingBake, TunnelWeights) {
    std::vector<NodePoint> five;
    for (int i = 0; i < 5; ++i) five.push_back({{float(i) * 100, 0, 0}, true});
    for (float share : tunnelShares(five)) EXPECT_EQ(share, 1.0f);

    std::vector<NodePoint> ring;
    for (int i = 0; i < 20; ++i) ring.push_back({{float(i) * 1000, 0, 0}, i == 0});
    const std::vector<float> shares = tunnelShares(ring);
    // The window is 13 nodes, six on either side. Node 6 still reaches node 0, node 7 reaches back
    // only to node 1, and node 14 reaches node 20, which is node 0 again.
    EXPECT_EQ(shares[0], 1.0f / 13);
    EXPECT_EQ(shares[6], 1.0f / 13);
    EXPECT_EQ(shares[7], 0.0f);
    EXPECT_EQ(shares[14], 1.0f / 13); // the window wraps round the end

    const float nan = std::numeric_limits<float>::quiet_NaN();
    ring.push_back({{nan, 0, 0}, true}); // filed nowhere
    const std::vector<std::array<float, 3>> vertices = {{10, 0, 0}, {500, 0, 0}, {5000, 5000, 0}, {nan, 0, 0}};
    const std::vector<std::span<const std::array<float, 3>>> meshes = {vertices};
    const auto weights = tunnelWeightsOf(meshes, ring);
    ASSERT_EQ(weights.size(), 1u);
    // Read back from the longer ring, because the added node changes both the wrap and the flagged
    // nodes.
    const float share0 = tunnelShares(ring)[0];
    // The second vertex lies midway between nodes 0 and 1. The third is 5000 from its nearest
    // node, too far to take a share.
    EXPECT_EQ(weights[0], (std::vector<float>{share0, share0, 0.0f, 0.0f}));
    ring[0].inTunnel = false;
    // The added node is flagged too, so it has to go before the ring is free of tunnels; the
    // result is then empty and not a list of zeros.
    ring.pop_back();
    EXPECT_TRUE(tunnelWeightsOf(meshes, ring).empty());
}

} // namespace
} // namespace varnel::render
