// The race on a device as the program runs it, on the synthetic disc's
// default race at 160 x 112: its report lines, its pictures read back by
// libpng, its WAV against the headless run's audio hash, the same bits for
// 1 and 8 device threads, its exit codes and its refusals before anything
// is loaded.
#include "host/live/runs/device_run.hpp"

#include "core/hash.hpp"
#include "core/number_text.hpp"
#include "host/live/child_process.hpp"
#include "support/course_builders.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/disc_race.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>

namespace varnel::host::live {
namespace {

using test::ProgramRun;

std::vector<std::uint8_t> readPngPixels(const std::filesystem::path& path) {
    const std::string file = test::readFile(path);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

class DeviceRun : public test::DemoDiscSuite {
protected:
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    }
    static std::string disc() { return (dir_->path() / "disc").string(); }
    static ProgramRun run(std::vector<std::string> more, const char* threads = nullptr) {
        std::vector<std::string> arguments{VARNEL_PROGRAM, "--race", "--disc", disc()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        if (threads == nullptr) return test::runCaptured(arguments);
        return test::runCaptured(arguments, {{"VARNEL_DEVICE_THREADS", threads}});
    }
};

TEST_F(DeviceRun, AShotIsWrittenAndHashedTheSameForOneAndEightThreads) {
    test::TempDir out;
    std::vector<std::string> hashes, replays;
    for (const char* threads : {"1", "8", "8"}) {
        const auto png = out / (std::string("shot-") + threads + ".png");
        std::filesystem::remove(png);
        const ProgramRun r = run({"--shot", "120", "--size", "160x112", "--out", png.string()}, threads);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        EXPECT_NE(r.out.find("\ndevice: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(", 160x112, "), std::string::npos) << r.out;
        const std::string replay =
            test::textAfter(r.out, "deterministic run: 121 pictures drawn (0 with no camera), 121 ticks; replay hash ");
        ASSERT_EQ(replay.size(), 16u) << r.out;
        const std::string shot = test::textAfter(r.out, "shot: tick 120, " + png.string() + ", 160x112 on ");
        ASSERT_FALSE(shot.empty()) << r.out;
        const std::string hash = test::textAfter(shot + "\n", ", pixel hash ");
        ASSERT_EQ(hash.size(), 16u) << shot;
        // libpng reads the file back to the bytes the printed hash is of.
        const auto pixels = readPngPixels(png);
        ASSERT_EQ(pixels.size(), 160u * 112 * 4);
        EXPECT_EQ(core::hex16(core::fnv1a64(pixels, core::kFnv1a64Basis)), hash);
        hashes.push_back(hash);
        replays.push_back(replay);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_EQ(hashes[1], hashes[2]);
    EXPECT_EQ(replays[0], replays[1]);

    // The replay hash is the headless run's, and --expect compares it.
    const ProgramRun headless = run({"--headless", "--ticks", "121"});
    EXPECT_NE(headless.out.find("replay hash " + replays[0] + "\n"), std::string::npos) << headless.out;
    const ProgramRun equal = run({"--deterministic", "--size", "160x112", "--ticks", "121", "--expect", replays[0]});
    EXPECT_EQ(equal.exitCode, 0) << equal.err;
    const ProgramRun other =
        run({"--deterministic", "--size", "160x112", "--ticks", "121", "--expect", "0123456789abcdef"});
    EXPECT_EQ(other.exitCode, 1) << other.err;
    EXPECT_NE(other.err.find("not the expected 0123456789abcdef"), std::string::npos) << other.err;
}

TEST_F(DeviceRun, ARangeWritesEachTicksPictureAndTheRacesSound) {
    test::TempDir out;
    const ProgramRun r = run({"--shot-range", "0-29", "--size", "160x112", "--out", (out / "frames").string(),
                              "--sound-out", (out / "race.wav").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    for (int t = 0; t < 30; ++t) {
        char name[32];
        std::snprintf(name, sizeof name, "frames-%06d.png", t);
        EXPECT_TRUE(std::filesystem::exists(out / name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(out / "frames-000030.png"));
    EXPECT_NE(r.out.find("shot range: ticks 0 to 29, 30 pictures to " + (out / "frames-000000.png").string() +
                         ", 160x112 (0 black: no camera), first pixel hash "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("sound out: 48000 samples (24000 stereo frames, 0.50 s, 30 ticks) of 16-bit stereo at 48000 "
                         "Hz to " +
                         (out / "race.wav").string() + "\n"),
              std::string::npos)
        << r.out;
    // The WAV's data bytes hash to the audio hash of the headless run of as many ticks.
    const ProgramRun headless = run({"--headless", "--ticks", "30"});
    const std::string audio = test::textAfter(headless.out, "sound: 30 ticks, audio hash ");
    ASSERT_EQ(audio.size(), 16u) << headless.out;
    const std::string wav = test::readFile(out / "race.wav");
    ASSERT_EQ(wav.size(), 44u + 30 * 3200);
    EXPECT_EQ(core::hex16(core::fnv1a64(wav.data() + 44, wav.size() - 44, core::kFnv1a64Basis)), audio);
    EXPECT_NE(r.out.find("sound: 30 ticks, audio hash " + audio + "\n"), std::string::npos) << r.out;
}

TEST_F(DeviceRun, OutputsThatCannotBeWrittenAndTicksPastTheRaceFailFirst) {
    test::TempDir out;
    test::writeFile(out / "file", std::string("x"));
    const std::string blocked = (out / "file" / "x").string();
    struct Case {
        std::vector<std::string> arguments;
        const char* prefix;
    };
    const Case cases[] = {
        {{"--shot", "5", "--out", blocked + ".png"}, "varnel: --shot: "},
        {{"--shot-range", "0-3", "--out", blocked}, "varnel: --shot-range: "},
        {{"--deterministic", "--sound-out", blocked + ".wav"}, "varnel: --sound-out: "},
        {{"--shot", "3600", "--out", (out / "late.png").string()},
         "varnel: --shot 3600 is past the race's last tick (3600 ticks)\n"},
        {{"--shot-range", "3590-3600", "--out", (out / "late").string()},
         "varnel: --shot-range 3590-3600 is past the race's last tick (3600 ticks)\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = run(c.arguments);
        EXPECT_EQ(r.exitCode, 2) << c.prefix;
        EXPECT_EQ(r.err.rfind(c.prefix, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out.find("device: "), std::string::npos) << r.out; // no device opened
    }
    // Nothing was written beside the blocking file.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(out.path())) ++entries;
    EXPECT_EQ(entries, 1u);
    // An unwritable path fails before the disc is opened.
    const ProgramRun noDisc = [&] {
        test::TempDir streams;
        const auto result = test::runChild(
            {VARNEL_PROGRAM, "--race", "--disc", (out / "none").string(), "--shot", "5", "--out", blocked + ".png"},
            test::streamsToFiles(streams / "out", streams / "err"));
        ProgramRun r;
        r.exitCode = WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1;
        r.err = test::readFile(streams / "err");
        return r;
    }();
    EXPECT_EQ(noDisc.exitCode, 2);
    EXPECT_EQ(noDisc.err.rfind("varnel: --shot: ", 0), 0u) << noDisc.err;
}

TEST_F(DeviceRun, TheIntroPassesTheResolvesChecksFromItsFirstPicture) {
    // The race opens on its flyover, under the intro's fade (alpha 127/128 at
    // first): the camera looks along the ring road, so the colour is more
    // than one value from picture 0 on.
    const ProgramRun r = run({"--deterministic", "--size", "160x112", "--ticks", "30", "--check-inputs"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("\ninputs of the temporal resolve checked on 30 pictures: the colour with light and a "
                         "picture, the vectors numbers, the projection jittered, the HUD a race HUD\n"),
              std::string::npos)
        << r.out;
}

TEST_F(DeviceRun, ACheckedPictureThatFailsEndsTheRunWithItsText) {
    // A disc whose intro shots are the reader tests' pattern, which puts the
    // camera thousands of units off the course: one colour under a fade of
    // alpha under 1, which the resolve's check refuses in the first picture.
    test::TempDir lost;
    const std::uint16_t ends[] = {30, 60, 90, 105, 120};
    std::vector<test::course::CameraShotSpec> intro;
    for (std::uint16_t k = 0; k < 5; ++k) intro.push_back({1, k, ends[k], {}});
    const std::vector<test::course::CameraShotSpec> demo = {{0, 0, 100, {}}, {1, 1, 101, {}}};
    test::writeFile(
        lost / "camera.bin",
        test::course::cameraPathFile({test::course::cameraPathSection(intro), test::course::cameraPathSection(demo),
                                      test::course::cameraPathSection(demo), test::course::cameraPathSection(demo)}));
    ASSERT_TRUE(test::writeDemoDisc(lost / "disc", "entry 470 plain " + (lost / "camera.bin").string()));
    const ProgramRun r = test::runCaptured({VARNEL_PROGRAM, "--race", "--disc", (lost / "disc").string(),
                                            "--deterministic", "--size", "160x112", "--ticks", "40", "--check-inputs"});
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_EQ(r.err, "varnel: picture 0: the resolve's inputs: the colour is a single value over the whole picture\n");
    EXPECT_EQ(r.out.find("deterministic run: "), std::string::npos) << r.out;
}

TEST_F(DeviceRun, SoundOutOnARaceWithoutSound) {
    test::TempDir out;
    auto race = test::prepareDiscRace(dir_->path() / "disc", test::defaultDiscRaceSetUp(), false);
    ASSERT_TRUE(race.ok) << race.error;
    race.value.mixer.reset();
    RaceOptions o = test::discRaceOptions(dir_->path() / "disc", false);
    o.headless = false;
    o.deterministic = true;
    o.width = 160;
    o.height = 112;
    o.soundOut = (out / "race.wav").string();
    SteadyClock clock;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::int32_t code = runPrepared(std::move(race), o, clock, {});
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 2);
    EXPECT_EQ(err, "varnel: --sound-out: the race has no sound\n");
    EXPECT_FALSE(std::filesystem::exists(out / "race.wav"));
}

} // namespace
} // namespace varnel::host::live
