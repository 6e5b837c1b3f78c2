/*
 * The first test looks up rows of a small reflection table by position and checks the mode and the
 * weight found there. The fixture's tests then call carReflection, which joins such a lookup with
 * the course's headings, the car's place on its segment and a few hub words. The fixture's car,
 * course, table and race state are shared by all the calls in one test, so a change stays in force
 * until it is undone.
 */
#include "sim/view/reflection_lookups.hpp"

#include "sim/events/fault.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

// Rows (0, 100, mode 2) and (100, 4000, mode 1) as one group, then a
// second group of one row.
ReflectionModes twoGroups() {
    ReflectionModes modes;
    modes.rows = {{0.0f, 100.0f, 2}, {100.0f, 4000.0f, 1}, {0.0f, 4000.0f, 3}};
    // Each entry is the index of a group's first row, where its search begins: row 0 for the first
    // group, row 2 for the second.
    modes.groupFirstRow = {0, 2};
    return modes;
}

// The weight grows with the distance v to the nearer end of the row, reaches 128 at v = 3 and
// stays there: 128 x v / 3, truncated. At 101.5, v = 1.5 gives 64. A row includes its start but
// not its end, so 100 belongs to row 1.
TEST(ReflectionRows, RowAndEdgeWeight) {
    const ReflectionModes modes = twoGroups();
    struct Case {
        float position;
        std::uint32_t mode;
        std::int32_t weight;
    };
    const Case cases[] = {
        {101.5f, 1, 64},  // row 1, v = 1.5
        {50.0f, 2, 128},  // row 0, v = 3
        {0.0f, 2, 0},     // on a start
        {100.0f, 1, 0},   // on row 1's start
        {99.0f, 2, 42},   // v = 1: 128 / 3 truncated
        {3999.5f, 1, 21}, // v = 0.5 before the end
    };
    for (const Case& c : cases) {
        const ReflectionAt at = reflectionRows(modes, 0, c.position);
        EXPECT_EQ(at.mode, c.mode) << c.position;
        EXPECT_EQ(at.weight, c.weight) << c.position;
    }
    // The search only goes forward: from row 1, position 50 is found in the
    // next group's row.
    EXPECT_EQ(reflectionRows(modes, 1, 50.0f).mode, 3u);
    // Rows 1 and 2 both end at 4000, and an end is outside its row, so no row takes this position.
    // In the next call the search starts past the last row and fails at once.
    EXPECT_EQ(simFaultText([&] { (void)reflectionRows(modes, 0, 4000.0f); }),
              "reflection 0x226298: the position 4000.000000 is past the table's last row (3 rows)");
    EXPECT_EQ(simFaultText([&] { (void)reflectionRows(modes, 3, 1.0f); }),
              "reflection 0x226298: the position 1.000000 is past the table's last row (3 rows)");
}

struct CarReflectionTest : ::testing::Test {
    ReflectionModes modes = twoGroups();
    std::unique_ptr<RaceState> state = makeRaceState();
    CourseRing course;
    CarRecord car{};

    void SetUp() override {
        course.nodes.resize(6);
        course.segments.resize(6);
        // Segment k has the heading 0.5 x k, so the car halfway from node 2 to node 3 lies between
        // 1.0 and 1.5, at 1.25.
        for (std::size_t k = 0; k < 6; ++k) course.segments[k].values[5] = 0.5f * static_cast<float>(k);
        car.node = 2;
        car.segmentFraction = 0.5f;
        car.lateralRatio = 0.25f;
    }
    CarReflection look() { return carReflection(modes, *state, course, car); }
};

TEST_F(CarReflectionTest, ModeHeadingAndWords) {
    const CarReflection r = look();
    EXPECT_EQ(r.mode, 2u);
    EXPECT_EQ(r.weight, 106); // position 2.5: v = 2.5
    EXPECT_EQ(r.heading, 0.5f * 0.5f + 1.0f);
    EXPECT_EQ(r.lateralWord, 128 + 2048);
    EXPECT_EQ(r.turnWord, 8192);
    EXPECT_EQ(r.shown, 0);

    state->hub[3] = 1; // the second group: row 2, mode 3
    EXPECT_EQ(look().mode, 3u);
    EXPECT_EQ(look().shown, 0);
    state->hub[3] = 0;
    state->hub[4] = 2;
    EXPECT_EQ(look().shown, 1);
    state->hub[4] = 0;
    // Mode 1 is shown even with hub word 4 at 0, whereas modes 2 and 3 were not.
    modes.rows[0].mode = 1;
    EXPECT_EQ(look().shown, 1);
    car.node = 5; // the last node: segment 0 follows
    car.segmentFraction = 0.0f;
    EXPECT_EQ(look().heading, 2.5f);
}

TEST_F(CarReflectionTest, HeadingsAcrossTheHalfTurn) {
    course.segments[2].values[5] = 3.0f;
    course.segments[3].values[5] = -3.0f;
    car.segmentFraction = 0.0f;
    const float twoPi = std::bit_cast<float>(0x40C90FDBu);
    // The plain difference from 3 to -3 is -6, more than half a turn, so a full turn is added and
    // the heading takes the short way of about 0.283.
    const float d = -6.0f + twoPi;
    EXPECT_FLOAT_EQ(d, 0.2831855f);
    EXPECT_EQ(look().heading, 3.0f);
    car.segmentFraction = 1.0f;
    // 3.0 + 0.2831855 is past pi: wrapped back by 2 pi.
    const float h = d * 1.0f + 3.0f;
    EXPECT_EQ(look().heading, h - twoPi);
    EXPECT_GE(look().heading, -std::bit_cast<float>(0x40490FDBu));
}

TEST_F(CarReflectionTest, TurnWords) {
    struct Case {
        std::int32_t angle;
        std::uint32_t reverse;
        std::int32_t turn;
    };
    // The angle is divided by 4, truncating toward zero, so -3 counts as 0. The quotient is
    // negated unless reverse is set and reduced to 13 bits, with 0 given as 8192. Angle 4 gives
    // -1, hence 8191, or 1 in reverse; angle -8 gives 2.
    const Case cases[] = {{0, 0, 8192},    {0, 1, 8192},  {4, 0, 8191}, {4, 1, 1},
                          {-3, 0, 8192},   {-3, 1, 8192}, {-8, 0, 2},   {4 * 8192 + 4, 0, 8191},
                          {4 * 8193, 1, 1}};
    for (const Case& c : cases) {
        car.rankKey = c.angle;
        state->hub[1] = c.reverse;
        EXPECT_EQ(look().turnWord, c.turn) << c.angle << " reverse " << c.reverse;
    }
}

TEST_F(CarReflectionTest, Refusals) {
    const std::string outside = "reflection 0x20C790: a node outside the course";
    car.node = -1;
    EXPECT_EQ(simFaultText([&] { (void)look(); }), outside);
    car.node = 6;
    EXPECT_EQ(simFaultText([&] { (void)look(); }), outside);
    car.node = 2;
    state->hub[3] = 2;
    EXPECT_EQ(simFaultText([&] { (void)look(); }), "reflection: the surface word is not one of the loaded tables'");
    // Put back to a valid group, so that the next refusal can only come from the shortened course.
    state->hub[3] = 0;
    // Two segments leave node 2 without one, although the node list still has six entries.
    course.segments.resize(2);
    EXPECT_EQ(simFaultText([&] { (void)look(); }).find("a node outside the course") != std::string::npos, true);
    course.nodes.clear();
    EXPECT_EQ(simFaultText([&] { (void)look(); }), outside);
}

} // namespace
} // namespace varnel::sim
