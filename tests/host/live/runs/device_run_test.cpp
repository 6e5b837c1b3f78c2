// The race on a device as the program runs it, on the synthetic disc's
// default race at 160 x 112: its exit codes and its refusals before
// anything is loaded, a checked picture that fails, and a sound file asked
// of a race without sound. Its shots, ranges and checked pictures drawn
// whole run in the optimised builds (tests/host/live/runs_end).
#include "host/live/runs/device_run.hpp"

#include "host/live/child_process.hpp"
#include "host/live/program_runs.hpp"
#include "host/race/setup/race_start_words.hpp"
#include "support/course_builders.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/disc_race.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <memory>

namespace varnel::host::live {
namespace {

using test::ProgramRun;

class DeviceRun : public test::DeviceRunSuite {};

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

// The driver's passes: open at the first pass at tick 100 or later, a page
// on in each of the next two, then five pictures, closed in the fifth.
TEST(SettingsMenuDriver, OpensTurnsItsPagesShowsItsPicturesAndCloses) {
    RaceOptions options;
    std::uint8_t hold[2] = {0, 0};
    SettingsMenuDriver driver(options, SettingsMenuAt{100, 5, 2}, false, hold);
    testing::internal::CaptureStdout();
    driver.step(99);
    EXPECT_EQ(driver.phase(), 0);
    driver.step(101);
    EXPECT_TRUE(driver.menu().isOpen());
    EXPECT_EQ(hold[1], 1) << "the race is held";
    driver.step(101);
    driver.step(101);
    EXPECT_EQ(driver.menu().page(), 2);
    for (int i = 0; i < 4; ++i) driver.step(101);
    EXPECT_TRUE(driver.menu().isOpen());
    driver.step(101);
    EXPECT_FALSE(driver.menu().isOpen()) << "closed in the fifth";
    EXPECT_EQ(driver.phase(), 2);
    EXPECT_EQ(hold[1], 0);
    driver.step(200);
    EXPECT_FALSE(driver.menu().isOpen());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no settings file: nothing written, nothing said";
}

// With the menu shown over the race for 30 pictures from tick 5, the race
// runs its ticks as without it: the menu only holds it.
TEST_F(DeviceRun, TheSettingsMenuHoldsTheRaceAndChangesNothingOfIt) {
    const ProgramRun plain = run({"--deterministic", "--ticks", "20"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const ProgramRun r = run({"--deterministic", "--ticks", "20", "--settings-menu-at", "5:30:1"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("settings menu: its pictures read from the disc and uploaded in "), std::string::npos)
        << r.out;
    // 31 pictures held: the pass that opens, the page's, 29 shown; the
    // thirtieth closes the menu and steps its tick.
    EXPECT_NE(r.out.find("deterministic run: 51 pictures drawn"), std::string::npos) << r.out;
    const auto hashOf = [](const std::string& out) {
        const std::size_t at = out.find("replay hash ");
        return at == std::string::npos ? std::string() : out.substr(at + 12, 16);
    };
    EXPECT_EQ(hashOf(r.out), hashOf(plain.out));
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

// A race the menus chose runs from the run's disc: a Time Attack on the
// ring course for a few ticks, twice with the same replay hash; a disc that
// is not there fails with the loader's text before any device is opened.
TEST_F(DeviceRun, AChosenRaceRunsFromTheRunsDisc) {
    RaceStart chosen = raceStartForRow(raceModeTable()[*raceModeIndex("time-attack")], CourseChoice{0, 2, 1, false, 3});
    RaceOptions o = test::discRaceOptions(dir_->path() / "disc", false);
    o.headless = false;
    o.deterministic = true;
    o.width = 160;
    o.height = 112;
    o.ticks = 4;
    std::string lines[2];
    for (std::string& out : lines) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::int32_t code = runChosenRace(chosen, o, {});
        out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 0) << err;
    }
    const auto hashLine = [](const std::string& out) {
        const std::size_t at = out.find("deterministic run: ");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    EXPECT_NE(hashLine(lines[0]), "") << lines[0];
    EXPECT_EQ(hashLine(lines[0]), hashLine(lines[1]));

    test::TempDir none;
    o.disc = (none / "disc").string();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(runChosenRace(chosen, o, {}), 2);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("varnel: ", 0), 0u) << err;
    EXPECT_NE(err.find(o.disc), std::string::npos) << err;
    EXPECT_EQ(out.find("device: "), std::string::npos) << out;
}

} // namespace
} // namespace varnel::host::live
