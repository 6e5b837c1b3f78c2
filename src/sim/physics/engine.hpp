#pragma once
// A car's engine and gearbox: the torque curve, the engine model both car
// kinds share, and the gearbox that shifts on rpm marks and torques or on
// the pad's shift bits.

#include "sim/race/race_tick.hpp"
#include "sim/state/car_data.hpp"
#include "sim/state/race_records.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

// The 21 values the torque lookup reads: the curve, then gear 0's ratio.
using TorqueValues = std::array<float, 21>;
TorqueValues torqueValues(const EngineData& data);

// The torque at rpm `binRpm`, weighted by `weightRpm`.
float torqueAt(float binRpm, float weightRpm, const TorqueValues& values);

struct EngineInputs {
    float maxRpm = 0.0f;
    float idleRpm = 0.0f;
    float rpmScale = 0.0f;
    float inertia = 0.0f;
    float engineBrake = 0.0f;
    float finalDrive = 0.0f;
    std::array<float, 15> constants{};
    float timeStep = 0.0f;
    std::int32_t phase = 0;
    bool driveOn = false;
    float gearRatio = 0.0f;
    float curveTorque = 0.0f;
    float rpm = 0.0f;
    float acceleratorOutput = 0.0f;
    float clutch = 0.0f;
    float tractionFactor = 0.0f;
    float wheelSpeed = 0.0f;
    float speed = 0.0f;
    float driftAngle = 0.0f;
    float engineSpeed = 0.0f;
};

struct EngineOutputs {
    float rpm = 0.0f;
    float rpmScaled = 0.0f;
    float engineSpeed = 0.0f;
    float engineAccel = 0.0f;
    float netTorque = 0.0f;
    float engineBraking = 0.0f;
    float wheelTorque = 0.0f;
    float wheelForce = 0.0f;
    float engineDrive = 0.0f;
    float engineWheelSpeed = 0.0f;
    float engineSpin = 0.0f;
};

EngineOutputs engineModel(const EngineInputs& in);

// The engine step of car `ref.car`.
void engine(const CarStepRef& ref);

// The gearbox's four words, in the car record's order.
struct GearboxState {
    std::int32_t shiftState = 0; // 0 none, 1 up, 2 down, 3 speeds matched
    std::int32_t shiftTimer = 0;
    std::int32_t gear = 0;
    float clutch = 0.0f;
    bool operator==(const GearboxState&) const = default;
};

struct GearboxInputs {
    std::array<float, 5> constants{};
    std::int32_t phase = 0;
    std::int32_t wheelsOnGround = 0;
    bool manual = false;
    bool shiftUp = false;
    bool shiftDown = false;
    float timeStep = 0.0f;
    float wheelSpeed = 0.0f;
    float engineWheelSpeed = 0.0f;
    float rpm = 0.0f;
    float acceleratorLevel = 0.0f;
    float engineSpin = 0.0f;
    float tractionFactor = 0.0f;
    const EngineData* engine = nullptr; // ratios, marks, idle rpm, final drive, gear count
};

// The shift routine; `gearFault` is set when a table was asked for a gear
// outside 0 to 7.
GearboxState shiftGears(GearboxState state, const GearboxInputs& in, bool& gearFault);
// Whether the next lower gear gives more torque (the automatic gearbox's
// downshift test) with gearbox constant `x`.
bool downshiftWanted(float x, std::int32_t gear, const GearboxInputs& in, bool& gearFault);

// The gearbox of one car with its pad word (read only for a manual gearbox),
// the race's phase and time step; a gear outside the tables is refused under
// `step`.
void runGearbox(CarRecord& car, const SimData& simData, const EngineData& data, bool manual, std::uint16_t padWord,
                std::int32_t phase, float timeStep, const char* step);

// The gearbox step of player `player`'s car `car`.
void gearbox(TickFrame& frame, std::uint32_t car, std::uint32_t player);

} // namespace varnel::sim
