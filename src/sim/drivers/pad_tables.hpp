#pragma once
// The pad driver's tables and the pads' vibration patterns, read once from
// the game's executable for a race and read by the pad step every tick.

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::sim {

// One step of a vibration pattern, four bytes as the executable keeps them.
struct VibrationStep {
    std::int8_t firstMotor = 0;  // the first motor's level (read signed)
    std::int8_t secondMotor = 0; // the second motor's level
    // The pattern's tick count at which the step ends; negative: the
    // pattern's last step.
    std::int16_t ticks = 0;

    bool operator==(const VibrationStep&) const = default;
};
static_assert(sizeof(VibrationStep) == 4);

// A pattern holds at most this many steps, its end step included.
inline constexpr std::size_t kVibrationStepLimit = 16;

using PadRow = std::array<std::int32_t, 2>;

struct PadTables {
    std::array<PadRow, 3> pressureRows{}; // the driver's rows 0 to 2
    std::array<PadRow, 3> steeringRows{}; // rows 3 to 5
    std::array<std::int32_t, 6> wheelUpper{};
    std::array<std::int32_t, 5> wheelLower{};
    // Pattern k - 1 for a channel mode k of 1 to 4; each keeps its end step.
    std::array<std::vector<VibrationStep>, 4> vibrationPatterns;

    bool operator==(const PadTables&) const = default;
};

} // namespace varnel::sim
