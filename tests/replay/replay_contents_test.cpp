/*
 * Checks how the bytes of a replay file become a PadDriverReplay and how single ticks are then
 * taken out of it. Files are built by hand with HandReplay, changed in one respect and passed to
 * readReplayContents, which checks the header, both blocks and the own bytes of the ticks. The pad
 * samples are left unchecked at that point; readPadSamples checks them when a tick is played.
 * replayPauseInput and replayVolumeSteps return nothing where a tick or its bytes do not exist.
 */
#include "replay/replay_contents.hpp"

#include "support/replay_files.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

using test::HandReplay;
using test::handStartBlock;
using test::handTick;
using Bytes = std::vector<std::uint8_t>;

// In order: connected, kind, the button word with its low byte first (0x0040), the right stick,
// the left stick and the first pressure. The rest of the 20-byte sample is left to handTick.
const Bytes kAnalog{1, 2, 0x40, 0x00, 0x80, 0x80, 0x10, 0xF0, 0xFF};
const Bytes kNoPad{};

// A version-3 file of one 41-byte tick (choice 4, an analog first pad, no
// second pad) with a 280-byte start block whose frame word starts at 1000.
HandReplay oneTick() {
    // The seed stands both in the header and in the start block, and loading fails if the two
    // differ.
    HandReplay r;
    r.seed = 0x1234;
    r.start = handStartBlock(70, 0, 0x1234, 1000);
    r.inputs = handTick({4}, kAnalog, kNoPad);
    return r;
}

// Follows one file from its bytes to the values a tick is played with, including what comes back
// for the record after the last.
TEST(ReplayContents, AHandMadeVersion3FileLoadsAndPlays) {
    const auto read = readReplayContents(oneTick().bytes());
    ASSERT_TRUE(read.ok) << read.error;
    const PadDriverReplay& replay = read.value;
    EXPECT_EQ(replay.start.seed, 0x1234);
    EXPECT_EQ(replay.start.frameWordStart, 1000u);
    EXPECT_EQ(replay.file.inputs.size(), 41u);

    const auto input = readPadSamples(replay, 0);
    ASSERT_TRUE(input.ok) << input.error;
    // The tick word is the start block's frame word plus the record number, here 1000 + 0.
    EXPECT_EQ(input.value.tickWord, 1000u);
    const sim::PadRecord& pad = input.value.pads[0];
    EXPECT_EQ(pad.connected, 1);
    EXPECT_EQ(pad.kind, 2);
    EXPECT_EQ(pad.buttons, sim::pad::kCross);
    EXPECT_EQ(pad.rightStick, (std::array<std::uint8_t, 2>{0x80, 0x80}));
    EXPECT_EQ(pad.leftStick, (std::array<std::uint8_t, 2>{0x10, 0xF0}));
    EXPECT_EQ(pad.pressures[0], 0xFF);
    EXPECT_EQ(input.value.pads[1], sim::PadRecord{});
    EXPECT_EQ(input.value.replayRun, nullptr);

    EXPECT_EQ(replayPauseInput(replay, 0), sim::PauseInput::of(4));
    EXPECT_EQ(replayPauseInput(replay, 1), std::nullopt) << "past the last record";
    EXPECT_EQ(replayVolumeSteps(replay, 0), std::nullopt) << "one own byte carries no steps";
    EXPECT_EQ(readPadSamples(replay, 1).error, "replay: record 1 is past the file's 1");
}

TEST(ReplayContents, TheControlsBlockGivesBackTheRecords) {
    HandReplay r = oneTick();
    // Each byte holds its position plus one, so a field's value tells where it was read from. The
    // highest is 184, so nothing wraps.
    for (std::size_t k = 0; k < 184; ++k) r.controls[k] = static_cast<std::uint8_t>(k + 1);
    const auto read = readReplayContents(r.bytes());
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value.controls[0].sources[0], 1);
    // Bytes 64 to 67 hold 65 to 68, or 0x41 to 0x44, and the lowest comes first.
    EXPECT_EQ(read.value.controls[0].vibrationOff, 0x44434241u) << "block bytes 64 to 67";
    // A record is 92 bytes, so this field starts at 92 + 88 = 180 and its first byte is 181, or
    // 0xB5.
    EXPECT_EQ(read.value.controls[1].wheelLower, 0xB8B7B6B5u) << "block bytes 88 to 91 of the second record";
    // No byte of the block is zero here, so the zeros show that this field does not take over what
    // the file holds.
    EXPECT_EQ(read.value.controls[1].zero, (std::array<std::uint8_t, 2>{0, 0}));
}

// Every row starts from a file that loads, so the text belongs to the one change made. Rows that
// alter the tick's shape also resize the inputs, for example 1 + 20 = 21 bytes for one port and 1
// + 2 * 19 = 39 for short samples, to keep a whole tick.
TEST(ReplayContents, EveryRefusal) {
    struct Case {
        const char* what;
        void (*change)(HandReplay&);
        const char* text;
    };
    // The header seed 0x10000 + 0x1234 agrees with the start block in its low 16 bits, so the row
    // fails to be refused if the comparison cuts the header's value down to 16 bits.
    const Case cases[] = {
        {"a reader failure passes on", [](HandReplay& r) { r.version = 6; },
         "replay: version 6 is not supported (this build reads versions 3, 4 and 5)"},
        {"two own bytes", [](HandReplay& r) { r.extraSize = 2, r.inputs.push_back(0); },
         "replay: a tick's own record of 2 bytes is not the pad driver's (none, 1: the pause menu's choice, or 4: "
         "the choice and the volume steps)"},
        {"volume steps in version 3", [](HandReplay& r) { r.extraSize = 4, r.inputs.insert(r.inputs.begin(), 3, 13); },
         "replay: a tick record with volume steps is version 4's, the file says version 3"},
        {"a 284-byte block in version 3", [](HandReplay& r) { r.start = handStartBlock(71, 0x0C0D0D, 0x1234); },
         "replay: a start block with volume steps is version 4's, the file says version 3"},
        {"a 288-byte block in version 4",
         [](HandReplay& r) { r.version = 4, r.start = handStartBlock(72, 0x0D0D0D, 0x1234); },
         "replay: a start block with camera options is version 5's, the file says version 4"},
        {"one port", [](HandReplay& r) { r.portCount = 1, r.inputs.resize(21); },
         "replay: the records are not the pad driver's (1 ports of 20 bytes)"},
        {"19-byte samples", [](HandReplay& r) { r.recordSize = 19, r.inputs.resize(39); },
         "replay: the records are not the pad driver's (2 ports of 19 bytes)"},
        {"a bad start block", [](HandReplay& r) { test::set32(r.start, 0, 71); },
         "race start: the word count 71 does not match the block's 280 bytes"},
        {"a short controls block", [](HandReplay& r) { r.controls.resize(183); },
         "replay: the controls block is not two setup records"},
        {"the header's seed", [](HandReplay& r) { r.seed = 0x10000 + 0x1234; },
         "replay: the header's seed is not the start block's"},
        {"pause byte 5", [](HandReplay& r) { r.inputs[0] = 5; }, "replay: record 0's pause choice 5 is not one"},
        {"pause byte 31 of record 1",
         [](HandReplay& r) {
             // The first tick stays valid and the bad one is appended, which shows that loading
             // checks later records too and counts them from 0.
             const Bytes second = handTick({31}, kNoPad, kNoPad);
             r.inputs.insert(r.inputs.end(), second.begin(), second.end());
         },
         "replay: record 1's pause choice 31 is not one"},
        {"pause byte 47", [](HandReplay& r) { r.inputs[0] = 47; }, "replay: record 0's pause choice 47 is not one"},
        {"a volume step of 16",
         [](HandReplay& r) {
             // Version 4 is needed here: in version 3 the wider tick would be refused before its
             // steps were looked at. Step 15 passes and 16 is the one named.
             r.version = 4, r.extraSize = 4;
             r.inputs = handTick({0, 15, 16, 0}, kNoPad, kNoPad);
         },
         "replay: record 0's volume step 16 is beyond the 16 of the tables"},
    };
    for (const Case& c : cases) {
        HandReplay r = oneTick();
        c.change(r);
        const auto read = readReplayContents(r.bytes());
        EXPECT_FALSE(read.ok) << c.what;
        EXPECT_EQ(read.error, c.text) << c.what;
        // The default replay has a record size of 1, whereas the file being read had 20, so
        // nothing of a refused file is left in the result.
        EXPECT_EQ(read.value.file.record_size, 1) << "a failure carries the default replay";
    }
}

TEST(ReplayContents, PauseBytes) {
    struct Case {
        std::uint8_t byte;
        std::optional<sim::PauseInput> input;
    };
    // Bytes 0 to 4 are plain choices. Bytes 32 to 46 mean choice 1 with the value byte - 33, so 32
    // is -1 and 46 is 13. The rows stand at the edges of these two ranges and of the gaps beside
    // them.
    const Case cases[] = {{0, sim::PauseInput::of(0)},
                          {4, sim::PauseInput::of(4)},
                          {5, std::nullopt},
                          {31, std::nullopt},
                          {32, sim::PauseInput::of(1, -1)},
                          {33, sim::PauseInput::of(1, 0)},
                          {46, sim::PauseInput::of(1, 13)},
                          {47, std::nullopt},
                          {255, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(pauseInputFromByte(c.byte), c.input) << int(c.byte);
        if (c.input) {
            // pauseByteOf is the inverse for the inputs that exist, and the recorder depends on
            // this to get back what it stored.
            EXPECT_EQ(pauseByteOf(*c.input), c.byte) << int(c.byte);
        }
    }
    const sim::PauseInput thirteen = sim::PauseInput::of(1, 13);
    EXPECT_EQ(thirteen.choice(), 1);
    EXPECT_TRUE(thirteen.hasValue());
    EXPECT_EQ(thirteen.value(), 13);
    // Choice 1 without a value is a different input from choice 1 with the value 0, which has a
    // byte of its own, 33.
    EXPECT_FALSE(sim::PauseInput::of(1).hasValue());
}

// With four own bytes the pause byte comes first and the three steps follow, so a tick is 44 bytes
// long. The second tick shows that the wider stride is used for the pads as well as for the steps.
TEST(ReplayContents, TicksWithVolumeStepsInVersion4) {
    HandReplay r = oneTick();
    r.version = 4;
    r.extraSize = 4;
    r.inputs = handTick({32, 10, 11, 12}, kAnalog, kNoPad);
    const Bytes second = handTick({1, 0, 15, 13}, kNoPad, kNoPad);
    r.inputs.insert(r.inputs.end(), second.begin(), second.end());
    const auto read = readReplayContents(r.bytes());
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(replayPauseInput(read.value, 0), sim::PauseInput::of(1, -1));
    EXPECT_EQ(replayVolumeSteps(read.value, 0), (std::array<std::uint8_t, 3>{10, 11, 12}));
    EXPECT_EQ(replayVolumeSteps(read.value, 1), (std::array<std::uint8_t, 3>{0, 15, 13}));
    EXPECT_EQ(replayVolumeSteps(read.value, 2), std::nullopt);
    const auto input = readPadSamples(read.value, 1);
    ASSERT_TRUE(input.ok) << input.error;
    // Record 1 follows the start word 1000 by one.
    EXPECT_EQ(input.value.tickWord, 1001u);
    EXPECT_EQ(input.value.pads[0].connected, 0);
}

// Without own bytes the pads begin at the start of the record. The pause byte is therefore erased
// along with the size change, leaving 40 bytes, and the kind read at the end proves the offset.
TEST(ReplayContents, NoOwnBytesGiveNoPauseInputAndNoSteps) {
    HandReplay r = oneTick();
    r.extraSize = 0;
    r.inputs.erase(r.inputs.begin());
    const auto read = readReplayContents(r.bytes());
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(replayPauseInput(read.value, 0), std::nullopt);
    EXPECT_EQ(replayVolumeSteps(read.value, 0), std::nullopt);
    EXPECT_EQ(readPadSamples(read.value, 0).value.pads[0].kind, 2);
}

// A bad sample does not keep the file from loading; it stops the tick that uses it.
TEST(ReplayContents, PadSamplesAreCheckedWhenPlayed) {
    struct Case {
        Bytes first;
        Bytes second;
        const char* text; // empty: the tick plays
    };
    // The connected byte must be 0 or 1 and the kind at most 4. A disconnected pad has to be zero
    // throughout: the kind byte is enough to refuse it, and so is a lone 1 in the twentieth and
    // last byte.
    const Case cases[] = {
        {{0, 1}, kNoPad, "replay: record 0 of player 0 is not a pad sample"},
        {{1, 4, 0xFF, 0xFF, 1, 2, 3}, kNoPad, ""},
        {{1, 5}, kNoPad, "replay: record 0 of player 0 is not a pad sample"},
        {{2}, kNoPad, "replay: record 0 of player 0 is not a pad sample"},
        {kAnalog,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         "replay: record 0 of player 1 is not a pad sample"},
        {kAnalog, {1, 0, 0x00, 0x08}, ""},
    };
    for (const Case& c : cases) {
        HandReplay r = oneTick();
        r.inputs = handTick({0}, c.first, c.second);
        const auto read = readReplayContents(r.bytes());
        ASSERT_TRUE(read.ok) << read.error << " (loading never looks at the samples)";
        const auto input = readPadSamples(read.value, 0);
        EXPECT_EQ(input.ok, std::string(c.text).empty()) << c.text;
        EXPECT_EQ(input.error, c.text);
        // The tick word would be 1000 on success, so a 0 shows that a refused tick passes on
        // nothing it had already worked out.
        if (!input.ok) {
            EXPECT_EQ(input.value.tickWord, 0u) << "a failure carries a zero tick input";
        }
    }
}

// An empty input is a valid file: it loads, and asking for its first record gives an error or no
// value instead of reading beyond the end.
TEST(ReplayContents, AFileOfNoTicks) {
    HandReplay r = oneTick();
    r.inputs.clear();
    const auto read = readReplayContents(r.bytes());
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(readPadSamples(read.value, 0).error, "replay: record 0 is past the file's 0");
    EXPECT_EQ(replayPauseInput(read.value, 0), std::nullopt);
    // A default replay (as a failed read leaves it) plays nothing either.
    EXPECT_EQ(readPadSamples(PadDriverReplay{}, 0).error, "replay: record 0 is past the file's 0");
}

} // namespace
} // namespace varnel::host
