#pragma once
// The game's opening logo, ported tick for tick: five letters fall and land,
// streaks fly out of them, the whole logo shows, fades and ends. Each step
// gives the frame the screen pictures draw.

#include "render/frame/screen_frames.hpp"
#include <array>
#include <cstdint>
#include <vector>

namespace varnel::host {

struct LogoPointRow {
    std::uint8_t kind = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t group = 0; // 0 to 5
};

struct LogoConstants {
    float pivotY = 0.0f;
    float expansion = 1.0f; // positive
    float liftStart = 0.0f;
    float liftScale = 0.0f;
    std::array<std::uint16_t, 5> letterX{};
    std::uint16_t letterY = 0;
};

class LogoSequence {
public:
    LogoSequence(const std::vector<LogoPointRow>& points, const LogoConstants& constants);
    // One tick: `in0` releases the wait of state 1, `in1` becomes the frame's
    // `ended` in the last state. The frame's vectors are reused.
    void step(std::uint8_t in0, std::uint8_t in1, view::LogoFrame& frame);
    std::uint8_t state() const { return state_; }

private:
    struct Part {
        std::int32_t x, y;
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
        std::uint8_t kind, group;
    };
    struct Letter {
        std::uint8_t phase = 0; // 0 waiting, 1 falling, 2 landed
        std::int32_t count = 0;
        std::int32_t length = 60;
        std::int32_t alpha = 128;
        float lift = 0.0f;
        float drop = 0.0f;
    };
    void updateLetters();
    void lettersInto(view::LogoFrame& frame) const;
    void streaksInto(view::LogoFrame& frame) const;
    void wholeLogo(view::LogoFrame& frame, std::uint8_t level, std::int32_t overlayAlpha) const;

    std::vector<Part> parts_;
    std::array<std::uint8_t, 6> groupActive_{};
    std::array<std::int32_t, 6> groupCount_{};
    std::array<std::int32_t, 6> groupLevel_{};
    float scale0_ = 1.0f;
    float scale1_ = 1.0f;
    std::array<Letter, 5> letters_{};
    std::int32_t lettersTick_ = 0;
    std::int32_t fadeCount_ = 0;
    LogoConstants constants_;
    std::uint8_t state_ = 0;
    std::int32_t count_ = 0;
    std::uint32_t frameNumber_ = 0;
    std::uint8_t started_ = 0;
};

// A float to a 32-bit integer as the console's conversion does: truncated,
// the limit of its sign past the range, 0 for NaN.
std::int32_t truncateToInt(float value);

} // namespace varnel::host
