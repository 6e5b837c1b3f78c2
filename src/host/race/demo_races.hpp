#pragma once
// The attract-mode demo's race descriptions: eleven words that a demo
// race's set-up and the loading wait read, built from the demo rotation's
// choice and the measured car counts of the demo groups, or from an entry
// the music player chooses.

#include "sim/race/demo_rotation.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace varnel::host {

// Words in order: group, courseSub, trackChoice, carCount, seed, waitLength,
// startLimit, endEarly, seedMark, frameWordStart, classWord.
using DemoRaceSpec = std::array<std::uint32_t, 11>;
inline constexpr std::size_t kDemoWaitWord = 5;
inline constexpr std::size_t kDemoStartWord = 9;

// The chooser's state: the rotation, the car counts of the demo groups and
// of the music player's preview races, and the demo counter.
struct DemoChooser {
    sim::DemoRotation rotation;
    std::array<std::int32_t, 8> demoCarCounts{};
    std::array<std::int32_t, 8> previewCarCounts{};
    std::int32_t counter = 0;
};

// The demo of a rotation's choice: the group's car count; the seed 186 or
// 187 by the counter's parity; the waits measured for 12 cars (149, 86, 88)
// or for 10 (144, 76, 78).
DemoRaceSpec demoRaceSpec(const sim::DemoPick& choice, std::int32_t counter,
                          const std::array<std::int32_t, 8>& carCounts);
// A preview race of the music player: none for a group outside 0 to 7 or
// one with no cars; class word 1.
std::optional<DemoRaceSpec> previewRaceSpec(std::int32_t group, std::int32_t courseSub,
                                            const std::array<std::int32_t, 8>& carCounts);

} // namespace varnel::host
