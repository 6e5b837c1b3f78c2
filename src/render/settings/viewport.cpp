#include "render/settings/viewport.hpp"

namespace varnel::render {

namespace {

std::uint32_t edge(float fraction, std::uint32_t size) {
    const float extent = static_cast<float>(size);
    const float v = fraction * extent + 0.5f;
    if (!(v > 0.0f)) return 0;
    if (v >= extent) return size;
    return static_cast<std::uint32_t>(v);
}

} // namespace

PixelRect viewportPixels(float x, float y, float width, float height, std::uint32_t outputWidth,
                         std::uint32_t outputHeight) {
    const std::uint32_t left = edge(x, outputWidth);
    const std::uint32_t top = edge(y, outputHeight);
    const std::uint32_t right = edge(x + width, outputWidth);
    const std::uint32_t bottom = edge(y + height, outputHeight);
    return {left, top, right > left ? right - left : 0, bottom > top ? bottom - top : 0};
}

} // namespace varnel::render
