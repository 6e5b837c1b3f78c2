// The figure's silhouette: white coverage on transparent at the layer's
// scale and x offset, the picture kept only for its scale and width, and
// the refusals.

#include "render/menu_trail/menu_figure_pass.hpp"

#include "render/pass_fixtures.hpp"
#include "rhi/error.hpp"
#include "support/recording_device.hpp"

#include <gtest/gtest.h>

#include <array>

namespace varnel::render {
namespace {

// Draws one silhouette on the CPU reference device and samples its coverage, then uses the
// recording device to check when a drawn picture may be reused and which figures are refused. The
// pass holds one picture at a time: record draws it, and picture hands it out only while the scale
// and the rounded width still match.
std::array<int, 4> pixel(const std::vector<std::uint8_t>& bytes, std::uint32_t width, std::uint32_t x,
                         std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
}

TEST(MenuFigure, DrawsWhiteCoverageAtTheScaleAndOffsetOnTransparent) {
    auto device = fixtures::cpuDevice(1);
    MenuFigurePass pass(*device, 2);
    Silhouette figure;
    figure.width = 700.0f;
    figure.xOffset = 100.0f;
    // With the offset, the triangle covers x 100 to 150 and y 0 to 50 in layer units, which is
    // pixels 200 to 300 and 0 to 100 at scale 2.
    figure.triangles.push_back({{0, 0, 50, 0, 0, 50}}); // the upper-left half of a 50-unit square
    rhi::CommandList* list = device->createCommandList();
    const auto drawn = pass.record(*list, figure, 2, 0);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    device->waitIdle(device->submit(list));
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
    rhi::Texture& coverage = *pass.coverage();
    // 700 x 2 by 448 x 2. A wrong size stops the test, since the samples below index rows of 1400
    // pixels.
    ASSERT_EQ(coverage.desc().width, 1400u);
    ASSERT_EQ(coverage.desc().height, 896u);
    const auto bytes = fixtures::readBytes(*device, coverage);
    const std::array<int, 4> white{255, 255, 255, 255}, clear{0, 0, 0, 0};
    EXPECT_EQ(pixel(bytes, 1400, 2 * 110, 2 * 10), white);
    EXPECT_EQ(pixel(bytes, 1400, 2 * 90, 2 * 10), clear) << "left of the offset";
    // This point is (45, 45) in the figure; 45 + 45 is beyond the diagonal where x + y = 50.
    EXPECT_EQ(pixel(bytes, 1400, 2 * 145, 2 * 45), clear) << "the other half of the square";
    EXPECT_EQ(pixel(bytes, 1400, 2 * 200, 2 * 300), clear);
}

TEST(MenuFigure, ThePictureIsReusedOnlyForItsScaleAndWidth) {
    varnel::test::RecordingDevice device;
    MenuFigurePass pass(device, 1);
    rhi::CommandList* list = device.createCommandList();
    EXPECT_FALSE(pass.picture(*list, 1, 640.0f)) << "nothing drawn yet";
    Silhouette figure;
    figure.width = 800.0f;
    const auto drawn = pass.record(*list, figure, 1, 0);
    ASSERT_TRUE(drawn.ok);
    // 800.4 rounds to 800, the width drawn, so the same picture comes back.
    EXPECT_EQ(pass.picture(*list, 1, 800.4f), drawn.value);
    EXPECT_FALSE(pass.picture(*list, 2, 800.0f)) << "another output scale draws again";
    EXPECT_FALSE(pass.picture(*list, 1, 900.0f));
    // Drawing at scale 2 replaces the picture, so the request at scale 1 that succeeded before now
    // fails.
    ASSERT_TRUE(pass.record(*list, figure, 2, 0).ok);
    EXPECT_TRUE(pass.picture(*list, 2, 800.0f));
    EXPECT_FALSE(pass.picture(*list, 1, 800.0f));
}

TEST(MenuFigure, RefusesWithItsTexts) {
    EXPECT_THROW(MenuFigurePass(*fixtures::cpuDevice(1), 0), rhi::Error);
    varnel::test::RecordingDevice device;
    MenuFigurePass pass(device, 1);
    rhi::CommandList* list = device.createCommandList();
    Silhouette figure;
    figure.triangles.resize(kSilhouetteTriangles);
    EXPECT_TRUE(pass.record(*list, figure, 1, 0).ok);
    figure.triangles.resize(kSilhouetteTriangles + 1);
    EXPECT_EQ(pass.record(*list, figure, 1, 0).error,
              "menu figure pass: 32769 triangles are more than the 32768 a figure takes");
    // Back within the limit, so only the zero scale can cause the refusal.
    figure.triangles.resize(1);
    EXPECT_EQ(pass.record(*list, figure, 0, 0).error, "menu figure pass: a zero scale");
}

} // namespace
} // namespace varnel::render
