#pragma once
// What the host gives the simulation for one tick besides the race's own
// records: the two pads, the tick word, what the mixer reported after the
// previous tick, the pause menu's input and the replay request.

#include <array>
#include <cstdint>

namespace varnel::sim {

// The console's analog pad report as the game's pad driver keeps it.
struct PadRecord {
    std::uint8_t connected = 0; // 1 for a pad that is there
    std::uint8_t kind = 0;      // 2 analog, 0 digital
    std::uint16_t buttons = 0;  // a set bit is pressed
    std::array<std::uint8_t, 2> rightStick{};
    std::array<std::uint8_t, 2> leftStick{};
    // right, left, up, down, triangle, circle, cross, square, L1, R1, L2, R2
    std::array<std::uint8_t, 12> pressures{};
    bool operator==(const PadRecord&) const = default;
};
static_assert(sizeof(PadRecord) == 20);

namespace pad {
inline constexpr std::uint16_t kL2 = 0x0001;
inline constexpr std::uint16_t kR2 = 0x0002;
inline constexpr std::uint16_t kL1 = 0x0004;
inline constexpr std::uint16_t kR1 = 0x0008;
inline constexpr std::uint16_t kTriangle = 0x0010;
inline constexpr std::uint16_t kCircle = 0x0020;
inline constexpr std::uint16_t kCross = 0x0040;
inline constexpr std::uint16_t kSquare = 0x0080;
inline constexpr std::uint16_t kStart = 0x0800;
inline constexpr std::uint16_t kUp = 0x1000;
inline constexpr std::uint16_t kRight = 0x2000;
inline constexpr std::uint16_t kDown = 0x4000;
inline constexpr std::uint16_t kLeft = 0x8000;
// Indices into PadRecord::pressures.
inline constexpr std::size_t kPressRight = 0;
inline constexpr std::size_t kPressLeft = 1;
inline constexpr std::size_t kPressUp = 2;
inline constexpr std::size_t kPressDown = 3;
inline constexpr std::size_t kPressTriangle = 4;
inline constexpr std::size_t kPressCircle = 5;
inline constexpr std::size_t kPressCross = 6;
inline constexpr std::size_t kPressSquare = 7;
inline constexpr std::size_t kPressL1 = 8;
inline constexpr std::size_t kPressR1 = 9;
inline constexpr std::size_t kPressL2 = 10;
inline constexpr std::size_t kPressR2 = 11;
} // namespace pad

using PadPair = std::array<PadRecord, 2>;

// The pause menu's input of one tick: a choice and an optional signed value,
// kept as the game keeps them in 12 bytes: the choice in byte 0, the value in
// bytes 4 to 7 and its presence flag in byte 8. Choice 1 is the pause press.
struct PauseInput {
    std::uint64_t keys = 0;
    std::uint32_t word = 0;
    bool operator==(const PauseInput&) const = default;

    static PauseInput of(std::uint8_t choice) {
        PauseInput input;
        input.keys = choice;
        return input;
    }
    static PauseInput of(std::uint8_t choice, std::int32_t value) {
        PauseInput input;
        input.keys = choice | (std::uint64_t{static_cast<std::uint32_t>(value)} << 32);
        input.word = 1;
        return input;
    }
    std::uint8_t choice() const { return static_cast<std::uint8_t>(keys); }
    bool hasValue() const { return (word & 0xFF) != 0; }
    std::int32_t value() const { return static_cast<std::int32_t>(keys >> 32); }
};

struct ReplayRun;

struct TickInput {
    PadPair pads{};
    std::uint32_t tickWord = 0; // frameWordStart + the tick's number
    // The mixer's report after the previous tick: three u16 page counts,
    // the prepared-slot mask byte and a flags byte.
    std::array<std::uint8_t, 8> streamProgress{};
    PauseInput pauseInput{};
    std::array<std::uint8_t, 48> voiceStates{};
    std::uint8_t replayAsked = 0;
    std::uint8_t replayOption = 0;
    ReplayRun* replayRun = nullptr;

    // The two pads and frameWordStart + tick; everything else zero.
    static TickInput make(std::uint32_t frameWordStart, const PadPair& pads, std::uint32_t tick) {
        TickInput input{};
        input.pads = pads;
        input.tickWord = frameWordStart + tick;
        return input;
    }
};

} // namespace varnel::sim
