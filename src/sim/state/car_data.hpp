#pragma once
// The records a body's references name in the race data: the engine data
// (0x201 to 0x211), the handling record (0x101 to 0x111) and the
// car sheet (low byte 1 to 17), each read as the words race loading
// copied from the car's description.

#include "sim/state/race_records.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::sim {

// One engine's data: 176 bytes, the 44 words of a description's engine part.
struct EngineData {
    std::array<float, 20> torqueCurve; // at 500, 1000, ..., 10,000 rpm
    std::array<float, 8> gearRatio;
    float finalDrive;
    std::int32_t gearCount;
    float maxRpm;
    float idleRpm;
    float rpmScale;
    float inertia;
    float engineBrake;
    std::array<float, 8> upshiftRpm; // the eighth is also the downshift mark
    float brakeFactor;
};
static_assert(sizeof(EngineData) == 176);
static_assert(offsetof(EngineData, finalDrive) == 112);
static_assert(offsetof(EngineData, upshiftRpm) == 140);
static_assert(offsetof(EngineData, brakeFactor) == 172);

// A handling record: the six words of a description's speed block.
struct HandlingRecord {
    float speed; // m/s
    float baseFactor;
    float rateTime;
    float responseTime; // the yaw response time
    float sideGrip;
    float sideLoadFactor;
};
static_assert(sizeof(HandlingRecord) == 24);

// The engine data an engine reference names; any other reference throws
// under "a ref".
EngineData engineDataRef(const SimData& simData, std::uint32_t reference);
// The handling record a handling reference names.
HandlingRecord handlingRecord(const SimData& simData, std::uint32_t reference);
// Float n (0 to 14) of the car sheet a car sheet reference names.
float specFloat(const SimData& simData, std::uint32_t reference, std::size_t n);
// Word n (0 to 14) of that car sheet.
std::uint32_t specWord(const SimData& simData, std::uint32_t reference, std::size_t n);

} // namespace varnel::sim
