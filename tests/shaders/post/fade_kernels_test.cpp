// The screen fade in pixels: "fade-ps" and the fade pass's blend, fades
// whose alpha lies between 0 and 1 over coloured scenes, one and two at a
// time (values in halves, each exact).
#include "render/post/fade_pass.hpp"

#include "render/pass_fixtures.hpp"

#include <gtest/gtest.h>

#include <array>

namespace varnel::render {
namespace {

using FadePixels = std::vector<std::array<float, 4>>;

TEST(FadeKernels, MixesTheFadeColourByItsAlphaAndKeepsTheSceneAlpha) {
    // colour x alpha + scene x (1 - alpha) in red, green and blue, the
    // second fade over the first's result; the scene's alpha stays.
    const FadePixels scene = {{0.75f, 0.25f, 0.5f, 0.5f}, {1, 0, 0.125f, 1}, {0, 1, 1, 0.25f}, {0.5f, 0.5f, 0.5f, 0}};
    const struct {
        const char* what;
        FadeSettings fades;
        FadePixels expected;
    } cases[] = {
        {"a quarter towards (0.5, 1, 0)",
         {Float4{0.5f, 1.0f, 0.0f, 0.25f}, Float4{}},
         {{0.6875f, 0.4375f, 0.375f, 0.5f},
          {0.875f, 0.25f, 0.09375f, 1},
          {0.125f, 1, 0.75f, 0.25f},
          {0.5f, 0.625f, 0.375f, 0}}},
        {"three quarters towards (1, 0.5, 0.25)",
         {Float4{}, Float4{1.0f, 0.5f, 0.25f, 0.75f}},
         {{0.9375f, 0.4375f, 0.3125f, 0.5f},
          {1, 0.375f, 0.21875f, 1},
          {0.75f, 0.625f, 0.4375f, 0.25f},
          {0.875f, 0.5f, 0.3125f, 0}}},
        {"a half of white, then a half of black",
         {Float4{1, 1, 1, 0.5f}, Float4{0, 0, 0, 0.5f}},
         {{0.4375f, 0.3125f, 0.375f, 0.5f},
          {0.5f, 0.25f, 0.28125f, 1},
          {0.25f, 0.5f, 0.5f, 0.25f},
          {0.375f, 0.375f, 0.375f, 0}}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<rhi::Device> device = fixtures::cpuDevice();
        const SceneTargets targets = makeSceneTargets(*device, 4, 1);
        FadePass pass(*device, targets);
        fixtures::writeColour(*device, *targets.colour, scene);
        rhi::CommandList* list = device->createCommandList();
        const auto done = pass.record(*list, c.fades);
        ASSERT_TRUE(done.ok) << done.error;
        device->waitIdle(device->submit(list));
        EXPECT_EQ(fixtures::deviceErrors(*device), "");
        const FadePixels out = fixtures::readColour(*device, *targets.colour);
        ASSERT_EQ(out.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t q = 0; q < 4; ++q)
                EXPECT_EQ(out[i][q], c.expected[i][q]) << c.what << " pixel " << i << " channel " << q;
    }
}

} // namespace
} // namespace varnel::render
