// The synthetic disc's demo camera constants: mkdisc's race tables carry
// the free views' constants (camera constants 69 to 150 and 153), and the
// course view data read from the unpacked disc holds them.
#include "load/disc_game.hpp"
#include "load/race_data.hpp"
#include "sim/view/demo_camera.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>

namespace varnel::load {
namespace {

TEST(DemoCameraDisc, TheViewDataHoldsTheFreeViewsConstants) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    auto opened = openDiscGame(dir.path() / "disc", {});
    ASSERT_TRUE(opened.ok) << opened.error;
    const auto view = opened.value->viewData(test::defaultRaceWords());
    ASSERT_TRUE(view.ok) << view.error;
    const auto& c = view.value.cameraConstants.values;
    // Free view 2's run from 69, free view 3's from 97, its last word at 153.
    constexpr std::size_t freeView2 = 69;
    constexpr std::size_t freeView3 = 97;
    constexpr std::size_t placeScale = 153;
    // The views' mode words.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c[freeView2]), 5u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c[freeView3 + 2]), 6u);
    // Free view 2's turn rate and wrap, its easing divisor; free view 3's
    // edge heights, radius scale, the heading's quarter turn and its place
    // scale after the run.
    EXPECT_EQ(c[freeView2 + 1], 2.0f);
    EXPECT_EQ(c[freeView2 + 3], 3.1415927f);
    EXPECT_EQ(c[freeView2 + 23], 0.25f);
    EXPECT_EQ(c[freeView3], 0.0625f);
    EXPECT_EQ(c[freeView3 + 6], 1.5f);
    EXPECT_EQ(c[freeView3 + 21], -1.5707964f);
    EXPECT_EQ(c[freeView3 + 53], 6.2831855f);
    EXPECT_EQ(c[placeScale], 1.0f);
    for (std::size_t i = freeView2; i <= placeScale; ++i) EXPECT_FALSE(std::isnan(c[i])) << i;
}

// The demo camera over the default race's course, tables and constants from
// the disc, with the race camera's routines: three cars driven round the
// ring, every view in turn, and the orbit of free view 3 about the car.
TEST(DemoCameraDisc, TheDemoCameraShowsTheDiscsRaceInEveryView) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    auto opened = openDiscGame(dir.path() / "disc", {});
    ASSERT_TRUE(opened.ok) << opened.error;
    const auto view = opened.value->viewData(test::defaultRaceWords());
    ASSERT_TRUE(view.ok) << view.error;
    auto race = loadPadData(*opened.value, test::defaultRaceWords());
    ASSERT_TRUE(race.ok) << race.error;
    const sim::SimData& data = *race.value.simData;
    const std::int32_t nodes = data.course.nodeCount();
    ASSERT_GT(nodes, 0);

    auto state = sim::makeRaceState();
    state->hub[sim::hub::modeWord] = 8;
    state->hub[sim::hub::carCount] = 3;
    for (std::uint32_t i = 0; i < 3; ++i) state->hub[sim::hub::raceCars + i] = i + 1;
    const float k = data.constantF32(sim::constants::positionScale);
    auto place = [&](std::uint32_t car, std::int32_t node) {
        sim::CarRecord& r = state->cars[car - 1];
        const sim::CourseNode& at = data.course.nodes[static_cast<std::size_t>(node % nodes)];
        r.position = {std::bit_cast<float>(at.position[0]), std::bit_cast<float>(at.position[1]) - 1.0f,
                      std::bit_cast<float>(at.position[2]), 1.0f};
        r.scaledPosition = {k * r.position[0], k * r.position[1], k * r.position[2], k};
        r.orientation = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        r.angles = {0.0f, 0.0f, 0.0f, 1.0f};
        r.node = node % nodes;
        r.segmentFraction = 0.5f;
    };
    sim::DemoCameraState demo;
    sim::ViewCamera camera;
    for (std::uint32_t tick = 0; tick < 4 * 120; ++tick) {
        for (std::uint32_t car = 1; car <= 3; ++car) place(car, static_cast<std::int32_t>(tick / 4 + 10 * car));
        sim::DemoCameraInput input;
        input.nextView = tick % 120 == 0 && tick > 0 ? 1 : 0;
        sim::demoCamera(demo, camera, view.value, *state, data, input, tick);
        // Every view, the record views' shots of the disc among them, places
        // the camera with numbers; the views' node lies on the ring.
        for (float lane : camera.position) ASSERT_TRUE(std::isfinite(lane)) << tick;
        for (float lane : camera.viewMatrix) ASSERT_TRUE(std::isfinite(lane)) << tick;
        ASSERT_GE(demo.courseNode, 0) << tick;
        ASSERT_LT(demo.courseNode, nodes) << tick;
        ASSERT_EQ(demo.view, static_cast<std::int32_t>(tick / 120)) << tick;
        if (demo.view == 3 && demo.held == 0 && (demo.followMask & 8u) == 0) {
            // The orbit keeps near the followed car: its radius behind it,
            // moved sideways by the lanes' scale of the flyover's constants
            // (10 and 11, the disc's fillers) over the disc's driving lines,
            // 7 units either side, which puts it up to about 11 radii out.
            const sim::Vec4& car = state->cars[static_cast<std::size_t>(demo.followed)].scaledPosition;
            const float dx = (camera.position[0] - car[0]) / k;
            const float dz = (camera.position[2] - car[2]) / k;
            const float distance = std::sqrt(dx * dx + dz * dz);
            EXPECT_GT(distance, 1.0f) << tick;
            EXPECT_LT(distance, 16.0f * demo.freeView3.radius) << tick;
            EXPECT_LT(camera.position[1], car[1]) << tick;
        }
    }
}

} // namespace
} // namespace varnel::load
