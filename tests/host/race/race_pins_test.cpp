// The synthetic disc's races against their pins (tests/pins/race_pins.txt):
// the default race's and the free run's first 600 ticks, autodriven, stepped
// as the headless run steps them, give the pinned replay and audio hashes. The whole
// race's pins are checked in the optimised builds (the ctest label race-end,
// tools/race-pins.sh), where it runs in seconds.
#include "host/race/race_stage.hpp"
#include "support/race_ticks.hpp"

#include "core/hash.hpp"
#include "core/number_text.hpp"
#include "support/disc_race.hpp"
#include "support/process.hpp"
#include "support/race_pins.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace varnel::host {
namespace {

// The pin names below spell this count out as ".600.", so a different value here needs pins
// recorded and named for that length as well. The hashes depend on how many ticks were stepped.
constexpr std::uint64_t kPinnedTicks = 600;

// Checks the names in both directions: each listed name must be there exactly once, and the total
// of 20 catches a pin added to the file but not to this list. A new pin therefore needs its name
// here and the total raised by one.
TEST(RacePins, ThePinsFileNamesEveryPin) {
    const auto pins = test::readRacePins();
    if (std::getenv("VARNEL_BINARY_DIR") == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    for (const char* name : {"default.600.replay",
                             "default.600.audio",
                             "free.600.replay",
                             "free.600.audio",
                             "default.end.ticks",
                             "default.end.kind",
                             "default.end.reason",
                             "default.end.replay",
                             "default.end.audio",
                             "default.600.picture",
                             "default.600.graded",
                             "default.600.scene",
                             "default.600.rt-debug",
                             "default.600.rt-lighting",
                             "default.600.rt-reflections",
                             "default.600.players-textures",
                             "evening.600.rt-shadows",
                             "default.300.stream-picture",
                             "default.300.stream-players-textures",
                             "default.600.1920x1080-stream-players-textures"})
        EXPECT_EQ(pins.count(name), 1u) << name;
    EXPECT_EQ(pins.size(), 20u);
}

// Runs each race on a fresh stage, from set-up through stepping to close, then compares the two
// hashes as hex text, the form in which the pins are kept.
TEST(RacePins, TheDiscRacesFirst600TicksGiveThePinnedHashes) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    const auto pins = test::readRacePins();
    const struct {
        const char* name;
        const char* pin;
        RaceSetUp setUp;
    } races[] = {{"the default race", "default", test::defaultDiscRaceSetUp()},
                 {"the free run", "free", test::freeRunDiscRaceSetUp()}};
    for (const auto& race : races) {
        SCOPED_TRACE(race.name);
        // The set-up is copied out of the const table, and the final true lets the autopilot
        // drive, so no pad input is needed to repeat the run.
        auto prepared = test::prepareDiscRace(dir.path() / "disc", race.setUp, true);
        ASSERT_TRUE(prepared.ok) << prepared.error;
        RaceStage stage(std::move(prepared.value), false);
        const test::RaceTicks run = test::stepRace(stage, kPinnedTicks);
        // The results are already held in run, so the stage is closed before the assertions, any
        // of which may leave the test early.
        stage.close();
        std::printf("%s, %llu ticks: replay hash %s\n", race.name, static_cast<unsigned long long>(kPinnedTicks),
                    core::hex16(run.replayHash).c_str());
        // The end kind and tick count come before the hashes: a race that stopped early, say at
        // tick 400, is then reported with its own text and not as a puzzling hash mismatch.
        ASSERT_EQ(run.endKind, 0) << run.text;
        ASSERT_EQ(run.ticks, kPinnedTicks);
        // Must hold before the audio hash is dereferenced below.
        ASSERT_TRUE(run.audioHash.has_value()) << "the race has its mixer";
        // Becomes a std::string so that + joins the key: "free" gives "free.600.replay" and
        // "free.600.audio".
        const std::string pin = race.pin;
        EXPECT_EQ(core::hex16(run.replayHash), pins.at(pin + ".600.replay"));
        EXPECT_EQ(core::hex16(*run.audioHash), pins.at(pin + ".600.audio"));
    }
}

} // namespace
} // namespace varnel::host
