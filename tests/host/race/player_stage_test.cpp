// The player stage over a loader and a device of the tests' own making: a
// start that keeps the fresh default race, a start after a tick, retire's
// music word and the word a start keeps, a failed load, recording choices,
// and the wait hooks.
#include "host/race/player_stage.hpp"

#include "stage_fakes.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace varnel::host {
namespace {

// What the loader was asked for, and the failure it should give. The tests read it after a take.
// Only count is atomic, so the vectors must not be read while a load could still be running on
// another thread.
struct PlayerLoads {
    std::atomic<int> count = 0;
    std::vector<RaceStart> starts;
    std::vector<RaceOptions> options;
    std::string failure;
};

// The returned loader keeps a reference to loads, which therefore has to outlive the stage that
// calls it.
PlayerStage::Loader playerLoaderInto(PlayerLoads& loads) {
    return [&loads](const RaceStart& start, std::uint8_t, const RaceOptions& options, const std::string&,
                    const core::Clock&, const std::vector<std::uint8_t>*) -> core::Outcome<PreparedRace> {
        ++loads.count;
        // The request is noted before the failure is looked at, so a test can also inspect what a
        // failed load was given.
        loads.starts.push_back(start);
        loads.options.push_back(options);
        if (!loads.failure.empty()) return core::Outcome<PreparedRace>::failure(std::string(loads.failure));
        PreparedRace race;
        // The requested start goes into the set-up only; the session is made from the default test
        // configuration whatever was asked for. Tests of a changed start have to look at the noted
        // request.
        race.setUp.start = start;
        race.setUp.controls = defaultControls();
        race.setUp.tickCount = 3600;
        auto data = testsupport::makeSimData();
        auto made = makeRaceSession(testsupport::defaultTestRaceConfig(), data, testsupport::makeViewData());
        race.session = std::move(made.value);
        race.drawer = std::make_unique<render::SceneDrawer>(render::Scene{}, render::TextureCropReport{},
                                                            assets::RaceHud{}, render::Settings{});
        return race;
    };
}

// The stage holds pointers to the clock, the gpu and the music word, and its loader refers to
// loads. As the last member it is destroyed first, while all of these still exist.
struct PlayerRig {
    PlayerLoads loads;
    fakes::CountingGpu gpu;
    core::CounterClock clock;
    std::int32_t music = 0;
    std::unique_ptr<PlayerStage> stage;

    explicit PlayerRig(std::string recordPath = {}, std::string lastRace = {}) {
        PlayerStage::Parts parts;
        // Either path makes this first argument true. The strings are tested here, before the
        // moves below can empty them.
        parts.stage = fakes::testStage(!recordPath.empty() || !lastRace.empty(), true);
        parts.musicWord = &music;
        parts.options.headless = true;
        parts.options.width = 320;
        parts.options.height = 200;
        parts.recordPath = std::move(recordPath);
        parts.lastRacePath = std::move(lastRace);
        parts.clock = &clock;
        parts.gpu = &gpu;
        parts.interactive = false;
        parts.loader = playerLoaderInto(loads);
        stage = std::make_unique<PlayerStage>(std::move(parts));
    }
};

TEST(PlayerStage, TheSameRaceKeepsAFreshDefaultStageAndAFreshLoadAfterATick) {
    PlayerRig rig;
    RaceStage* first = rig.stage->stage();
    EXPECT_EQ(rig.music, static_cast<std::int32_t>(first->session().state().hub[sim::hub::trackChoice]));
    const RaceStart same = first->raceStart();
    rig.stage->start(same);
    EXPECT_FALSE(rig.stage->launched());
    EXPECT_TRUE(rig.stage->ready());
    ASSERT_TRUE(rig.stage->take().ok);
    // The race has not been stepped, so a start of the same race is met by the stage in place.
    // start, ready and take still run in their usual order, but nothing is loaded and the race
    // keeps its number.
    EXPECT_EQ(rig.loads.count, 0);
    EXPECT_EQ(rig.stage->stage(), first);
    EXPECT_EQ(rig.stage->raceNumber(), 1u);
    EXPECT_EQ(rig.gpu.dropped, 0);

    // One tick is enough to make the race no longer fresh, so the same start now needs a load.
    ASSERT_EQ(first->tick(std::nullopt).kind, 0);
    rig.stage->start(same);
    EXPECT_TRUE(rig.stage->launched());
    EXPECT_TRUE(rig.stage->ready());
    EXPECT_EQ(rig.gpu.dropped, 1) << "the running race's scene leaves the device for the load";
    ASSERT_TRUE(rig.stage->take().ok);
    EXPECT_EQ(rig.loads.count, 1);
    EXPECT_NE(rig.stage->stage(), first);
    EXPECT_EQ(rig.stage->raceNumber(), 2u);
    EXPECT_EQ(rig.stage->stage()->drawer()->settings.width, 320u) << "sized as the running drawer was";
    EXPECT_EQ(rig.stage->recordingCount(), 0u) << "with no recording path nothing is saved";
    rig.stage->closeRace();
    EXPECT_TRUE(rig.stage->savedPaths().empty());
}

// The settings menu's changes reach the races loaded after them; the fresh
// default race, made without them, is not kept for a start of the same race.
TEST(PlayerStage, TheSettingsMenusChangesReachTheNextLoadedRace) {
    PlayerRig rig;
    const RaceStart same = rig.stage->stage()->raceStart();
    rig.stage->setExtraChaseCamera(true);
    rig.stage->updateGraphics(0, true);
    rig.stage->start(same);
    EXPECT_TRUE(rig.stage->launched());
    ASSERT_TRUE(rig.stage->take().ok);
    ASSERT_EQ(rig.loads.options.size(), 1u);
    EXPECT_TRUE(rig.loads.options[0].extraChaseCamera);
    EXPECT_TRUE(rig.loads.options[0].textureFiltering);
    EXPECT_FALSE(rig.loads.options[0].textureCompression);

    // Setting the same values again is not a change. The race loaded above was made with them and
    // has not been ticked, so it can be kept.
    rig.stage->setExtraChaseCamera(true);
    rig.stage->updateGraphics(0, true);
    rig.stage->start(same);
    EXPECT_FALSE(rig.stage->launched()) << "no change: the fresh race loaded with them is kept";
}

TEST(PlayerStage, RetireChecksTheMusicWord) {
    struct Case {
        std::int32_t music;
        const char* error;
    };
    // The cases sit on both sides of each bound: 14 and -2 are refused, -1 and 13 are taken. A
    // refusal comes before any load is launched, so there is nothing to take.
    const Case cases[] = {{14, "the music word 14 is no track of the game (-1 none, 0 to 13)"},
                          {-2, "the music word -2 is no track of the game (-1 none, 0 to 13)"},
                          {-1, ""},
                          {13, ""}};
    for (const Case& c : cases) {
        PlayerRig rig;
        rig.music = c.music;
        const auto retired = rig.stage->retire();
        EXPECT_EQ(retired.ok, *c.error == '\0') << c.music;
        if (!retired.ok) {
            EXPECT_EQ(retired.error, c.error);
            EXPECT_FALSE(rig.stage->launched());
            continue;
        }
        ASSERT_TRUE(rig.stage->take().ok);
        ASSERT_EQ(rig.loads.starts.size(), 1u);
        // trackChoice is unsigned, so a music word of -1 is stored as 0xFFFFFFFF and has to be
        // cast back before it is compared.
        EXPECT_EQ(static_cast<std::int32_t>(rig.loads.starts[0].config.trackChoice), c.music);
    }
}

// A race the menus start with a negative track (the course card's word for
// a row before the game's tracks) plays none, and its retire relaunches it
// with the game's word for none; a track of the game is kept as it is.
TEST(PlayerStage, AStartsNegativeTrackIsKeptAsNoneSoItsRetireRelaunches) {
    struct Case {
        std::int32_t track;
        std::int32_t kept;
    };
    // -4 and -7 become -1. Kept as they came, they would be refused by the retire that follows,
    // which takes nothing below -1.
    for (const Case c : {Case{-4, -1}, Case{-7, -1}, Case{-1, -1}, Case{5, 5}}) {
        PlayerRig rig;
        RaceStart start = rig.stage->stage()->raceStart();
        start.config.trackChoice = static_cast<std::uint32_t>(c.track);
        rig.stage->start(start);
        // The word is already set when start returns, before the new race is taken.
        EXPECT_EQ(rig.music, c.kept) << c.track;
        ASSERT_TRUE(rig.stage->take().ok) << c.track;
        const auto retired = rig.stage->retire();
        ASSERT_TRUE(retired.ok) << c.track << ": " << retired.error;
        ASSERT_TRUE(rig.stage->take().ok);
        ASSERT_FALSE(rig.loads.starts.empty());
        // The start may have loaded a race as well, so the retire's request is the last one in the
        // list.
        EXPECT_EQ(static_cast<std::int32_t>(rig.loads.starts.back().config.trackChoice), c.kept) << c.track;
    }
}

TEST(PlayerStage, AFailedLoadKeepsTheRunningStage) {
    PlayerRig rig;
    rig.loads.failure = "the disc: opening the disc: gone";
    RaceStage* first = rig.stage->stage();
    RaceStart other = first->raceStart();
    // The changed threshold makes this a different race, so the fresh stage cannot stand in for it
    // and the loader is called.
    other.config.lapThreshold += 1;
    // The first argument packs two steps with the low byte first: 0x0B0A gives 10 and then 11, and
    // the 12 follows as the third.
    rig.stage->setVolumeSteps(0x0B0A, 12);
    rig.stage->start(other);
    const auto taken = rig.stage->take();
    ASSERT_FALSE(taken.ok);
    EXPECT_EQ(taken.error, rig.loads.failure);
    EXPECT_EQ(rig.stage->stage(), first);
    EXPECT_FALSE(rig.stage->launched());
    EXPECT_EQ(rig.loads.starts.at(0).volumeSteps, (std::array<std::uint8_t, 3>{10, 11, 12}));
}

TEST(PlayerStage, EachRaceIsRecordedOnceWhenLeft) {
    varnel::test::TempDir dir;
    const std::string last = (dir.path() / "last_race.vrpl").string();
    PlayerRig rig({}, last);
    // Leaving a race with no ticks saves nothing and does not use up its one recording: the same
    // race is still saved after its tick below.
    rig.stage->abandon(5);
    EXPECT_EQ(rig.stage->recordingCount(), 0u) << "a race of no ticks has recorded nothing";
    ASSERT_EQ(rig.stage->stage()->tick(std::nullopt).kind, 0);
    rig.stage->stage()->close();
    rig.stage->abandon(4);
    // The race was saved by the call before, so this call and closeRace must not save it again.
    // The count stays 1 and the path is listed once.
    rig.stage->abandon(5);
    rig.stage->closeRace();
    EXPECT_EQ(rig.stage->recordingCount(), 1u);
    EXPECT_EQ(rig.stage->savedPaths(), std::vector<std::string>{last});
    EXPECT_TRUE(std::filesystem::exists(last));
    EXPECT_TRUE(rig.stage->recordError().empty());
}

// A set of races that is ready at once and whose take fails on demand, so that what the hooks add
// can be told from what lies beneath them.
class FakeRaces final : public PlayerRaces {
public:
    void setControlsBlock(const ControlsBlock&) override {}
    void setVolumeSteps(std::uint16_t, std::uint8_t) override {}
    void start(const RaceStart&) override {}
    core::Outcome<core::Done> retire() override { return core::Done{}; }
    bool ready() override { return true; }
    core::Outcome<core::Done> take() override {
        if (failTake) return core::Outcome<core::Done>::failure("no race");
        return core::Done{};
    }
    RaceStage* stage() override { return nullptr; }
    void abandon(std::uint8_t) override {}
    bool failTake = false;
};

TEST(RaceLoadHooks, TheWaitHookRunsOnceAWaitAndItsFailureComesWithTheTake) {
    FakeRaces inner;
    int begins = 0;
    int takens = 0;
    // The first hook starts a wait and can fail; the second runs after a take that succeeded. Here
    // the first fails each time, which shows where its error goes.
    RaceLoadHooks hooks(&inner, {[&]() -> core::Outcome<core::Done> {
                                     ++begins;
                                     return core::Outcome<core::Done>::failure("the painter is busy");
                                 },
                                 [&]() { ++takens; }});
    EXPECT_TRUE(hooks.ready());
    EXPECT_EQ(begins, 0) << "no wait before a start";
    // The start arms the wait hook, and the first ready after it runs the hook. The second ready
    // finds it done, so begins stays at 1.
    hooks.start(RaceStart{});
    hooks.ready();
    hooks.ready();
    EXPECT_EQ(begins, 1);
    auto taken = hooks.take();
    ASSERT_FALSE(taken.ok);
    EXPECT_EQ(taken.error, "the race's wait: the painter is busy");
    EXPECT_EQ(takens, 1) << "the race is in place all the same";
    // This take succeeds too and runs the second hook again, which is why takens stands at 2 at
    // the end although the last take fails.
    EXPECT_TRUE(hooks.take().ok) << "the wait's failure is reported once";

    // A retire opens a new wait just as a start does, so the next ready runs the hook a second
    // time.
    ASSERT_TRUE(hooks.retire().ok);
    hooks.ready();
    inner.failTake = true;
    taken = hooks.take();
    ASSERT_FALSE(taken.ok);
    EXPECT_EQ(taken.error, "no race") << "the inner failure stands; the wait's is dropped";
    EXPECT_EQ(takens, 2) << "one for each take that succeeded";
    EXPECT_EQ(begins, 2);
}

} // namespace
} // namespace varnel::host
