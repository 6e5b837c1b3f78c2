/*
 * Checks how the numbered fields of a ControlState become the records of two pads, along with the
 * helpers that work on such records. padWordsFor fills both ports at once: the low fields press
 * buttons on the first pad, fields 25 to 36 those on the second, and field 38 gives the first pad
 * sticks and pressures. neutralPads builds the same pair with nothing pressed, while
 * pressViewButton changes a record that already exists. A port without a pad is a PadRecord at its
 * defaults, and the tests compare it as a whole.
 */
#include "host/race/pad_words.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace varnel::host {
namespace {

TEST(PadWords, NeutralPads) {
    const auto one = neutralPads(false);
    EXPECT_EQ(one[0].connected, 1);
    EXPECT_EQ(one[0].kind, 0);
    EXPECT_EQ(one[0].buttons, 0);
    EXPECT_EQ(one[1], sim::PadRecord{});
    const auto two = neutralPads(true);
    EXPECT_EQ(two[1].connected, 1);
    EXPECT_EQ(two[1].buttons, 0);
    // A neutral ControlState gives the same pair.
    EXPECT_EQ(padWordsFor(ControlState::neutral(), false), one);
}

TEST(PadWords, DigitalIgnoresSticksAndPedalLevels) {
    ControlState controls = ControlState::neutral();
    // Field 38 is left neutral, so the pad stays digital. The stick value is dropped, and the
    // pedal level 0x90 counts as cross pressed and no more. Unused stick bytes must be 0 here, not
    // the 0x80 of a centred stick.
    controls.fields[6] = 0x10;
    controls.fields[4] = 0x90;
    controls.fields[2] = 1;
    const auto pads = padWordsFor(controls, false);
    EXPECT_EQ(pads[0].kind, 0);
    EXPECT_EQ(pads[0].buttons, sim::pad::kUp | sim::pad::kCross);
    EXPECT_EQ(pads[0].leftStick, (std::array<std::uint8_t, 2>{0, 0}));
    EXPECT_EQ(pads[0].rightStick, (std::array<std::uint8_t, 2>{0, 0}));
    EXPECT_EQ(pads[0].pressures, (std::array<std::uint8_t, 12>{}));
}

TEST(PadWords, AnalogButtonsSticksAndPressures) {
    ControlState controls = ControlState::neutral();
    // Field 38 makes the pad kind 2, which carries levels. The pedal's 0x64 becomes the pressure
    // of cross, while on-off fields such as 2 and 14 give the full 0xFF. The 0x1040 below is up
    // and cross together.
    controls.fields[38] = 1;
    controls.fields[2] = 1;    // up
    controls.fields[4] = 0x64; // first pedal
    controls.fields[6] = 0x20;
    controls.fields[7] = 0xE0;
    controls.fields[14] = 1; // view
    const auto pads = padWordsFor(controls, false);
    EXPECT_EQ(pads[0].kind, 2);
    EXPECT_EQ(pads[0].buttons, 0x1040 | sim::pad::kTriangle);
    EXPECT_EQ(pads[0].pressures[sim::pad::kPressUp], 0xFF);
    EXPECT_EQ(pads[0].pressures[sim::pad::kPressCross], 0x64);
    EXPECT_EQ(pads[0].pressures[sim::pad::kPressTriangle], 0xFF);
    EXPECT_EQ(pads[0].pressures[sim::pad::kPressLeft], 0);
    EXPECT_EQ(pads[0].pressures[sim::pad::kPressCircle], 0);
    EXPECT_EQ(pads[0].pressures[sim::pad::kPressR2], 0);
    EXPECT_EQ(pads[0].rightStick, (std::array<std::uint8_t, 2>{0x80, 0x80}));
    EXPECT_EQ(pads[0].leftStick, (std::array<std::uint8_t, 2>{0x20, 0xE0}));
}

TEST(PadWords, EachButtonField) {
    struct Case {
        std::size_t field;
        std::uint16_t first;
        std::uint16_t second;
    };
    // The second player's fields keep the order of the first's but lie at no fixed distance: left
    // goes from 0 to 25, start from 8 to 31, L1 from 12 to 34. Rows with two zeros are fields that
    // press nothing on either pad.
    const Case cases[] = {
        {0, sim::pad::kLeft, 0},
        {1, sim::pad::kRight, 0},
        {2, sim::pad::kUp, 0},
        {3, sim::pad::kDown, 0},
        {4, sim::pad::kCross, 0},
        {5, sim::pad::kSquare, 0},
        {8, sim::pad::kStart, 0},
        {12, sim::pad::kL1, 0},
        {13, sim::pad::kR1, 0},
        {14, sim::pad::kTriangle, 0},
        {17, sim::pad::kL2, 0},
        {9, 0, 0},
        {19, 0, 0},
        {25, 0, sim::pad::kLeft},
        {26, 0, sim::pad::kRight},
        {27, 0, sim::pad::kUp},
        {28, 0, sim::pad::kDown},
        {29, 0, sim::pad::kCross},
        {30, 0, sim::pad::kSquare},
        {31, 0, sim::pad::kStart},
        {32, 0, 0},
        {33, 0, 0},
        {34, 0, sim::pad::kL1},
        {35, 0, sim::pad::kR1},
        {36, 0, sim::pad::kL2},
    };
    for (const Case& c : cases) {
        ControlState controls{};
        controls.fields[c.field] = 1;
        const auto pads = padWordsFor(controls, true);
        EXPECT_EQ(pads[0].buttons, c.first) << c.field;
        EXPECT_EQ(pads[1].buttons, c.second) << c.field;
        EXPECT_EQ(pads[1].connected, 1);
        EXPECT_EQ(pads[1].kind, 0);
        EXPECT_EQ(pads[1].pressures, (std::array<std::uint8_t, 12>{}));
        // Without the second pad, port 2 stays empty whatever player 2 holds.
        EXPECT_EQ(padWordsFor(controls, false)[1], sim::PadRecord{}) << c.field;
    }
}

// The press has to suit the pad in the record: a digital one gets the button bit and no pressure,
// an analog one a pressure of 0xFF, and an empty port stays empty.
TEST(PadWords, PressViewButton) {
    sim::PadRecord digital{};
    digital.connected = 1;
    pressViewButton(digital);
    EXPECT_EQ(digital.buttons, sim::pad::kTriangle);
    EXPECT_EQ(digital.pressures[sim::pad::kPressTriangle], 0);
    sim::PadRecord analog{};
    analog.connected = 1;
    analog.kind = 2;
    pressViewButton(analog);
    EXPECT_EQ(analog.pressures[sim::pad::kPressTriangle], 0xFF);
    sim::PadRecord absent{};
    pressViewButton(absent);
    EXPECT_EQ(absent, sim::PadRecord{});
}

TEST(PadWords, RumbleWord) {
    // The motors are bytes 50 (low) and 51 (high) of the pad driver's record.
    sim::PadDriverRecord record{};
    // The array takes its size from the record, so the copy fills it exactly. 0x34 as the low byte
    // and 0x12 as the high one make 0x1234.
    std::array<std::uint8_t, sizeof record> bytes{};
    bytes[50] = 0x34;
    bytes[51] = 0x12;
    std::memcpy(&record, bytes.data(), bytes.size());
    EXPECT_EQ(rumbleWord(record), 0x1234);
}

} // namespace
} // namespace varnel::host
