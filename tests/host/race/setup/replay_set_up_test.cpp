/*
 * Checks where loadPadDriverReplay takes a race from. An empty path gives the race passed in, or
 * the default one, with no replay attached; a path gives the start words, controls and tick count
 * recorded in the file. The file tests record a race, write its bytes to a temporary folder and
 * load them back, then check the error texts for files that cannot be used.
 */
#include "host/race/setup/replay_set_up.hpp"

#include "core/files.hpp"
#include "host/race/setup/race_start_words.hpp"
#include "replay/race_recording.hpp"
#include "replay/replay_contents.hpp"
#include "replay/replay_file.hpp"
#include "support/temp_dir.hpp"
#include "support/unusual_files.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

TEST(ReplaySetUp, WithoutAPathTheGivenOrTheDefaultRace) {
    for (const std::uint8_t vibration : {0, 1}) {
        const auto plain = loadPadDriverReplay("", vibration, std::nullopt);
        ASSERT_TRUE(plain.ok) << plain.error;
        EXPECT_EQ(plain.value.start, defaultRaceConfig());
        EXPECT_EQ(plain.value.controls, defaultControls(vibration));
        EXPECT_EQ(plain.value.tickCount, 3600u);
        EXPECT_EQ(plain.value.replay, nullptr);
    }
    const auto given = loadPadDriverReplay("", 1, twoPlayerRaceConfig());
    ASSERT_TRUE(given.ok) << given.error;
    EXPECT_EQ(given.value.start, twoPlayerRaceConfig());
}

TEST(ReplaySetUp, AReplayFileSetsTheRaceUp) {
    RecordedRace race;
    RaceStart start = defaultRaceConfig();
    // Tick words count on from here: the seventh sample, index 6, must read 40 + 6 = 46 below.
    start.frameWordStart = 40;
    auto controls = defaultControls(0);
    controls[1].wheelUpper = 5;
    beginRecording(race, start, controls);
    sim::PadRecord pad;
    pad.connected = 1;
    // Seven ticks are recorded; the flag is set on index 2, the third, and the loaded race then
    // has introTicks 3.
    for (int t = 0; t < 7; ++t) recordTick(race, {pad, {}}, sim::PauseInput::of(0), t == 2, std::nullopt);
    const auto bytes = writeRecordedRace(race);
    ASSERT_TRUE(bytes.ok) << bytes.error;

    test::TempDir dir;
    const std::string path = (dir.path() / "race.vrpl").string();
    ASSERT_TRUE(core::writeBytesAtomically(path, bytes.value).ok);
    // The path wins over both other arguments: the controls come from the file too, recorded with
    // vibration 0 though 1 is passed here.
    const auto setUp = loadPadDriverReplay(path, 1, twoPlayerRaceConfig());
    ASSERT_TRUE(setUp.ok) << setUp.error;
    EXPECT_EQ(setUp.value.start, race.start) << "the file's race, not the given one";
    EXPECT_EQ(setUp.value.start.introTicks, 3u);
    EXPECT_EQ(setUp.value.controls, controls);
    EXPECT_EQ(setUp.value.tickCount, 7u);
    ASSERT_NE(setUp.value.replay, nullptr);
    EXPECT_EQ(readPadSamples(*setUp.value.replay, 6).value.tickWord, 46u);

    const std::string missing = (dir.path() / "none.vrpl").string();
    const auto absent = loadPadDriverReplay(missing, 1, std::nullopt);
    EXPECT_FALSE(absent.ok);
    EXPECT_EQ(absent.error.rfind("replay: ", 0), 0u) << absent.error;
    EXPECT_NE(absent.error.find(missing), std::string::npos) << absent.error;

    auto damaged = bytes.value;
    // One flipped bit is enough for the checksum to differ. The check below is for a prefix, rfind
    // at position 0, so the sums themselves are not spelled out.
    damaged[60] ^= 1;
    ASSERT_TRUE(core::writeBytesAtomically(path, damaged).ok);
    const auto refused = loadPadDriverReplay(path, 1, std::nullopt);
    EXPECT_EQ(refused.error.rfind(path + ": replay: checksum mismatch (stored ", 0), 0u) << refused.error;
}

// A replay is read only from a regular file of a replay's size: anything
// else is refused with the path and what is there, an empty file as too short.
TEST(ReplaySetUp, OnlyARegularFileOfAReplaysSizeIsRead) {
    for (const test::UnusualFile& c : test::unusualFiles(kMostReplayBytes, "a replay")) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the path free for the next kind of file.
        test::TempDir dir;
        const std::string path = (dir / "race.vrpl").string();
        c.make(path);
        EXPECT_EQ(loadPadDriverReplay(path, 0, std::nullopt).error, "replay: " + path + c.says);
    }
    test::TempDir dir;
    const std::string empty = (dir / "empty.vrpl").string();
    test::writeFile(empty, "");
    // This file can be opened, so the error is about its contents and begins with the path instead
    // of "replay: ".
    EXPECT_EQ(loadPadDriverReplay(empty, 0, std::nullopt).error, empty + ": replay: file too short");
    // A path from the command line is quoted with its controls written out.
    const std::string hostile = (dir / "race\x1B[2J\x07\xC2\x9B.vrpl").string();
    // The escape, the bell and the two bytes of U+009B come out as \x text, while the printable
    // [2J stays as it is.
    EXPECT_EQ(loadPadDriverReplay(hostile, 0, std::nullopt).error,
              "replay: cannot open " + dir.path().string() + "/race\\x1B[2J\\x07\\xC2\\x9B.vrpl");
    test::writeFile(hostile, "");
    EXPECT_EQ(loadPadDriverReplay(hostile, 0, std::nullopt).error,
              dir.path().string() + "/race\\x1B[2J\\x07\\xC2\\x9B.vrpl: replay: file too short");
}

} // namespace
} // namespace varnel::host
