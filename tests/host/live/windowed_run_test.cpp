// The windowed run as the program runs it on the synthetic disc's default
// race: a hidden window steps the same race as the headless run, a shown
// one on a virtual X server is grabbed back while the run is held, and
// closing the window ends the run with exit code 0 and its summary. The
// game's flow in a shown window, held in its logo, is grabbed the same way.
#include "host/live/child_process.hpp"
#include "host/live/windowed_run.hpp"
#include "support/held_run.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/x_display.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

// SDL's X11 and D-Bus libraries keep allocations to the end of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libX11.so\nleak:libXext.so\nleak:libXi.so\nleak:libxcb.so\n";
}

namespace varnel::host::live {
namespace {

using test::ProgramRun;

using test::Started;

class WindowedRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto dir = std::make_unique<test::TempDir>();
        if (!test::writeDemoDisc(dir->path() / "disc")) return;
        dir_ = std::move(dir);
    }
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    static std::string disc() { return (dir_->path() / "disc").string(); }
    static ProgramRun run(std::vector<std::string> more, bool race = true) {
        std::vector<std::string> arguments{VARNEL_PROGRAM, "--disc", disc()};
        if (race) arguments.push_back("--race");
        arguments.insert(arguments.end(), more.begin(), more.end());
        return test::runCaptured(arguments, {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
    }
    static inline std::unique_ptr<test::TempDir> dir_;
};

TEST_F(WindowedRun, AHiddenWindowStepsTheHeadlessRace) {
    const ProgramRun headless = run({"--headless", "--ticks", "24"});
    ASSERT_EQ(headless.exitCode, 0) << headless.err;
    const std::string expected = test::textAfter(headless.out, "; replay hash ");
    ASSERT_EQ(expected.size(), 16u) << headless.out;

    const ProgramRun hidden = run({"--hidden", "--ticks", "24", "--size", "160x112"});
    ASSERT_EQ(hidden.exitCode, 0) << hidden.err << hidden.out;
    EXPECT_NE(hidden.out.find("windowed run: 24 pictures drawn (0 with no camera), 24 ticks, "), std::string::npos)
        << hidden.out;
    EXPECT_EQ(test::textAfter(hidden.out, "resizes; replay hash "), expected) << hidden.out;
    EXPECT_NE(hidden.out.find("\npacing: no timing from the compositor: 60 a second on the program's own clock, 1 "
                              "pictures to a tick, a period of 16666666 ns\n"),
              std::string::npos)
        << hidden.out;
    EXPECT_NE(hidden.out.find("; swap chain 160x112\n"), std::string::npos) << hidden.out;
    EXPECT_EQ(hidden.out.find("sound: no audio device"), std::string::npos) << "a hidden run opens none";
}

TEST_F(WindowedRun, AResizeReachesTheRunAndTheFrameLogHasALineAPicture) {
    test::TempDir out;
    const std::filesystem::path log = out / "frames.csv";
    const ProgramRun r = run(
        {"--hidden", "--ticks", "12", "--size", "160x112", "--resize-at", "6", "200x150", "--frame-log", log.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("windowed run: 12 pictures drawn (0 with no camera), 12 ticks, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", 1 resizes; replay hash "), std::string::npos) << r.out;
    const std::string text = test::readFile(log);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13) << "the header and a line a picture:\n" << text;
    EXPECT_EQ(text.rfind("frame,ticks,", 0), 0u) << text;
}

TEST_F(WindowedRun, OpeningFailuresEndWithCodeTwo) {
    const ProgramRun log = run({"--hidden", "--ticks", "5", "--size", "160x112", "--frame-log",
                                (dir_->path() / "no-such-folder" / "frames.csv").string()});
    EXPECT_EQ(log.exitCode, 2);
    EXPECT_NE(log.err.find("varnel: cannot create the frame log "), std::string::npos) << log.err;
    EXPECT_EQ(log.out.find("windowed run:"), std::string::npos) << "no picture was drawn";

    const ProgramRun menu = run({"--hidden", "--ticks", "5", "--size", "160x112", "--settings-menu-at", "2:1"});
    EXPECT_EQ(menu.exitCode, 2);
    EXPECT_NE(menu.err.find("--settings-menu-at: the settings menu is not built yet"), std::string::npos) << menu.err;
}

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

std::string firstPixel(const test::Grab& grab) {
    if (grab.rgba.size() < 3) return "none";
    return std::to_string(grab.rgba[0]) + "," + std::to_string(grab.rgba[1]) + "," + std::to_string(grab.rgba[2]);
}

TEST_F(WindowedRun, AShownRaceIsGrabbedBackAndClosingTheWindowEndsIt) {
    const auto display = test::VirtualDisplay::start();
    if (display == nullptr) GTEST_SKIP() << "no Xvfb";
    test::TempDir out;
    // The race's picture after 40 ticks, drawn by the run nobody plays: the
    // intro's flyover once its opening fade has lifted (not one flat colour),
    // early and small enough that the shown run draws its pictures up to it
    // cheaply.
    const std::filesystem::path shot = out / "shot.png";
    const ProgramRun drawn = run({"--shot", "39", "--size", "160x112", "--no-taa", "--out", shot.string()});
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    const std::vector<std::uint8_t> expected = readPngPixels(shot);
    ASSERT_EQ(expected.size(), 160u * 112u * 4u);
    bool flat = true;
    for (std::size_t i = 4; i < expected.size() && flat; i += 4)
        flat = std::equal(&expected[i], &expected[i + 3], &expected[0]);
    ASSERT_FALSE(flat) << "the held picture shows the race, not the fade";

    // The same race played in a shown window, held from its tick 40. SDL's
    // X11 and D-Bus libraries keep allocations to the end of the program.
    test::writeFile(out / "lsan.supp",
                    "leak:libdbus-1.so\nleak:libX11.so\nleak:libXext.so\nleak:libXi.so\nleak:libxcb.so\n");
    ::setenv("LSAN_OPTIONS", ("suppressions=" + (out / "lsan.supp").string()).c_str(), 1);
    const std::filesystem::path recording = out / "race.vrpl";
    Started program({VARNEL_PROGRAM, "--race", "--disc", disc(), "--size", "160x112", "--no-taa", "--no-focus-watch",
                     "--settings-hold", "40:1000000", "--record", recording.string()},
                    out / "out", out / "err");
    ASSERT_TRUE(program.running());
    std::uint64_t window = 0;
    for (int i = 0; i < 1200 && window == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window = test::findWindow("Varnel");
    }
    ASSERT_NE(window, 0u) << test::readFile(out / "err");
    test::Grab grab;
    std::string seen;
    for (int i = 0; i < 900; ++i) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        grab = test::grabWindow(window);
        seen += " " + firstPixel(grab);
        if (grab.rgba == expected) break;
    }
    const char* keep = std::getenv("VARNEL_KEEP_GRABS");
    EXPECT_TRUE(test::writeGrab(grab, keep != nullptr ? std::filesystem::path(keep) / "windowed_race.png"
                                                      : out / "windowed_race.png"));
    ASSERT_EQ(grab.width, 160u);
    ASSERT_EQ(grab.height, 112u);
    EXPECT_TRUE(grab.rgba == expected) << "the held picture is the race's picture after 40 ticks; seen:" << seen;

    ASSERT_TRUE(test::closeWindow(window));
    EXPECT_EQ(program.wait(120), 0) << test::readFile(out / "err");
    const std::string text = test::readFile(out / "out");
    const std::string err = test::readFile(out / "err");
    EXPECT_NE(text.find("windowed run: "), std::string::npos) << text;
    EXPECT_NE(text.find(" 40 ticks, "), std::string::npos) << "held at tick 40: " << text;
    EXPECT_NE(text.find("recorded 40 ticks to " + recording.string()), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::exists(recording));
    EXPECT_NE(err.find("varnel: stopped by the user after 40 ticks"), std::string::npos) << err;
}

TEST_F(WindowedRun, TheFlowHeldInItsLogoIsGrabbedAndClosingTheWindowNamesTheKind) {
    const auto display = test::VirtualDisplay::start();
    if (display == nullptr) GTEST_SKIP() << "no Xvfb";
    test::TempDir out;
    test::writeFile(out / "lsan.supp",
                    "leak:libdbus-1.so\nleak:libX11.so\nleak:libXext.so\nleak:libXi.so\nleak:libxcb.so\n");
    ::setenv("LSAN_OPTIONS", ("suppressions=" + (out / "lsan.supp").string()).c_str(), 1);
    // SDL's disk driver writes what the sound device plays into a file.
    const std::filesystem::path played = out / "played.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    // The whole logo shows from flow tick 147 to 268.
    const test::HeldRun held = test::grabHeldRun({VARNEL_PROGRAM, "--disc", disc(), "--size", "320x224", "--no-taa",
                                                  "--no-focus-watch", "--settings-hold", "200:1000000"},
                                                 out.path(), "flow_logo");
    ::unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_TRUE(held.windowSeen) << held.err;
    ASSERT_EQ(held.grab.width, 320u) << "no two grabs a second apart matched: " << held.err;
    ASSERT_EQ(held.grab.height, 224u);
    EXPECT_FALSE(test::flatGrab(held.grab));
    EXPECT_NE(held.out.find("\nsettings hold: held at flow tick 200 for 1000000 pictures\n"), std::string::npos)
        << held.out;
    EXPECT_EQ(held.exitCode, 0) << held.err;
    EXPECT_NE(held.out.find("the player's race in place: 0 ticks, replay hash 0000000000000000; 0 races recorded; "
                            "the flow ended in the logo\n"),
              std::string::npos)
        << held.out;
    EXPECT_NE(held.out.find(" ticks, 0 of them the race's\n"), std::string::npos) << held.out;
    // The logo's voice pair, from the menus' sound, reached the device.
    EXPECT_NE(held.out.find("\nmenus' sound: the banks and the music from the disc in "), std::string::npos)
        << held.out;
    const std::string sound = test::readFile(played);
    EXPECT_TRUE(std::any_of(sound.begin(), sound.end(), [](char b) { return b != 0; }))
        << sound.size() << " bytes, all silent";
}

TEST(FrameLatency, CountAndText) {
    RaceOptions o;
    EXPECT_EQ(chooseFrameLatency(o, false).text, "frame latency 1 (auto)");
    EXPECT_EQ(chooseFrameLatency(o, true).count, 2u);
    EXPECT_EQ(chooseFrameLatency(o, true).text, "frame latency 2 (auto: under Wine or Proton)");
    o.frameLatency = 2;
    o.frameLatencySource = 2;
    EXPECT_EQ(chooseFrameLatency(o, false).text, "frame latency 2 (--frame-latency)");
    o.frameLatencySource = 1;
    o.frameLatency = 1;
    EXPECT_EQ(chooseFrameLatency(o, true).text, "frame latency 1 (varnel.ini)");
}

} // namespace
} // namespace varnel::host::live
