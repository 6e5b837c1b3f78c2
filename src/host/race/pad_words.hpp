#pragma once
// The race's two pad records from the host's controls, the neutral pads of
// the demo, the view press on a replayed sample and the rumble word.

#include "replay/control_state.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/tick_input.hpp"

#include <cstdint>

namespace varnel::host {

// Port 1 from the first player's controls (analog when the first gamepad is
// present); port 2, digital, from the second player's buttons only with
// `secondPad`, else all zero.
sim::PadPair padWordsFor(const ControlState& controls, bool secondPad);
// Port 1 connected and digital with nothing pressed; port 2 the same with
// `secondPad`, else all zero.
sim::PadPair neutralPads(bool secondPad);
// Sets triangle on a connected record, and its pressure on an analog one.
void pressViewButton(sim::PadRecord& record);
// The pad motors' word: the first motor in the low byte, the second motor's
// level in the high byte.
std::uint16_t rumbleWord(const sim::PadDriverRecord& record);

} // namespace varnel::host
