#pragma once
// The game's lookups of a car's light by its course position: run tables
// name a light record per node, station tables a weight per node at five
// places across the road. Bit-exact in single precision; faults name the
// game routine they repeat.

#include "sim/state/view_records.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace varnel::sim {

struct NodePair {
    std::uint32_t atNode = 0;
    std::uint32_t atNext = 0;
};

struct WeightPair {
    float atNode = 0.0f;
    float atNext = 0.0f;
};

NodePair lightRuns(std::span<const std::uint8_t> runs, std::uint32_t nodeCount, std::uint32_t node);
WeightPair stationWeights(std::span<const std::uint8_t> station, std::uint32_t nodeCount, std::uint32_t node);
LightRecord blendLightRecords(float factor, const LightRecord& a, const LightRecord& b);
CarLight lightTable(const LightData& light, std::uint32_t node, float lateral, float along);
std::array<std::int32_t, 4> fogKeyframeWords(const std::array<float, 4>& values);

} // namespace varnel::sim
