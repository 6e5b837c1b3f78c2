// The game's flow on the synthetic disc in a shown window on a virtual X
// server, each run held at a flow tick and grabbed once two grabs a second
// apart match: the cinematic's city after the logo, the title after the
// cinematic's end, the attract-mode demo after the title's time-out, the
// menus after Return held from the window's appearance (which skips the
// cinematic), and the race the menus chose after Return pressed once a
// second through the free run's pages.
// Closing the window ends each run with exit code 0 and a summary naming
// the screen the flow ended in. A new career made with keys in a run of a
// copy of the program is saved into that copy's folder and is the career of
// its next run.
#include "career/career_file.hpp"
#include "core/files.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/held_run.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/x_display.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace varnel {
namespace {

class FlowEnd : public test::DemoDiscSuite {
protected:
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
        display_ = test::VirtualDisplay::start();
        if (display_ == nullptr) GTEST_SKIP() << "no Xvfb";
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        test::markSettingsShown(VARNEL_PROGRAM);
    }
    // The flow held from flow tick `tick`, grabbed as `name`; without the
    // TAA unless `taa` (the player's default). A held picture with the TAA
    // still moves with the jitter's eight phases (edges by up to half the
    // range): it is taken when a grab falls on the phase of one of the
    // grabs before it, within a few levels of it. A few edge pixels of the
    // history never settle into the jitter's period (a held demo grab
    // differs from its closest one by up to about 20 levels in some 14 to
    // 30 bytes of 286,720): up to 128 bytes may lie beyond the few levels.
    // With `pulseUntil` the key is pressed once a second until standard
    // error holds that text, not held.
    static test::HeldRun held(std::uint64_t tick, const std::string& name, const std::string& key = "",
                              bool taa = false, const std::vector<std::string>& extra = {},
                              const std::string& pulseUntil = "") {
        std::vector<std::string> arguments = {
            VARNEL_PROGRAM,     "--disc",          (dir_->path() / "disc").string(), "--size", "320x224",
            "--no-focus-watch", "--settings-hold", std::to_string(tick) + ":1000000"};
        if (!taa) arguments.insert(arguments.begin() + 5, "--no-taa");
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return test::grabHeldRun(arguments, dir_->path(), name, key, 600, taa ? 8 : 0, taa ? 128 : 0, pulseUntil);
    }
    static void expectEnded(const test::HeldRun& run, const std::string& kind, bool drawn = true) {
        ASSERT_TRUE(run.windowSeen) << run.err;
        ASSERT_EQ(run.grab.width, 320u) << "no two grabs a second apart matched (the closest two differed by up to "
                                        << run.closest << " levels, in " << run.closestBytes
                                        << " bytes beyond the tolerance): " << run.err << run.out;
        EXPECT_EQ(run.grab.height, 224u);
        if (drawn) {
            EXPECT_FALSE(test::flatGrab(run.grab)) << "the held picture shows " << kind;
        }
        EXPECT_NE(run.out.find("\nsettings hold: held at flow tick "), std::string::npos) << run.out;
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("; the flow ended in " + kind + "\n"), std::string::npos) << run.out;
    }
    std::unique_ptr<test::VirtualDisplay> display_;
};

// The synthetic disc's cinematic runs from flow tick 333 (the logo's end)
// to 1540 when its scene is there at the logo's end; its card shows from
// about 579 to 698. The scene loads in the background while the logo plays
// and is uploaded and handed over a step a tick (the logo waits for what is
// left): the picture held at 700 shows the city's road and its cars (shot
// 13), or the card before it when the load took a second longer. The one
// loaded scene says once how its character is skinned, and the music is
// prepared and started through the flow's music mixer into the sound device.
TEST_F(FlowEnd, TheCinematicWithItsSceneAndItsMusic) {
    const test::HeldRun run = held(700, "flow_cinematic");
    expectEnded(run, "the cinematic");
    const std::size_t skinning = run.out.find("\ncharacter skinning: ");
    ASSERT_NE(skinning, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\ncharacter skinning: GPU ("), skinning) << run.out;
    EXPECT_EQ(run.out.find("\ncharacter skinning: ", skinning + 1), std::string::npos) << "one line: " << run.out;
    EXPECT_EQ(run.err.find("the cinematic cannot be loaded"), std::string::npos) << run.err;
    const std::size_t events = run.out.find("\nflow sound: prepare at tick ");
    ASSERT_NE(events, std::string::npos) << run.out;
    const std::string report = run.out.substr(events + 1);
    EXPECT_NE(report.find("; start at tick "), std::string::npos) << report;
    EXPECT_EQ(report.find("; stop at tick "), std::string::npos) << "held inside the cinematic: " << report;
    EXPECT_EQ(report.find("\nsound: 0 ticks"), std::string::npos) << "the music mixer never ticked: " << report;
    EXPECT_NE(report.find("stream starts"), std::string::npos) << report;
    EXPECT_EQ(report.find(" 0 stream starts"), std::string::npos) << "the music never started: " << report;
    EXPECT_EQ(report.find("a stream playing in 0 blocks"), std::string::npos) << "no music was mixed: " << report;
    EXPECT_NE(report.find("; device: "), std::string::npos) << "the music reached no sound device: " << report;
}

TEST_F(FlowEnd, TheTitleAfterTheCinematicsEnd) {
    const test::HeldRun run = held(1900, "flow_title");
    expectEnded(run, "the title");
    const std::size_t events = run.out.find("\nflow sound: prepare at tick ");
    ASSERT_NE(events, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("; stop at tick ", events), std::string::npos) << "the cinematic's end stops its music";
}

TEST_F(FlowEnd, TheDemoAfterTheTitlesTimeOut) {
    const test::HeldRun run = held(3600, "flow_demo");
    // The synthetic disc carries a course for every demo the rotation picks.
    EXPECT_EQ(run.err.find("varnel: the demo cannot be loaded"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("; the flow ended in the demo\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" ticks, 0 of them the race's\n"), std::string::npos) << run.out;
    expectEnded(run, "the demo");
}

// The player's default settings resolve the demo through the TAA. The
// demo's first picture has a camera of no numbers, so the next one's motion
// is NaN everywhere: the history must not keep that.
TEST_F(FlowEnd, TheDemoWithTheTaa) {
    const test::HeldRun run = held(3600, "flow_demo_taa", "", true);
    EXPECT_NE(run.out.find("; the flow ended in the demo\n"), std::string::npos) << run.out;
    expectEnded(run, "the demo");
}

// The number of times `part` is in `text`.
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Start leads to the menus: the boot and the main menu, which runs and is
// drawn (its layer over black, not one colour). The state lines show its
// arrival, its cursor set on the status report (the fresh record has a
// name) and the end of its fade-in; the held Return gives no new decide, so
// it stays.
TEST_F(FlowEnd, TheMenusAfterAStart) {
    const test::HeldRun run = held(900, "flow_menus", "Return", false, {"--menus-states"});
    expectEnded(run, "the menus");
    std::vector<std::string> lines;
    for (std::size_t at = run.err.find("menus: tick "); at != std::string::npos;
         at = run.err.find("menus: tick ", at + 1))
        lines.push_back(run.err.substr(at, run.err.find('\n', at) - at));
    ASSERT_EQ(lines.size(), 3u) << run.err;
    EXPECT_TRUE(lines[0].starts_with("menus: tick 0 (flow ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("): main_menu group 2 screen 4 state 0 sub 0 selection 0,0")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("menus: tick 1 (flow ")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("): main_menu group 2 screen 4 state 0 sub 0 selection 0,1")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("menus: tick 32 (flow ")) << lines[2];
    EXPECT_TRUE(lines[2].ends_with("): main_menu group 2 screen 4 state 0 sub 1 selection 0,1")) << lines[2];
    EXPECT_EQ(countOf(run.err, "menus: NOT PORTED: "), 0u) << run.err;
    EXPECT_EQ(run.out.find("race chosen"), std::string::npos) << run.out;
}

// Return once a second from the window's appearance skips the cinematic,
// leaves the title, and leads the free run's pages (the course, the time of
// day, the car type, the car, its version and gearbox, the confirmation and
// the course card) with the cars career to a race, which the menus hand to
// the player's races: held inside that race, the window shows it. The
// presses stop once the race is chosen.
TEST_F(FlowEnd, TheRaceTheMenusChose) {
    const std::filesystem::path career = dir_->path() / "career-cars.vcar";
    const char* binary = std::getenv("VARNEL_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    test::runProgram({(std::filesystem::path(binary) / "mkdisc").string(), "--career", "cars",
                      (dir_->path() / "disc").string(), career.string()});
    const test::HeldRun run = held(3000, "flow_chosen_race", "Return", false,
                                   {"--save", career.string(), "--screen", "runner_free_run"}, "race chosen: ");
    expectEnded(run, "the race");
    EXPECT_NE(run.err.find("menus: race chosen: Free Run, course group 0 day, 0 laps, car 0, music track 0\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("RACE NOT AVAILABLE"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find(" ticks, 0 of them the race's\n"), std::string::npos) << "the race has ticked: " << run.out;
}

// A race the menus chose that cannot be loaded ends in the menus: the same
// free run on a copy of the disc whose course group 0 holds a scenery event
// table of 256 events (at most 64 can be read) is refused with the loader's
// reason, the menus start again, and closing the window ends the run with
// exit code 0.
TEST_F(FlowEnd, ARaceThatCannotBeLoadedGoesBackToTheMenus) {
    const std::filesystem::path career = dir_->path() / "career-cars-refused.vcar";
    const std::filesystem::path damaged = dir_->path() / "disc-scenery-256";
    const char* binary = std::getenv("VARNEL_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    test::runProgram({(std::filesystem::path(binary) / "mkdisc").string(), "--career", "cars",
                      (dir_->path() / "disc").string(), career.string()});
    std::filesystem::remove_all(damaged);
    std::filesystem::copy(dir_->path() / "disc", damaged, std::filesystem::copy_options::recursive);
    // Group 0's forward scenery event table is at 0x2FCA88, file offset
    // 0xFDA88 of the executable: its count becomes 256.
    {
        std::fstream executable(damaged / "SXPR_275.14", std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(executable.is_open());
        executable.seekp(0xFDA88);
        const char count[2] = {0x00, 0x01};
        executable.write(count, 2);
        ASSERT_TRUE(executable.good());
    }

    const std::vector<std::string> arguments = {VARNEL_PROGRAM,   "--disc",   damaged.string(),   "--size",
                                                "320x224",        "--no-taa", "--no-focus-watch", "--settings-hold",
                                                "3000:1000000",   "--save",   career.string(),    "--screen",
                                                "runner_free_run"};
    const test::HeldRun run =
        test::grabHeldRun(arguments, dir_->path(), "flow_refused_race", "Return", 600, 0, 0, "RACE NOT AVAILABLE");
    expectEnded(run, "the menus");
    EXPECT_NE(run.err.find("menus: race chosen: Free Run, course group 0 day"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("varnel: the race cannot be loaded, the screen before it follows: "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("menus: RACE NOT AVAILABLE: the race cannot be loaded: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the table of group 0 holds 256 events"), std::string::npos) << run.err;
}

// A start screen of no row's name starts at the main menu, which runs under
// the browser too.
TEST_F(FlowEnd, TheMenusUnderTheBrowserWithAStartScreenOfNoName) {
    const test::HeldRun run = held(900, "flow_menus_browse", "Return", false, {"--browse", "--screen", "nosuch"});
    expectEnded(run, "the menus");
    EXPECT_NE(run.err.find("menus: --screen nosuch: no screen of that name is reached by the dispatcher; the main "
                           "menu starts\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("menus: NOT PORTED: "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("; back to the main menu"), std::string::npos) << "no restart: " << run.err;
}

} // namespace
} // namespace varnel

namespace varnel {
namespace {

// Whether a `--menus-states` line of `err` shows the screen in the state.
bool careerStateSeen(const std::string& err, const std::string& screen, int state) {
    const std::string name = "): " + screen + " group ";
    const std::string at = " state " + std::to_string(state) + " sub ";
    for (std::size_t from = err.find(name); from != std::string::npos; from = err.find(name, from + 1)) {
        const std::string line = err.substr(from, err.find('\n', from) - from);
        if (line.find(at) != std::string::npos) return true;
    }
    return false;
}

// A played run over a player folder of its own (the program copied into it,
// whose folder it can write): Return once a second through the cinematic and
// the title to the main menu, then New Entry with keys: Start through the
// opening show, the difficulty, a first name typed with keys and the default
// second (Return on the grid is Start: the end, then done), the first scheme, yes, yes to the save, yes to
// the card's format question, the first file. The run leaves career.vcar
// in its folder, and the next run names that file's first entry as its
// career with the main menu's cursor on the status report.
TEST_F(FlowEnd, ANewCareerMadeWithKeysIsTheNextRunsCareer) {
    test::TempDir player;
    const std::filesystem::path program = player / "varnel";
    std::filesystem::copy_file(VARNEL_PROGRAM, program);
    test::markSettingsShown(program);
    const std::vector<std::string> arguments = {program.string(),   "--disc",        (dir_->path() / "disc").string(),
                                                "--size",           "320x224",       "--no-taa",
                                                "--no-focus-watch", "--menus-states"};
    const auto start = [&](const std::string& name,
                           const std::function<void(std::uint64_t, const std::filesystem::path&)>& keys) {
        const std::filesystem::path err = player / (name + ".err");
        test::Started run(arguments, player / (name + ".out"), err);
        std::uint64_t window = 0;
        for (int i = 0; i < 1200 && window == 0 && run.wait(0) == -1; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            window = test::findWindow("Varnel");
        }
        ASSERT_NE(window, 0u) << test::readFile(err);
        for (int i = 0; i < 300 && test::grabWindow(window).rgba.empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(test::focusWindowAndWait(window));
        keys(window, err);
        test::closeWindow(window);
        EXPECT_EQ(run.wait(120), 0) << test::readFile(err);
    };
    // The window's picture, drawn, into the folder of kept grabs (or the player's).
    const auto keepCareerGrab = [&](std::uint64_t window, const std::string& name) {
        const test::Grab grab = test::grabWindow(window);
        EXPECT_FALSE(grab.rgba.empty() || test::flatGrab(grab)) << name;
        const char* keep = std::getenv("VARNEL_KEEP_GRABS");
        test::writeGrab(grab, (keep != nullptr ? std::filesystem::path(keep) : player.path()) / (name + ".png"));
    };
    const auto tap = [](std::uint64_t window, const std::string& key, int afterMs) {
        test::sendKey(window, "keydown", key);
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        test::sendKey(window, "keyup", key);
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    };
    // Return once a second until the screen's state shows; false when it never does.
    const auto until = [&](std::uint64_t window, const std::filesystem::path& err, const std::string& screen, int state,
                           bool pulse) {
        for (int i = 0; i < 1200; ++i) {
            if (careerStateSeen(test::readFile(err), screen, state)) return true;
            if (pulse && i % 10 == 0) tap(window, "Return", 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    start("new_career", [&](std::uint64_t w, const std::filesystem::path& err) {
        ASSERT_TRUE(until(w, err, "main_menu", 0, true)) << test::readFile(err);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        tap(w, "Up", 500);
        tap(w, "Return", 0);
        ASSERT_TRUE(until(w, err, "new_entry_load", 1, false)) << test::readFile(err);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        tap(w, "Return", 0);
        ASSERT_TRUE(until(w, err, "new_entry_difficulty", 0, false)) << test::readFile(err);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        tap(w, "Return", 0);
        ASSERT_TRUE(until(w, err, "new_entry_names", 1, false)) << test::readFile(err);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // The first name typed with keys: Z is the decide that is no Start,
        // so it types the letter under the cursor (the grid's first row is
        // A to N); Return then goes to the end command and ends the name.
        for (const char* key : {"z", "Right", "z", "Right", "z"}) tap(w, key, 400);
        for (int state = 2; state <= 6; ++state) {
            tap(w, "Return", 700);
            if (state <= 3) tap(w, "Return", 700);
            ASSERT_TRUE(until(w, err, "new_entry_names", state, false)) << state << "\n" << test::readFile(err);
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        }
        // The card: its format question, then the file list.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        tap(w, "Left", 500);
        tap(w, "Return", 4000);
        tap(w, "Return", 4000);
        tap(w, "Return", 0);
        ASSERT_TRUE(until(w, err, "status_report", 10, false)) << test::readFile(err);
        std::this_thread::sleep_for(std::chrono::seconds(6));
        keepCareerGrab(w, "new_career_status_report");
    });
    ASSERT_TRUE(std::filesystem::exists(player / "career.vcar"));
    auto bytes = core::readFileBytes((player / "career.vcar").string());
    ASSERT_TRUE(bytes.ok) << bytes.error;
    auto slots = career::readCareerFile(bytes.value);
    ASSERT_TRUE(slots.ok) << slots.error;
    EXPECT_TRUE(slots.value.slots[0].used) << "the first file";
    EXPECT_FALSE(slots.value.slots[1].used);
    EXPECT_STREQ(slots.value.slots[0].record.name.data(), "ABC") << "the name typed with keys";

    start("next_run", [&](std::uint64_t w, const std::filesystem::path& err) {
        ASSERT_TRUE(until(w, err, "main_menu", 0, true)) << test::readFile(err);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        keepCareerGrab(w, "next_run_main_menu");
        tap(w, "Return", 0);
        ASSERT_TRUE(until(w, err, "status_report", 4, false)) << test::readFile(err);
        std::this_thread::sleep_for(std::chrono::seconds(4));
        keepCareerGrab(w, "next_run_status_report");
    });
    const std::string out = test::readFile(player / "next_run.out");
    EXPECT_NE(out.find("the career is " + (player / "career.vcar").string() + " (entry 1)\n"), std::string::npos)
        << out;
    const std::string err = test::readFile(player / "next_run.err");
    EXPECT_NE(err.find("main_menu group 2 screen 4 state 0 sub 1 selection 0,1\n"), std::string::npos) << err;
}

} // namespace
} // namespace varnel
