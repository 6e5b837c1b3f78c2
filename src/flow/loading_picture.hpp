#pragma once
// The game's "Now Loading" animation, ported: a 60-picture cycle of letters
// fading in and growing, and from picture 60 on a shrinking echo fading out
// over 40 pictures of each cycle.

#include "render/frame/screen_frames.hpp"
#include <array>
#include <cstdint>
#include <vector>

namespace varnel::host {

struct LoadingLetter {
    std::int16_t u = 0, v = 0; // texel corner
    std::int16_t width = 0, height = 0;
    std::int16_t pivotX = 0, pivotY = 0; // the scaling centre, from the corner
    std::uint16_t x = 0, y = 0;          // the console's drawing space, sixteenths
    std::int16_t delay = 0;              // ticks before the letter is drawn
};

struct LoadingKey {
    float scaleX = 0.0f, scaleY = 0.0f, duration = 0.0f, time = 0.0f;
};

struct LoadingData {
    std::array<LoadingLetter, 10> letters{};
    std::array<LoadingKey, 4> keys{};
    float scaleStep = 0.0f;
    float scaleBase = 0.0f;
    float echoStep = 0.0f;
};

class LoadingPicture {
public:
    LoadingPicture() = default;
    LoadingPicture(const LoadingData& data, std::uint32_t length, std::uint32_t startLimit, bool endEarly)
        : data_(data), length_(length), startLimit_(startLimit), endEarly_(endEarly) {}

    // One picture of the wait; the frame's vectors are reused.
    void step(bool start, view::LoadingFrame& frame);
    // The layers of picture n.
    static void layout(view::LoadingFrame& frame, const LoadingData& data, std::uint32_t n);
    // Blank: no picture, no layers, going on.
    static void reset(view::LoadingFrame& frame, std::uint32_t pictureCount);

    std::uint32_t count() const { return count_; }

private:
    LoadingData data_;
    std::uint32_t length_ = 0;
    std::uint32_t startLimit_ = 0;
    bool endEarly_ = false;
    std::uint32_t count_ = 0;
};

} // namespace varnel::host
