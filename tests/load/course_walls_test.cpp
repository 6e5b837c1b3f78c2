// The synthetic disc's course as the chase camera probes it: mkdisc's ring
// has a wall along its right edge on every node, and the probe finds it
// inside the ring with the race's own look-up constants.
#include "load/race_data.hpp"
#include "sim/view/chase_camera.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>

namespace varnel::load {
namespace {

TEST(DiscCourse, TheChaseProbeFindsTheRightWallOnEveryNode) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    auto game = openDiscGame(dir.path() / "disc", {});
    ASSERT_TRUE(game.ok) << game.error;
    auto race = loadPadData(*game.value, test::defaultRaceWords());
    ASSERT_TRUE(race.ok) << race.error;
    const sim::SimData& data = *race.value.simData;
    const sim::CourseRing& course = data.course;
    ASSERT_EQ(course.nodeCount(), 160);

    const sim::ChaseStage stage{&course, data.constantF32(sim::constants::ringScale),
                                data.constantF32(sim::constants::ringTolerance),
                                data.constantF32(sim::constants::crossPointScale), data.arctangent};
    for (std::int32_t node = 0; node < course.nodeCount(); ++node) {
        SCOPED_TRACE(node);
        const auto& here = course.nodes[static_cast<std::size_t>(node)];
        const auto& next = course.nodes[static_cast<std::size_t>((node + 1) % course.nodeCount())];
        EXPECT_NE(here.edges[5][3] & 0x8000, 0);
        EXPECT_EQ(here.edges[0][3] & 0x8000, 0);
        sim::ChaseRecord record{};
        record.lateral = 0.5f;
        record.probe.startNode = node;
        for (std::size_t lane = 0; lane < 3; ++lane)
            record.probe.position[lane] =
                (std::bit_cast<float>(here.position[lane]) + std::bit_cast<float>(next.position[lane])) * 0.5f;
        record.probe.position[3] = 1.0f;
        ASSERT_TRUE(sim::chaseProbe(record, stage));
        EXPECT_EQ(record.segmentNode, node);
        EXPECT_EQ(record.stripNode, 4);
        EXPECT_EQ(record.stripNext, 4);
        // The wall stands on the inner edge, 8 units from the centre line.
        EXPECT_NEAR(record.wallRight, 8.0f, 0.25f);
    }
}

} // namespace
} // namespace varnel::load
