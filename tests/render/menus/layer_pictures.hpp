#pragma once
// The menus' pictures tests: a built layer drawn alone through a menus
// recorder on a CPU device of two threads into a 640 x 448 picture and read
// back, and a count of a box's pixels brighter than a level.

#include "render/menus/layer_record.hpp"
#include "render/menus/menu_recorder.hpp"
#include "render/pass_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::render::menu_pictures {

inline std::vector<std::uint8_t> drawLayerAlone(std::span<const assets::RgbaSheet> sheets,
                                                const menu::MenuLayerResult& layer) {
    auto device = fixtures::cpuDevice(2);
    auto recorder = makeMenuRecorder(*device, sheets, 1);
    auto output = fixtures::makeTexture(*device, rhi::Format::RGBA8, 640, 448,
                                        rhi::UseRenderTarget | rhi::UseShaderRead | rhi::UseCopyDest, "output");
    LayerBindings bindings;
    const auto done = recordMenuLayer(*recorder, layer, bindings, true, true, *output, rhi::UseShaderRead);
    EXPECT_TRUE(done.ok) << done.error;
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
    return fixtures::readBytes(*device, *output);
}

// Pixels of the box [x0, x1) x [y0, y1) of a 640-wide picture brighter than
// `level` in every channel.
inline std::uint32_t brighterThan(const std::vector<std::uint8_t>& rgba, std::uint32_t x0, std::uint32_t y0,
                                  std::uint32_t x1, std::uint32_t y1, std::uint8_t level) {
    std::uint32_t n = 0;
    for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x) {
            const std::uint8_t* p = &rgba[(std::size_t{y} * 640 + x) * 4];
            if (std::min({p[0], p[1], p[2]}) > level) ++n;
        }
    return n;
}

} // namespace varnel::render::menu_pictures
