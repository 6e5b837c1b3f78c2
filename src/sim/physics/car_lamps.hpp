#pragma once
// A car's lamps (a tunnel's or the night course's) and the launching marks
// of the course's jump nodes, and the players' status slots that follow
// them: the lamp mode, the brake lamp and its glow.

#include <cstdint>

namespace varnel::sim {

struct TickFrame;

// Lamps and marks of car `car` (1 to 14), when it changed node this tick.
void carLamps(TickFrame& frame, std::uint32_t car);

// The car's lamps and brake into its player's status slot.
void playerFlags(TickFrame& frame, std::uint32_t car);

} // namespace varnel::sim
