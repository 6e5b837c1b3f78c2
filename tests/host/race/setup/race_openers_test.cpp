// The race openers and the race load they end in: the race switches'
// words, the pads' vibration, the refusals before anything is read, the
// synthetic disc's races as each opener loads them, and the race's material
// table.
#include "host/race/demo_races.hpp"
#include "host/race/material_table.hpp"
#include "host/race/setup/race_load.hpp"
#include "host/race/setup/race_openers.hpp"
#include "host/race/setup/race_start_words.hpp"

#include "load/disc_game.hpp"
#include "load/run_assembly.hpp"
#include "render/scene/build_scene.hpp"
#include "support/default_race_words.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/disc_race.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace varnel::host {
namespace {

// An empty result tells the caller that no switch asked for a race of its own. As soon as one is
// given, a full set of words comes back, with the default race's values where the switch says
// nothing.
TEST(RaceModeWords, TheSwitchesAskForWordsOnlyWhenGiven) {
    RaceOptions options;
    EXPECT_FALSE(commandLineRaceWords(options).has_value()) << "the designed default race";
    options.laps = 5;
    auto words = commandLineRaceWords(options);
    ASSERT_TRUE(words.has_value());
    EXPECT_EQ(words->config.mode, 0u);
    EXPECT_EQ(words->config.lapThreshold, 5u);
    // The options are reset before each switch, so that every result comes from one switch alone.
    options = {};
    options.reverse = true;
    words = commandLineRaceWords(options);
    ASSERT_TRUE(words.has_value());
    EXPECT_TRUE(words->selection.reverse);
    EXPECT_EQ(words->config.lapThreshold, 3u) << "the default race's laps";
    options = {};
    // The mode goes in as an index looked up by name. Free run turns into mode 3 and brings its
    // own car count of one, though no switch named a count.
    options.mode = *raceModeIndex("free-run");
    words = commandLineRaceWords(options);
    ASSERT_TRUE(words.has_value());
    EXPECT_EQ(words->config.mode, 3u);
    EXPECT_EQ(words->config.carCount, 1u);
}

TEST(RaceOpeners, ThePadsVibrateOnlyInARunPlayedByHand) {
    RaceOptions options;
    EXPECT_EQ(handPlayedVibration(options), 1);
    options.rumble = false;
    EXPECT_EQ(handPlayedVibration(options), 0);
    // Each pass sets one of the four switches and leaves rumble at its default, which the first
    // check shows to be on. One of them is thus enough to turn the vibration off.
    for (int which = 0; which < 4; ++which) {
        RaceOptions unwatched;
        if (which == 0) unwatched.headless = true;
        if (which == 1) unwatched.deterministic = true;
        if (which == 2) unwatched.hidden = true;
        if (which == 3) unwatched.expect = "0123456789abcdef";
        EXPECT_EQ(handPlayedVibration(unwatched), 0) << which;
    }
}

// An empty disc path stands for no disc. Every opener must answer it with the same text, so a
// caller can show one message whichever way the race was asked for.
TEST(RaceOpeners, NoDiscRefusesEveryOpenerBeforeAnythingIsRead) {
    const RaceOptions options;
    core::CounterClock clock;
    const std::string text = kNoDiscText;
    std::vector<core::Outcome<PreparedRace>> results;
    results.push_back(loadCommandLineRace(options, "", clock, {}));
    results.push_back(loadPreparedRun(test::defaultRaceWords(), options, "", clock));
    results.push_back(loadDemoRace(options, "", clock, {}, {13, 13, 13}));
    results.push_back(loadPlayerRace(test::defaultRaceWords(), 0, options, "", clock, nullptr));
    for (const auto& result : results) {
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error, text);
        // A refused outcome still carries a value, and its pointers must be null: nothing half
        // built may reach the caller.
        EXPECT_EQ(result.value.session, nullptr);
        EXPECT_EQ(result.value.drawer, nullptr);
        EXPECT_EQ(result.value.mixer, nullptr);
    }
    // The flow's data is a type of its own, so this opener cannot join the list above.
    const auto flow = loadFlow(options, "", clock, {});
    ASSERT_FALSE(flow.ok);
    EXPECT_EQ(flow.error, text);
    RaceOptions withReplay;
    // Here the disc path leads nowhere as well, and the error still begins with the replay's
    // prefix: the replay file is dealt with before the disc. Calling rfind with position 0 tests
    // for a prefix.
    withReplay.replayFile = "/no/such/replay.vrpl";
    const auto replay = loadCommandLineRace(withReplay, "/no/disc", clock, {});
    ASSERT_FALSE(replay.ok);
    EXPECT_EQ(replay.error.rfind("replay: ", 0), 0u) << replay.error;
}

// The tests below share the suite's one synthetic disc. When there is no folder for it, SetUp
// skips, and the test body does not run.
class DiscOpeners : public test::DemoDiscSuite {
protected:
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    }
    // Dereferences dir_, so it may be called only after SetUp has found the folder.
    static std::string disc() { return (dir_->path() / "disc").string(); }
};

TEST_F(DiscOpeners, TheCommandLineRaceIsTheDefaultRaceForItsTicksWithProgress) {
    // The second argument asks for the autopilot, which comes out as autopilot 1 in the session's
    // data below.
    RaceOptions options = test::discRaceOptions(disc(), true);
    options.viewPresses = {900, 1200};
    core::CounterClock clock;
    std::vector<float> progress;
    auto race = loadCommandLineRace(options, disc(), clock, [&](float x) { progress.push_back(x); });
    ASSERT_TRUE(race.ok) << race.error;
    EXPECT_EQ(race.value.setUp.tickCount, 3600u);
    EXPECT_EQ(race.value.setUp.start, defaultRaceConfig());
    EXPECT_EQ(race.value.setUp.controls, defaultControls(0)) << "no vibration in a headless run";
    EXPECT_EQ(race.value.setUp.racePresses, options.viewPresses);
    EXPECT_EQ(race.value.session->simData().autopilot, 1);
    ASSERT_NE(race.value.mixer, nullptr);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0f);
    // The value 1.0 may come only as the last report; the ones before it stay within 0.96, so the
    // progress does not look complete while work is left. The bound i + 1 < size() leaves the last
    // report out.
    for (std::size_t i = 0; i + 1 < progress.size(); ++i) EXPECT_LE(progress[i], 0.96f);
}

TEST_F(DiscOpeners, TheFlowsDataChoosesTheFirstDemoFromAFreshRotation) {
    const RaceOptions options = test::discRaceOptions(disc(), false);
    core::CounterClock clock;
    std::vector<float> progress;
    auto flow = loadFlow(options, disc(), clock, [&](float x) { progress.push_back(x); });
    ASSERT_TRUE(flow.ok) << flow.error;
    // Opening the flow's data makes a single report, at its end.
    EXPECT_EQ(progress, std::vector<float>{1.0f});
    const FlowData& data = flow.value;
    EXPECT_EQ(data.libraryRandom, defaultRaceConfig().config.libraryRandom);
    EXPECT_EQ(data.demoChosen, 1);

    // The same choice from the words the rotation starts with.
    sim::DemoRotation fresh;
    for (std::size_t i = 0; i < fresh.selector.size(); ++i)
        fresh.selector[i] = static_cast<std::int32_t>(data.screens.demoSelector[i]);
    // The seed and the selector must be in place before nextDemo, which works from the rotation it
    // is given. The flow's data has to start from the same two for the order compared below to
    // agree.
    fresh.seed = 409;
    // nextDemo also advances the rotation passed to it, so fresh.order is compared as the pick
    // left it, just as the flow's own rotation stands after one pick: position 1, counter 1.
    const sim::DemoPick first = sim::nextDemo(fresh);
    EXPECT_EQ(data.firstDemo, demoRaceSpec(first, 0, data.screens.demoCarCounts));
    EXPECT_EQ(data.demoRotation.rotation.position, 1);
    EXPECT_EQ(data.demoRotation.rotation.order, fresh.order);
    EXPECT_EQ(data.demoRotation.counter, 1);
    EXPECT_EQ(data.demoRotation.previewCarCounts, data.screens.previewCarCounts);
    // Index 3 of a spec is the car count and index 4 the seed, the same places as in the spec
    // written out in the next test.
    EXPECT_EQ(data.firstDemo[4], 186u);
    EXPECT_TRUE(data.firstDemo[3] == 10 || data.firstDemo[3] == 12) << data.firstDemo[3];
    // The music and its mixer come together or not at all, so a disc without music passes too.
    EXPECT_EQ(data.music != nullptr, data.musicMixer != nullptr);
}

TEST_F(DiscOpeners, ADemoTakesItsVolumesAndNoAutopilot) {
    // The autopilot is asked for on purpose here, to show that a demo does not take it.
    RaceOptions options = test::discRaceOptions(disc(), true);
    core::CounterClock clock;
    // Course group 2, sub 0, the demo's 12 cars, seed 7, class word 0: the rotating demo.
    const std::array<std::uint32_t, 11> demo{2, 0, 0, 12, 7, 0, 0, 0, 0, 0, 0};
    // The last argument is the three volume steps, which must arrive in the race's start words.
    // The spec holds no mode; mode 8 is put there by the loader.
    auto rotating = loadDemoRace(options, disc(), clock, demo, {12, 11, 10});
    ASSERT_TRUE(rotating.ok) << rotating.error;
    EXPECT_EQ(rotating.value.setUp.start.config.mode, 8u);
    EXPECT_EQ(rotating.value.setUp.start.volumeSteps, (std::array<std::uint8_t, 3>{12, 11, 10}));
    // Unlike the command line's race with its 3600 ticks, a demo gets no tick count.
    EXPECT_EQ(rotating.value.setUp.tickCount, 0u);
    EXPECT_EQ(rotating.value.setUp.controls, defaultControls(0)) << "both pads' vibration off";
    EXPECT_EQ(rotating.value.session->simData().autopilot, 0) << "--autodrive is for the races of kind 0";
    EXPECT_NE(rotating.value.mixer, nullptr) << "every kind gets its mixer";
}

// The races the menus choose (a hidden flow's, with --autodrive) are of kind 0.
TEST_F(DiscOpeners, AMenusRaceTakesTheAutopilot) {
    core::CounterClock clock;
    // Both settings are tried, so that the autopilot is shown to follow the switch and not to be
    // on for every race of this kind.
    for (const bool autodrive : {false, true}) {
        auto race = loadPlayerRace(test::defaultRaceWords(), 0, test::discRaceOptions(disc(), autodrive), disc(), clock,
                                   nullptr);
        ASSERT_TRUE(race.ok) << race.error;
        EXPECT_EQ(race.value.session->simData().autopilot, autodrive ? 1 : 0);
    }
}

TEST_F(DiscOpeners, EveryDemoTheRotationCanPickLoads) {
    // The disc's demo selector and car counts, as the flow's data reads them.
    const RaceOptions options = test::discRaceOptions(disc(), true);
    core::CounterClock clock;
    auto flow = loadFlow(options, disc(), clock, {});
    ASSERT_TRUE(flow.ok) << flow.error;
    // Every pick of seven rotations from a fresh one: each demo entry 0 to 6
    // with the variants its counter gives it.
    sim::DemoRotation rotation = flow.value.demoRotation.rotation;
    // The flow has already taken one pick from this rotation, so the position and the variant
    // counter are set anew. The seed and the order stay as that pick left them.
    rotation.position = 7;
    rotation.variantCounter = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> seen;
    for (int k = 0; k < 7 * 3; ++k) {
        // The pick comes before the test for repeats because it is what moves the rotation on; a
        // pair that is skipped still uses up its turn.
        const sim::DemoPick pick = sim::nextDemo(rotation);
        const std::pair<std::int32_t, std::int32_t> key{pick.entry, pick.variant};
        // Loading a race is the costly step, so each pair of entry and variant is loaded once,
        // with the k at which it first appeared.
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        const DemoRaceSpec spec = demoRaceSpec(pick, k, flow.value.screens.demoCarCounts);
        auto race = loadDemoRace(options, disc(), clock, spec, {13, 13, 13});
        // EXPECT instead of ASSERT lets the remaining picks load after a failure, so one run names
        // every demo that does not.
        EXPECT_TRUE(race.ok) << "course group " << pick.entry << " variant " << pick.variant << ": " << race.error;
    }
    // The count is of entry and variant pairs. It keeps the test from passing on a rotation that
    // gives the same few picks over and over.
    EXPECT_GE(seen.size(), 7u) << "every group 0 to 6 is picked";
}

TEST_F(DiscOpeners, TheMusicPlayersPreviewRacesLoad) {
    // The preview of the course group the flow asks first (2, the default
    // race's) at each of the music player's three choices: the demo's mode
    // with class word 1, whose class table is the group's own.
    const RaceOptions options = test::discRaceOptions(disc(), true);
    core::CounterClock clock;
    auto flow = loadFlow(options, disc(), clock, {});
    ASSERT_TRUE(flow.ok) << flow.error;
    for (std::int32_t variant = 0; variant < 3; ++variant) {
        // The spec is optional, so it is checked before it is dereferenced for the load.
        const auto spec = previewRaceSpec(2, variant, flow.value.screens.previewCarCounts);
        ASSERT_TRUE(spec.has_value()) << variant;
        auto race = loadDemoRace(options, disc(), clock, *spec, {13, 13, 13});
        ASSERT_TRUE(race.ok) << "variant " << variant << ": " << race.error;
        // Class word 1 tells a preview from the rotating demo, whose spec has 0 there, although
        // both go through loadDemoRace.
        EXPECT_EQ(race.value.setUp.start.selection.classWord, 1u);
        EXPECT_EQ(race.value.session->simData().classTableHead, 12u) << "the preview's own 12 cars";
    }
}

TEST_F(DiscOpeners, AVolumeStepBeyondTheTableFailsBeforeTheScene) {
    RaceStart start = test::defaultRaceWords();
    // The table has 16 steps, so 15 is the last valid one. Both 16 and 20 lie beyond it, and the
    // error names ramp 0: the first bad step is the one reported.
    start.volumeSteps = {16, 13, 20};
    core::CounterClock clock;
    const auto refused = loadPlayerRace(start, 1, test::discRaceOptions(disc(), false), disc(), clock, nullptr);
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "the options' volume setting of ramp 0 is 16, beyond the table of 16 steps");
    // The steps are checked before the costly part of the load, so the refused value is still
    // blank.
    EXPECT_EQ(refused.value.drawer, nullptr) << "no scene is built";
    EXPECT_EQ(refused.value.session, nullptr);
    EXPECT_EQ(refused.value.mixer, nullptr);
    EXPECT_EQ(refused.value.sceneTime, 0);
}

TEST_F(DiscOpeners, WithRayTracedLightingTheDrawerTakesTheTablesMaterialClasses) {
    RaceOptions options = test::discRaceOptions(disc(), true);
    core::CounterClock clock;
    // The same options are loaded first without lighting, so the classes found later can come only
    // from the two switches set in between.
    auto plain = loadCommandLineRace(options, disc(), clock, {});
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_TRUE(plain.value.drawer->materialClasses.empty()) << "no lighting, no classes";
    options.setGraphicsToggle(4, true);
    options.rtDebugMaterials = true;
    auto lit = loadCommandLineRace(options, disc(), clock, {});
    ASSERT_TRUE(lit.ok) << lit.error;
    ASSERT_TRUE(lit.value.materials.has_value());
    const auto& words = lit.value.materials->classWords;
    // The sizes must agree before the loop, which indexes both lists by the same number. There is
    // one class word for each picture of the scene, in the scene's order.
    ASSERT_EQ(lit.value.drawer->materialClasses.size(), words.size());
    EXPECT_EQ(words.size(), lit.value.drawer->scene.pictures.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(lit.value.drawer->materialClasses[i], words[i].materialClass) << i;
}

TEST_F(DiscOpeners, TheDiscsMaterialTableNamesItsCourseAndEveryTexture) {
    core::CounterClock clock;
    // The race and its scene are assembled by hand here, without an opener, because materialTable
    // takes the scene and the course as arguments.
    auto assembled = load::assembleRace(disc(), test::defaultRaceWords(), 0, 2, clock,
                                        load::AssembleOptions{false, false, false, {}});
    ASSERT_TRUE(assembled.ok) << assembled.error;
    const auto built = render::buildScene(assembled.value.course, 0, false, nullptr, false);
    ASSERT_TRUE(built.ok) << built.error;
    const render::Scene& scene = built.value.scene;
    const auto table = materialTable(disc(), test::defaultRaceWords(), scene, assembled.value.course);
    ASSERT_TRUE(table.ok) << table.error;
    auto game = load::openDiscGame(disc(), {});
    ASSERT_TRUE(game.ok) << game.error;
    // The expected course entry is looked up apart from the table, by group 2 and sub 0, the
    // default race's course.
    const auto course = assets::courseEntryOf(*game.value->files->release, 2, 0);
    ASSERT_TRUE(course.ok) << course.error;
    EXPECT_EQ(table.value.course, course.value);
    EXPECT_EQ(table.value.classWords.size(), scene.pictures.size());
    // The casts make the counts match %llu whatever integer type the table stores them in.
    std::printf("material table: course %llu, %zu textures (%llu course, %llu car)\n",
                static_cast<unsigned long long>(table.value.course), table.value.classWords.size(),
                static_cast<unsigned long long>(table.value.courseTextures),
                static_cast<unsigned long long>(table.value.carTextures));

    RaceStart badCourse = test::defaultRaceWords();
    // Only the group is wrong; the scene and course passed along are still the good ones. The
    // refusal therefore comes from looking up the course the words name, and its prefix says so.
    badCourse.selection.group = 40;
    const auto refused = materialTable(disc(), badCourse, scene, assembled.value.course);
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.rfind("the material table's course: ", 0), 0u) << refused.error;
    const auto noDisc =
        materialTable((dir_->path() / "nothing").string(), test::defaultRaceWords(), scene, assembled.value.course);
    EXPECT_FALSE(noDisc.ok);
}

} // namespace
} // namespace varnel::host
