// The depth of field: its grid, its refusals (recording nothing), and in
// pixels one far band, the alpha (1 - a)^R and a cell straddling a
// threshold.
#include "render/post/dof_pass.hpp"

#include "../pass_fixtures.hpp"
#include "core/hash.hpp"
#include "support/recording_device.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace varnel::render {
namespace {

using Pixels = std::vector<std::array<float, 4>>;

TEST(DofGrid, StandsFor640By224AtTheZoom) {
    DofGrid g = dofGrid(1920, 1080, 1.0f);
    EXPECT_EQ(g.gw, 854u);
    EXPECT_EQ(g.gh, 224u);
    EXPECT_FLOAT_EQ(g.cw, 2.25f);
    EXPECT_NEAR(g.ch, 4.8214f, 1e-4f);
    g = dofGrid(1920, 1080, 2.0f);
    EXPECT_EQ(g.gw, 427u);
    EXPECT_EQ(g.gh, 112u);
    g = dofGrid(640, 448, 1.0f);
    EXPECT_EQ(g.gw, 640u);
    EXPECT_EQ(g.gh, 224u);
    EXPECT_EQ(g.cw, 1.0f);
    EXPECT_NEAR(g.sx, 0.9333f, 1e-4f);
    EXPECT_EQ(g.sy, 1.0f);
}

DepthOfFieldPlanes oneFarBand(std::uint8_t trips, float alpha) {
    DepthOfFieldPlanes p;
    p.on = trips;
    p.farCount = 1;
    p.farPlanes = {0.5f, 0, 0, 0};
    p.farAlphas = {alpha, 0, 0, 0};
    return p;
}

TEST(DofPass, RefusesBadPlanesAndRecordsNothing) {
    ::varnel::test::RecordingDevice device;
    SceneTargets targets = makeSceneTargets(device, 640, 448);
    DofPass pass(device, targets);
    rhi::CommandList* list = device.createCommandList();
    struct Case {
        const char* what;
        DepthOfFieldPlanes planes;
        float zoom;
        const char* expected;
    };
    DepthOfFieldPlanes off = oneFarBand(0, NAN);
    off.farCount = 9;
    DepthOfFieldPlanes eight = oneFarBand(8, 1);
    DepthOfFieldPlanes five = oneFarBand(1, 1);
    five.farCount = 5;
    DepthOfFieldPlanes nanDepth = oneFarBand(1, 1);
    nanDepth.nearPlanes[3] = NAN;
    DepthOfFieldPlanes infAlpha = oneFarBand(1, INFINITY);
    const char* notNumber = "the depth of field has a depth or an alpha that is not a number";
    const char* scale = "the depth of field's scale is outside 1 to 4 (the screen fill's zoom)";
    const Case cases[] = {
        {"off with bad fields", off, NAN, ""},
        {"8 round trips", eight, 1, "the depth of field has 8 round trips, over the 7 the original makes"},
        {"5 far bands", five, 1, "the depth of field has more than 4 bands on a side"},
        {"a NaN depth", nanDepth, 1, notNumber},
        {"an infinite alpha", infAlpha, 1, notNumber},
        {"zoom NaN", oneFarBand(1, 1), NAN, scale},
        {"zoom 0.99", oneFarBand(1, 1), 0.99f, scale},
        {"zoom 4.01", oneFarBand(1, 1), 4.01f, scale},
    };
    for (const Case& c : cases) {
        device.log.clear();
        EXPECT_EQ(pass.record(*list, c.planes, c.zoom).error, c.expected) << c.what;
        EXPECT_TRUE(device.log.empty()) << c.what;
    }
    for (const float zoom : {1.0f, 4.0f}) EXPECT_TRUE(pass.record(*list, oneFarBand(1, 1), zoom).ok) << zoom;
    // Seven trips make seven blurred copies; four bands a side eight band sums.
    DepthOfFieldPlanes all = oneFarBand(7, 0.5f);
    all.farCount = 4;
    all.nearCount = 4;
    device.log.clear();
    ASSERT_TRUE(pass.record(*list, all, 1.0f).ok);
    EXPECT_EQ(device.calls("list.draw 3 0 1 0").size(), 1u + 7u + 6u + 8u + 1u);
}

// A 16 x 448 scene (a grid of 16 x 224 cells of 1 x 2 pixels): red columns
// alternate 0 and 1; the depth is chosen per pixel.
struct DofScene {
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(2);
    SceneTargets targets = makeSceneTargets(*device, 16, 448);
    DofPass pass{*device, targets};
    Pixels colour;

    DofScene() {
        colour.resize(16 * 448);
        for (std::size_t i = 0; i < colour.size(); ++i) colour[i] = {(i % 16) % 2 == 0 ? 0.0f : 1.0f, 0.5f, 0.25f, 1};
    }
    Pixels run(const std::vector<float>& depth, const DepthOfFieldPlanes& planes) {
        fixtures::writeColour(*device, *targets.colour, colour);
        fixtures::writeDepth(*device, *targets.depth, depth);
        rhi::CommandList* list = device->createCommandList();
        const auto done = pass.record(*list, planes, 1.0f);
        EXPECT_TRUE(done.ok) << done.error;
        device->waitIdle(device->submit(list));
        EXPECT_EQ(fixtures::deviceErrors(*device), "");
        return fixtures::readColour(*device, *targets.colour);
    }
};

TEST(DofPass, OneFarBandBlursBelowItsDepthAndKeepsTheRest) {
    DofScene s;
    // Left half far (0.25, below the threshold 0.5), right half at 0.75.
    std::vector<float> depth(16 * 448);
    for (std::size_t i = 0; i < depth.size(); ++i) depth[i] = i % 16 < 8 ? 0.25f : 0.75f;
    const Pixels out = s.run(depth, oneFarBand(2, 1.0f));
    for (std::size_t y = 0; y < 448; y += 37)
        for (std::size_t x = 0; x < 16; ++x) {
            const auto& p = out[y * 16 + x];
            const auto& was = s.colour[y * 16 + x];
            if (x >= 8) {
                EXPECT_EQ(p, was) << x << ", " << y; // at or above: unchanged, alpha 1
                continue;
            }
            // Below: the last blurred copy: the columns' 0 and 1 blurred toward each other.
            EXPECT_EQ(p[3], 0.0f); // (1 - 1)^2
            if (x >= 1 && x <= 6) {
                EXPECT_GT(p[0], 0.2f) << x;
                EXPECT_LT(p[0], 0.8f) << x;
            }
            EXPECT_NEAR(p[1], 0.5f, 0.001f);
        }
    // Columns 2 and 3 inside the blurred half are blurred the same way by symmetry.
    EXPECT_NEAR(out[100 * 16 + 2][0], 1.0f - out[100 * 16 + 3][0], 0.01f);
}

TEST(DofPass, AlphaFollowsTheRoundTripsAndAStraddlingCellKeepsItsEdge) {
    DofScene s;
    std::vector<float> depth(16 * 448, 0.25f);
    // Row 201 (the second row of cell row 100) is near: the threshold crosses those cells.
    for (std::size_t x = 0; x < 16; ++x) depth[201 * 16 + x] = 0.75f;
    const Pixels out = s.run(depth, oneFarBand(3, 0.5f));
    EXPECT_EQ(out[10 * 16 + 5][3], 0.125f); // (1 - 0.5)^3
    EXPECT_EQ(out[201 * 16 + 5], s.colour[201 * 16 + 5]);
    EXPECT_EQ(out[201 * 16 + 5][3], 1.0f);
    // The far pixel of the straddling cell is blurred like its neighbours a cell away.
    EXPECT_NEAR(out[200 * 16 + 5][0], out[196 * 16 + 5][0], 0.05f);
    EXPECT_GT(out[200 * 16 + 5][0], 0.5f);
    EXPECT_LT(out[200 * 16 + 5][0], 1.0f);
    // Alpha 0 leaves the band's pixels as they were.
    const Pixels kept = s.run(std::vector<float>(16 * 448, 0.25f), oneFarBand(2, 0.0f));
    EXPECT_EQ(kept[77 * 16 + 3][0], 1.0f);
    EXPECT_EQ(kept[77 * 16 + 3][3], 1.0f);
}

// A pixel's band at the thresholds' edges, read from the alpha the pass
// leaves: after one round trip it is 1 - the band's alpha (1 in band 0).
// Far bands take depths below their threshold, near ones depths at or
// above it; of several, the last that takes a depth wins.
TEST(DofPass, BandsTakeTheirDepthsUpToTheirEdges) {
    DofScene s;
    DepthOfFieldPlanes planes;
    planes.on = 1;
    planes.farCount = 2;
    planes.farPlanes = {0.5f, 0.25f, 0, 0};
    planes.farAlphas = {1.0f, 0.5f, 0, 0};
    planes.nearCount = 2;
    planes.nearPlanes = {0.75f, 0.875f, 0, 0};
    planes.nearAlphas = {0.5f, 1.0f, 0, 0};
    struct Case {
        float depth;
        float alpha; // 1 - the band's alpha
    };
    const Case cases[] = {
        {0.5f, 1.0f},                         // at the first far threshold: band 0
        {std::nextafter(0.5f, 0.0f), 0.0f},   // just below it: far band 1 (alpha 1)
        {0.25f, 0.0f},                        // at the second: still band 1
        {std::nextafter(0.25f, 0.0f), 0.5f},  // below both: far band 2 (alpha 0.5) wins
        {std::nextafter(0.75f, 0.0f), 1.0f},  // just below the first near threshold: band 0
        {0.75f, 0.5f},                        // at it: near band 5 (alpha 0.5)
        {std::nextafter(0.875f, 0.0f), 0.5f}, // still band 5
        {0.875f, 0.0f},                       // at the second: near band 6 (alpha 1) wins
        {1.0f, 0.0f},                         // the near plane
        {0.0f, 0.5f},                         // the far plane
    };
    // Each case fills 16 rows (8 cell rows) of the 16-wide scene.
    std::vector<float> depth(16 * 448, 0.5f);
    for (std::size_t c = 0; c < std::size(cases); ++c)
        std::fill_n(depth.begin() + static_cast<std::ptrdiff_t>(c * 16 * 16), 16 * 16, cases[c].depth);
    const Pixels out = s.run(depth, planes);
    for (std::size_t c = 0; c < std::size(cases); ++c)
        for (const std::size_t row : {c * 16, c * 16 + 7, c * 16 + 15})
            for (const std::size_t x : {0u, 5u, 15u})
                EXPECT_EQ(out[row * 16 + x][3], cases[c].alpha)
                    << "depth " << cases[c].depth << " at " << x << ", " << row;
}

// Thresholds past the band counts are not read: with one band a side, the
// other three depths of each side (here ones that would take every depth
// tested) change nothing.
TEST(DofPass, OnlyTheCountedThresholdsMakeBands) {
    DofScene s;
    DepthOfFieldPlanes planes;
    planes.on = 1;
    planes.farCount = 1;
    planes.farPlanes = {0.5f, 0.95f, 0.95f, 0.95f};
    planes.farAlphas = {1.0f, 0.5f, 0.5f, 0.5f};
    planes.nearCount = 1;
    planes.nearPlanes = {0.75f, 0.05f, 0.05f, 0.05f};
    planes.nearAlphas = {0.5f, 1.0f, 1.0f, 1.0f};
    struct Case {
        float depth, alpha;
    };
    const Case cases[] = {{0.6f, 1.0f}, {0.4f, 0.0f}, {0.8f, 0.5f}, {0.7f, 1.0f}};
    std::vector<float> depth(16 * 448, 0.6f);
    for (std::size_t c = 0; c < std::size(cases); ++c)
        std::fill_n(depth.begin() + static_cast<std::ptrdiff_t>(c * 16 * 16), 16 * 16, cases[c].depth);
    const Pixels out = s.run(depth, planes);
    for (std::size_t c = 0; c < std::size(cases); ++c)
        for (const std::size_t x : {0u, 7u, 15u})
            EXPECT_EQ(out[(c * 16 + 8) * 16 + x][3], cases[c].alpha) << "depth " << cases[c].depth << " at " << x;
}

// From the second round trip on, the grid's cells carry their band's alpha
// too. Two pictures that differ only where nothing may change come out the
// same bit for bit: thresholds past the band counts, and a depth at a
// threshold against the depth just past it on the same side (0.5 and just
// above are both outside the far band, 0.75 and just above both inside the
// near band).
TEST(DofPass, TheGridsBandsFollowTheSameRulesAsThePixels) {
    DofScene s;
    DepthOfFieldPlanes planes;
    planes.on = 2;
    planes.farCount = 1;
    planes.farPlanes = {0.5f, 0.0f, 0.0f, 0.0f};
    planes.farAlphas = {0.75f, 0.5f, 0.5f, 0.5f};
    planes.nearCount = 1;
    planes.nearPlanes = {0.75f, 1.0f, 1.0f, 1.0f};
    planes.nearAlphas = {0.5f, 1.0f, 1.0f, 1.0f};
    DepthOfFieldPlanes unused = planes;
    unused.farPlanes = {0.5f, 0.95f, 0.95f, 0.95f};
    unused.nearPlanes = {0.75f, 0.05f, 0.05f, 0.05f};
    // Rows of 16: far band, the first threshold, the near band, the second.
    const auto scene = [](float atFar, float atNear) {
        std::vector<float> depth(16 * 448);
        for (std::size_t i = 0; i < depth.size(); ++i) {
            const std::size_t band = (i / 16 / 32) % 4;
            depth[i] = band == 0 ? 0.25f : band == 1 ? atFar : band == 2 ? 0.9f : atNear;
        }
        return depth;
    };
    const auto same = [](const Pixels& a, const Pixels& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
    };
    const std::vector<float> atThresholds = scene(0.5f, 0.75f);
    const Pixels base = s.run(atThresholds, planes);
    EXPECT_TRUE(same(base, s.run(atThresholds, unused))) << "thresholds past the counts";
    EXPECT_TRUE(same(base, s.run(scene(std::nextafter(0.5f, 1.0f), 0.75f), planes))) << "at the far threshold";
    EXPECT_TRUE(same(base, s.run(scene(0.5f, std::nextafter(0.75f, 1.0f)), planes))) << "at the near threshold";
    EXPECT_FALSE(same(base, s.run(scene(std::nextafter(0.5f, 0.0f), 0.75f), planes))) << "just inside the far band";
}

// An uneven picture of the targets' size through the pass: each texel's
// red from `red` (given the texel's index and `next`), green and blue from
// `next`; depths in runs of one, so that cells are whole bands as well as
// mixed. The result's bytes are folded into `hash`.
template <typename Next, typename Red> void foldUneven(rhi::Device& device, const SceneTargets& targets, DofPass& pass,
                                                       const DepthOfFieldPlanes& planes, float zoom, Next& next,
                                                       Red red, std::uint64_t& hash) {
    Pixels colour(std::size_t{targets.width} * targets.height);
    for (std::size_t i = 0; i < colour.size(); ++i) colour[i] = {red(i), next(), next(), 1.0f};
    std::vector<float> depth(colour.size());
    float d = 0.0f;
    for (float& v : depth) v = next() < 0.1f ? (d = next()) : d;
    fixtures::writeColour(device, *targets.colour, colour);
    fixtures::writeDepth(device, *targets.depth, depth);
    rhi::CommandList* list = device.createCommandList();
    ASSERT_TRUE(pass.record(*list, planes, zoom).ok);
    device.waitIdle(device.submit(list));
    const std::vector<std::uint8_t> bytes = fixtures::readBytes(device, *targets.colour);
    hash = core::fnv1a64(bytes.data(), bytes.size(), hash);
}

DepthOfFieldPlanes unevenPlanes(std::uint32_t trips, std::uint32_t bands, Float4 farPlanes, Float4 farAlphas,
                                Float4 nearPlanes, Float4 nearAlphas) {
    DepthOfFieldPlanes planes;
    planes.on = trips;
    planes.farCount = bands;
    planes.nearCount = bands;
    planes.farPlanes = farPlanes;
    planes.farAlphas = farAlphas;
    planes.nearPlanes = nearPlanes;
    planes.nearAlphas = nearAlphas;
    return planes;
}

// A generator of floats in [0, 1) from a seed.
auto unevenNumbers(std::uint32_t seed) {
    return [state = seed]() mutable {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
}

// Uneven colours and depths over bands on both sides, at two zooms: the
// picture keeps the bits the pass gave when each tap was read alone (the
// hash of both pictures, taken then).
TEST(DofPass, KeepsItsBitsOnUnevenInputs) {
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(2);
    SceneTargets targets = makeSceneTargets(*device, 45, 720);
    DofPass pass(*device, targets);
    auto next = unevenNumbers(777);
    const DepthOfFieldPlanes planes =
        unevenPlanes(3, 2, {0.4f, 0.2f, 0, 0}, {0.5f, 0.75f, 0, 0}, {0.8f, 0.9f, 0, 0}, {0.25f, 0.6f, 0, 0});
    std::uint64_t hash = core::kFnv1a64Basis;
    for (const float zoom : {1.0f, 2.5f})
        foldUneven(
            *device, targets, pass, planes, zoom, next, [&](std::size_t) { return next() * 2.0f; }, hash);
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
    EXPECT_EQ(hash, 0xd01716a1c072929full);
}

// Infinities and NaNs in the scene colour reach the grid and its blurs:
// the blur's taps on whole texels at the zoom 1 (cells of 1 x 2.14 pixels
// at 480 lines) take them as the mixes do. The hash was taken from the code
// before the blur added whole texels, with every NaN the kernels give as
// one quiet NaN (the same in every build).
TEST(DofPass, KeepsItsBitsThroughInfinitiesAndNaNs) {
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(1);
    SceneTargets targets = makeSceneTargets(*device, 45, 480);
    DofPass pass(*device, targets);
    auto next = unevenNumbers(4242);
    const DepthOfFieldPlanes planes =
        unevenPlanes(2, 1, {0.5f, 0, 0, 0}, {0.75f, 0, 0, 0}, {0.9f, 0, 0, 0}, {0.5f, 0, 0, 0});
    const auto red = [&](std::size_t i) {
        return i % 97 == 5 ? INFINITY : (i % 131 == 7 ? NAN : (i % 149 == 3 ? -INFINITY : next()));
    };
    std::uint64_t hash = core::kFnv1a64Basis;
    foldUneven(*device, targets, pass, planes, 1.0f, next, red, hash);
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
    EXPECT_EQ(hash, 0xab5f940a7e3aaf0cull);
}

} // namespace
} // namespace varnel::render
