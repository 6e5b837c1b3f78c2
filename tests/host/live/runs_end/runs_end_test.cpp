// The program's runs that draw many pictures, in the optimised builds only
// (under the sanitizers on a machine of two cores each took minutes, and a
// shown window's first picture could come after the test had stopped
// waiting): the race on a device at 160 x 112, its pictures read back by
// libpng, its WAV against the headless run's audio hash, the same bits for
// 1 and 8 device threads, its checked intro; the windowed run on a virtual
// X server, grabbed back while the run is held, closing the window ending
// the run with exit code 0 and its summary; the game's flow held in its
// logo, grabbed the same way; a flow recorded with --record-flow in a shown
// window and closed in the menus, played back hidden the same with
// --play-flow, and a recording that was changed refused or stopped; the
// menus shot of the main menu, the same picture at any thread count, and
// shots of one run that follow its press script, the garage's and the
// factory's viewers showing what they turn, a chosen race's shot that
// ends early failing; a hidden flow whose race is paused, continued and
// retried from the pause; a hidden flow whose time attack runs out its time
// and reaches its results, which retry the race or go back to the menus; a
// flow recorded into the
// main menu and played back hidden with --flow-shots, its shot the window's
// picture of the main menu; a flow recorded into the cinematic and played
// back hidden with shots of its city and its card, the same pictures for 1
// and 8 device threads and with the character skinned by the processor.
#include "career/career_file.hpp"
#include "core/files.hpp"
#include "core/hash.hpp"
#include "core/number_text.hpp"
#include "host/live/child_process.hpp"
#include "host/live/program_runs.hpp"
#include "host/live/runs_end/runs_end_flows.hpp"
#include "replay/flow_track.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/held_run.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/x_display.hpp"

#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace varnel::host::live {
namespace {

using test::ProgramRun;
using test::Started;

std::string firstPixel(const test::Grab& grab) {
    if (grab.rgba.size() < 3) return "none";
    return std::to_string(grab.rgba[0]) + "," + std::to_string(grab.rgba[1]) + "," + std::to_string(grab.rgba[2]);
}

// The program's window once it is there (up to two minutes; 0 when the
// program ended first or none came).
std::uint64_t awaitWindow(Started& program) {
    std::uint64_t window = 0;
    for (int i = 0; i < 1200 && window == 0 && program.wait(0) == -1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window = test::findWindow("Varnel");
    }
    return window;
}

// `arguments` (the program first, with --menus-states) in a shown window
// with Return held from its appearance, until the main menu runs (its state
// line has `awaited`; or the program ended), and `linger` seconds more: the
// window is then closed. Its streams go to `stem`.out and `stem`.err.
ProgramRun menusLoaded(const std::vector<std::string>& arguments, const std::filesystem::path& stem,
                       const std::string& awaited = "): main_menu group 2 screen 4 state", int linger = 0) {
    const std::filesystem::path outFile = stem.string() + ".out";
    const std::filesystem::path errFile = stem.string() + ".err";
    ProgramRun r;
    Started program(arguments, outFile, errFile);
    const std::uint64_t window = awaitWindow(program);
    if (window != 0) {
        for (int i = 0; i < 300 && test::grabWindow(window).rgba.empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        test::focusWindowAndWait(window);
        test::sendKey(window, "keydown", "Return");
        for (int i = 0; i < 6000 && program.wait(0) == -1; ++i) {
            // The main menu's state line (--menus-states), said on standard
            // error (not buffered) once the menus run, so after the load's
            // line.
            if (test::readFile(errFile).find(awaited) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::this_thread::sleep_for(std::chrono::seconds(linger));
        if (program.wait(0) == -1) {
            test::sendKey(window, "keyup", "Return");
            test::closeWindow(window);
        }
    }
    r.exitCode = program.wait(120);
    r.out = test::readFile(outFile);
    r.err = test::readFile(errFile);
    return r;
}

// The main menu's trace at menus tick 120 (the menus' flow screen test pins it).
constexpr const char* kMainMenuTick120 = "b0d79908debeafa8";

class DeviceRun : public test::DeviceRunSuite {};

class WindowedRun : public test::WindowedRunSuite {};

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

    // The same race played in a shown window, held from its tick 40, with
    // the shot's texture settings (a run played by hand takes the player's,
    // which filter and compress the textures).
    const std::filesystem::path recording = out / "race.vrpl";
    Started program({VARNEL_PROGRAM, "--race", "--disc", disc(), "--size", "160x112", "--no-taa", "--no-focus-watch",
                     "--texture-filtering", "off", "--texture-compression", "off", "--settings-hold", "40:1000000",
                     "--record", recording.string()},
                    out / "out", out / "err");
    ASSERT_TRUE(program.running());
    const std::uint64_t window = awaitWindow(program);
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

// The top-level windows a display maps while it is watched, in order, each
// with the size it was made at and whether it went (unmapped or destroyed)
// before the next window was mapped.
class MappedWindows {
public:
    struct Mapped {
        unsigned long id;
        int width, height;
        bool goneBeforeNext;
    };
    MappedWindows() : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) return;
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~MappedWindows() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    MappedWindows(const MappedWindows&) = delete;
    MappedWindows& operator=(const MappedWindows&) = delete;
    bool watching() const { return display_ != nullptr; }
    // Reads the events that arrived.
    const std::vector<Mapped>& read() {
        while (display_ != nullptr && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == CreateNotify) {
                sizes_[event.xcreatewindow.window] = {event.xcreatewindow.width, event.xcreatewindow.height};
            } else if (event.type == MapNotify) {
                const auto size = sizes_[event.xmap.window];
                mapped_.push_back({event.xmap.window, size.first, size.second, false});
            } else if (event.type == UnmapNotify || event.type == DestroyNotify) {
                const unsigned long id = event.type == UnmapNotify ? event.xunmap.window : event.xdestroywindow.window;
                if (!mapped_.empty() && mapped_.back().id == id) mapped_.back().goneBeforeNext = true;
            }
        }
        return mapped_;
    }

private:
    Display* display_;
    std::map<unsigned long, std::pair<int, int>> sizes_;
    std::vector<Mapped> mapped_;
};

// A race played by hand on a virtual display: while it opens, the launch
// splash (a window of its own, wider than high) is shown, and it goes
// before the game's window of the asked size is shown. A hidden run shows
// no window at all, the splash included.
TEST_F(WindowedRun, APlayedRunShowsTheLaunchSplashUntilItsWindowIsShown) {
    const auto display = test::VirtualDisplay::start();
    if (display == nullptr) GTEST_SKIP() << "no Xvfb";
    test::TempDir out;
    {
        MappedWindows windows;
        ASSERT_TRUE(windows.watching());
        const ProgramRun hidden = test::runCaptured(
            {VARNEL_PROGRAM, "--disc", disc(), "--race", "--hidden", "--ticks", "5", "--size", "160x112"},
            {{"SDL_AUDIODRIVER", "dummy"}});
        ASSERT_EQ(hidden.exitCode, 0) << hidden.err;
        EXPECT_TRUE(windows.read().empty()) << "a hidden run maps no window";
    }
    MappedWindows windows;
    ASSERT_TRUE(windows.watching());
    Started program({VARNEL_PROGRAM, "--race", "--disc", disc(), "--size", "160x112", "--no-taa", "--no-focus-watch"},
                    out / "out", out / "err");
    ASSERT_TRUE(program.running());
    const std::uint64_t window = awaitWindow(program);
    ASSERT_NE(window, 0u) << test::readFile(out / "err");
    for (int i = 0; i < 600 && windows.read().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<MappedWindows::Mapped> mapped = windows.read();
    std::string said;
    for (const MappedWindows::Mapped& m : mapped)
        said += " " + std::to_string(m.id) + ":" + std::to_string(m.width) + "x" + std::to_string(m.height) +
                (m.goneBeforeNext ? " gone" : "");
    SCOPED_TRACE("mapped:" + said + ", the game's window " + std::to_string(window));
    ASSERT_EQ(mapped.size(), 2u) << "the splash, then the game's window";
    EXPECT_GT(mapped[0].width, mapped[0].height) << "the splash";
    EXPECT_NE(mapped[0].id, window);
    EXPECT_TRUE(mapped[0].goneBeforeNext) << "the splash goes before the game's window is shown";
    EXPECT_EQ(mapped[1].id, window);
    EXPECT_EQ(mapped[1].width, 160);
    EXPECT_EQ(mapped[1].height, 112);
    ASSERT_TRUE(test::closeWindow(window));
    EXPECT_EQ(program.wait(120), 0) << test::readFile(out / "err");
}

// A first start played by hand (the settings file says the settings menu
// was never shown): the menu opens by itself over the race once its pictures
// are read, holding it; F1 closes it, and that first close writes
// settings_shown = true into the player's settings file.
TEST_F(WindowedRun, AFirstStartOpensTheSettingsMenuAndItsFirstCloseWritesThatItWasShown) {
    const auto display = test::VirtualDisplay::start();
    if (display == nullptr) GTEST_SKIP() << "no Xvfb";
    const std::filesystem::path settings = std::filesystem::path(VARNEL_PROGRAM).parent_path() / "varnel.ini";
    std::string text = test::readFile(settings);
    const std::size_t at = text.find("settings_shown = true");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, std::string("settings_shown = true").size(), "settings_shown = false");
    test::writeFile(settings, text);

    test::TempDir out;
    Started program({VARNEL_PROGRAM, "--race", "--disc", disc(), "--size", "160x112", "--no-taa", "--no-focus-watch"},
                    out / "out", out / "err");
    ASSERT_TRUE(program.running());
    const std::uint64_t window = awaitWindow(program);
    ASSERT_NE(window, 0u) << test::readFile(out / "err");
    const auto awaitLine = [&](const std::string& line) {
        for (int i = 0; i < 1200 && program.wait(0) == -1; ++i) {
            if (test::readFile(out / "out").find(line) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    EXPECT_TRUE(awaitLine("settings menu: its pictures read from the disc and uploaded in "))
        << test::readFile(out / "out");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    test::focusWindowAndWait(window);
    bool written = false;
    for (int i = 0; i < 30 && !written; ++i) {
        test::sendKey(window, "keydown", "F1");
        test::sendKey(window, "keyup", "F1");
        written = awaitLine("settings: 1 values written to " + settings.string());
    }
    EXPECT_TRUE(written) << test::readFile(out / "out");
    ASSERT_TRUE(test::closeWindow(window));
    EXPECT_EQ(program.wait(120), 0) << test::readFile(out / "err");
    EXPECT_NE(test::readFile(settings).find("settings_shown = true"), std::string::npos);
}

TEST_F(WindowedRun, TheFlowHeldInItsLogoIsGrabbedAndClosingTheWindowNamesTheKind) {
    const auto display = test::VirtualDisplay::start();
    if (display == nullptr) GTEST_SKIP() << "no Xvfb";
    test::TempDir out;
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

// The menus' load in a shown window on a virtual X server (Return held
// from the window's appearance skips the cinematic and leaves the title for
// the menus, which have no end of their own: the window is closed once the
// menus run): what it read and where the career came from,
// the new-record routine's shape line, and a --save file whose first slot is
// empty refused.
TEST_F(WindowedRun, TheMenusLoadSaysWhatItReadAndWhereTheCareerCameFrom) {
    const auto display = test::VirtualDisplay::start();
    if (display == nullptr) GTEST_SKIP() << "no Xvfb";
    test::TempDir out;
    const std::string mkdisc = (std::filesystem::path(std::getenv("VARNEL_BINARY_DIR")) / "mkdisc").string();
    const std::string fresh = (out / "career-fresh.vcar").string();
    const std::string second = (out / "career-second.vcar").string();
    test::runProgram({mkdisc, "--career", "fresh", disc(), fresh});
    test::runProgram({mkdisc, "--career", "fresh", disc(), second, "--slot", "1"});
    const std::string shape = "menus: the new-record initialiser at 0x27A3E8 was checked by its shape (852 "
                              "instructions, its return and its 22 constant sites): its digest is not known for "
                              "this release\n";
    struct Case {
        const char* name;
        std::string save;
        int exitCode;
        std::string career; // the menus' line's end; empty: no menus' line
        std::string refusal;
    };
    const Case cases[] = {
        {"no --save", "", 0, "; the career is a fresh record\n", ""},
        {"slot 0 used", fresh, 0, "; the career is " + fresh + "\n", ""},
        {"slot 0 empty", second, 2, "", "varnel: the menus cannot be loaded: --save " + second + ": slot is empty\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{VARNEL_PROGRAM, "--disc",           disc(),          "--size", "160x112",
                                           "--no-taa",     "--no-focus-watch", "--menus-states"};
        if (!c.save.empty()) arguments.insert(arguments.end(), {"--save", c.save});
        const ProgramRun r = menusLoaded(arguments, out.path() / "menus");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err << r.out;
        const std::size_t line = r.out.find("\nmenus: 223 sprites, 18 fonts and the tables from the disc in ");
        if (c.career.empty()) {
            EXPECT_EQ(line, std::string::npos) << r.out;
            EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
            continue;
        }
        ASSERT_NE(line, std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" (the worker's own load, started at the menus' entry; the entry waited ", line),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.substr(r.out.find('\n', line + 1) - c.career.size() + 1, c.career.size()), c.career) << r.out;
        const std::size_t first = r.err.find(shape);
        EXPECT_NE(first, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(shape, first + 1), std::string::npos) << "once per load";
    }
}

TEST_F(WindowedRun, AFlowRecordedInAShownWindowPlaysBackAndAChangedRecordingFails) {
    const auto display = test::VirtualDisplay::start();
    if (display == nullptr) GTEST_SKIP() << "no Xvfb";
    test::TempDir out;
    const std::string file = (out / "flow.vflw").string();
    // Return held from the window's appearance skips the cinematic and
    // leaves the title for the menus, which have no end of their own: the
    // window is closed in the menus, once they said their main menu is not
    // ported.
    ProgramRun recorded;
    {
        Started program({VARNEL_PROGRAM, "--disc", disc(), "--size", "160x112", "--no-taa", "--no-focus-watch",
                         "--record-flow", file, "--menus-states"},
                        out / "recorded.out", out / "recorded.err");
        ASSERT_TRUE(program.running());
        const std::uint64_t window = awaitWindow(program);
        ASSERT_NE(window, 0u) << test::readFile(out / "recorded.err");
        for (int i = 0; i < 300 && test::grabWindow(window).rgba.empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        test::focusWindowAndWait(window);
        test::sendKey(window, "keydown", "Return");
        bool inMenus = false;
        for (int i = 0; i < 6000 && !inMenus && program.wait(0) == -1; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            inMenus =
                test::readFile(out / "recorded.err").find("): main_menu group 2 screen 4 state") != std::string::npos;
        }
        test::sendKey(window, "keyup", "Return");
        EXPECT_TRUE(inMenus) << test::readFile(out / "recorded.err");
        ASSERT_TRUE(test::closeWindow(window));
        recorded.exitCode = program.wait(120);
        recorded.out = test::readFile(out / "recorded.out");
        recorded.err = test::readFile(out / "recorded.err");
    }
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err << recorded.out;
    EXPECT_NE(recorded.out.find("the flow ended in the menus\n"), std::string::npos) << recorded.out;
    EXPECT_NE(recorded.out.find("\nrecorded the flow's controls ("), std::string::npos) << recorded.out;
    EXPECT_NE(recorded.out.find(" ticks) to " + file + "\n"), std::string::npos) << recorded.out;
    const auto bytes = core::readFileBytes(file);
    ASSERT_TRUE(bytes.ok) << bytes.error;
    const auto track = readFlowTrack(bytes.value);
    ASSERT_TRUE(track.ok) << track.error;
    ASSERT_GE(track.value.checkpoints.size(), 3u) << "the cinematic, the title and the menus";
    const std::string flowLine = "flow: " + std::to_string(track.value.endTick) + " ticks, 0 of them the race's\n";
    EXPECT_NE(recorded.out.find(flowLine), std::string::npos) << recorded.out;
    const std::string hash = test::textAfter(recorded.out, "resizes; replay hash ");

    // Played back hidden to its end: the same ticks and screens.
    const ProgramRun played = run({"--hidden", "--fast-forward", "--size", "160x112", "--play-flow", file}, false);
    ASSERT_EQ(played.exitCode, 0) << played.err << played.out;
    EXPECT_NE(played.out.find(flowLine), std::string::npos) << played.out;
    EXPECT_NE(played.out.find("the flow ended in the menus\n"), std::string::npos) << played.out;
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
    // run stops where the random state at the change to the cinematic (the
    // first checkpoint, mode 4) no longer agrees.
    FlowTrack changed = track.value;
    changed.version = "1.2.0";
    FlowCheckpoint& cinematic = changed.checkpoints[0];
    cinematic.randomWord ^= 1;
    const std::string changedFile = (out / "changed.vflw").string();
    test::writeFile(changedFile, writeFlowTrack(changed));
    const ProgramRun departed =
        run({"--hidden", "--fast-forward", "--size", "160x112", "--play-flow", changedFile}, false);
    EXPECT_EQ(departed.exitCode, 2) << departed.err << departed.out;
    EXPECT_NE(departed.out.find("--play-flow: recorded by version 1.2.0, this is 1.3.1 (the checkpoints say whether "
                                "the flow still goes the same)\n"),
              std::string::npos)
        << departed.out;
    const std::string at = std::to_string(cinematic.tick);
    EXPECT_EQ(departed.err, "varnel: the replay diverged from the recording at flow tick " + at +
                                ": the recording changes to mode 4 at tick " + at + " with random state " +
                                std::to_string(cinematic.randomWord) +
                                ", the run changed to mode 4 with random state " +
                                std::to_string(cinematic.randomWord ^ 1) + "\n");
    EXPECT_EQ(departed.out.find("windowed run:"), std::string::npos) << departed.out;
}

// The menus shot (--menus --shot): the menus alone on the CPU reference
// device, stepped from a --press script.
class MenusShot : public test::DemoDiscSuite {
protected:
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    }
    // varnel --menus --disc DISC MORE..., with `threads` device threads when given.
    static ProgramRun run(std::vector<std::string> more, const char* threads = nullptr) {
        std::vector<std::string> arguments{VARNEL_PROGRAM, "--menus", "--disc", (dir_->path() / "disc").string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        if (threads == nullptr) return test::runCaptured(arguments);
        return test::runCaptured(arguments, {{"VARNEL_DEVICE_THREADS", threads}});
    }
    // The pixel hash of a written picture's rows, as libpng reads them.
    static std::string fileHash(const std::filesystem::path& png) {
        const auto pixels = readPngPixels(png);
        EXPECT_EQ(pixels.size(), 640u * 448 * 4) << png;
        return core::hex16(core::fnv1a64(pixels, core::kFnv1a64Basis));
    }
    // The pixels of the box [x0, x1) x [y0, y1) of a 640-wide picture whose
    // red, green and blue pass `test`.
    template <typename Test> static std::uint32_t countIn(const std::vector<std::uint8_t>& rgba, std::uint32_t x0,
                                                          std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                                                          Test test) {
        std::uint32_t n = 0;
        for (std::uint32_t y = y0; y < y1; ++y)
            for (std::uint32_t x = x0; x < x1; ++x) {
                const std::size_t i = (std::size_t{y} * 640 + x) * 4;
                if (i + 2 < rgba.size() && test(rgba[i], rgba[i + 1], rgba[i + 2])) ++n;
            }
        return n;
    }
    // Near white.
    static std::uint32_t lit(const std::vector<std::uint8_t>& rgba, std::uint32_t x0, std::uint32_t y0,
                             std::uint32_t x1, std::uint32_t y1) {
        return countIn(rgba, x0, y0, x1, y1, [](int r, int g, int b) { return r + g + b > 600; });
    }
    // The chosen lines' amber: strong red and green, little blue.
    static std::uint32_t amber(const std::vector<std::uint8_t>& rgba, std::uint32_t x0, std::uint32_t y0,
                               std::uint32_t x1, std::uint32_t y1) {
        return countIn(rgba, x0, y0, x1, y1, [](int r, int g, int b) { return r > 200 && g > 140 && b < 100; });
    }
    // The pixels of the box whose red, green and blue add up to at least lo
    // and below hi.
    static std::uint32_t shaded(const std::vector<std::uint8_t>& rgba, std::uint32_t x0, std::uint32_t y0,
                                std::uint32_t x1, std::uint32_t y1, std::uint32_t lo, std::uint32_t hi) {
        std::uint32_t n = 0;
        for (std::uint32_t y = y0; y < y1; ++y)
            for (std::uint32_t x = x0; x < x1; ++x) {
                const std::size_t i = (std::size_t{y} * 640 + x) * 4;
                if (i + 2 >= rgba.size()) continue;
                const std::uint32_t sum = std::uint32_t{rgba[i]} + rgba[i + 1] + rgba[i + 2];
                n += sum >= lo && sum < hi ? 1 : 0;
            }
        return n;
    }
};

TEST_F(MenusShot, TheMainMenuAtTick120IsTheSamePictureTwiceAndAtOneAndEightThreads) {
    test::TempDir out;
    std::vector<std::string> pixels;
    for (const char* threads : {static_cast<const char*>(nullptr), static_cast<const char*>(nullptr), "1", "8"}) {
        const auto png = out / "menu.png";
        std::filesystem::remove(png);
        const ProgramRun r = run({"--shot", "120", "--out", png.string()}, threads);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const std::string menus = test::textAfter(r.out, "menus shot: tick 120 (group 2, screen 4, state 0), ");
        // The main menu's frame: its calls and its one command (the figure's 0x102).
        EXPECT_EQ(menus.rfind("617 calls, 1 scene requests, ", 0), 0u) << r.out;
        EXPECT_TRUE(menus.ends_with(", the career is a fresh record")) << r.out;
        // The main menu draws no triangles of its own: they are the figure's
        // silhouette, 16 boxes of 12.
        EXPECT_NE(menus.find(" quads, 192 triangles, "), std::string::npos) << menus;
        const std::string shot = test::textAfter(r.out, "shot: " + png.string() + ", 640x448 on ");
        ASSERT_FALSE(shot.empty()) << r.out;
        const std::string hash = test::textAfter(shot + "\n", ", pixel hash ", ',');
        ASSERT_EQ(hash.size(), 16u) << shot;
        // The frame hash is the pinned trace of the main menu at tick 120.
        EXPECT_TRUE(shot.ends_with(", frame hash " + std::string(kMainMenuTick120))) << shot;
        EXPECT_EQ(fileHash(png), hash) << "the hash is of the rows the file holds";
        pixels.push_back(hash);
    }
    EXPECT_EQ(pixels[0], pixels[1]);
    EXPECT_EQ(pixels[0], pixels[2]) << "1 device thread";
    EXPECT_EQ(pixels[0], pixels[3]) << "8 device threads";
}

TEST_F(MenusShot, ShotsOfOneRunFollowThePressScript) {
    test::TempDir out;
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::uint64_t> ticks;
        std::vector<const char*> said; // on standard error, in this order
    } cases[] = {
        // Down at 130 moves the cursor from the second entry to the third.
        {{"--shot", "140", "--shots", "125,140", "--press", "down@130"},
         {125, 140},
         {"menus: tick 1 (flow 1): main_menu group 2 screen 4 state 0 sub 0 selection 0,1\n",
          "menus: tick 130 (flow 130): main_menu group 2 screen 4 state 0 sub 1 selection 0,2\n"}},
        // Deciding the third entry opens the VS menu, which runs.
        {{"--shot", "260", "--shots", "260", "--press", "down@130", "--press", "confirm@200"},
         {260},
         {"menus: tick 231 (flow 231): vs_entry group 2 screen 13 state 0 sub 0 selection 0,0\n"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string stem = (out / ("run" + std::to_string(n++))).string();
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--out", stem + ".png", "--menus-states"});
        const ProgramRun r = run(arguments);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        std::size_t at = 0;
        for (const char* line : c.said) {
            at = r.err.find(line, at);
            EXPECT_NE(at, std::string::npos) << line << r.err;
        }
        for (const std::uint64_t tick : c.ticks) {
            const std::string file = stem + "-" + std::to_string(tick) + ".png";
            const std::string hash = test::textAfter(r.out, " " + file + " pixel hash ");
            ASSERT_EQ(hash.size(), 16u) << r.out;
            EXPECT_EQ(fileHash(file), hash) << file;
        }
    }
    // The pictures show it: the cursor mark left the second entry's row for
    // the third's, and the VS menu is not the main menu.
    const auto before = readPngPixels(out / "run0-125.png"), after = readPngPixels(out / "run0-140.png");
    const auto overlay = readPngPixels(out / "run1-260.png");
    // The chosen row's line is amber, the others' white.
    EXPECT_GT(amber(before, 530, 180, 560, 210), amber(after, 530, 180, 560, 210) + 50) << "the second row's mark";
    EXPECT_GT(amber(after, 530, 240, 560, 270), amber(before, 530, 240, 560, 270) + 50) << "the third row's mark";
    EXPECT_NE(overlay, after) << "the VS menu";
}

// The options list opened by --screen: its presses open the sound set-up,
// the screen position, the brightness pattern and the music player in turn,
// each left with back (the music player with confirm), and the state lines
// name each screen as it is reached. Each screen's typed prompt reads: its
// black letters over the pale plate the overlay lays under the prompt line.
TEST_F(MenusShot, TheOptionsReachEachOfTheirScreens) {
    test::TempDir out;
    const std::string stem = (out / "options").string();
    const ProgramRun r = run({"--screen", "options_menu", "--shot",  "480",         "--shots",       "120,230,340,450",
                              "--press",  "down@60",      "--press", "down@70",     "--press",       "confirm@80",
                              "--press",  "back@130",     "--press", "down@190",    "--press",       "confirm@200",
                              "--press",  "back@240",     "--press", "down@300",    "--press",       "confirm@310",
                              "--press",  "back@350",     "--press", "down@410",    "--press",       "confirm@420",
                              "--press",  "confirm@460",  "--out",   stem + ".png", "--menus-states"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    std::size_t at = 0;
    for (const char* screen : {"options_menu group 2 screen 5 state 2 ", "sound_setup group 2 screen 8 ",
                               "options_menu group 2 screen 5 state 2 ", "screen_position group 2 screen 9 ",
                               "options_menu group 2 screen 5 state 2 ", "brightness group 2 screen 10 ",
                               "options_menu group 2 screen 5 state 2 ", "music_player group 2 screen 11 "}) {
        at = r.err.find(screen, at);
        EXPECT_NE(at, std::string::npos) << screen << r.err;
    }
    EXPECT_EQ(r.err.find("NOT PORTED"), std::string::npos) << r.err;
    for (const char* shot : {"-120.png", "-230.png", "-340.png", "-450.png"}) {
        const auto rgba = readPngPixels(stem + shot);
        ASSERT_EQ(rgba.size(), 640u * 448 * 4) << shot;
        EXPECT_GT(lit(rgba, 14, 15, 300, 37), 20u) << "the raised entry in the title row " << shot;
        EXPECT_GT(shaded(rgba, 30, 374, 600, 392, 300, 700), 4000u) << "the plate under the prompt " << shot;
        EXPECT_GT(shaded(rgba, 30, 374, 600, 392, 0, 150), 100u) << "the prompt's letters " << shot;
    }
}

// Every screen the menus start on by name, with a career that has race
// modes and cars open, at menus tick 400 (each screen's intro is over):
// every sprite it draws has a picture on the synthetic disc and every text
// run has text, and no read of the executable goes unanswered. Load Game
// also on the page after a file is read (decided at tick 100), which shows
// its text over the rule until decide.
TEST_F(MenusShot, EveryScreenDrawsEverySpriteAndTextFromTheDisc) {
    test::TempDir out;
    const std::filesystem::path career = out / "career-cars.vcar";
    writeCarsCareer((dir_->path() / "disc").string(), career);
    const struct {
        const char* screen;
        const char* reached; // the state line's group, screen and state at the tick
        const char* press = nullptr;
        const char* tick = "400";
    } rows[] = {
        {"main_menu", "group 2, screen 4, state 0"},
        {"options_menu", "group 2, screen 5, state 2"},
        {"controller1_setup", "group 2, screen 6, state 0"},
        {"sound_setup", "group 2, screen 8, state 0"},
        {"screen_position", "group 2, screen 9, state 0"},
        {"brightness", "group 2, screen 10, state 0"},
        {"music_player", "group 2, screen 11, state 0"},
        {"load_game", "group 2, screen 12, state 0"},
        {"load_game", "group 2, screen 12, state 0", "confirm@100", "240"},
        {"vs_entry", "group 2, screen 13, state 2"},
        {"new_entry_load", "group 3, screen 17, state 1"},
        {"new_entry_difficulty", "group 3, screen 18, state 0"},
        {"new_entry_names", "group 3, screen 19, state 1"},
        {"status_report", "group 3, screen 20, state 4"},
        {"mode_carousel", "group 3, screen 21, state 0"},
        {"factory", "group 3, screen 22, state 0"},
        {"garage", "group 3, screen 23, state 0"},
        {"records_report", "group 3, screen 24, state 0"},
        {"memory_card", "group 3, screen 25, state 0"},
        {"race_mode_list", "group 4, screen 26, state 0"},
        {"runner_grand_prix", "group 5, screen 27, state 1"},
        {"runner_duel", "group 5, screen 28, state 1"},
        {"runner_time_attack", "group 5, screen 29, state 0"},
        {"mode_slot_empty", "group 5, screen 30, state 0"},
        {"runner_free_run", "group 5, screen 31, state 1"},
        {"runner_99_trial", "group 5, screen 32, state 2"},
        {"runner_eat_it", "group 5, screen 33, state 2"},
    };
    for (const auto& row : rows) {
        const std::string png = (out / (std::string(row.screen) + "-" + row.tick + ".png")).string();
        std::vector<std::string> arguments{"--save", career.string(), "--screen", row.screen,
                                           "--shot", row.tick,        "--out",    png};
        if (row.press != nullptr) arguments.insert(arguments.end(), {"--press", row.press});
        const ProgramRun r = run(arguments);
        ASSERT_EQ(r.exitCode, 0) << row.screen << r.err << r.out;
        const std::string line = test::textAfter(r.out, std::string("menus shot: tick ") + row.tick + " (");
        EXPECT_TRUE(line.starts_with(std::string(row.reached) + ")")) << row.screen << ": " << r.out;
        EXPECT_NE(line.find(" not drawn (0 text runs without text, 0 sprites without a picture)"), std::string::npos)
            << row.screen << ": " << line;
        EXPECT_EQ(r.out.find("were not answered"), std::string::npos) << row.screen << ": " << r.out;
    }
}

// The race side's pages, each drawn where a player meets it: the HUD of
// the default race in its countdown (tick 300) and racing (tick 600), of
// the two-player race (tick 600) and of the free run chosen in the menus
// (race tick 700); the pause's main page (Start at 800, shot at 935), its
// sound page (Down, decide) and its retire pages (Down twice, decide), each
// shot at 1000; and the results of each jump at their tick 120. Every
// sprite they draw has a picture on the synthetic disc and every text run
// has text, but the results menu's lines that hold no entry (the game's
// empty string: the duel's third and fourth, the eat-it's second and
// fourth). The replay offer is checked beside the pause
// (PauseMenuOnTheDisc).
TEST_F(MenusShot, EveryRaceSidePageDrawsEverySpriteAndTextFromTheDisc) {
    test::TempDir out;
    const std::filesystem::path career = out / "career-cars.vcar";
    writeCarsCareer((dir_->path() / "disc").string(), career);
    const char* const clean = "the HUD (0 text runs without text, 0 sprites without a picture), the pause (0 text runs "
                              "without text, 0 sprites without a picture)\n";
    const struct {
        const char* page;
        std::vector<std::string> presses;
        const char* state; // the pause's words at the shot
    } pauses[] = {
        {"the HUD", {}, "running, 0 pause quads, pause words cursor 0 counter 0 state 0, "},
        {"the main page", {"start@800"}, " state 1, "},
        {"the sound page", {"start@800", "down@920", "confirm@940"}, " state 10, "},
        {"the retire pages", {"start@800", "down@920", "down@930", "confirm@940"}, " state 2, "},
    };
    const std::vector<std::vector<std::string>> races = {
        {"--shot", "300"}, {"--shot", "600"}, {"--two-players", "--shot", "600"}};
    for (const auto& race : races) {
        const std::string png = (out / "hud.png").string();
        std::vector<std::string> arguments{VARNEL_PROGRAM, "--race", "--disc", (dir_->path() / "disc").string(),
                                           "--out",        png};
        arguments.insert(arguments.end(), race.begin(), race.end());
        SCOPED_TRACE(arguments.back() + (race.size() == 3 ? " (two players)" : ""));
        const ProgramRun r = test::runCaptured(arguments);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        EXPECT_NE(r.out.find("shot: tick " + race.back() +
                             ", the HUD not drawn (0 text runs without text, 0 sprites without a picture)\n"),
                  std::string::npos)
            << r.out;
    }
    for (const auto& row : pauses) {
        SCOPED_TRACE(row.page);
        const bool paused = !row.presses.empty();
        const std::string tick = paused ? (row.presses.size() == 1 ? "935" : "1000") : "700";
        const std::string png = (out / "race.png").string();
        std::vector<std::string> arguments = {
            "--save", career.string(), "--screen", "runner_free_run", "--shot", "1300", "--shot-race",
            tick,     "--race-shots",  tick,       "--out",           png};
        for (const std::string& press : row.presses) arguments.insert(arguments.end(), {"--race-press", press});
        const std::vector<std::string> presses = freeRunPresses(0);
        arguments.insert(arguments.end(), presses.begin(), presses.end());
        const ProgramRun r = run(arguments);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const std::string shot = test::textAfter(r.out, "pause shot: race tick " + tick + " ");
        EXPECT_TRUE(shot.starts_with(paused ? "PAUSED (the pause drawn), " : "running, ")) << shot;
        EXPECT_NE(shot.find(row.state), std::string::npos) << shot;
        EXPECT_NE(r.out.find("pause shot: race tick " + tick + " not drawn: " + clean), std::string::npos) << r.out;
    }
    const struct {
        const char* jump;
        int emptyLines;
    } results[] = {{"standings", 0}, {"duel", 2}, {"duel-fifth", 2}, {"duel-lost", 0}, {"eat-it", 2}};
    for (const auto& row : results) {
        SCOPED_TRACE(row.jump);
        const std::string png = (out / (std::string(row.jump) + ".png")).string();
        const ProgramRun r = run({"--jump", row.jump, "--shot", "120", "--shots", "120", "--out", png});
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        EXPECT_NE(r.out.find("results shot: tick 120 not drawn (" + std::to_string(row.emptyLines) +
                             " text runs without text, 0 sprites without a picture)\n"),
                  std::string::npos)
            << r.out;
    }
}

// The results jumps: each page's pictures and "results shot: " lines, a
// tick listed twice written once, and the same pictures from a second run.
TEST_F(MenusShot, TheResultsJumpsWriteTheirPictures) {
    test::TempDir out;
    std::map<std::string, std::string> first;
    for (const int pass : {0, 1}) {
        for (const char* jump : {"standings", "duel", "duel-fifth", "duel-lost", "eat-it"}) {
            if (pass == 1 && std::string(jump) != "duel") continue;
            const std::string stem = (out / (std::string(jump) + std::to_string(pass))).string();
            const ProgramRun r =
                run({"--jump", jump, "--shot", "120", "--shots", "120,30,120", "--out", stem + ".png"});
            ASSERT_EQ(r.exitCode, 0) << jump << r.err << r.out;
            for (const std::uint64_t tick : {30u, 120u}) {
                const std::string file = stem + "-" + std::to_string(tick) + ".png";
                const std::string marker = "results shot: tick " + std::to_string(tick) + " (state ";
                const std::size_t at = r.out.find(marker);
                ASSERT_NE(at, std::string::npos) << jump << r.out;
                EXPECT_EQ(r.out.find(marker, at + 1), std::string::npos) << "a tick listed twice is written once";
                const std::string hash = test::textAfter(r.out.substr(at), file + " pixel hash ");
                ASSERT_EQ(hash.size(), 16u) << r.out;
                EXPECT_EQ(fileHash(file), hash) << file;
                const std::string key = std::string(jump) + std::to_string(tick);
                if (pass == 0)
                    first[key] = hash;
                else
                    EXPECT_EQ(first[key], hash) << "the same picture from a second run: " << key;
            }
            // The results draw with the race pause's art set: their title
            // plate (the blue band across row 22) stands where the pause's
            // pages have it, from x 140 to 500 (the menus' art set puts it
            // at 119 to 478).
            const auto pixels = readPngPixels(stem + "-120.png");
            ASSERT_EQ(pixels.size(), 640u * 448 * 4);
            std::vector<std::uint32_t> blue;
            for (std::uint32_t x = 0; x < 640; ++x) {
                const std::size_t i = (std::size_t{22} * 640 + x) * 4;
                if (pixels[i + 2] > 120 && pixels[i] < 100) blue.push_back(x);
            }
            ASSERT_FALSE(blue.empty()) << jump;
            EXPECT_EQ(blue.front(), 140u) << jump;
            EXPECT_EQ(blue.back(), 500u) << jump;
        }
    }
}

// The turntable jumps: the set-up picture first, then one picture a listed
// frame in the listed order (a frame listed twice drawn and written twice,
// the same picture whatever was drawn between, a frame past every path
// drawn too: the painter's to refuse), the car's and the engine's alike;
// and the same pictures from a second run and at one and eight device
// threads.
TEST_F(MenusShot, TheTurntableJumpsWriteTheSetPictureThenEachFrame) {
    test::TempDir out;
    for (const char* kind : {"car", "engine"}) {
        const std::string jump = std::string(kind) == "car" ? "turntable" : "turntable-engine";
        // The default --out, in a folder of its own: shot-set.png and shot-F.png.
        const std::filesystem::path folder = out / jump;
        std::filesystem::create_directories(folder);
        std::vector<std::string> arguments{"/bin/sh",
                                           "-c",
                                           "cd \"$1\" && shift && exec \"$@\"",
                                           "sh",
                                           folder.string(),
                                           VARNEL_PROGRAM,
                                           "--menus",
                                           "--disc",
                                           (dir_->path() / "disc").string(),
                                           "--jump",
                                           jump,
                                           "--shot",
                                           "60",
                                           "--shots",
                                           "60,1,5,1,60,100000"};
        const ProgramRun r = test::runCaptured(arguments);
        ASSERT_EQ(r.exitCode, 0) << jump << r.err << r.out;
        std::vector<std::string> lines;
        std::istringstream said(r.out);
        for (std::string line; std::getline(said, line);)
            if (line.rfind("turntable shot: ", 0) == 0) lines.push_back(line);
        const std::uint64_t frames[] = {60, 1, 5, 1, 60, 100000};
        ASSERT_EQ(lines.size(), std::size(frames)) << r.out;
        std::map<std::uint64_t, std::string> hashes;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string file = "shot-" + std::to_string(frames[i]) + ".png";
            const std::string head = "turntable shot: " + std::string(kind) + " frame " + std::to_string(frames[i]) +
                                     " " + file + " pixel hash ";
            ASSERT_EQ(lines[i].rfind(head, 0), 0u) << lines[i];
            const std::string hash = lines[i].substr(head.size());
            ASSERT_EQ(hash.size(), 16u) << lines[i];
            EXPECT_EQ(fileHash(folder / file), hash) << file;
            if (hashes.count(frames[i]) != 0) {
                EXPECT_EQ(hashes[frames[i]], hash) << "frame " << frames[i] << " again";
            }
            hashes[frames[i]] = hash;
        }
        ASSERT_TRUE(std::filesystem::exists(folder / "shot-set.png")) << "the set-up picture";
        EXPECT_EQ(r.out.find("shot-set.png"), std::string::npos) << "the set-up picture has no line";
        EXPECT_LE(std::filesystem::last_write_time(folder / "shot-set.png"),
                  std::filesystem::last_write_time(folder / "shot-1.png"))
            << "the set-up picture is written first";
        EXPECT_EQ(readPngPixels(folder / "shot-set.png").size(), 640u * 448 * 4);
        // Frame 1 lies on both kinds' paths: the scene draws there.
        EXPECT_NE(readPngPixels(folder / "shot-1.png"), readPngPixels(folder / "shot-set.png"))
            << "frame 1 shows the turntable's scene, not the set-up picture";

        // The same frames from other runs, shot in another order, at one and
        // eight device threads: a frame's picture is its own.
        for (const char* threads : {static_cast<const char*>(nullptr), "1", "8"}) {
            const std::string stem = (out / (jump + (threads != nullptr ? threads : "again"))).string();
            const ProgramRun again =
                run({"--jump", jump, "--shot", "60", "--shots", "1,60", "--out", stem + ".png"}, threads);
            ASSERT_EQ(again.exitCode, 0) << again.err << again.out;
            for (const std::uint64_t frame : {1u, 60u}) {
                const std::string file = stem + "-" + std::to_string(frame) + ".png";
                EXPECT_EQ(test::textAfter(again.out, " " + file + " pixel hash "), hashes[frame])
                    << jump << " frame " << frame << " at " << (threads != nullptr ? threads : "the default")
                    << " threads";
            }
        }
    }
}

// The Time Attack's car page of the cars career: its shot draws the 3D scene
// beneath the layer, the selected car on its platform where the layer draws
// nothing, the same picture at one and eight device threads. With
// --shot-async the build runs beside the menus: the first picture that asks
// for the car shows the layer alone, a later one the car, and every one after.
TEST_F(MenusShot, TheCarPageShowsTheSelectedCarOnItsPlatform) {
    test::TempDir out;
    const std::filesystem::path career = out / "career-cars.vcar";
    writeCarsCareer((dir_->path() / "disc").string(), career);
    const std::vector<std::string> page = {"--save",  career.string(), "--screen", "runner_time_attack",
                                           "--press", "confirm@60",    "--press",  "confirm@130",
                                           "--press", "confirm@200"};
    // Pixels of the box around the selected car that are not black: the
    // layer draws nothing there.
    const auto underTheCar = [](const std::vector<std::uint8_t>& rgba) {
        std::uint32_t n = 0;
        for (std::uint32_t y = 200; y < 280; ++y)
            for (std::uint32_t x = 260; x < 420; ++x) {
                const std::size_t i = (std::size_t{y} * 640 + x) * 4;
                if (i + 2 < rgba.size() && rgba[i] + rgba[i + 1] + rgba[i + 2] > 60) ++n;
            }
        return n;
    };

    std::vector<std::string> hashes;
    for (const char* threads : {static_cast<const char*>(nullptr), "1", "8"}) {
        const auto png = out / ("car-page" + std::string(threads != nullptr ? threads : "") + ".png");
        std::vector<std::string> arguments = page;
        arguments.insert(arguments.end(), {"--shot", "600", "--out", png.string()});
        const ProgramRun r = run(arguments, threads);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const std::string scene = test::textAfter(r.out, "menus shot: 3D scene ");
        ASSERT_FALSE(scene.empty()) << r.out;
        const std::string draws = scene.substr(0, scene.find(' '));
        const std::string weight = test::textAfter(scene + "\n", " draws, weight ");
        ASSERT_FALSE(draws.empty()) << scene;
        ASSERT_FALSE(weight.empty()) << scene;
        EXPECT_GT(std::stoull(draws), 0u) << scene;
        EXPECT_GT(std::stoull(weight), 0u) << scene;
        EXPECT_GT(underTheCar(readPngPixels(png)), 4000u) << "the car and its platform show " << png;
        hashes.push_back(test::textAfter(r.out, ", pixel hash ", ','));
        ASSERT_EQ(hashes.back().size(), 16u) << r.out;
    }
    EXPECT_EQ(hashes[0], hashes[1]) << "1 device thread";
    EXPECT_EQ(hashes[0], hashes[2]) << "8 device threads";

    // The same page shot every ten ticks from tick 380, the first whose
    // frame places the page's camera, the builds held for and in the
    // background. Held, every picture draws its scene; in the background
    // the first picture starts the build and shows the layer alone.
    std::string ticks;
    for (std::uint64_t t = 380; t <= 1500; t += 10) ticks += (ticks.empty() ? "" : ",") + std::to_string(t);
    std::vector<bool> shown[2];
    for (const bool async : {false, true}) {
        const std::string stem = (out / (async ? "async" : "held")).string();
        std::vector<std::string> arguments = page;
        arguments.insert(arguments.end(), {"--shot", "1500", "--shots", ticks, "--out", stem + ".png"});
        if (async) arguments.push_back("--shot-async");
        const ProgramRun r = run(arguments);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        std::istringstream said(r.out);
        for (std::string line; std::getline(said, line);)
            if (line.rfind("shots: tick ", 0) == 0)
                shown[async].push_back(line.find(", 3D scene ") != std::string::npos);
        ASSERT_EQ(shown[async].size(), 113u) << r.out;
    }
    const auto all = [](const std::vector<bool>& v, std::ptrdiff_t from) {
        return std::all_of(v.begin() + from, v.end(), [](bool b) { return b; });
    };
    EXPECT_TRUE(all(shown[0], 0)) << "held, every picture draws the scene";
    EXPECT_FALSE(shown[1][0]) << "the picture that starts the build shows the layer alone";
    EXPECT_LT(underTheCar(readPngPixels((out / "async").string() + "-380.png")), 100u) << "the layer alone";
    const auto ready = std::find(shown[1].begin(), shown[1].end(), true) - shown[1].begin();
    ASSERT_LT(static_cast<std::size_t>(ready), shown[1].size()) << "the build became ready";
    EXPECT_TRUE(all(shown[1], ready)) << "once ready the car stays shown";
}

// The garage's four viewers and the factory's car page of the cars career:
// each shot draws the 3D scene beneath the layer; in the box where the shown
// car or item stands the picture changes as it turns (two ticks 40 apart,
// the camera settled), where the layer alone would be still; and in the
// garage, where the layer draws nothing round it, the box is lit and the
// box below it (down to the plate the prompts' overlay lays from y 360) is
// dark: what shows is the item, not the scene's floor seen from close by.
TEST_F(MenusShot, TheGaragesAndTheFactorysViewersShowWhatTheyTurn) {
    test::TempDir out;
    const std::filesystem::path career = out / "career-cars.vcar";
    writeCarsCareer((dir_->path() / "disc").string(), career);
    struct Box {
        std::uint32_t x0, y0, x1, y1;
    };
    struct Viewer {
        const char* name;
        const char* screen;
        std::vector<const char*> presses;
        const char* state; // of the shots' lines
        Box shown;
        std::optional<Box> clear; // none where the layer's scanlines lie over the picture
    };
    const std::vector<Viewer> viewers = {
        {"kind",
         "garage",
         {"confirm@40", "confirm@110"},
         "(group 3, screen 23, state 17)",
         {240, 190, 400, 310},
         Box{240, 340, 400, 360}},
        {"all",
         "garage",
         {"down@40", "confirm@50"},
         "(group 3, screen 23, state 16)",
         {260, 120, 380, 260},
         Box{260, 300, 380, 360}},
        {"first items",
         "garage",
         {"down@40", "down@50", "confirm@60"},
         "(group 3, screen 23, state 18)",
         {270, 230, 370, 350},
         Box{270, 345, 370, 360}},
        {"second items",
         "garage",
         {"down@40", "down@50", "down@60", "confirm@70"},
         "(group 3, screen 23, state 19)",
         {280, 50, 360, 150},
         Box{280, 200, 360, 360}},
        {"factory",
         "factory",
         {"down@40", "confirm@50"},
         "(group 3, screen 22, state 6)",
         {280, 160, 580, 310},
         std::nullopt},
    };
    // Pixels of the box that differ between the pictures, or (`lit`) that
    // are not black in the first.
    const auto count = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, const Box& box,
                          bool lit) {
        std::uint32_t n = 0;
        for (std::uint32_t y = box.y0; y < box.y1; ++y)
            for (std::uint32_t x = box.x0; x < box.x1; ++x) {
                const std::size_t i = (std::size_t{y} * 640 + x) * 4;
                if (i + 2 >= a.size() || i + 2 >= b.size()) continue;
                const bool differs = a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
                if (lit ? a[i] + a[i + 1] + a[i + 2] > 60 : differs) ++n;
            }
        return n;
    };
    for (const Viewer& v : viewers) {
        SCOPED_TRACE(v.name);
        const std::string stem = (out / (std::string(v.screen) + "-" + std::to_string(&v - viewers.data()))).string();
        std::vector<std::string> arguments = {"--save", career.string(), "--screen", v.screen};
        for (const char* press : v.presses) arguments.insert(arguments.end(), {"--press", press});
        arguments.insert(arguments.end(), {"--shot", "300", "--shots", "260,300", "--out", stem + ".png"});
        const ProgramRun r = run(arguments);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        for (const char* tick : {"260", "300"}) {
            const std::string line =
                test::textAfter(r.out, std::string("shots: tick ") + tick + " " + v.state + " " + stem + "-" + tick);
            ASSERT_FALSE(line.empty()) << "the viewer at tick " << tick << "\n" << r.out;
            const std::string draws = test::textAfter(line + "\n", ", 3D scene ", ' ');
            ASSERT_FALSE(draws.empty()) << line;
            EXPECT_GT(std::stoull(draws), 0u) << line;
        }
        const auto early = readPngPixels(stem + "-260.png"), late = readPngPixels(stem + "-300.png");
        ASSERT_EQ(late.size(), 640u * 448 * 4);
        EXPECT_GT(count(early, late, v.shown, false), 500u) << "what stands in the box turns";
        if (v.clear) {
            EXPECT_GT(count(late, late, v.shown, true), 1500u) << "something stands in the box";
            EXPECT_LT(count(late, late, *v.clear, true), 200u) << "the box below it is dark";
        }
    }
}

// The memory card screen saves in a run nobody plays: the list, the
// overwrite question answered yes, the write, the confirmation, and back to
// the carousel; the --save file it saved over stays byte for byte as it was.
TEST_F(MenusShot, ASaveInAMenusShotLeavesTheSaveFileAsItWas) {
    test::TempDir out;
    const char* binary = std::getenv("VARNEL_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    const std::filesystem::path career = out / "career-fresh.vcar";
    const ProgramRun made = test::runCaptured({(std::filesystem::path(binary) / "mkdisc").string(), "--career", "fresh",
                                               (dir_->path() / "disc").string(), career.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string before = test::readFile(career);
    const ProgramRun r = run({"--save", career.string(), "--screen", "memory_card", "--menus-states", "--shot", "80",
                              "--press", "confirm@45", "--press", "left@50", "--press", "confirm@55", "--press",
                              "confirm@77", "--out", (out / "card.png").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.err.find("menus: tick 77 (flow 77): mode_carousel group 3 screen 21 state 0"), std::string::npos)
        << "the save's confirmation leads to the carousel\n"
        << r.err;
    EXPECT_EQ(r.err.find("NOT PORTED"), std::string::npos) << r.err;
    EXPECT_EQ(test::readFile(career), before) << "the --save file stays as it was";
    EXPECT_FALSE(std::filesystem::exists(career.string() + ".bak"));
}

// A --save career file whose slot 0 holds a record the game could never
// have written (its won cars all second versions) ends the run with exit 2,
// the file and the reason, before the menus run a frame.
TEST_F(MenusShot, ACareerFileTheGameCouldNotHaveWrittenEndsTheRunBeforeTheMenus) {
    test::TempDir out;
    career::CareerSlots slots;
    slots.slots[0].used = true;
    const char name[] = "ODD";
    std::copy(std::begin(name), std::end(name), slots.slots[0].record.name.begin());
    slots.slots[0].record.carState[2] = 2;
    slots.slots[0].record.carState[8] = 2;
    const std::filesystem::path career = out / "career-odd.vcar";
    test::writeFile(career, career::writeCareerFile(slots));
    const ProgramRun r =
        run({"--save", career.string(), "--menus-states", "--shot", "10", "--out", (out / "odd.png").string()});
    EXPECT_EQ(r.exitCode, 2) << r.err << r.out;
    EXPECT_NE(r.err.find("--save " + career.string() +
                         ": it owns only second versions of cars, which no car page can show\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("menus: tick 0"), std::string::npos) << "no menu frame ran\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(out / "odd.png"));
}

// The main menu's figure: the single shot's line counts the silhouette's
// triangles, and two pictures of the slideshow show it in the colours of two
// sets, over the hips at the screen's middle.
TEST_F(MenusShot, TheFigureStandsInTheMiddleInTheColoursOfTwoSets) {
    test::TempDir out;
    const std::string stem = (out / "figure").string();
    const ProgramRun one = run({"--shot", "400", "--out", stem + ".png"});
    ASSERT_EQ(one.exitCode, 0) << one.err << one.out;
    const std::string menus = test::textAfter(one.out, "menus shot: tick 400 (group 2, screen 4, state 0), ");
    EXPECT_NE(menus.find(" quads, 192 triangles, "), std::string::npos) << one.out;
    const ProgramRun r = run({"--shot", "400", "--shots", "60,400", "--out", stem + ".png"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    std::array<std::array<double, 3>, 2> mean{};
    for (std::size_t k = 0; k < 2; ++k) {
        const auto rgba = readPngPixels(stem + (k == 0 ? "-60.png" : "-400.png"));
        ASSERT_EQ(rgba.size(), 640u * 448 * 4);
        for (std::uint32_t y = 230; y < 250; ++y)
            for (std::uint32_t x = 305; x < 325; ++x)
                for (std::size_t c = 0; c < 3; ++c) mean[k][c] += rgba[(std::size_t{y} * 640 + x) * 4 + c] / 400.0;
    }
    // Set 2's green over the hips at tick 60, set 3's purple at 400: not the
    // scanlines' grey.
    EXPECT_GT(mean[0][1], mean[0][0] + 20.0) << mean[0][0] << " " << mean[0][1] << " " << mean[0][2];
    EXPECT_GT(mean[1][2], mean[1][1] + 20.0) << mean[1][0] << " " << mean[1][1] << " " << mean[1][2];
}

// The mode carousel names its band: the shot's line says which picture, and
// the band written before the shot is counted in the run's statistics.
TEST_F(MenusShot, TheModeCarouselsShotWritesItsBand) {
    test::TempDir out;
    const std::string stem = (out / "carousel").string();
    const ProgramRun r = run({"--screen", "mode_carousel", "--shot", "60", "--shots", "60", "--out", stem + ".png"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const std::string line =
        test::textAfter(r.out, "shots: tick 60 (group 3, screen 21, state 0) " + stem + "-60.png pixel hash ");
    EXPECT_EQ(line.substr(16), ", mode band item 0 frame 15") << r.out;
    EXPECT_NE(r.out.find("shots: the mode band was written 1 times (0 requests the pack could not answer): decode "),
              std::string::npos)
        << r.out;
}

// The ending's first picture layer at tick 2700 (the name in gold over the
// middle, faded in from frame 2404): its page is put in its sheet by the
// --shots run and by the single shot alike, which draw the same picture.
TEST_F(MenusShot, TheEndingsPictureLayersShowTheirPages) {
    test::TempDir out;
    const std::string stem = (out / "ending").string();
    const ProgramRun r =
        run({"--screen", "ending_credits", "--shot", "2700", "--shots", "2700", "--out", stem + ".png"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(r.err.find("ending: "), std::string::npos) << "every page read: " << r.err;
    const auto rgba = readPngPixels(stem + "-2700.png");
    ASSERT_EQ(rgba.size(), 640u * 448 * 4);
    std::uint32_t gold = 0;
    for (std::uint32_t y = 190; y < 260; ++y)
        for (std::uint32_t x = 200; x < 440; ++x) {
            const std::size_t i = (std::size_t{y} * 640 + x) * 4;
            gold += rgba[i] > 200 && rgba[i + 1] > 130 && rgba[i + 2] < 110 ? 1 : 0;
        }
    EXPECT_GT(gold, 2000u) << "the name's letters";
    const ProgramRun single = run({"--screen", "ending_credits", "--shot", "2700", "--out", stem + ".png"});
    ASSERT_EQ(single.exitCode, 0) << single.err << single.out;
    EXPECT_EQ(fileHash(stem + ".png"), fileHash(stem + "-2700.png"));
}

// The free run's pages lead the menus to a race, which runs on the device
// to its tick 600: the same race and picture twice. The same script cut
// short of the course card's choice chooses no race, and the run says where
// the menus stood.
TEST_F(MenusShot, TheRaceTheFreeRunsPagesChooseRunsToItsTick600TheSameTwice) {
    test::TempDir out;
    const std::filesystem::path career = out / "career-cars.vcar";
    writeCarsCareer((dir_->path() / "disc").string(), career);
    std::vector<std::string> arguments = {"--save", career.string(), "--screen",    "runner_free_run",
                                          "--shot", "1300",          "--shot-race", "600"};
    const std::vector<std::string> presses = freeRunPresses(0);
    arguments.insert(arguments.end(), presses.begin(), presses.end());
    std::vector<std::string> said;
    for (int n = 0; n < 2; ++n) {
        const auto png = out / ("chosen" + std::to_string(n) + ".png");
        std::vector<std::string> run1 = arguments;
        run1.insert(run1.end(), {"--out", png.string()});
        const ProgramRun r = run(run1);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const std::string chosen =
            "menus shot: the menus chose the race at their tick 1231: " + std::string(kFreeRunChosen) +
            "; running it to its tick 600\n";
        const std::size_t at = r.out.find(chosen);
        ASSERT_NE(at, std::string::npos) << r.out;
        const std::string race = r.out.substr(at + chosen.size());
        const std::string replay =
            test::textAfter(race, "deterministic run: 601 pictures drawn (0 with no camera), 601 ticks; replay hash ");
        ASSERT_EQ(replay.size(), 16u) << race;
        const std::string shot = test::textAfter(race, "shot: tick 600, " + png.string() + ", 640x448 on ");
        const std::string pixels = test::textAfter(shot + "\n", ", pixel hash ");
        ASSERT_EQ(pixels.size(), 16u) << race;
        EXPECT_EQ(fileHash(png), pixels) << "the hash is of the rows the file holds";
        said.push_back(replay + " " + pixels);
        if (const char* keep = std::getenv("VARNEL_KEEP_GRABS"); keep != nullptr && n == 0)
            std::filesystem::copy_file(png, std::filesystem::path(keep) / "menus_chosen_race.png",
                                       std::filesystem::copy_options::overwrite_existing);
    }
    EXPECT_EQ(said[0], said[1]);

    std::vector<std::string> cut = arguments;
    cut[5] = "1150";
    cut.insert(cut.end(), {"--out", (out / "cut.png").string()});
    const ProgramRun none = run(cut);
    EXPECT_EQ(none.exitCode, 2) << none.out;
    EXPECT_TRUE(none.err.ends_with("varnel: --shot-race: the menus chose no race in 1151 ticks (the last screen: "
                                   "group 5, screen 31, state 5)\n"))
        << none.err;
    EXPECT_FALSE(std::filesystem::exists(out / "cut.png"));
}

// With race shots the chosen race runs through the player's race screen:
// each listed tick writes its picture, reported running with no pause
// drawn, and tick N listed too writes one picture, to the --out path; the
// same pictures with 1 and 8 device threads.
TEST_F(MenusShot, TheChosenRacesShotsThroughThePlayersRaceScreen) {
    test::TempDir out;
    const std::filesystem::path career = out / "career-cars.vcar";
    writeCarsCareer((dir_->path() / "disc").string(), career);
    std::vector<std::string> arguments = {"--save", career.string(), "--screen", "runner_free_run", "--shot",
                                          "1300",   "--shot-race",   "620",      "--race-shots",    "610,620"};
    const std::vector<std::string> presses = freeRunPresses(0);
    arguments.insert(arguments.end(), presses.begin(), presses.end());
    std::vector<std::string> said;
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(threads);
        const std::filesystem::path png = out / ("race" + std::string(threads) + ".png");
        std::vector<std::string> run1 = arguments;
        run1.insert(run1.end(), {"--out", png.string()});
        const ProgramRun r = run(run1, threads);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const std::filesystem::path early = out / ("race" + std::string(threads) + "-r610.png");
        const std::string first = test::textAfter(
            r.out, "pause shot: race tick 610 running, 0 pause quads, pause words cursor 0 counter 0 state 0, " +
                       early.string() + ", pixel hash ");
        const std::string last = test::textAfter(
            r.out, "pause shot: race tick 620 running, 0 pause quads, pause words cursor 0 counter 0 state 0, " +
                       png.string() + ", pixel hash ");
        ASSERT_EQ(first.size(), 16u) << r.out;
        ASSERT_EQ(last.size(), 16u) << r.out;
        EXPECT_EQ(fileHash(early), first);
        EXPECT_EQ(fileHash(png), last);
        EXPECT_FALSE(std::filesystem::exists(out / ("race" + std::string(threads) + "-r620.png")))
            << "tick N is written once";
        EXPECT_EQ(r.out.find("direct packets"), std::string::npos) << "no pause layer";
        EXPECT_EQ(r.out.find("pause shot: the race screen ended"), std::string::npos) << r.out;
        said.push_back(first + " " + last);
        if (const char* keep = std::getenv("VARNEL_KEEP_GRABS"); keep != nullptr && *threads == '1')
            std::filesystem::copy_file(early, std::filesystem::path(keep) / "race_shot_610.png",
                                       std::filesystem::copy_options::overwrite_existing);
    }
    EXPECT_EQ(said[0], said[1]);
}

// A flow recorded in a shown window with Return held, closed a few seconds
// after the main menu's fade-in, played back hidden with --flow-shots at a
// tick of the main menu: the window's picture after that tick (the main
// menu's layer), its file read back to the hash said for it,
// the same for 1 and 8 device threads; a shot past the recording's end
// fails once the run has ended.
TEST_F(WindowedRun, AFlowShotOfTheMenusWritesTheWindowsPicture) {
    const auto display = test::VirtualDisplay::start();
    if (display == nullptr) GTEST_SKIP() << "no Xvfb";
    test::TempDir out;
    const std::string file = (out / "menus.vflw").string();
    const std::string faded = "): main_menu group 2 screen 4 state 0 sub 1";
    const ProgramRun recorded = menusLoaded({VARNEL_PROGRAM, "--disc", disc(), "--size", "320x224", "--no-taa",
                                             "--no-focus-watch", "--record-flow", file, "--menus-states"},
                                            out.path() / "recorded", faded, 10);
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
    // The flow tick of the fade-in's end, and a second on: the window stays
    // ten seconds after the fade-in, so the recording holds that tick also
    // when a busy machine draws it at a sixth of the game's pace.
    const std::string line = test::textAfter(recorded.err, "menus: tick 32 (flow ");
    ASSERT_NE(line.find(faded), std::string::npos) << recorded.err;
    const std::string at = std::to_string(std::stoull(line) + 60);
    const auto bytes = core::readFileBytes(file);
    ASSERT_TRUE(bytes.ok) << bytes.error;
    const auto track = readFlowTrack(bytes.value);
    ASSERT_TRUE(track.ok) << track.error;
    ASSERT_GT(track.value.endTick, std::stoull(at)) << "the recording goes on past the shot's tick";

    const std::string stem = (out / "menus.png").string();
    const std::filesystem::path shot = out / ("menus-" + at + ".png");
    std::vector<std::string> hashes;
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(threads);
        std::filesystem::remove(shot);
        const ProgramRun played = test::runCaptured(
            {VARNEL_PROGRAM, "--disc", disc(), "--hidden", "--fast-forward", "--size", "320x224", "--no-taa",
             "--play-flow", file, "--flow-shots", at, "--out", stem},
            {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"VARNEL_DEVICE_THREADS", threads}});
        ASSERT_EQ(played.exitCode, 0) << played.err << played.out;
        EXPECT_NE(played.out.find("the flow ended in the menus\n"), std::string::npos) << played.out;
        EXPECT_NE(played.out.find("\nflow: " + at + " ticks, 0 of them the race's\n"), std::string::npos)
            << "the played flow ends at its last shot: " << played.out;
        const std::string hash =
            test::textAfter(played.out, "flow shot: tick " + at + " " + shot.string() + ", pixel hash ");
        ASSERT_EQ(hash.size(), 16u) << played.out;
        const std::vector<std::uint8_t> pixels = readPngPixels(shot);
        ASSERT_EQ(pixels.size(), 320u * 224u * 4u);
        EXPECT_EQ(core::hex16(core::fnv1a64(pixels, core::kFnv1a64Basis)), hash);
        // The main menu's layer: lit, and not one colour (its scanlines at the least).
        std::size_t lit = 0;
        bool flat = true;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 96 ? 1 : 0;
            flat = flat && std::equal(&pixels[i], &pixels[i + 3], &pixels[0]);
        }
        EXPECT_GT(lit, 320u * 224u / 50);
        EXPECT_FALSE(flat);
        hashes.push_back(hash);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    if (const char* keep = std::getenv("VARNEL_KEEP_GRABS"))
        std::filesystem::copy_file(shot, std::filesystem::path(keep) / "flow_shot_menus.png",
                                   std::filesystem::copy_options::overwrite_existing);

    const std::string past = std::to_string(track.value.endTick + 5);
    const ProgramRun ended = run({"--hidden", "--fast-forward", "--size", "320x224", "--no-taa", "--play-flow", file,
                                  "--flow-shots", past, "--out", stem},
                                 false);
    EXPECT_EQ(ended.exitCode, 2) << ended.err << ended.out;
    EXPECT_TRUE(ended.err.ends_with("varnel: --flow-shots: the run ended before the flow's tick " + past + "\n"))
        << ended.err;
}

// A hidden flow whose script skips the cinematic, starts on the title and
// then presses the free run's pages as the menus shot does, from the menus'
// first tick: the menus choose the race ("race chosen: ...") and five of
// its ticks run. Recorded with --record-flow and played back with
// --play-flow (given the same --save and --screen, which a recording does
// not hold): the same ticks, race and hash.
TEST_F(WindowedRun, AHiddenFlowChoosesARaceInTheMenusAndPlaysBackTheSame) {
    test::TempDir out;
    const std::filesystem::path career = out / "career-cars.vcar";
    writeCarsCareer(disc(), career);
    const std::string file = (out / "race.vflw").string();
    // The hidden flow reaches the menus' first tick at flow tick 626 (its
    // state line below says so); the script's menus ticks count from there.
    constexpr std::uint64_t kMenusStart = 626;
    std::vector<std::string> arguments = {"--hidden",      "--size",    "160x112",         "--save",
                                          career.string(), "--screen",  "runner_free_run", "--menus-states",
                                          "--press",       "start@400", "--press",         "start@500",
                                          "--ticks",       "5",         "--record-flow",   file};
    const std::vector<std::string> presses = freeRunPresses(kMenusStart);
    arguments.insert(arguments.end(), presses.begin(), presses.end());
    const ProgramRun recorded = run(arguments, false);
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err << recorded.out;
    EXPECT_NE(recorded.err.find("menus: tick 0 (flow " + std::to_string(kMenusStart) +
                                "): runner_free_run group 5 "
                                "screen 31 state 1 "),
              std::string::npos)
        << recorded.err;
    EXPECT_NE(recorded.err.find("menus: race chosen: " + std::string(kFreeRunChosen) + "\n"), std::string::npos)
        << recorded.err;
    EXPECT_NE(recorded.out.find("the flow ended in the race\n"), std::string::npos) << recorded.out;
    const auto bytes = core::readFileBytes(file);
    ASSERT_TRUE(bytes.ok) << bytes.error;
    const auto track = readFlowTrack(bytes.value);
    ASSERT_TRUE(track.ok) << track.error;
    const std::string flowLine = "flow: " + std::to_string(track.value.endTick) + " ticks, 5 of them the race's\n";
    EXPECT_NE(recorded.out.find(flowLine), std::string::npos) << recorded.out;
    const std::string hash = test::textAfter(recorded.out, "resizes; replay hash ");
    ASSERT_EQ(hash.size(), 16u) << recorded.out;

    const ProgramRun played = run({"--hidden", "--fast-forward", "--size", "160x112", "--save", career.string(),
                                   "--screen", "runner_free_run", "--play-flow", file},
                                  false);
    ASSERT_EQ(played.exitCode, 0) << played.err << played.out;
    EXPECT_NE(played.err.find("menus: race chosen: " + std::string(kFreeRunChosen) + "\n"), std::string::npos)
        << played.err;
    EXPECT_NE(played.out.find(flowLine), std::string::npos) << played.out;
    EXPECT_NE(played.out.find("the flow ended in the race\n"), std::string::npos) << played.out;
    EXPECT_EQ(test::textAfter(played.out, "resizes; replay hash "), hash) << played.out;
}

// The same hidden flow on to its race, which it pauses with Start at race
// tick 300 (the flow's race ticks start at flow tick 2039: the menus choose
// at their tick 1231, flow tick 1857, and the race loads). Continued at 450,
// the race goes on: its 600 ticks end on a race unlike the one never
// paused and the one left paused. Retire on the pause's third row goes on
// into the pause's retire pages, which hold the race as the pause does:
// nothing retries and the flow ends in the race.
TEST_F(WindowedRun, AHiddenFlowPausesItsRaceWithStartContinuesAndRetires) {
    test::TempDir out;
    const std::filesystem::path career = out / "career-cars.vcar";
    writeCarsCareer(disc(), career);
    constexpr std::uint64_t kMenusStart = 626;
    constexpr std::uint64_t kPauseAt = 2039 + 300;
    const auto flowRun = [&](std::uint64_t ticks, const std::vector<std::string>& more) {
        std::vector<std::string> arguments = {"--hidden", "--fast-forward",     "--size",   "160x112",
                                              "--save",   career.string(),      "--screen", "runner_free_run",
                                              "--press",  "start@400",          "--press",  "start@500",
                                              "--ticks",  std::to_string(ticks)};
        const std::vector<std::string> presses = freeRunPresses(kMenusStart);
        arguments.insert(arguments.end(), presses.begin(), presses.end());
        arguments.insert(arguments.end(), more.begin(), more.end());
        return run(arguments, false);
    };
    const auto at = [](std::uint64_t tick) { return std::to_string(tick); };
    struct Case {
        const char* name;
        std::vector<std::string> presses;
        std::uint64_t flowRaceTicks;
        std::uint64_t raceTicks; // the last race's own
        std::uint64_t flowTicks;
        bool retried;
    };
    const Case cases[] = {
        {"never paused", {}, 600, 600, 2639, false},
        {"paused and continued",
         {"--press", "start@" + at(kPauseAt), "--press", "confirm@" + at(kPauseAt + 150)},
         600,
         600,
         2639,
         false},
        {"paused to the end", {"--press", "start@" + at(kPauseAt)}, 600, 600, 2639, false},
        {"retired into the retire pages",
         {"--press", "start@" + at(kPauseAt), "--press", "down@" + at(kPauseAt + 120), "--press",
          "down@" + at(kPauseAt + 130), "--press", "confirm@" + at(kPauseAt + 140)},
         600,
         600,
         2639,
         false},
    };
    std::vector<std::string> hashes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = flowRun(c.flowRaceTicks, c.presses);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        const std::string race = test::textAfter(r.out, "the player's race in place: ");
        EXPECT_TRUE(race.starts_with(at(c.raceTicks) + " ticks, replay hash ")) << r.out;
        EXPECT_TRUE(race.ends_with("; 0 races recorded; the flow ended in the race")) << r.out;
        EXPECT_NE(r.out.find("\nflow: " + at(c.flowTicks) + " ticks, " + at(c.flowRaceTicks) + " of them the race's\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.err.find("the retire goes on as RETRY") != std::string::npos, c.retried) << r.err;
        EXPECT_EQ(r.err.find("varnel: "), std::string::npos) << r.err;
        hashes.push_back(test::textAfter(race + "\n", "replay hash ").substr(0, 16));
    }
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = i + 1; j < 3; ++j)
            EXPECT_NE(hashes[i], hashes[j]) << cases[i].name << " and " << cases[j].name;
}

// The race shot with the script retiring from the pause (Start at 800, Down
// twice, decide at 940): the free run's retire goes on into the pause's
// retire pages (state 2), which hold the race, so the shot at 1000 is taken
// under them and the run ends well; nothing retries.
TEST_F(MenusShot, ARetireInARaceShotGoesOnIntoTheRetirePages) {
    test::TempDir out;
    const std::filesystem::path career = out / "career-cars.vcar";
    writeCarsCareer((dir_->path() / "disc").string(), career);
    const std::filesystem::path png = out / "retired.png";
    std::vector<std::string> arguments = {"--save",       career.string(), "--screen",     "runner_free_run",
                                          "--shot",       "1300",          "--shot-race",  "1000",
                                          "--race-press", "start@800",     "--race-press", "down@920",
                                          "--race-press", "down@930",      "--race-press", "confirm@940",
                                          "--race-shots", "935",           "--out",        png.string()};
    const std::vector<std::string> presses = freeRunPresses(0);
    arguments.insert(arguments.end(), presses.begin(), presses.end());
    const ProgramRun r = run(arguments);
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("pause shot: race tick 935 PAUSED (the pause drawn), "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("pause shot: race tick 1000 PAUSED (the pause drawn), "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" state 2, "), std::string::npos) << "the retire pages: " << r.out;
    EXPECT_EQ(r.err.find("RETRY"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(png));
    // Each picture under the pause says what its layer made of the pause's
    // direct packets: those that only set the layer's state (picture
    // selections) and those that draw nothing are among them, and the
    // layer drew pieces.
    const std::regex layerLine("pause shot: ([0-9]+) direct packets: ([0-9]+) state only, ([0-9]+) drawing nothing, "
                               "[0-9]+ calls not drawn \\(all primitives\\), [0-9]+ triangles, ([0-9]+) pieces\n");
    std::vector<std::array<unsigned long, 4>> layers;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), layerLine); it != std::sregex_iterator(); ++it)
        layers.push_back({std::stoul((*it)[1]), std::stoul((*it)[2]), std::stoul((*it)[3]), std::stoul((*it)[4])});
    ASSERT_EQ(layers.size(), 2u) << "one line a picture under the pause: " << r.out;
    EXPECT_EQ(layers[0][0], 17u) << "the pause's main page at tick 935";
    for (const auto& [packets, stateOnly, nothing, pieces] : layers) {
        EXPECT_LE(stateOnly + nothing, packets);
        EXPECT_GT(pieces, 0u);
    }
}

// The race shot with the script retrying from the pause's retire pages (up
// to RETRY, decided at 1040): this run has one race and cannot load it
// again, so the race screen ends at race tick 1071 with that failure kept.
// With the shot's tick N at 1071 every picture asked for is written and the
// run is done; with N a tick later the race ended first, and the failure
// says why.
TEST_F(MenusShot, ARaceShotWhoseRaceEndsAtItsTickIsDone) {
    test::TempDir out;
    const std::filesystem::path career = out / "career-cars.vcar";
    writeCarsCareer((dir_->path() / "disc").string(), career);
    for (const std::uint64_t last : {1071u, 1072u}) {
        SCOPED_TRACE(last);
        const std::filesystem::path png = out / ("retried" + std::to_string(last) + ".png");
        std::vector<std::string> arguments = {"--save",       career.string(), "--screen",     "runner_free_run",
                                              "--shot",       "1300",          "--shot-race",  std::to_string(last),
                                              "--race-press", "start@800",     "--race-press", "down@920",
                                              "--race-press", "down@930",      "--race-press", "confirm@940",
                                              "--race-press", "up@1000",       "--race-press", "up@1010",
                                              "--race-press", "up@1020",       "--race-press", "confirm@1040",
                                              "--out",        png.string()};
        const std::vector<std::string> presses = freeRunPresses(0);
        arguments.insert(arguments.end(), presses.begin(), presses.end());
        const ProgramRun r = run(arguments);
        EXPECT_NE(r.out.find("pause shot: the race screen ended at race tick 1071 (exit 6)\n"), std::string::npos)
            << r.out;
        if (last == 1071) {
            EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
            EXPECT_NE(r.out.find("pause shot: race tick 1071 running, 0 pause quads, "), std::string::npos) << r.out;
            EXPECT_TRUE(std::filesystem::exists(png));
            EXPECT_EQ(r.err.find("varnel: "), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_NE(r.err.find("varnel: the race ended before the shot's tick: the race cannot be restarted: this "
                                 "run has one race and cannot load another"),
                      std::string::npos)
                << r.err;
            EXPECT_FALSE(std::filesystem::exists(png));
        }
    }
}

// A hidden flow started in the ending (--screen ending_credits): the menus,
// reached at flow tick 626, leave for the ending at once; its set-up and
// credits run until the player's Start at flow tick 1500 ends them (the
// window hands the ending the player's pads), and the menus resume at the
// next tick on their main menu. Without the press the credits would run to
// their script's end mark, 4,400 frames on.
TEST_F(WindowedRun, AHiddenFlowRunsTheEndingUntilStartAndComesBackToTheMenus) {
    test::TempDir out;
    const std::string shot = (out / "ending.png").string();
    const ProgramRun r = run({"--hidden", "--fast-forward", "--size", "160x112", "--screen", "ending_credits",
                              "--menus-states", "--press", "start@400", "--press", "start@500", "--press", "start@1500",
                              "--flow-shots", "1600", "--out", shot},
                             false);
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.err.find("menus: tick 0 (flow 1501): main_menu group 2 screen 4 state 0 "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ending: "), std::string::npos) << "the ending ran without a refusal: " << r.err;
    EXPECT_NE(r.out.find("the flow ended in the menus\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("flow: 1600 ticks, 0 of them the race's\n"), std::string::npos) << r.out;
}

// A hidden flow that chooses a time attack in its pages with the cars
// career (three laps: its pages offer no other count) and leaves its race to
// the idle pads: the car never leaves the grid, so the race ends when its
// ten minutes run out, at race tick 36,600 (flow tick 38,639), and the flow
// reaches the time attack's results. The run is not complete, so no replay
// is shown before them and their first page has no replay line: down twice
// and decide leave the pages for the retry question, whose cursor starts on
// its last line. There Retry (up twice) starts the same race again, which
// the run leaves after its tick 100, and Back (up once) goes back to the
// time attack's pages, which resume on their second page (state 1).
TEST_F(WindowedRun, AHiddenFlowsTimeAttackEndsOnItsResultsAndRetriesOrGoesBack) {
    test::TempDir out;
    const std::filesystem::path career = out / "career-cars.vcar";
    writeCarsCareer(disc(), career);
    constexpr std::uint64_t kMenusStart = 626;
    constexpr std::uint64_t kRaceTicks = 36600;
    constexpr std::uint64_t kResults = 38640; // the results' first flow tick
    const auto at = [](std::uint64_t tick) { return std::to_string(tick); };
    const auto flowRun = [&](const std::vector<std::string>& more) {
        std::vector<std::string> arguments = {"--hidden",      "--fast-forward",
                                              "--size",        "32x24",
                                              "--save",        career.string(),
                                              "--screen",      "runner_time_attack",
                                              "--press",       "start@400",
                                              "--press",       "start@500",
                                              "--press",       "down@" + at(kResults + 60),
                                              "--press",       "down@" + at(kResults + 80),
                                              "--press",       "confirm@" + at(kResults + 100),
                                              "--menus-states"};
        const std::vector<std::string> presses = freeRunPresses(kMenusStart);
        arguments.insert(arguments.end(), presses.begin(), presses.end());
        arguments.insert(arguments.end(), more.begin(), more.end());
        return run(arguments, false);
    };
    const std::string chosen = "menus: race chosen: Time Attack, course group 0 day, 3 laps, car 0, music track 0\n";

    // Back: the results give way to the menus on the time attack's pages.
    const std::string shot = (out / "results.png").string();
    const ProgramRun back = flowRun({"--press", "up@" + at(kResults + 160), "--press", "confirm@" + at(kResults + 180),
                                     "--flow-shots", at(kResults + 40) + "," + at(kResults + 400), "--out", shot});
    ASSERT_EQ(back.exitCode, 0) << back.err << back.out;
    EXPECT_NE(back.err.find(chosen), std::string::npos) << back.err;
    EXPECT_EQ(back.err.find("results: "), std::string::npos) << "no refusal in the results: " << back.err;
    const std::string race = test::textAfter(back.out, "the player's race in place: ");
    EXPECT_TRUE(race.starts_with(at(kRaceTicks) + " ticks, ")) << back.out;
    EXPECT_TRUE(race.ends_with("; the flow ended in the menus")) << back.out;
    EXPECT_NE(back.out.find("\nflow: " + at(kResults + 400) + " ticks, " + at(kRaceTicks) + " of them the race's\n"),
              std::string::npos)
        << back.out;
    const std::string again = back.err.substr(std::min(back.err.find(chosen), back.err.size()));
    EXPECT_NE(again.find("): runner_time_attack group 5 screen 29 state 1 sub 0 "), std::string::npos)
        << "the menus resume on the time attack's pages: " << back.err;
    EXPECT_TRUE(std::filesystem::exists(shot.substr(0, shot.size() - 4) + "-" + at(kResults + 40) + ".png"));

    // Retry: a second race of the same choice, left after its tick 100.
    const ProgramRun retry = flowRun({"--press", "up@" + at(kResults + 160), "--press", "up@" + at(kResults + 180),
                                      "--press", "confirm@" + at(kResults + 200), "--ticks", at(kRaceTicks + 100)});
    ASSERT_EQ(retry.exitCode, 0) << retry.err << retry.out;
    EXPECT_EQ(retry.err.find("results: "), std::string::npos) << retry.err;
    const std::string second = test::textAfter(retry.out, "the player's race in place: ");
    EXPECT_TRUE(second.starts_with("100 ticks, ")) << "a new race: " << retry.out;
    EXPECT_TRUE(second.ends_with("; the flow ended in the race")) << retry.out;
    EXPECT_NE(retry.out.find(" ticks, " + at(kRaceTicks + 100) + " of them the race's\n"), std::string::npos)
        << retry.out;
    const std::string menusAgain = retry.err.substr(std::min(retry.err.find(chosen), retry.err.size()));
    EXPECT_FALSE(menusAgain.empty()) << retry.err;
    EXPECT_EQ(menusAgain.find("menus: tick "), std::string::npos) << "the retry never went through the menus";
}

// The same time attack driven by the game's autopilot (--autodrive in the
// hidden flow): slow and weaving, the car crosses the line after its third
// lap at race tick 32,917, inside the ten minutes, and the race ends at its
// tick 33,158. The run is complete, so its replay is shown before the
// results, at flow ticks 35,198 to 67,875: the autopilot drives the
// replay's car again from the race's own start, so the replay retraces the
// race to the line, and it gives way to the results by itself after its
// fade. Their first page has the replay line: down twice and decide replay
// the race again, which Start ends after 300 ticks, and the results come
// back on their first page; down three times and decide go on to the
// records (the run ranks in neither table) and the retry question, whose
// Back (up once) leaves for the time attack's pages. Each replay picture is
// the race's view (sky, grass and road, next to no black), each results
// picture the board on black, the same first page on both visits.
TEST_F(WindowedRun, AHiddenFlowsAutodrivenTimeAttackIsCompleteAndItsResultsReplayIt) {
    test::TempDir out;
    const std::filesystem::path career = out / "career-cars.vcar";
    writeCarsCareer(disc(), career);
    constexpr std::uint64_t kMenusStart = 626;
    constexpr std::uint64_t kRaceTicks = 33158;
    constexpr std::uint64_t kFirstReplay = 35300;  // inside the replay shown before the results
    constexpr std::uint64_t kResults = 67876;      // the results' first flow tick, after that replay
    constexpr std::uint64_t kReplay = 68008;       // the first tick of the replay chosen there
    constexpr std::uint64_t kResultsAgain = 68429; // the results back after it
    const auto at = [](std::uint64_t tick) { return std::to_string(tick); };
    std::vector<std::string> arguments = {"--hidden",    "--fast-forward",
                                          "--size",      "32x24",
                                          "--save",      career.string(),
                                          "--screen",    "runner_time_attack",
                                          "--autodrive", "--menus-states",
                                          "--press",     "start@400",
                                          "--press",     "start@500",
                                          "--press",     "down@" + at(kResults + 60),
                                          "--press",     "down@" + at(kResults + 80),
                                          "--press",     "confirm@" + at(kResults + 100),
                                          "--press",     "start@" + at(kReplay + 300),
                                          "--press",     "down@" + at(kResultsAgain + 60),
                                          "--press",     "down@" + at(kResultsAgain + 80),
                                          "--press",     "down@" + at(kResultsAgain + 100),
                                          "--press",     "confirm@" + at(kResultsAgain + 120),
                                          "--press",     "up@" + at(kResultsAgain + 180),
                                          "--press",     "confirm@" + at(kResultsAgain + 200)};
    const std::vector<std::string> presses = freeRunPresses(kMenusStart);
    arguments.insert(arguments.end(), presses.begin(), presses.end());
    const std::uint64_t last = kResultsAgain + 400;
    const std::string shot = (out / "autodrive.png").string();
    const std::vector<std::uint64_t> replays = {kFirstReplay, kReplay + 250};
    const std::vector<std::uint64_t> results = {kResults + 40, kResultsAgain + 40};
    arguments.insert(arguments.end(), {"--flow-shots",
                                       at(replays[0]) + "," + at(results[0]) + "," + at(replays[1]) + "," +
                                           at(results[1]) + "," + at(last),
                                       "--out", shot});
    const ProgramRun r = run(arguments, false);
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_NE(r.err.find("menus: race chosen: Time Attack, course group 0 day, 3 laps, car 0, music track 0\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("results: "), std::string::npos) << "no refusal in the results: " << r.err;
    const std::string race = test::textAfter(r.out, "the player's race in place: ");
    EXPECT_TRUE(race.starts_with(at(kRaceTicks) + " ticks, ")) << "three laps before the time ran out: " << r.out;
    EXPECT_TRUE(race.ends_with("; the flow ended in the menus")) << r.out;
    EXPECT_NE(r.out.find("\nflow: " + at(last) + " ticks, " + at(kRaceTicks) + " of them the race's\n"),
              std::string::npos)
        << "the replays are not the race's ticks: " << r.out;
    // The menus resume on the time attack's pages at the flow tick the whole
    // path leads to (the two replays, the two visits of the results).
    EXPECT_NE(r.err.find("menus: tick 1232 (flow " + at(kResultsAgain + 232) +
                         "): runner_time_attack group 5 screen 29 state 1 sub 0 "),
              std::string::npos)
        << r.err;

    // The share of a picture's pixels that are near black.
    const auto darkShare = [&](std::uint64_t tick) {
        const auto pixels = readPngPixels(shot.substr(0, shot.size() - 4) + "-" + at(tick) + ".png");
        EXPECT_EQ(pixels.size(), 32u * 24 * 4) << tick;
        std::size_t dark = 0;
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
            if (pixels[i] + pixels[i + 1] + pixels[i + 2] < 60) ++dark;
        return pixels.empty() ? 0.0 : static_cast<double>(dark) / static_cast<double>(pixels.size() / 4);
    };
    for (const std::uint64_t tick : replays) EXPECT_LT(darkShare(tick), 0.15) << "the replay at flow tick " << tick;
    for (const std::uint64_t tick : results) EXPECT_GT(darkShare(tick), 0.25) << "the results at flow tick " << tick;
    // Both visits open on the same first page.
    const auto hashOf = [&](std::uint64_t tick) {
        return test::textAfter(r.out, "flow shot: tick " + at(tick) + " " + shot.substr(0, shot.size() - 4) + "-" +
                                          at(tick) + ".png, pixel hash ");
    };
    EXPECT_EQ(hashOf(results[0]).size(), 16u) << r.out;
    EXPECT_EQ(hashOf(results[0]), hashOf(results[1]));
    EXPECT_NE(hashOf(replays[0]), hashOf(replays[1])) << "two moments of the replay";
}

// A flow recorded in a shown window, closed inside the cinematic, played
// back hidden with --flow-shots at ticks of the cinematic: over the city
// (tick 450), its card (650) and the city's road with the two cars (760).
// Each shot is the same picture for 1 and 8 device threads and with the
// character skinned by the processor, and each run says once how its one
// loaded scene skins the character.
TEST_F(WindowedRun, FlowShotsInsideTheCinematicAreTheSameAtAnyThreadCountAndSkinning) {
    const auto display = test::VirtualDisplay::start();
    if (display == nullptr) GTEST_SKIP() << "no Xvfb";
    test::TempDir out;
    const std::string file = (out / "cinematic.vflw").string();
    const std::vector<std::string> ticks = {"450", "650", "760"};
    ProgramRun recorded;
    {
        Started program({VARNEL_PROGRAM, "--disc", disc(), "--size", "320x224", "--no-taa", "--no-focus-watch",
                         "--record-flow", file},
                        out / "recorded.out", out / "recorded.err");
        ASSERT_TRUE(program.running());
        const std::uint64_t window = awaitWindow(program);
        ASSERT_NE(window, 0u) << test::readFile(out / "recorded.err");
        // The skinning line comes as the cinematic starts (flow tick 333).
        // A shown window on a virtual X server ticks slower than the
        // game's 60 a second (about 30 on a machine of eight cores): the
        // last shot's tick comes within the thirty seconds waited on a
        // machine half as fast, and the title that follows the cinematic's
        // end lasts longer than the rest.
        bool started = false;
        for (int i = 0; i < 1200 && !started && program.wait(0) == -1; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            started = test::readFile(out / "recorded.out").find("character skinning: ") != std::string::npos;
        }
        ASSERT_TRUE(started) << test::readFile(out / "recorded.out") << test::readFile(out / "recorded.err");
        std::this_thread::sleep_for(std::chrono::seconds(30));
        ASSERT_TRUE(test::closeWindow(window));
        recorded.exitCode = program.wait(120);
        recorded.out = test::readFile(out / "recorded.out");
        recorded.err = test::readFile(out / "recorded.err");
    }
    ASSERT_EQ(recorded.exitCode, 0) << recorded.err << recorded.out;
    const auto bytes = core::readFileBytes(file);
    ASSERT_TRUE(bytes.ok) << bytes.error;
    const auto track = readFlowTrack(bytes.value);
    ASSERT_TRUE(track.ok) << track.error;
    ASSERT_GT(track.value.endTick, std::stoull(ticks.back())) << "the recording goes on past the last shot";

    std::string at;
    for (const std::string& tick : ticks) at += (at.empty() ? "" : ",") + tick;
    const std::string stem = (out / "cinematic.png").string();
    struct Case {
        const char* threads;
        const char* skin;
        const char* line; // the one skinning line
    };
    const Case cases[] = {
        {"1", "", "character skinning: GPU ("},
        {"8", "", "character skinning: GPU ("},
        {"8", "cpu", "character skinning: CPU (VARNEL_CHARACTER_SKIN=cpu)\n"},
    };
    std::vector<std::vector<std::string>> hashes;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.threads) + " threads, skin " + c.skin);
        for (const std::string& tick : ticks) std::filesystem::remove(out / ("cinematic-" + tick + ".png"));
        const ProgramRun played =
            test::runCaptured({VARNEL_PROGRAM, "--disc", disc(), "--hidden", "--fast-forward", "--size", "320x224",
                               "--no-taa", "--play-flow", file, "--flow-shots", at, "--out", stem},
                              {{"SDL_VIDEODRIVER", "dummy"},
                               {"SDL_AUDIODRIVER", "dummy"},
                               {"VARNEL_DEVICE_THREADS", c.threads},
                               {"VARNEL_CHARACTER_SKIN", c.skin}});
        ASSERT_EQ(played.exitCode, 0) << played.err << played.out;
        EXPECT_NE(played.out.find("the flow ended in the cinematic\n"), std::string::npos) << played.out;
        EXPECT_EQ(played.err.find("the cinematic cannot be loaded"), std::string::npos) << played.err;
        const std::size_t line = played.out.find("character skinning: ");
        ASSERT_NE(line, std::string::npos) << played.out;
        EXPECT_EQ(played.out.find(c.line), line) << played.out;
        EXPECT_EQ(played.out.find("character skinning: ", line + 1), std::string::npos) << "one line: " << played.out;
        std::vector<std::string> shots;
        for (const std::string& tick : ticks) {
            const std::filesystem::path shot = out / ("cinematic-" + tick + ".png");
            const std::string hash =
                test::textAfter(played.out, "flow shot: tick " + tick + " " + shot.string() + ", pixel hash ");
            ASSERT_EQ(hash.size(), 16u) << played.out;
            const std::vector<std::uint8_t> pixels = readPngPixels(shot);
            ASSERT_EQ(pixels.size(), 320u * 224u * 4u) << tick;
            EXPECT_EQ(core::hex16(core::fnv1a64(pixels, core::kFnv1a64Basis)), hash) << tick;
            // The city and the card each show more than one colour.
            bool flat = true;
            for (std::size_t i = 0; i < pixels.size() && flat; i += 4)
                flat = std::equal(&pixels[i], &pixels[i + 3], &pixels[0]);
            EXPECT_FALSE(flat) << "tick " << tick;
            shots.push_back(hash);
            if (const char* keep = std::getenv("VARNEL_KEEP_GRABS"))
                std::filesystem::copy_file(shot, std::filesystem::path(keep) / ("flow_shot_cinematic-" + tick + ".png"),
                                           std::filesystem::copy_options::overwrite_existing);
        }
        hashes.push_back(shots);
    }
    EXPECT_EQ(hashes[0], hashes[1]) << "1 and 8 threads";
    EXPECT_EQ(hashes[1], hashes[2]) << "the GPU's skinning and the processor's";
}

} // namespace
} // namespace varnel::host::live
