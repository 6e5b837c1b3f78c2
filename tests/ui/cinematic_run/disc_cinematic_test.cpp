// The synthetic disc's cinematic run from its first step to its End: the
// shots in the script's order with their lengths, and what each shows (the
// card's primitives, shot 13's sparks with its posed figure, shot 2's
// flare).
#include "assets/game/game_files.hpp"
#include "support/character_builders.hpp"
#include "support/cinematic_services.hpp"
#include "support/synthetic_disc.hpp"
#include "ui/cinematic_run/cinematic_data.hpp"
#include "ui/cinematic_run/cinematic_run.hpp"
#include "ui/cinematic_run/cinematic_script.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace varnel::ui {
namespace {

struct ShotFigures {
    std::uint32_t steps = 0;
    std::uint32_t rows = 0;
    std::size_t cardPrimitives = 0; // the most in one step
    std::size_t sparks = 0;         // over the shot
    std::size_t mostSparks = 0;
    std::size_t flares = 0; // the most in one step
    std::uint32_t posedSteps = 0;
    std::size_t particles = 0;
};

TEST(DiscCinematic, RunsItsShotsInOrderToItsEnd) {
    test::SyntheticDisc disc;
    test::character::addSyntheticCinematic(disc);
    auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(game.ok) << game.error;
    const auto data = readCinematicData(*game.value);
    ASSERT_TRUE(data.ok) << data.error;
    ASSERT_TRUE(checkCinematicScript(data.value.state).ok);
    CinematicRun run;
    run.init(data.value.state);
    run.live = true;
    test::StartingCinematicServices services;
    std::vector<std::uint8_t> order;
    std::map<std::uint8_t, ShotFigures> shots;
    std::vector<std::uint8_t> music;
    std::uint32_t steps = 0;
    for (; steps < 2000; ++steps) {
        const CinematicFrame& f = run.tick({0, 0, 0, static_cast<std::uint8_t>(steps % 2 == 0 ? 8 : 0)}, services);
        music.insert(music.end(), f.musicEvents.begin(), f.musicEvents.end());
        if (f.done) break;
        if (f.phase != 1) continue;
        if (order.empty() || order.back() != f.shot) order.push_back(f.shot);
        ShotFigures& s = shots[f.shot];
        ++s.steps;
        s.rows += f.cameraRowValid ? 1 : 0;
        s.cardPrimitives = std::max(s.cardPrimitives, f.cardPrimitives.size());
        s.sparks += f.sparks.size();
        s.mostSparks = std::max(s.mostSparks, f.sparks.size());
        s.flares = std::max(s.flares, f.flares.size());
        s.posedSteps += f.figures[0].posed ? 1 : 0;
        s.particles += f.particles.size();
    }
    EXPECT_EQ(order, (std::vector<std::uint8_t>{1, 6, 13, 2}));
    EXPECT_EQ(music, (std::vector<std::uint8_t>{kMusicPrepare, kMusicStart, kMusicStop}));
    // Six steps of warm-up and start, 240 + 120 + 420 + 420 in the shots,
    // the End's step: twenty seconds at 60 steps a second.
    EXPECT_EQ(steps, 6u + 1200u);
    EXPECT_EQ(shots[1].rows, 240u);
    EXPECT_EQ(shots[6].steps, 120u);
    EXPECT_GT(shots[6].cardPrimitives, 15u);
    EXPECT_EQ(shots[13].rows, 420u);
    EXPECT_EQ(shots[13].posedSteps, 420u);
    EXPECT_GT(shots[13].sparks, 0u);
    EXPECT_EQ(shots[2].rows, 420u);
    EXPECT_EQ(shots[2].flares, 14u);
    EXPECT_EQ(shots[1].posedSteps, 0u);
    for (const auto& [shot, s] : shots)
        std::printf("shot %u: %u steps, %u rows, cards %zu primitives, sparks %zu (at most %zu a step), flares %zu, "
                    "posed figure %u steps, particle layers %zu\n",
                    shot, s.steps, s.rows, s.cardPrimitives, s.sparks, s.mostSparks, s.flares, s.posedSteps,
                    s.particles);
}

} // namespace
} // namespace varnel::ui
