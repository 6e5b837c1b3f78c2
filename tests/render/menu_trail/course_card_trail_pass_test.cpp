// The course card's trail on the CPU reference device: the tint's 8-bit
// arithmetic, forget, list B's depth, the layer width's clamp and the
// refusals (the capacities on the recording device, which draws nothing).

#include "render/menu_trail/course_card_trail_pass.hpp"
#include "render/menu_trail/menu_figure_pass.hpp"

#include "render/pass_fixtures.hpp"
#include "rhi/error.hpp"
#include "support/pipeline_blends.hpp"
#include "support/recording_device.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>

namespace varnel::render {
namespace {

// Runs the trail pass on two devices. On the CPU reference device, ticks are recorded, submitted
// and waited for, and their pixels are then read back and compared. On the recording device,
// picture sizes, refusals and pipeline descriptions are checked without drawing. A tick builds on
// the pictures the previous one left in the same pass, so a test's ticks depend on their order,
// and a pixel must be read through the parity that the latest tick set.
std::uint32_t tint(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return std::uint32_t{r} | std::uint32_t{g} << 8 | std::uint32_t{b} << 16 | std::uint32_t{a} << 24;
}

// A triangle over the rectangle's upper-left half and its mirror: the whole
// rectangle [x0, x1) x [y0, y1) in layer units.
void addRect(TrailList& list, float x0, float y0, float x1, float y1, std::array<std::uint8_t, 4> rgba,
             std::uint32_t depth = 0) {
    // Both triangles share the diagonal from (x1, y0) to (x0, y1). All corners take one depth and
    // one colour, so a rectangle is flat and any sampled point inside it gives the same answer.
    const auto corner = [&](float x, float y) { return TrailCorner{x, y, depth, rgba[0], rgba[1], rgba[2], rgba[3]}; };
    list.triangles.push_back({{corner(x0, y0), corner(x1, y0), corner(x0, y1)}});
    list.triangles.push_back({{corner(x1, y0), corner(x1, y1), corner(x0, y1)}});
}

// The device is declared before the pass because the pass is built on it, and members are
// destroyed in reverse order, so the pass goes first.
struct Trail {
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(1);
    CourseCardTrailPass pass{*device, 2};
    std::uint32_t ticks = 0;

    void tick(const CourseCardTrail& trail) {
        rhi::CommandList* list = device->createCommandList();
        // Scale 1 makes a layer unit one pixel, so the coordinates given to addRect can be used
        // for pixel() unchanged.
        const auto done = pass.record(*list, trail, 1, ticks++);
        EXPECT_TRUE(done.ok) << done.error;
        device->waitIdle(device->submit(list));
        EXPECT_EQ(fixtures::deviceErrors(*device), "");
    }
    // Pixel (x, y) of list k's latest picture.
    std::array<int, 4> pixel(std::uint32_t k, std::uint32_t x, std::uint32_t y) {
        // Each list owns two neighbouring pictures, 0 and 1 for list A, 2 and 3 for list B, and
        // the parity picks the one just written. After a first tick the parity is 1, so list B is
        // read from picture 3.
        rhi::Texture& picture = *pass.picture(2 * k + pass.parity());
        const auto bytes = fixtures::readBytes(*device, picture);
        const std::size_t i = (std::size_t{y} * picture.desc().width + x) * 4;
        return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
    }
};

TEST(CourseCardTrail, TheTintBlendsWithTheConsolesEightBitArithmetic) {
    struct Case {
        std::array<std::uint8_t, 4> drawn; // the first tick's colour
        std::uint32_t tint;                // the second tick's tint
        std::array<int, 4> expected;
    };
    // Each channel becomes old + ((tint - old) x alpha >> 7), clamped to 0..255. In the last case
    // red is 100 + (155 x 255 >> 7) = 408, cut to 255, and green is 200 - 399, raised to 0. In the
    // half-way case a shift that truncated towards zero would leave the 1 in place.
    const Case cases[] = {
        // Alpha 0 keeps every value exactly: no drift through 8 bits.
        {{1, 128, 255, 128}, tint(0, 0, 0, 0), {1, 128, 255, 255}},
        {{254, 3, 77, 128}, tint(255, 255, 255, 0), {254, 3, 77, 255}},
        // Alpha 128 gives the tint.
        {{200, 10, 90, 128}, tint(9, 8, 7, 128), {9, 8, 7, 255}},
        // Half way, with the shift rounding towards minus infinity:
        // 200 - 100, 1 + (-64 >> 7) = 0, 10 + (245 x 64 >> 7) = 132.
        {{200, 1, 10, 128}, tint(0, 0, 255, 64), {100, 0, 132, 255}},
        // An alpha above 128 overshoots and is clamped.
        {{100, 200, 0, 128}, tint(255, 0, 0, 255), {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        // A new pass for each case keeps the previous case's trail out of this one's starting
        // picture.
        Trail t;
        CourseCardTrail trail;
        trail.active = true;
        addRect(trail.a, 10, 10, 20, 20, c.drawn);
        t.tick(trail);
        EXPECT_EQ(t.pixel(0, 15, 15), (std::array<int, 4>{c.drawn[0], c.drawn[1], c.drawn[2], 255}));
        EXPECT_EQ(t.pixel(0, 5, 5), (std::array<int, 4>{0, 0, 0, 255})) << "starts from opaque black";
        // Without triangles, the second tick changes the picture through its tint alone. The
        // rectangle's alpha of 128 is opaque and would cover the result if it were drawn again.
        trail.a.triangles.clear();
        trail.a.tint = c.tint;
        t.tick(trail);
        EXPECT_EQ(t.pixel(0, 15, 15), c.expected);
    }
}

TEST(CourseCardTrail, TrianglesBlendOverTheTrailAndForgetStartsFromBlack) {
    Trail t;
    CourseCardTrail trail;
    trail.active = true;
    addRect(trail.a, 0, 0, 40, 40, {200, 100, 0, 128});
    // List B needs a depth above zero here, or its depth test would drop the rectangle.
    addRect(trail.b, 0, 0, 40, 40, {0, 0, 200, 128}, 1000);
    t.tick(trail);
    trail.a.triangles.clear();
    trail.b.triangles.clear();
    // A quarter of white over the old trail: 255 x 0.25 + 200 x 0.75.
    addRect(trail.a, 20, 0, 40, 40, {255, 255, 255, 32});
    t.tick(trail);
    EXPECT_EQ(t.pixel(0, 10, 10), (std::array<int, 4>{200, 100, 0, 255}));
    // Alpha 32 of 128 is a quarter: 63.75 + 150 = 213.75, 63.75 + 75 = 138.75 and 63.75 + 0 =
    // 63.75, each rounded to the nearest value.
    EXPECT_EQ(t.pixel(0, 30, 10), (std::array<int, 4>{214, 139, 64, 255}));
    EXPECT_EQ(t.pixel(1, 10, 10), (std::array<int, 4>{0, 0, 200, 255}));

    t.pass.forget();
    // List B is already empty, so with list A cleared too, any colour after this tick could only
    // come from the forgotten pictures.
    trail.a.triangles.clear();
    t.tick(trail);
    EXPECT_EQ(t.pixel(0, 10, 10), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(t.pixel(1, 10, 10), (std::array<int, 4>{0, 0, 0, 255}));
}

// A larger depth is nearer and the test is greater-or-equal: 0 fails against 1, 500 passes against
// 500, and 800 fails against 900. Each pair uses two colours, so the pixel tells which triangle
// won.
TEST(CourseCardTrail, ListBsDepthHidesDepthZeroAndKeepsTheListOrderOnEqualDepths) {
    Trail t;
    CourseCardTrail trail;
    trail.active = true;
    addRect(trail.b, 0, 0, 20, 20, {255, 0, 0, 128}, 0);    // behind the cleared depth of one unit
    addRect(trail.b, 20, 0, 40, 20, {0, 255, 0, 128}, 500); // then an equal depth drawn later wins
    addRect(trail.b, 20, 0, 40, 20, {0, 0, 255, 128}, 500);
    addRect(trail.b, 40, 0, 60, 20, {0, 0, 255, 128}, 900); // a nearer one stays over a farther later one
    addRect(trail.b, 40, 0, 60, 20, {0, 255, 0, 128}, 800);
    // List A has no depth test: its depth-0 triangles draw.
    addRect(trail.a, 0, 0, 20, 20, {255, 0, 0, 128}, 0);
    t.tick(trail);
    EXPECT_EQ(t.pixel(1, 10, 10), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(t.pixel(1, 30, 10), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(t.pixel(1, 50, 10), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(t.pixel(0, 10, 10), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST(CourseCardTrail, PicturesFollowTheClampedLayerWidthAndTheScale) {
    varnel::test::RecordingDevice device;
    CourseCardTrailPass pass(device, 1);
    rhi::CommandList* list = device.createCommandList();
    struct Case {
        float width;
        std::uint32_t scale;
        std::uint32_t pictureWidth, pictureHeight;
    };
    // The width is clamped to 640..3200 and rounded before the scale multiplies it: 853.4 becomes
    // 853, then 853 x 3 = 2559, where scaling first would give 2560. NaN ends at the lower bound.
    // The height is 448 x scale.
    const Case cases[] = {
        {3300.0f, 1, 3200, 448},
        {600.0f, 2, 1280, 896},
        {853.5f, 1, 854, 448},
        {853.4f, 3, 2559, 1344},
        {std::numeric_limits<float>::quiet_NaN(), 1, 640, 448},
        {1000.0f, 0, 1000, 448}, // pictures take a zero scale as 1
    };
    // One pass serves all the cases, so its pictures must also follow a change of size, up or
    // down.
    for (const Case& c : cases) {
        const auto slots = pass.pictures(*list, c.scale, c.width);
        for (std::uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(pass.picture(i)->desc().width, c.pictureWidth) << c.width;
            EXPECT_EQ(pass.picture(i)->desc().height, c.pictureHeight) << c.width;
        }
        // The lists' slots are two apart, in step with the two pictures that each list owns.
        EXPECT_EQ(slots[1], slots[0] + 2);
    }
}

TEST(CourseCardTrail, RefusesWithItsTextsAndRecordsNothing) {
    EXPECT_THROW(CourseCardTrailPass(*fixtures::cpuDevice(1), 0), rhi::Error);
    varnel::test::RecordingDevice device;
    CourseCardTrailPass pass(device, 2);
    rhi::CommandList* list = device.createCommandList();
    CourseCardTrail trail;
    trail.active = true;
    trail.b.triangles.resize(kTrailListTriangles);
    // Exactly the limit is still accepted. This must succeed before going on, because the refusals
    // below are compared with the parity it leaves.
    ASSERT_TRUE(pass.record(*list, trail, 1, 0).ok) << "an empty list A and a full list B";
    EXPECT_EQ(pass.parity(), 1u);

    struct Case {
        std::size_t a, b;
        std::uint32_t scale;
        const char* error;
    };
    // The limit holds for each list on its own, and one triangle over it is enough. The last case
    // keeps both lists small so that only the scale can be the reason.
    const Case cases[] = {
        {32769, 0, 1, "course card trail pass: 32769 and 0 triangles are more than the 32768 a buffer takes"},
        {0, 32769, 1, "course card trail pass: 0 and 32769 triangles are more than the 32768 a buffer takes"},
        {1, 1, 0, "course card trail pass: a zero scale"},
    };
    for (const Case& c : cases) {
        trail.a.triangles.assign(c.a, {});
        trail.b.triangles.assign(c.b, {});
        // The log still holds the accepted tick's calls; emptied here, it shows whether a refusal
        // reached the device.
        device.log.clear();
        const auto done = pass.record(*list, trail, c.scale, 0);
        EXPECT_EQ(done.error, c.error);
        EXPECT_TRUE(device.log.empty());
        EXPECT_EQ(pass.parity(), 1u) << "a refused tick keeps the parity";
    }
}

// The trail's tint and triangle pipelines (each with and without the depth
// list's target) and the figure's, against their table.
TEST(CourseCardTrailPass, PipelinesBlendWriteAndTestDepthAsTheirTableSays) {
    varnel::test::RecordingDevice device;
    CourseCardTrailPass trail(device, 1);
    MenuFigurePass figure(device, 1);
    using F = rhi::BlendFactor;
    using varnel::test::blendOff;
    // Source alpha over its inverse is the mix behind the quarter-of-white result. The tint
    // pipelines have blending off, so their shader has to deliver the finished colour itself.
    const varnel::test::ExpectedBlend triangles{"trail-triangle-vs",
                                                "trail-triangle-ps",
                                                1,
                                                F::SrcAlpha,
                                                F::InvSrcAlpha,
                                                F::One,
                                                F::Zero,
                                                rhi::BlendOp::Add,
                                                0x7};
    EXPECT_EQ(varnel::test::blendMismatches(device, {blendOff("trail-tint-vs", "trail-tint-ps"),
                                                     blendOff("trail-tint-vs", "trail-tint-ps"), triangles, triangles,
                                                     blendOff("figure-vs", "figure-ps")}),
              "");
    int tints = 0, withDepth = 0;
    for (const auto& d : device.pipelines) {
        EXPECT_EQ(d.colourFormats[0], rhi::Format::RGBA8) << d.ps.name;
        const bool triangle = std::strcmp(d.ps.name, "trail-triangle-ps") == 0;
        // Counted before the early continue, so that the tint pipeline without a depth target is
        // included.
        tints += std::strcmp(d.ps.name, "trail-tint-ps") == 0 ? 1 : 0;
        if (d.depthFormat == rhi::Format::None) {
            EXPECT_EQ(d.depthTest, 0) << d.ps.name;
            continue;
        }
        ++withDepth;
        EXPECT_EQ(d.depthFormat, rhi::Format::D32) << d.ps.name;
        // The depth list's tint pipeline carries the depth format but neither tests nor writes
        // depth, so it covers the whole picture and leaves the cleared depth for the triangles.
        EXPECT_EQ(d.depthTest, triangle ? 1 : 0) << d.ps.name;
        EXPECT_EQ(d.depthWrite, triangle ? 1 : 0) << d.ps.name;
        if (triangle) {
            EXPECT_EQ(d.depthCompare, rhi::CompareOp::GreaterEqual);
        }
    }
    EXPECT_EQ(tints, 2);
    EXPECT_EQ(withDepth, 2) << "one tint and one triangle pipeline for the depth list";
}

} // namespace
} // namespace varnel::render
