/*
 * Checks how a race's set-up becomes a session. sessionConfig gathers the simulation's
 * configuration from the set-up, the HUD choice, the sound tables, the car models and the view
 * options; the first tests give it distinct values to see where each one lands. The fixture's
 * tests then assemble a race from a synthetic disc and pass it to openRaceSession, which takes the
 * race data on success and leaves it in place when it refuses a car model.
 */
#include "host/race/setup/session_opening.hpp"

#include "core/clock.hpp"
#include "replay/replay_contents.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include <memory>

namespace varnel::host {
namespace {

// A set-up whose every word the configuration takes is distinct.
RaceSetUp distinctSetUp() {
    RaceSetUp setUp = newRaceSetUp();
    RaceStartConfig& c = setUp.start.config;
    // The values follow the order in which the fields are declared, and 101 to 115 differ so that
    // two mixed up would show. The last two are trackChoice, whose bits read as -1 once signed,
    // and libraryRandom.
    c = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, {112, 113, 114}, 115, 0xFFFFFFFFu, 0xABCD0001u};
    setUp.start.seed = 0xBEEF;
    setUp.start.cameraOptions = 1;
    setUp.cameraCycle = 1;
    for (std::size_t p = 0; p < 2; ++p) {
        setUp.controls[p].sources[0] = static_cast<std::uint8_t>(10 + p);
        setUp.controls[p].vibrationOff = static_cast<std::uint32_t>(p);
        setUp.controls[p].wheelUpper = static_cast<std::uint32_t>(70 + p);
    }
    return setUp;
}

TEST(SessionOpening, EveryWordOfTheConfigurationComesFromItsSource) {
    const RaceSetUp setUp = distinctSetUp();
    sim::SoundTables sound;
    const std::array<std::uint8_t, 14> models{3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7};
    const HudChoice hud{5, 1, 2, 0x01020304u, 7};
    const sim::RaceConfig config = sessionConfig(setUp, 0, hud, sound, models, {0x00C0FFEEu, 1});

    EXPECT_EQ(config.mode, 101);
    EXPECT_EQ(config.difficulty, 102);
    EXPECT_EQ(config.classWord, 103);
    EXPECT_EQ(config.reverse, 104);
    EXPECT_EQ(config.surfaceWord, 105);
    EXPECT_EQ(config.courseSub, 106);
    EXPECT_EQ(config.lapThreshold, 107);
    EXPECT_EQ(config.carCount, 108);
    EXPECT_EQ(config.rampWord, 109);
    EXPECT_EQ(config.rubberBandSwitch, 110);
    EXPECT_EQ(config.checkpointRace, 111);
    EXPECT_EQ(config.bestSections, (std::array<std::int32_t, 3>{112, 113, 114}));
    EXPECT_EQ(config.bestLap, 115);
    EXPECT_EQ(config.trackChoice, -1);
    EXPECT_EQ(config.libraryRandom, 0xABCD0001u) << "tables that were not read carry no word";
    EXPECT_EQ(config.seed, 0xBEEF);
    EXPECT_EQ(config.controls, setUp.controls);
    EXPECT_EQ(config.carModels, models);
    EXPECT_EQ(config.viewGeneration, 1u);
    EXPECT_EQ(config.viewWord, 5u);
    // HudChoice{5, 1, 2, 0x01020304, 7} is split: 5 becomes the view word, and the other four are
    // laid out as 32-bit little-endian words, so 0x01020304 becomes 4, 3, 2, 1.
    EXPECT_EQ(config.viewBytes, (std::array<std::uint8_t, 16>{1, 0, 0, 0, 2, 0, 0, 0, 4, 3, 2, 1, 7, 0, 0, 0}));
    // The same layout for the options: 0x00C0FFEE gives EE FF C0 00, and the 1 fills the second
    // word.
    EXPECT_EQ(config.viewOptions, (std::array<std::uint8_t, 8>{0xEE, 0xFF, 0xC0, 0x00, 1, 0, 0, 0}));
    EXPECT_EQ(config.viewOptionBytes, (std::array<std::uint8_t, 2>{1, 1}));
}

TEST(SessionOpening, OnlyAFreshRaceWithoutReplayTakesTheTablesLibraryWord) {
    sim::SoundTables read;
    read.present = 1;
    read.randomWord = 0x5EED5EEDu;
    sim::SoundTables unread;
    unread.randomWord = 0x5EED5EEDu; // a word without the tables' first byte is not carried
    // An empty replay is enough to keep the tables' word out.
    const auto replay = std::make_shared<const PadDriverReplay>();
    struct Case {
        std::uint8_t kind;
        bool withReplay;
        const sim::SoundTables* sound;
        std::uint32_t word;
    };
    // The tables' word is taken only where the kind is 0, no replay is set and `present` is 1;
    // changing any one of the three brings back the set-up's own 0xABCD0001.
    const Case cases[] = {
        {0, false, &read, 0x5EED5EEDu},   {0, true, &read, 0xABCD0001u}, {1, false, &read, 0xABCD0001u},
        {2, false, &read, 0xABCD0001u},   {1, true, &read, 0xABCD0001u}, {2, true, &read, 0xABCD0001u},
        {0, false, &unread, 0xABCD0001u},
    };
    for (const Case& c : cases) {
        RaceSetUp setUp = distinctSetUp();
        if (c.withReplay) setUp.replay = replay;
        const sim::RaceConfig config = sessionConfig(setUp, c.kind, HudChoice{}, *c.sound, {}, {});
        EXPECT_EQ(config.libraryRandom, c.word)
            << "kind " << int{c.kind} << (c.withReplay ? " with" : " without") << " a replay";
        // The rest of the configuration does not depend on the kind or the replay.
        EXPECT_EQ(config.mode, 101);
        EXPECT_EQ(config.seed, 0xBEEF);
        EXPECT_EQ(config.viewOptionBytes, (std::array<std::uint8_t, 2>{1, 1}));
    }
}

// The synthetic disc's races assembled, then made into sessions.
class SessionFromDisc : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test goes on without a
        // disc.
        if (!test::writeDemoDisc(dir / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    }

    core::Outcome<load::AssembledRace> assemble(const RaceStart& words) {
        core::CounterClock clock;
        return load::assembleRace(dir / "disc", words, 0, 2, clock, load::AssembleOptions{false, false, true, {}});
    }

    test::TempDir dir;
};

TEST_F(SessionFromDisc, TheDefaultRaceBecomesASessionWithItsConfiguration) {
    RaceSetUp setUp = newRaceSetUp();
    setUp.start = test::defaultRaceWords();
    setUp.start.config.carCount = 14;
    setUp.start.seed = 0x1234;
    auto race = assemble(setUp.start);
    ASSERT_TRUE(race.ok) << race.error;
    const auto models = load::carModelFacts(race.value.lineUp);
    ASSERT_TRUE(models.ok) << models.error;
    // This is read before the session opens: openRaceSession takes the race data and leaves
    // race.value.sim null, so afterwards there is nothing to read the word from.
    const std::uint32_t carried = race.value.sim->sound.randomWord;
    const HudChoice hud{0, 0, 0, 0, 0};
    auto session = openRaceSession(setUp, 0, hud, race.value, {3, 1});
    ASSERT_TRUE(session.ok) << session.error;
    EXPECT_EQ(race.value.sim, nullptr) << "the session took the race data";
    const sim::RaceConfig& config = session.value->config();
    EXPECT_EQ(config.carModels, models.value);
    EXPECT_EQ(config.libraryRandom, carried) << "a fresh race takes the word its sound tables carry";
    EXPECT_EQ(config.seed, 0x1234);
    // The options {3, 1} are two little-endian 32-bit words, so their low bytes sit at 0 and 4.
    EXPECT_EQ(config.viewOptions[0], 3);
    EXPECT_EQ(config.viewOptions[4], 1);
}

TEST_F(SessionFromDisc, AModelTheFactsCannotHoldOrNoRaceDataFails) {
    RaceSetUp setUp = newRaceSetUp();
    setUp.start = test::defaultRaceWords();
    auto race = assemble(setUp.start);
    ASSERT_TRUE(race.ok) << race.error;
    // The configuration holds one byte per car model, so 300 is above the 255 that fits. Index 13
    // is the last of the 14 cars.
    race.value.lineUp[13].model = 300;
    auto refused = openRaceSession(setUp, 0, HudChoice{}, race.value, {});
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "car 13 is model 300, which the view's facts cannot hold");
    EXPECT_NE(race.value.sim, nullptr) << "nothing was taken";
    // The refused race is used again, so its model is put back in range first; otherwise the next
    // call could fail on the model and not on the missing data.
    race.value.lineUp[13].model = 0;
    race.value.sim.reset();
    EXPECT_EQ(openRaceSession(setUp, 0, HudChoice{}, race.value, {}).error, "the race has no data");
}

} // namespace
} // namespace varnel::host
