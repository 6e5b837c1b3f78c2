// The screen pass: the primitives' check and records, the frame ring's waits,
// and what the pass draws on the CPU reference device.

#include "render/pass_fixtures.hpp"
#include "render/screen_pass/screen_lists.hpp"
#include "render/screen_pass/screen_pass.hpp"
#include "support/pipeline_blends.hpp"
#include "support/recording_device.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace varnel::render {
namespace {

using fixtures::cpuDevice;
using fixtures::makeTexture;
using fixtures::readBytes;

ScreenPrimitive solid(float x0, float y0, float x1, float y1, float r, float g, float b, float a,
                      std::uint8_t blend = ScreenOver) {
    ScreenPrimitive p = newScreenPrimitive();
    makeSolidQuad(p, x0, y0, x1, y1, r, g, b, a, blend);
    return p;
}

std::int32_t slotOf(const ScreenQuads& q, std::size_t i) {
    std::int32_t slot;
    std::memcpy(&slot, q.records.data() + i * kScreenQuadBytes + 192, 4);
    return slot;
}

std::uint32_t flagsOf(const ScreenQuads& q, std::size_t i) {
    std::uint32_t flags;
    std::memcpy(&flags, q.records.data() + i * kScreenQuadBytes + 196, 4);
    return flags;
}

TEST(ScreenPrimitives, CheckRefusesWithItsTextsAndAcceptsTheLimits) {
    ScreenQuads out;
    ScreenDrawList list;
    list.primitives.assign(1025, solid(0, 0, 1, 1, 1, 1, 1, 1));
    EXPECT_EQ(checkScreenPrimitives(list, 0, out).error, "1025 primitives are more than the 1024 a picture holds");
    list.primitives.resize(1024);
    EXPECT_TRUE(checkScreenPrimitives(list, 0, out).ok);
    EXPECT_EQ(out.records.size(), 1024 * kScreenQuadBytes);

    struct Case {
        std::uint32_t image;
        std::uint32_t images;
        float q;
        const char* error; // empty: accepted
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {2, 2, 1.0f, "primitive 0 names image 2 of 2"},
        {1, 2, 1.0f, ""},
        {kScreenPictureSoFar, 0, 1.0f, ""},
        {kScreenNoImage, 0, 1.0f, ""},
        {kScreenNoImage, 0, 0.0f, "primitive 0 has a texture coordinate whose q is not above zero"},
        {kScreenNoImage, 0, -1.0f, "primitive 0 has a texture coordinate whose q is not above zero"},
        {0, 1, nan, "primitive 0 has a texture coordinate whose q is not above zero"},
    };
    for (const Case& c : cases) {
        ScreenDrawList one;
        ScreenPrimitive p = solid(0, 0, 10, 10, 1, 1, 1, 1);
        p.image = c.image;
        p.corners[3].q = c.q;
        one.primitives = {p};
        const auto checked = checkScreenPrimitives(one, c.images, out);
        if (std::string(c.error).empty())
            EXPECT_TRUE(checked.ok) << checked.error;
        else
            EXPECT_EQ(checked.error, c.error);
    }
}

TEST(ScreenPrimitives, RecordsCarryTheSlotFlagsAndCornersAndRunsSplitOnBlendAndPictureSoFar) {
    ScreenDrawList list;
    ScreenPrimitive a = solid(1, 2, 3, 4, 0.25f, 0.5f, 0.75f, 1.0f);
    ScreenPrimitive b = a;
    b.image = kScreenPictureSoFar;
    b.repeat = 1;
    b.linear = 0;
    ScreenPrimitive c = b;
    ScreenPrimitive d = a;
    d.image = 3;
    d.blend = ScreenScale;
    ScreenPrimitive e = a;
    e.linear = 7; // only 1 is bilinear
    list.primitives = {a, b, c, d, e};
    ScreenQuads out;
    ASSERT_TRUE(checkScreenPrimitives(list, 4, out).ok);
    EXPECT_EQ(slotOf(out, 0), -1);
    EXPECT_EQ(slotOf(out, 1), 1);
    EXPECT_EQ(slotOf(out, 3), 5);
    EXPECT_EQ(flagsOf(out, 0), 1u);
    EXPECT_EQ(flagsOf(out, 1), 2u);
    EXPECT_EQ(flagsOf(out, 3), 5u);
    EXPECT_EQ(flagsOf(out, 4), 0u);
    // Corner 3 of quad 0: x, y, s, t, q, 0, 0, 0, r, g, b, a.
    float corner[12];
    std::memcpy(corner, out.records.data() + 3 * 48, sizeof corner);
    EXPECT_EQ(corner[0], 3.0f);
    EXPECT_EQ(corner[1], 4.0f);
    EXPECT_EQ(corner[4], 1.0f);
    EXPECT_EQ(corner[5], 0.0f);
    EXPECT_EQ(corner[9], 0.5f);
    EXPECT_EQ(corner[11], 1.0f);
    ASSERT_EQ(out.runs.size(), 4u);
    EXPECT_EQ(out.runs[0].count, 1u);
    EXPECT_TRUE(out.runs[1].readsPicture);
    EXPECT_EQ(out.runs[1].first, 1u);
    EXPECT_EQ(out.runs[1].count, 2u);
    EXPECT_EQ(out.runs[2].blend, ScreenScale);
    EXPECT_EQ(out.runs[3].first, 4u);
}

TEST(ScreenPass, RefusesNoFrameInFlight) {
    auto device = cpuDevice();
    try {
        ScreenPass pass(*device, std::span<const RgbaView>{}, 0);
        FAIL() << "made a pass with no frame in flight";
    } catch (const rhi::Error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("screen pass: no frame in flight"));
        EXPECT_EQ(static_cast<std::uint32_t>(e.hr), 0x80004005u);
    }
}

TEST(ScreenPass, TheThirdRecordWaitsForTheFirstAndAFailureStillSubmitsWithoutCounting) {
    varnel::test::RecordingDevice device;
    ScreenPass pass(device, std::span<const RgbaView>{}, 2);
    auto output = makeTexture(device, rhi::Format::RGBA8, 640, 448, rhi::UseRenderTarget, "output");
    const ScreenDrawList empty;
    device.log.clear();
    const auto first = pass.record(empty, *output, rhi::UseCopySource, {});
    const auto second = pass.record(empty, *output, rhi::UseCopySource, {});
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_TRUE(device.calls("waitIdle").empty());
    const auto third = pass.record(empty, *output, rhi::UseCopySource, {});
    ASSERT_TRUE(third.ok);
    EXPECT_THAT(device.calls("waitIdle"), ::testing::ElementsAre("waitIdle " + std::to_string(first.value)));
    EXPECT_EQ(pass.ring().count(), 3u);

    auto wrong = makeTexture(device, rhi::Format::RGBA16F, 640, 448, rhi::UseRenderTarget, "wrong");
    const std::size_t submits = device.calls("submit").size();
    EXPECT_EQ(pass.record(empty, *wrong, rhi::UseCopySource, {}).error, "screen pass: the output is not RGBA8");
    EXPECT_EQ(device.calls("submit").size(), submits + 1);
    EXPECT_EQ(pass.ring().count(), 3u);
    // The ring slot of the failed list holds its fence: the next record of
    // that slot waits for it.
    const std::uint64_t failedFence = pass.ring().fence(1);
    ASSERT_TRUE(pass.record(empty, *output, rhi::UseCopySource, {}).ok);
    EXPECT_EQ(device.calls("waitIdle").back(), "waitIdle " + std::to_string(failedFence));
}

TEST(ScreenPass, ARunThatReadsThePictureSoFarCopiesItOnce) {
    varnel::test::RecordingDevice device;
    ScreenPass pass(device, std::span<const RgbaView>{}, 1);
    auto output = makeTexture(device, rhi::Format::RGBA8, 640, 448, rhi::UseRenderTarget, "output");
    ScreenDrawList list;
    ScreenPrimitive so = solid(0, 0, 10, 10, 1, 1, 1, 1);
    so.image = kScreenPictureSoFar;
    list.primitives = {solid(0, 0, 10, 10, 1, 0, 0, 1), so, so};
    ASSERT_TRUE(pass.record(list, *output, rhi::UseCopySource, {}).ok);
    EXPECT_EQ(device.calls("list.copyTexture").size(), 1u);
    EXPECT_EQ(device.calls("list.draw 6").size(), 2u);
}

// The RGBA bytes of pixel (x, y) of a 640-wide read-back.
std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& rgba, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * 640 + x) * 4;
    return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

using Px = std::array<std::uint8_t, 4>;

TEST(ScreenPass, DrawsTheListIntoItsLinesWithThePictureSoFarAndTheScaleBlend) {
    auto device = cpuDevice();
    ScreenPass pass(*device, std::span<const RgbaView>{}, 2);
    auto output = makeTexture(*device, rhi::Format::RGBA8, 640, 448, rhi::UseRenderTarget | rhi::UseCopySource, "out");

    // An empty list: opaque black, and the ring counts it.
    const auto blank = pass.record(ScreenDrawList{}, *output, rhi::UseCopySource, {});
    ASSERT_TRUE(blank.ok) << blank.error;
    EXPECT_EQ(pass.ring().count(), 1u);
    EXPECT_EQ(pixel(readBytes(*device, *output), 320, 224), (Px{0, 0, 0, 255}));

    // Red over the whole screen, drawn into lines 100 to 348 only; the
    // left half made black from the picture so far (colour 0), the right
    // half given the picture so far's left half: the copy was made before
    // the run, so the right half stays red.
    ScreenDrawList list;
    list.top = 100.0f;
    list.bottom = 348.0f;
    list.primitives.push_back(solid(0, 0, 640, 448, 1, 0, 0, 1));
    ScreenPrimitive left = solid(0, 0, 320, 448, 0, 0, 0, 1);
    left.image = kScreenPictureSoFar;
    left.corners[1].s = left.corners[3].s = 0.5f;
    left.corners[2].t = left.corners[3].t = 1.0f;
    ScreenPrimitive right = left;
    for (std::size_t k = 0; k < 4; ++k) {
        right.corners[k].x += 320.0f;
        right.corners[k].r = right.corners[k].g = right.corners[k].b = 1.0f;
    }
    list.primitives.push_back(left);
    list.primitives.push_back(right);
    // Blend kind 2 over a grey band: alpha 2 doubles it, 0.5 halves it.
    list.primitives.push_back(solid(0, 300, 640, 340, 0.4f, 0.4f, 0.4f, 1));
    list.primitives.push_back(solid(0, 300, 320, 340, 0, 0, 0, 2.0f, ScreenScale));
    list.primitives.push_back(solid(320, 300, 640, 340, 0, 0, 0, 0.5f, ScreenScale));
    const auto drawn = pass.record(list, *output, rhi::UseCopySource, {});
    ASSERT_TRUE(drawn.ok) << drawn.error;
    const auto rgba = readBytes(*device, *output);
    EXPECT_EQ(pixel(rgba, 500, 99), (Px{0, 0, 0, 255}));
    EXPECT_EQ(pixel(rgba, 500, 100), (Px{255, 0, 0, 255}));
    EXPECT_EQ(pixel(rgba, 100, 200), (Px{0, 0, 0, 255}));
    EXPECT_EQ(pixel(rgba, 500, 200), (Px{255, 0, 0, 255}));
    EXPECT_EQ(pixel(rgba, 500, 347), (Px{255, 0, 0, 255}));
    EXPECT_EQ(pixel(rgba, 500, 348), (Px{0, 0, 0, 255}));
    EXPECT_EQ(pixel(rgba, 100, 320), (Px{204, 204, 204, 255}));
    EXPECT_EQ(pixel(rgba, 500, 320), (Px{51, 51, 51, 255}));
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
}

TEST(ScreenPass, KeepsItsPicturesWhileTheScaleHoldsAndRemakesThemForANewScale) {
    varnel::test::RecordingDevice device;
    ScreenPass pass(device, std::span<const RgbaView>{}, 2);
    const ScreenDrawList empty;
    auto small = makeTexture(device, rhi::Format::RGBA8, 640, 448, rhi::UseRenderTarget, "small");
    auto other = makeTexture(device, rhi::Format::RGBA8, 560, 400, rhi::UseRenderTarget, "other");
    auto large = makeTexture(device, rhi::Format::RGBA8, 1280, 720, rhi::UseRenderTarget, "large");
    device.log.clear();
    ASSERT_TRUE(pass.record(empty, *small, rhi::UseCopySource, {}).ok);
    ASSERT_TRUE(pass.record(empty, *other, rhi::UseCopySource, {}).ok);
    EXPECT_EQ(pass.scale(), 1u);
    EXPECT_EQ(device.calls("createTexture").size(), 2u);
    ASSERT_TRUE(pass.record(empty, *large, rhi::UseCopySource, {}).ok);
    EXPECT_EQ(pass.scale(), 2u);
    EXPECT_EQ(device.calls("createTexture").size(), 4u);
    EXPECT_EQ(device.calls("retire").size(), 3u); // two pictures and the set
    pass.dropPictures();
    EXPECT_EQ(pass.scale(), 0u);
    ASSERT_TRUE(pass.record(empty, *large, rhi::UseCopySource, {}).ok);
    EXPECT_EQ(device.calls("createTexture").size(), 6u);
}

// The four kinds' pipelines, made in kind order: over, add, scale and
// subtract, each with the alpha replaced and every channel written.
TEST(ScreenPass, PipelinesBlendAsEachKindSays) {
    varnel::test::RecordingDevice device;
    ScreenPass pass(device, std::span<const RgbaView>{}, 1);
    using F = rhi::BlendFactor;
    constexpr auto add = rhi::BlendOp::Add;
    EXPECT_EQ(
        varnel::test::blendMismatches(
            device,
            {
                {"screen-vs", "screen-ps", 1, F::SrcAlpha, F::InvSrcAlpha, F::One, F::Zero, add, 0xF},
                {"screen-vs", "screen-ps", 1, F::SrcAlpha, F::One, F::One, F::Zero, add, 0xF},
                {"screen-vs", "screen-ps", 1, F::DstColour, F::SrcAlpha, F::One, F::Zero, add, 0xF},
                {"screen-vs", "screen-ps", 1, F::SrcAlpha, F::One, F::One, F::Zero, rhi::BlendOp::RevSubtract, 0xF},
                // The scaling of the screen's picture onto the output.
                varnel::test::blendOff("picture-resolve-vs", "picture-resolve-ps"),
            }),
        "");
    ASSERT_EQ(device.pipelines.size(), 5u);
    for (const auto& d : device.pipelines) {
        EXPECT_EQ(d.colourFormats[0], rhi::Format::RGBA8) << d.ps.name;
        EXPECT_EQ(d.depthFormat, rhi::Format::None) << d.ps.name;
        EXPECT_EQ(d.depthTest, 0) << d.ps.name;
        EXPECT_EQ(d.depthWrite, 0) << d.ps.name;
        EXPECT_EQ(d.stencilTest, 0) << d.ps.name;
        EXPECT_EQ(d.cull, rhi::CullMode::None) << d.ps.name;
    }
}

} // namespace
} // namespace varnel::render
