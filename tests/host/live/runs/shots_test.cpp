// The names of a run's pictures, the check of the asked ticks, the WAV file
// a run writes and the frame log file.
#include "host/live/runs/device_run.hpp"
#include "host/live/runs/frame_log_file.hpp"
#include "host/live/runs/shots.hpp"

#include "core/bytes.hpp"
#include "core/hash.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace varnel::host::live {
namespace {

// A run that shows the menus draws their layers at a whole scale of 448
// rows, as wide as the window's shape makes them: a size whose layer
// pictures pass the device's 16384 a side is refused before the run (the
// square 16384 makes the 17920 x 12544 figure coverage the device refused).
TEST(MenusPictures, ASizeWhoseMenuPicturesPassTheLargestSideIsRefused) {
    const struct {
        std::uint32_t width, height;
        std::string refusal; // empty: the menus fit
    } cases[] = {
        {16384, 16384,
         "the menus' pictures of 16384x16384 would be 17920 x 12544, past the 16384 a side a picture can have: "
         "smaller"},
        {16384, 9216,
         "the menus' pictures of 16384x9216 would be 17913 x 9408, past the 16384 a side a picture can have: "
         "smaller"},
        {7680, 4320, ""},
        {3840, 2160, ""},
        {1280, 720, ""},
        {640, 16384, ""}, // narrow: the layer is 640 wide at the width's scale
    };
    for (const auto& c : cases)
        EXPECT_EQ(menusPictureRefusal(c.width, c.height, "", "smaller"), c.refusal) << c.width << "x" << c.height;
}

TEST(ShotFileName, Examples) {
    struct Case {
        const char* out;
        std::uint64_t tick;
        const char* name;
    };
    for (const Case c : {Case{"shot.png", 5, "shot-000005.png"}, Case{"frames", 5, "frames-000005.png"},
                         Case{"x.PNG", 5, "x.PNG-000005.png"}, Case{".png", 5, ".png-000005.png"},
                         Case{"shot.png", 1234567, "shot-1234567.png"}, Case{"a/b.png", 0, "a/b-000000.png"}})
        EXPECT_EQ(shotFileName(c.out, c.tick), c.name) << c.out;
    EXPECT_EQ(shotFileName("shot.png", "r120"), "shot-r120.png");
}

TEST(CheckShotRange, TheLimitAndTheRefusals) {
    RaceOptions o;
    EXPECT_EQ(checkShotRange(o, 3600).value, 3600u);
    o.ticks = 120;
    EXPECT_EQ(checkShotRange(o, 3600).value, 120u);

    RaceOptions shot;
    shot.shot = 3599;
    EXPECT_EQ(checkShotRange(shot, 3600).value, 3600u);
    shot.shot = 3600;
    const auto past = checkShotRange(shot, 3600);
    ASSERT_FALSE(past.ok);
    EXPECT_EQ(past.error, "--shot 3600 is past the race's last tick (3600 ticks)");

    RaceOptions range;
    range.shot = 3600; // the range wins
    range.shotRange = TickRange{10, 3599};
    EXPECT_EQ(checkShotRange(range, 3600).value, 3600u);
    range.shotRange = TickRange{10, 3600};
    const auto over = checkShotRange(range, 3600);
    ASSERT_FALSE(over.ok);
    EXPECT_EQ(over.error, "--shot-range 10-3600 is past the race's last tick (3600 ticks)");
}

TEST(SoundOut, AWavOfTheRunReadByPythonAndAFailedWriteKeepsTheOldFile) {
    test::TempDir dir;
    RaceOptions o;
    o.soundOut = (dir / "race.wav").string();
    RunOutputs outputs(o, false);
    outputs.samples().assign(600 * 1600, 0);
    for (std::size_t i = 0; i < outputs.samples().size(); ++i) outputs.samples()[i] = static_cast<std::int16_t>(i * 7);
    testing::internal::CaptureStdout();
    ASSERT_EQ(outputs.writeSoundOut(600), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "sound out: 960000 samples (480000 stereo frames, 10.00 s, 600 ticks) of 16-bit stereo at 48000 Hz to " +
                  o.soundOut + "\n");
    const std::string bytes = test::readFile(dir / "race.wav");
    ASSERT_EQ(bytes.size(), 1920044u);
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
    EXPECT_EQ(core::loadLe32(b + 4), 1920036u);
    EXPECT_EQ(std::string(bytes, 24, 4), std::string("\x80\xBB\x00\x00", 4));
    // The data bytes are the samples as the mixer's audio hash reads them.
    EXPECT_EQ(core::fnv1a64(b + 44, bytes.size() - 44, core::kFnv1a64Basis),
              core::fnv1a64(outputs.samples().data(), outputs.samples().size() * 2, core::kFnv1a64Basis));
    if (test::haveTool("python3")) {
        EXPECT_TRUE(test::runQuietly("python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
                                     "sys.exit(0 if (w.getnchannels(), w.getsampwidth(), w.getframerate(), "
                                     "w.getnframes()) == (2, 2, 48000, 480000) else 1)\" " +
                                     test::shellQuoted(dir / "race.wav")));
    }

    // No ticks: a valid 44-byte file.
    RaceOptions empty;
    empty.soundOut = (dir / "empty.wav").string();
    RunOutputs none(empty, false);
    testing::internal::CaptureStdout();
    ASSERT_EQ(none.writeSoundOut(0), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::filesystem::file_size(dir / "empty.wav"), 44u);

    // A folder that refuses the temporary file: exit 2, the old file kept.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    testing::internal::CaptureStderr();
    EXPECT_EQ(outputs.writeSoundOut(600), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(err.rfind("varnel: --sound-out: ", 0), 0u) << err;
    EXPECT_EQ(test::readFile(dir / "race.wav"), bytes);
}

TEST(FrameLogFile, HeaderBatchesFinishAndRefusals) {
    test::TempDir dir;
    const std::string missing = (dir / "no" / "log.csv").string();
    const auto refused = FrameLogFile::open(missing);
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "cannot create the frame log " + missing);
    EXPECT_FALSE(std::filesystem::exists(missing));

    const std::string path = (dir / "log.csv").string();
    auto opened = FrameLogFile::open(path);
    ASSERT_TRUE(opened.ok) << opened.error;
    FrameLogFile& log = *opened.value;
    const std::string header = render::formatFrameLogHeader(6) + "\n";
    EXPECT_EQ(test::readFile(path), header);
    render::FrameLogRecord record;
    for (int i = 0; i < 239; ++i) ASSERT_TRUE(log.write(record).ok);
    EXPECT_EQ(test::readFile(path), header); // the lines wait for the 240th
    ASSERT_TRUE(log.write(record).ok);
    std::string all = header;
    for (int i = 0; i < 240; ++i) all += render::formatFrameLogLine(record, 6) + "\n";
    EXPECT_EQ(test::readFile(path), all);
    ASSERT_TRUE(log.write(record).ok);
    ASSERT_TRUE(log.finish().ok);
    EXPECT_EQ(test::readFile(path), all + render::formatFrameLogLine(record, 6) + "\n");
    EXPECT_TRUE(log.finish().ok);
    const auto late = log.write(record);
    ASSERT_FALSE(late.ok);
    EXPECT_EQ(late.error, "the frame log " + path + " is closed");
}

TEST(FrameLogFile, ALogNotFinishedKeepsItsLines) {
    // A run that ends by an exception destroys its log unfinished: the lines
    // waiting for their batch still reach the file.
    test::TempDir dir;
    const std::string path = (dir / "log.csv").string();
    render::FrameLogRecord record;
    {
        auto opened = FrameLogFile::open(path);
        ASSERT_TRUE(opened.ok) << opened.error;
        for (std::uint64_t i = 0; i < 10; ++i) {
            record.frame = i;
            ASSERT_TRUE(opened.value->write(record).ok);
        }
    }
    std::string all = render::formatFrameLogHeader(6) + "\n";
    for (std::uint64_t i = 0; i < 10; ++i) {
        record.frame = i;
        all += render::formatFrameLogLine(record, 6) + "\n";
    }
    EXPECT_EQ(test::readFile(path), all);
}

} // namespace
} // namespace varnel::host::live
