// The synthetic disc's default race: its computer cars drive round the ring
// from the course's driving lines, the drivers' constants and the cars'
// engines as the disc gives them.

#include "core/clock.hpp"
#include "host/race/session_inputs.hpp"
#include "load/run_assembly.hpp"
#include "sim/race_tick.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace varnel::host {
namespace {

// Nodes passed in the race's direction (towards lower numbers on the ring)
// since the last look, on a ring of `nodes`.
std::int32_t nodesForward(std::int32_t from, std::int32_t to, std::int32_t nodes) {
    std::int32_t d = (from - to) % nodes;
    if (d > nodes / 2) d -= nodes;
    if (d < -nodes / 2) d += nodes;
    return d;
}

TEST(ComputerCarsOnTheDisc, ThirteenCarsDriveForwardRoundTheRingAfterTheStart) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    RaceSetUp setUp = newRaceSetUp();
    setUp.start = test::defaultRaceWords();
    setUp.start.config.carCount = 14;
    core::CounterClock clock;
    auto race = load::assembleRace(dir.path() / "disc", setUp.start, 0, 2, clock,
                                   load::AssembleOptions{false, false, true, {}});
    ASSERT_TRUE(race.ok) << race.error;
    auto models = load::carModelFacts(race.value.lineUp);
    ASSERT_TRUE(models.ok) << models.error;
    sim::SimData& data = *race.value.sim;
    const sim::RaceConfig config = sessionConfig(setUp, 0, HudChoice{}, data.sound, models.value, {});

    auto state = sim::makeRaceState();
    sim::Events events;
    sim::setUpRace(*state, data, config, config.seed, events);
    ASSERT_EQ(state->hub[sim::hub::computerCount], 13u);
    sim::RaceView view = sim::makeViewRecord(race.value.view, {});
    const std::int32_t nodes = data.course.nodeCount();
    std::array<std::int32_t, 13> forward{};
    std::array<std::int32_t, 13> last{};
    auto computerCar = [&](std::size_t i) -> const sim::CarRecord& {
        return state->cars[state->hub[sim::hub::computerCars + i] - 1];
    };
    for (std::size_t i = 0; i < 13; ++i) last[i] = computerCar(i).node;
    for (std::uint32_t tick = 0; tick < 1200; ++tick) {
        events.clear();
        sim::TickInput input{};
        input.tickWord = tick;
        ASSERT_NO_THROW(sim::tickRace(*state, data, race.value.view, view, config.controls, input, events))
            << "tick " << tick;
        for (std::size_t i = 0; i < 13; ++i) {
            const sim::CarRecord& car = computerCar(i);
            forward[i] += nodesForward(last[i], car.node, nodes);
            last[i] = car.node;
            // On the road: within the edges 8 units either side of the centre.
            ASSERT_LT(std::fabs(car.lateralOffset), 8.0f) << "computer car " << i << " at tick " << tick;
        }
    }
    // Started at tick 420 (the rules' lead-in), they have 780 ticks to drive.
    for (std::size_t i = 0; i < 13; ++i) EXPECT_GT(forward[i], 10) << "computer car " << i;
}

} // namespace
} // namespace varnel::host
