// The race modes' ends in a hidden flow over the synthetic disc: a grand
// prix chosen in the menus with the classes career, left from its pause
// (retired, then quit or retried) and run out to its round's results, whose
// menu races the round again or quits to the championship's end and the main
// menu.
//
// The grand prix's round that a flow can run out is class 2's: its races
// are timed (a start allowance that grows with each sector crossed), so with
// idle pads the car that never leaves the grid is out of time after 90
// seconds. The other classes' races time out only after ten minutes. With
// idle pads the player ends the round last of the fourteen cars and not
// complete, so the round's results offer only to race it again or to quit.
// The press script holds no pedal, so the flows that drive a car (the
// round passed on to the next round, the time attack's complete run) are
// flow tracks of the test's own, played with --play-flow.
#include "host/live/child_process.hpp"
#include "host/live/program_runs.hpp"
#include "host/live/runs_end/runs_end_flows.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace varnel::host::live {
namespace {

using test::ProgramRun;

// The hidden flow reaches the menus' first tick at flow tick 626; the
// script's menus ticks count from there.
constexpr std::uint64_t kGpMenusStart = 626;

// The menus ticks of the grand prix's pages with the classes career: the
// class list's second entry (down, decide), its class page (decide) with
// the wheel moved once to class 2, then decide through the rounds page, the
// car choice and the first round's course card. The menus choose the race
// at their tick 1531 (flow tick 2157); its first tick is flow tick 2339.
constexpr std::uint64_t kGpConfirms[] = {70,   90,   300,  500,  700,  800,  900, 1000,
                                         1100, 1200, 1300, 1400, 1500, 1600, 1700};
constexpr std::uint64_t kGpRaceStart = 2339;
constexpr const char* kGpChosen =
    "menus: race chosen: Grand Prix class 2 round 0, course group 0 day, 3 laps, car 1, no music track\n";

std::string tickText(std::uint64_t tick) { return std::to_string(tick); }

class RaceModesEnd : public test::WindowedRunSuite {};

// The hidden flow over the grand prix's pages with `more` after them, the
// class page's wheel moved to class 2, or left on class 1.
std::vector<std::string> grandPrixArguments(const std::filesystem::path& career, const std::vector<std::string>& more,
                                            bool classTwo = true) {
    std::vector<std::string> arguments = {"--hidden",
                                          "--fast-forward",
                                          "--size",
                                          "32x24",
                                          "--save",
                                          career.string(),
                                          "--screen",
                                          "runner_grand_prix",
                                          "--menus-states",
                                          "--press",
                                          "start@400",
                                          "--press",
                                          "start@500",
                                          "--press",
                                          "down@" + tickText(kGpMenusStart + 61)};
    if (classTwo) arguments.insert(arguments.end(), {"--press", "down@" + tickText(kGpMenusStart + 190)});
    for (const std::uint64_t tick : kGpConfirms)
        arguments.insert(arguments.end(), {"--press", "confirm@" + tickText(kGpMenusStart + tick)});
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The grand prix's race paused with Start at its tick 300 and retired
// (down twice and decide on the pause's main page). The retire page's intro
// is skipped with a decide; its answer starts on retry. Quit (down, decide)
// goes to the quit step, whose decide cuts its notice short: the race is
// left at its tick 801, the retire entry is written, and the menus resume
// at the grand-prix runner's end of the championship, which leaves for the
// main menu on the same tick. Retry (decide) runs the same round again at
// once, without the menus: the first race was left at its tick 731.
TEST_F(RaceModesEnd, AGrandPrixRetiredFromItsPauseQuitsToTheMainMenuOrRacesTheRoundAgain) {
    test::TempDir out;
    const std::filesystem::path career = out / "career-classes.vcar";
    writePresetCareer("classes", disc(), career);
    constexpr std::uint64_t kPause = kGpRaceStart + 300;
    const auto press = [](const char* button, std::uint64_t after) {
        return std::vector<std::string>{"--press", std::string(button) + "@" + tickText(kPause + after)};
    };
    const auto joined = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::vector<std::string> retire = joined(
        {press("start", 0), press("down", 120), press("down", 130), press("confirm", 140), press("confirm", 320)});
    struct Case {
        const char* name;
        std::vector<std::string> more;
        const char* lastRace; // the start of the last race's line
        const char* endedIn;
        bool menusAgain;
    };
    const Case cases[] = {
        {"quit",
         joined({retire,
                 press("down", 330),
                 press("confirm", 370),
                 press("confirm", 440),
                 {"--flow-shots", "3200", "--out", (out / "quit.png").string()}}),
         "801 ticks, ", "the flow ended in the menus", true},
        {"retry", joined({retire, press("confirm", 370), press("confirm", 440), {"--ticks", "1000"}}), "269 ticks, ",
         "the flow ended in the race", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = run(grandPrixArguments(career, c.more), false);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        ASSERT_NE(r.err.find(kGpChosen), std::string::npos) << r.err;
        const std::string race = test::textAfter(r.out, "the player's race in place: ");
        EXPECT_TRUE(race.starts_with(c.lastRace)) << r.out;
        EXPECT_TRUE(race.ends_with(c.endedIn)) << r.out;
        EXPECT_EQ(r.err.find("pause: "), std::string::npos) << "no part of the pause left out: " << r.err;
        EXPECT_EQ(r.err.find("varnel: "), std::string::npos) << r.err;
        const std::string after = r.err.substr(r.err.find(kGpChosen));
        EXPECT_EQ(after.find("menus: tick ") != std::string::npos, c.menusAgain) << after;
        if (c.menusAgain) {
            EXPECT_NE(after.find("menus: tick 1532 (flow 3140): main_menu group 2 screen 4 state 0 "),
                      std::string::npos)
                << after;
        }
    }
    EXPECT_TRUE(std::filesystem::exists(out / "quit-3200.png"));
}

// The grand prix's class-2 round left to the idle pads: out of time, the
// race ends at its tick 6,001 (flow tick 8,340) and the flow reaches the
// round's results at the next tick, the board with the results menu over
// it. The player came last, so the menu offers to race the round again or
// to quit. Continue (decide) races the same round again without the menus
// (the run is left at the new race's tick 100). Quit: down and decide ask
// whether to leave the series, whose cursor starts on no; up and decide
// say yes, and the championship's end (its notice, 460 frames) leaves for
// the main menu, which the menus resume at flow tick 9,035.
TEST_F(RaceModesEnd, AGrandPrixRoundOutOfTimeReachesItsResultsWhichRaceItAgainOrEndTheChampionship) {
    test::TempDir out;
    const std::filesystem::path career = out / "career-classes.vcar";
    writePresetCareer("classes", disc(), career);
    constexpr std::uint64_t kResults = kGpRaceStart + 6001 + 1;
    const auto at = [](std::uint64_t after) { return tickText(kResults + after); };
    const std::string shot = (out / "results.png").string();
    struct Case {
        const char* name;
        std::vector<std::string> more;
        const char* lastRace;
        const char* endedIn;
        std::uint64_t raceTicks; // the flow's
        bool menusAgain;
    };
    const Case cases[] = {
        {"continue",
         {"--press", "confirm@" + at(100), "--ticks", "6101"},
         "100 ticks, ",
         "the flow ended in the race",
         6101,
         false},
        {"quit",
         {"--press", "down@" + at(60), "--press", "confirm@" + at(100), "--press", "up@" + at(160), "--press",
          "confirm@" + at(200), "--flow-shots", at(40) + "," + at(1000), "--out", shot},
         "6001 ticks, ",
         "the flow ended in the menus",
         6001,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = run(grandPrixArguments(career, c.more), false);
        ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
        ASSERT_NE(r.err.find(kGpChosen), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("results: "), std::string::npos) << "no refusal in the results: " << r.err;
        EXPECT_EQ(r.err.find("varnel: "), std::string::npos) << r.err;
        const std::string race = test::textAfter(r.out, "the player's race in place: ");
        EXPECT_TRUE(race.starts_with(c.lastRace)) << r.out;
        EXPECT_TRUE(race.ends_with(c.endedIn)) << r.out;
        EXPECT_NE(r.out.find(" ticks, " + tickText(c.raceTicks) + " of them the race's\n"), std::string::npos) << r.out;
        const std::string after = r.err.substr(std::min(r.err.find(kGpChosen), r.err.size()));
        EXPECT_EQ(after.find("runner_grand_prix"), std::string::npos) << "no round after the results: " << after;
        EXPECT_EQ(after.find("menus: tick ") != std::string::npos, c.menusAgain) << after;
        if (c.menusAgain) {
            EXPECT_NE(after.find("menus: tick 1532 (flow 9035): main_menu group 2 screen 4 state 0 "),
                      std::string::npos)
                << after;
        }
    }
    EXPECT_TRUE(std::filesystem::exists(shot.substr(0, shot.size() - 4) + "-" + at(40) + ".png"));
}

// The grand prix's class-1 round driven to its end by a played flow: from
// the race's first tick the first gamepad's accelerator is held down and
// its stick full right, which keeps the car turning into the ring; it ends
// its three laps last of the fourteen cars (the race is left at its tick
// 17,348), and class 1's first round lets every place go on. The replay of
// the last race follows, which Start ends once it has faded in; the
// round's results offer the next round on their first line, which the
// first decide takes. The menus resume in the grand-prix runner between
// rounds (state -2, then 3) at flow tick 20,270 and show the next round's
// course card, which two decides end: the menus choose round 1 (course
// group 4 at night, with the music track the card left) at flow tick
// 20,469 and its race starts at 20,651.
TEST_F(RaceModesEnd, AGrandPrixRoundDrivenToItsEndGoesOnToTheNextRoundsCourseCardAndRace) {
    test::TempDir out;
    const std::filesystem::path career = out / "career-classes.vcar";
    writePresetCareer("classes", disc(), career);
    constexpr std::uint64_t kRaceEnd = kGpRaceStart + 17348;
    constexpr std::uint64_t kResultsShot = kRaceEnd + 501;
    constexpr std::uint64_t kCardShot = kRaceEnd + 701;
    constexpr std::uint64_t kEnd = 20651 + 100;
    std::vector<std::string> presses =
        grandPrixArguments(career, {"--press", "start@" + tickText(kRaceEnd + 301)}, false);
    for (std::uint64_t after = 551; after <= 851; after += 100)
        presses.insert(presses.end(), {"--press", "confirm@" + tickText(kRaceEnd + after)});
    const std::filesystem::path track = out / "round.vflw";
    writeFlowTrackFile(drivingFlowTrack(presses, {kGpRaceStart, kRaceEnd, 0xFF}, kEnd, career), track);
    const std::filesystem::path shot = out / "round.png";
    const std::string shots = tickText(kResultsShot) + "," + tickText(kCardShot) + "," + tickText(kEnd);
    const ProgramRun r =
        run({"--hidden", "--fast-forward", "--size", "32x24", "--screen", "runner_grand_prix", "--menus-states",
             "--play-flow", track.string(), "--flow-shots", shots, "--out", shot.string()},
            false);
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(r.out.find("--play-flow: recorded by version"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("results: "), std::string::npos) << "no refusal in the results: " << r.err;
    EXPECT_EQ(r.err.find("varnel: "), std::string::npos) << r.err;
    const std::string firstRound =
        "menus: race chosen: Grand Prix class 1 round 0, course group 0 day, 3 laps, car 1, no music track\n";
    const std::size_t first = r.err.find(firstRound);
    ASSERT_NE(first, std::string::npos) << r.err;
    const std::string after = r.err.substr(first + firstRound.size());
    // The round's results went on to the next round: the runner's pause
    // between rounds, then its course step and the next course card.
    const std::size_t between = after.find("menus: tick 1532 (flow 20270): runner_grand_prix group 5 screen 27 state "
                                           "4294967294 sub 0 ");
    const std::size_t card = after.find("menus: tick 1534 (flow 20272): runner_grand_prix group 5 screen 27 state 4 ");
    const std::size_t chosen =
        after.find("menus: tick 1731 (flow 20469): runner_grand_prix group 5 screen 27 state 5 ");
    const std::size_t next = after.find(
        "menus: race chosen: Grand Prix class 1 round 1, course group 4 night, 3 laps, car 1, music track 0\n");
    for (const std::size_t line : {between, card, chosen, next}) EXPECT_NE(line, std::string::npos) << after;
    EXPECT_LT(between, card) << after;
    EXPECT_LT(card, chosen) << after;
    EXPECT_LT(chosen, next) << after;
    EXPECT_EQ(after.find("main_menu"), std::string::npos) << "never back to the main menu: " << after;
    const std::string race = test::textAfter(r.out, "the player's race in place: ");
    EXPECT_TRUE(race.starts_with("100 ticks, ")) << "the next round's race runs: " << r.out;
    EXPECT_TRUE(race.ends_with("the flow ended in the race")) << r.out;
    EXPECT_NE(r.out.find("\nflow: " + tickText(kEnd) + " ticks, " + tickText(17348 + 100) + " of them the race's\n"),
              std::string::npos)
        << r.out;
    // The results' board, the course card and the next race: three
    // different pictures, none of one colour.
    std::vector<std::vector<std::uint8_t>> pictures;
    for (const std::uint64_t tick : {kResultsShot, kCardShot, kEnd}) {
        SCOPED_TRACE(tick);
        pictures.push_back(readPngPixels(out / ("round-" + tickText(tick) + ".png")));
        const std::vector<std::uint8_t>& p = pictures.back();
        ASSERT_EQ(p.size(), 32u * 24u * 4u);
        bool flat = true;
        for (std::size_t i = 0; i < p.size(); i += 4) flat = flat && std::equal(&p[i], &p[i] + 3, &p[0]);
        EXPECT_FALSE(flat);
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
}

} // namespace
} // namespace varnel::host::live
