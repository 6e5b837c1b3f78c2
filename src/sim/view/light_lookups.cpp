/*
 * Works out a car's light from course tables by blending in three directions. lightTable fetches a
 * record pair from two run tables, weighs them by the car's place across the road, blends the
 * results between a node and the next, and reduces the two matrices to four colour words. The
 * course is a ring, so the last node's neighbour is node 0. The functions keep no state, and
 * fogKeyframeWords stands apart as a plain conversion.
 */
#include "sim/view/light_lookups.hpp"

#include "core/maths.hpp"
#include "sim/events/fault.hpp"

namespace varnel::sim {
namespace {

constexpr const char* kRuns = "light 0x22A888";
constexpr const char* kStations = "light 0x22AA48";
constexpr const char* kTable = "light 0x22AC88";

// Two nodes share a byte, the even one in the low half: 0xA3 holds 3 for node 0 and 10 for node 1.
// stationWeights checks the range first.
std::uint32_t nibble(std::span<const std::uint8_t> station, std::uint32_t node) {
    const std::uint8_t byte = station[node / 2];
    return (node % 2 == 0) ? (byte & 0x0Fu) : (byte >> 4);
}

const LightRecord& recordOf(const std::vector<LightRecord>& list, std::uint32_t index) {
    if (index >= list.size()) raiseSimFault(kTable, "a record the light table does not have");
    return list[index];
}

} // namespace

// The table holds pairs of value and run length, walked until the running total passes the node.
// With runs 7x3 and 9x2 on 5 nodes, node 1 gives (7, 7), node 2 gives (7, 9) and node 4 wraps to
// (9, 7).
NodePair lightRuns(std::span<const std::uint8_t> runs, std::uint32_t nodeCount, std::uint32_t node) {
    if (nodeCount == 0 || node >= nodeCount || runs.size() < 2) raiseSimFault(kRuns, "a node outside the course");
    std::size_t at = 0;
    std::uint64_t covered = runs[1];
    while (node >= covered) {
        at += 2;
        if (at + 1 >= runs.size()) raiseSimFault(kRuns, "the run table ends before the node");
        covered += runs[at + 1];
    }
    const std::uint32_t value = runs[at];
    if (node + 1ull < covered) return NodePair{value, value};
    // This must precede the lookup of the next run, since the last node's run may have none after
    // it.
    if (node == nodeCount - 1) return NodePair{value, runs[0]};
    if (at + 2 < runs.size()) return NodePair{value, runs[at + 2]};
    raiseSimFault(kRuns, "the run table ends before the next node");
}

WeightPair stationWeights(std::span<const std::uint8_t> station, std::uint32_t nodeCount, std::uint32_t node) {
    const bool last = node + 1ull == nodeCount;
    // An odd node's neighbour sits in the following byte, so that byte must exist too, except for
    // the last node, which reads byte 0.
    if (node >= nodeCount || node / 2 >= station.size() || (!last && node % 2 != 0 && node / 2 + 1 >= station.size()))
        raiseSimFault(kStations, "a node outside the station table");
    const std::uint32_t e = nibble(station, node);
    const std::uint32_t d = last ? (station[0] & 0x0Fu) : nibble(station, node + 1);
    // Maps 0 to 15 onto 0 to 1, both ends exact; a stored 3 gives 0.2.
    return WeightPair{static_cast<float>(e) / 15.0f, static_cast<float>(d) / 15.0f};
}

// Factor 0 gives a and 1 gives b; anything above 1 counts as 1.
LightRecord blendLightRecords(float factor, const LightRecord& a, const LightRecord& b) {
    const float f = factor > 1.0f ? 1.0f : factor;
    const float g = 1.0f - f;
    LightRecord out{};
    for (std::size_t k = 0; k < 16; ++k) {
        const float ga = g * a[k];
        const float fb = f * b[k];
        out[k] = ga + fb;
    }
    return out;
}

CarLight lightTable(const LightData& light, std::uint32_t node, float lateral, float along) {
    const std::uint32_t n = light.nodeCount;
    const NodePair a = lightRuns(light.runsA, n, node);
    const NodePair b = lightRuns(light.runsB, n, node);

    // Five station tables stand at laterals -1, -0.5, 0, 0.5 and 1. Doubling makes the gaps 1
    // wide, so u is the fraction between two tables: -0.75 becomes -1.5, tables 0 and 1 with u
    // 0.5.
    const float x2 = lateral + lateral;
    std::size_t first = 3;
    float u = x2 - 1.0f;
    if (x2 < -1.0f) {
        first = 0;
        u = x2 + 2.0f;
    } else if (x2 < 0.0f) {
        first = 1;
        u = x2 + 1.0f;
    } else if (x2 < 1.0f) {
        first = 2;
        u = x2;
    }
    const WeightPair p = stationWeights(light.stationTables[first], n, node);
    const WeightPair q = stationWeights(light.stationTables[first + 1], n, node);
    // s0 and s1 are the share of run table B's record at the node and at the next; 0 leaves table
    // A's alone.
    const float s0 = (q.atNode - p.atNode) * u + p.atNode;
    const float s1 = (q.atNext - p.atNext) * u + p.atNext;

    const LightRecord& nb0 = recordOf(light.directionMatrices, b.atNode);
    const LightRecord& na0 = recordOf(light.directionMatrices, a.atNode);
    const LightRecord n0 = blendLightRecords(s0, na0, nb0);
    const LightRecord& nb1 = recordOf(light.directionMatrices, b.atNext);
    const LightRecord& na1 = recordOf(light.directionMatrices, a.atNext);
    const LightRecord n1 = blendLightRecords(s1, na1, nb1);
    const LightRecord& mb0 = recordOf(light.secondMatrices, b.atNode);
    const LightRecord& ma0 = recordOf(light.secondMatrices, a.atNode);
    const LightRecord m0 = blendLightRecords(s0, ma0, mb0);
    const LightRecord& mb1 = recordOf(light.secondMatrices, b.atNext);
    const LightRecord& ma1 = recordOf(light.secondMatrices, a.atNext);
    const LightRecord m1 = blendLightRecords(s1, ma1, mb1);

    CarLight result;
    // The blend along the road comes last, because each node has its own records and its own
    // weight.
    result.direction = blendLightRecords(along, n0, n1);
    result.second = blendLightRecords(along, m0, m1);
    const LightRecord& d = result.direction;
    const LightRecord& s = result.second;
    // max(v, 0) and min(v, 1) as the game compares: NaN falls to the bound.
    const auto atLeastZero = [](float v) { return v > 0.0f ? v : 0.0f; };
    const auto atMostOne = [](float v) { return v < 1.0f ? v : 1.0f; };
    // The fourth row less the second is the matrix applied to (0, -1, 0, 1). Negative strengths
    // become 0, so they cannot subtract from the colour.
    const float d0 = atLeastZero(d[12] - d[4]);
    const float d1 = atLeastZero(d[13] - d[5]);
    const float d2 = atLeastZero(d[14] - d[6]);
    for (std::size_t c = 0; c < 4; ++c) {
        // The second matrix's fourth row is the base colour and its first three rows are weighted
        // by d0 to d2. The order of the sums affects the rounding, so keep it.
        const float t0 = d0 * s[c];
        const float t1 = t0 + s[12 + c];
        const float t2 = d1 * s[4 + c];
        const float t3 = t1 + t2;
        const float t4 = d2 * s[8 + c];
        float w = t3 + t4;
        // Limiting before the tint makes tintScale the ceiling: a sum of 1.4 with a scale of 128
        // gives 128.
        w = atMostOne(w);
        w = w * light.tintScale[c];
        result.colours[c] = core::consoleWord(w);
    }
    return result;
}

std::array<std::int32_t, 4> fogKeyframeWords(const std::array<float, 4>& values) {
    std::array<std::int32_t, 4> words{};
    // The values are converted without scaling or limits, by the same conversion as the colours
    // above.
    for (std::size_t k = 0; k < 4; ++k) words[k] = core::consoleWord(values[k]);
    return words;
}

} // namespace varnel::sim
