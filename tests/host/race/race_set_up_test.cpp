/*
 * Checks how a race's set-up is put together before any session exists: its zero state, copies
 * from given words, the controls block, shared progress and the choice of HUD. Nothing is
 * simulated, so each test builds its input, calls one function or a few, and compares the result.
 * The start record is compared through its serialised words, which also pins their order. Refusals
 * are checked along with their full text.
 */
#include "host/race/race_set_up.hpp"

#include "host/race/race_setups.hpp"
#include "replay/controls_block.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::host {
namespace {

// The race start's words in block order, without the count word.
std::vector<std::uint32_t> startWords(const RaceStart& start) {
    const std::vector<std::uint8_t> bytes = raceStartWords(start);
    std::vector<std::uint32_t> words;
    // Starts at byte 4 to pass over the count word. The top byte is widened to unsigned before its
    // shift, as 0x80 or more moved up by 24 would not fit a signed int. The bytes FF FF FF 7F give
    // 0x7FFFFFFF.
    for (std::size_t at = 4; at + 4 <= bytes.size(); at += 4)
        words.push_back(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24);
    return words;
}

TEST(RaceSetUp, ANewSetUpIsZeroButTheBestSectionsAndVolumes) {
    const RaceSetUp setUp = newRaceSetUp();
    const std::vector<std::uint32_t> words = startWords(setUp.start);
    ASSERT_EQ(words.size(), 69u); // default volumes and camera byte add no word
    for (std::size_t k = 0; k < words.size(); ++k) {
        // 11 + 38 + 11 = 60 words come first, so the three best sections are words 60, 61 and 62,
        // and six more words make up the 69.
        const bool bestSection = k >= 60 && k <= 62; // after 11 selection, 38 players' and 11 config words
        EXPECT_EQ(words[k], bestSection ? 0x7FFFFFFFu : 0u) << k;
    }
    EXPECT_EQ(setUp.start.volumeSteps, (std::array<std::uint8_t, 3>{13, 13, 13}));
    EXPECT_EQ(setUp.start.cameraOptions, 0);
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
    start.seed = 77;
    start.volumeSteps = {1, 2, 3};
    auto controls = defaultControls(1);
    // Only the second player's record is changed, so a copy that used the first for both would
    // fail.
    controls[1].wheelUpper = 5;
    const RaceSetUp setUp = raceSetUpFrom(start, controls);
    EXPECT_EQ(setUp.start, start);
    EXPECT_EQ(setUp.controls, controls);
    EXPECT_EQ(setUp.replay, nullptr);
    EXPECT_EQ(setUp.tickCount, 0u);
}

TEST(RaceSetUp, RaceControlsReplaceBothVibrationWords) {
    std::array<SetUpRecordBytes, 2> records{};
    for (std::size_t p = 0; p < 2; ++p)
        for (std::size_t k = 0; k < 64; ++k) records[p][k] = static_cast<std::uint8_t>(k + 9 * p + 2);
    // The bytes run from 2 to 65 for the first player and from 11 to 74 for the second. None is 0
    // or 1 and the two records differ, so a vibration word left over from the block or swapped
    // players would be noticed.
    const std::vector<std::uint8_t> block = controlsBlockOf(records);
    const auto fromBlock = controlsBlockFrom(block);
    ASSERT_TRUE(fromBlock.has_value());
    for (std::uint8_t vibration : {0, 1, 2}) {
        const auto setUps = raceControls(vibration, &block);
        for (std::size_t p = 0; p < 2; ++p) {
            // The word is the reverse of the setting: 1 gives 0, while 0 and 2 both give 1.
            EXPECT_EQ(setUps[p].vibrationOff, vibration == 1 ? 0u : 1u) << int(vibration);
            sim::ControllerSetUp expected = (*fromBlock)[p];
            // Taking over this one word and then comparing whole records shows that all the rest
            // still comes from the block.
            expected.vibrationOff = setUps[p].vibrationOff;
            EXPECT_EQ(setUps[p], expected);
        }
    }
    // No block, or one that is not a controls block: the defaults.
    EXPECT_EQ(raceControls(1, nullptr), defaultControls(1));
    EXPECT_EQ(raceControls(0, nullptr), defaultControls(0));
    const std::vector<std::uint8_t> shortBlock(183, 0xEE);
    EXPECT_EQ(raceControls(1, &shortBlock), defaultControls(1));
}

TEST(RaceSetUp, ProgressPartScalesIntoItsShare) {
    std::vector<float> seen;
    // Maps x to 0.25 + x * 0.5, so 0.5 becomes 0.5 and 1 becomes 0.75. These values are exact in
    // binary, which is why the floats can be compared for equality.
    const auto part = progressPart([&](float x) { seen.push_back(x); }, 0.25f, 0.75f);
    for (float x : {0.0f, 0.5f, 1.0f}) part(x);
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f, 0.75f}));
    // A part of a part.
    seen.clear();
    // The inner part turns 1 into 0.5, and the outer one turns that into 0.25 + 0.5 * 0.5 = 0.5.
    progressPart(part, 0.0f, 0.5f)(1.0f);
    EXPECT_EQ(seen, (std::vector<float>{0.5f}));
    // Without a callback the result is empty too, so a caller can test it before calling.
    EXPECT_FALSE(progressPart({}, 0.0f, 0.96f));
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
        // Modes 0 and 6 trade places here, so a choice made by the selection's mode would give the
        // wrong kind.
        setUp.start.selection.mode = 6 - c.mode; // the selection's mode is not the one looked at
        setUp.start.players[0].carClass = c.carClass;
        setUp.start.players[0].variant = c.variant;
        setUp.start.players[1].carClass = 4;
        setUp.start.players[1].variant = 1;
        const auto chosen = chooseRaceHud(setUp);
        ASSERT_EQ(chosen.ok, c.ok) << c.mode << " " << c.carClass << " " << c.variant << ": " << chosen.error;
        if (!c.ok) {
            EXPECT_EQ(chosen.error, c.text);
            EXPECT_EQ(chosen.kind, core::kPlainFailure);
            continue;
        }
        // The classes and variants of both players are passed on as they were set, in one-player
        // races too. Even 99 comes through unchanged in mode 6.
        EXPECT_EQ(chosen.value, (HudChoice{c.kind, c.carClass, c.variant, 4, 1}));
    }
}

} // namespace
} // namespace varnel::host
