/*
 * Feeds lists of command-line arguments to the parser and checks what comes back: a refusal with
 * one exact message, or an accepted set of options. A parameterized test runs over two tables, one
 * where a list is paired with its refusal or with acceptance, and one that fixes which refusal
 * wins when several apply. The plain tests after it look at accepted lists and at the values the
 * parser works out from them, such as picture size, output name and setting overrides. Every parse
 * goes through parseArgs, and the only state that reaches across tests is an environment variable,
 * which one test sets and removes again.
 */
#include "config/cross_checks.hpp"
#include "parse_helpers.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace varnel::host {
namespace {

using test::parseArgs;
using Args = std::vector<std::string>;

// One argument list and the outcome expected of it. Since the empty text stands for acceptance, a
// refusal that carries no message cannot be written as a case: it would fail the acceptance check
// instead.
struct CheckCase {
    Args args;
    std::string message; // empty: accepted
};

// The fixture holds no state, so the cases do not depend on each other. Each table entry becomes a
// test of its own, and a case that fails does not keep the later ones from running.
class CrossChecks : public ::testing::TestWithParam<CheckCase> {};

// The tables give no name generator, so the tests are numbered from zero in table order:
// Chain/CrossChecks.RefuseWithTheFirstMessageOfTheChain/0 is "--race --browse". A case put into
// the middle of a table shifts the numbers of those after it, which matters to a filter that picks
// a case by number.
TEST_P(CrossChecks, RefuseWithTheFirstMessageOfTheChain) {
    const auto parsed = parseArgs(GetParam().args);
    if (GetParam().message.empty()) {
        // The parser's own message goes into the failure, so a list that is refused by mistake
        // shows at once which check refused it.
        EXPECT_TRUE(parsed.ok) << parsed.error;
    } else {
        // This one is fatal because an accepted parse has no refusal to compare: going on would
        // only add a second, misleading failure about the text.
        ASSERT_FALSE(parsed.ok);
        // The whole message is compared, not a part of it. That is how a case tells which check
        // answered, and it also means that a reworded message has to be changed here in the same
        // step, in each case that expects it.
        EXPECT_EQ(parsed.error, GetParam().message);
    }
}

// Several cases sit on a bound. An hour is 216000 ticks, or 60 a second for 3600 seconds, so
// 215999 is accepted and 216000 refused. 4294967296 is 2 to the 32nd: cut to 32 bits it would
// become 0 and pass, so the refusal must show the full number. 18446744073709551615 is the largest
// 64-bit value. Under --headless, --rate 144 is refused and --rate 0 accepted. The escape byte in
// a file name must come back as the four characters \x1B, not as the raw byte.
INSTANTIATE_TEST_SUITE_P(
    Chain, CrossChecks,
    ::testing::Values(
        // Menus options.
        CheckCase{{"--race", "--browse"},
                  "--browse, --screen, --jump, --save and --menus-states are options of the game's menus (the flow, "
                  "and --menus --shot): not of --race"},
        CheckCase{{"--sound-out", "a.wav"}, "--shot-range and --sound-out are options of --race"},
        // The autopilot drives the races of --race and of a hidden flow's press script only.
        CheckCase{{"--autodrive"},
                  "--autodrive is an option of --race and of a hidden flow (--hidden, with its --press script): not "
                  "of a window someone plays or of the menus' shot"},
        CheckCase{{"--menus", "--shot", "5", "--autodrive"},
                  "--autodrive is an option of --race and of a hidden flow (--hidden, with its --press script): not "
                  "of a window someone plays or of the menus' shot"},
        CheckCase{{"--hidden", "--press", "start@1", "--autodrive"}, ""},
        CheckCase{{"--hidden", "--press", "start@1", "--record-flow", "a", "--autodrive"},
                  "--record-flow cannot be reproduced with --settings-hold, --settings-menu-at, --dev-win-key, "
                  "--debug-camera-cycle or --autodrive"},
        CheckCase{{"--hidden", "--play-flow", "a", "--autodrive"},
                  "--play-flow cannot be reproduced with --settings-hold, --settings-menu-at, --dev-win-key, "
                  "--debug-camera-cycle or --autodrive"},
        CheckCase{{"--race", "r.vrpl", "--headless", "--autodrive"},
                  "--autodrive drives a race with no replay: a replay's race is driven by its own pad samples, which "
                  "the autopilot would override"},
        // The menus' shot runs at most an hour of ticks, named in the refusal.
        CheckCase{{"--menus", "--shot", "4294967296"},
                  "--shot 4294967296 is past the menus' shot's last tick (ticks 0 to 215999, an hour of the menus)"},
        CheckCase{{"--menus", "--shot", "216000"},
                  "--shot 216000 is past the menus' shot's last tick (ticks 0 to 215999, an hour of the menus)"},
        CheckCase{{"--menus", "--shot", "215999"}, ""},
        CheckCase{{"--menus", "--shot", "5", "--shots", "5,18446744073709551615"},
                  "--shots 18446744073709551615 is past the menus' shot's last tick (ticks 0 to 215999, an hour of "
                  "the menus)"},
        CheckCase{{"--menus", "--shot", "5", "--shots", "1", "--jump", "duel", "--shot-async"},
                  "--jump goes with --menus --shot T --shots T1,T2,... (the results' ticks, or the turntable's frames) "
                  "and not with --screen, --shot-race, --shot-async or --shot-times"},
        CheckCase{{"--shots", "1"},
                  "--shots, --shot-times, --shot-async and --shot-race are options of --menus --shot"},
        CheckCase{{"--menus", "--shot", "5", "--shot-times"}, "--shot-times and --shot-async go with --shots"},
        CheckCase{{"--menus", "--deterministic", "--shots", "1"},
                  "--shots T1,T2,... goes with --shot T (T is the last tick run) and not with --shot-race"},
        CheckCase{{"--race", "--race-press", "view@800", "--race-press", "start@10"},
                  "--race-shots and --race-press go with --menus --shot T --shot-race N (the race the menus chose, run "
                  "through the player's race screen); of --race, --race-press takes view@T only (the race's view "
                  "button)"},
        CheckCase{{"--menus", "--shot", "5", "--race-press", "view@1"},
                  "--race-shots and --race-press go with --menus --shot T --shot-race N (the race the menus chose, run "
                  "through the player's race screen); of --race, --race-press takes view@T only (the race's view "
                  "button)"},
        CheckCase{{"--menus", "--shot-race", "3"},
                  "--shot-race N needs --shot T (the menus' own tick budget: the race is the menus' choice)"},
        CheckCase{{"--race", "--menus"},
                  "--menus is an option of the flow (the title's Start leads to the game's menus) and of --shot: not "
                  "of --race, --headless, --expect or a replay"},
        // Flow run.
        CheckCase{{"--menus", "--deterministic"}, "--menus --deterministic needs --shot T"},
        CheckCase{{"--menus", "--shot", "5", "--press-start-at", "3"},
                  "--press-start-at is an option of the flow, and the menus' shot starts in the menus"},
        CheckCase{{"--race", "--record-flow", "a.vflw"},
                  "--record-flow and --play-flow are options of the flow (varnel without --race)"},
        CheckCase{{"--race", "--flow-shots", "1"},
                  "--flow-shots is an option of a hidden flow (varnel without --race, with --hidden)"},
        CheckCase{{"--race", "--press-start-at", "1"},
                  "--press-start-at and --press are options of the flow (varnel without --race)"},
        CheckCase{{"--headless"},
                  "--headless, --deterministic, --shot, --expect and a replay are options of --race (--shot and "
                  "--deterministic also of --menus); without it varnel starts at the logo in a window and shows the "
                  "menus after the title"},
        // A lone file that is not a CHD is no replay of the flow: what it is not, and the three ways to give
        // the disc or a replay.
        CheckCase{{"race.vrpl"},
                  "race.vrpl is not a disc image: a CHD image of the disc, its name ending in .chd, starts the game "
                  "(varnel DISC.chd), a folder of the disc's files is named with --disc, and a replay plays with "
                  "varnel --race REPLAY.vrpl"},
        CheckCase{{"/etc/host\x1bname"},
                  "/etc/host\\x1Bname is not a disc image: a CHD image of the disc, its name ending in .chd, starts "
                  "the game (varnel DISC.chd), a folder of the disc's files is named with --disc, and a replay plays "
                  "with varnel --race REPLAY.vrpl"},
        CheckCase{{"race.vrpl", "--expect", "0123456789abcdef"},
                  "--headless, --deterministic, --shot, --expect and a replay are options of --race (--shot and "
                  "--deterministic also of --menus); without it varnel starts at the logo in a window and shows the "
                  "menus after the title"},
        CheckCase{{"--press", "start@1"},
                  "--press is for a window that is never shown (--hidden): in a window someone plays, it would be "
                  "ignored"},
        CheckCase{{"--hidden"},
                  "a hidden flow has no one to press Start: give --press-start-at N, --press start@N or --play-flow "
                  "file"},
        CheckCase{{"--hidden", "--press-start-at", "10"}, ""},
        CheckCase{{"--record-flow", "a", "--play-flow", "b"},
                  "--record-flow records a run played by hand and --play-flow plays a recording in a hidden run: not "
                  "both"},
        CheckCase{{"--record-flow", "a", "--fast-forward"},
                  "--record-flow records a flow someone plays (or, with --hidden, a --press script: the tests' way): "
                  "not with --fast-forward"},
        CheckCase{{"--record-flow", "a", "--browse"},
                  "--record-flow records the flow's controls: not with --press-start-at or --browse, whose Start it "
                  "would not keep"},
        CheckCase{{"--record-flow", "a", "--dev-win-key"},
                  "--record-flow cannot be reproduced with --settings-hold, --settings-menu-at, --dev-win-key, "
                  "--debug-camera-cycle or --autodrive"},
        CheckCase{{"--play-flow", "a"},
                  "--play-flow is an option of a hidden flow (--hidden): the pictures of its ticks are --flow-shots"},
        CheckCase{{"--hidden", "--play-flow", "a", "--settings-hold", "1:2"},
                  "--play-flow cannot be reproduced with --settings-hold, --settings-menu-at, --dev-win-key, "
                  "--debug-camera-cycle or --autodrive"},
        CheckCase{{"--hidden", "--play-flow", "a", "--press", "start@1"},
                  "--play-flow gives the flow its controls: not with --press or --press-start-at"},
        CheckCase{{"--flow-shots", "1"},
                  "--flow-shots is an option of a hidden flow (--hidden): the pictures of its ticks, as the window "
                  "draws them"},
        // Race modes.
        CheckCase{{"--reverse"},
                  "--mode, --two-players, --reverse, --time-of-day and --laps are options of --race without a replay "
                  "(a replay carries its own start; the flow's picker has a line for each)"},
        CheckCase{{"--race", "r.vrpl", "--mode", "duel"},
                  "--mode, --two-players, --reverse, --time-of-day and --laps are options of --race without a replay "
                  "(a replay carries its own start; the flow's picker has a line for each)"},
        CheckCase{{"--race", "--reverse"}, ""},
        CheckCase{{"--race", "--mode", "duel", "--reverse"}, "--reverse: the mode duel has no reverse course"},
        CheckCase{{"--race", "--mode", "oval", "--time-of-day", "day"},
                  "--time-of-day: the mode oval has its own course and time of day"},
        CheckCase{{"--race", "--mode", "oval", "--laps", "5"}, "--laps: the mode oval takes 3 laps"},
        CheckCase{{"--race", "--mode", "duel", "--laps", "12"}, "--laps: the mode duel takes 1 to 9 laps"},
        CheckCase{{"--race", "--laps", "10"}, "--laps: the mode grand-prix takes 1 to 9 laps"},
        CheckCase{{"--race", "--mode", "trial-99", "--laps", "99"}, ""},
        // Deterministic run.
        CheckCase{{"--race", "--shot", "5", "--shot-range", "1-2"},
                  "--shot T and --shot-range A-B are two ways to ask for pictures: give one"},
        CheckCase{{"--race", "--pictures-per-tick", "2"},
                  "--out and --pictures-per-tick are options of the deterministic run (--deterministic, --shot or "
                  "--shot-range); --out also of --flow-shots"},
        CheckCase{{"--race", "--check-inputs"},
                  "--check-inputs is an option of the deterministic run (--deterministic, --shot or --shot-range)"},
        CheckCase{{"--race", "--sound-out", "a.wav"},
                  "--sound-out is an option of the deterministic run (--deterministic, --shot or --shot-range)"},
        CheckCase{{"--race", "--deterministic", "--out", "a.png"},
                  "--out names the file of a --shot (the stem of the pictures of a --shot-range or of --flow-shots)"},
        CheckCase{{"--race", "--shot", "100", "--ticks", "50"}, "--shot T runs ticks 0 to T: it does not take --ticks"},
        CheckCase{{"--race", "--shot-range", "1-2", "--ticks", "50"},
                  "--shot-range A-B runs ticks 0 to B: it does not take --ticks"},
        CheckCase{
            {"--race", "--autodrive"},
            "--autodrive and --race-press view@T are options of the deterministic run (--deterministic, --shot or "
            "--shot-range) and of --headless: not of a run played in a window"},
        CheckCase{
            {"--race", "--race-press", "view@800"},
            "--autodrive and --race-press view@T are options of the deterministic run (--deterministic, --shot or "
            "--shot-range) and of --headless: not of a run played in a window"},
        CheckCase{{"--race", "--headless", "--race-press", "view@800"}, ""},
        CheckCase{{"--race", "--deterministic", "--headless"},
                  "--deterministic draws on a device, and --headless makes none"},
        CheckCase{{"--race", "--deterministic", "--resize-at", "1", "2x2"},
                  "--hidden, --rate, --vrr, --fast-forward, --frame-log, --resize-at, --remove-device-at, "
                  "--settings-hold and --live-rate are options of the windowed run, and --deterministic makes no "
                  "window"},
        CheckCase{{"--race", "--headless", "--record", "r.vrpl"},
                  "--record writes the pad samples of a race played in a window: it is not an option of --headless, "
                  "--deterministic or a replay"},
        // Windowed run.
        CheckCase{{"--race", "--headless", "--fast-forward"},
                  "--fast-forward is an option of the windowed run, and --headless makes no window"},
        CheckCase{{"--race", "--fast-forward", "--record", "r"},
                  "--fast-forward is not a race anyone plays, so it has nothing to --record"},
        CheckCase{{"--race", "--fast-forward", "--vrr"},
                  "--fast-forward paces nothing, so it takes neither --rate nor --vrr"},
        CheckCase{{"--race", "--dev-win-key", "--deterministic"},
                  "--dev-win-key is a key of a race played in a window: not with --headless, --deterministic, "
                  "--fast-forward or a replay"},
        CheckCase{{"--race", "--headless", "--anti-aliasing", "fsr"},
                  "--anti-aliasing dlaa and fsr are for a run played by hand: --headless, --deterministic, --shot, "
                  "--hidden, --fast-forward and --expect draw with the own TAA (a developer's --dev-anti-aliasing "
                  "allows them in --deterministic, --shot, --hidden and --expect)"},
        CheckCase{{"--race", "--deterministic", "--anti-aliasing", "fsr", "--dev-anti-aliasing"}, ""},
        CheckCase{{"--race", "--headless", "--rt-lighting"},
                  "--ray-shadows, --ray-reflections and --rt-lighting need a device, and --headless makes none"},
        CheckCase{{"--race", "--headless", "--texture-filtering", "on"},
                  "--texture-filtering needs a device, and --headless makes none"},
        CheckCase{{"--race", "--headless", "--texture-compression", "on"},
                  "--texture-compression needs a device, and --headless makes none"},
        CheckCase{{"--race", "--rt-debug", "materials"},
                  "--rt-debug materials is an option of a race's --shot (the picture is the view's)"},
        CheckCase{{"--race", "--headless", "--dev-car-split", "on"},
                  "--dev-car-split needs a device, and --headless makes none"},
        CheckCase{{"--race", "--headless", "--dev-stencil-ref", "off"},
                  "--dev-stencil-ref needs a device, and --headless makes none"},
        CheckCase{{"--race", "--dev-stencil-ref", "on", "--gpu-validation"},
                  "--dev-stencil-ref on does not go with --debug or --gpu-validation: on a device that refuses the "
                  "shader the debug layer reports the refusal and ends the run at the first submit, before the "
                  "fallback can take over"},
        CheckCase{{"--race", "--live-rate", "1:0", "--remove-device-at", "5"},
                  "--live-rate and --remove-device-at are checks of the windowed run that are not given together"},
        CheckCase{{"--race", "--headless", "--hidden"},
                  "--hidden is an option of the windowed run, and --headless makes no window"},
        CheckCase{{"--race", "--headless", "--rate", "144"},
                  "--rate is an option of the windowed run, and --headless makes no window"},
        CheckCase{{"--race", "--headless", "--rate", "0"}, ""},
        CheckCase{{"--race", "--headless", "--frame-log", "f.csv"},
                  "--frame-log is an option of the windowed run, and --headless makes no frames to log"},
        CheckCase{{"--race", "--headless", "--remove-device-at", "3"},
                  "--remove-device-at is an option of the windowed run, and --headless makes no device"},
        CheckCase{{"--race", "--headless", "--settings-hold", "1:2"},
                  "--settings-hold is an option of the windowed run, and --headless makes no pictures to hold"},
        CheckCase{{"--race", "--headless", "--settings-menu-at", "1:2"},
                  "--settings-menu-at is an option of the windowed and the deterministic run, and --headless makes no "
                  "pictures to draw the menu on"},
        CheckCase{{"--race", "--headless", "--vrr"},
                  "--vrr is an option of the windowed run, and --headless makes no window"},
        CheckCase{{"--race", "--headless", "--frame-latency", "1"},
                  "--frame-latency is an option of the windowed run, and --headless makes no swap chain"},
        CheckCase{{"--race", "--headless", "--scene-parts", "2"},
                  "--scene-parts is an option of the windowed and the deterministic run, and --headless makes no "
                  "frames"},
        CheckCase{{"--race", "--headless", "--adapter", "1"},
                  "--adapter and --debug are options of the windowed run, and --headless makes no device"},
        // Full screen.
        CheckCase{{"--hidden", "--press-start-at", "1", "--fullscreen"},
                  "--fullscreen is an option of a run played by hand: not of --headless, --deterministic (or --shot), "
                  "--hidden or --expect"},
        CheckCase{{"--fullscreen", "--size", "800x600"},
                  "--fullscreen takes the display's size: it does not go with --size or --resize-at"},
        CheckCase{{"--windowed", "--size", "800x600"}, ""}));

// Runs that break two checks get the message of the earlier one.
INSTANTIATE_TEST_SUITE_P(
    Order, CrossChecks,
    ::testing::Values(
        CheckCase{{"--headless", "--menus"},
                  "--menus is an option of the flow (the title's Start leads to the game's menus) and of --shot: not "
                  "of --race, --headless, --expect or a replay"},
        CheckCase{{"--race", "--browse", "--headless", "--hidden"},
                  "--browse, --screen, --jump, --save and --menus-states are options of the game's menus (the flow, "
                  "and --menus --shot): not of --race"},
        CheckCase{{"--race", "--mode", "oval", "--laps", "5", "--shot", "1", "--ticks", "2"},
                  "--laps: the mode oval takes 3 laps"},
        CheckCase{{"--race", "--shot", "5", "--shot-range", "1-2", "--ticks", "3"},
                  "--shot T and --shot-range A-B are two ways to ask for pictures: give one"},
        CheckCase{{"--race", "--deterministic", "--headless", "--record", "r"},
                  "--deterministic draws on a device, and --headless makes none"},
        CheckCase{{"--race", "--headless", "--record", "r", "--fast-forward"},
                  "--record writes the pad samples of a race played in a window: it is not an option of --headless, "
                  "--deterministic or a replay"},
        CheckCase{{"--race", "--headless", "--hidden", "--fullscreen"},
                  "--hidden is an option of the windowed run, and --headless makes no window"},
        CheckCase{{"--race", "--headless", "--vrr", "--rate", "60", "--fast-forward"},
                  "--fast-forward is an option of the windowed run, and --headless makes no window"},
        CheckCase{{"--race", "--headless", "--vrr", "--rate", "60"},
                  "--rate is an option of the windowed run, and --headless makes no window"}));

// The camera cycle is switched on here by an environment variable, not by an argument. The
// environment belongs to the whole test process, so the variable is removed before the first
// assertion: a fatal failure returns from the test at once and would otherwise leave it set for
// the tests that run after this one.
TEST(CrossChecks, TheDebugCameraCycleRefusesAFlowRecording) {
    ::setenv("VARNEL_DEBUG_CAMERA_CYCLE", "1", 1);
    // The variable is set only around this call, so the parser has to look at it while it parses.
    // The outcome is kept in a local and judged after the variable is gone.
    const auto parsed = parseArgs({"--record-flow", "a.vflw"});
    ::unsetenv("VARNEL_DEBUG_CAMERA_CYCLE");
    // The arguments themselves are acceptable, so a refusal can only come from the variable.
    ASSERT_FALSE(parsed.ok);
    // This is the text that --dev-win-key and --autodrive get in the table above. It names five
    // causes at once, so the message alone does not prove that the camera cycle was the one found;
    // the last expectation of this test settles that.
    EXPECT_EQ(parsed.error, "--record-flow cannot be reproduced with --settings-hold, --settings-menu-at, "
                            "--dev-win-key, --debug-camera-cycle or --autodrive");
    // The same arguments pass once the variable is gone. This ties the refusal above to the
    // variable, and it would fail if the parser remembered the environment from its first call
    // instead of asking again.
    EXPECT_TRUE(parseArgs({"--record-flow", "a.vflw"}).ok);
}

// Checks the members that follow from a combination of switches rather than from one switch with a
// value. The rows are aggregates filled by position, so the order of the fields below is the order
// of the columns.
TEST(CrossChecks, DerivedMembers) {
    struct Case {
        Args args;
        // Five flags of one type stand side by side, so two swapped columns would still compile.
        // For "--menus --shot 5" the row reads false, true, true, false, false: no flow, menus on,
        // deterministic, not full screen, no anti-aliasing.
        bool flow, menus, deterministic, fullscreen, antiAliasing;
        // The size is 1280x720 by default and 640x448 for a deterministic run. A --size replaces
        // either one: 320x224 with --deterministic, 800x600 in a window.
        std::uint32_t width, height;
        // Empty when the run writes no picture. A --shot or --flow-shots without --out gives
        // shot.png, while --out is taken as it was given, here a.png for a --shot-range.
        std::string out;
    };
    // Neighbouring rows often differ by one switch, so that a failure points to that switch.
    // "--race --shot 10" has no anti-aliasing and the same list with --taa has it; "--race --size
    // 800x600" gives the same result with and without --windowed, because a given size already
    // rules out full screen. The empty list in the first row is the program started with no
    // arguments.
    const std::vector<Case> cases{
        {{}, true, true, false, true, true, 1280, 720, ""},
        {{"--menus"}, true, true, false, true, true, 1280, 720, ""},
        {{"--menus", "--shot", "5"}, false, true, true, false, false, 640, 448, "shot.png"},
        {{"--race", "--shot", "10"}, false, false, true, false, false, 640, 448, "shot.png"},
        {{"--race", "--shot", "10", "--taa"}, false, false, true, false, true, 640, 448, "shot.png"},
        {{"--race", "--shot-range", "1-3", "--out", "a.png"}, false, false, true, false, false, 640, 448, "a.png"},
        {{"--race", "--deterministic"}, false, false, true, false, true, 640, 448, ""},
        {{"--race", "--deterministic", "--size", "320x224"}, false, false, true, false, true, 320, 224, ""},
        {{"--race"}, false, false, false, true, true, 1280, 720, ""},
        {{"--race", "--headless"}, false, false, false, false, true, 1280, 720, ""},
        {{"--race", "--expect", "0000000000000000"}, false, false, false, false, true, 1280, 720, ""},
        {{"--race", "--size", "800x600"}, false, false, false, false, true, 800, 600, ""},
        {{"--race", "--size", "800x600", "--windowed"}, false, false, false, false, true, 800, 600, ""},
        {{"--hidden", "--press-start-at", "1", "--flow-shots", "5"},
         true,
         true,
         false,
         false,
         true,
         1280,
         720,
         "shot.png"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseArgs(c.args);
        // A refused list has no options worth comparing, so the test stops here. The rows after it
        // are then not run, unlike the cases of the parameterized tables, while a wrong member
        // below lets the loop go on.
        ASSERT_TRUE(parsed.ok) << parsed.error;
        const RaceOptions& o = parsed.value.options;
        // All rows share one test name, so the printed argument list is what tells them apart in a
        // failure.
        const std::string what = ::testing::PrintToString(c.args);
        // The flow is what runs when --race is absent, with one exception: the menus' shot, which
        // starts in the menus and so has the flow off.
        EXPECT_EQ(o.flow, c.flow) << what;
        // On in the flow even when --menus is not given, as the row with no arguments shows. Only
        // the --race rows have it off.
        EXPECT_EQ(o.menus, c.menus) << what;
        // --shot and --shot-range switch this on without --deterministic being given. --flow-shots
        // also asks for pictures but leaves it off, because those are taken from a hidden flow.
        EXPECT_EQ(o.deterministic, c.deterministic) << what;
        // On by default in three rows only: no arguments, --menus alone and --race alone. A given
        // size, a deterministic run, --headless, --expect and --hidden each turn it off without a
        // --windowed, and none of them is refused for it.
        EXPECT_EQ(o.fullscreen, c.fullscreen) << what;
        // Only the --shot and --shot-range rows without --taa have it off. A plain --deterministic
        // run keeps it on, so this does not simply follow the deterministic flag.
        EXPECT_EQ(o.antiAliasing, c.antiAliasing) << what;
        EXPECT_EQ(o.width, c.width) << what;
        EXPECT_EQ(o.height, c.height) << what;
        EXPECT_EQ(o.out, c.out) << what;
    }
}

// One switch, --race-press, ends up in two different lists depending on the run. Each half of the
// test also checks that the other list stays empty, so that a press is not acted on twice or by
// the wrong run.
TEST(CrossChecks, RacePressesBecomeViewPressesUnderRace) {
    // --headless is needed here: the table above shows that "--race --race-press view@800" is
    // refused for a run played in a window. The switch is given twice to show that a repeat adds a
    // press instead of replacing the earlier one.
    const auto parsed = parseArgs({"--race", "--headless", "--race-press", "view@800", "--race-press", "view@900"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    // Under --race the view button is the only one accepted, so just the ticks are kept, in the
    // order given: view@800 and view@900 become 800 and 900.
    EXPECT_EQ(parsed.value.options.viewPresses, (std::vector<std::uint64_t>{800, 900}));
    EXPECT_TRUE(parsed.value.options.racePresses.empty());

    // With --shot-race the presses belong to the race that the menus chose, and buttons other than
    // view are accepted, here start. Without --shot-race the same switch is refused, as the table
    // shows for "--menus --shot 5".
    const auto menus = parseArgs({"--menus", "--shot", "9", "--shot-race", "4", "--race-press", "start@3"});
    ASSERT_TRUE(menus.ok) << menus.error;
    // The button has to be kept beside the tick in this list, so start@3 is expected as the pair
    // {0, 3}, with the tick second.
    EXPECT_EQ(menus.value.options.racePresses, (std::vector<Press>{{0, 3}}));
    EXPECT_TRUE(menus.value.options.viewPresses.empty());
}

// An override records that the command line spoke about a setting, not which value it chose. The
// value itself is in the options, so the two have to be read together.
TEST(CrossChecks, OverridesFollowTheSwitches) {
    const auto sized = parseArgs({"--size", "800x600", "--windowed", "--no-vrr"});
    ASSERT_TRUE(sized.ok);
    EXPECT_TRUE(sized.value.overrides.windowSize);
    // Set by --windowed, which turns full screen off. The next line is the same for --no-vrr: a
    // flag that copied the setting's value would be false in both places.
    EXPECT_TRUE(sized.value.overrides.fullscreen);
    EXPECT_TRUE(sized.value.overrides.vrr);
    // No switch about sound was given, so its flag stays clear even though others are set.
    EXPECT_FALSE(sized.value.overrides.sound);
    const auto plain = parseArgs({"--race"});
    ASSERT_TRUE(plain.ok);
    // Compares the complete set with a default one instead of going through the flags by name.
    // --race chooses the kind of run and is no setting, so it must leave no mark here.
    EXPECT_EQ(plain.value.overrides, SettingOverrides{});
}

} // namespace
} // namespace varnel::host
