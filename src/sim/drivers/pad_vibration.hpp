#pragma once
// Requests on a pad's vibration: a pattern restarted, or the second motor's
// level raised, as the race's steps and the kerb sound ask for them.

#include "sim/state/race_state.hpp"

#include <cstdint>

namespace varnel::sim {

struct PadVibration {
    // Mode 1 to 3 restarts vibration pattern `mode` (its tick counter and
    // step cleared); mode 0 raises the second motor's level to `level` when
    // `level` is greater; any other mode does nothing.
    static void request(PadDriverRecord& record, std::int32_t mode, std::int32_t level);

    // Byte offsets in the pad driver's record.
    static constexpr std::size_t kPatternByte = 20;     // u16: 0 none, 1 to 4
    static constexpr std::size_t kTickCounterByte = 22; // u16
    static constexpr std::size_t kStepByte = 24;        // u16
    static constexpr std::size_t kMotorLevelByte = 51;  // u8: the second motor's level
};

} // namespace varnel::sim
