// The loading wait, the demo, the least menus and the player's race screen
// over fakes of the demo source and the player's races, the screens'
// records from the disc's screen data, and the flow lead taking the flow
// from the title through the menus and the loading wait into the race.
#include "flow/flow_lead.hpp"
#include "flow/screen_data.hpp"

#include "flow_fakes.hpp"
#include "host/race/setup/race_start_words.hpp"
#include "replay/controls_block.hpp"
#include "sim/drivers/controller_set_up.hpp"
#include "sim/state/race_state.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace varnel::host {
namespace {

using testing::FakeDemo;
using testing::FakeRaces;
using testing::letters;

struct Ticker {
    std::uint32_t random = 5;
    std::uint64_t flowTick = 100;
    // Ticks the screen until it is done; the ticks taken (0: not within the limit).
    int until(flow::Screen& screen, std::uint8_t lastExitWord, bool start = false, int limit = 400) {
        for (int n = 1; n <= limit; ++n) {
            flow::ScreenContext context{&random, lastExitWord, flowTick++, nullptr};
            FlowTickInput input;
            input.start = start;
            if (screen.tick(input, context) == 1) return n;
        }
        return 0;
    }
};

TEST(ScreenData, TheDiscsScreenDataBecomeTheScreensRecords) {
    load::LogoData logo;
    logo.file.points = {{1, -20, 34, 3}, {0, 5, 6, 0}};
    logo.words = {31000.0f, 2.0f, 12.0f, 24.0f, {1, 2, 3, 4, 5}, 9};
    const std::vector<LogoPointRow> rows = logoPointRows(logo);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].kind, 1);
    EXPECT_EQ(rows[0].x, -20);
    EXPECT_EQ(rows[0].y, 34);
    EXPECT_EQ(rows[0].group, 3);
    const LogoConstants c = logoConstants(logo);
    EXPECT_EQ(c.pivotY, 31000.0f);
    EXPECT_EQ(c.expansion, 2.0f);
    EXPECT_EQ(c.liftStart, 12.0f);
    EXPECT_EQ(c.liftScale, 24.0f);
    EXPECT_EQ(c.letterX, (std::array<std::uint16_t, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(c.letterY, 9);

    load::TitleData title;
    for (std::size_t i = 0; i < 12; ++i) title.words.tex0[i] = 100 + i;
    title.words.delays = {0, 10, 20, 30};
    const TitleData t = titleData(title);
    EXPECT_EQ(t.sprites[0].word, 100u);
    EXPECT_EQ(t.sprites[0].cornerA, 101u);
    EXPECT_EQ(t.sprites[3].word, 109u);
    EXPECT_EQ(t.sprites[3].cornerB, 111u);
    EXPECT_EQ(t.delays, (std::array<std::int16_t, 4>{0, 10, 20, 30}));

    load::LoadingScreenData screen;
    screen.pieces[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    screen.curve[2] = {1.5f, 2.5f, 3.5f, 4.5f};
    screen.layerStep = 0.25f;
    screen.layerBase = 0.5f;
    screen.secondLayerStep = 0.75f;
    const LoadingData d = loadingData(screen);
    EXPECT_EQ(d.letters[9].u, 1);
    EXPECT_EQ(d.letters[9].pivotY, 6);
    EXPECT_EQ(d.letters[9].y, 8);
    EXPECT_EQ(d.letters[9].delay, 9);
    EXPECT_EQ(d.keys[2].scaleY, 2.5f);
    EXPECT_EQ(d.keys[2].duration, 3.5f);
    EXPECT_EQ(d.keys[2].time, 4.5f);
    EXPECT_EQ(d.scaleStep, 0.25f);
    EXPECT_EQ(d.scaleBase, 0.5f);
    EXPECT_EQ(d.echoStep, 0.75f);
}

TEST(LoadingFlowScreen, ARaceWaitShowsItsPicturesThenHoldsForTheLoad) {
    FakeDemo demo;
    FakeRaces races;
    races.loaded = false;
    std::string failure;
    LoadingFlowScreen wait(letters(), demo, &races, &failure, nullptr);
    Ticker t;
    // 180 pictures, then the blank closing frame held while the race loads.
    EXPECT_EQ(t.until(wait, 9, false, 185), 0);
    EXPECT_EQ(wait.mode(), 2);
    EXPECT_EQ(wait.frame().done, 1);
    EXPECT_EQ(wait.frame().shown, 0);
    races.loaded = true;
    EXPECT_EQ(t.until(wait, 9), 1);
    EXPECT_EQ(wait.exitWord(), 0);
    ASSERT_NE(races.stage(), nullptr) << "the race was taken";
    EXPECT_EQ(demo.choices, 0);

    // A wait loaded at once ends on its 181st tick; a failed take is the flow's failure.
    races.takeFailure = "no course";
    EXPECT_EQ(t.until(wait, 5), 181);
    EXPECT_EQ(wait.exitWord(), 8);
    EXPECT_EQ(failure, "the race cannot be loaded: no course");
}

// With the menus' refusal to hand it to, a failed take is theirs to show,
// not the flow's failure; one that ran out of memory still goes to the sink.
TEST(LoadingFlowScreen, AFailedRaceLoadIsHandedToTheMenusRefusal) {
    FakeDemo demo;
    FakeRaces races;
    races.takeFailure = "no course";
    std::string failure, refusal;
    LoadingFlowScreen wait(letters(), demo, &races, &failure, nullptr, nullptr, &refusal);
    Ticker t;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(t.until(wait, 9), 181);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(wait.exitWord(), 8);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(refusal, "the race cannot be loaded: no course");
    EXPECT_EQ(err, "varnel: the race cannot be loaded, the screen before it follows: no course\n");
}

// Problems as the windowed run's sink receives them.
struct RecordedProblems final : ProblemSink {
    void report(const std::string& text, const std::string& detail) override { reports.push_back({text, detail}); }
    std::vector<std::pair<std::string, std::string>> reports;
};

TEST(LoadingFlowScreen, ARaceLoadOutOfMemoryGoesToTheProblemSinkAndTheFlowGoesBack) {
    struct Case {
        std::int32_t kind;
        bool sink;
        const char* flowFailure; // the flow's failure text afterwards
        std::size_t reports;
    };
    const Case cases[] = {
        {core::kOutOfMemory, true, "", 1},
        // Without a sink nobody would hear of it: the flow ends with the text.
        {core::kOutOfMemory, false, "the race cannot be loaded: out of memory: 40 MiB", 0},
        {core::kPlainFailure, true, "the race cannot be loaded: out of memory: 40 MiB", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << ", sink " << c.sink);
        FakeDemo demo;
        FakeRaces races;
        races.takeFailure = "out of memory: 40 MiB";
        races.takeKind = c.kind;
        std::string failure;
        RecordedProblems problems;
        LoadingFlowScreen wait(letters(), demo, &races, &failure, nullptr, c.sink ? &problems : nullptr);
        Ticker t;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(t.until(wait, 9), 181);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(wait.exitWord(), 8) << "back to the screen before the wait";
        EXPECT_EQ(failure, c.flowFailure);
        ASSERT_EQ(problems.reports.size(), c.reports);
        if (c.reports == 0) continue;
        EXPECT_EQ(problems.reports[0].first, "The race could not be loaded because the memory ran out.");
        EXPECT_EQ(problems.reports[0].second, "out of memory: 40 MiB");
        EXPECT_EQ(err, "varnel: the race cannot be loaded, the screen before it follows: out of memory: 40 MiB\n");

        // The next visit loads again and reports nothing more.
        races.takeFailure.clear();
        EXPECT_EQ(t.until(wait, 9), 181);
        EXPECT_EQ(wait.exitWord(), 0);
        EXPECT_EQ(problems.reports.size(), 1u);
    }
}

TEST(LoadingFlowScreen, DemoWaitsSeedTheRandomStateAndStartCutsThemShort) {
    FakeDemo demo;
    std::string failure;
    LoadingFlowScreen wait(letters(), demo, nullptr, &failure, nullptr);
    Ticker t;
    t.flowTick = 1000;
    // The whole wait: 144 pictures and the closing tick; seeded on picture 78.
    EXPECT_EQ(t.until(wait, 2), 145);
    EXPECT_EQ(wait.mode(), 0);
    EXPECT_EQ(wait.exitWord(), 0);
    EXPECT_EQ(demo.taken, 1);
    EXPECT_EQ(t.random, 1000u + 77u + 28u) << "the flow tick of picture 78, plus 28";
    EXPECT_EQ(demo.words, (std::vector<std::int32_t>{static_cast<std::int32_t>(144 + t.random - 78 + 2)}));

    // Start within the first 76 pictures ends the wait with 8 and seeds nothing.
    t.random = 5;
    EXPECT_EQ(t.until(wait, 0, true), 1);
    EXPECT_EQ(wait.exitWord(), 8);
    EXPECT_EQ(t.random, 5u);
    EXPECT_EQ(demo.taken, 1);

    // A demo that does not load goes back to the title with 8.
    demo.takeFailure = "the disc is gone";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(t.until(wait, 2), 145);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "varnel: the demo cannot be loaded, the title follows: the disc is gone\n");
    EXPECT_EQ(wait.exitWord(), 8);
    EXPECT_TRUE(failure.empty());
}

TEST(LoadingFlowScreen, TheCinematicsWaitEndsOnItsNineteenthPictureWithWordThree) {
    FakeDemo demo;
    std::string failure;
    LoadingFlowScreen wait(letters(), demo, nullptr, &failure, nullptr);
    Ticker t;
    EXPECT_EQ(t.until(wait, 3), 19);
    EXPECT_EQ(wait.mode(), 1);
    EXPECT_EQ(wait.frame().done, 2);
    EXPECT_EQ(wait.exitWord(), 3);
}

// The wait starts the cinematic's load once, steps its upload once a tick,
// waits for it from the last picture on with that picture held, and hands
// it over; a failed handover goes back to the title with 8.
TEST(LoadingFlowScreen, TheCinematicsWaitLoadsItAndHoldsItsLastPictureUntilReady) {
    FakeDemo demo;
    testing::FakeCinematic cinematic;
    cinematic.readyAfter = 21;
    std::string failure;
    LoadingFlowScreen wait(letters(), demo, nullptr, &failure, &cinematic);
    Ticker t;
    EXPECT_EQ(t.until(wait, 3), 22);
    EXPECT_EQ(wait.exitWord(), 3);
    EXPECT_EQ(wait.frame().tick, 19u);
    EXPECT_EQ(wait.frame().done, 2);
    std::vector<std::string> expected{"load"};
    expected.insert(expected.end(), 18, "ready");
    expected.insert(expected.end(), 4, "ready wait");
    expected.push_back("finishLoad");
    EXPECT_EQ(cinematic.calls, expected);
    EXPECT_EQ(demo.choices, 0);

    cinematic.calls.clear();
    cinematic.asks.clear();
    cinematic.readyAfter = 0;
    cinematic.failText = "the scene pack is cut short";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(t.until(wait, 3), 19);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "varnel: the cinematic cannot be loaded, the title follows: the scene pack is cut short\n");
    EXPECT_EQ(wait.exitWord(), 8);
    EXPECT_EQ(cinematic.calls.front(), "load");
    EXPECT_EQ(cinematic.calls.back(), "finishLoad");
    EXPECT_TRUE(failure.empty());
}

TEST(DemoFlowScreen, TheDemoRunsTheGamesRandomWordAndStartEndsItWithWordOne) {
    FakeDemo demo;
    DemoFlowScreen screen(demo);
    Ticker t;
    flow::ScreenContext context{&t.random, 0, 7, nullptr};
    EXPECT_EQ(screen.tick(FlowTickInput{}, context), 0);
    EXPECT_EQ(screen.demoTicks(), 1u);
    EXPECT_EQ(t.random, demo.race->state().libraryRandom) << "taken back from the race";
    const RacePicture picture = screen.picture(LeadIn{});
    EXPECT_EQ(picture.later, &demo.race->currentFrame());
    EXPECT_EQ(picture.ownCamera, kDemoScene);
    // Start skips the demo race to its end: the showing is over with word 1
    // and the race starts over for the next one.
    const int ticks = t.until(screen, 0, true, 600);
    ASSERT_NE(ticks, 0);
    EXPECT_EQ(screen.exitWord(), 1);
    EXPECT_EQ(screen.demoTicks(), 0u);
    EXPECT_FALSE(screen.skipped());
}

TEST(MenuFlowScreen, StartFromTheTitleLeadsToTheMenusWhichChooseNoRaceYet) {
    FakeRaces races;
    const MenuParts arrived;
    MenuFlowScreen::Parts parts;
    parts.races = &races;
    parts.menus = &arrived;
    parts.quiet = true;
    MenuFlowScreen menus(parts);
    Ticker t;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(t.until(menus, 1, false, 300), 0) << "the menus go on";
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(races.starts.empty());
    EXPECT_TRUE(races.blocks.empty());
    EXPECT_EQ(menus.frameCount(), 300u);
}

// Controls with the first player's Start held down.
class HeldStart final : public RaceControls {
public:
    HeldStart() {
        ControlState held = ControlState::neutral();
        held.fields[8] = 1;
        held.fields[9] = 1;
        state = held;
    }
    const std::optional<ControlState>& controls() override { return state; }
    std::optional<ControlState> state;
};

TEST(PlayerRaceFlowScreen, StartNeverReachesTheRaceAndAMissingRaceFails) {
    FakeRaces races;
    ASSERT_TRUE(races.take().ok);
    HeldStart controls;
    std::string failure;
    testing::FakePause pause;
    PlayerRaceFlowScreen screen(races, controls, &failure, pause);
    Ticker t;
    for (int i = 0; i < 30; ++i) {
        flow::ScreenContext context{&t.random, 9, t.flowTick++, nullptr};
        ASSERT_EQ(screen.tick(FlowTickInput{}, context), 0);
    }
    EXPECT_EQ(races.stage()->ticks(), 30u);
    EXPECT_EQ(races.stage()->session().state().hub[sim::hub::paused], 0) << "Start held throughout never pauses";
    EXPECT_TRUE(failure.empty()) << failure;

    FakeRaces none;
    PlayerRaceFlowScreen lost(none, controls, &failure, pause);
    EXPECT_EQ(t.until(lost, 9), 1);
    EXPECT_EQ(lost.exitWord(), 6);
    EXPECT_EQ(failure, "the race cannot start: no race was loaded");
    EXPECT_EQ(none.abandoned, (std::vector<std::uint8_t>{6}));

    EXPECT_EQ(raceExitWord(0), 0);
    EXPECT_EQ(raceExitWord(1), 4);
    EXPECT_EQ(raceExitWord(2), 4);
    EXPECT_EQ(raceExitWord(3), 5);
    EXPECT_EQ(raceExitWord(4), 6);
}

// The demo and the player's race hand the flow's carried camera state to
// their race before its first tick, and take the race's back after every
// tick without handing the flow's in again.
TEST(RaceScreens, TheCarriedCameraGoesIntoTheRaceOnceAndComesBackAfterEveryTick) {
    const CarriedCamera given{1, 2, 3, 4, 5, 6, 7, 8};
    const CarriedCamera moved{0, 0, 0xC0, 0x3F, 0, 0, 0x20, 0xC1}; // 1.5 and -10.0
    FakeDemo demo;
    DemoFlowScreen demoScreen(demo);
    FakeRaces races;
    ASSERT_TRUE(races.take().ok);
    HeldStart controls;
    std::string failure;
    testing::FakePause pause;
    PlayerRaceFlowScreen raceScreen(races, controls, &failure, pause);
    struct Case {
        const char* name;
        flow::Screen* screen;
        RaceSession* session;
    };
    for (const Case& c :
         {Case{"demo", &demoScreen, &demo.session()}, Case{"player's race", &raceScreen, &races.stage()->session()}}) {
        SCOPED_TRACE(c.name);
        Ticker t;
        CarriedCamera carry = given;
        flow::ScreenContext first{&t.random, 9, t.flowTick++, &carry};
        ASSERT_EQ(c.screen->tick(FlowTickInput{}, first), 0);
        EXPECT_EQ(c.session->carriedCamera(), given) << "handed in before the first tick";
        EXPECT_EQ(carry, given);
        c.session->setCarriedCamera(moved);
        carry = CarriedCamera{};
        flow::ScreenContext second{&t.random, 9, t.flowTick++, &carry};
        ASSERT_EQ(c.screen->tick(FlowTickInput{}, second), 0);
        EXPECT_EQ(carry, moved) << "taken back after the tick";
        EXPECT_EQ(c.session->carriedCamera(), moved) << "not handed in again";
    }
    EXPECT_TRUE(failure.empty()) << failure;
}

} // namespace
} // namespace varnel::host
