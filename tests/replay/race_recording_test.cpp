/*
 * Takes race recordings through a full round trip: beginRecording sets the start and the
 * controller set-ups, recordTick adds ticks in order, writeRecordedRace turns the result into
 * bytes, and readReplayContents reads those bytes back. Most expectations look at what the replay
 * reader returns, so the recorder and the reader are held to one format. A pause input that would
 * read back differently, or a start the reader refuses, surfaces as a failed write whose text says
 * what was wrong.
 */
#include "replay/race_recording.hpp"

#include "replay/replay_contents.hpp"
#include "replay/replay_file.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

using Steps = std::array<std::uint8_t, 3>;

// All four stick bytes differ, so swapped sticks or swapped axes fail the comparison with the pad
// read back. Where a loop passes its tick number as the buttons, a tick read from the wrong place
// shows as well.
sim::PadRecord analogPad(std::uint16_t buttons) {
    sim::PadRecord pad;
    pad.connected = 1;
    pad.kind = 2;
    pad.buttons = buttons;
    pad.rightStick = {0x80, 0x7F};
    pad.leftStick = {0x01, 0xFE};
    pad.pressures[6] = 0xFF;
    return pad;
}

// The frame word starts at a nonzero value so that the tick word of tick t, 77 + t, cannot be
// mistaken for the tick number itself.
RaceStart raceStart() {
    RaceStart start{};
    start.seed = 0x4321;
    start.frameWordStart = 77;
    start.introTicks = 999; // cleared when the recording begins
    return start;
}

// Player 1's filled bytes are one above player 0's (byte 10 is 30 and 31), so records stored in
// the wrong order compare unequal. The largest value is 3 * 63 + 1 = 190, which fits a byte
// without wrapping.
std::array<sim::ControllerSetUp, 2> setUps() {
    std::array<sim::ControllerSetUp, 2> setUps{};
    for (std::size_t p = 0; p < 2; ++p) {
        sim::ControllerSetUpBytes bytes{};
        for (std::size_t k = 0; k < 64; ++k) bytes[k] = static_cast<std::uint8_t>(k == 54 || k == 55 ? 0 : 3 * k + p);
        setUps[p] = sim::controllerSetUpOf(bytes);
    }
    return setUps;
}

// The checks here are EXPECT and not ASSERT because a fatal gtest assertion can stand only in a
// function returning void. After a failed write the read still runs on whatever value came with
// it, so one broken recording can report two failures.
PadDriverReplay readBack(const RecordedRace& race) {
    const auto bytes = writeRecordedRace(race);
    EXPECT_TRUE(bytes.ok) << bytes.error;
    const auto read = readReplayContents(bytes.value);
    EXPECT_TRUE(read.ok) << read.error;
    return read.value;
}

// The file takes the lowest version that can hold the race: 3 for default steps and no camera
// options, 4 once volume steps differ at the start or change during the race, 5 with camera
// options. A later change of steps alone widens the ticks and leaves the start block as it was.
TEST(RaceRecording, TheFormsChooseTheVersion) {
    struct Case {
        const char* what;
        Steps startSteps;
        std::uint8_t camera;
        std::optional<Steps> laterSteps; // given at tick 2
        std::uint32_t version;
        std::size_t block;
        std::uint8_t extra;
    };
    // The block sizes are 70, 71 and 72 words of four bytes. The last column is the tick's own
    // bytes: 1 for the pause choice, or 4 when three volume steps follow it. Giving the same steps
    // again is no change, so that row stays at version 3 with one byte.
    const Case cases[] = {
        {"the defaults", {13, 13, 13}, 0, std::nullopt, 3, 280, 1},
        {"other start steps", {10, 13, 13}, 0, std::nullopt, 4, 284, 1},
        {"the same steps given again", {13, 13, 13}, 0, Steps{13, 13, 13}, 3, 280, 1},
        {"steps that change", {13, 13, 13}, 0, Steps{9, 13, 13}, 4, 280, 4},
        {"camera options", {13, 13, 13}, 1, std::nullopt, 5, 288, 1},
        {"camera options and changing steps", {13, 13, 13}, 1, Steps{9, 8, 7}, 5, 288, 4},
    };
    for (const Case& c : cases) {
        RaceStart start = raceStart();
        start.volumeSteps = c.startSteps;
        start.cameraOptions = c.camera;
        RecordedRace race;
        beginRecording(race, start, setUps());
        // The later steps are handed over at tick 2 alone and tick 3 passes none, which lets the
        // checks below tell a step change that persists from one that lasts a single tick.
        for (int t = 0; t < 4; ++t)
            recordTick(race, {analogPad(static_cast<std::uint16_t>(t)), sim::PadRecord{}}, sim::PauseInput::of(0),
                       false, t == 2 ? c.laterSteps : std::nullopt);
        const PadDriverReplay replay = readBack(race);
        EXPECT_EQ(replay.file.version, c.version) << c.what;
        EXPECT_EQ(replay.file.race_start.size(), c.block) << c.what;
        EXPECT_EQ(replay.file.extra_size, c.extra) << c.what;
        // A tick is its own bytes plus two pads of 20 bytes, so four ticks take 4 * 41 = 164 bytes
        // with the pause byte alone and 4 * 44 = 176 with volume steps.
        EXPECT_EQ(replay.file.inputs.size(), 4u * (c.extra + 40)) << c.what;
        EXPECT_EQ(replay.file.build_id, "varnel host recorder");
        EXPECT_EQ(replay.file.seed, 0x4321u);
        EXPECT_EQ(replay.file.fingerprint, floatFingerprint());
        // This holds for version 3 too, where the 280-byte block has no word for the steps and the
        // reader supplies 13, 13, 13.
        EXPECT_EQ(replay.start.volumeSteps, c.startSteps) << c.what;
        if (c.extra == 4) {
            // The ticks before the change carry the old steps, the change holds on.
            EXPECT_EQ(replayVolumeSteps(replay, 1), c.startSteps) << c.what;
            EXPECT_EQ(replayVolumeSteps(replay, 2), c.laterSteps) << c.what;
            EXPECT_EQ(replayVolumeSteps(replay, 3), c.laterSteps) << c.what;
        }
        for (std::uint64_t t = 0; t < 4; ++t) {
            const auto input = readPadSamples(replay, t);
            ASSERT_TRUE(input.ok) << input.error;
            EXPECT_EQ(input.value.pads[0], analogPad(static_cast<std::uint16_t>(t)));
            EXPECT_EQ(input.value.tickWord, 77 + t);
        }
    }
}

// The stored number counts ticks from 1 up to and including the first one flagged as countdown,
// and 0 means that no countdown came.
TEST(RaceRecording, IntroTicksCountToTheFirstCountdownTick) {
    // With 3 the flag is set on ticks 3, 4 and 5, and the count must stay at 3 instead of
    // following the later ticks. With 0 the flag is never set.
    for (const int first : {3, 0}) {
        RecordedRace race;
        beginRecording(race, raceStart(), setUps());
        EXPECT_EQ(race.start.introTicks, 0u);
        // recordTick returns the number of ticks recorded so far, this one included, so the first
        // call gives 1.
        for (int t = 1; t <= 5; ++t)
            EXPECT_EQ(recordTick(race, {}, sim::PauseInput::of(0), first != 0 && t >= first, std::nullopt),
                      static_cast<std::uint64_t>(t));
        const PadDriverReplay replay = readBack(race);
        EXPECT_EQ(replay.start.introTicks, static_cast<std::uint32_t>(first));
    }
}

// Each tick is kept only in a form the reader gives back equal.
TEST(RaceRecording, ATickRoundTripsOrRefusesTheRecording) {
    sim::PadRecord loose; // disconnected, with bytes the pad driver ignores
    loose.kind = 2;
    loose.buttons = 0xFFFF;
    loose.pressures[3] = 9;
    // The reader accepts 0 or 1 in the connected byte, so the recorder has to store any such
    // nonzero value as 1; the expected pad below is analogPad(1), whose connected is 1.
    sim::PadRecord seven = analogPad(1);
    seven.connected = 7;
    sim::PadRecord kindFive = analogPad(0);
    kindFive.kind = 5;
    // A bit above the low byte leaves the choice at 0, yet the input no longer equals a plain
    // choice 0. One stored byte cannot carry it, so the write must refuse.
    sim::PauseInput stray = sim::PauseInput::of(0);
    stray.keys |= 0x100;

    struct Case {
        const char* what;
        sim::PadPair pads;
        sim::PauseInput pause;
        std::optional<Steps> steps;
        const char* text;        // empty: the tick reads back
        sim::PadPair readPads{}; // what the reader gives back
        std::uint8_t pauseByte = 0;
    };
    // A pause value v is stored as the byte 33 + v, so 13 gives 46 and -1 gives 32. The refusals
    // follow from that: 14 gives 47, which reads as nothing, and 223 gives 256, which wraps to the
    // byte 0 and would pass for choice 0. Choice 2 with the value 5 would land on 38, the byte of
    // choice 1 with that value.
    const Case cases[] = {
        {"value 13", {}, sim::PauseInput::of(1, 13), std::nullopt, "", {}, 46},
        {"value -1", {}, sim::PauseInput::of(1, -1), std::nullopt, "", {}, 32},
        {"choice 3", {}, sim::PauseInput::of(3), std::nullopt, "", {}, 3},
        {"connected 7", {seven, {}}, sim::PauseInput::of(0), std::nullopt, "", {analogPad(1), {}}, 0},
        {"a disconnected pad's bytes",
         {analogPad(2), loose},
         sim::PauseInput::of(0),
         std::nullopt,
         "",
         {analogPad(2), {}},
         0},
        {"value 223",
         {},
         sim::PauseInput::of(1, 223),
         std::nullopt,
         "the recording: tick 1: the pause input (choice 1 with the value 223) would read back as choice 0"},
        {"choice 2 with a value",
         {},
         sim::PauseInput::of(2, 5),
         std::nullopt,
         "the recording: tick 1: the pause input (choice 2 with the value 5) would read back as choice 1 with the "
         "value 5"},
        {"choice 5",
         {},
         sim::PauseInput::of(5),
         std::nullopt,
         "the recording: tick 1: the pause input (choice 5) would be stored as the byte 5, which no replay reads"},
        {"value 14",
         {},
         sim::PauseInput::of(1, 14),
         std::nullopt,
         "the recording: tick 1: the pause input (choice 1 with the value 14) would be stored as the byte 47, which "
         "no replay reads"},
        {"stray pause bits",
         {},
         stray,
         std::nullopt,
         "the recording: tick 1: the pause input (choice 0 and stray bytes) would read back as choice 0"},
        {"kind 5",
         {analogPad(0), kindFive},
         sim::PauseInput::of(0),
         std::nullopt,
         "the recording: tick 1: the pad of player 1 is of kind 5, beyond the 0 to 4 of a pad sample"},
        {"step 16",
         {},
         sim::PauseInput::of(0),
         Steps{13, 16, 13},
         "the recording: tick 1: the volume step 16 is beyond the 16 of the tables"},
    };
    for (const Case& c : cases) {
        RecordedRace race;
        beginRecording(race, raceStart(), setUps());
        // A plain tick goes first so that the case under test is tick 1, the number the expected
        // texts carry.
        recordTick(race, {analogPad(0), {}}, sim::PauseInput::of(0), false, std::nullopt);
        recordTick(race, c.pads, c.pause, false, c.steps);
        if (!std::string(c.text).empty()) {
            recordTick(race, {}, sim::PauseInput::of(1, 221), false, std::nullopt); // a later problem is not the first
            const auto written = writeRecordedRace(race);
            EXPECT_FALSE(written.ok) << c.what;
            EXPECT_EQ(written.error, c.text) << c.what;
            // A refused recording hands out no partial bytes.
            EXPECT_TRUE(written.value.empty());
            continue;
        }
        const PadDriverReplay replay = readBack(race);
        // Tick 0 fills bytes 0 to 40, one pause byte and two pads of 20, so byte 41 is the pause
        // byte of tick 1. This relies on the accepted rows giving no steps, which keeps the ticks
        // at one own byte.
        EXPECT_EQ(replay.file.inputs[41], c.pauseByte) << c.what;
        EXPECT_EQ(replayPauseInput(replay, 1), c.pause) << c.what;
        const auto input = readPadSamples(replay, 1);
        ASSERT_TRUE(input.ok) << c.what << ": " << input.error;
        EXPECT_EQ(input.value.pads, c.readPads) << c.what;
    }
}

// Both refusals come from writeRecordedRace; beginRecording takes the bad start without a result
// to check.
TEST(RaceRecording, AStartTheReaderRefusesIsNotWritten) {
    RecordedRace race;
    RaceStart start = raceStart();
    start.selection.mode = 7;
    // Both mode words get the same value, so the text is about the unknown mode and not about the
    // loader and the simulation disagreeing.
    start.config.mode = 7;
    beginRecording(race, start, setUps());
    EXPECT_EQ(writeRecordedRace(race).error,
              "the recording: race start: the selection.mode word 7 is not a race mode that a menu or the demo "
              "starts (docs/research/q6-modes.md 2)");
    start = raceStart();
    start.cameraOptions = 2;
    // Beginning again on the same object replaces the refused start: the next error is about the
    // camera options, with no trace of the mode.
    beginRecording(race, start, setUps());
    EXPECT_EQ(writeRecordedRace(race).error, "the recording: the race start reads back as another race");
}

// A recording of no ticks is still a valid file, and writing neither ends nor alters a recording:
// ticks are added after the first write, and two writes in a row give equal bytes.
TEST(RaceRecording, NoTicksAndTheSameBytesTwice) {
    RecordedRace race;
    beginRecording(race, raceStart(), setUps());
    const PadDriverReplay empty = readBack(race);
    EXPECT_TRUE(empty.file.inputs.empty());
    // The comparison is with race.start and not raceStart(), because beginning the recording
    // turned the 999 intro ticks into 0.
    EXPECT_EQ(empty.start, race.start);
    EXPECT_EQ(empty.controls, setUps());

    // The ticks mix pause choices, the countdown flag at tick 20 and a step change at tick 30, so
    // the repeated write also covers the wide tick form.
    for (int t = 0; t < 50; ++t)
        recordTick(race, {analogPad(static_cast<std::uint16_t>(t)), {}}, sim::PauseInput::of(t % 5 == 0 ? 1 : 0),
                   t == 20, t == 30 ? std::optional<Steps>(Steps{1, 2, 3}) : std::nullopt);
    const auto once = writeRecordedRace(race);
    const auto twice = writeRecordedRace(race);
    ASSERT_TRUE(once.ok) << once.error;
    EXPECT_EQ(once.value, twice.value);
}

} // namespace
} // namespace varnel::host
