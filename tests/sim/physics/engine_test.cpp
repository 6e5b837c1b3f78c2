#include "sim/physics/engine.hpp"

#include "sim/state/sim_fault.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace varnel::sim {
namespace {

using testsupport::testEngineData;

TEST(TorqueAt, BinsAndWeights) {
    // v[i] = 100 + 40 i - i^2: 100, 139, 176, 211, ..., 496, 499; v[20] is gear 0's 3.0.
    const TorqueValues v = torqueValues(testEngineData());
    EXPECT_EQ(v[20], 3.0f);
    struct Case {
        float bin, weight, expected;
    } cases[] = {
        {750.0f, 750.0f, 69.5f},    // bin 1's lower value counts as 0: v[1] / 2
        {500.0f, 500.0f, 100.0f},   // bin 0 on its mark
        {-40.0f, 500.0f, 100.0f},   // below 500: bin 0
        {1250.0f, 1250.0f, 157.5f}, // between v[1] and v[2]
        {1500.0f, 1500.0f, 176.0f}, // on a mark
        {1250.0f, 1000.0f, 139.0f}, // the weight rpm is its own
        {9750.0f, 9750.0f, 497.5f}, // the curve's last bin
    };
    for (const Case& c : cases) EXPECT_EQ(torqueAt(c.bin, c.weight, v), c.expected) << c.bin << " " << c.weight;
    // Past 10,000 rpm the 21st value (gear 0's ratio) is the bin's own.
    const float v19 = 499.0f, v20 = 3.0f;
    EXPECT_EQ(torqueAt(10200.0f, 10200.0f, v), (v19 - v20) * -200.0f / 500.0f + v20);
}

EngineInputs baseInputs() {
    EngineInputs in;
    in.maxRpm = 8000.0f;
    in.idleRpm = 1000.0f;
    in.rpmScale = 0.5f;
    in.inertia = 2.0f;
    in.engineBrake = 0.01f;
    in.finalDrive = 4.0f;
    in.constants.fill(1.0f);
    in.constants[0] = 0.0f; // no engine braking while the pedal is down
    in.constants[7] = 0.5f; // the clutch counts closed above 0.5
    in.constants[11] = 2.0f;
    in.timeStep = 0.5f;
    in.phase = 3;
    in.gearRatio = 2.0f;
    in.curveTorque = 100.0f;
    in.rpm = 1600.0f;
    in.acceleratorOutput = 0.5f;
    in.tractionFactor = 0.5f;
    in.wheelSpeed = 4.0f;
    in.speed = 30.0f;
    in.engineSpeed = 2.0f;
    return in;
}

TEST(EngineModel, ClutchStatesByHand) {
    // Net torque 100 * 0.5 = 50; wheel torque 2 * 50 * 4 = 400.
    struct Case {
        const char* name;
        float clutch;
        bool driveOn;
        std::int32_t phase;
        float accel, speed, rpm, drive;
    } cases[] = {
        // open: a = 50 / 2, m = 600 / 60 + 0.5 a = 22.5, rpm = 22.5 * 60 + 1000
        {"open", 0.0f, false, 3, 25.0f, 22.5f, 2350.0f, 0.0f},
        // open before the start: the inertia counts half
        {"open, phase 1", 0.0f, false, 1, 50.0f, 35.0f, 3100.0f, 0.0f},
        // closed and driving: h = 0.5, a = ((8 * 4 - 2) / 0.5) * 0.5 + 0.5 * 50 / 2
        {"closed, driving", 1.0f, true, 3, 42.5f, 23.25f, 2395.0f, 400.0f},
        // closed, not driving: a = 50 / (2 + 2), m = 10 + 0.5 a
        {"closed, free", 1.0f, false, 3, 12.5f, 16.25f, 1975.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EngineInputs in = baseInputs();
        in.clutch = c.clutch;
        in.driveOn = c.driveOn;
        in.phase = c.phase;
        const EngineOutputs out = engineModel(in);
        EXPECT_EQ(out.netTorque, 50.0f) << c.name;
        EXPECT_EQ(out.engineBraking, 0.0f) << c.name;
        EXPECT_EQ(out.wheelTorque, 400.0f) << c.name;
        EXPECT_EQ(out.wheelForce, 400.0f) << c.name;
        EXPECT_EQ(out.engineAccel, c.accel) << c.name;
        EXPECT_EQ(out.engineSpeed, c.speed) << c.name;
        EXPECT_EQ(out.rpm, c.rpm) << c.name;
        EXPECT_EQ(out.rpmScaled, c.rpm * 0.5f) << c.name;
        EXPECT_EQ(out.engineDrive, c.drive) << c.name;
        EXPECT_EQ(out.engineWheelSpeed, c.speed / 8.0f) << c.name;
        EXPECT_EQ(out.engineSpin, (4.0f - c.speed / 8.0f) / 0.5f) << c.name;
    }
}

TEST(EngineModel, AtTheLimitNoDriveAndEngineBraking) {
    EngineInputs in = baseInputs();
    in.rpm = 8000.0f;
    in.acceleratorOutput = 1.0f;
    in.constants[14] = 6.0f;
    const EngineOutputs out = engineModel(in);
    // q = 0; e = -((8000 - 1000) * 1 * 0.01)
    EXPECT_EQ(out.engineBraking, -(7000.0f * 1.0f * 0.01f));
    EXPECT_EQ(out.netTorque, out.engineBraking);
    // The clutch is open: m = 7000 / 60 + 0.5 * e / 2 stays below the limit.
    EXPECT_LT(out.rpm, 8000.0f);

    // Below 20 m/s the braking eases with the clutch and the speed; a drift
    // past its limit turns it round.
    in.speed = 10.0f;
    in.clutch = 1.0f;
    in.constants[2] = 0.0f;
    EXPECT_EQ(engineModel(in).engineBraking, (1.0f - 0.5f) * 0.5f * -(7000.0f * 0.01f));
    in.speed = 30.0f;
    in.driftAngle = -2.0f; // -drift 2 > K[3] 1
    EXPECT_EQ(engineModel(in).engineBraking, 7000.0f * 0.01f);
    in.driftAngle = 0.5f; // not above K[4]
    EXPECT_EQ(engineModel(in).engineBraking, -(7000.0f * 0.01f));
}

TEST(EngineModel, TheRevLimitHoldsTheRpm) {
    EngineInputs in = baseInputs();
    in.rpm = 7990.0f;
    in.curveTorque = 10000.0f;
    in.constants[14] = 6.0f;
    const EngineOutputs out = engineModel(in);
    EXPECT_EQ(out.rpm, 8000.0f);
    EXPECT_EQ(out.engineSpeed, (7000.0f / 60.0f) * 6.0f);
    // Never below idle.
    in.rpm = 1000.0f;
    in.curveTorque = 0.0f;
    in.acceleratorOutput = 1.0f;
    in.constants[0] = 2.0f; // braking, but r - I is 0
    in.engineSpeed = -50.0f;
    EXPECT_EQ(engineModel(in).rpm, 1000.0f);
}

struct GearboxFixture : ::testing::Test {
    EngineData data = testEngineData();
    GearboxInputs in;
    GearboxFixture() {
        in.constants = {0.5f, 10.0f, 0.5f, 60.0f, 60.0f};
        in.phase = 3;
        in.wheelsOnGround = 4;
        in.timeStep = 1.0f / 60.0f;
        in.rpm = 4000.0f;
        in.acceleratorLevel = 1.0f;
        in.tractionFactor = 1.0f;
        in.engine = &data;
    }
    GearboxState run(GearboxState state, bool* fault = nullptr) {
        bool gearFault = false;
        const GearboxState next = shiftGears(state, in, gearFault);
        if (fault != nullptr) *fault = gearFault;
        return next;
    }
};

TEST_F(GearboxFixture, ShiftsThatStartAndThoseThatDoNot) {
    struct Case {
        const char* name;
        bool manual, up, down;
        std::int32_t gear;
        float rpm, spin;
        std::int32_t gearAfter, stateAfter;
    } cases[] = {
        {"manual, both bits: up", true, true, true, 0, 4000.0f, 0.0f, 1, 1},
        {"manual, down from gear 0: clamped, no shift", true, false, true, 0, 4000.0f, 0.0f, 0, 0},
        {"manual, up in the top gear: clamped", true, true, false, 5, 4000.0f, 0.0f, 5, 0},
        {"manual, down", true, false, true, 3, 4000.0f, 0.0f, 2, 2},
        {"automatic gear 0 at the downshift mark: gear -1 clamps to 0", false, false, false, 0, 2000.0f, 0.0f, 0, 0},
        {"automatic at the upshift mark with spin", false, false, false, 0, 6000.0f, 20.0f, 1, 1},
        {"automatic at the upshift mark without spin", false, false, false, 0, 6000.0f, 5.0f, 0, 0},
        {"automatic at the downshift mark", false, false, false, 3, 2000.0f, 0.0f, 2, 2},
    };
    for (const Case& c : cases) {
        in.manual = c.manual;
        in.shiftUp = c.up;
        in.shiftDown = c.down;
        in.rpm = c.rpm;
        in.engineSpin = c.spin;
        bool fault = true;
        const GearboxState after = run({0, 0, c.gear, 1.0f}, &fault);
        EXPECT_FALSE(fault) << c.name;
        EXPECT_EQ(after.gear, c.gearAfter) << c.name;
        EXPECT_EQ(after.shiftState, c.stateAfter) << c.name;
        if (c.stateAfter != 0) {
            EXPECT_EQ(after.clutch, 0.0f) << c.name;
            EXPECT_EQ(after.shiftTimer, 12) << c.name;
        } else {
            EXPECT_EQ(after.clutch, 1.0f) << c.name;
        }
    }
}

TEST_F(GearboxFixture, AnOpenClutchHoldsTheAutomaticGear) {
    in.rpm = 2000.0f;
    const GearboxState after = run({0, 0, 3, 0.0f});
    EXPECT_EQ(after.gear, 3);
    EXPECT_EQ(after.shiftState, 0);
}

TEST_F(GearboxFixture, DownshiftWhenTheLowerGearPullsHarder) {
    // Gear 1 at 2,000 rpm; in gear 0 (ratio 3.0) the engine would turn
    // 3 * 4 * w + 1000 rpm. The curve flattens, so bin 6's line read at
    // 2,000 rpm (217) is above the curve there (211).
    struct Case {
        float wheelSpeed;
        bool wanted;
    } cases[] = {
        {200.0f, true},  // 3,400 rpm
        {50.0f, false},  // 1,600 rpm: bin 3's line at 2,000 is v[3] itself
        {400.0f, false}, // 5,800 rpm: within 500 of the upshift mark
    };
    in.rpm = 2000.0f;
    for (const Case& c : cases) {
        in.engineWheelSpeed = c.wheelSpeed;
        bool fault = false;
        EXPECT_EQ(downshiftWanted(60.0f, 1, in, fault), c.wanted) << c.wheelSpeed;
        EXPECT_FALSE(fault);
    }
    bool fault = false;
    downshiftWanted(60.0f, 0, in, fault); // gear - 1 is outside the ratios
    EXPECT_TRUE(fault);
    fault = false;
    downshiftWanted(60.0f, 9, in, fault);
    EXPECT_TRUE(fault);
    // In the shift routine a pedal-down car below its mark takes it.
    in.rpm = 2500.0f;
    in.engineWheelSpeed = 200.0f;
    const GearboxState after = run({0, 0, 1, 1.0f});
    EXPECT_EQ(after.gear, 0);
    EXPECT_EQ(after.shiftState, 2);
}

TEST_F(GearboxFixture, AGearOutsideTheTablesIsAFault) {
    bool fault = false;
    run({0, 0, 9, 1.0f}, &fault);
    EXPECT_TRUE(fault);
}

TEST_F(GearboxFixture, AShiftLastsTwelveTicks) {
    // Speeds that never agree: the clutch closes when the timer runs out.
    in.wheelSpeed = 0.0f;
    in.engineWheelSpeed = 10.0f; // rate -600: an upshift waits
    GearboxState state{1, 12, 1, 0.0f};
    int ticks = 0;
    while (state.shiftState != 0) {
        state = run(state);
        ++ticks;
        if (state.shiftState != 0) {
            EXPECT_EQ(state.clutch, 0.0f);
        }
    }
    EXPECT_EQ(ticks, 12);
    EXPECT_EQ(state.clutch, 1.0f);
    EXPECT_EQ(state.shiftTimer, 0);

    // Speeds that agree at once close the clutch on the first tick; the
    // shift ends once the timer is at 10.
    in.engineWheelSpeed = 0.0f;
    state = {1, 12, 1, 0.0f};
    state = run(state);
    EXPECT_EQ(state, (GearboxState{3, 11, 1, 1.0f}));
    state = run(state);
    EXPECT_EQ(state, (GearboxState{0, 10, 1, 1.0f}));

    // Before the start a running shift simply ends.
    in.phase = 1;
    EXPECT_EQ(run({2, 7, 1, 0.0f}), (GearboxState{0, 7, 1, 0.0f}));
}

struct EngineStepFixture : ::testing::Test {
    std::unique_ptr<SimData> simData = testsupport::makeSimData();
    std::unique_ptr<RaceState> state = makeRaceState();
    Events events;
    TickFrame frame{*state, *simData, events, simData->course, nullptr};
    EngineStepFixture() {
        testsupport::setEngineData(*simData, 0, testEngineData());
        for (std::size_t i = 0; i < 15; ++i)
            simData->constants[constants::engineConstants + i] = std::bit_cast<std::uint32_t>(1.0f);
        state->hub[hub::phase] = 3;
    }
};

TEST_F(EngineStepFixture, StoresTheModelsOutputs) {
    CarRecord& car = state->cars[0];
    car.rpm = 3000.0f;
    car.acceleratorOutput = 1.0f;
    engine(CarStepRef{frame, 1, 0});
    EXPECT_EQ(car.curveTorque, torqueAt(3000.0f, 3000.0f, torqueValues(testEngineData())));
    EXPECT_EQ(car.netTorque, car.curveTorque);
    EXPECT_GT(car.rpm, 3000.0f);
    EXPECT_EQ(car.rpmScaled, car.rpm * 0.5f);
}

TEST_F(EngineStepFixture, Refusals) {
    struct Case {
        std::int32_t gear;
        std::int32_t engineRef;
        const char* text;
    } cases[] = {
        {8, 0x201, "engine: the car's gear is not one of the engine data's gears"},
        {-1, 0x201, "engine: the car's gear is not one of the engine data's gears"},
        {0, 0x212, "a ref: names no engine data"},
    };
    for (const Case& c : cases) {
        state->cars[0].gear = c.gear;
        simData->bodies[0].engineRef = c.engineRef;
        try {
            engine(CarStepRef{frame, 1, 0});
            ADD_FAILURE() << c.text;
        } catch (const SimFault& fault) {
            EXPECT_EQ(std::string(fault.what()), c.text);
        }
    }
}

TEST_F(EngineStepFixture, TheGearboxStepReadsTheShiftBitsAndRefusesBadGears) {
    simData->bodies[0].manualGearbox = 1;
    state->hub[hub::padSlot] = 1; // player 0's live word
    state->hub[hub::livePadWord] = 0xC000;
    CarRecord& car = state->cars[0];
    car.clutch = 1.0f;
    gearbox(frame, 1, 0);
    EXPECT_EQ(car.gear, 1);
    EXPECT_EQ(car.shiftState, 1);

    simData->bodies[0].manualGearbox = 0;
    car.shiftState = 0;
    car.gear = 9;
    car.clutch = 1.0f;
    car.acceleratorLevel = 1.0f;
    try {
        gearbox(frame, 1, 0);
        ADD_FAILURE();
    } catch (const SimFault& fault) {
        EXPECT_EQ(std::string(fault.what()), "gearbox: a gear is not one of the engine data's gears");
    }
    EXPECT_EQ(car.gear, 9); // left unwritten
}

} // namespace
} // namespace varnel::sim
