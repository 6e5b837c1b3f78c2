// The cinematic's plan read and checked from the synthetic disc, a script
// the check refuses, and the plan's run as the flow's screen steps it.
#include "assets/game/game_files.hpp"
#include "support/character_builders.hpp"
#include "support/synthetic_disc.hpp"
#include "ui/cinematic/cinematic_plan.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

class PlanServices final : public ui::CinematicServices {
public:
    bool mayStart() override { return true; }
    std::uint32_t* randomState() override { return &random; }
    std::uint32_t random = 9;
};

std::unique_ptr<assets::GameFiles> planGame(test::SyntheticDisc& disc) {
    auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
    EXPECT_TRUE(game.ok) << game.error;
    return game.ok ? std::move(game.value) : nullptr;
}

TEST(CinematicPlanSource, ReadsAndChecksThePlan) {
    test::SyntheticDisc disc;
    test::character::addSyntheticCinematic(disc);
    auto game = planGame(disc);
    ASSERT_NE(game, nullptr);
    CinematicPlanSource source(*game);
    source.load();
    EXPECT_TRUE(source.ready(false));
    EXPECT_EQ(source.plan(), nullptr);
    const auto loaded = source.finishLoad();
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_NE(source.plan(), nullptr);
    EXPECT_EQ(source.plan()->script.size(), 10u);
    // The cards' pictures come with the plan, and go with it.
    const std::vector<ui::CardPicture>* cards = &source.cardPictures();
    ASSERT_FALSE(cards->empty());
    for (const ui::CardPicture& p : *cards) EXPECT_EQ(p.rgba.size(), std::size_t{4} * p.width * p.height);
    source.release();
    EXPECT_EQ(source.plan(), nullptr);
    EXPECT_TRUE(source.cardPictures().empty());
    ASSERT_TRUE(source.finishLoad().ok);
    EXPECT_EQ(&source.cardPictures(), cards);
    EXPECT_FALSE(cards->empty());
}

TEST(CinematicPlanSource, ARefusedScriptOrAMissingPackSaysWhy) {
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
        for (std::size_t k = 0; k < c.script.size(); ++k)
            disc.put16(disc.row().cinematicScriptTable + 2 * static_cast<std::uint32_t>(k), c.script[k]);
        auto game = planGame(disc);
        ASSERT_NE(game, nullptr);
        CinematicPlanSource source(*game);
        const auto loaded = source.finishLoad();
        EXPECT_FALSE(loaded.ok);
        EXPECT_EQ(loaded.error, c.error);
        EXPECT_EQ(source.plan(), nullptr);
    }
    test::SyntheticDisc bare;
    test::character::addSyntheticCinematic(bare);
    bare.setEntry(bare.row().cinematicEntry2, {0, 1, 2, 3});
    auto game = planGame(bare);
    ASSERT_NE(game, nullptr);
    CinematicPlanSource source(*game);
    const auto loaded = source.finishLoad();
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.error.rfind("the cinematic's plan: ", 0), 0u) << loaded.error;
}

TEST(CinematicPlanRun, StepsTheDiscsCinematicWithItsMusicToItsEndOrAStart) {
    test::SyntheticDisc disc;
    test::character::addSyntheticCinematic(disc);
    auto game = planGame(disc);
    ASSERT_NE(game, nullptr);
    CinematicPlanSource source(*game);
    ASSERT_TRUE(source.finishLoad().ok);
    for (const bool skip : {false, true}) {
        CinematicPlanRun run(*source.plan());
        PlanServices services;
        std::vector<std::uint8_t> music;
        std::uint32_t steps = 0, cardFrames = 0;
        const ui::CinematicFrame* last = nullptr;
        for (; steps < 2000; ++steps) {
            // A Start a second into the shots skips.
            const std::uint8_t start = skip && steps == 66 ? 1 : 0;
            const ui::CinematicFrame& f = run.tick({start, 0, 0, 0}, services);
            music.insert(music.end(), f.musicEvents.begin(), f.musicEvents.end());
            // The cards the run paints name pictures the plan holds.
            if (f.shotKind == 2 && !f.cardPrimitives.empty()) ++cardFrames;
            for (const ui::CinematicPrimitive& p : f.cardPrimitives) {
                if (p.texture == 1) {
                    ASSERT_LT(p.picture, source.cardPictures().size()) << "step " << steps;
                }
            }
            last = &f;
            if (f.done) break;
        }
        EXPECT_EQ(steps, skip ? 66u : 1206u);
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
