#pragma once
// A view's viewport: fractions of the output picture turned into whole
// pixels. The race's split views and the scene drawer agree through it on
// where each view lands.

#include <cstdint>

namespace varnel::render {

// A rectangle in pixels of the output.
struct PixelRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The pixels of the fractions (x, y, width, height) on a width by height
// output: each edge is fraction x size + 0.5 in single precision, truncated,
// and kept within 0 .. size; a rectangle whose far edge is not past its near
// edge has size 0.
PixelRect viewportPixels(float x, float y, float width, float height, std::uint32_t outputWidth,
                         std::uint32_t outputHeight);

} // namespace varnel::render
