#pragma once
// Builders for a race's loading on a synthetic disc: the pad driver's tables
// and vibration patterns in the executable, the camera-path selector and a
// course's camera path with chosen intro shot ends.

#include "support/synthetic_disc.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::test {

struct PatternStep {
    std::int8_t firstMotor = 0;
    std::int8_t secondMotor = 0;
    std::int16_t ticks = 0;
};

struct PadTablesSpec {
    std::array<std::array<std::int32_t, 2>, 6> rows{};
    // Words 0 to 9 of the eleven; word 10 shares its place with the
    // arctangent table's first float (0.0) and is left alone.
    std::array<std::int32_t, 10> wheelWords{};
    std::array<std::uint32_t, 4> patternAddresses{};
    std::array<std::vector<PatternStep>, 4> patterns; // written at their addresses
};

// Rows r (r + 1) x 100 and (r + 1) x 100 + 1, wheel words 10 + w, and four
// patterns at 0x2E2600 + 0x20k: pattern k of k + 2 steps (levels k + 1 and
// -(k + 1), ticks 5, 10, ...), the last with ticks -1 (so every pattern has a
// step before its end mark, as a running vibration needs).
PadTablesSpec defaultPadTables();
void putPadTables(SyntheticDisc& disc, const PadTablesSpec& spec);

// Every word of the camera-path selector names `entry`.
void putCameraPathSelector(SyntheticDisc& disc, std::uint32_t entry);
// A camera path whose intro shots end at the given ticks and whose sections
// 1 to 3 hold `demoShots` shots each, of kinds 0 to 3 in turn. The intro
// shots fly over the ring road of the synthetic race (five poses in turn),
// each as long as the ticks since the one before.
std::vector<std::uint8_t> raceCameraPath(std::span<const std::uint16_t> introEnds, std::uint32_t demoShots = 2);

// The synthetic disc's race data as tools/demo/disc.txt writes it: the cars,
// a 160-node ring for group 2 (entry 255) with its two lowering floats, the
// class table of mode 0, class word 0, difficulty 1 (entry 78) of models
// 4, 5, 6, 9, 14, 17, the race tables, the pad driver's tables and the
// camera path (entry 470, intro shots ending at 30, 60, 90, 105, 120).
void putSyntheticRace(SyntheticDisc& disc);

} // namespace varnel::test
