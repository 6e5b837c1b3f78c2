#pragma once
// The records the flow screens leave each tick and the screen pictures draw:
// the logo's, the title's and the Now Loading wait's frames (the cinematic's
// is its run's own).
// They sit low so that the 2D passes below the flow can read them.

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

struct TitleSprite {
    std::uint8_t index = 0; // 0 to 3
    std::uint8_t alpha = 0;
    std::uint64_t word = 0; // the sprite's texture word, unchanged
    float uA = 0.0f, vA = 0.0f, uB = 0.0f, vB = 0.0f;
    float xA = 0.0f, yA = 0.0f, xB = 0.0f, yB = 0.0f;
};

struct TitleFrame {
    std::uint8_t shown = 0;
    std::uint32_t frameNumber = 0;
    std::uint32_t titleTick = 0;
    std::uint8_t shownAgain = 0;
    std::uint8_t visible = 0;
    std::uint8_t fade = 0;
    std::uint16_t cycle = 0;
    std::int32_t scroll = 0;
    std::uint8_t shade = 0;
    std::vector<TitleSprite> sprites;
    std::uint8_t blinking = 0;
    std::uint8_t blink = 0;
    // 0 the title ends, 1 start was pressed, 2 the 200th tick.
    std::vector<std::uint8_t> events;
    // 0 none, 1 start, 2 time-out with the demo next, 3 with the cinematic next.
    std::uint8_t exit = 0;
};

struct LetterQuad {
    float uA = 0.0f, vA = 0.0f, uB = 0.0f, vB = 0.0f;
    float xA = 0.0f, yA = 0.0f, xB = 0.0f, yB = 0.0f;
    bool operator==(const LetterQuad&) const = default;
};

struct LoadingLayer {
    std::uint8_t alpha = 0;
    std::vector<LetterQuad> quads;
};

struct LoadingFrame {
    std::uint32_t pictureCount = 0; // the picture's count before this step
    std::uint32_t tick = 0;         // the picture number, from 1
    std::uint8_t shown = 0;
    std::vector<LoadingLayer> layers;
    // 0 going on, 1 the wait is over, 2 over on its last picture, 3 cut short by start.
    std::uint8_t done = 0;
};

} // namespace varnel::view
