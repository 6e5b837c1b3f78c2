// The race's and the menus' assembly over steps of the test's own: the
// order, the progress, the times on a clock that steps, and each step's
// failure text.
#include "load/run_assembly.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::load {
namespace {

// Each reading advances by a fixed step.
class SteppingClock final : public core::Clock {
public:
    // The step must not be 0, because readings() divides by it.
    explicit SteppingClock(std::int64_t step) : step_(step) {}
    // Advances before it returns, so with a step of 10 the readings are 10, 20, 30. Two
    // neighbouring readings always differ by one step, which turns a measured time into a count of
    // readings. at_ is mutable because the interface makes now() const.
    std::int64_t now() const override { return at_ += step_; }
    bool isRealTime() const override { return false; }
    int readings() const { return static_cast<int>(at_ / step_); }

private:
    std::int64_t step_;
    mutable std::int64_t at_ = 0;
};

// Steps that log their calls and fail the one named, with the kind chosen.
class FakeSteps final : public AssemblySteps {
public:
    std::vector<std::string> calls;
    // The name of the step to fail, as passed to answer(). Left empty it matches no step, so
    // everything succeeds.
    std::string failing;
    std::int32_t failKind = core::kPlainFailure;
    bool musicAsked = false;
    // The bank list the sound step was given, kept so a test can compare it after the run.
    std::vector<std::uint32_t> banksAsked;

    // Every step ends here. The call is logged before the failure is decided, so a failing step
    // still counts in calls. The caller has built its value by then; on failure that value is
    // dropped and only the text and kind go back.
    template <class T> core::Outcome<T> answer(const char* step, T value) {
        calls.emplace_back(step);
        if (failing == step) return core::Outcome<T>::failure(std::string(step) + " broke", failKind);
        return value;
    }

    core::Outcome<std::unique_ptr<DiscGame>> open(const std::filesystem::path&) override {
        // A game without files is enough, since none of the fake steps reads from it.
        return answer("open", std::make_unique<DiscGame>(nullptr, assets::ExecutableImage{}));
    }
    // Fills in marks that later steps and tests look for: random word 77 tells these sound tables
    // from the ones carSound returns, sample 911 is the only bank asked for later, and model 9
    // shows that the line-up is passed along.
    core::Outcome<RaceLoad> raceData(DiscGame&, const host::RaceStart&) override {
        RaceLoad load;
        load.simData = std::make_unique<sim::SimData>();
        load.simData->sound.randomWord = 77; // what the race data left
        load.simData->sound.present = 1;
        load.simData->sound.groups.resize(3);
        load.simData->sound.groups[1].sample = 911;
        load.lineUp[0].model = 9;
        return answer("raceData", std::move(load));
    }
    core::Outcome<sim::SoundTables> carSound(DiscGame&, const host::RaceStart&, const LineUp& lineUp) override {
        EXPECT_EQ(lineUp[0].model, 9) << "the cars' sound gets the loaded line-up";
        sim::SoundTables tables;
        tables.present = 1;
        // Differs from the race data's 77, so the word in the assembled race tells which tables
        // were kept.
        tables.randomWord = 88;
        tables.volumeSteps = {13, 13, 13, 13};
        return answer("carSound", std::move(tables));
    }
    core::Outcome<sim::ViewData> viewData(DiscGame&, const host::RaceStart&) override {
        sim::ViewData view;
        view.projectionScale = 2.5f;
        return answer("viewData", std::move(view));
    }
    core::Outcome<assets::CourseView> rendererAssets(DiscGame&, const host::RaceStart&, const LineUp&,
                                                     int threads) override {
        // Six is what assemble() passes, so this checks that the thread count arrives here
        // unchanged.
        EXPECT_EQ(threads, 6);
        assets::CourseView view;
        view.mode3StripsWritten = true;
        return answer("rendererAssets", std::move(view));
    }
    core::Outcome<assets::RaceHud> hudArt(DiscGame&, const host::RaceStart&, int kind) override {
        assets::RaceHud hud;
        hud.kind = kind;
        return answer("hudArt", std::move(hud));
    }
    core::Outcome<audio::SoundSamples> soundSamples(DiscGame&, const audio::SoundBankList& banks) override {
        banksAsked = banks.banks;
        audio::SoundSamples samples;
        samples.streams.rangeEntry = 5;
        return answer("soundSamples", std::move(samples));
    }
    // Hands its data back through the two optionals instead of the outcome. Both are filled before
    // answer() decides, so they hold data even when the step fails. The music is filled only when
    // asked for, which lets a test see from the result whether it was.
    core::Outcome<core::Done> screens(DiscGame&, const sim::SoundTables&, bool music,
                                      std::optional<ScreensData>& screens,
                                      std::optional<CinematicMusicData>& cinematicMusic) override {
        musicAsked = music;
        screens.emplace();
        screens->demoCarCounts[0] = 12;
        if (music) cinematicMusic.emplace();
        return answer("screens", core::Done{});
    }
};

// One run's outcome together with the progress values reported during it, in order.
struct Assembly {
    core::Outcome<AssembledRace> result;
    std::vector<float> progress;
};

Assembly assemble(FakeSteps& steps, SteppingClock& clock, bool screens, bool soundAssets, bool carSound) {
    // Starts as a failure, so a result that was never assigned can't pass for a success.
    Assembly run{core::Outcome<AssembledRace>::failure("not run"), {}};
    // The callback writes into the local run by reference, so it must not be called after this
    // function returns. The options are moved into the call, which ends before that.
    AssembleOptions options{screens, soundAssets, carSound, [&run](float x) { run.progress.push_back(x); }};
    // The 4 is the HUD kind and the 6 the thread count; the fakes and tests look for both.
    run.result = assembleRaceWith(steps, "disc", host::RaceStart{}, 4, 6, clock, std::move(options));
    return run;
}

TEST(RaceAssembly, ProgressWithAndWithoutTheScreens) {
    struct Case {
        bool screens;
        std::vector<float> progress;
    };
    // The four values of 0.01 come first, and the run without the screens reports one 1.0 fewer.
    // Comparing floats exactly works because each value is passed through without arithmetic here.
    const Case cases[] = {
        {true, {0.01f, 0.01f, 0.01f, 0.01f, 0.75f, 0.95f, 0.97f, 1.0f, 1.0f}},
        {false, {0.01f, 0.01f, 0.01f, 0.01f, 0.75f, 0.95f, 0.97f, 1.0f}},
    };
    for (const Case& c : cases) {
        FakeSteps steps;
        SteppingClock clock(10);
        Assembly run = assemble(steps, clock, c.screens, true, true);
        ASSERT_TRUE(run.result.ok) << run.result.error;
        EXPECT_EQ(run.progress, c.progress);
        EXPECT_EQ(run.result.value.screens.has_value(), c.screens);
        EXPECT_EQ(run.result.value.cinematicMusic.has_value(), c.screens);
    }
    // An empty callback is simply not called.
    FakeSteps steps;
    SteppingClock clock(10);
    // Runs with all steps on, so each place that reports progress meets the empty callback.
    auto quiet = assembleRaceWith(steps, "disc", host::RaceStart{}, 4, 6, clock, AssembleOptions{true, true, true, {}});
    EXPECT_TRUE(quiet.ok) << quiet.error;
}

TEST(RaceAssembly, EveryStepIsTimedAndTheWholeIsNowLessTheStart) {
    FakeSteps steps;
    SteppingClock clock(10);
    Assembly run = assemble(steps, clock, true, true, true);
    ASSERT_TRUE(run.result.ok) << run.result.error;
    const host::LoadTimes& t = run.result.value.times;
    // Each of the eight steps costs one clock step of 10, so no time may span two steps or be left
    // out.
    EXPECT_EQ(
        (std::array{t.open, t.raceData, t.soundTables, t.viewData, t.renderAssets, t.hudArt, t.soundAssets, t.screens}),
        (std::array<std::int64_t, 8>{10, 10, 10, 10, 10, 10, 10, 10}));
    // Ten readings are taken, from 10 to 100, and the whole is the last less the first: 100 - 10 =
    // 90. The eight steps use nine of them, and the closing reading adds the last 10.
    EXPECT_EQ(t.wholeAssembly, 90) << "a reading of its own, not the sum of the steps (80)";
    EXPECT_EQ(clock.readings(), 10);

    // Skipped steps are timed all the same; the skipped screens stay 0.
    FakeSteps skipping;
    // Another step size, so times that merely repeat the first run's numbers would fail.
    SteppingClock other(7);
    Assembly skipped = assemble(skipping, other, false, false, false);
    ASSERT_TRUE(skipped.result.ok) << skipped.result.error;
    const host::LoadTimes& s = skipped.result.value.times;
    EXPECT_EQ(s.soundTables, 7);
    EXPECT_EQ(s.soundAssets, 7);
    EXPECT_EQ(s.screens, 0);
    // Without the screens there is one reading fewer: nine, from 7 to 63, and 63 - 7 = 56. The
    // cars' sound and the sound assets still take their readings although their steps aren't
    // called.
    EXPECT_EQ(s.wholeAssembly, 56);
    EXPECT_EQ(skipping.calls, (std::vector<std::string>{"open", "raceData", "viewData", "rendererAssets", "hudArt"}));
}

TEST(RaceAssembly, EachStepsResultLandsInItsPlace) {
    FakeSteps steps;
    SteppingClock clock(1);
    Assembly run = assemble(steps, clock, true, true, true);
    ASSERT_TRUE(run.result.ok) << run.result.error;
    const AssembledRace& race = run.result.value;
    // The order matters as well as the set: the cars' sound needs the line-up from the race data,
    // and the samples need the final sound tables.
    EXPECT_EQ(steps.calls, (std::vector<std::string>{"open", "raceData", "carSound", "viewData", "rendererAssets",
                                                     "hudArt", "soundSamples", "screens"}));
    ASSERT_NE(race.sim, nullptr);
    EXPECT_EQ(race.sim->sound.randomWord, 88u) << "the cars' sound replaces the race data's tables";
    EXPECT_EQ(race.lineUp[0].model, 9);
    EXPECT_EQ(race.view.projectionScale, 2.5f);
    EXPECT_TRUE(race.course.mode3StripsWritten);
    EXPECT_EQ(race.hud.kind, 4);
    EXPECT_EQ(race.samples.streams.rangeEntry, 5u);
    // The assembly has no option of its own for the music: it is asked for when the sound assets
    // are on, as the second run below shows from the other side.
    EXPECT_TRUE(steps.musicAsked);
    EXPECT_EQ(race.screens->demoCarCounts[0], 12);

    // Without the cars' sound the race data's tables stay; without the sound
    // assets no samples and no cinematic music.
    FakeSteps bare;
    // The clock is used again here, which is harmless since times are differences and this run
    // doesn't check them.
    Assembly plain = assemble(bare, clock, true, false, false);
    ASSERT_TRUE(plain.result.ok) << plain.result.error;
    EXPECT_EQ(plain.result.value.sim->sound.randomWord, 77u);
    EXPECT_EQ(plain.result.value.samples.streams.rangeEntry, 0u);
    EXPECT_FALSE(bare.musicAsked);
    EXPECT_FALSE(plain.result.value.cinematicMusic.has_value());
}

TEST(RaceAssembly, TheSoundStepAsksForTheBanksOfTheRacesTables) {
    FakeSteps steps;
    SteppingClock clock(1);
    // The cars' sound is off on purpose. Its tables would replace those of the race data, and the
    // fake ones have no groups, so 911 would be lost.
    Assembly run = assemble(steps, clock, false, true, false);
    ASSERT_TRUE(run.result.ok) << run.result.error;
    // The race data has three groups but only the middle one is given a sample, so the list holds
    // one bank and nothing for the other two.
    EXPECT_EQ(steps.banksAsked, std::vector<std::uint32_t>{911});
}

TEST(RaceAssembly, EachFailureNamesItsStepAndIsPlain) {
    struct Case {
        const char* step;
        const char* text;
        std::size_t calls;
    };
    // The count is the failing step's place in the order, which proves that the run stops there.
    // The texts of carSound and screens get no prefix, while the other six are led by what was
    // being loaded.
    const Case cases[] = {
        {"open", "the disc: open broke", 1},
        {"raceData", "the loader: raceData broke", 2},
        {"carSound", "carSound broke", 3},
        {"viewData", "the view's data: viewData broke", 4},
        {"rendererAssets", "the renderer's assets: rendererAssets broke", 5},
        {"hudArt", "the HUD's art: hudArt broke", 6},
        {"soundSamples", "the sound: soundSamples broke", 7},
        {"screens", "screens broke", 8},
    };
    for (const Case& c : cases) {
        // Each step fails once with either kind, and the result must be plain both times: the
        // assembly keeps the step's text but not its kind.
        for (std::int32_t kind : {core::kPlainFailure, core::kOutOfMemory}) {
            FakeSteps steps;
            steps.failing = c.step;
            steps.failKind = kind;
            SteppingClock clock(1);
            Assembly run = assemble(steps, clock, true, true, true);
            ASSERT_FALSE(run.result.ok) << c.step;
            EXPECT_EQ(run.result.error, c.text);
            EXPECT_EQ(run.result.kind, core::kPlainFailure) << c.step << " of kind " << kind;
            EXPECT_EQ(steps.calls.size(), c.calls) << c.step << ": nothing after the failure runs";
            // Matters most for the steps after raceData, when the simulation's data already exists
            // and must not be handed out with the failure.
            EXPECT_EQ(run.result.value.sim, nullptr) << "a failed assembly leaves nothing behind";
        }
    }
}

// The menus run a shorter chain than a race: no view data, no renderer assets and no sound
// samples, but the same step texts on failure. The final argument of the call turns the music on.
TEST(MenusAssembly, TheScreensHudAndMusicOfTheDefaultRace) {
    FakeSteps steps;
    SteppingClock clock(5);
    auto menus = assembleMenusWith(steps, "disc", host::RaceStart{}, 3, clock, true);
    ASSERT_TRUE(menus.ok) << menus.error;
    EXPECT_EQ(steps.calls, (std::vector<std::string>{"open", "raceData", "carSound", "hudArt", "screens"}));
    EXPECT_EQ(menus.value.hud.kind, 3);
    EXPECT_EQ(menus.value.screens.demoCarCounts[0], 12);
    EXPECT_TRUE(menus.value.cinematicMusic.has_value());
    // Two readings 5 apart: the load is timed as one piece, not step by step, however many steps
    // ran.
    EXPECT_EQ(menus.value.loadNanoseconds, 5);

    const struct {
        const char* step;
        const char* text;
    } failures[] = {{"open", "the disc: open broke"},
                    {"raceData", "the loader: raceData broke"},
                    {"carSound", "carSound broke"},
                    {"hudArt", "the HUD's art: hudArt broke"},
                    {"screens", "screens broke"}};
    for (const auto& f : failures) {
        FakeSteps failing;
        failing.failing = f.step;
        // The kind is set to out of memory so that the comparison with the plain kind below proves
        // the conversion; a plain kind going in would show nothing.
        failing.failKind = core::kOutOfMemory;
        auto refused = assembleMenusWith(failing, "disc", host::RaceStart{}, 3, clock, false);
        ASSERT_FALSE(refused.ok);
        EXPECT_EQ(refused.error, f.text);
        EXPECT_EQ(refused.kind, core::kPlainFailure);
    }
}

// The tables' word, 0x9999, is taken only when the first flag is false, the second is true and the
// tables are marked present. Each of the last three calls breaks one of these conditions and must
// fall back to the configured 0x1234.
TEST(RaceAssembly, TheLibraryRandomWordComesFromFreshReadTablesOnly) {
    host::RaceStart words;
    words.config.libraryRandom = 0x1234;
    sim::SoundTables read;
    read.present = 1;
    read.randomWord = 0x9999;
    // Holds the same random word as the tables above but leaves present unset, so only that mark
    // can make the difference.
    sim::SoundTables unread;
    unread.randomWord = 0x9999;
    EXPECT_EQ(raceLibraryRandom(words, false, true, read), 0x9999u);
    EXPECT_EQ(raceLibraryRandom(words, true, true, read), 0x1234u);
    EXPECT_EQ(raceLibraryRandom(words, false, false, read), 0x1234u);
    EXPECT_EQ(raceLibraryRandom(words, false, true, unread), 0x1234u);
}

} // namespace
} // namespace varnel::load
