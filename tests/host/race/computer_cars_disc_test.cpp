// The synthetic disc's default race, its first 1,200 ticks: every car leaves
// its grid slot along the road (the player's under the autopilot, the
// computer cars under their drivers), and the 13 computer cars stay on the
// road and drive forward round the ring from the course's driving lines,
// the drivers' constants and the cars' engines as the disc gives them.

#include "core/clock.hpp"
#include "host/race/setup/session_opening.hpp"
#include "load/run_assembly.hpp"
#include "sim/race/race_tick.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <numbers>

namespace varnel::host {
namespace {

// The angle brought into -pi..pi.
float wrapped(float angle) {
    return static_cast<float>(std::remainder(static_cast<double>(angle), 2.0 * std::numbers::pi));
}

// Nodes passed in the race's direction (towards lower numbers on the ring)
// since the last look, on a ring of `nodes`.
std::int32_t nodesForward(std::int32_t from, std::int32_t to, std::int32_t nodes) {
    std::int32_t d = (from - to) % nodes;
    if (d > nodes / 2) d -= nodes;
    if (d < -nodes / 2) d += nodes;
    return d;
}

TEST(DiscRaceCars, EveryCarLeavesTheGridAlongTheRoadAndTheComputerCarsLapOnTheRoad) {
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
    data.autopilot = 1; // the player's car drives itself from the start
    const sim::RaceConfig config = sessionConfig(setUp, 0, HudChoice{}, data.sound, models.value, {});

    auto state = sim::makeRaceState();
    sim::Events events;
    sim::setUpRace(*state, data, config, config.seed, events);
    ASSERT_EQ(state->hub[sim::hub::reverse], 0u);
    ASSERT_EQ(state->hub[sim::hub::computerCount], 13u);
    sim::RaceView view = sim::makeViewRecord(race.value.view, {});
    const auto nodes = static_cast<std::int32_t>(data.course.nodeCount());
    auto centre = [&](std::int32_t node) {
        const auto& p = data.course.nodes[static_cast<std::size_t>((node % nodes + nodes) % nodes)].position;
        return std::array<float, 2>{std::bit_cast<float>(p[0]), std::bit_cast<float>(p[2])};
    };
    auto computerCar = [&](std::size_t i) -> const sim::CarRecord& {
        return state->cars[state->hub[sim::hub::computerCars + i] - 1];
    };
    std::array<bool, 14> seen{};
    std::array<std::int32_t, 13> forward{};
    std::array<std::int32_t, 13> last{};
    for (std::size_t i = 0; i < 13; ++i) last[i] = computerCar(i).node;
    for (std::uint32_t tick = 0; tick < 1200; ++tick) {
        events.clear();
        sim::TickInput input{};
        input.tickWord = tick;
        ASSERT_NO_THROW(sim::tickRace(*state, data, race.value.view, view, config.controls, input, events))
            << "tick " << tick;
        // The autodriven player may finish its laps (0x20003) before the
        // ticks run out; the state then has left the race.
        if (state->endFlag != 0) {
            EXPECT_EQ(state->endReason, 0x20003) << "tick " << tick;
            break;
        }
        // The first tick each car moves along the ground at 1 unit a second
        // or more (a car settling on its springs moves only up and down):
        // the direction it moves in against the road's forward direction.
        for (std::size_t c = 0; c < 14; ++c) {
            const sim::CarRecord& car = state->cars[c];
            if (seen[c] || std::hypot(car.velocity[0], car.velocity[2]) < 1.0f) continue;
            seen[c] = true;
            const auto from = centre(car.node);
            const auto to = centre(car.node - 1);
            const float road = std::atan2(to[1] - from[1], to[0] - from[0]);
            const float moving = std::atan2(car.velocity[2], car.velocity[0]);
            EXPECT_LT(std::fabs(wrapped(moving - road)), 0.5f)
                << "car " << c + 1 << " at tick " << tick << ": moving " << moving << ", the road " << road;
        }
        for (std::size_t i = 0; i < 13; ++i) {
            const sim::CarRecord& car = computerCar(i);
            forward[i] += nodesForward(last[i], car.node, nodes);
            last[i] = car.node;
            // On the road: within the edges 8 units either side of the centre.
            ASSERT_LT(std::fabs(car.lateralOffset), 8.0f) << "computer car " << i << " at tick " << tick;
        }
    }
    for (std::size_t c = 0; c < 14; ++c) EXPECT_TRUE(seen[c]) << "car " << c + 1 << " never moved";
    // Started at tick 362 (the rules' lead-in), they have the rest to drive.
    for (std::size_t i = 0; i < 13; ++i) EXPECT_GT(forward[i], 10) << "computer car " << i;
}

} // namespace
} // namespace varnel::host
