// The windowed run as the program runs it on the synthetic disc's default
// race: a hidden window steps the same race as the headless run, a resize
// reaches it, and its opening failures end with code 2. The shown window
// grabbed back, the flow held in its logo and a flow recorded and played
// back run in the optimised builds (tests/host/live/runs_end). A played
// flow's end and the flow recording's saves.
#include "core/files.hpp"
#include "host/live/child_process.hpp"
#include "host/live/program_runs.hpp"
#include "host/live/windowed_parts.hpp"
#include "host/live/windowed_run.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// SDL's X11 and D-Bus libraries keep allocations to the end of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libX11.so\nleak:libXext.so\nleak:libXi.so\nleak:libxcb.so\n";
}

namespace varnel::host::live {
namespace {

using test::ProgramRun;

class WindowedRun : public test::WindowedRunSuite {};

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
}

// --settings-menu-at in a hidden run: the menu's pictures are read before
// the loop, the menu opens at tick 2, turns a page, shows three pictures
// with the game held and closes; the race still runs its ticks, and nothing
// is written, the settings file included.
TEST_F(WindowedRun, TheSettingsMenuOpensHoldsTheGameAndClosesAtItsTicks) {
    const ProgramRun plain = run({"--hidden", "--ticks", "12", "--size", "160x112"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err << plain.out;
    const ProgramRun r = run({"--hidden", "--ticks", "12", "--size", "160x112", "--settings-menu-at", "2:3:1"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("settings menu: its pictures read from the disc and uploaded in "), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(", 12 ticks, "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("values written"), std::string::npos) << r.out;
    const auto hashOf = [](const std::string& out) {
        const std::size_t at = out.find("replay hash ");
        return at == std::string::npos ? std::string() : out.substr(at + 12, 16);
    };
    EXPECT_EQ(hashOf(r.out), hashOf(plain.out)) << "the menu changes nothing of the race";
    EXPECT_FALSE(hashOf(r.out).empty());
}

// A device lost in the middle of a race ends the run with the device's
// report and exit code 2, not with an exception escaping the run's close.
TEST_F(WindowedRun, ADeviceLostInTheRaceEndsItWithCodeTwo) {
    const ProgramRun r = run({"--hidden", "--ticks", "30", "--size", "160x112", "--remove-device-at", "10"});
    EXPECT_EQ(r.exitCode, 2) << r.err << r.out;
    EXPECT_NE(r.err.find("varnel: the graphics device: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nthe device was lost: DXGI_ERROR_DEVICE_REMOVED (0x887A0005)\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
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

// A stand-in for the launch splash: every raise, the hand-over of the
// window system's events and the close, in order, with what the opening's
// steps say between them.
class SplashSteps final : public SplashProgress {
public:
    explicit SplashSteps(std::vector<std::string>& said) : said_(said) {}
    ~SplashSteps() override { said_.push_back("closed"); }
    float raise(float value) override {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", static_cast<double>(value));
        said_.push_back(text);
        return 0.0f;
    }
    void leaveEvents() override { said_.push_back("events left"); }

private:
    std::vector<std::string>& said_;
};

// The flow's opening raises the splash to 1 % after the menus' sound, from
// 1 % to 40 % through the flow data's own progress, to 97 % after the device
// and 99 % after the cinematic; opening the window takes the events from it
// and the presentation closes it. A step that fails closes it before the
// run ends with the step's text, and no later step runs.
TEST(LaunchSplash, TheOpeningRaisesItThroughItsStepsAndAFailureClosesIt) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        RaceOptions options;
        options.hidden = true;
        WindowedParts w(options);
        std::vector<std::string> said;
        w.splash = std::make_unique<SplashSteps>(said);
        auto step = [&](const char* name, std::function<void()> work = {}) {
            return [&said, name, work = std::move(work)]() -> WindowedStep {
                said.push_back(name);
                if (work) work();
                return core::Done{};
            };
        };
        const OpeningStep steps[] = {{[&] {
                                         said.push_back("window");
                                         w.splash->leaveEvents();
                                         return WindowedStep(core::Done{});
                                     }},
                                     {step("menus' sound"), 0.01f},
                                     {step("flow data",
                                           [&] {
                                               const std::function<void(float)> progress =
                                                   launchProgress(w, 0.01f, 0.4f);
                                               for (const float p : {0.0f, 0.5f, 1.0f}) progress(p);
                                           })},
                                     {fails ? std::function<WindowedStep()>([&] {
                                          said.push_back("device");
                                          return WindowedStep::failure("the device: none");
                                      })
                                            : std::function<WindowedStep()>(step("device")),
                                      0.97f},
                                     {step("cinematic"), 0.99f},
                                     {step("presentation", [&] { w.splash.reset(); })},
                                     {step("stages")}};
        ::testing::internal::CaptureStderr();
        const std::int32_t code = openAndPlay(w, steps, [&] {
            said.push_back("play");
            return 0;
        });
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (fails) {
            EXPECT_EQ(code, 2);
            EXPECT_EQ(err, "varnel: the device: none\n");
            EXPECT_EQ(said, (std::vector<std::string>{"window", "events left", "menus' sound", "0.0100", "flow data",
                                                      "0.0100", "0.2050", "0.4000", "device", "closed"}));
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(said, (std::vector<std::string>{"window", "events left", "menus' sound", "0.0100", "flow data",
                                                      "0.0100", "0.2050", "0.4000", "device", "0.9700", "cinematic",
                                                      "0.9900", "presentation", "closed", "stages", "play"}));
        }
        EXPECT_EQ(w.splash, nullptr);
        EXPECT_FALSE(launchProgress(w, 0.01f, 0.4f)) << "no splash: no progress to report";
    }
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
