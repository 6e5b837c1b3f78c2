#pragma once
// The course's beacons: twenty entries of up to five keyframes, one entry per
// scenery type, built from the course's 22 beacon parameters.

#include <array>
#include <cstdint>

namespace varnel::sim {

// Twelve words. The scenery events read w6 as the lamp's blink period, w7 as
// its on-length, w8 as its blink counter's start and w9 as the course-sub
// nibble word (nibble s not 0: the lamp exists on course sub s).
struct BeaconKeyframe {
    float w0 = 0.0f;
    float w1 = 0.0f;
    float w2 = 0.0f;
    std::uint32_t w3 = 0; // colour word, four bytes
    std::int32_t w4 = 0;
    std::int32_t w5 = 0;
    std::int32_t w6 = 0;
    std::int32_t w7 = 0;
    std::int32_t w8 = 0;
    std::int32_t w9 = 0;
    float w10 = 0.0f;
    float w11 = 0.0f;
    bool operator==(const BeaconKeyframe&) const = default;
};

struct BeaconEntry {
    std::uint8_t count = 0; // the first count keyframes are in use
    std::array<BeaconKeyframe, 5> keyframes{};
    bool operator==(const BeaconEntry&) const = default;
};

inline constexpr std::size_t kBeaconParameters = 22;
using BeaconParameters = std::array<float, kBeaconParameters>;
using BeaconTable = std::array<BeaconEntry, 20>;

BeaconTable beaconTables(const BeaconParameters& p);
// The five-keyframe entries of types 0 and 3 (and 4).
BeaconEntry beaconGroupA(const BeaconParameters& p);
BeaconEntry beaconGroupB(const BeaconParameters& p);

} // namespace varnel::sim
