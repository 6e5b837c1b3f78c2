// The windowed run as the program runs it on the synthetic disc's default
// race: a hidden window steps the same race as the headless run, a shown
// one on a virtual X server is grabbed back while the run is held, and
// closing the window ends the run with exit code 0 and its summary. The
// game's flow in a shown window, held in its logo, is grabbed the same way.
// A hidden flow recorded with --record-flow plays back the same with
// --play-flow, and a recording that was changed is refused or stopped.
#include "core/files.hpp"
#include "host/live/child_process.hpp"
#include "host/live/windowed_run.hpp"
#include "support/demo_disc_suite.hpp"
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

class WindowedRun : public test::DemoDiscSuite {
protected:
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

TEST_F(WindowedRun, AFlowRecordedInAHiddenWindowPlaysBackAndAChangedRecordingFails) {
    test::TempDir out;
    const std::string file = (out / "flow.vflw").string();
    // Start on the title, the menus choose the default race, five of its ticks.
    const ProgramRun recorded =
        run({"--hidden", "--size", "160x112", "--press", "start@400", "--ticks", "5", "--record-flow", file}, false);
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err << recorded.out;
    EXPECT_NE(recorded.out.find("\nrecorded the flow's controls ("), std::string::npos) << recorded.out;
    EXPECT_NE(recorded.out.find(" ticks) to " + file + "\n"), std::string::npos) << recorded.out;
    const auto bytes = core::readFileBytes(file);
    ASSERT_TRUE(bytes.ok) << bytes.error;
    const auto track = readFlowTrack(bytes.value);
    ASSERT_TRUE(track.ok) << track.error;
    ASSERT_GE(track.value.checkpoints.size(), 4u) << "the title, the menus, the wait and the race";
    const std::string flowLine = "flow: " + std::to_string(track.value.endTick) + " ticks, 5 of them the race's\n";
    EXPECT_NE(recorded.out.find(flowLine), std::string::npos) << recorded.out;
    const std::string hash = test::textAfter(recorded.out, "resizes; replay hash ");

    // Played back: the same ticks, screens and race.
    const ProgramRun played = run({"--hidden", "--size", "160x112", "--play-flow", file}, false);
    ASSERT_EQ(played.exitCode, 0) << played.err << played.out;
    EXPECT_NE(played.out.find(flowLine), std::string::npos) << played.out;
    EXPECT_NE(played.out.find("the flow ended in the race\n"), std::string::npos) << played.out;
    EXPECT_EQ(test::textAfter(played.out, "resizes; replay hash "), hash) << played.out;
    EXPECT_EQ(played.out.find("--play-flow: recorded by version"), std::string::npos) << "recorded by this version";

    // A damaged byte is refused before the window opens.
    std::vector<std::uint8_t> damaged = bytes.value;
    damaged.back() ^= 1;
    const std::string damagedFile = (out / "damaged.vflw").string();
    test::writeFile(damagedFile, damaged);
    const ProgramRun refused = run({"--hidden", "--size", "160x112", "--play-flow", damagedFile}, false);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err,
              "varnel: --play-flow " + damagedFile + ": the flow track's checksum differs: the file is damaged\n");
    EXPECT_EQ(refused.out.find("set-up:"), std::string::npos) << refused.out;

    // A recording changed whole, by another version: the note, then the
    // run stops where the title's random state no longer agrees.
    FlowTrack changed = track.value;
    changed.version = "1.2.0";
    FlowCheckpoint& title = changed.checkpoints[0];
    title.randomWord ^= 1;
    const std::string changedFile = (out / "changed.vflw").string();
    test::writeFile(changedFile, writeFlowTrack(changed));
    const ProgramRun departed = run({"--hidden", "--size", "160x112", "--play-flow", changedFile}, false);
    EXPECT_EQ(departed.exitCode, 2) << departed.err << departed.out;
    EXPECT_NE(departed.out.find("--play-flow: recorded by version 1.2.0, this is 1.3.1 (the checkpoints say whether "
                                "the flow still goes the same)\n"),
              std::string::npos)
        << departed.out;
    const std::string at = std::to_string(title.tick);
    EXPECT_EQ(departed.err, "varnel: the replay diverged from the recording at flow tick " + at +
                                ": the recording changes to mode 1 at tick " + at + " with random state " +
                                std::to_string(title.randomWord) + ", the run changed to mode 1 with random state " +
                                std::to_string(title.randomWord ^ 1) + "\n");
    EXPECT_EQ(departed.out.find("windowed run:"), std::string::npos) << departed.out;
}

// A played flow's end against a run whose screen changes at ticks 10 and
// 20 and stays from then on.
struct PlayedFlow final : ScreenFlow {
    void tick(const FlowTickInput&) override {
        ++tickCount;
        if (tickCount == 10) kind = ScreenKind::title;
        if (tickCount == 20) kind = ScreenKind::menus;
    }
};

TEST(FlowRecordingEnd, APlayedFlowAtItsEndHasMetEveryChangeOfScreen) {
    struct Case {
        std::uint64_t endTick;
        std::vector<FlowCheckpoint> changes;
        std::uint64_t ticks; // stepped
        const char* text;
    };
    const std::vector<FlowCheckpoint> three{{10, 1, 0}, {20, 8, 0}, {30, 2, 0}};
    const Case cases[] = {
        {25, three, 25,
         "the replay ended at flow tick 25 without the recording's change to mode 2 at tick 30 (1 "
         "checkpoints not met)"},
        {15, three, 15,
         "the replay ended at flow tick 15 without the recording's change to mode 8 at tick 20 (2 "
         "checkpoints not met)"},
        // Ended before the recording did (--ticks): nothing is asked.
        {40, three, 25, ""},
        {25, {{10, 1, 0}, {20, 8, 0}}, 25, ""},
        // The run already stopped where it departed (tick 31): no second text.
        {31, three, 31, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "end " << c.endTick << ", " << c.ticks << " ticks");
        FlowRecording recording;
        recording.playing = true;
        recording.played.endTick = c.endTick;
        recording.played.checkpoints = c.changes;
        PlayedFlow flow;
        LeadIn leadIn;
        leadIn.flow = &flow;
        leadIn.played = &recording.played;
        for (std::uint64_t i = 0; i < c.ticks; ++i) leadIn.tick(std::nullopt);
        EXPECT_EQ(endOfFlowCheck(recording, leadIn, 0), c.text) << leadIn.endText();
    }
}

TEST(FlowRecordingEnd, ARecordingIsSavedAtTheEndAndMarkedWhenARaceWasGivenUp) {
    test::TempDir dir;
    FlowRecording recording;
    recording.recording = true;
    recording.recordPath = (dir / "flow.vflw").string();
    PlayedFlow flow;
    flow.tickCount = 640;
    LeadIn leadIn;
    leadIn.flow = &flow;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(endOfFlowCheck(recording, leadIn, 1), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "recorded the flow's controls to " + recording.recordPath +
                  ", which cannot be played again: a race was given up for want of memory and the flow went back to "
                  "the menus\n");
    const auto bytes = core::readFileBytes(recording.recordPath);
    ASSERT_TRUE(bytes.ok) << bytes.error;
    const auto track = readFlowTrack(bytes.value);
    ASSERT_TRUE(track.ok) << track.error;
    EXPECT_EQ(track.value.endTick, 640u);
    EXPECT_EQ(track.value.unreproducible, "a race was given up for want of memory and the flow went back to the menus");

    // The final save decides: a place that cannot be written (a file stands
    // where its folder would be) fails the run, and no line is printed.
    test::writeFile(dir / "blocker", "");
    recording.recordPath = (dir / "blocker" / "flow.vflw").string();
    ::testing::internal::CaptureStdout();
    const std::string failed = endOfFlowCheck(recording, leadIn, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(failed.rfind("--record-flow: ", 0), 0u) << failed;
}

TEST(FlowRecordingEnd, APeriodicSaveThatFailsWarnsOnce) {
    test::TempDir dir;
    FlowRecording recording;
    recording.recording = true;
    // A file stands where the recording's folder would be.
    test::writeFile(dir / "gone", "");
    recording.recordPath = (dir / "gone" / "flow.vflw").string();
    bool warned = false;
    const std::int64_t t0 = 1'000'000'000;
    const std::int64_t twoMinutes = 120'000'000'000;
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 4; ++i) saveFlowIfDue(recording, t0 + i * twoMinutes, 60u * static_cast<unsigned>(i), warned);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(warned);
    EXPECT_EQ(err.rfind("warning: --record-flow: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    // Once the place can be written the next due save goes through.
    std::filesystem::remove(dir / "gone");
    ::testing::internal::CaptureStderr();
    saveFlowIfDue(recording, t0 + 4 * twoMinutes, 300, warned);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(std::filesystem::exists(recording.recordPath));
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
