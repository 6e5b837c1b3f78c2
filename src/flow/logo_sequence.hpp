#pragma once
// The game's opening logo, ported tick for tick: five letters fall and land,
// streaks fly out of them, the whole logo shows, fades and ends. Each step
// gives the frame the screen pictures draw.

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::view {

// Colours are 0x808080 | alpha << 24, the alpha on the console's 0 to 128 scale.
struct LogoSprite {
    std::uint8_t piece = 0; // the logo atlas piece
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint32_t colour = 0;
    std::uint8_t flags = 0;
};

struct LogoLetter {
    std::uint8_t mode = 0; // 0 none, 1 a falling letter
    float lift = 0.0f;
    float size = 0.0f;
    float drop = 0.0f;
    std::array<LogoSprite, 3> sprites{};
    std::uint8_t spriteCount = 0;
};

struct LogoStreak {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    std::uint8_t kind = 0;
    std::uint8_t group = 0;
};

struct LogoPoint {
    float x = 0.0f, y = 0.0f;
    std::uint8_t kind = 0;
};

struct LogoFrame {
    // 0 waiting, 1 letters, 2 whole logo, 3 fading out, 4 ended.
    std::uint8_t kind = 0;
    std::uint32_t frameNumber = 0;
    std::uint8_t started = 0;
    std::uint8_t ended = 0;
    // 0 start the logo's sound, 1 stop it.
    std::vector<std::uint8_t> events;
    std::array<LogoLetter, 5> letters{};
    std::vector<LogoStreak> streaks;
    std::array<std::uint8_t, 6> streakLevels{};
    std::uint8_t fade = 0;
    std::uint8_t fadeShown = 0;
    std::uint8_t lastLetterAlpha = 0;
    std::vector<LogoPoint> points;
    std::uint8_t level = 0;
    std::uint8_t overlayShown = 0;
    LogoSprite overlay;
};

} // namespace varnel::view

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
