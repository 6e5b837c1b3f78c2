#include "flow/game_results.hpp"

#include "career/career_record.hpp"
#include "host/race/stage_fakes.hpp"
#include "menu_fakes.hpp"
#include "render/menu/menu_art_set.hpp"
#include "sim/race/race_entries.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnel::host {
namespace {

using testing::FakeMenus;
using testing::menuResult;

struct FakeRace final : ResultsRace {
    ui::menu::RaceFacts raceFacts() override {
        ++factReads;
        return facts;
    }
    bool replayAvailable() override { return available; }
    bool wonWithDeveloperKey() override { return wonWithKey; }
    void setReplayRequest(bool on) override { requests.push_back(on); }

    ui::menu::RaceFacts facts;
    bool available = false;
    bool wonWithKey = false;
    int factReads = 0;
    std::vector<bool> requests;
};

struct ResultsRaces final : PlayerRaces {
    void setControlsBlock(const ControlsBlock&) override {}
    void setVolumeSteps(std::uint16_t firstTwo, std::uint8_t third) override { steps.push_back({firstTwo, third}); }
    void start(const RaceStart&) override {}
    core::Outcome<core::Done> retire() override {
        ++retired;
        if (retireError.empty()) return core::Done{};
        return core::Outcome<core::Done>::failure(std::string(retireError));
    }
    bool ready() override { return true; }
    core::Outcome<core::Done> take() override { return core::Done{}; }
    RaceStage* stage() override { return stage_.get(); }
    void abandon(std::uint8_t) override {}

    std::unique_ptr<RaceStage> stage_; // none unless a test stages a race
    std::string retireError;
    int retired = 0;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> steps;
};

// Runs consecutive flow ticks from `first`, with the exit word the flow stored.
struct Visit {
    GameResults& results;
    std::uint64_t tick;
    std::uint8_t lastExit;
    std::uint32_t random = 0;
    std::uint8_t step() {
        flow::ScreenContext context{&random, lastExit, tick++, nullptr};
        return results.tick(FlowTickInput{}, context);
    }
};

TEST(GameResults, EachResultKindGivesItsExitAndEachReportIsPrintedOnce) {
    struct Case {
        const char* name;
        ui::menu::MenuResult result;
        bool replayAllowed, available, wonWithKey;
        const char* retireError;
        bool done;
        std::uint8_t exit;
        const char* report;
        const char* failure;
    };
    const Case cases[] = {
        {"nothing", menuResult(0), true, false, false, "", false, 0, "", ""},
        {"race chosen", menuResult(1), true, false, false, "", false, 0, "", ""},
        {"exit 1 goes on", menuResult(2, 1), true, false, false, "", false, 0, "", ""},
        {"not ported", menuResult(3, 0, 5, 9), true, false, false, "", true, 4,
         "results: the results reached a part that is not ported (state 9, reason 5); back to the menus\n", ""},
        {"retry", menuResult(2, 2), true, false, false, "", true, 5, "", ""},
        {"retry fails", menuResult(2, 2), true, false, false, "the disc is gone", true, 6, "",
         "the race cannot be retried: the disc is gone"},
        {"replay without a replay allowed", menuResult(2, 3), false, true, false, "", true, 4,
         "results: REPLAY was chosen but this race has no replay to play; back to the menus\n", ""},
        {"replay with none to play", menuResult(2, 3), true, false, false, "", true, 4,
         "results: REPLAY was chosen but this race has no replay to play; back to the menus\n", ""},
        {"replay after the developer's key", menuResult(2, 3), true, false, true, "", true, 7,
         "results: REPLAY was chosen but a race won with the developer's key has none; the results go on\n", ""},
        {"back 4", menuResult(2, 4), true, false, false, "", true, 0, "", ""},
        {"back 5", menuResult(2, 5), true, false, false, "", true, 0, "", ""},
        {"unknown code", menuResult(2, 42), true, false, false, "", false, 0,
         "results: the results ended with a code the host does not know (42); the results go on\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMenus menus({"results_dispatch"});
        ResultsRaces races;
        races.retireError = c.retireError;
        FakeRace race;
        race.wonWithKey = c.wonWithKey;
        std::string failure;
        GameResults results(menus, races, race, nullptr, &failure, c.replayAllowed, false);
        // Two visits (the second after a flow tick elsewhere), each answered the same.
        ::testing::internal::CaptureStderr();
        race.available = c.available;
        for (std::uint64_t start : {10u, 20u}) {
            menus.results = {c.result};
            Visit visit{results, start, 4};
            EXPECT_EQ(visit.step(), c.done ? 1 : 0);
            if (c.done) {
                EXPECT_EQ(results.exitWord(), c.exit);
            }
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report);
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(menus.entered, 2);
        EXPECT_EQ(menus.left, c.done ? 2 : 0);
        EXPECT_EQ(races.retired, c.result.word(1) == 2 && c.result.kind == 2 ? 2 : 0);
        EXPECT_EQ(results.scene().trace, menus.callTrace());
        EXPECT_TRUE(race.requests.empty());
    }
}

TEST(GameResults, ARaceWithAReplayShowsItFirstAndTheResultsKeepTheirFactsAfterIt) {
    FakeMenus menus;
    ResultsRaces races;
    FakeRace race;
    race.facts.words[0] = 0x30002;
    race.facts.words[1] = 11;
    race.available = true;
    std::string failure;
    GameResults results(menus, races, race, nullptr, &failure, true, false);

    Visit fromRace{results, 100, 4};
    EXPECT_EQ(fromRace.step(), 1);
    EXPECT_EQ(results.exitWord(), 7);
    EXPECT_EQ(race.requests, std::vector<bool>{false});
    EXPECT_TRUE(menus.steps.empty());
    EXPECT_EQ(results.scene().trace, nullptr);

    // Back from the replay: no second replay, the same facts.
    race.facts.words[1] = 99;
    Visit fromReplay{results, 400, 7};
    EXPECT_EQ(fromReplay.step(), 0);
    EXPECT_EQ(fromReplay.step(), 0);
    EXPECT_EQ(race.factReads, 1);
    ASSERT_EQ(menus.steps.size(), 2u);
    EXPECT_EQ(menus.steps[0].kind, "raceSide");
    EXPECT_EQ(menus.steps[0].word, 0x30002u);
    EXPECT_EQ(menus.steps[0].facts.words[0], 11u);
    EXPECT_EQ(menus.steps[0].raceSideSound, 0);
    EXPECT_EQ(menus.entered, 1);
    EXPECT_EQ(results.frames(), 2u);

    // REPLAY chosen now asks the replay for itself.
    menus.results = {menuResult(2, 3)};
    EXPECT_EQ(fromReplay.step(), 1);
    EXPECT_EQ(results.exitWord(), 7);
    EXPECT_EQ(race.requests, (std::vector<bool>{false, true}));

    // A later race's results read its facts anew.
    Visit nextRace{results, 900, 4};
    race.available = false;
    nextRace.step();
    EXPECT_EQ(race.factReads, 2);
    EXPECT_EQ(menus.steps.back().facts.words[0], 99u);
}

TEST(GameResults, RetryPassesTheCareersOptionBytesAndWithoutACareerZeros) {
    FakeMenus menus;
    ResultsRaces races;
    FakeRace race;
    std::string failure = "an earlier failure";
    races.retireError = "no";
    GameResults results(menus, races, race, nullptr, &failure, true, false);
    menus.results = {menuResult(2, 2)};
    Visit visit{results, 0, 4};
    EXPECT_EQ(visit.step(), 1);
    EXPECT_EQ(results.exitWord(), 6);
    EXPECT_EQ(failure, "an earlier failure");
    ASSERT_EQ(races.steps.size(), 1u);
    EXPECT_EQ(races.steps[0], (std::pair<std::uint16_t, std::uint8_t>{0, 0}));
    EXPECT_EQ(optionBytesFromFacts(nullptr), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST(GameResults, RaceFactsMoveToTheResultsPlaces) {
    ui::menu::RaceFacts race;
    for (std::uint32_t i = 0; i < race.words.size(); ++i) race.words[i] = 1000 + i;
    const ui::menu::RaceFacts out = resultsFacts(race);
    const std::vector<std::pair<std::size_t, std::uint32_t>> places = {
        {0, 1001},  {1, 1004},  {2, 1075},  {3, 1006},  {4, 1007},  {5, 1005},  {6, 1004},
        {7, 1002},  {8, 1003},  {9, 1008},  {72, 1071}, {73, 1074}, {74, 1073}, {75, 1076},
        {76, 1072}, {77, 1077}, {84, 1084}, {85, 0},    {86, 0},    {87, 0},
    };
    for (const auto& [at, from] : places) EXPECT_EQ(out.words[at], from) << "word " << at;
}

// The career's sound levels 0 to 14 go to the retried race one higher; a
// level past 14 (a damaged record) is held at 15, the race's highest step.
TEST(GameResults, RetryHoldsEachOptionByteAtFifteen) {
    struct Case {
        std::array<std::uint8_t, 3> levels; // career option bytes 1, 2 and 3
        std::array<std::uint8_t, 3> bytes;  // the race's steps: from bytes 2, 3 and 1
    };
    const Case cases[] = {
        {{13, 14, 15}, {15, 15, 14}},
        {{15, 13, 14}, {14, 15, 15}},
        {{14, 15, 13}, {15, 14, 15}},
        {{200, 200, 200}, {15, 15, 15}},
    };
    for (const Case& c : cases) {
        career::CareerRecord record{};
        record.optionBytes = {0, c.levels[0], c.levels[1], c.levels[2]};
        EXPECT_EQ(optionBytesFromFacts(&record), c.bytes)
            << int(c.levels[0]) << " " << int(c.levels[1]) << " " << int(c.levels[2]);
    }
}

// A tick right after the last one goes on with the visit; a tick that
// skips one, or the same tick again, is a new visit that reads the race's
// facts anew.
TEST(GameResults, OnlyTheNextTickGoesOnWithTheVisit) {
    FakeMenus menus({"results_dispatch"});
    ResultsRaces races;
    FakeRace race;
    std::string failure;
    GameResults results(menus, races, race, nullptr, &failure, true, false);
    const auto tickAt = [&](std::uint64_t tick) {
        std::uint32_t random = 0;
        flow::ScreenContext context{&random, 4, tick, nullptr};
        return results.tick(FlowTickInput{}, context);
    };
    struct Step {
        std::uint64_t tick;
        int reads, entered;
    };
    for (const Step s :
         {Step{10, 1, 1}, Step{11, 1, 1}, Step{12, 1, 1}, Step{14, 2, 2}, Step{14, 3, 3}, Step{15, 3, 3}}) {
        EXPECT_EQ(tickAt(s.tick), 0) << s.tick;
        EXPECT_EQ(race.factReads, s.reads) << s.tick;
        EXPECT_EQ(menus.entered, s.entered) << s.tick;
    }
}

// The test race's stage as the results meet it: just started, finished by
// its rules (the replay is offered), or won with the developer's key.
enum class Staged { started, finished, wonWithKey };

void putPhase(RaceStage& stage, std::uint32_t phase) {
    for (std::size_t w : {sim::hub::phase, sim::hub::askedPhase, sim::hub::lastPhase})
        stage.session().state().hub[w] = phase;
}

std::unique_ptr<RaceStage> stagedRace(Staged how) {
    std::unique_ptr<RaceStage> stage = fakes::testStage(false, false, how == Staged::wonWithKey);
    putPhase(*stage, 2); // the start: the race keeps its recording from here
    EXPECT_EQ(stage->tick(std::nullopt).kind, 0);
    putPhase(*stage, 3); // racing
    if (how == Staged::finished) {
        // The player's laps done the way the race's own finish request does
        // it (no developer's key): the rules end the race and offer its replay.
        stage->waitIdle();
        EXPECT_FALSE(sim::queryRace(stage->session().state(), stage->session().simData()).refused);
        for (int t = 0; t < 600 && stage->session().state().endFlag == 0; ++t)
            EXPECT_EQ(stage->tick(std::nullopt).kind, 0);
        EXPECT_NE(stage->session().state().endFlag, 0);
    } else if (how == Staged::wonWithKey) {
        ControlState f9 = ControlState::neutral();
        f9.fields[19] = 1;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(stage->tick(f9).kind, 0);
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(stage->wonWithF9());
    } else {
        EXPECT_EQ(stage->tick(std::nullopt).kind, 0);
    }
    return stage;
}

// The player's race as the results read it: the test race's facts (3 laps,
// 14 cars, surface 2, best sections 0x7FFFFFFF), whether its replay can be
// shown and whether F9 won it; with no stage, zero facts and neither.
TEST(StageResultsRace, ReadsTheStagedRacesFactsItsReplayAndTheDevelopersKey) {
    struct Case {
        const char* name;
        std::optional<Staged> staged;
        std::array<std::uint32_t, 4> facts; // words 1 (laps), 2 (cars), 7 (surface), 79 (best section)
        bool replay, wonWithKey;
    };
    const Case cases[] = {
        {"no stage", std::nullopt, {0, 0, 0, 0}, false, false},
        {"started", Staged::started, {3, 14, 2, 0x7FFFFFFF}, false, false},
        {"finished", Staged::finished, {3, 14, 2, 0x7FFFFFFF}, true, false},
        {"won with F9", Staged::wonWithKey, {3, 14, 2, 0x7FFFFFFF}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultsRaces races;
        if (c.staged) races.stage_ = stagedRace(*c.staged);
        StageResultsRace race(races);
        const ui::menu::RaceFacts facts = race.raceFacts();
        EXPECT_EQ((std::array<std::uint32_t, 4>{facts.words[1], facts.words[2], facts.words[7], facts.words[79]}),
                  c.facts);
        EXPECT_EQ(race.replayAvailable(), c.replay);
        EXPECT_EQ(race.wonWithDeveloperKey(), c.wonWithKey);
        EXPECT_FALSE(race.replayRequest());
        race.setReplayRequest(true);
        EXPECT_TRUE(race.replayRequest());
        if (races.stage_) races.stage_->close();
    }
}

// The results over the player's staged race: a finished race shows its
// replay first and its facts after it, REPLAY asks the stage's race for the
// replay again; a race won with F9 has none but the results go on; a race
// with no replay goes back to the menus.
TEST(GameResults, OverAStagedRaceTheReplayAndTheFactsComeFromTheRace) {
    struct Case {
        Staged staged;
        bool replayFirst;
        std::uint32_t lapCount; // the player's: past the last of 3 laps once finished
        std::uint8_t replayExit;
        const char* report;
    };
    const Case cases[] = {
        {Staged::finished, true, 4, 7, ""},
        {Staged::wonWithKey, false, 4, 7,
         "results: REPLAY was chosen but a race won with the developer's key has none; the results go on\n"},
        {Staged::started, false, 0, 4,
         "results: REPLAY was chosen but this race has no replay to play; back to the menus\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.staged));
        FakeMenus menus({"results_dispatch"});
        ResultsRaces races;
        races.stage_ = stagedRace(c.staged);
        StageResultsRace race(races);
        std::string failure;
        GameResults results(menus, races, race, nullptr, &failure, true, false);
        if (c.replayFirst) {
            Visit fromRace{results, 100, 4};
            EXPECT_EQ(fromRace.step(), 1);
            EXPECT_EQ(results.exitWord(), 7);
            EXPECT_FALSE(race.replayRequest());
            EXPECT_TRUE(menus.steps.empty());
        }
        // From the race, or back from its replay.
        Visit visit{results, c.replayFirst ? 400u : 100u, static_cast<std::uint8_t>(c.replayFirst ? 7 : 4)};
        EXPECT_EQ(visit.step(), 0);
        ASSERT_EQ(menus.steps.size(), 1u);
        // Mode 0; the results' words 0, 2 and 7 are the race's laps (3), the
        // player's lap count and its cars (14); the best sections stay at 79.
        EXPECT_EQ(menus.steps[0].word, 0u);
        EXPECT_EQ(menus.steps[0].facts.words[0], 3u);
        EXPECT_EQ(menus.steps[0].facts.words[2], c.lapCount);
        EXPECT_EQ(menus.steps[0].facts.words[7], 14u);
        EXPECT_EQ(menus.steps[0].facts.words[79], 0x7FFFFFFFu);

        menus.results = {menuResult(2, 3)};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(visit.step(), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report);
        EXPECT_EQ(results.exitWord(), c.replayExit);
        EXPECT_EQ(race.replayRequest(), c.staged == Staged::finished);
        EXPECT_EQ(failure, "");
        races.stage_->close();
    }
}

// With the menus' art set every frame of the results builds the screen's
// layer under the results' key, 0xFF0026 (the art's carry is the last
// frame's, so it names the key from the second frame on).
TEST(GameResults, EachFrameBuildsTheResultsLayerInTheArtSet) {
    FakeMenus menus({"results_dispatch"});
    ResultsRaces races;
    FakeRace race;
    std::string failure;
    MenuArtSet art(nullptr, nullptr);
    GameResults results(menus, races, race, &art, &failure, true, false);
    Visit visit{results, 10, 4};
    EXPECT_EQ(visit.step(), 0);
    EXPECT_EQ(art.carry().screenKey, 0u);
    EXPECT_EQ(visit.step(), 0);
    EXPECT_EQ(art.carry().screenKey, 0xFF0026u);
    EXPECT_EQ(results.scene().art, &art);
}

TEST(LateResults, BeforeTheMenusItIsDoneAtOnceWithAnEmptyLoadingPicture) {
    LateResults late;
    std::uint32_t random = 0;
    flow::ScreenContext context{&random, 4, 0, nullptr};
    EXPECT_EQ(late.tick(FlowTickInput{}, context), 1);
    EXPECT_EQ(late.exitWord(), 0);
    const LeadIn leadIn;
    const ScreenPicture empty = late.picture(leadIn);
    EXPECT_EQ(empty.variant, flow::kLoadingPicture);
    EXPECT_EQ(static_cast<const view::LoadingFrame*>(empty.picture)->layers.size(), 0u);

    FakeMenus menus;
    ResultsRaces races;
    FakeRace race;
    std::string failure;
    GameResults results(menus, races, race, nullptr, &failure, true, false);
    late.attach(&results);
    menus.results = {menuResult(2, 4)};
    EXPECT_EQ(late.tick(FlowTickInput{}, context), 1);
    EXPECT_EQ(late.exitWord(), 0);
    EXPECT_EQ(late.picture(leadIn).variant, flow::kMenuScenePicture);
    EXPECT_EQ(late.picture(leadIn).picture, &results.scene());
}

} // namespace
} // namespace varnel::host
