/*
 * Checks the record a race is started from as it passes through the functions that make and change
 * it. The deriving functions take a set-up and return a changed one, so a test compares the result
 * with what it passed in. A non-null replay pointer marks a recorded race, where a second pad or a
 * flag byte asked for does not take effect. The HUD is chosen from the race's mode and the first
 * player's car, and a car that names no HUD comes back as a failure.
 */
#include "host/race/setup/race_set_up.hpp"

#include "host/race/setup/race_start_words.hpp"
#include "replay/replay_contents.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace varnel::host {
namespace {

// The race start's words in block order, without the count word.
std::vector<std::uint32_t> startWords(const RaceStart& start) {
    const std::vector<std::uint8_t> bytes = raceStartWords(start);
    std::vector<std::uint32_t> words;
    // Starts behind the four bytes of the count word and puts each word together lowest byte
    // first: 1, 2, 0, 0 gives 0x0201. The top byte is widened before its shift, as 0x80 or more
    // shifted by 24 does not fit a signed int.
    for (std::size_t at = 4; at + 4 <= bytes.size(); at += 4)
        words.push_back(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24);
    return words;
}

TEST(RaceSetUp, ANewSetUpIsZeroButTheBestSectionsAndVolumes) {
    const RaceSetUp setUp = newRaceSetUp();
    const std::vector<std::uint32_t> words = startWords(setUp.start);
    ASSERT_EQ(words.size(), 69u); // default volumes and camera byte add no word
    for (std::size_t k = 0; k < words.size(); ++k) {
        // 11 + 38 + 11 = 60, so words 60 to 62 are the three best sections, filled with the
        // largest signed 32-bit number. The six words after them are zero again.
        const bool bestSection = k >= 60 && k <= 62; // after 11 selection, 38 players' and 11 config words
        EXPECT_EQ(words[k], bestSection ? 0x7FFFFFFFu : 0u) << k;
    }
    EXPECT_EQ(setUp.start.volumeSteps, (std::array<std::uint8_t, 3>{13, 13, 13}));
    EXPECT_EQ(setUp.start.cameraOptions, 0);
    // Comparing the bytes covers every field they hold, without naming the fields here.
    for (const auto& c : setUp.controls) EXPECT_EQ(sim::bytesOf(c), sim::ControllerSetUpBytes{});
    EXPECT_EQ(setUp.replay, nullptr);
    EXPECT_EQ(setUp.tickCount, 0u);
    EXPECT_EQ(setUp.cameraCycle, 0);
    EXPECT_TRUE(setUp.racePresses.empty());
    EXPECT_EQ(setUp.recordedVoiceStates, nullptr);
    EXPECT_EQ(newRaceStartRecord(), setUp.start);
}

TEST(RaceSetUp, FromWordsAndControlsCopiesBoth) {
    RaceStart start = defaultRaceConfig();
    // The changed seed, volumes and wheel value differ from the defaults, so a builder that filled
    // in defaults would fail.
    start.seed = 77;
    start.volumeSteps = {1, 2, 3};
    auto controls = defaultControls(1);
    controls[1].wheelUpper = 5;
    const RaceSetUp setUp = raceSetUpFrom(start, controls);
    EXPECT_EQ(setUp.start, start);
    EXPECT_EQ(setUp.controls, controls);
    EXPECT_EQ(setUp.replay, nullptr);
    EXPECT_EQ(setUp.tickCount, 0u);
}

TEST(RaceSetUp, TheHudIsTheFirstPlayersCarsUnlessTwoPlayersRace) {
    struct Case {
        std::uint32_t mode;
        std::uint32_t carClass;
        std::uint32_t variant;
        bool ok;
        std::uint32_t kind;
        const char* text;
    };
    const Case cases[] = {
        {0, 1, 2, true, 5, ""},
        {3, 7, 0, true, 19, ""},
        {6, 1, 2, true, 27, ""},
        {6, 99, 99, true, 27, ""}, // the two-player kind asks nothing of the cars
        {0, 1, 3, false, 0, "the HUD's kind: the variant 3 of the class 1 is not 0 to 2"},
        {2, 0xFFFFFFFFu, 0, false, 0, "the HUD's kind: the car's class -1 and variant 0 name no HUD kind"},
    };
    for (const Case& c : cases) {
        RaceSetUp setUp = newRaceSetUp();
        setUp.start.config.mode = c.mode;
        // In the first case the selection's mode becomes 6, which would give kind 27 if it were
        // read, instead of the expected 5.
        setUp.start.selection.mode = 6 - c.mode; // the selection's mode is not the one looked at
        setUp.start.players[0].carClass = c.carClass;
        setUp.start.players[0].variant = c.variant;
        // The second player's class differs from the first's in every case, so a mix-up of the two
        // would show. Both cars are handed on in the choice, whatever the mode.
        setUp.start.players[1].carClass = 4;
        setUp.start.players[1].variant = 1;
        const auto chosen = chooseRaceHud(setUp);
        ASSERT_EQ(chosen.ok, c.ok) << c.mode << " " << c.carClass << " " << c.variant << ": " << chosen.error;
        if (!c.ok) {
            EXPECT_EQ(chosen.error, c.text);
            EXPECT_EQ(chosen.kind, core::kPlainFailure);
            continue;
        }
        EXPECT_EQ(chosen.value, (HudChoice{c.kind, c.carClass, c.variant, 4, 1}));
    }
}

// A set-up that plays a recorded race.
RaceSetUp withReplay(RaceSetUp setUp) {
    // An empty recording is enough, because the tests look at the pointer and not at what it
    // holds.
    setUp.replay = std::make_shared<const PadDriverReplay>();
    return setUp;
}

TEST(RaceSetUp, DerivedSetUpsKeepARecordedRace) {
    RaceSetUp plain;
    plain.start = defaultRaceConfig();
    plain.controls = defaultControls();
    plain.tickCount = 3600;
    RaceSetUp recorded = withReplay(plain);
    recorded.start.cameraOptions = 1;

    struct Case {
        bool replay;
        bool secondPad;
        std::uint8_t cycle;
    };
    for (const Case& c : {Case{false, true, 1}, Case{false, false, 0}, Case{true, true, 0}, Case{true, false, 0}}) {
        RaceSetUp from = c.replay ? recorded : plain;
        // Where 0 is expected the field starts at 1, and the other way round, so a builder that
        // left it alone would fail.
        from.cameraCycle = 1 - c.cycle; // the builder sets it either way
        const RaceSetUp made = withSecondPad(from, c.secondPad);
        EXPECT_EQ(made.cameraCycle, c.cycle) << c.replay << c.secondPad;
        EXPECT_EQ(made.start, from.start);
        EXPECT_EQ(made.replay, from.replay);
        EXPECT_EQ(made.tickCount, 3600u);
    }

    EXPECT_EQ(withFlagByte(plain, 1).start.cameraOptions, 1);
    // The byte can be cleared again as well as set, as long as no recording is there.
    EXPECT_EQ(withFlagByte(withFlagByte(plain, 1), 0).start.cameraOptions, 0);
    EXPECT_EQ(withFlagByte(recorded, 0).start.cameraOptions, 1) << "the recording's byte stays";
    EXPECT_EQ(withFlagByte(recorded, 0).start.config, recorded.start.config);

    // Presses, unlike the flag byte, can be given to a recorded race. They replace the list, so an
    // empty one clears it.
    const RaceSetUp pressed = withRacePresses(recorded, {10, 900});
    EXPECT_EQ(pressed.racePresses, (std::vector<std::uint64_t>{10, 900}));
    EXPECT_EQ(pressed.replay, recorded.replay);
    EXPECT_TRUE(withRacePresses(pressed, {}).racePresses.empty());
}

} // namespace
} // namespace varnel::host
