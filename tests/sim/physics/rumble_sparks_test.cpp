// A player's pad rumble, the sparks of a bottoming car near a spark zone,
// and the light trails' fading.

#include "sim/physics/rumble_sparks.hpp"
#include "sim/race/race_tick.hpp"
#include "sim/state/sim_fault.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace varnel::sim {
namespace {

// The expected motor levels follow (-jolt - 0.5) / 2 * 200: a jolt of -2 gives 1.5 / 2 * 200 =
// 150, and -2.5 gives the full 200. By that formula a jolt of -1 would give 50, so the 0 expected
// for it shows that the jolt must be strictly below the first value, -1.
const RumbleTuning kTuning{-1.0f, 0.5f, 2.0f};

// Wheels 0 and 1 take the front jolt, 2 and 3 the rear. The rest stays zero, so the car touches
// nothing and no pattern can start unless a test sets the contact fields.
CarRecord joltedCar(float front, float rear) {
    CarRecord car{};
    car.wheels[0].suspensionJolt = front;
    car.wheels[1].suspensionJolt = front;
    car.wheels[2].suspensionJolt = rear;
    car.wheels[3].suspensionJolt = rear;
    return car;
}

TEST(Rumble, HardLandingsRaiseTheMotor) {
    struct Case {
        float front, rear;
        std::int32_t phase;
        std::int32_t tapeMode;
        std::uint8_t before;
        std::uint8_t level;
    };
    // Phases 2 and 3 let the motor rise while 1 and 4 do not, and tape mode 4 is the last that
    // still does. One axle's jolt is enough, whichever it is.
    for (const Case& c : {
             Case{-1.0f, 0.0f, 2, 0, 0, 0},      // at the threshold: nothing
             Case{-2.0f, 0.0f, 3, 0, 0, 150},    // 1.5 of the range 2
             Case{0.0f, -2.5f, 2, 4, 0, 200},    // at -(range + offset): the top
             Case{-10.0f, -10.0f, 2, 0, 0, 200}, // deeper stays at the top
             Case{-2.0f, 0.0f, 2, 0, 180, 180},  // only ever raised
             Case{-2.0f, 0.0f, 1, 0, 0, 0},      // before the start
             Case{-2.0f, 0.0f, 4, 0, 0, 0},      // after the finish
             Case{-2.0f, 0.0f, 2, 5, 0, 0},      // a replay
             Case{-2.0f, 0.0f, 2, -1, 0, 150},   // the tape mode is signed: -1 is below 5
         }) {
        SCOPED_TRACE(testing::Message() << c.front << ", " << c.rear << " phase " << c.phase);
        PadDriverRecord pad{};
        pad.motorLevel = c.before;
        rumbleStep(joltedCar(c.front, c.rear), pad, kTuning, c.phase, c.tapeMode, 0);
        EXPECT_EQ(pad.motorLevel, c.level);
        EXPECT_EQ(pad.vibrationPattern, 0);
    }
}

TEST(Rumble, WallsAndContactsStartPatterns) {
    struct Case {
        std::int16_t immovable;
        std::uint32_t contacts;
        std::int32_t impact;
        std::uint32_t playback;
        std::uint16_t pattern;
    };
    // With a contact, impact 85 still gives pattern 1, 86 gives 2 and 171 gives 3; without a
    // contact the impact counts for nothing. An immovable hit alone asks for pattern 2, and a
    // light contact then replaces it with 1, so the later request wins rather than the stronger.
    // Playback 1 silences both, playback 2 does not.
    for (const Case& c : {
             Case{0, 1, 0, 0, 1},
             Case{0, 1, 85, 0, 1},
             Case{0, 1, 86, 0, 2},
             Case{0, 1, 171, 0, 3},
             Case{0, 1, 1000, 0, 3},
             Case{0, 0, 171, 0, 0},
             Case{1, 0, 0, 0, 2},
             Case{1, 1, 0, 0, 1}, // the contact's request comes last
             Case{1, 1, 171, 1, 0},
             Case{0, 1, 171, 2, 3},
         }) {
        SCOPED_TRACE(testing::Message() << "impact " << c.impact << " playback " << c.playback);
        CarRecord car = joltedCar(0.0f, 0.0f);
        car.immovable = c.immovable;
        car.contactBits = c.contacts;
        car.impactLevel = c.impact;
        PadDriverRecord pad{};
        // A nonzero start value tells the two outcomes apart: a started pattern resets the ticks
        // to 0, and without one the 7 must survive.
        pad.patternTicks = 7;
        rumbleStep(car, pad, kTuning, 3, 0, c.playback);
        EXPECT_EQ(pad.vibrationPattern, c.pattern);
        EXPECT_EQ(pad.patternTicks, c.pattern == 0 ? 7 : 0);
    }
}

TEST(Rumble, ReadsThePlayersPad) {
    auto data = testsupport::makeSimData({.nodes = 10});
    // The constants table holds raw 32-bit words, so floats go in by bit pattern. These are the
    // values of kTuning, which is why the jolt of -2 gives 150 again.
    data->constants[constants::rumbleTuning] = std::bit_cast<std::uint32_t>(-1.0f);
    data->constants[constants::rumbleTuning + 1] = std::bit_cast<std::uint32_t>(0.5f);
    data->constants[constants::rumbleTuning + 2] = std::bit_cast<std::uint32_t>(2.0f);
    auto state = makeRaceState();
    Events events;
    TickFrame frame{*state, *data, events, data->course, nullptr};
    state->hub[hub::phase] = 3;
    state->cars[4] = joltedCar(-2.0f, -2.0f);
    // The car number counts from one, so 5 reads cars[4], while the player number indexes the pads
    // directly.
    rumble(frame, 5, 1);
    EXPECT_EQ(state->pads[1].motorLevel, 150);
    EXPECT_EQ(state->pads[0].motorLevel, 0);
    try {
        rumble(frame, 5, 2);
        // Without this line a call that returned normally would pass the test unnoticed.
        ADD_FAILURE() << "no fault";
    } catch (const SimFault& fault) {
        EXPECT_STREQ(fault.what(), "rumble: a player beyond the pads the state holds");
    }
}

// 80 nodes: a zone is near when less than 10 nodes away around the ring.
struct SparkRace {
    // The defaults meet every condition for a spark except a zone, so a test places one and then
    // spoils a single condition at a time.
    SparkRace() : data(testsupport::makeRingSimData({.nodes = 80})), state(makeRaceState()) {
        data->constants[constants::sparkSpeed] = std::bit_cast<std::uint32_t>(30.0f);
        CarRecord& c = car();
        c.node = 3;
        c.wheelsBottomed = 2;
        c.speed = 40.0f;
        c.position = {1.0f, -2.0f, 35.0f, 1.0f};
        c.courseHeight = 0.25f;
        c.velocity = {3.0f, 0.0f, -4.0f, 0.0f};
        state->hub[hub::effectSeed] = 1234;
    }
    CarRecord& car() { return state->cars[6]; }
    void zone(std::size_t slot, std::uint16_t node, std::uint8_t active = 1) {
        state->viewNodes[slot].node = node;
        state->viewNodes[slot].active = active;
    }
    // Each call is one tick for car 7, which is cars[6]. The events are never cleared, so the
    // result is the running total of sparks, not this tick's count.
    std::size_t run() {
        TickFrame frame{*state, *data, events, data->course, nullptr};
        runSparks(frame, 7);
        return events.sparks.size();
    }
    std::unique_ptr<SimData> data;
    std::unique_ptr<RaceState> state;
    Events events;
};

TEST(Sparks, OnlyNearAnActiveZone) {
    struct Case {
        std::uint16_t zone;
        std::uint8_t active;
        std::int32_t bottomed;
        float speed;
        bool spark;
    };
    // The car stands at node 3. Zone 12 is 9 nodes ahead and zone 74 is 80 - 74 + 3 = 9 behind, so
    // both are near; 13 and 73 are 10 away and are not. One bottomed wheel is too few, and a speed
    // equal to the limit of 30 does not spark.
    for (const Case& c : {
             Case{13, 1, 2, 40.0f, false}, // N/8 away
             Case{12, 1, 2, 40.0f, true},
             Case{73, 1, 2, 40.0f, false}, // around the ring: 10 behind
             Case{74, 1, 2, 40.0f, true},
             Case{12, 0, 2, 40.0f, false},
             Case{12, 1, 1, 40.0f, false},
             Case{12, 1, 2, 30.0f, false},
         }) {
        SparkRace race;
        // Slot 0 holds an active zone far from the car, so the search has to go on to slot 1
        // instead of stopping at the first zone.
        race.zone(0, 50);
        race.zone(1, c.zone, c.active);
        race.car().wheelsBottomed = c.bottomed;
        race.car().speed = c.speed;
        EXPECT_EQ(race.run(), c.spark ? 1u : 0u) << c.zone;
        EXPECT_EQ(race.car().sparkTimer, c.spark ? 30 : 0);
    }
}

TEST(Sparks, TheEventAndOncePerThirtyTicks) {
    SparkRace race;
    race.zone(0, 5);
    std::vector<int> ticks;
    // Car and zone stay put, so the timer alone spaces the sparks: it is set to 30 at tick 0 and
    // lets the next one through at tick 30.
    for (int tick = 0; tick < 65; ++tick) {
        const std::size_t before = race.events.sparks.size();
        if (race.run() > before) ticks.push_back(tick);
    }
    EXPECT_EQ(ticks, (std::vector<int>{0, 30, 60}));

    const SparkEvent& spark = race.events.sparks[0];
    EXPECT_EQ(spark.car, 6);
    // The car's height of -2 comes out as 2, and its course height of 0.25 does not enter the
    // position.
    EXPECT_EQ(spark.position, (std::array<float, 4>{1.0f, 2.0f, 35.0f, 1.0f}));
    // The direction is the reversed velocity at unit length: (3, 0, -4) has length 5, giving
    // (-0.6, 0, 0.8). The tolerance covers the rounding of the division.
    EXPECT_NEAR(spark.direction[0], -0.6f, 1e-6f);
    EXPECT_EQ(spark.direction[1], 0.0f);
    EXPECT_NEAR(spark.direction[2], 0.8f, 1e-6f);
    EXPECT_EQ(spark.direction[3], 0.0f);
    EXPECT_EQ(spark.seed, 1234u);
    // The renderer draws 504 times from each spark's seed.
    std::uint32_t seed = 1234;
    // Unsigned arithmetic wraps at 32 bits, as the generator needs. The seed moves on by 504 draws
    // per spark, and the 29 ticks without one leave it alone.
    for (int i = 0; i < 504; ++i) seed = seed * 1103515245u + 12345u;
    EXPECT_EQ(race.events.sparks[1].seed, seed);
}

using TrailEntry = std::array<std::uint8_t, 27>;

// Entries are 27 bytes long, 16 to a block, and do not line up with the table's words, so they are
// copied bytewise. Block 1, entry 15 starts at byte 31 * 27 = 837.
TrailEntry entryAt(const TrailFades& table, std::size_t block, std::size_t entry) {
    TrailEntry out{};
    std::memcpy(out.data(), reinterpret_cast<const unsigned char*>(table.words.data()) + (block * 16 + entry) * 27, 27);
    return out;
}

void setEntry(TrailFades& table, std::size_t block, std::size_t entry, const TrailEntry& bytes) {
    std::memcpy(reinterpret_cast<unsigned char*>(table.words.data()) + (block * 16 + entry) * 27, bytes.data(), 27);
}

TEST(FadeTrails, LevelsFadeByNineAndEmptyGroupsAreFlagged) {
    auto state = makeRaceState();
    // An entry is 24 levels in three groups of eight, then one flag per group. A level of 9 or
    // less ends at 0, and so does one still above 127 after the subtraction: 136 becomes 127, but
    // 137 becomes 0. The first group keeps some light and gets flag 0; the other two go dark and
    // get 1. The 7s show that the flags are rewritten.
    const TrailEntry lit{137, 10, 9, 136, 255, 0, 11, 0, //
                         9,   0,  0, 0,   0,   0, 0,  0, //
                         0,   0,  0, 0,   0,   0, 0,  200, 7, 7, 7};
    const TrailEntry faded{0, 1, 0, 127, 0, 0, 2, 0, //
                           0, 0, 0, 0,   0, 0, 0, 0, //
                           0, 0, 0, 0,   0, 0, 0, 0, 0, 1, 1};
    for (std::size_t block = 0; block < 2; ++block)
        for (std::size_t entry = 0; entry < 4; ++entry) setEntry(state->trailTable, block, entry, lit);
    // The count stops at the first negative ceiling, so slot 4 is not counted although its own
    // ceiling is not negative. Entry 3 must therefore stay lit in both blocks.
    state->statusSlots[3].ceiling = -1; // three slots in use
    state->statusSlots[5].ceiling = -1;
    // 15 is the counter's last value: the next pass wraps it to 0, and the one after gives 1.
    state->hub[hub::trailCounter] = 15;
    fadeTrails(*state);
    for (std::size_t block = 0; block < 2; ++block) {
        for (std::size_t entry = 0; entry < 3; ++entry) EXPECT_EQ(entryAt(state->trailTable, block, entry), faded);
        EXPECT_EQ(entryAt(state->trailTable, block, 3), lit);
    }
    EXPECT_EQ(state->hub[hub::trailCounter], 0u);
    fadeTrails(*state);
    EXPECT_EQ(state->hub[hub::trailCounter], 1u);
    EXPECT_EQ(entryAt(state->trailTable, 0, 0)[3], 118);
}

TEST(FadeTrails, EverySlotWithoutANegativeCeilingAndCountsOutsideTheTable) {
    auto state = makeRaceState();
    const TrailEntry lit{20};
    // This is the last entry of the table, reached when no ceiling is negative and all 16 slots
    // count; its 20 fades to 11.
    setEntry(state->trailTable, 1, 15, lit);
    fadeTrails(*state);
    EXPECT_EQ(entryAt(state->trailTable, 1, 15)[0], 11);

    std::uint32_t counter = 4;
    const TrailFades before = state->trailTable;
    // Counts outside 0 to 16 are refused before anything changes, counter included.
    for (std::int32_t count : {-1, 17}) {
        EXPECT_FALSE(fadeTrailTable(counter, count, state->trailTable));
        EXPECT_EQ(counter, 4u);
        EXPECT_EQ(std::memcmp(&before, &state->trailTable, sizeof before), 0);
    }
    // A count of zero is valid: no entry fades, yet the counter still advances.
    EXPECT_TRUE(fadeTrailTable(counter, 0, state->trailTable));
    EXPECT_EQ(counter, 5u);
    EXPECT_EQ(std::memcmp(&before, &state->trailTable, sizeof before), 0);
}

} // namespace
} // namespace varnel::sim
