// The flow lead built from a run's parts: its lead-in steps the logo into
// the title, start leaves the title, a flow without menus or a race screen
// rests at the race, and the race screens' controls are the lead-in's.
#include "flow/flow_lead.hpp"

#include "flow_fakes.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

LogoConstants constants() {
    LogoConstants c;
    c.pivotY = 31000.0f;
    c.expansion = 2.0f;
    c.liftStart = 12.0f;
    c.liftScale = 24.0f;
    c.letterX = {100, 140, 180, 220, 260};
    c.letterY = 200;
    return c;
}

struct Parts {
    std::vector<LogoPointRow> points{{1, 100, 50, 2}};
    LogoConstants logoConstants = constants();
    TitleData title;
    FlowParts flow() {
        FlowParts p;
        p.logoPoints = &points;
        p.logoConstants = &logoConstants;
        p.title = &title;
        p.randomSeed = 0x1234u;
        return p;
    }
};

// Ticks the lead-in until the flow's kind changes; the flow ticks then.
std::uint64_t tickUntilNot(FlowLead& lead, ScreenKind kind, std::uint64_t limit) {
    while (lead.flow.kind == kind && lead.flow.tickCount < limit) lead.leadIn.tick(std::nullopt);
    return lead.flow.tickCount;
}

TEST(FlowLead, LogoThenTitleThenStartRestsAtTheRaceWithoutMenus) {
    Parts parts;
    FlowParts flow = parts.flow();
    flow.pressStartAt = 400;
    FlowLead lead(flow);
    EXPECT_EQ(lead.flow.kind, ScreenKind::logo);
    EXPECT_EQ(lead.flow.randomState, 0x1234u);
    EXPECT_EQ(lead.leadIn.flow, &lead.flow);
    EXPECT_EQ(lead.leadIn.screenPictures[0], &lead.logo);
    EXPECT_EQ(lead.leadIn.screenPictures[1], &lead.title);
    EXPECT_EQ(lead.leadIn.stopText, &lead.flowError);
    EXPECT_FALSE(lead.leadIn.ownSound[0]) << "no screen sound was given";

    EXPECT_EQ(tickUntilNot(lead, ScreenKind::logo, 2000), 333u) << "the logo ends on its tick 333";
    EXPECT_EQ(lead.flow.kind, ScreenKind::title);
    // Start presses itself from flow tick 400; the title leaves 32 ticks later.
    const std::uint64_t left = tickUntilNot(lead, ScreenKind::title, 3000);
    EXPECT_EQ(lead.flow.kind, ScreenKind::race);
    EXPECT_EQ(lead.flow.lastExitWord, 1);
    EXPECT_EQ(left, 400u + 32u);
    // Without menus start goes straight to the race, which has no screen
    // here: the flow rests and nothing moves.
    lead.leadIn.tick(std::nullopt);
    EXPECT_EQ(lead.flow.tickCount, left);
    EXPECT_EQ(lead.flow.kind, ScreenKind::race);
    EXPECT_TRUE(lead.flowError.empty()) << lead.flowError;
}

TEST(FlowLead, TheRaceScreensReadTheLeadInsControls) {
    Parts parts;
    FlowLead lead(parts.flow());
    RaceControls& controls = lead.controls;
    EXPECT_EQ(&controls.controls(), &lead.leadIn.controls());
    ControlState live = ControlState::neutral();
    live.fields[8] = 1;
    lead.leadIn.tick(live);
    ASSERT_TRUE(controls.controls().has_value());
    EXPECT_EQ(*controls.controls(), live);
}

// Every screen a run with a demo, the player's races and the menus has:
// start from the title goes through the menus' wait into the menus; a race
// the player's races start goes through the loading wait into the race.
struct WholeFlow {
    Parts parts;
    testing::FakeDemo demo;
    testing::FakeRaces races;
    // The menus' loader over a load that gives at once a setup of two art
    // sets, three colours and a record.
    MenuLoader menus{RaceOptions{},
                     "",
                     "",
                     nullptr,
                     {},
                     [](const RaceOptions&, const std::string&, const std::string&, std::stop_token) {
                         auto setup = std::make_unique<MenuSetup>();
                         setup->assets = std::make_unique<MenuAssets>();
                         setup->assets->art = std::make_unique<MenuArtSet>(nullptr, nullptr);
                         setup->assets->pauseArt = std::make_unique<MenuArtSet>(nullptr, nullptr);
                         setup->assets->pictures.colours = {7, 8, 9};
                         setup->record.difficulty = 2;
                         return core::Outcome<std::unique_ptr<MenuSetup>>(std::move(setup));
                     }};
    std::int32_t musicWord = -1;
    // The menus are there before the flow first asks, so that its ticks do
    // not hang on the worker's timing.
    WholeFlow() { EXPECT_TRUE(menus.wait().ok); }
    FlowParts flow(std::optional<std::uint64_t> pressStartAt) {
        FlowParts p = parts.flow();
        p.pressStartAt = pressStartAt;
        p.loadingWords = testing::letters();
        p.demo = &demo;
        p.playerRaces = &races;
        p.musicWord = &musicWord;
        p.menus = &menus;
        p.pollMenus = true;
        p.quiet = true;
        return p;
    }
};

// What the menus' race request does once the menus start a race: the race
// starts in the player's races and the menus leave with word 9.
void raceFromTheMenus(FlowLead& lead, WholeFlow& whole) {
    whole.races.start(defaultRaceConfig());
    lead.flow.kind = ScreenKind::loadingWait;
    lead.flow.lastExitWord = 9;
}

TEST(FlowLead, StartGoesThroughTheMenusAndTheLoadingWaitIntoTheRace) {
    WholeFlow whole;
    FlowLead lead(whole.flow(400));
    for (const ScreenKind kind : {ScreenKind::loadingWait, ScreenKind::demo, ScreenKind::results, ScreenKind::race,
                                  ScreenKind::replay, ScreenKind::menus, ScreenKind::ending, ScreenKind::musicPlayer})
        EXPECT_TRUE(lead.flow.has(kind)) << flow::summaryName(kind);
    EXPECT_FALSE(lead.flow.has(ScreenKind::cinematic));
    EXPECT_EQ(lead.leadIn.racePictures[static_cast<std::size_t>(ScreenKind::race)], &lead.raceSide->race);
    EXPECT_TRUE(lead.leadIn.ownSound[static_cast<std::size_t>(ScreenKind::demo)]);

    EXPECT_EQ(tickUntilNot(lead, ScreenKind::logo, 2000), 333u);
    EXPECT_EQ(tickUntilNot(lead, ScreenKind::title, 3000), 432u);
    ASSERT_EQ(lead.flow.kind, ScreenKind::menus);
    // The menus' wait of 92 pictures and 2 more, then the menus run a frame
    // a tick and stay.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(tickUntilNot(lead, ScreenKind::menus, 1000), 1000u);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(lead.flow.kind, ScreenKind::menus);
    ASSERT_NE(lead.menuScreen, nullptr);
    EXPECT_EQ(lead.menuScreen->frameCount(), 1000u - 432u - 94u);
    EXPECT_TRUE(whole.races.starts.empty()) << "the menus choose no race yet";
    ASSERT_NE(lead.menuScreen, nullptr);
    EXPECT_EQ(lead.menuScreen->menus(), whole.menus.poll().value) << "the menus' screen holds the arrived parts";
    ASSERT_NE(lead.raceSide->gameResults, nullptr) << "the menus' arrival attached the results";
    EXPECT_EQ(lead.raceSide->results.attached(), lead.raceSide->gameResults.get());
    EXPECT_EQ(lead.raceSide->pause.attached(), lead.raceSide->gamePause.get());
    // The pause draws with the pause's art set, the colours and the record the menus' load handed over.
    const MenuParts& arrived = *whole.menus.poll().value;
    ASSERT_NE(arrived.pauseArt, nullptr);
    EXPECT_NE(arrived.art, arrived.pauseArt);
    EXPECT_EQ(lead.menuScreen->artSet(), arrived.art);
    const GamePause::Parts& pause = lead.raceSide->gamePause->parts();
    EXPECT_EQ(pause.art, arrived.pauseArt);
    EXPECT_EQ(pause.colourWords, (std::vector<std::uint32_t>{7, 8, 9}));
    ASSERT_NE(pause.career, nullptr);
    EXPECT_EQ(pause.career->difficulty, 2);
    raceFromTheMenus(lead, whole);
    ASSERT_EQ(whole.races.starts.size(), 1u);
    // The race's wait: 180 pictures and its closing tick.
    EXPECT_EQ(tickUntilNot(lead, ScreenKind::loadingWait, 3000), 1000u + 181u);
    ASSERT_EQ(lead.flow.kind, ScreenKind::race);
    for (int i = 0; i < 20; ++i) lead.leadIn.tick(ControlState::neutral());
    EXPECT_EQ(lead.flow.kind, ScreenKind::race);
    EXPECT_EQ(whole.races.stage()->ticks(), 20u);
    EXPECT_EQ(lead.leadIn.raceTicks(), 20u);
    EXPECT_TRUE(lead.flowError.empty()) << lead.flowError;
    EXPECT_EQ(whole.demo.choices, 0) << "no demo was asked for";
}

// The problems the run's sink is given.
// A cinematic of `length` ticks that a start press skips, with the music
// events of the game's: prepared and started on its first tick, stopped on
// its last.
class SkippableCinematicRun final : public CinematicRun {
public:
    SkippableCinematicRun(int length, int& made) : length_(length) { ++made; }
    const ui::CinematicFrame& tick(const std::array<std::uint8_t, 4>& pads, ui::CinematicServices&) override {
        ++ticks_;
        frame_.musicEvents.clear();
        if (ticks_ == 1) frame_.musicEvents = {0, 1};
        const bool last = ticks_ == length_ || pads[0] != 0;
        if (last) frame_.musicEvents.push_back(2);
        frame_.done = last;
        return frame_;
    }

private:
    int length_;
    int ticks_ = 0;
    ui::CinematicFrame frame_;
};

struct HeardMusic final : CinematicStreamSink {
    void play(std::uint8_t event) override { events.push_back(event); }
    std::vector<std::uint8_t> events;
};

// A flow with a cinematic of 100 ticks after the logo.
struct CinematicFlow {
    Parts parts;
    testing::FakeCinematic source;
    HeardMusic music;
    int made = 0;
    CinematicFlow() { source.readyAfter = 0; }
    FlowParts flow() {
        FlowParts p = parts.flow();
        p.cinematicSource = &source;
        p.cinematicRun = [this] { return std::make_unique<SkippableCinematicRun>(100, made); };
        p.cinematicMusic = &music;
        return p;
    }
};

TEST(FlowLead, TheCinematicPlaysBetweenTheLogoAndTheTitleWithItsMusic) {
    CinematicFlow c;
    FlowLead lead(c.flow());
    ASSERT_NE(lead.cinematic, nullptr);
    EXPECT_TRUE(lead.flow.has(ScreenKind::cinematic));
    EXPECT_EQ(lead.leadIn.screenPictures[static_cast<std::size_t>(ScreenKind::cinematic)], lead.cinematic.get());
    EXPECT_FALSE(lead.leadIn.ownSound[static_cast<std::size_t>(ScreenKind::cinematic)])
        << "the cinematic's music mixes on the flow's tick";

    EXPECT_EQ(tickUntilNot(lead, ScreenKind::logo, 2000), 333u);
    EXPECT_EQ(c.source.finished, 1) << "the logo's end takes the cinematic's load";
    ASSERT_EQ(lead.flow.kind, ScreenKind::cinematic);
    EXPECT_TRUE(c.music.events.empty());
    EXPECT_EQ(tickUntilNot(lead, ScreenKind::cinematic, 2000), 333u + 100u);
    EXPECT_EQ(lead.flow.kind, ScreenKind::title);
    EXPECT_EQ(c.made, 1);
    EXPECT_EQ(c.music.events, (std::vector<std::uint8_t>{0, 1, 2}));
    EXPECT_TRUE(lead.flowError.empty()) << lead.flowError;
}

// Start held from inside the cinematic skips it on that tick; the title
// sees the press again only after a tick without it, as a second start.
TEST(FlowLead, AStartInTheCinematicSkipsToTheTitle) {
    CinematicFlow c;
    FlowParts flow = c.flow();
    flow.pressStartAt = 350;
    FlowLead lead(flow);
    EXPECT_EQ(tickUntilNot(lead, ScreenKind::logo, 2000), 333u);
    EXPECT_EQ(tickUntilNot(lead, ScreenKind::cinematic, 2000), 351u);
    ASSERT_EQ(lead.flow.kind, ScreenKind::title);
    EXPECT_EQ(c.music.events, (std::vector<std::uint8_t>{0, 1, 2}));
    // Released on flow tick 351, pressed again from 352; the title's opening
    // wait takes its first eight ticks, so the press counts from flow tick
    // 359 and the title leaves 32 ticks later.
    EXPECT_EQ(tickUntilNot(lead, ScreenKind::title, 3000), 359u + 32u);
    EXPECT_EQ(lead.flow.lastExitWord, 1);
}

// A cinematic whose load fails is reported, and the title follows the logo:
// the flow goes on.
TEST(FlowLead, ACinematicThatCannotBeLoadedGoesFromTheLogoToTheTitle) {
    CinematicFlow c;
    c.source.failText = "the cinematic's plan: script step 1: the script ends inside a shot";
    FlowLead lead(c.flow());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(tickUntilNot(lead, ScreenKind::logo, 2000), 333u);
    const std::string line = "varnel: the cinematic cannot be loaded, the title follows: the cinematic's plan: "
                             "script step 1: the script ends inside a shot";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), line + "\n");
    EXPECT_EQ(lead.flow.kind, ScreenKind::title);
    EXPECT_EQ(lead.logo.refusal(), line);
    for (int i = 0; i < 200; ++i) lead.leadIn.tick(std::nullopt);
    EXPECT_EQ(lead.flow.kind, ScreenKind::title);
    EXPECT_EQ(c.made, 0) << "no run of a cinematic that was not loaded";
    EXPECT_TRUE(c.music.events.empty());
    EXPECT_TRUE(lead.flowError.empty()) << lead.flowError;
}

// Without a maker of its runs the source alone makes no cinematic screen.
TEST(FlowLead, ASourceWithoutRunsMakesNoCinematic) {
    CinematicFlow c;
    FlowParts flow = c.flow();
    flow.cinematicRun = nullptr;
    FlowLead lead(flow);
    EXPECT_EQ(lead.cinematic, nullptr);
    EXPECT_FALSE(lead.flow.has(ScreenKind::cinematic));
    EXPECT_EQ(tickUntilNot(lead, ScreenKind::logo, 2000), 333u);
    EXPECT_EQ(lead.flow.kind, ScreenKind::title);
    EXPECT_EQ(c.source.finished, 0);
}

struct SinkOfProblems final : ProblemSink {
    void report(const std::string& text, const std::string&) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

TEST(FlowLead, ARaceThatRanOutOfMemoryGoesToTheRunsSinkAndTheFlowBackToTheMenus) {
    WholeFlow whole;
    whole.races.takeFailure = "out of memory: the race's pictures";
    whole.races.takeKind = core::kOutOfMemory;
    SinkOfProblems problems;
    FlowParts parts = whole.flow(400);
    parts.problems = &problems;
    FlowLead lead(parts);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    tickUntilNot(lead, ScreenKind::logo, 2000);
    tickUntilNot(lead, ScreenKind::title, 3000);
    tickUntilNot(lead, ScreenKind::menus, 700);
    raceFromTheMenus(lead, whole);
    tickUntilNot(lead, ScreenKind::loadingWait, 3000);
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lead.flow.kind, ScreenKind::menus) << "the screen before the wait";
    EXPECT_EQ(lead.flow.lastExitWord, 8);
    EXPECT_EQ(problems.texts, std::vector<std::string>{"The race could not be loaded because the memory ran out."});
    EXPECT_TRUE(lead.flowError.empty()) << lead.flowError;
    EXPECT_NE(err.find("varnel: the race cannot be loaded, the screen before it follows: out of memory: the race's "
                       "pictures\n"),
              std::string::npos)
        << err;
}

// A race the menus chose whose load fails for any other reason, from the
// menus or from a retry, is the menus' to refuse: the flow goes back to
// them, they show why as a race not available and the run goes on.
TEST(FlowLead, ARaceThatCannotBeLoadedIsRefusedByTheMenusAndTheRunGoesOn) {
    for (const std::uint8_t askedBy : {std::uint8_t{9}, std::uint8_t{5}}) {
        SCOPED_TRACE(::testing::Message() << "the wait entered after exit word " << int{askedBy});
        WholeFlow whole;
        whole.races.takeFailure = "the view's data: scenery data: no table";
        FlowLead lead(whole.flow(400));
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        tickUntilNot(lead, ScreenKind::logo, 2000);
        tickUntilNot(lead, ScreenKind::title, 3000);
        tickUntilNot(lead, ScreenKind::menus, 700);
        raceFromTheMenus(lead, whole);
        lead.flow.lastExitWord = askedBy;
        tickUntilNot(lead, ScreenKind::loadingWait, 3000);
        ASSERT_EQ(lead.flow.kind, ScreenKind::menus);
        EXPECT_EQ(lead.flow.lastExitWord, 8);
        EXPECT_EQ(lead.raceRefusal, "the race cannot be loaded: the view's data: scenery data: no table");
        lead.leadIn.tick(std::nullopt);
        ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(lead.flowError.empty()) << lead.flowError;
        EXPECT_TRUE(lead.raceRefusal.empty()) << "shown once";
        ASSERT_NE(lead.menuScreen, nullptr);
        EXPECT_EQ(lead.menuScreen->notPortedText(),
                  "RACE NOT AVAILABLE: the race cannot be loaded: the view's data: scenery data: no table");
        EXPECT_EQ(lead.flow.kind, ScreenKind::menus);
        EXPECT_NE(err.find("varnel: the race cannot be loaded, the screen before it follows: the view's data: "
                           "scenery data: no table\n"),
                  std::string::npos)
            << err;
    }
}

TEST(FlowLead, TheTitlesTimeOutShowsTheDemoAndStartInTheDemoGoesBackToTheTitle) {
    WholeFlow whole;
    FlowLead lead(whole.flow(std::nullopt));
    tickUntilNot(lead, ScreenKind::logo, 2000);
    tickUntilNot(lead, ScreenKind::title, 3000);
    ASSERT_EQ(lead.flow.kind, ScreenKind::loadingWait);
    EXPECT_EQ(lead.flow.lastExitWord, 2);
    const std::uint64_t waitFrom = lead.flow.tickCount;
    EXPECT_EQ(tickUntilNot(lead, ScreenKind::loadingWait, 4000), waitFrom + 145u);
    ASSERT_EQ(lead.flow.kind, ScreenKind::demo);
    EXPECT_EQ(whole.demo.taken, 1);
    for (int i = 0; i < 10; ++i) lead.leadIn.tick(ControlState::neutral());
    EXPECT_EQ(lead.flow.kind, ScreenKind::demo);
    ControlState start = ControlState::neutral();
    start.fields[8] = 1;
    for (int i = 0; i < 600 && lead.flow.kind == ScreenKind::demo; ++i) lead.leadIn.tick(start);
    EXPECT_EQ(lead.flow.kind, ScreenKind::title);
    EXPECT_TRUE(lead.flow.holdStart()) << "the press that ended the demo is let go before the title sees one";
    EXPECT_EQ(lead.leadIn.raceTicks(), 0u);
}

// The settings menu's extra chase camera: a flow being recorded keeps the
// first such note with its flow tick (a played one none); the player stage
// takes the value for its next loads; without one the change is refused.
TEST(FlowLead, TheExtraChaseCameraChangeIsNotedOnceAndReachesThePlayerStage) {
    fakes::CountingGpu gpu;
    core::CounterClock clock;
    PlayerStage::Parts parts;
    parts.gpu = &gpu;
    parts.clock = &clock;
    parts.interactive = false;
    PlayerStage stage(std::move(parts));
    FlowRecording recording;
    recording.recording = true;
    EXPECT_TRUE(changeExtraChaseCamera(true, 1234, &recording, &stage));
    EXPECT_TRUE(stage.options().extraChaseCamera);
    EXPECT_EQ(recording.recorded.unreproducible, "the settings menu changed the extra chase camera at flow tick 1234: "
                                                 "the races it loads are not those of the recording's start");
    EXPECT_TRUE(changeExtraChaseCamera(false, 2000, &recording, &stage));
    EXPECT_FALSE(stage.options().extraChaseCamera);
    EXPECT_NE(recording.recorded.unreproducible.find("flow tick 1234:"), std::string::npos) << "the first stays";

    FlowRecording played;
    played.playing = true;
    EXPECT_FALSE(changeExtraChaseCamera(true, 5, &played, nullptr)) << "no player stage: a restart";
    EXPECT_EQ(played.recorded.unreproducible, "");
    EXPECT_FALSE(changeExtraChaseCamera(true, 5, nullptr, nullptr));
}

} // namespace
} // namespace varnel::host
