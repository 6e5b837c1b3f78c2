#include "flow/loading_picture.hpp"

#include <cmath>
#include <utility>

namespace varnel::host {
namespace {

// Truncated to 32 bits, the limit of its sign past the range; NaN gives the
// negative limit, as the console's conversion does here.
std::int64_t truncated(float value) {
    if (std::isnan(value) || value <= -2147483648.0f) return INT32_MIN;
    if (value >= 2147483648.0f) return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

void letters(view::LoadingLayer& layer, const LoadingData& data, float time, float s) {
    const auto& k = data.keys;
    for (const LoadingLetter& letter : data.letters) {
        const float t = time - static_cast<float>(letter.delay);
        if (t <= 0.0f) continue;
        float sx, sy;
        if (t >= k[3].time) {
            sx = k[3].scaleX;
            sy = k[3].scaleY;
        } else {
            int f = 1;
            if (t >= k[1].time) f = 2;
            if (t >= k[2].time) f = 3;
            const float c = (k[f].time - t) / k[f].duration;
            sx = (1.0f - c) * k[f].scaleX + c * k[f - 1].scaleX;
            sy = c * k[f - 1].scaleY + (1.0f - c) * k[f].scaleY;
        }
        const std::int64_t g = truncated(static_cast<float>(letter.x - 32768) * s);
        const std::int64_t l = truncated(static_cast<float>(letter.y - 32784) * s);
        const std::int64_t a = truncated(static_cast<float>(letter.pivotX) * sx * s);
        const std::int64_t b = truncated(static_cast<float>(letter.pivotY) * sy * s);
        const std::int64_t c2 = truncated(static_cast<float>(letter.width - letter.pivotX) * sx * s);
        const std::int64_t d2 = truncated(static_cast<float>(letter.height - letter.pivotY) * sy * s);
        view::LetterQuad quad;
        quad.uA = static_cast<float>(letter.u) * 0.0625f;
        quad.vA = static_cast<float>(letter.v) * 0.0625f;
        quad.uB = static_cast<float>(letter.u + letter.width) * 0.0625f;
        quad.vB = static_cast<float>(letter.v + letter.height) * 0.0625f;
        quad.xA = static_cast<float>(g - a + 32768) * 0.0625f - 1728.0f;
        quad.yA = (static_cast<float>(l - b + 32784) * 0.0625f - 1936.0f) * 2.0f;
        quad.xB = static_cast<float>(g + c2 + 32768) * 0.0625f - 1728.0f;
        quad.yB = (static_cast<float>(d2 + l + 32784) * 0.0625f - 1936.0f) * 2.0f;
        layer.quads.push_back(quad);
    }
}

// The echo's quads while no echo shows: its storage comes back with the next
// echo, so that a wait allocates nothing after its first cycle (loop thread
// only).
thread_local std::vector<view::LetterQuad> spareEchoQuads;

view::LoadingLayer& nextLayer(view::LoadingFrame& frame, std::size_t index) {
    // Layers are kept with their quads' storage from picture to picture.
    if (frame.layers.size() <= index) {
        frame.layers.resize(index + 1);
        if (index == 1) frame.layers[1].quads = std::move(spareEchoQuads);
    }
    view::LoadingLayer& layer = frame.layers[index];
    layer.quads.clear();
    return layer;
}

void dropEcho(view::LoadingFrame& frame) {
    if (frame.layers.size() < 2) return;
    spareEchoQuads = std::move(frame.layers[1].quads);
    frame.layers.resize(1);
}

} // namespace

void LoadingPicture::reset(view::LoadingFrame& frame, std::uint32_t pictureCount) {
    frame.pictureCount = pictureCount;
    frame.tick = 0;
    frame.shown = 0;
    frame.layers.clear();
    frame.done = 0;
}

void LoadingPicture::layout(view::LoadingFrame& frame, const LoadingData& data, std::uint32_t n) {
    frame.tick = n;
    frame.shown = 1;
    const std::int64_t i = n % 60;
    view::LoadingLayer& a = nextLayer(frame, 0);
    a.alpha = static_cast<std::uint8_t>(i * 128 / 60);
    letters(a, data, 60.0f, static_cast<float>(i) * data.scaleStep + data.scaleBase);
    const std::int64_t j = (static_cast<std::int64_t>(n) - 59) % 60;
    if (j >= 1 && j <= 40) {
        view::LoadingLayer& b = nextLayer(frame, 1);
        b.alpha = static_cast<std::uint8_t>(128 - j * 128 / 40);
        letters(b, data, static_cast<float>(40 - j), static_cast<float>(j) * data.echoStep + 1.0f);
    } else {
        dropEcho(frame);
    }
}

void LoadingPicture::step(bool start, view::LoadingFrame& frame) {
    const std::uint32_t n = count_ + 1;
    if (n > length_) {
        reset(frame, count_);
        frame.done = 1;
    } else {
        // The layers are laid out anew over their kept storage.
        frame.pictureCount = count_;
        frame.done = 0;
        layout(frame, data_, n);
        if (start && n < length_ && n <= startLimit_) frame.done = 3;
        if (endEarly_ && n == length_) frame.done = 2;
    }
    count_ = frame.done != 0 ? 0 : count_ + 1;
}

} // namespace varnel::host
