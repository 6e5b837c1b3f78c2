/*
 * Checks how a 16-bit pad word becomes a car's pedals, steering and feedback. A pad source run
 * picks the live pad's word, a tape's or the car's own by the tape mode and race phase, notes the
 * choice in the player's pad slot and works the pedals and steering from that word. Fixture tests
 * set hub words first and then run it; the others call the tape and autopilot functions directly.
 */
#include "sim/drivers/pad_source.hpp"

#include "core/maths.hpp"
#include "sim/drivers/autopilot.hpp"
#include "sim/state/sim_fault.hpp"
#include "support/sim_builders.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

// The time step of 0.25 and the tuning constants of 1 are exact in binary, so expected floats can
// be worked out by hand and compared exactly.
struct PadFixture : ::testing::Test {
    std::unique_ptr<SimData> simData = testsupport::makeSimData({.nodes = 64, .timeStep = 0.25f});
    std::unique_ptr<RaceState> state = makeRaceState();
    Events events;
    ReplayRun tape;
    // Must stay below state and simData: members are initialised in declaration order, and this
    // one dereferences both.
    TickFrame frame{*state, *simData, events, simData->course, &tape};
    CarRecord& car = state->cars[0];

    PadFixture() {
        testsupport::setEngineData(*simData, 0, testsupport::testEngineData());
        // The table holds 32-bit words, so a float goes in by its bits; plain assignment would
        // turn 1.0f into the integer 1.
        auto set = [&](std::size_t word, float value) {
            simData->constants[word] = std::bit_cast<std::uint32_t>(value);
        };
        for (std::size_t i = 0; i < 15; ++i) set(constants::engineConstants + i, 1.0f);
        set(constants::acceleratorRiseTime, 1.0f);
        set(constants::acceleratorCreepTime, 1.0f);
        set(constants::brakeRiseTime, 1.0f);
        set(constants::brakeForceScale, 1.0f);
        set(constants::feedbackTuning + 2, 1.0f);
        simData->bodies[0].manualGearbox = 1; // no shift starts unless asked
        state->hub[hub::playerCars] = 1;
        state->hub[hub::raceCars] = 1; // the car the player's sound follows
        state->hub[hub::phase] = 3;
    }
    void drive(std::uint16_t word, std::uint32_t player = 0) {
        // Stored before the run, which reads it. The 1 passed below is a one-based car ref and
        // means cars[0].
        setLivePadWord(*state, player, word);
        runPadSource(frame, 1, player);
    }
};

TEST(ReplayTape, StoreAppendsOverwritesAndRefusesGaps) {
    auto state = makeRaceState();
    Events events;
    ReplayRun tape;
    // Frames 0 to 2 exist, so 3 is appended. The size is then 4, and storing frame 5 would leave
    // frame 4 unwritten, which is refused.
    tape.tapes[0].assign(3, 0x0101);
    storePadWord(*state, events, &tape, 0, 3, 0x0203); // at the end: appended
    storePadWord(*state, events, &tape, 0, 1, 0x0405); // below it: overwritten
    EXPECT_EQ(tape.tapes[0], (std::vector<std::uint16_t>{0x0101, 0x0405, 0x0101, 0x0203}));
    EXPECT_EQ(simFaultText([&] { storePadWord(*state, events, &tape, 0, 5, 1); }),
              "the replay tape: a frame stored with the frames before it never recorded");
    EXPECT_EQ(tape.tapes[0].size(), 4u);
    // Every store is first an event, a refused one too.
    ASSERT_EQ(events.padWords.size(), 3u);
    EXPECT_EQ(events.padWords[2].frame, 5);
    EXPECT_EQ(tapeWord(tape, 0, 1), 0x0405);
}

TEST(ReplayTape, TheLastFrameIs35998) {
    auto state = makeRaceState();
    Events events;
    ReplayRun tape;
    // Fills frames 0 to 35997 so that 35998 is an append. Frame 35999 then equals the size, which
    // the gap rule alone would accept; the room limit refuses it.
    tape.tapes[1].assign(35998, 0);
    storePadWord(*state, events, &tape, 1, 35998, 0x0700);
    EXPECT_EQ(tape.tapes[1].size(), 35999u);
    EXPECT_EQ(tape.tapes[1].back(), 0x0700);
    EXPECT_EQ(simFaultText([&] { storePadWord(*state, events, &tape, 1, 35999, 0); }),
              "the replay tape: a frame beyond the buffer's room");
    EXPECT_EQ(simFaultText([&] { storePadWord(*state, events, &tape, 1, -1, 0); }),
              "the replay tape: a frame beyond the buffer's room");
    EXPECT_EQ(tape.tapes[1].size(), 35999u);
}

TEST(ReplayTape, NoTapeStillAppendsTheEvent) {
    auto state = makeRaceState();
    Events events;
    storePadWord(*state, events, nullptr, 1, 7, 0x1234);
    ASSERT_EQ(events.padWords.size(), 1u);
    EXPECT_EQ(events.padWords[0].player, 1u);
    EXPECT_EQ(events.padWords[0].frame, 7);
    EXPECT_EQ(events.padWords[0].padWord, 0x1234);
}

TEST(ReplayTape, Refusals) {
    auto state = makeRaceState();
    Events events;
    ReplayRun tape;
    tape.tapes[0].assign(2, 0);
    struct Case {
        std::function<void()> body;
        const char* text;
    } cases[] = {
        {[&] { tapeWord(tape, 2, 0); }, "the replay tape: read of a player beyond its two buffers"},
        {[&] { tapeWord(tape, 0, 2); }, "the replay tape: a word the recording never wrote"},
        {[&] { tapeWord(tape, 0, -1); }, "the replay tape: a word the recording never wrote"},
        {[&] { tapeWord(tape, 1, 0); }, "the replay tape: a word the recording never wrote"},
        {[&] { storePadWord(*state, events, &tape, 2, 0, 0); },
         "the replay tape: store of a player beyond its two buffers"},
    };
    for (const Case& c : cases) EXPECT_EQ(simFaultText(c.body), c.text);
}

TEST_F(PadFixture, ThePadWordAsTheSlotNamesIt) {
    setLivePadWord(*state, 0, 0x0111);
    setLivePadWord(*state, 1, 0x0222);
    setOwnPadWord(state->cars[4], 0x0555);
    tape.tapes[1].assign(4, 0x0333);
    // A slot is index * 4 + kind, and the kind decides what the index counts: a player for a live
    // word, so player 0 can read player 1's; a frame of the asking player's tape; or a one-based
    // car for an own word, so 5 means cars[4].
    struct Case {
        std::uint32_t player, slot;
        std::uint16_t word;
    } cases[] = {
        {0, 0 * 4 + kSlotLive, 0x0111},
        {0, 1 * 4 + kSlotLive, 0x0222},
        {1, 3 * 4 + kSlotTape, 0x0333},
        {1, 5 * 4 + kSlotOwnWord, 0x0555},
    };
    for (const Case& c : cases) {
        state->hub[hub::padSlot + c.player] = c.slot;
        EXPECT_EQ(padWord(frame, c.player), c.word) << c.slot;
    }
    EXPECT_EQ(state->cars[4].laneStarted & 0xFFFF, 0); // the lower half is the lane word's own
}

TEST_F(PadFixture, PadWordRefusals) {
    struct Case {
        std::uint32_t player, slot;
        bool withTape;
        const char* text;
    } cases[] = {
        {2, 1, true, "the pad word: a player beyond the race's two pad slots"},
        {0, 2 * 4 + kSlotLive, true, "the pad word: the slot names a live word the state does not hold"},
        {0, kSlotTape, false,
         "the pad word: the slot names a word of a recording and the tick was given no tape (replay_tape)"},
        {0, 5 * 4 + kSlotNone, true, "the pad word: the player's slot names no word"},
        {0, 15 * 4 + kSlotOwnWord, true, "a ref: names no car of the pool"},
    };
    for (const Case& c : cases) {
        if (c.player < 2) state->hub[hub::padSlot + c.player] = c.slot;
        frame.tape = c.withTape ? &tape : nullptr;
        EXPECT_EQ(simFaultText([&] { padWord(frame, c.player); }), c.text);
    }
}

TEST_F(PadFixture, RecordingStoresTheLiveWordAtTheRecordFrame) {
    state->hub[hub::tapeMode] = 2;
    state->hub[hub::recordFrame] = 0;
    drive(0x0700);
    // The record frame may not skip ahead: a jump to 2 here would leave frame 1 unwritten and be
    // refused as a gap.
    state->hub[hub::recordFrame] = 1;
    drive(0x0007);
    EXPECT_EQ(tape.tapes[0], (std::vector<std::uint16_t>{0x0700, 0x0007}));
    EXPECT_EQ(events.padWords.size(), 2u);
    EXPECT_EQ(state->hub[hub::padSlot], 1u);

    // Without a tape the events still carry the words.
    frame.tape = nullptr;
    state->hub[hub::recordFrame] = 2;
    drive(0x0100);
    EXPECT_EQ(events.padWords.size(), 3u);
    EXPECT_EQ(tape.tapes[0].size(), 2u);
}

TEST_F(PadFixture, TapeModesPickTheSource) {
    tape.tapes[0].assign(10, 0x0700);
    // Modes 0, 3 and 4 use the live word as it is; 5, 6 and 8 name it too but leave it at 0; 7
    // names frame 6 of the tape, slot 6 * 4 + 2 = 26. Mode 7 has to stay last, because the check
    // after the loop expects the tape's 7/7 throttle, not the live word's 3/7.
    struct Case {
        std::uint32_t tapeMode;
        std::uint32_t slot;
        std::uint16_t liveAfter;
    } cases[] = {
        {0, 1, 0x0300}, {3, 1, 0x0300}, {4, 1, 0x0300}, {5, 1, 0}, {6, 1, 0}, {8, 1, 0}, {7, 6 * 4 + 2, 0x0300},
    };
    for (const Case& c : cases) {
        state->hub[hub::tapeMode] = c.tapeMode;
        state->hub[hub::replayFrame] = 6;
        drive(0x0300);
        EXPECT_EQ(state->hub[hub::padSlot], c.slot) << c.tapeMode;
        EXPECT_EQ(livePadWord(*state, 0), c.liveAfter) << c.tapeMode;
    }
    EXPECT_EQ(car.acceleratorTarget, 1.0f); // the tape's word was read
}

TEST_F(PadFixture, PhaseZeroClearsTheWordInUse) {
    state->hub[hub::phase] = 0;
    drive(0x0700);
    EXPECT_EQ(livePadWord(*state, 0), 0);
    EXPECT_EQ(car.acceleratorTarget, 0.0f);

    tape.tapes[0].assign(4, 0x0700);
    state->hub[hub::tapeMode] = 7;
    state->hub[hub::replayFrame] = 2;
    drive(0x0700);
    // In playback the word in use lies on the tape, so phase 0 writes into the recording itself,
    // at frame 2 and nowhere else.
    EXPECT_EQ(tape.tapes[0], (std::vector<std::uint16_t>{0x0700, 0x0700, 0, 0x0700}));
    EXPECT_EQ(livePadWord(*state, 0), 0x0700); // not the live word this time
}

TEST_F(PadFixture, PadSourceRefusals) {
    struct Case {
        std::uint32_t tapeMode, replayFrame, player;
        const char* text;
    } cases[] = {
        {0, 0, 2, "padSource: a player beyond the race's two pad slots"},
        {5, 0, 2, "padSource: a player beyond the race's two pad slots"},
        {7, 0, 2, "padSource: a player beyond the race's two pad slots"},
        {7, 268435456, 0, "padSource: a recording frame the pad slot cannot name"},
    };
    for (const Case& c : cases) {
        state->hub[hub::tapeMode] = c.tapeMode;
        state->hub[hub::replayFrame] = c.replayFrame;
        // padSource is called directly because drive() would first store a live word for player 2.
        const CarStepRef ref{frame, 1, c.player};
        EXPECT_EQ(simFaultText([&] { padSource(car, c.player, PadSourceFacts{3, 0, 0}, ref); }), c.text);
    }
}

TEST_F(PadFixture, AutodriveDrivesTheCarsOwnWordWithFullThrottle) {
    simData->autopilot = 1;
    setOwnPadWord(car, 0x3800 | 0x0200); // brake and a little throttle
    for (std::uint32_t phase : {2u, 3u, 4u}) {
        state->hub[hub::phase] = phase;
        // The live word is 0, so the full throttle must come from the car's own word, where 0x0200
        // is raised to 0x0700 and the 0x3800 brake bits are cleared.
        drive(0);
        EXPECT_EQ(state->hub[hub::padSlot], 1u * 4 + kSlotOwnWord) << phase;
        EXPECT_EQ(ownPadWord(car) & kPadAcceleratorBits, 0x0700) << phase;
        EXPECT_EQ(ownPadWord(car) & kPadBrakeBits, 0) << phase;
        EXPECT_EQ(car.acceleratorTarget, 1.0f) << phase;
    }
    // Before the start the live pad still drives.
    state->hub[hub::phase] = 1;
    drive(0x0100);
    EXPECT_EQ(state->hub[hub::padSlot], 1u);
}

TEST_F(PadFixture, AfterTheFinishTheAutopilotDrivesAndLeavesTheThrottleAlone) {
    // Phases 5 and 6 (after the finish): the car's own word, brake cleared,
    // the accelerator as it was (only autodrive opens it fully); the live
    // pad's word is not read.
    for (std::uint32_t phase : {5u, 6u}) {
        state->hub[hub::phase] = phase;
        // Set on each pass because the run clears the brake bits. The live throttle differs, so a
        // mix-up would show.
        setOwnPadWord(car, 0x3800 | 0x0200);
        drive(0x0700 | 0x3800);
        EXPECT_EQ(state->hub[hub::padSlot], 1u * 4 + kSlotOwnWord) << phase;
        EXPECT_EQ(ownPadWord(car) & kPadAcceleratorBits, 0x0200) << phase;
        EXPECT_EQ(ownPadWord(car) & kPadBrakeBits, 0) << phase;
    }
    // At the finish itself (phase 4) the live pad still drives.
    state->hub[hub::phase] = 4;
    drive(0x0100);
    EXPECT_EQ(state->hub[hub::padSlot], 0u * 4 + kSlotLive);
}

TEST_F(PadFixture, PedalsRiseAtTheirRateAndDropAtOnce) {
    // Time step 0.25 and rise times of 1.0: a quarter a tick.
    struct Case {
        std::uint16_t word;
        std::int32_t shiftState;
        float wheelSpeed; // keeps a running shift's speeds apart
        float levelBefore, outputBefore, level, output;
    } cases[] = {
        {0x0700, 0, 0.0f, 0.0f, 0.0f, 0.25f, 0.0625f},                               // rising
        {0x0700, 0, 0.0f, 0.875f, 0.0f, 1.0f, 1.0f},                                 // up to the target
        {0x0700, 1, -100.0f, 0.0f, 0.0f, 0.25f, 0.0f},                               // an upshift holds the output at 0
        {0x0100, 0, 0.0f, 0.875f, 0.5f, 1.0f / 7.0f, (1.0f / 7.0f) * (1.0f / 7.0f)}, // a lower target at once
        {0x0000, 2, 100.0f, 0.5f, 0.5f, 0.5f, 0.5625f},                              // a downshift lets it creep
        {0x0000, 0, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f},
    };
    // The accelerator bits count sevenths, and the output here is the level squared: 0x0700 from
    // level 0 gives 0.25 and 0.0625, 0x0100 gives 1/7 and 1/49. A rise stops at the target, so
    // 0.875 + 0.25 becomes 1. During a downshift a target of 0 leaves the level alone and the
    // output gains 0.0625.
    for (const Case& c : cases) {
        car.shiftState = c.shiftState;
        car.wheelSpeed = c.wheelSpeed;
        car.shiftTimer = 12;
        car.acceleratorLevel = c.levelBefore;
        car.acceleratorOutput = c.outputBefore;
        drive(c.word);
        EXPECT_EQ(car.acceleratorLevel, c.level) << c.word;
        EXPECT_EQ(car.acceleratorOutput, c.output) << c.word;
    }
}

TEST_F(PadFixture, BrakeForceOpposesTravel) {
    car.wheelsOnGround = 4;
    car.speed = 5.0f;
    car.travel[2] = 3.0f;
    drive(0x3800);
    // factor 2 * scale 1 * |speed| capped at 1 * level 0.25, against travel
    EXPECT_EQ(car.brakeLevel, 0.25f);
    EXPECT_EQ(car.brakeForce, -0.5f);
    EXPECT_EQ(car.driveVector[2], -0.5f);
}

TEST_F(PadFixture, CentredSteeringShrinksAndFlushesDenormals) {
    struct Case {
        float steer;
        float expected;
    } cases[] = {
        {1.0f, 0.25f * 12.0f * 1.0f},
        {1e-37f, 0.25f * 12.0f * 1e-37f},
        {3e-39f, 0.0f},   // 9e-39: below the normal range
        {-3e-39f, -0.0f}, // keeps its sign
    };
    // The factor is time step * 12, here 3, so 1.0 grows to 3.0; steering shrinks only with steps
    // below 1/12. 3 * 3e-39 lies under the smallest normal float, about 1.18e-38, and becomes
    // zero, while 3 * 1e-37 survives.
    for (const Case& c : cases) {
        car.steer = c.steer;
        drive(0x0000);
        // Compared as bits, since 0.0f == -0.0f would hide a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(car.steer), std::bit_cast<std::uint32_t>(c.expected)) << c.steer;
    }
    // A full left turn moves by its rate toward the left limit.
    car.steer = 0.0f;
    car.steerLimitLeft = 0.5f;
    car.steerRateLeft = 0.125f;
    drive(0x0081); // -127
    // The rate is added per tick without the time step, which would give 0.03125. The fraction is
    // 0.125 / 0.5.
    EXPECT_EQ(car.steer, 0.125f);
    EXPECT_EQ(car.steerTargetLeft, 0.5f);
    EXPECT_EQ(car.steerFraction, 0.25f);
}

TEST_F(PadFixture, FeedbackStrengthAndDirection) {
    const std::array<float, 3> tuning{0.75f, 1.5f, 2.0f};
    PadDriverRecord& pad = state->pads[0];
    struct Case {
        std::int32_t slideMode;
        std::uint16_t word;
        std::int32_t reference;
        std::int16_t steerActive;
        float speed;
        std::uint16_t direction;
        std::int32_t strength;
    } cases[] = {
        {0, 64, 0, 1, 5.0f, 0, core::consoleWord(core::sinf(0.75f) * 12.0f) + 3},
        {0, 100, 0, 1, 5.0f, 0, core::consoleWord(core::sinf(0.75f) * 12.0f) + 3}, // capped at 64
        {1, 10, 42, 1, 5.0f, 1, core::consoleWord(core::sinf(32.0f * 0.015625f * 1.5f) * 12.0f) + 3},
        {1, 50, 42, 1, 5.0f, 2, core::consoleWord(core::sinf(8.0f * 0.015625f * 1.5f) * 12.0f) + 3},
        {0, 64, 0, 0, 5.0f, 0, 0},   // steering inactive
        {1, 10, 42, 1, 1.0f, 0, 15}, // below the minimum speed
        {2, 64, 0, 1, 5.0f, 0, 15},
    };
    // Slide mode 0 uses the steering's size: 64 / 64 * 0.75. Mode 1 uses the distance to the
    // reference: 42 - 10 = 32 gives 32 / 64 * 1.5 = 0.75, the same strength, and 50 gives 8 / 64 *
    // 1.5 = 0.1875. Direction is 1 below the reference and 2 above it. The fixed 15 is 12 + 3, the
    // formula's value at a sine of 1.
    for (const Case& c : cases) {
        car.slideMode = c.slideMode;
        car.feedbackReference = c.reference;
        car.steerActive = c.steerActive;
        car.speed = c.speed;
        setLivePadWord(*state, 0, c.word);
        // No pad source run comes first here, so the slot is pointed at player 0's live word by
        // hand.
        state->hub[hub::padSlot] = 1;
        padFeedback(pad, car, tuning, 3, false, CarStepRef{frame, 1, 0});
        EXPECT_EQ(pad.feedbackOn, 1);
        EXPECT_EQ(pad.feedbackDirection, c.direction) << c.word;
        EXPECT_EQ(pad.feedbackStrength, c.strength) << c.word;
    }
    // Played back, or from the finish on, the pad is left quiet.
    padFeedback(pad, car, tuning, 4, false, CarStepRef{frame, 1, 0});
    // The last row left 15, so 0 shows that the call clears the strength.
    EXPECT_EQ(pad.feedbackStrength, 0);
    padFeedback(pad, car, tuning, 3, true, CarStepRef{frame, 1, 0});
    EXPECT_EQ(pad.feedbackStrength, 0);
}

TEST_F(PadFixture, TheTickRunsThePadSourceFromPhaseZeroOn) {
    state->hub[hub::playerCount] = 1;
    // -1 is stored unsigned as 0xFFFFFFFF, so the tick must read the phase as signed to skip the
    // pad source; the slot staying 0 shows that it did.
    state->hub[hub::phase] = static_cast<std::uint32_t>(-1);
    runTickFrame(*state, *simData, events, &tape);
    EXPECT_EQ(state->hub[hub::padSlot], 0u);
    state->hub[hub::phase] = 0;
    runTickFrame(*state, *simData, events, &tape);
    EXPECT_EQ(state->hub[hub::padSlot], 1u);
}

TEST(AutopilotSteer, ByteFromTheAimAndThePreviousByte) {
    struct Case {
        float aim;
        std::int32_t previous;
        std::int8_t expected;
    } cases[] = {
        {0.0f, 5, 0},   {0.0f, -5, 0},  {1.0f, 0, -127}, {1.0f, -3, -127}, {1.0f, 3, 0},
        {-0.1f, 0, 50}, {-0.1f, 9, 50}, {-0.1f, -9, 0},  {NAN, 0, 0},
    };
    // The byte's sign is opposite to the aim's and its size stops at 127. A change of sign against
    // the previous byte gives 0 first: aim 1.0 yields -127 after -3 but 0 after 3. NaN yields 0.
    for (const Case& c : cases) EXPECT_EQ(autopilotSteer(c.aim, 0.0f, c.previous), c.expected) << c.aim;
}

} // namespace
} // namespace varnel::sim
