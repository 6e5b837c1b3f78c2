#pragma once
// What the launch splash and the progress window show, apart from how a
// window system shows it: the smoothed progress and the background colours.

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace varnel::host {

// Raises an atomic progress to value when value is greater; returns the
// previous value. Any thread may call it.
inline float raiseAtomic(std::atomic<float>& target, float value) {
    float previous = target.load();
    while (value > previous && !target.compare_exchange_weak(previous, value)) {}
    return previous;
}

// One timer tick of the drawn progress: it eases up to the target, and while
// the owner reports nothing new creeps on at 2.5 % a second, never more than
// 6 % ahead of the target, never past 99 %, never backwards.
inline float advanceShown(float shown, float target, std::uint64_t elapsedMs) {
    target = std::clamp(target, 0.0f, 1.0f);
    if (target > shown) {
        const float step = std::max((target - shown) * 0.12f, 0.002f);
        return std::min(shown + step, target);
    }
    const float creep = shown + static_cast<float>(elapsedMs) / 1000.0f * 0.025f;
    const float candidate = std::min({creep, target + 0.06f, 0.99f});
    return std::max(shown, candidate);
}

struct Rgb {
    std::uint8_t r, g, b;
};

// The background colour of the band starting at y in a window of height h:
// from (14, 20, 44) at the top to (4, 6, 14) at the bottom.
inline Rgb splashBandColour(int y, int h) {
    // y * 255 / (h - 1), rounded to nearest.
    const int t = h < 2 ? 0 : static_cast<int>((static_cast<std::int64_t>(y) * 255 + (h - 1) / 2) / (h - 1));
    return Rgb{static_cast<std::uint8_t>((357 - t) * 10 / 255), static_cast<std::uint8_t>((5100 - 14 * t) / 255),
               static_cast<std::uint8_t>((374 - t) * 30 / 255)};
}

// The progress bar's position in thousandths; total 0 leaves it unknown.
inline int progressThousandths(std::uint64_t done, std::uint64_t total) {
    return static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total);
}

} // namespace varnel::host
