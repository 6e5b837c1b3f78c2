// The cinematic's plan read and checked from the synthetic disc, a script
// the check refuses, and the plan's run as the flow's screen steps it.
#include "assets/game/game_files.hpp"
#include "support/character_builders.hpp"
#include "support/synthetic_disc.hpp"
#include "ui/cinematic/cinematic_plan.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

// Gives a run leave to start at once and a random state of its own. A test that makes a new one
// for each run starts both from the same seed, 9.
class PlanServices final : public ui::CinematicServices {
public:
    bool mayStart() override { return true; }
    // Hands out the member's address, so whatever a run writes there is still in place at its next
    // tick.
    std::uint32_t* randomState() override { return &random; }
    std::uint32_t random = 9;
};

// Returns null after adding a failure, because a fatal assertion can't be used in a function that
// returns a value; the callers stop on the null themselves.
std::unique_ptr<assets::GameFiles> planGame(test::SyntheticDisc& disc) {
    auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
    EXPECT_TRUE(game.ok) << game.error;
    return game.ok ? std::move(game.value) : nullptr;
}

TEST(CinematicPlan, ReadsAndChecksThePlanWithItsCards) {
    test::SyntheticDisc disc;
    test::character::addSyntheticCinematic(disc);
    auto game = planGame(disc);
    ASSERT_NE(game, nullptr);
    const auto plan = readCheckedPlan(*game);
    ASSERT_TRUE(plan.ok) << plan.error;
    EXPECT_EQ(plan.value.state.script.size(), 10u);
    ASSERT_FALSE(plan.value.cardPictures.empty());
    for (const ui::CardPicture& p : plan.value.cardPictures)
        EXPECT_EQ(p.rgba.size(), std::size_t{4} * p.width * p.height);
}

TEST(CinematicPlan, ARefusedScriptOrAMissingPackSaysWhy) {
    struct Case {
        std::vector<std::uint16_t> script; // empty: the disc's own, with no character pack
        const char* error;
    };
    const Case cases[] = {
        {{4, 1, 6}, "the cinematic's plan: script step 1: the script ends inside a shot"},
        {{4, 0, 5, 6}, "the cinematic's plan: script step 0: shot 0 has no case"},
        {{2, 10, 6}, "the cinematic's plan: script step 0: scene chunk 10 is past the ten"},
    };
    for (const Case& c : cases) {
        test::SyntheticDisc disc;
        test::character::addSyntheticCinematic(disc);
        // The words are 16 bits wide, so word k lies 2 * k bytes into the table. Words past the
        // case's own keep what the disc had, and the disc is made anew for each case so that no
        // patch reaches the next.
        for (std::size_t k = 0; k < c.script.size(); ++k)
            disc.put16(disc.row().cinematicScriptTable + 2 * static_cast<std::uint32_t>(k), c.script[k]);
        auto game = planGame(disc);
        ASSERT_NE(game, nullptr);
        const auto plan = readCheckedPlan(*game);
        EXPECT_FALSE(plan.ok);
        EXPECT_EQ(plan.error, c.error);
    }
    test::SyntheticDisc bare;
    test::character::addSyntheticCinematic(bare);
    bare.setEntry(bare.row().cinematicEntry2, {0, 1, 2, 3});
    auto game = planGame(bare);
    ASSERT_NE(game, nullptr);
    const auto plan = readCheckedPlan(*game);
    EXPECT_FALSE(plan.ok);
    // Compares just the start of the message, as rfind from position 0 can match nowhere else; the
    // reason after it is left open.
    EXPECT_EQ(plan.error.rfind("the cinematic's plan: ", 0), 0u) << plan.error;
}

TEST(CinematicPlanRun, StepsTheDiscsCinematicWithItsMusicToItsEndOrAStart) {
    test::SyntheticDisc disc;
    test::character::addSyntheticCinematic(disc);
    auto game = planGame(disc);
    ASSERT_NE(game, nullptr);
    const auto plan = readCheckedPlan(*game);
    ASSERT_TRUE(plan.ok) << plan.error;
    for (const bool skip : {false, true}) {
        CinematicPlanRun run(plan.value.state);
        PlanServices services;
        std::vector<std::uint8_t> music;
        std::uint32_t steps = 0, cardFrames = 0;
        // Points at the frame tick returns by reference, so it is read below while the run is
        // still in scope.
        const ui::CinematicFrame* last = nullptr;
        // The break skips the increment, so steps ends as the index of the tick that reported
        // done: 66 is the very tick that carries the Start, and 1206 means 1207 ticks. The bound
        // of 2000 stops a run that never ends.
        for (; steps < 2000; ++steps) {
            // A Start a second into the shots skips.
            const std::uint8_t start = skip && steps == 66 ? 1 : 0;
            const ui::CinematicFrame& f = run.tick({start, 0, 0, 0}, services);
            music.insert(music.end(), f.musicEvents.begin(), f.musicEvents.end());
            // The cards the run paints name pictures the plan holds.
            if (f.shotKind == 2 && !f.cardPrimitives.empty()) ++cardFrames;
            for (const ui::CinematicPrimitive& p : f.cardPrimitives) {
                if (p.texture == 1) {
                    ASSERT_LT(p.picture, plan.value.cardPictures.size()) << "step " << steps;
                }
            }
            last = &f;
            if (f.done) break;
        }
        EXPECT_EQ(steps, skip ? 66u : 1206u);
        // The events are gathered over the whole run, so this asks for each of the three once and
        // in order, in the skipped run too.
        EXPECT_EQ(music, (std::vector<std::uint8_t>{0, 1, 2}));
        ASSERT_NE(last, nullptr);
        EXPECT_TRUE(last->done);
        EXPECT_EQ(last->phase, 2);
        if (!skip) {
            EXPECT_GT(cardFrames, 0u);
        }
    }
}

} // namespace
} // namespace varnel::host
