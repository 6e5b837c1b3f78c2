#pragma once
// One pad's controller set-up as the pad driver reads it: 64 bytes, no
// padding, in the order the game keeps them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace varnel::sim {

struct ControllerSetUp {
    // Five rows of eight sources, one row for each pad type 0 to 4: the
    // steering, accelerator and brake sources, then shift up, shift down, the
    // view change and the look-back control twice (input table entries, 0 none).
    std::array<std::uint8_t, 40> sources{};
    std::uint32_t vibrationOff = 0; // 0 the pad vibrates, 1 it does not
    std::uint8_t steeringRow = 0;   // 0 digital, 1 to 3 a table row
    std::uint8_t acceleratorRow = 0;
    std::uint8_t brakeRow = 0;
    std::uint8_t steeringCentre = 0; // type 3
    // Type 3's low and high of the steering, the accelerator and the brake.
    std::array<std::uint8_t, 2> steeringLimits{};
    std::array<std::uint8_t, 2> acceleratorLimits{};
    std::array<std::uint8_t, 2> brakeLimits{};
    std::array<std::uint8_t, 2> zero{};
    std::uint32_t wheelLower = 0; // the wheel's lower entry, 0 to 4
    std::uint32_t wheelUpper = 0; // the wheel's upper entry, 0 to 5

    bool operator==(const ControllerSetUp&) const = default;
};

inline constexpr std::size_t kControllerSetUpSize = 64;
static_assert(sizeof(ControllerSetUp) == kControllerSetUpSize);
static_assert(offsetof(ControllerSetUp, vibrationOff) == 40);
static_assert(offsetof(ControllerSetUp, steeringRow) == 44);
static_assert(offsetof(ControllerSetUp, steeringCentre) == 47);
static_assert(offsetof(ControllerSetUp, steeringLimits) == 48);
static_assert(offsetof(ControllerSetUp, brakeLimits) == 52);
static_assert(offsetof(ControllerSetUp, zero) == 54);
static_assert(offsetof(ControllerSetUp, wheelLower) == 56);
static_assert(offsetof(ControllerSetUp, wheelUpper) == 60);

// The record's 64 bytes, words little-endian.
using ControllerSetUpBytes = std::array<std::uint8_t, kControllerSetUpSize>;
ControllerSetUpBytes bytesOf(const ControllerSetUp& setUp);
ControllerSetUp controllerSetUpOf(std::span<const std::uint8_t, kControllerSetUpSize> bytes);

} // namespace varnel::sim
