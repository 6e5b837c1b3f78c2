#pragma once
// The game's pad driver: each tick it turns the two pads of the tick's input
// into the pad records, the pad words and the cameras' controls, by the pad's
// type and the player's controller set-up, and plays each pad's vibration
// pattern.

#include "sim/drivers/controller_set_up.hpp"
#include "sim/drivers/pad_tables.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/tick_input.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

// What the driver of one pad type reads: the record's type, buttons,
// analogue bytes and wheel word.
struct PadView {
    std::int32_t type = 0;
    std::uint16_t held = 0;
    std::uint16_t pressed = 0; // newly pressed in this tick
    std::array<std::uint8_t, 16> analogue{};
    std::uint16_t wheel = 0;
};

// The driver's output for one pad.
struct PadOutput {
    std::uint16_t padWord = 0; // steering (signed low byte), accelerator and brake levels, shifts
    std::uint8_t viewChange = 0;
    std::uint8_t lookBack = 0;
    std::uint8_t accelerator = 0;
    bool acceleratorValid = false;
    std::uint8_t brake = 0;
    bool brakeValid = false;
};

// The value of input table entry n (1 to 35) with the buttons given; 0 for
// an n outside the table.
std::int32_t buttonValue(std::int32_t n, std::uint16_t buttons, const PadView& view);
// Row `index` of a pad table; another index throws "pad driver: " + name +
// " beyond its table".
PadRow padTableRow(const std::array<PadRow, 3>& rows, std::int32_t index, const char* name);
std::int32_t rangeScale(std::int32_t v, std::int32_t lo, std::int32_t hi);
std::int32_t stickScale(std::int32_t a);

// The driver of the pad's type.
PadOutput drivePad(const PadView& view, const ControllerSetUp& setUp, const PadTables& tables);

// The pads' step of a tick.
void padVibration(RaceState& state, const PadTables& tables, const std::array<ControllerSetUp, 2>& controls,
                  const PadPair& pads);

} // namespace varnel::sim
