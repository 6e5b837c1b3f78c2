// The synthetic disc's races stepped as the headless run steps them (the
// session, the sound and the tick hashes): the default race, autodriven,
// run to its rules' end (its set-up's tick count raised to 40,000, past the
// player's last lap and the ten minutes of its time limit), and both races'
// first 600 ticks; each
// against its pins (tests/pins/race_pins.txt). And the default race to its
// end with the view button pressed all the way round, under each camera
// setting; and every race mode of the command line, the two-player race and
// the night, 600 ticks each.
#include "host/race/race_stage.hpp"
#include "support/race_ticks.hpp"

#include "core/number_text.hpp"
#include "host/race/setup/race_openers.hpp"
#include "host/race/setup/race_set_up.hpp"
#include "host/race/setup/race_start_words.hpp"
#include "host/race_modes/race_modes.hpp"
#include "support/disc_race.hpp"
#include "support/process.hpp"
#include "support/race_pins.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace varnel::host {
namespace {

test::RaceTicks run(const std::filesystem::path& disc, RaceSetUp setUp, std::uint64_t ticks) {
    auto prepared = test::prepareDiscRace(disc, std::move(setUp), true);
    EXPECT_TRUE(prepared.ok) << prepared.error;
    if (!prepared.ok) return {};
    RaceStage stage(std::move(prepared.value), false);
    const test::RaceTicks result = test::stepRace(stage, ticks);
    stage.close();
    return result;
}

TEST(RaceEnd, TheDiscRacesGiveTheirPins) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    const auto pins = test::readRacePins();
    ASSERT_FALSE(pins.empty());

    const struct {
        const char* name;
        const char* pin;
        RaceSetUp setUp;
    } races[] = {{"the default race", "default", defaultDiscRaceSetUp()},
                 {"the free run", "free", freeRunDiscRaceSetUp()}};
    for (const auto& race : races) {
        const test::RaceTicks first = run(dir.path() / "disc", race.setUp, 600);
        std::printf("%s, 600 ticks: replay hash %s, audio hash %s\n", race.name, core::hex16(first.replayHash).c_str(),
                    core::hex16(first.audioHash.value_or(0)).c_str());
        EXPECT_EQ(first.ticks, 600u) << first.text;
        EXPECT_EQ(core::hex16(first.replayHash), pins.at(std::string(race.pin) + ".600.replay"));
        EXPECT_EQ(core::hex16(first.audioHash.value_or(0)), pins.at(std::string(race.pin) + ".600.audio"));
    }

    RaceSetUp setUp = defaultDiscRaceSetUp();
    setUp.tickCount = 40000;
    const test::RaceTicks whole = run(dir.path() / "disc", std::move(setUp), 40000);
    std::printf("the default race to its end: %llu ticks, end kind %d, reason %d; replay hash %s, audio hash %s\n",
                static_cast<unsigned long long>(whole.ticks), whole.endKind, whole.endReason,
                core::hex16(whole.replayHash).c_str(), core::hex16(whole.audioHash.value_or(0)).c_str());
    EXPECT_EQ(std::to_string(whole.ticks), pins.at("default.end.ticks"));
    EXPECT_EQ(std::to_string(whole.endKind), pins.at("default.end.kind"));
    EXPECT_EQ(std::to_string(whole.endReason), pins.at("default.end.reason"));
    EXPECT_EQ(core::hex16(whole.replayHash), pins.at("default.end.replay"));
    EXPECT_EQ(core::hex16(whole.audioHash.value_or(0)), pins.at("default.end.audio"));
}

// Every view the race camera has, held at every place of every lap: the
// view button pressed every 347 ticks from the flyover's end to the race's
// end, with the view change toggling the chase view (the default), stepping
// through all four modes (the developer's camera cycle) and with the extra
// chase camera. The race ends as it ends without the presses (the view is
// no part of the race), and each setting shows its own pictures.
TEST(RaceEnd, EveryViewHoldsThroughTheWholeRace) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    const auto pins = test::readRacePins();
    ASSERT_FALSE(pins.empty());
    std::vector<std::uint64_t> presses;
    for (std::uint64_t tick = 760; tick < 40000; tick += 347) presses.push_back(tick);

    const struct {
        const char* name;
        bool cycle;
        bool extraChase;
    } cameras[] = {{"the view toggling the chase view", false, false},
                   {"the view stepping through all four modes", true, false},
                   {"the extra chase camera", false, true}};
    std::vector<std::uint64_t> viewHashes;
    for (const auto& camera : cameras) {
        SCOPED_TRACE(camera.name);
        RaceSetUp setUp = withRacePresses(defaultDiscRaceSetUp(), presses);
        setUp.tickCount = 40000;
        RaceOptions options = test::discRaceOptions(dir.path() / "disc", true);
        options.debugCameraCycle = camera.cycle;
        options.extraChaseCamera = camera.extraChase;
        core::CounterClock clock;
        auto prepared =
            prepareRace(std::move(setUp), options, (dir.path() / "disc").string(), clock, RaceKind::played, {});
        ASSERT_TRUE(prepared.ok) << prepared.error;
        RaceStage stage(std::move(prepared.value), false);
        const test::RaceTicks whole = test::stepRace(stage, 40000);
        stage.close();
        std::printf("%s: %llu ticks, end kind %d; view facts hash %s\n", camera.name,
                    static_cast<unsigned long long>(whole.ticks), whole.endKind,
                    core::hex16(whole.viewFactsHash).c_str());
        EXPECT_EQ(whole.endKind, 3) << whole.text;
        EXPECT_EQ(std::to_string(whole.ticks), pins.at("default.end.ticks"));
        viewHashes.push_back(whole.viewFactsHash);
    }
    EXPECT_NE(viewHashes[0], viewHashes[1]);
    EXPECT_NE(viewHashes[0], viewHashes[2]);
}

// Every race of the command line's --mode (and the two-player race, and
// the default race at night) loads from the synthetic disc and runs its
// first 600 ticks, autodriven, as varnel --race --headless --mode runs it:
// no refusal, no early end. Each reads its own mode's data: the cars of the
// line-up are the players' and the class records the mode's rules pick out
// of the class table the mode names (the disc's tables repeat different
// model lists), the duels and Chomper their line-up table (record 0 is 1 and
// 100), the timed oval and the 99 trial their time limit of difficulty 1
// (90 seconds), and the night its course sub. Every view of the last frame
// (both of the two-player races' split views) draws blocks of the course.
// Each race is its own: no two replay hashes agree, and the night's
// pictures differ from the day's.
TEST(RaceEnd, EveryRaceModeRunsFromTheDisc) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    const std::string disc = (dir.path() / "disc").string();

    const struct {
        const char* mode;
        std::int32_t timeOfDay;           // -1 not given
        std::vector<std::uint8_t> models; // line-up order, the players' first (menu class 0: model 0)
        std::uint32_t players;
        std::uint32_t computerCars;
        std::uint8_t timeLimit;
        bool lineUpTable;
        std::uint32_t courseSub;
    } races[] = {
        {"grand-prix", -1, {0, 4, 5, 6, 9, 14, 17, 4, 5, 6, 9, 14, 17, 4}, 1, 13, 0, false, 0},
        {"grand-prix", 2, {0, 4, 5, 6, 9, 14, 17, 4, 5, 6, 9, 14, 17, 4}, 1, 13, 0, false, 2},
        {"oval", -1, {0, 1, 3, 5, 7, 12, 16, 1, 3, 5, 7, 12, 16, 1}, 1, 13, 90, false, 1},
        {"duel", -1, {0, 2}, 1, 1, 0, true, 0},
        {"battle-royal", -1, {0, 13, 15, 17, 0}, 1, 4, 0, true, 1},
        {"time-attack", -1, {0}, 1, 0, 0, false, 0},
        {"free-run", -1, {0}, 1, 0, 0, false, 0},
        {"trial-99", -1, {0, 3, 6, 9, 12, 15, 3, 6, 9, 12, 15, 3, 6, 9}, 1, 13, 90, false, 0},
        {"chomper", -1, {0, 2, 8, 10, 11}, 1, 4, 0, true, 0},
        {"two-players", -1, {0, 0}, 2, 0, 0, false, 0},
        {"two-players-cars", -1, {0, 0, 5, 7, 11, 13}, 2, 4, 0, false, 0},
    };
    std::set<std::uint64_t> replayHashes;
    std::vector<std::uint64_t> grandPrixViews;
    for (const auto& race : races) {
        SCOPED_TRACE(std::string(race.mode) + (race.timeOfDay == 2 ? " at night" : ""));
        RaceOptions options = test::discRaceOptions(dir.path() / "disc", true);
        options.mode = raceModeIndex(race.mode);
        ASSERT_TRUE(options.mode.has_value());
        if (race.timeOfDay >= 0) options.timeOfDay = race.timeOfDay;
        core::CounterClock clock;
        auto prepared = loadCommandLineRace(options, disc, clock, {});
        ASSERT_TRUE(prepared.ok) << prepared.error;
        RaceStage stage(std::move(prepared.value), false);
        const test::RaceTicks first = test::stepRace(stage, 600);
        const sim::RaceState& state = stage.session().state();
        const sim::SimData& data = stage.session().simData();
        std::printf("%s%s, 600 ticks: replay hash %s, view facts hash %s\n", race.mode,
                    race.timeOfDay == 2 ? " at night" : "", core::hex16(first.replayHash).c_str(),
                    core::hex16(first.viewFactsHash).c_str());
        EXPECT_EQ(first.ticks, 600u) << first.text;
        EXPECT_EQ(first.endKind, 0) << first.text;
        const auto cars = static_cast<std::uint32_t>(race.models.size());
        EXPECT_EQ(state.hub[sim::hub::carCount], cars);
        EXPECT_EQ(state.hub[sim::hub::playerCount], race.players);
        EXPECT_EQ(state.hub[sim::hub::computerCount], race.computerCars);
        EXPECT_EQ(std::vector<std::uint8_t>(data.carModels.begin(), data.carModels.begin() + cars), race.models);
        EXPECT_EQ(data.timeLimit, race.timeLimit);
        EXPECT_EQ(data.lineUpTable[0], (race.lineUpTable ? sim::LineUpTableEntry{1, 100} : sim::LineUpTableEntry{}));
        EXPECT_EQ(state.hub[sim::hub::courseSub], race.courseSub);
        const sim::FrameFacts& frame = stage.session().currentFrame();
        EXPECT_EQ(frame.viewCount, race.players);
        for (std::uint8_t v = 0; v < frame.viewCount && v < frame.views.size(); ++v)
            EXPECT_GT(frame.views[v].blockCount, 0u) << "view " << int{v} << " draws no course";
        // Each player's engine sounds: at least as many voices at once as players.
        ASSERT_NE(stage.mixer(), nullptr);
        const std::string sound = stage.mixer()->runLine();
        const std::size_t upTo = sound.find("up to ");
        ASSERT_NE(upTo, std::string::npos) << sound;
        EXPECT_GE(std::stoul(sound.substr(upTo + 6)), race.players) << sound;
        EXPECT_TRUE(replayHashes.insert(first.replayHash).second) << "another race's replay hash";
        if (std::string(race.mode) == "grand-prix") grandPrixViews.push_back(first.viewFactsHash);
        stage.close();
    }
    ASSERT_EQ(grandPrixViews.size(), 2u);
    EXPECT_NE(grandPrixViews[0], grandPrixViews[1]) << "the night draws as the day";
}

// Every course the menus can choose loads from the synthetic disc and runs:
// each course group at each time of day whose course file the game reads
// (groups 0 and 2 at all three, 1 and 3 by day and evening, 4 by day and
// night, 5 in the evening and at night, 6 in the evening), forward and
// reversed, as the Grand Prix's fourteen cars.
TEST(RaceEnd, EveryCourseTheMenusCanChooseLoadsAndRuns) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    const struct {
        std::uint32_t group;
        std::vector<std::uint32_t> subs;
    } courses[] = {{0, {0, 1, 2}}, {1, {0, 1}}, {2, {0, 1, 2}}, {3, {0, 1}}, {4, {0, 2}}, {5, {1, 2}}, {6, {1}}};
    const std::array<sim::ControllerSetUp, 2> controls = defaultDiscRaceSetUp().controls;
    for (const char* mode : {"grand-prix"}) {
        const RaceModeRow& row = raceModeTable()[*raceModeIndex(mode)];
        for (const auto& course : courses) {
            for (const std::uint32_t sub : course.subs) {
                for (const bool reverse : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << mode << ", group " << course.group << " sub " << sub
                                                      << (reverse ? " reversed" : ""));
                    const RaceStart start =
                        raceStartForRow(row, CourseChoice{row.classWord, course.group, sub, reverse, 3});
                    RaceSetUp setUp = raceSetUpFrom(start, controls);
                    setUp.tickCount = 120;
                    auto prepared = test::prepareDiscRace(dir.path() / "disc", std::move(setUp), true);
                    ASSERT_TRUE(prepared.ok) << prepared.error;
                    RaceStage stage(std::move(prepared.value), false);
                    const test::RaceTicks first = test::stepRace(stage, 120);
                    EXPECT_EQ(first.ticks, 120u) << first.text;
                    EXPECT_EQ(first.endKind, 0) << first.text;
                    EXPECT_EQ(stage.session().state().hub[sim::hub::courseSub], sub);
                    stage.close();
                }
            }
        }
    }
}

} // namespace
} // namespace varnel::host
