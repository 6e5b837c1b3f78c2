// The synthetic disc's race gives the computer drivers what they drive by:
// their constants word for word, a driving line and room on every node of
// the ring, and engines whose rpm range and shift marks let a car drive.
#include "load/race_data.hpp"
#include "sim/state/car_data.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/race_builders.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace varnel::load {
namespace {

class DriversOnTheDisc : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::writeDemoDisc(dir.path() / "disc"))
            GTEST_SKIP() << "run through ctest, which names the build folder";
        auto game = openDiscGame(dir.path() / "disc", {});
        ASSERT_TRUE(game.ok) << game.error;
        auto race = loadPadData(*game.value, test::defaultRaceWords());
        ASSERT_TRUE(race.ok) << race.error;
        data = std::move(race.value.simData);
    }

    test::TempDir dir;
    std::unique_ptr<sim::SimData> data;
};

TEST_F(DriversOnTheDisc, ConstantsReadWordForWord) {
    namespace c = sim::constants;
    const sim::RaceConstants made = test::race::ringRaceConstants();
    struct Run {
        std::size_t first, count;
    } runs[] = {{c::followTuning, 15},    {c::pedalTuning[0], 1},  {c::pedalTuning[1], 1},  {c::pedalTuning[2], 1},
                {c::pedalTuning[3], 1},   {c::swerveTuning, 2},    {c::boostTuning, 4},     {c::approachTuning, 4},
                {c::paceTuning, 4},       {c::bandFactors, 2},     {c::chaseTuning, 2},     {c::lineScale, 1},
                {c::gapReset, 1},         {c::wanderWidth, 1},     {c::effectDrawScale, 1}, {c::headingOffset, 1},
                {c::computerSideLoad, 1}, {c::motionConstants, 17}};
    for (const Run& run : runs)
        for (std::size_t w = run.first; w < run.first + run.count; ++w) EXPECT_EQ(data->constants[w], made[w]) << w;
    // The values are not the filler the other words carry.
    EXPECT_EQ(data->constantF32(c::lineScale), 1.0f / 16.0f);
    EXPECT_EQ(data->constantF32(c::followTuning + 1), 6.2831855f);
}

TEST_F(DriversOnTheDisc, EveryNodeHasADrivingLineAlongItsSegment) {
    const sim::CourseRing& course = data->course;
    const auto n = static_cast<std::size_t>(course.nodeCount());
    ASSERT_EQ(n, 160u);
    ASSERT_EQ(course.lanes.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        const sim::CourseSegment& segment = course.segments[i];
        const sim::CourseLane& lane = course.lanes[i];
        const auto& a = course.nodes[i].position;
        const auto& b = course.nodes[(i + 1) % n].position;
        const float dx = std::bit_cast<float>(b[0]) - std::bit_cast<float>(a[0]);
        const float dz = std::bit_cast<float>(b[2]) - std::bit_cast<float>(a[2]);
        const float direction = std::atan2(dz, dx);
        // The camber record: 7 units of room each side and the segment's direction.
        EXPECT_EQ(segment.values[3], 7.0f) << i;
        EXPECT_EQ(segment.values[4], 7.0f) << i;
        EXPECT_NEAR(segment.values[5], direction, 1e-3f) << i;
        EXPECT_GT(segment.values[6], 0.0f) << i;
        // The line: on the ring's middle, as long as the segment, the same room.
        EXPECT_EQ(lane.offsets, (std::array<std::int32_t, 3>{0, 0, 0})) << i;
        EXPECT_EQ(lane.values[0], segment.values[5]) << i;
        EXPECT_EQ(lane.values[1], segment.values[6]) << i;
        EXPECT_EQ(lane.values[3], 0.0f) << i;
        EXPECT_EQ(lane.values[4], 7.0f) << i;
        EXPECT_EQ(lane.values[5], 7.0f) << i;
    }
}

TEST_F(DriversOnTheDisc, EnginesIdleBelowTheirLimitAndShiftInside) {
    // The class table's 15 and the one player's; the second player's stays empty.
    for (std::size_t k = 0; k < 16; ++k) {
        const sim::EngineData e = sim::engineDataRef(*data, static_cast<std::uint32_t>(0x201 + k));
        EXPECT_LT(e.idleRpm, e.maxRpm) << k;
        EXPECT_GT(e.idleRpm, 0.0f) << k;
        for (std::size_t g = 0; g < 7; ++g) {
            EXPECT_GT(e.upshiftRpm[g], e.idleRpm) << k << " " << g;
            EXPECT_LT(e.upshiftRpm[g], e.maxRpm) << k << " " << g;
        }
        EXPECT_GT(e.upshiftRpm[7], e.idleRpm) << k;
        EXPECT_LT(e.upshiftRpm[7], e.upshiftRpm[0]) << k;
        EXPECT_GT(e.finalDrive, 0.0f) << k;
        ASSERT_GE(e.gearCount, 1) << k;
        ASSERT_LE(e.gearCount, 8) << k;
        for (std::int32_t g = 1; g < e.gearCount; ++g)
            EXPECT_LT(e.gearRatio[static_cast<std::size_t>(g)], e.gearRatio[static_cast<std::size_t>(g - 1)]) << k;
        for (float torque : e.torqueCurve) EXPECT_GT(torque, 0.0f) << k;
    }
}

} // namespace
} // namespace varnel::load
