// The game's flow on the synthetic disc in a shown window on a virtual X
// server, each run held at a flow tick and grabbed once two grabs a second
// apart match: the cinematic's city after the logo, the title after the
// cinematic's end, the attract-mode demo after the title's time-out, the
// menus after Return held from the window's appearance (which skips the
// cinematic), and the race the menus chose after Return pressed once a
// second through the free run's pages.
// Closing the window ends each run with exit code 0 and a summary naming
// the screen the flow ended in.
#include "support/demo_disc_suite.hpp"
#include "support/held_run.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/x_display.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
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
