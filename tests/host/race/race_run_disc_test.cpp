// Both synthetic races loaded from the folder mkdisc writes and run as
// sessions with idle pads: the same state, events, recording and frame
// facts every time, and the default race racing before tick 400.
#include "host/race/session_inputs.hpp"

#include "core/clock.hpp"
#include "core/hash.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace varnel::host {
namespace {

constexpr std::uint32_t kTicks = 600;

// Each hash starts from the FNV basis and is folded on from there, and the three are kept apart so
// that a failed comparison tells which of state and events, frame facts or recording differed.
struct RunHashes {
    std::uint64_t ticks = core::kFnv1a64Basis;  // each tick's state and events
    std::uint64_t frames = core::kFnv1a64Basis; // each tick's frame facts
    std::uint64_t replay = core::kFnv1a64Basis; // the recording at the end
    std::optional<std::uint32_t> racingAt;      // the first tick after which the race is racing
    bool operator==(const RunHashes&) const = default;
};

class RaceRunDisc : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test goes on to load a
        // folder that was not written.
        if (!test::writeDemoDisc(dir / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    }

    // Builds the clock, race data and session anew on each call, so two calls have only the folder
    // and the words in common. The checks here are EXPECT with a return after them, because
    // gtest's ASSERT macros need a function that returns void. After a failure the caller gets
    // whatever was folded up to then.
    RunHashes run(const RaceStart& words) {
        RunHashes hashes;
        RaceSetUp setUp = newRaceSetUp();
        setUp.start = words;
        core::CounterClock clock;
        auto race = load::assembleRace(dir / "disc", words, 0, 2, clock, load::AssembleOptions{false, false, true, {}});
        EXPECT_TRUE(race.ok) << race.error;
        if (!race.ok) return hashes;
        auto session = openRaceSession(setUp, 0, HudChoice{0, 0, 0, 0, 0}, race.value, {3, 1});
        EXPECT_TRUE(session.ok) << session.error;
        if (!session.ok) return hashes;
        RaceSession& s = *session.value;
        for (std::uint32_t tick = 0; tick < kTicks; ++tick) {
            const auto stepped = s.step(sim::TickInput::make(words.frameWordStart, {}, tick));
            EXPECT_TRUE(stepped.ok) << "tick " << tick << ": " << stepped.error;
            if (!stepped.ok) return hashes;
            const TickHashes tickHashes = s.tickHashes();
            // The hash so far is the seed of the next one, which makes the order of ticks count as
            // well as their contents.
            hashes.ticks = core::fnv1a64(&tickHashes.stateHash, 8, hashes.ticks);
            hashes.ticks = core::fnv1a64(&tickHashes.eventsHash, 8, hashes.ticks);
            hashes.frames = core::fnv1a64(&s.currentFrame(), sizeof(sim::FrameFacts), hashes.frames);
            // Set once and then left alone. The tick is counted from 0 and looked at after its
            // step, so 0 would mean that the race was racing after the very first step.
            if (!hashes.racingAt && s.state().hub[sim::hub::phase] == 3) hashes.racingAt = tick;
        }
        const sim::ReplayRun& replay = s.replayRun();
        // sizeof covers the elements here because the snapshot holds them in itself. The tapes
        // below are sized at run time and need size() times the width of a word.
        hashes.replay = core::fnv1a64(replay.snapshot.data(), sizeof(replay.snapshot), hashes.replay);
        for (const auto& tape : replay.tapes)
            hashes.replay = core::fnv1a64(tape.data(), tape.size() * sizeof(std::uint16_t), hashes.replay);
        return hashes;
    }

    test::TempDir dir;
};

// The mode and the count of cars stand in both the selection and the configuration and have to be
// set alike in each.
RaceStart freeRun() {
    RaceStart words;
    words.selection.mode = 3;
    words.selection.difficulty = 1;
    words.selection.group = 2;
    words.selection.carCount = 1;
    words.selection.playerCount = 1;
    words.config.mode = 3;
    words.config.difficulty = 1;
    words.config.lapThreshold = 3;
    words.config.carCount = 1;
    return words;
}

TEST_F(RaceRunDisc, BothRacesRunTheSameTwice) {
    RaceStart defaultRace = test::defaultRaceWords();
    defaultRace.config.difficulty = 1;
    defaultRace.config.lapThreshold = 3;
    defaultRace.config.carCount = 14;
    const struct {
        const char* name;
        RaceStart words;
    } races[] = {{"the default race", defaultRace}, {"the free run", freeRun()}};
    for (const auto& race : races) {
        SCOPED_TRACE(race.name);
        const RunHashes first = run(race.words);
        const RunHashes second = run(race.words);
        EXPECT_EQ(first.ticks, second.ticks);
        EXPECT_EQ(first.frames, second.frames);
        EXPECT_EQ(first.replay, second.replay);
        // Two runs that never reach racing would compare equal below, and an empty value must not
        // be dereferenced, so this stops the test first.
        ASSERT_TRUE(first.racingAt.has_value()) << "never racing in " << kTicks << " ticks";
        EXPECT_EQ(first.racingAt, second.racingAt);
        if (race.words.selection.mode == 0) EXPECT_LT(*first.racingAt, 400u);
    }
}

} // namespace
} // namespace varnel::host
