// The demo stage over a loader and a device of the tests' own making: one
// load for two equal demos, the descriptions of the rotation and of the
// music player's choice, a choice displaced and restored, the mixer's sink,
// and a load's failure.
#include "host/race/demo_stage.hpp"

#include "host/race/setup/race_start_words.hpp"
#include "render/frame/scene_drawer.hpp"
#include "stage_fakes.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace varnel::host {
namespace {

// What the fake loader did and how it should behave. The loader keeps a reference to it, so each
// test declares it before the stage and it outlives the stage.
struct Loads {
    std::atomic<int> count = 0;
    std::vector<DemoRaceSpec> specs;
    std::string failure;
};

// The call is recorded before the failure text is looked at, so a failing load counts as well. A
// successful one fills in the start words, the drawer and the mixer but sets no session, which is
// enough for a stage that never runs a tick.
DemoStage::Loader loaderInto(Loads& loads) {
    return [&loads](const RaceOptions&, const std::string&, const core::Clock&, const DemoRaceSpec& spec,
                    const std::array<std::uint8_t, 3>& volumes) -> core::Outcome<PreparedRace> {
        ++loads.count;
        loads.specs.push_back(spec);
        if (!loads.failure.empty()) return core::Outcome<PreparedRace>::failure(std::string(loads.failure));
        PreparedRace race;
        race.setUp.start = demoSetUpDefaults(spec);
        race.setUp.start.volumeSteps = volumes;
        race.drawer = std::make_unique<render::SceneDrawer>(render::Scene{}, render::TextureCropReport{},
                                                            assets::RaceHud{}, render::Settings{});
        race.mixer = std::make_unique<audio::TickMixer>(audio::SoundSamples{});
        return race;
    };
}

// The two count tables have their zeros in different places: group 7 has no cars for a demo, group
// 1 none for a preview. A test that refuses group 1 therefore shows that the preview table was
// used.
DemoChooser chooser() {
    DemoChooser c;
    for (std::size_t i = 0; i < c.rotation.selector.size(); ++i) c.rotation.selector[i] = static_cast<int>(i);
    c.rotation.seed = 409;
    c.demoCarCounts = {10, 12, 10, 12, 10, 12, 10, 0};
    c.previewCarCounts = {12, 0, 10, 12, 10, 12, 10, 8};
    c.counter = 1;
    return c;
}

RaceOptions headless() {
    RaceOptions options;
    options.headless = true;
    options.width = 640;
    options.height = 480;
    return options;
}

TEST(DemoRaceSpec, WordsOfTheRotationsChoiceAndOfThePreview) {
    const std::array<std::int32_t, 8> counts = {10, 12, 10, 12, 10, 12, 10, 0};
    // The choice's three words come first, then the group's car count, counts[1] = 12. The
    // counter's parity sets the rest: 4 is even and gives 186, 149, 86 and 88, while 5 in the next
    // case is odd and gives 187, 144, 76 and 78.
    EXPECT_EQ(demoRaceSpec({1, 2, 77}, 4, counts), (DemoRaceSpec{1, 2, 77, 12, 186, 149, 86, 0, 88, 0, 0}));
    EXPECT_EQ(demoRaceSpec({2, 0, 5}, 5, counts), (DemoRaceSpec{2, 0, 5, 10, 187, 144, 76, 0, 78, 0, 0}));
    // A preview has 0 for its third word, takes counts[3] = 12 cars and is marked by the 1 in the
    // last word.
    EXPECT_EQ(previewRaceSpec(3, 1, counts), (DemoRaceSpec{3, 1, 0, 12, 186, 0, 0, 0, 0, 0, 1}));
    EXPECT_FALSE(previewRaceSpec(7, 0, counts)) << "a group with no cars";
    // Groups 8 and -1 lie outside the eight counts and must give no description, rather than read
    // past the array.
    EXPECT_FALSE(previewRaceSpec(8, 0, counts));
    EXPECT_FALSE(previewRaceSpec(-1, 0, counts));
}

TEST(DemoStage, TwoEqualDemosLoadOnce) {
    Loads loads;
    fakes::CountingGpu gpu;
    core::CounterClock clock;
    DemoChooser c = chooser();
    // The expected description is drawn from a copy, so the chooser handed to the stage still
    // stands at the rotation's start. The stage's own first draw then gives the same words.
    DemoChooser peek = c;
    const DemoRaceSpec second = demoRaceSpec(sim::nextDemo(peek.rotation), c.counter, c.demoCarCounts);
    audio::SampleRing ring(4096, 0);
    DemoStage stage(second, c, headless(), "disc", &ring, &clock, &gpu, false, loaderInto(loads));

    EXPECT_EQ(*stage.nextChoice(), second) << "the initial description is the first";
    EXPECT_TRUE(stage.ready());
    ASSERT_TRUE(stage.takeLoaded().ok);
    ASSERT_NE(stage.race(), nullptr);
    EXPECT_EQ(stage.mixer()->sink, &ring);
    EXPECT_EQ(stage.stageData().settings.width, 640u) << "sized from the options without a race";
    const PreparedRace* first = stage.race();

    // The rotation's next choice gives the same race start words.
    EXPECT_EQ(*stage.nextChoice(), second);
    EXPECT_TRUE(stage.ready());
    ASSERT_TRUE(stage.takeLoaded().ok);
    EXPECT_EQ(loads.count, 1);
    EXPECT_EQ(stage.race(), first) << "the running race is kept";
    // Two calls of nextChoice moved the counter by one: the first handed out the constructor's
    // description, and only the second drew from the rotation.
    EXPECT_EQ(stage.chooser().counter, c.counter + 1);

    // Nothing set to take: ok and nothing changes.
    ASSERT_TRUE(stage.takeLoaded().ok);
    EXPECT_EQ(stage.race(), first);

    // The next demo differs (its seed alternates): a load, and the running
    // race is swapped for it.
    stage.setVolumeSteps({10, 11, 12});
    stage.nextChoice();
    ASSERT_TRUE(stage.takeLoaded().ok);
    EXPECT_EQ(loads.count, 2);
    EXPECT_NE(stage.race(), first);
    EXPECT_EQ(stage.race()->setUp.start.volumeSteps, (std::array<std::uint8_t, 3>{10, 11, 12}));
}

TEST(DemoStage, AChoiceDisplacesTheNextDemoUntilItIsCancelled) {
    Loads loads;
    fakes::CountingGpu gpu;
    core::CounterClock clock;
    const DemoChooser c = chooser();
    const DemoRaceSpec initial = demoRaceSpec({0, 0, 0}, 0, c.demoCarCounts);
    DemoStage stage(initial, c, headless(), "disc", nullptr, &clock, &gpu, false, loaderInto(loads));

    EXPECT_FALSE(stage.choose(1, 0)) << "preview group 1 has no cars";
    // This choice pushes aside the initial description, which has not been taken yet. The choice
    // of group 4 after it also answers true but replaces nothing, as current() shows once the race
    // is taken.
    ASSERT_TRUE(stage.choose(3, 2));
    EXPECT_TRUE(stage.choose(4, 0)) << "the earlier choice stands";
    ASSERT_TRUE(stage.takeLoaded().ok);
    EXPECT_EQ(*stage.current(), *previewRaceSpec(3, 2, c.previewCarCounts));
    EXPECT_EQ(stage.mixer()->sink, nullptr) << "no sample ring, no sink";
    stage.cancel();
    EXPECT_EQ(gpu.dropped, 1);
    EXPECT_EQ(stage.race(), nullptr);
    EXPECT_EQ(*stage.nextChoice(), initial) << "the displaced description is back";
    ASSERT_TRUE(stage.takeLoaded().ok);

    // With nothing displaced, a cancel leaves no next description set.
    ASSERT_TRUE(stage.choose(2, 1));
    ASSERT_TRUE(stage.takeLoaded().ok);
    stage.cancel();
    EXPECT_TRUE(stage.takeLoaded().ok) << "nothing set to take";
    stage.close();
}

TEST(DemoStage, ALoadsFailureComesOutOfTakeLoaded) {
    Loads loads;
    loads.failure = "the disc: opening the disc: no such folder";
    fakes::CountingGpu gpu;
    core::CounterClock clock;
    const DemoChooser c = chooser();
    DemoStage stage(demoRaceSpec({0, 0, 0}, 0, c.demoCarCounts), c, headless(), "disc", nullptr, &clock, &gpu, false,
                    loaderInto(loads));
    stage.nextChoice();
    const auto taken = stage.takeLoaded();
    ASSERT_FALSE(taken.ok);
    // The loader's text must come through word for word, and with no race loaded there is no mixer
    // to hand out.
    EXPECT_EQ(taken.error, loads.failure);
    EXPECT_EQ(stage.mixer(), nullptr);
}

} // namespace
} // namespace varnel::host
