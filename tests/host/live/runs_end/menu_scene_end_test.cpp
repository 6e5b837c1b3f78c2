// The menus' 3D scene in the optimised program: the car page in a shown
// window on a virtual X server, reached with Return once a second and held
// there, its car drawn where the layer draws nothing; the status report of
// a career whose car was just won, turning that car on its turntable after
// its events; and the turntable shot's frames along the synthetic disc's
// whole car path, a frame past its end the layer alone.
#include "host/live/child_process.hpp"
#include "host/live/runs_end/runs_end_flows.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/held_run.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/x_display.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace varnel::host::live {
namespace {

using test::ProgramRun;

// Pixels of the box [x0, x1) x [y0, y1) of a picture `width` wide that are
// not black (the 3D scene's clear colour, which the layer leaves there).
std::uint32_t sceneLitIn(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x0, std::uint32_t y0,
                         std::uint32_t x1, std::uint32_t y1) {
    std::uint32_t n = 0;
    for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x) {
            const std::size_t i = (std::size_t{y} * width + x) * 4;
            if (i + 2 < rgba.size() && rgba[i] + rgba[i + 1] + rgba[i + 2] > 60) ++n;
        }
    return n;
}

// Pixels of the box whose blue is well above their red: the synthetic
// car's pale blue body and glass, which neither the layer nor the white
// floor tiles have.
std::uint32_t carBlueIn(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x0, std::uint32_t y0,
                        std::uint32_t x1, std::uint32_t y1) {
    std::uint32_t n = 0;
    for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x) {
            const std::size_t i = (std::size_t{y} * width + x) * 4;
            if (i + 2 < rgba.size() && rgba[i + 2] > rgba[i] + 40) ++n;
        }
    return n;
}

class MenuSceneEnd : public test::DemoDiscSuite {
protected:
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    }
    // varnel --menus --disc DISC MORE...
    static ProgramRun menus(std::vector<std::string> more) {
        std::vector<std::string> arguments{VARNEL_PROGRAM, "--menus", "--disc", disc()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return test::runCaptured(arguments);
    }
};

// The Time Attack's car page of the cars career in a shown window at
// 320 x 224: Return once a second skips the cinematic, leaves the title
// and chooses the course and the car type until the car page opens (its
// state 3), and the run is held well after the page's camera came round.
// The held picture shows the car, built in the background while the
// pictures went on, where the layer alone leaves the scene's black. Held
// pictures differ by a few levels from one to the next (the scene's
// sub-pixel jitter): two grabs within 8 levels of each other are the held
// picture.
TEST_F(MenuSceneEnd, TheCarPageInAShownWindowShowsTheCarOnItsPlatform) {
    const auto display = test::VirtualDisplay::start();
    if (display == nullptr) GTEST_SKIP() << "no Xvfb";
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    test::markSettingsShown(VARNEL_PROGRAM);
    test::TempDir out;
    const std::filesystem::path career = out / "career-cars.vcar";
    writePresetCareer("cars", disc(), career);
    const std::string carPage = "): runner_time_attack group 5 screen 29 state 3 ";
    const test::HeldRun run = test::grabHeldRun(
        {VARNEL_PROGRAM, "--disc", disc(), "--size", "320x224", "--no-taa", "--no-focus-watch", "--settings-hold",
         "1800:1000000", "--menus-states", "--save", career.string(), "--screen", "runner_time_attack"},
        out.path(), "window_car_page", "Return", 600, 8, 0, carPage);
    ASSERT_TRUE(run.windowSeen) << run.err;
    ASSERT_EQ(run.grab.width, 320u) << "no two grabs a second apart matched (the closest two differed by up to "
                                    << run.closest << " levels): " << run.err << run.out;
    ASSERT_EQ(run.grab.height, 224u);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("; the flow ended in the menus\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("could not be made"), std::string::npos) << run.err;

    // The page was reached and left no more: its last state line is the car page's.
    const std::size_t reached = run.err.find(carPage);
    ASSERT_NE(reached, std::string::npos) << run.err;
    const std::size_t last = run.err.rfind("): runner_time_attack group ");
    EXPECT_NE(run.err.find(" state 3 ", last), std::string::npos) << run.err.substr(last);
    // The menus' flow tick of the car page's first frame, well before the hold.
    const std::string flowTick = test::textAfter(run.err.substr(run.err.rfind("(flow ", reached)), "(flow ", ')');
    ASSERT_FALSE(flowTick.empty()) << run.err;
    EXPECT_LT(std::stoull(flowTick) + 600, 1800u) << "the page had ten seconds to build its car";

    // The selected car on its platform in the middle of the picture (the
    // box the menus shot's test reads, halved), where the layer draws
    // nothing: the scene beneath it, and the car's blue in it (the menus
    // shot of the page at this size has 330 to 500 such pixels there from
    // its tick 500 to 1700, the layer alone none).
    EXPECT_GT(sceneLitIn(run.grab.rgba, 320, 130, 100, 210, 140), 1000u) << "the scene shows in the window";
    EXPECT_GT(carBlueIn(run.grab.rgba, 320, 130, 100, 210, 140), 150u) << "the car shows in the window";
}

// A career whose last car was just won (mkdisc --career won): the status
// report reads its events, one per decide, and then turns the won car on
// its turntable; the pictures of that page draw the 3D scene, the car in
// the middle of the picture, the same picture twice.
TEST_F(MenuSceneEnd, TheStatusReportOfACareerWhoseCarWonTurnsItOnTheTurntable) {
    test::TempDir out;
    const std::filesystem::path career = out / "career-won.vcar";
    writePresetCareer("won", disc(), career);
    std::vector<std::string> arguments = {"--save", career.string(), "--screen", "status_report", "--menus-states"};
    for (const char* tick : {"60", "80", "100", "120", "140"})
        arguments.insert(arguments.end(), {"--press", "confirm@" + std::string(tick)});
    const std::vector<std::uint64_t> ticks = {160, 200, 230};
    arguments.insert(arguments.end(), {"--shot", "230", "--shots", "160,200,230"});
    std::vector<std::string> hashes[2];
    for (int n = 0; n < 2; ++n) {
        std::vector<std::string> again = arguments;
        const std::string stem = (out / ("won" + std::to_string(n))).string();
        again.insert(again.end(), {"--out", stem + ".png"});
        const ProgramRun r = menus(again);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        EXPECT_NE(r.err.find("): status_report group 3 screen 20 state 6 "), std::string::npos)
            << "the events read, the won car's pages\n"
            << r.err;
        for (const std::uint64_t tick : ticks) {
            const std::string file = stem + "-" + std::to_string(tick) + ".png";
            const std::string line = test::textAfter(r.out, "shots: tick " + std::to_string(tick) + " ");
            ASSERT_FALSE(line.empty()) << r.out;
            EXPECT_NE(line.find("state 6) " + file + " pixel hash "), std::string::npos) << line;
            EXPECT_NE(line.find(", 3D scene "), std::string::npos) << "the turntable draws: " << line;
            EXPECT_GT(sceneLitIn(readPngPixels(file), 640, 220, 160, 520, 300), 8000u) << "the car turns at " << file;
            hashes[n].push_back(test::textAfter(line + "\n", " pixel hash ", ','));
        }
    }
    EXPECT_EQ(hashes[0], hashes[1]) << "the same pictures from a second run";
    EXPECT_NE(hashes[0][0], hashes[0][1]) << "the car turns";
}

// The turntable shot along the synthetic disc's car path of 90 frames: every
// frame on it draws the car near the middle, each its own picture (frame 35
// inside the two shots' overlap), and the first frame past the path is the
// layer alone, as black as a frame far past it.
TEST_F(MenuSceneEnd, TheTurntableShotDrawsTheWholeCarPathAndNothingPastIt) {
    test::TempDir out;
    const std::string stem = (out / "turntable").string();
    const std::vector<std::uint64_t> frames = {8, 30, 35, 60, 89, 90, 100000};
    std::string list;
    for (const std::uint64_t f : frames) list += (list.empty() ? "" : ",") + std::to_string(f);
    const ProgramRun r = menus({"--jump", "turntable", "--shot", "60", "--shots", list, "--out", stem + ".png"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    std::map<std::uint64_t, std::string> hashes;
    for (const std::uint64_t f : frames) {
        const std::string file = stem + "-" + std::to_string(f) + ".png";
        const std::string hash =
            test::textAfter(r.out, "turntable shot: car frame " + std::to_string(f) + " " + file + " pixel hash ");
        ASSERT_EQ(hash.size(), 16u) << r.out;
        hashes[f] = hash;
        const std::vector<std::uint8_t> pixels = readPngPixels(file);
        ASSERT_EQ(pixels.size(), 640u * 448 * 4) << file;
        const std::uint32_t car = sceneLitIn(pixels, 640, 160, 112, 480, 336);
        const std::uint32_t all = sceneLitIn(pixels, 640, 0, 0, 640, 448);
        if (f < 90) {
            EXPECT_GT(car, 5000u) << "frame " << f << " shows the car";
            EXPECT_GT(car, all / 2) << "frame " << f << ": the car near the middle";
        } else {
            EXPECT_EQ(all, 0u) << "frame " << f << " past the path: the layer alone";
        }
    }
    for (const std::uint64_t a : {8u, 30u, 35u, 60u})
        for (const std::uint64_t b : {30u, 35u, 60u, 89u})
            if (a < b) {
                EXPECT_NE(hashes[a], hashes[b]) << a << " and " << b;
            }
    EXPECT_EQ(hashes[90], hashes[100000]);
}

} // namespace
} // namespace varnel::host::live
