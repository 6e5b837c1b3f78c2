/*
 * Turns the host's flat array of control fields into the pad records a race tick reads. Two tables
 * pair field numbers with button bits, one for each player, and buttonWord folds a table into a
 * button word; the first pad may also carry sticks and pressures.
 */
#include "host/race/pad_words.hpp"

#include <utility>

namespace varnel::host {

namespace {

struct ButtonField {
    std::size_t field;
    std::uint16_t bit;
};

// Fields 6 and 7 are absent because they are the left stick's axes, which padWordsFor copies
// itself.
constexpr ButtonField kFirstPlayer[] = {
    {0, sim::pad::kLeft},  {1, sim::pad::kRight},     {2, sim::pad::kUp},    {3, sim::pad::kDown},
    {4, sim::pad::kCross}, {5, sim::pad::kSquare},    {8, sim::pad::kStart}, {12, sim::pad::kL1},
    {13, sim::pad::kR1},   {14, sim::pad::kTriangle}, {17, sim::pad::kL2},
};

constexpr ButtonField kSecondPlayer[] = {
    {25, sim::pad::kLeft},   {26, sim::pad::kRight}, {27, sim::pad::kUp}, {28, sim::pad::kDown}, {29, sim::pad::kCross},
    {30, sim::pad::kSquare}, {31, sim::pad::kStart}, {34, sim::pad::kL1}, {35, sim::pad::kR1},   {36, sim::pad::kL2},
};

// A field counts as pressed at any nonzero value, so a cross field of 0x40 sets its bit just as
// 0xFF does.
template <std::size_t N> std::uint16_t buttonWord(const ControlState& controls, const ButtonField (&table)[N]) {
    std::uint16_t word = 0;
    for (const ButtonField& entry : table)
        if (controls.fields[entry.field] != 0) word = static_cast<std::uint16_t>(word | entry.bit);
    return word;
}

std::uint8_t full(std::uint8_t field) { return field != 0 ? 0xFF : 0x00; }

} // namespace

sim::PadPair padWordsFor(const ControlState& controls, bool secondPad) {
    sim::PadPair pads{};
    sim::PadRecord& first = pads[0];
    const auto& f = controls.fields;
    first.connected = 1;
    first.buttons = buttonWord(controls, kFirstPlayer);
    // Without this field the pad stays digital, with its kind, sticks and pressures left as
    // initialised.
    if (f[38] != 0) {
        first.kind = 2;
        first.rightStick = {0x80, 0x80};
        first.leftStick = {f[6], f[7]};
        first.pressures[sim::pad::kPressRight] = full(f[1]);
        first.pressures[sim::pad::kPressLeft] = full(f[0]);
        first.pressures[sim::pad::kPressUp] = full(f[2]);
        first.pressures[sim::pad::kPressDown] = full(f[3]);
        first.pressures[sim::pad::kPressTriangle] = full(f[14]);
        // Cross and square keep their own values, so 0x40 stays a pressure of 0x40; the other
        // buttons go through full and give 0 or 0xFF.
        first.pressures[sim::pad::kPressCross] = f[4];
        first.pressures[sim::pad::kPressSquare] = f[5];
        first.pressures[sim::pad::kPressL1] = full(f[12]);
        first.pressures[sim::pad::kPressR1] = full(f[13]);
        first.pressures[sim::pad::kPressL2] = full(f[17]);
    }
    if (secondPad) {
        pads[1].connected = 1;
        pads[1].buttons = buttonWord(controls, kSecondPlayer);
    }
    return pads;
}

sim::PadPair neutralPads(bool secondPad) {
    sim::PadPair pads{};
    pads[0].connected = 1;
    if (secondPad) pads[1].connected = 1;
    return pads;
}

void pressViewButton(sim::PadRecord& record) {
    // An unconnected record is left untouched, so a press cannot appear on an absent pad.
    if (record.connected == 0) return;
    record.buttons = static_cast<std::uint16_t>(record.buttons | sim::pad::kTriangle);
    if (record.kind == 2) record.pressures[sim::pad::kPressTriangle] = 0xFF;
}

// A first motor of 1 and a level of 0x80 give 0x8001.
std::uint16_t rumbleWord(const sim::PadDriverRecord& record) {
    return static_cast<std::uint16_t>(record.firstMotor | (record.motorLevel << 8));
}

} // namespace varnel::host
