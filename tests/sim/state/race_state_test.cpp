/*
 * Pins down the race state's memory layout and the small helpers that steps use to read it. The
 * state is checked as raw bytes and as 32-bit words, because the hash and the word numbers depend
 * on where each field lies. The helpers turn mode words, counts and references into checked values
 * and raise SimFault, with the step's name in front, when a value is out of range. The last tests
 * cover the table-driven arctangent and the test for passing a node on the ring.
 */
#include "sim/state/race_state.hpp"
#include "sim/state/sim_fault.hpp"

#include "core/hash.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

TEST(RaceState, NewStateIsZeroAndHashesTheSameTwice) {
    const auto first = makeRaceState();
    const auto second = makeRaceState();
    std::vector<std::uint8_t> zeros(sizeof(RaceState), 0);
    // Compares raw bytes, padding included: the hash runs over the whole object, so stray bytes
    // between fields would make equal states hash differently.
    EXPECT_EQ(std::memcmp(first.get(), zeros.data(), zeros.size()), 0);
    EXPECT_EQ(raceStateHash(*first), raceStateHash(*second));
    EXPECT_EQ(raceStateHash(*first), core::fnv1a64(zeros.data(), zeros.size(), core::kFnv1a64Basis));
    // Every byte counts: the last word of the end block changes the hash.
    second->flyoverTickCounter = 1;
    EXPECT_NE(raceStateHash(*first), raceStateHash(*second));
}

TEST(RaceState, WordsAddressTheNamedFields) {
    // The game addresses the state by word number; the named fields must sit
    // under the words the steps use.
    auto state = makeRaceState();
    // Cars start at word 685 and take 723 words each, so word k of car n is 685 + 723 x (n - 1) +
    // k. Word 73 of car 3 is 685 + 1446 + 73 = 2204. Inserting or resizing a field shifts what
    // follows it and breaks these checks.
    auto* words = reinterpret_cast<std::uint32_t*>(state.get());
    words[685 + 723 * 2 + 73] = 41;                                      // car 3, word 73
    words[685 + 723 * 13 + 680] = 0xABCD1234;                            // car 14's driver seed
    // Wheels start at word 239 of the car and take 87 words each, which puts this one at word 1260
    // of the state.
    words[685 + 239 + 87 * 3 + 75] = std::bit_cast<std::uint32_t>(0.5f); // car 1, wheel 3
    words[25864] = 77;
    words[43112] = 1;
    EXPECT_EQ(state->cars[2].node, 41);
    EXPECT_EQ(state->cars[13].driverSeed, 0xABCD1234u);
    EXPECT_EQ(state->cars[0].wheels[3].suspension, 0.5f);
    EXPECT_EQ(state->libraryRandom, 77u);
    EXPECT_EQ(state->endFlag, 1);
    // dumpMark is the low half of car word 722.
    words[685 + 722] = 0x00050001;
    // The 5 in the upper half must not show. The field is the first half of the word in memory, as
    // on a little-endian machine.
    EXPECT_EQ(state->cars[0].dumpMark, 1);
}

TEST(SimFault, StepAndMessage) {
    try {
        raiseSimFault("rules", "a course with no nodes or no key ring");
        FAIL();
    } catch (const SimFault& fault) {
        EXPECT_STREQ(fault.what(), "rules: a course with no nodes or no key ring");
    }
}

TEST(SimFault, ModeWords) {
    auto state = makeRaceState();
    for (std::uint32_t mode : {0u, 3u, 6u, 8u}) {
        state->hub[hub::modeWord] = mode;
        EXPECT_EQ(raceModeFromHub(*state), static_cast<int>(mode));
        EXPECT_EQ(raceModeOf(mode), static_cast<int>(mode));
    }
    // -1 is stored as 0xFFFFFFFF and must appear as -1 in the message, so the word is read as
    // signed. For a bad mode raceModeOf returns an empty value, while raceModeFromHub throws.
    for (std::int32_t bad : {7, 9, -1}) {
        state->hub[hub::modeWord] = static_cast<std::uint32_t>(bad);
        EXPECT_FALSE(raceModeOf(bad).has_value());
        try {
            raceModeFromHub(*state);
            FAIL() << bad;
        } catch (const SimFault& fault) {
            EXPECT_EQ(std::string(fault.what()), "the race's mode word is " + std::to_string(bad) +
                                                     ", which no writer of the hub's first word produces "
                                                     "(docs/research/q6-modes.md 2)");
        }
    }
}

TEST(SimFault, References) {
    auto state = makeRaceState();
    // References count from 1, which leaves 0 to mean no car: reference 14 is array element 13.
    EXPECT_EQ(&carRef(*state, 1), &state->cars[0]);
    EXPECT_EQ(&carRef(*state, 14), &state->cars[13]);
    for (std::uint32_t bad : {0u, 15u, 0xFFFFFFFFu})
        EXPECT_EQ(simFaultText([&] { carRef(*state, bad); }), "a ref: names no car of the pool");

    std::vector<BodyRecord> bodies(14);
    EXPECT_EQ(&bodyRef(bodies, 14), &bodies[13]);
    EXPECT_EQ(simFaultText([&] { bodyRef(bodies, 0); }), "a ref: names no body of the pool");

    // The low byte counts from 1, so 0x211 is 17 - 1 = 16. The rest of the word must be exactly
    // 0x200, which is why 0x1211 is refused although its low half looks right.
    EXPECT_EQ(engineDataIndex(0x211), 16u);
    EXPECT_EQ(engineDataIndex(0x201), 0u);
    for (std::uint32_t bad : {0x212u, 0x1211u, 0x200u, 0u})
        EXPECT_EQ(simFaultText([&] { engineDataIndex(bad); }), "a ref: names no engine data");
    EXPECT_EQ(handlingIndex(0x111), 16u);
    EXPECT_EQ(simFaultText([&] { handlingIndex(0x211); }), "a ref: names no handling record");
    EXPECT_EQ(specRecordIndex(0x311), 16u);
    // Car sheets are looser than the other two kinds: the upper half is ignored and a 1 without
    // the 0x300 passes. The number must still lie in 1 to 17, so 0x12 fails.
    EXPECT_EQ(specRecordIndex(0xFFFF0001u), 0u);
    for (std::uint32_t bad : {0x300u, 0x12u})
        EXPECT_EQ(simFaultText([&] { specRecordIndex(bad); }), "a ref: names no car sheet");

    state->hub[hub::carCount] = 14;
    EXPECT_EQ(&carCountGuard(*state, "rankCars"), state.get());
    // A negative count must be caught as well, since as an unsigned word it is far above 14.
    state->hub[hub::carCount] = static_cast<std::uint32_t>(-1);
    EXPECT_EQ(simFaultText([&] { carCountGuard(*state, "rankCars"); }),
              "rankCars: more cars than the race's arrays hold");
}

std::vector<float> arctangentTable() {
    std::vector<float> table(16384);
    // Entry i holds the arctangent of i / 16383, so the last entry is exactly that of 1, an eighth
    // of a turn.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<float>(std::atan(static_cast<double>(i) / 16383.0));
    return table;
}

TEST(TableAtan2, Cases) {
    const auto table = arctangentTable();
    // Given as bit patterns because the comparisons below are exact; a constant rounded
    // differently would fail them.
    const float halfPi = std::bit_cast<float>(0x3FC90FDBu);
    const float pi = std::bit_cast<float>(0x40490FDBu);
    EXPECT_EQ(tableAtan2(table, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(tableAtan2(table, 1.0f, 0.0f), halfPi);
    EXPECT_EQ(tableAtan2(table, -1.0f, 0.0f), -halfPi);
    EXPECT_EQ(tableAtan2(table, 0.0f, -1.0f), pi);
    EXPECT_EQ(tableAtan2(table, 0.0f, 2.0f), 0.0f);
    // The ratio 1 reads the last entry, pi/4; adding pi/2 and taking the sign of y gives -3 pi/4.
    EXPECT_EQ(tableAtan2(table, -1.0f, -1.0f), -(table[16383] + halfPi));
    // |x| > |y|, x positive: the table entry of y / x.
    EXPECT_EQ(tableAtan2(table, 1.0f, 2.0f), table[8191]);
    // |x| > |y|, x negative: pi minus it.
    EXPECT_EQ(tableAtan2(table, 1.0f, -2.0f), pi - table[8191]);
    // |x| <= |y|, x positive: pi/2 minus the entry of x / y.
    EXPECT_EQ(tableAtan2(table, 2.0f, 1.0f), halfPi - table[8191]);
    // Against the library's atan2, within the table's step.
    for (float angle = -3.1f; angle < 3.1f; angle += 0.173f) {
        const float y = std::sin(angle), x = std::cos(angle);
        EXPECT_NEAR(tableAtan2(table, y, x), std::atan2(y, x), 1e-4f) << angle;
    }
}

TEST(TableAtan2, IndexAndShortTable) {
    // 0.5 x 16383 = 8191.5 is cut to 8191, and the sign of the ratio is dropped.
    EXPECT_EQ(arctangentIndex(0.5f), 8191u);
    EXPECT_EQ(arctangentIndex(-0.5f), 8191u);
    EXPECT_EQ(arctangentIndex(3.0f), 16383u);
    // NaN and oversized ratios must be held to the last entry before the conversion, as converting
    // them to an integer is undefined in C++.
    EXPECT_EQ(arctangentIndex(NAN), 16383u);
    EXPECT_EQ(arctangentIndex(1e30f), 16383u);
    const std::vector<float> shortTable(100, 0.0f);
    EXPECT_EQ(simFaultText([&] { tableAtan2(shortTable, 1.0f, 1.0f); }),
              "the arctangent table: an index outside the table");
}

TEST(SimFault, OutOfRangeBecomesTheStepsFault) {
    const std::vector<int> empty;
    // The library's own wording after the prefix differs between implementations, so the check
    // covers just the step's name at the front.
    EXPECT_EQ(simFaultText([&] { outOfRangeAsFault("tick", [&] { (void)empty.at(3); }); }).rfind("tick: ", 0), 0u);
    EXPECT_EQ(simFaultText([&] { outOfRangeAsFault("tick", [] { throw std::out_of_range("slot 9 of 8"); }); }),
              "tick: slot 9 of 8");
    // A fault of the step itself keeps its own text; other failures pass through.
    EXPECT_EQ(simFaultText([&] { outOfRangeAsFault("tick", [] { raiseSimFault("rules", "no laps"); }); }),
              "rules: no laps");
    EXPECT_THROW(outOfRangeAsFault("tick", [] { throw std::length_error("long"); }), std::length_error);
    int runs = 0;
    outOfRangeAsFault("tick", [&] { ++runs; });
    EXPECT_EQ(runs, 1);
}

TEST(OnRingBetween, Directions) {
    // A car moves from a to b on a ring of 100 nodes. The reference node counts with the higher
    // side: forward, leaving it from 10 to 9 crosses; in reverse, arriving from 9 at 10 does.
    struct Case {
        std::int32_t reference, a, b;
        bool reverse;
        bool crossed;
    };
    // A quarter of the ring is 25 nodes. In the case that starts at 40 the car is 30 from the
    // reference, so the move does not count although 10 lies between its ends.
    const Case cases[] = {
        {10, 10, 9, false, true},                              // forward passes a node toward lower numbers
        {10, 11, 9, false, true},   {10, 9, 10, false, false}, // moving up is a backward crossing forward
        {10, 9, 10, true, true},                               // reverse passes it toward higher numbers
        {10, 10, 9, true, false},   {0, 0, 99, false, true},   // across the ring's seam
        {0, 99, 0, true, true},     {10, 40, 9, false, false}, // too far away: more than a quarter ring
        {10, 12, 11, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(onRingBetween(c.reference, c.a, c.b, c.reverse, 100), c.crossed)
            << c.reference << " " << c.a << " " << c.b << " " << c.reverse;
}

} // namespace
} // namespace varnel::sim
