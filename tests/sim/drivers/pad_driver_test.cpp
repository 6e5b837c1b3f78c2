/*
 * Checks how raw controller records become the game's pad words, camera controls and motor levels.
 * Each test picks a controller set-up, feeds records through Pads::step, which runs padVibration
 * for both pads, and reads the result from the hub words or the pad's driver record. State carries
 * over from step to step, and presses are found by comparing with the step before, so the order
 * and number of steps in a test matter. The last tests cover vibration patterns and the faults for
 * set-up values outside their tables.
 */
#include "sim/drivers/pad_driver.hpp"
#include "sim/state/sim_fault.hpp"

#include "support/sim_builders.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

constexpr std::uint16_t kLeftRight = pad::kLeft | pad::kRight;

// Source rows by type: steering, accelerator, brake, shift up, shift down,
// view change, look-back twice (input table entries).
ControllerSetUp setUpFor(std::int32_t type, std::array<std::uint8_t, 8> row) {
    ControllerSetUp setUp;
    // The source table is flat with eight entries for a type, so type 2 fills entries 16 to 23.
    // Rows of other types keep their default, and a test must therefore use the same type here and
    // in padOf.
    for (std::size_t k = 0; k < 8; ++k) setUp.sources[8 * static_cast<std::size_t>(type) + k] = row[k];
    setUp.steeringRow = 1;
    setUp.acceleratorRow = 1;
    setUp.brakeRow = 1;
    setUp.steeringCentre = 128;
    setUp.steeringLimits = {8, 120};
    setUp.acceleratorLimits = {16, 240};
    setUp.brakeLimits = {16, 240};
    setUp.wheelLower = 0;
    setUp.wheelUpper = 1;
    return setUp;
}

PadRecord padOf(std::uint8_t type, std::uint16_t buttons) {
    PadRecord record;
    record.connected = 1;
    record.kind = type;
    record.buttons = buttons;
    // 128 is the middle of a stick's byte range, so a record steers or drives only through what a
    // test changes afterwards.
    record.rightStick = {128, 128};
    record.leftStick = {128, 128};
    return record;
}

struct Pads {
    std::unique_ptr<SimData> data = testsupport::makeSimData();
    std::unique_ptr<RaceState> state = makeRaceState();
    std::array<ControllerSetUp, 2> controls{};

    // Leaving out the second record stands for an absent pad, which still gets its own driver
    // record.
    void step(const PadRecord& first, const PadRecord& second = {}) {
        padVibration(*state, data->pad, controls, PadPair{first, second});
    }
    std::int8_t steering(std::size_t pad = 0) const {
        // One hub word carries both pads, the first in the low 16 bits. The low byte of each half
        // is the steering as a signed number, so 0x81 reads as -127; the cast to int8_t is what
        // restores the sign.
        return static_cast<std::int8_t>(state->hub[hub::padWords] >> (16 * pad));
    }
    std::uint16_t padWord(std::size_t pad = 0) const {
        return static_cast<std::uint16_t>(state->hub[hub::padWords] >> (16 * pad));
    }
    std::uint8_t viewChange() const { return static_cast<std::uint8_t>(state->hub[hub::viewControls]); }
    // Look-back sits in the second byte of the view word, just above the view change.
    std::uint8_t lookBack() const { return static_cast<std::uint8_t>(state->hub[hub::viewControls] >> 8); }
};

TEST(PadDriver, LeftAndRightTogetherSteerNothingOnEveryType) {
    struct Case {
        std::uint8_t type;
        std::uint8_t steeringSource;
        std::int8_t right; // steering with Right alone
    };
    // Type 1 through the d-pad; type 2 through steering row 1 (8..120) with
    // the left stick centred; type 3 and the wheel from their centres.
    const Case cases[] = {{0, 0, 127}, {1, 6, 127}, {2, 27, 0}, {3, 0, 0}, {4, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int{c.type});
        Pads pads;
        pads.controls[0] = setUpFor(c.type, {c.steeringSource, 0, 0, 0, 0, 0, 0, 0});
        PadRecord record = padOf(c.type, kLeftRight);
        if (c.type == 4) record.rightStick = {0, 0}; // the wheel word 0
        pads.step(record);
        EXPECT_EQ(pads.steering(), 0);
        record.buttons = pad::kRight;
        // The same pads take a second step with Right alone, which shows that the zero before it
        // came from the two directions together and not from a dead source on types 0 and 1.
        pads.step(record);
        EXPECT_EQ(pads.steering(), c.right);
    }
    // Type 2 with pressure: Right reads entry 25 (byte 4) halved, 200 / 2 = 100
    // on steering row 2 (8..120): (100 - 8) x 127 / 112.
    Pads pads;
    pads.controls[0] = setUpFor(2, {27, 0, 0, 0, 0, 0, 0, 0});
    pads.controls[0].steeringRow = 2;
    PadRecord record = padOf(2, pad::kRight);
    record.pressures[0] = 200;
    pads.step(record);
    // 92 x 127 / 112 is 104 after integer truncation.
    EXPECT_EQ(pads.steering(), (100 - 8) * 127 / 112);
    record.buttons = pad::kLeft;
    record.pressures[1] = 200; // entry 27 is byte 5: -(100) - 1
    pads.step(record);
    // Byte 4 still holds 200, but Right is no longer down and does not count. The extra 1 on the
    // left side makes the result -105, against 104 on the right for equal pressure.
    EXPECT_EQ(pads.steering(), -(101 - 8) * 127 / 112);
}

TEST(PadDriver, ScalesAtTheirEdges) {
    struct Range {
        std::int32_t v, lo, hi, result;
    };
    // Inside the range the value is measured from the lower limit: 50 gives 34 x 127 / 224 = 19.
    // Below the lower limit the result is 0, above the upper one 127, and negative values mirror
    // this. Equal limits give 0, which avoids a division by zero, and reversed limits give the
    // lower limit with the value's sign.
    const Range ranges[] = {
        {50, 16, 240, 34 * 127 / 224},
        {10, 16, 240, 0},
        {300, 16, 240, 127},
        {-50, 16, 240, -34 * 127 / 224},
        {-5, 16, 240, 0},
        {5, 3, 3, 0},
        {5, 10, 3, 10},
        {-5, 10, 3, -10},
    };
    for (const Range& r : ranges)
        EXPECT_EQ(rangeScale(r.v, r.lo, r.hi), r.result) << r.v << " on " << r.lo << ".." << r.hi;
    struct Stick {
        std::int32_t a, result;
    };
    // Up to 32 either way is a dead zone, and both ends stop at 127, so -128 gives no more than
    // -127.
    const Stick sticks[] = {{0, 0},   {32, 0},  {33, 1},   {127, 127},   {200, 127},
                            {-31, 0}, {-32, 0}, {-33, -1}, {-127, -127}, {-128, -127}};
    for (const Stick& s : sticks) EXPECT_EQ(stickScale(s.a), s.result) << s.a;
}

TEST(PadDriver, ViewChangeFiresOncePerPressLookBackWhileHeld) {
    Pads pads;
    // Shift up on Circle, the view change on Triangle, look-back on Square.
    pads.controls[0] = setUpFor(0, {0, 13, 14, 12, 0, 11, 14, 0});
    const std::uint16_t buttons = pad::kTriangle | pad::kSquare | pad::kCircle;
    pads.step(padOf(0, buttons));
    EXPECT_EQ(pads.viewChange(), 1);
    EXPECT_EQ(pads.lookBack(), 127);
    // Bit 14 is the shift up, which like the view change is set only on the tick of the press.
    EXPECT_EQ(pads.padWord() & 0x4000, 0x4000);
    // Mask 0x3800 covers bits 11 to 13, the brake level; all three set is level 7.
    EXPECT_EQ(pads.padWord() & 0x3800, 0x3800); // Square is the brake too
    for (int tick = 0; tick < 3; ++tick) {
        pads.step(padOf(0, buttons));
        EXPECT_EQ(pads.viewChange(), 0);
        EXPECT_EQ(pads.lookBack(), 127);
        EXPECT_EQ(pads.padWord() & 0x4000, 0);
    }
    // A step with nothing held is needed before the next press, since a button that stays down
    // does not count as pressed again.
    pads.step(padOf(0, 0));
    pads.step(padOf(0, pad::kTriangle));
    EXPECT_EQ(pads.viewChange(), 1);
    EXPECT_EQ(pads.lookBack(), 0);
    // Paused: no camera controls, and the live pad word keeps its last value.
    const std::uint32_t live = pads.state->hub[hub::livePadWord];
    pads.state->hub[hub::paused] = 1;
    // Release and press again while paused: this would fire the view change in a running race, so
    // a 0 below is due to the pause.
    pads.step(padOf(0, 0));
    pads.step(padOf(0, pad::kTriangle | pad::kRight));
    EXPECT_EQ(pads.viewChange(), 0);
    // The pad word itself is still worked out during a pause; only the live copy is frozen.
    EXPECT_EQ(pads.steering(), 127);
    EXPECT_EQ(pads.state->hub[hub::livePadWord], live);
}

TEST(PadDriver, RecordsOfPresentAndAbsentPads) {
    Pads pads;
    PadRecord wheel = padOf(4, pad::kCross);
    // The wheel's 16-bit position travels in the two right stick bytes, low byte first, so 0x34
    // and 0x12 make 0x1234.
    wheel.rightStick = {0x34, 0x12};
    pads.controls[0] = setUpFor(4, {0, 0, 0, 0, 0, 0, 0, 0});
    pads.step(wheel);
    // Held by reference, so the checks after the second step read the updated record.
    const PadDriverRecord& record = pads.state->pads[0];
    EXPECT_EQ(record.presence, 110);
    EXPECT_EQ(record.secondWord, 4);
    EXPECT_EQ(record.type, 4);
    EXPECT_EQ(record.held, pad::kCross);
    EXPECT_EQ(record.pressed, pad::kCross);
    EXPECT_EQ(record.wheel, 0x1234);
    const PadDriverRecord& absent = pads.state->pads[1];
    EXPECT_EQ(absent.presence, 0);
    EXPECT_EQ(absent.secondWord, -1);
    EXPECT_EQ(absent.type, -1);
    pads.step(wheel);
    EXPECT_EQ(record.previous, pad::kCross);
    // Cross is still down, but it was down on the step before too, so it is held without being
    // pressed.
    EXPECT_EQ(record.pressed, 0);
}

TEST(PadDriver, WheelEntriesBeyondTheTablesAreRefused) {
    Pads pads;
    pads.controls[0] = setUpFor(4, {});
    // The largest upper entry accepted is 5 and the largest lower one is 4; the steps below try
    // each limit just beyond and then on it.
    pads.controls[0].wheelUpper = 6;
    EXPECT_EQ(simFaultText([&] { pads.step(padOf(4, 0)); }), "pad driver: a wheel upper entry beyond its table");
    pads.controls[0].wheelUpper = 5;
    pads.controls[0].wheelLower = 5;
    EXPECT_EQ(simFaultText([&] { pads.step(padOf(4, 0)); }), "pad driver: a wheel lower entry beyond its table");
    pads.controls[0].wheelLower = 4;
    EXPECT_EQ(simFaultText([&] { pads.step(padOf(4, 0)); }), "no fault");
    // A steering row beyond the three.
    pads.controls[0] = setUpFor(2, {27, 0, 0, 0, 0, 0, 0, 0});
    pads.controls[0].steeringRow = 4;
    EXPECT_EQ(simFaultText([&] { pads.step(padOf(2, pad::kRight)); }), "pad driver: a steering row beyond its table");
}

TEST(PadDriver, TheRightStickDrivesThePedals) {
    Pads pads;
    // Accelerator and brake share one source, and the stick's direction decides which of them gets
    // the value.
    pads.controls[0] = setUpFor(2, {0, 16, 16, 0, 0, 0, 0, 0});
    PadRecord record = padOf(2, 0);
    record.rightStick = {128, 0}; // pushed fully up: e = 127, (112 - 32) x 127 / 80
    pads.step(record);
    // Bits 8 to 10 hold the accelerator level from 0 to 7, just below the brake's three bits.
    EXPECT_EQ((pads.padWord() >> 8) & 7, 7);
    EXPECT_EQ((pads.padWord() >> 11) & 7, 0);
    EXPECT_EQ(pads.state->pads[0].analogueAccelerator, 127);
    // Level 5 or more latches the accelerator once.
    EXPECT_EQ(pads.state->hub[hub::acceleratorLatch] & 0xFFFF, 1u);
    EXPECT_EQ(pads.state->hub[hub::latchEdge] & 0xFFFF, 1u);
    pads.step(record);
    // The stick has not moved and the latch stays on, so the edge, which marks only the tick of
    // latching, is gone.
    EXPECT_EQ(pads.state->hub[hub::latchEdge] & 0xFFFF, 0u);
    record.rightStick = {128, 255}; // fully down: the brake
    pads.step(record);
    EXPECT_EQ((pads.padWord() >> 8) & 7, 0);
    EXPECT_EQ((pads.padWord() >> 11) & 7, 7);
    EXPECT_EQ(pads.state->pads[0].analogueBrake, 127);
    EXPECT_EQ(pads.state->hub[hub::acceleratorLatch] & 0xFFFF, 0u);
}

TEST(PadDriver, APatternEndsOnItsTickAndClearsTheMotors) {
    Pads pads;
    pads.controls[0] = setUpFor(2, {});
    PadDriverRecord& record = pads.state->pads[0];
    // Pattern numbers start at 1 and 0 means that none is running, so number 1 is the first entry
    // of the pattern table.
    record.vibrationPattern = 1; // one step of 5 ticks: levels 100 and 50
    for (int tick = 1; tick <= 4; ++tick) {
        pads.step(padOf(2, 0));
        EXPECT_EQ(record.firstMotor, 100);
        EXPECT_EQ(record.motorLevel, 50);
        EXPECT_EQ(record.patternTicks, tick);
    }
    pads.step(padOf(2, 0));
    // The fifth tick ends the pattern at once: the levels are cleared on that tick and not on the
    // one after it.
    EXPECT_EQ(record.vibrationPattern, 0);
    EXPECT_EQ(record.firstMotor, 0);
    EXPECT_EQ(record.motorLevel, 0);
    // Without a pattern the second motor decays by 8 a tick.
    record.motorLevel = 20;
    pads.step(padOf(2, 0));
    EXPECT_EQ(record.motorLevel, 12);
    pads.step(padOf(2, 0));
    pads.step(padOf(2, 0));
    // From 12 the level goes to 4 and then to 0; it stops there and does not go on to -4.
    EXPECT_EQ(record.motorLevel, 0);
}

TEST(PadDriver, DigitalPadsAndSwitchedOffPadsNeverVibrate) {
    for (const bool digital : {true, false}) {
        Pads pads;
        pads.controls[0] = setUpFor(digital ? 0 : 2, {});
        // Only one reason for silence applies in each round: a digital pad with vibration on, then
        // a type 2 pad with it switched off.
        pads.controls[0].vibrationOff = digital ? 0 : 1;
        PadDriverRecord& record = pads.state->pads[0];
        record.vibrationPattern = 2;
        for (int tick = 0; tick < 4; ++tick) {
            pads.step(padOf(digital ? 0 : 2, 0));
            EXPECT_EQ(record.firstMotor, 0);
            EXPECT_EQ(record.motorLevel, 0);
        }
        // Muting affects the motor levels alone. The step still moves on, so the pattern keeps its
        // timing.
        EXPECT_EQ(record.patternStep, 1); // the pattern still runs
    }
}

TEST(PadDriver, PatternFaults) {
    Pads pads;
    pads.controls[0] = setUpFor(2, {});
    pads.state->pads[0].vibrationPattern = 5;
    EXPECT_EQ(simFaultText([&] { pads.step(padOf(2, 0)); }),
              "pad vibration: a channel mode beyond the four patterns (5)");
    pads.state->pads[0].vibrationPattern = 1;
    // Pattern 1 has a single step, number 0, so step 1 is already past its end.
    pads.state->pads[0].patternStep = 1;
    EXPECT_EQ(simFaultText([&] { pads.step(padOf(2, 0)); }), "pad vibration: a step beyond the end of the pattern");
    // patternStep is still 1 from the case above, yet the message is about missing data, so that
    // check comes before the one on the step.
    pads.data->pad.vibrationPatterns[0].clear();
    EXPECT_EQ(simFaultText([&] { pads.step(padOf(2, 0)); }),
              "pad vibration: SimData holds no vibration patterns (load::loadPadData fills SimData::pad)");
}

} // namespace
} // namespace varnel::sim
