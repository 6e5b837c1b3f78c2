/*
 * Pins what the command line parser accepts and refuses, down to the exact words of each refusal,
 * together with the small value readers and the usage text. Refusals run as one parameterised test
 * over a table of argument lists and messages, while accepted lists are rows that carry their own
 * check of the parsed result. Both tables go through parseArgs, which yields an ok flag, an error
 * text, and a value made of the options and the overrides. The overrides tell a setting that was
 * given from one that only has its default. The mode list is shared by the refusal rows and the
 * mode test, so a changed mode name shows up in both.
 */
#include "config/command_line_parts.hpp"
#include "config/usage_text.hpp"
#include "parse_helpers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace varnel::host {
namespace {

using test::parseArgs;
using Args = std::vector<std::string>;

// One row of the refusal table: the arguments as typed, without the program's name, and the whole
// message they must produce. The message is compared for equality, so a change of one blank or
// comma in the parser's wording fails the row.
struct RefusalCase {
    Args args;
    std::string message;
};

// Carries no state or set-up of its own; it exists so that TEST_P can be run once for each
// RefusalCase in the table below.
class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// Every row must fail in the same shape: not ok, its own message, kind 0, and a value that looks
// as if nothing had been parsed.
TEST_P(Refusals, GiveTheExactTextAndDefaultOptions) {
    const auto parsed = parseArgs(GetParam().args);
    // The assertion ends the row here when the arguments were accepted, since the comparisons
    // below only have a meaning for a refusal.
    ASSERT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error, GetParam().message);
    EXPECT_EQ(parsed.kind, 0);
    // Arguments read before the bad one must leave no trace. In the row "--shot 5
    // --pictures-per-tick 5" the shot is well formed and comes first, yet the options must still
    // equal a default RaceOptions.
    EXPECT_EQ(parsed.value.options, RaceOptions{});
    // The overrides are held to the same rule: "--sound --no-sound" must not leave the sound
    // marked as given by its first half.
    EXPECT_EQ(parsed.value.overrides, SettingOverrides{});
}

// The names in the order of their mode numbers, from grand-prix as 0 to two-players-cars as 9.
// Refusal rows splice this text into their messages, and RaceModeNamesAreExact compares it with
// raceModeList(), so a new mode has to be added here in the same place.
const std::string kModes =
    "grand-prix, oval, duel, battle-royal, time-attack, free-run, trial-99, chomper, two-players, two-players-cars";

// Order matters in some rows: "--two-players --mode duel" and "--mode duel --two-players" are
// refused with different texts. "--rt-debug materials --no-ray-shadows" gets the message of the
// ray shadow pair although --ray-shadows was not typed. For --ticks 18446744073709551615 is
// refused although it fits 64 bits; the largest accepted count is one less. The escaped mode value
// is split into two literals because a \x escape takes all the hexadecimal digits that follow, so
// "\x9B31" would be read as one number.
INSTANTIATE_TEST_SUITE_P(
    ParserAndGroups, Refusals,
    ::testing::Values(
        // The parser's own refusals.
        RefusalCase{{"a.vrpl", "b.vrpl"}, "unknown argument b.vrpl (varnel --help lists the options)"},
        RefusalCase{{""}, "unknown argument  (varnel --help lists the options)"},
        RefusalCase{{"--race", "--help"}, "unknown argument --help (varnel --help lists the options)"},
        RefusalCase{{"--race", "--size=800x600"}, "unknown argument --size=800x600 (varnel --help lists the options)"},
        RefusalCase{{"--race", "--"}, "unknown argument -- (varnel --help lists the options)"},
        // A disc given where a replay goes: what it is and how to give it.
        RefusalCase{{"/"},
                    "/ is a folder, not a replay: a folder of the game's files is the disc, named with --disc "
                    "(varnel --disc /)"},
        RefusalCase{{"--race", "Corvessa.ISO"},
                    "Corvessa.ISO is an ISO image, which Varnel does not read: make a CHD of it (chdman createcd -i "
                    "Corvessa.ISO -o Corvessa.chd, then varnel Corvessa.chd) or copy the disc's files into a folder "
                    "(varnel --disc FOLDER)"},
        RefusalCase{{"--race", "--ticks"}, "the argument --ticks needs a value"},
        RefusalCase{{"--ticks", "--race"}, "the value of --ticks is not a count: --race"},
        RefusalCase{{"--race", "--disc"}, "the argument --disc needs a value"},
        // Values from outside have their controls, C1 controls and bytes that are
        // not UTF-8 written out when a refusal echoes them.
        RefusalCase{{"--race", "--\x1B]0;owned\x07"},
                    "unknown argument --\\x1B]0;owned\\x07 (varnel --help lists "
                    "the options)"},
        RefusalCase{{"--race", "--mode",
                     "\x1B[2J\xC2\x9B"
                     "31m\xFF"},
                    "the value of --mode is not a race mode: \\x1B[2J\\xC2\\x9B31m\\xFF (" + kModes + ")"},
        RefusalCase{{"--race", "--time-of-day", "night\x07\xC0\xAF"},
                    "the value of --time-of-day is not day, evening or night: night\\x07\\xC0\\xAF"},
        RefusalCase{{"--resize-at", "\x1B", "1x\x9B"},
                    "--resize-at wants a picture count and WxH, each side 1 to 16384: \\x1B 1x\\x9B"},
        // Race mode group.
        RefusalCase{{"--race", "--mode", "GRAND-PRIX"},
                    "the value of --mode is not a race mode: GRAND-PRIX (" + kModes + ")"},
        RefusalCase{{"--race", "--two-players", "--mode", "duel"},
                    "two different race modes were given (--mode and --two-players)"},
        RefusalCase{{"--race", "--mode", "duel", "--mode", "oval"},
                    "two different race modes were given (--mode and --two-players)"},
        RefusalCase{{"--race", "--mode", "duel", "--two-players"},
                    "--two-players is --mode two-players, and another mode was given"},
        RefusalCase{{"--race", "--time-of-day", "Night"},
                    "the value of --time-of-day is not day, evening or night: Night"},
        RefusalCase{{"--race", "--laps", "0"}, "the value of --laps is not a lap count from 1 to 99: 0"},
        RefusalCase{{"--race", "--laps", "100"}, "the value of --laps is not a lap count from 1 to 99: 100"},
        // Run group.
        RefusalCase{{"--race", "--expect", "0123456789abcde"},
                    "the value of --expect is not 16 hexadecimal digits: 0123456789abcde"},
        RefusalCase{{"--race", "--expect", "0123456789abcdef0"},
                    "the value of --expect is not 16 hexadecimal digits: 0123456789abcdef0"},
        RefusalCase{{"--race", "--expect", "0123456789abcdeg"},
                    "the value of --expect is not 16 hexadecimal digits: 0123456789abcdeg"},
        RefusalCase{{"--race", "--threads", "0"}, "the value of --threads is not a count: 0"},
        RefusalCase{{"--race", "--threads", "65"}, "the value of --threads is not a count: 65"},
        RefusalCase{{"--race", "--ticks", "-1"}, "the value of --ticks is not a count: -1"},
        RefusalCase{{"--race", "--ticks", " -1"}, "the value of --ticks is not a count:  -1"},
        RefusalCase{{"--race", "--ticks", "12a"}, "the value of --ticks is not a count: 12a"},
        RefusalCase{{"--race", "--ticks", "18446744073709551616"},
                    "the value of --ticks is not a count: 18446744073709551616"},
        RefusalCase{{"--race", "--ticks", "18446744073709551615"},
                    "the value of --ticks is not a count: 18446744073709551615"},
        RefusalCase{{"--press", "jump@5"},
                    "--press wants BUTTON@TICK (start, confirm, back, escape, up, down, left, right, square or circle, "
                    "and a flow tick; escape is the cancel only: the music player is left with circle, though a played "
                    "window's Escape sends both): jump@5"},
        RefusalCase{{"--hidden", "--press", "view@5"},
                    "--press view is the race's button, which the flow's screens ignore: it is --race-press view@T of "
                    "--race"},
        RefusalCase{{"--race", "--shot", "x"}, "the value of --shot is not a tick: x"},
        RefusalCase{{"--race", "--shot-range", "6-5"},
                    "the value of --shot-range is not A-B (two ticks, A not after B): 6-5"},
        RefusalCase{{"--race", "--shot-range", "-5"},
                    "the value of --shot-range is not A-B (two ticks, A not after B): -5"},
        RefusalCase{{"--race", "--shot-range", "5-"},
                    "the value of --shot-range is not A-B (two ticks, A not after B): 5-"},
        RefusalCase{{"--race", "--shot-range", "1-2-3"},
                    "the value of --shot-range is not A-B (two ticks, A not after B): 1-2-3"},
        RefusalCase{{"--race", "--shot", "5", "--pictures-per-tick", "5"},
                    "the value of --pictures-per-tick is not 1 to 4: 5"},
        // Window group.
        RefusalCase{{"--size", "1280X720"}, "the value of --size is not WxH, each side 1 to 16384: 1280X720"},
        RefusalCase{{"--size", "0x720"}, "the value of --size is not WxH, each side 1 to 16384: 0x720"},
        RefusalCase{{"--size", "16385x1"}, "the value of --size is not WxH, each side 1 to 16384: 16385x1"},
        RefusalCase{{"--size", "1x16385"}, "the value of --size is not WxH, each side 1 to 16384: 1x16385"},
        RefusalCase{{"--resize-at", "100"}, "the argument --resize-at needs a picture count and a size"},
        RefusalCase{{"--resize-at", "x", "1x1"},
                    "--resize-at wants a picture count and WxH, each side 1 to 16384: x 1x1"},
        RefusalCase{{"--resize-at", "5", "16385x1"},
                    "--resize-at wants a picture count and WxH, each side 1 to 16384: 5 16385x1"},
        RefusalCase{{"--live-rate", "5"},
                    "--live-rate wants PICTURES:RATE (a picture count, then 0 (the display's), a rate from 60 to "
                    "1000, or uncapped): 5"},
        RefusalCase{{"--settings-hold", "5:"},
                    "--settings-hold wants TICK:PICTURES (two counts: the tick the hold starts at, and how many "
                    "pictures it lasts): 5:"},
        RefusalCase{{"--settings-menu-at", "5:0"},
                    "--settings-menu-at wants TICK:PICTURES or TICK:PICTURES:PAGE (counts: the tick the menu opens at, "
                    "at least one picture it is up for, and up to 8 pages turned on): 5:0"},
        RefusalCase{{"--settings-menu-at", "5:1:9"},
                    "--settings-menu-at wants TICK:PICTURES or TICK:PICTURES:PAGE (counts: the tick the menu opens at, "
                    "at least one picture it is up for, and up to 8 pages turned on): 5:1:9"},
        RefusalCase{{"--fullscreen", "--windowed"}, "--fullscreen and --windowed were both given"},
        RefusalCase{{"--windowed", "--fullscreen"}, "--fullscreen and --windowed were both given"},
        RefusalCase{{"--no-vrr", "--vrr"}, "--vrr and --no-vrr were both given"},
        RefusalCase{{"--latency", "9"}, "the value of --latency is not 0 to 8 refresh periods: 9"},
        RefusalCase{{"--frame-latency", "0"}, "the value of --frame-latency is not 1 or 2 pictures: 0"},
        RefusalCase{{"--scene-part-weight", "100001"}, "the value of --scene-part-weight is not 1 to 100000: 100001"},
        RefusalCase{{"--scene-parts", "9"}, "the value of --scene-parts is not 0 to 8 command lists: 9"},
        RefusalCase{{"--rate", "59"},
                    "the value of --rate is not 0 (the display's), a rate from 60 to 1000, or uncapped: 59"},
        RefusalCase{{"--rate", "1001"},
                    "the value of --rate is not 0 (the display's), a rate from 60 to 1000, or uncapped: 1001"},
        RefusalCase{{"--rate", "+60"},
                    "the value of --rate is not 0 (the display's), a rate from 60 to 1000, or uncapped: +60"},
        // Player group.
        RefusalCase{{"--sound", "--no-sound"}, "--sound and --no-sound were both given"},
        RefusalCase{{"--no-rumble", "--rumble"}, "--rumble and --no-rumble were both given"},
        RefusalCase{{"--pad-layout", "Analog"}, "the value of --pad-layout is game or analog: Analog"},
        RefusalCase{{"--extra-chase-camera", "--no-extra-chase-camera"},
                    "--extra-chase-camera and --no-extra-chase-camera were both given"},
        RefusalCase{{"--rear-mirror", "--no-rear-mirror"}, "--rear-mirror and --no-rear-mirror were both given"},
        RefusalCase{{"--draw-distance", "17"}, "the value of --draw-distance is not 0 to 16 sections: 17"},
        // Menus group.
        RefusalCase{{"--menus", "--shot", "5", "--shots", "5,,6"},
                    "the value of --shots is not a list of tick numbers: 5,,6"},
        RefusalCase{{"--flow-shots", ",5"}, "the value of --flow-shots is not a list of tick numbers: ,5"},
        RefusalCase{{"--race-shots", "a"}, "the value of --race-shots is not a list of tick numbers: a"},
        RefusalCase{{"--race-press", "view5"}, "--race-press wants BUTTON@TICK (a race tick): view5"},
        RefusalCase{{"--shot-race", "-"}, "the value of --shot-race is not a tick number: -"},
        RefusalCase{{"--jump", "results"},
                    "the value of --jump is not a jump the menus have (standings, duel, duel-fifth, duel-lost, eat-it, "
                    "trial99, turntable, turntable-engine): results"},
        // Graphics group: the words are read by the switch itself.
        RefusalCase{{"--ray-shadows", "--no-ray-shadows"}, "--ray-shadows and --no-ray-shadows were both given"},
        RefusalCase{{"--no-ray-reflections", "--ray-reflections"},
                    "--ray-reflections and --no-ray-reflections were both given"},
        RefusalCase{{"--rt-lighting", "--no-rt-lighting"}, "--rt-lighting and --no-rt-lighting were both given"},
        RefusalCase{{"--race", "--shot", "5", "--rt-debug", "materials", "--no-ray-shadows"},
                    "--ray-shadows and --no-ray-shadows were both given"},
        RefusalCase{{"--rt-debug", "material"}, "the value of --rt-debug is materials"},
        RefusalCase{{"--rt-debug"}, "the value of --rt-debug is materials"},
        RefusalCase{{"--texture-filtering"}, "the value of --texture-filtering is on or off"},
        RefusalCase{{"--texture-filtering", "On"}, "the value of --texture-filtering is on or off"},
        RefusalCase{{"--texture-filtering", "on", "--texture-filtering", "off"},
                    "--texture-filtering was given two different values"},
        RefusalCase{{"--texture-compression", "off", "--texture-compression", "on"},
                    "--texture-compression was given two different values"},
        RefusalCase{{"--dev-car-split", "yes"}, "the value of --dev-car-split is on or off"},
        RefusalCase{{"--dev-stencil-ref"}, "the value of --dev-stencil-ref is auto, off or on"},
        RefusalCase{{"--anti-aliasing", "DLAA"}, "the value of --anti-aliasing is taa, dlaa or fsr"},
        RefusalCase{{"--anti-aliasing", "dlaa", "--anti-aliasing", "fsr"},
                    "--anti-aliasing was given two different values"}));

// With no arguments the parser turns on the flow, the menus and full screen, and everything else
// keeps its default.
TEST(CommandLine, NoArgumentsIsTheFlowInAFullScreenWindow) {
    const auto parsed = parseArgs({});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    // Starts from the defaults and sets just the three differences, so the comparison also catches
    // any other option that the empty command line should not touch. It cannot notice a default
    // that itself changed; the literal values further down do that.
    RaceOptions expected;
    expected.flow = true;
    expected.menus = true;
    expected.fullscreen = true;
    EXPECT_EQ(parsed.value.options, expected);
    // Full screen is on here without being an override: it was chosen by the parser and not given
    // as an argument.
    EXPECT_EQ(parsed.value.overrides, SettingOverrides{});
    // A copy must compare equal to its source, which would fail if copying or the comparison
    // treated a member wrongly. The defaults below are then read from the copy.
    const RaceOptions copy = parsed.value.options;
    EXPECT_EQ(copy, parsed.value.options);
    // The ticks hold a marker and not 0 when --ticks is absent, because 0 is a count that can be
    // given, as the row "ticks 0 is given" shows.
    EXPECT_EQ(copy.ticks, kTicksNotGiven);
    EXPECT_EQ(copy.threads, 8u);
    EXPECT_EQ(copy.width, 1280u);
    EXPECT_EQ(copy.height, 720u);
    EXPECT_TRUE(copy.antiAliasing && copy.sound && copy.rumble);
    EXPECT_EQ(copy.scenePartWeight, 400u);
    EXPECT_EQ(copy.latency, 2u);
}

// takeChdArgument removes a leading disc image from the list and returns its name. It looks at the
// first place only, so a name ending in .chd later in the list stays for the parser.
TEST(CommandLine, ChdInFirstPlaceIsTakenInAnyLetterCase) {
    struct Case {
        std::vector<std::string_view> args;
        // The name that must be returned; empty means that the list did not start with a disc
        // image.
        std::string taken;
        // How many arguments must remain afterwards: one fewer than given when a name was taken,
        // otherwise the same number.
        std::size_t left;
    };
    // The ending decides, dot included: ".chd" with nothing before it is taken, while "chd" and
    // "disc.chd.bak" are not. The empty list must give an empty name and stay empty.
    const std::vector<Case> cases{
        {{"disc.CHD", "--race"}, "disc.CHD", 1},
        {{"/games/Disc.Chd"}, "/games/Disc.Chd", 0},
        {{".chd"}, ".chd", 0},
        {{"chd"}, "", 1},
        {{"--race", "disc.chd"}, "", 2},
        {{"disc.chd.bak"}, "", 1},
        {{}, "", 0},
    };
    // Each row is copied because takeChdArgument changes the list it is given, and the table is
    // const.
    for (Case c : cases) {
        EXPECT_EQ(takeChdArgument(c.args), c.taken);
        EXPECT_EQ(c.args.size(), c.left);
    }
    // The table compares sizes only, so this checks that it was the first element that went:
    // "--race" has to be the new front.
    std::vector<std::string_view> rest{"disc.CHD", "--race"};
    takeChdArgument(rest);
    EXPECT_EQ(rest.front(), "--race");
    // The same name after --race is an ordinary plain argument to the parser and lands in the
    // replay file.
    const auto parsed = parseArgs({"--race", "disc.chd"});
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.value.options.replayFile, "disc.chd");
}

// A single dash does not make an option: "-", "-x" and even "-h" are taken as file names. Two
// dashes do, which is why the refusal table has a row for a bare "--".
TEST(CommandLine, PlainArgumentsBecomeTheReplayFile) {
    for (const std::string name : {"-", "-x", "-h", "race.vrpl"}) {
        const auto parsed = parseArgs({"--race", name});
        ASSERT_TRUE(parsed.ok) << name << ": " << parsed.error;
        EXPECT_EQ(parsed.value.options.replayFile, name);
    }
}

// Each row gives a value at the end of its range or a repeat that is allowed, as the counterpart
// of the refusal rows. Lap count 99 passes here, for example, and 100 is refused above.
TEST(CommandLine, AcceptedValuesAtTheirEdges) {
    struct Case {
        Args args;
        // The rows' lambdas take auto&, which becomes a const reference when they are called
        // through this signature, so a check can read the parsed result but not alter it.
        std::function<bool(const ParsedCommandLine&)> check;
        // Names the row in a failure message, since a lambda cannot be printed.
        const char* what;
    };
    // Repeats follow three rules: a later --ticks replaces the earlier one, --shots lists add up,
    // and switches such as --texture-filtering may be repeated only with the same word. The empty
    // --adapter row shows why overrides are kept apart from values: the name is empty, yet the
    // override is set, so it still counts as given.
    const std::vector<Case> cases{
        {{"--race", "--mode", "trial-99", "--laps", "99"}, [](auto& p) { return p.options.laps == 99; }, "laps 99"},
        {{"--race", "--mode", "two-players", "--two-players"},
         [](auto& p) { return p.options.mode == 8u; },
         "same mode twice"},
        {{"--race", "--headless", "--expect", "0123456789ABCDEF"},
         [](auto& p) { return p.options.expect == "0123456789abcdef"; },
         "expect lowered"},
        {{"--race", "--ticks", "0"}, [](auto& p) { return p.options.ticks == 0; }, "ticks 0 is given"},
        {{"--race", "--ticks", "18446744073709551614"},
         [](auto& p) { return p.options.ticks == 18446744073709551614ull; },
         "largest tick count"},
        {{"--race", "--ticks", " +7"}, [](auto& p) { return p.options.ticks == 7; }, "blank and plus"},
        {{"--race", "--ticks", "5", "--ticks", "6"}, [](auto& p) { return p.options.ticks == 6; }, "later wins"},
        {{"--race", "--threads", "64"},
         [](auto& p) { return p.options.threads == 64 && p.overrides.threads; },
         "threads 64"},
        {{"--race", "--shot-range", "5-5"},
         [](auto& p) {
             // Both ends belong to the range, so 5-5 is valid and means one tick; 6-5 is refused
             // because A comes after B.
             return p.options.shotRange == TickRange{5, 5};
         },
         "range of one tick"},
        {{"--size", "16384x1"},
         [](auto& p) { return p.options.width == 16384 && p.options.height == 1 && !p.options.fullscreen; },
         "largest size"},
        {{"--resize-at", "100", "1x1"},
         [](auto& p) {
             // A resize also marks the window size as overridden, although --size itself was not
             // given.
             return p.options.resizeAt == ResizeAt{100, 1, 1} && p.overrides.windowSize;
         },
         "resize"},
        {{"--rate", "0060"},
         [](auto& p) { return p.options.rateMode == RateMode::Fixed && p.options.rate == 60 && p.overrides.rate; },
         "leading zeros"},
        {{"--rate", "UnCapped"}, [](auto& p) { return p.options.rateMode == RateMode::Uncapped; }, "uncapped"},
        {{"--rate", "1000"}, [](auto& p) { return p.options.rate == 1000; }, "rate 1000"},
        {{"--live-rate", "10:uncapped"},
         [](auto& p) {
             // The rate is 0 when the mode is uncapped, as there is no number to store.
             return p.options.liveRate == LiveRate{10, RateMode::Uncapped, 0};
         },
         "live rate"},
        {{"--settings-menu-at", "5:1"},
         [](auto& p) {
             // A missing page reads as 0, so "5:1" gives the tick 5, one picture and no pages
             // turned.
             return p.options.settingsMenuAt == SettingsMenuAt{5, 1, 0};
         },
         "menu at, no page"},
        {{"--settings-menu-at", "5:2:8"},
         [](auto& p) {
             return p.options.settingsMenuAt == SettingsMenuAt{5, 2, 8};
         },
         "menu at, page 8"},
        {{"--vrr", "--vrr"}, [](auto& p) { return p.options.vrr && p.overrides.vrr; }, "vrr twice"},
        {{"--frame-latency", "2"},
         [](auto& p) {
             return p.options.frameLatency == 2 && p.options.frameLatencySource == 2 && p.overrides.frameLatency;
         },
         "frame latency source"},
        {{"--adapter", ""}, [](auto& p) { return p.options.adapter.empty() && p.overrides.adapter; }, "empty adapter"},
        {{"--draw-distance", "16"}, [](auto& p) { return p.options.drawDistance == 16; }, "draw distance 16"},
        {{"--texture-filtering", "on", "--texture-filtering", "on"},
         [](auto& p) { return p.options.textureFiltering && p.overrides.textureFiltering; },
         "same word twice"},
        {{"--anti-aliasing", "dlaa", "--anti-aliasing", "dlaa"},
         [](auto& p) { return p.options.antiAliasingKind == 1 && p.overrides.antiAliasingKind; },
         "dlaa twice"},
        {{"--ray-shadows", "--ray-shadows"}, [](auto& p) { return p.options.rayShadows; }, "shadows twice"},
        {{"--menus", "--shot", "5", "--shots", ""}, [](auto& p) { return p.options.shots.empty(); }, "empty tick list"},
        {{"--menus", "--shot", "5", "--shots", "1,2,", "--shots", "3"},
         [](auto& p) {
             // The comma that ends "1,2," adds no entry, and the second --shots appends its 3 to
             // what the first one left.
             return p.options.shots == std::vector<std::uint64_t>{1, 2, 3};
         },
         "lists append"},
        {{"--menus", "--shot", "5", "--shots", "1", "--jump", "standings"},
         [](auto& p) { return p.options.jump == 0; },
         "jump index"},
        {{"--hidden", "--press", "start@10", "--press", "circle@20"},
         [](auto& p) {
             // A press is a button's index and then its tick: start is button 0 and circle is
             // button 10, so "circle@20" becomes {10, 20}. The order given is kept.
             return p.options.presses == std::vector<Press>{{0, 10}, {10, 20}};
         },
         "presses in order"},
        {{"--sound", "--no-rumble"},
         [](auto& p) { return p.options.sound && !p.options.rumble && p.overrides.sound && p.overrides.rumble; },
         "sound overrides"},
        {{"--dev-stencil-ref", "off", "--dev-car-split", "off"},
         [](auto& p) { return p.options.devStencilRef == 1 && p.options.devCarSplit == false; },
         "dev words"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseArgs(c.args);
        // A refused row ends the whole test here, as there would be no parsed value to check; a
        // failed check below lets the later rows run.
        ASSERT_TRUE(parsed.ok) << c.what << ": " << parsed.error;
        EXPECT_TRUE(c.check(parsed.value)) << c.what;
    }
}

// Calls the readers directly, because some of their limits differ from those of the options that
// use them.
TEST(CommandLine, ValueReadersAtTheirEdges) {
    // Starts at a value that the text does not contain, so a reader that returned true without
    // storing anything would be caught.
    std::uint64_t count = 99;
    // The reader takes the full 64-bit range, and it is --ticks that turns this largest value
    // away.
    EXPECT_TRUE(readCount("18446744073709551615", count));
    EXPECT_EQ(count, 18446744073709551615ull);
    // A minus sign is refused even before 0 and behind a blank, where strtoull would accept it and
    // wrap the number. Blanks are allowed in front but not behind: the parser takes " +7" as 7,
    // while "1 " fails here.
    for (const char* text : {"", "-0", " -3", "18446744073709551616", "1 ", "0x5"})
        EXPECT_FALSE(readCount(text, count)) << text;

    std::vector<std::uint64_t> ticks;
    // An empty text is a valid list with no ticks, and the vector stays empty.
    EXPECT_TRUE(readTickList("", ticks));
    // One comma at the end is allowed; an empty piece anywhere else is not, as "4,," shows next.
    // The reader appends, so the vector goes from {} to {4} to {4, 4} over these three calls.
    EXPECT_TRUE(readTickList("4,", ticks));
    EXPECT_FALSE(readTickList("4,,", ticks));
    EXPECT_EQ(ticks, (std::vector<std::uint64_t>{4, 4})); // the piece read before the refusal stays

    std::vector<Press> presses;
    // Uses each button's index as its tick, so entry i must read back as {i, i}; a name matched to
    // the wrong button would give two different numbers.
    for (std::size_t i = 0; i < kPressButtonNames.size(); ++i)
        EXPECT_TRUE(readPress(std::string(kPressButtonNames[i]) + "@" + std::to_string(i), presses));
    // Has to hold before presses[9] is read. The count is one more than the ten buttons that the
    // --press refusal lists.
    ASSERT_EQ(presses.size(), 11u);
    EXPECT_EQ(presses[9], (Press{9, 9}));
    // Button names are matched with their letter case, and the tick after the @ may not be left
    // out.
    EXPECT_FALSE(readPress("Start@1", presses));
    EXPECT_FALSE(readPress("start@", presses));

    std::uint32_t w = 0;
    std::uint32_t h = 0;
    // The blank before the 2 is accepted, in line with the counts, which also allow leading
    // blanks. The separator must occur exactly once with a number on both sides.
    EXPECT_TRUE(readSize("1x 2", w, h));
    EXPECT_FALSE(readSize("1x2x3", w, h));
    EXPECT_FALSE(readSize("x2", w, h));
}

// Ties the names to their numbers at both ends of the list, and checks that --two-players alone
// gives mode 8, the same as --mode two-players.
TEST(CommandLine, RaceModeNamesAreExact) {
    // The refusal rows build their expected messages from kModes, so this comparison shows
    // directly when the list itself has changed.
    EXPECT_EQ(raceModeList(), kModes);
    for (const auto& [args, mode] :
         std::vector<std::pair<Args, std::size_t>>{{{"--race", "--mode", "grand-prix"}, 0},
                                                   {{"--race", "--mode", "chomper"}, 7},
                                                   {{"--race", "--two-players"}, 8},
                                                   {{"--race", "--mode", "two-players-cars"}, 9}}) {
        const auto parsed = parseArgs(args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.value.options.mode, mode);
    }
    // A name must match in full: the beginning of "grand-prix" is not enough, and an empty name
    // does not fall back to a default mode.
    EXPECT_FALSE(parseArgs({"--race", "--mode", "grand"}).ok);
    EXPECT_FALSE(parseArgs({"--race", "--mode", ""}).ok);
}

// Fixes the shape of the help text and a few of its sentences, so adding or removing a line means
// changing the count and the index of the last line here.
TEST(UsageText, BoundLinesAndCount) {
    // Held by reference because the last check compares this object's address with that of a
    // second call.
    const std::string& text = usageText();
    // Stops the test on an empty text, for which back() would be undefined.
    ASSERT_FALSE(text.empty());
    // The loop below stores a line when it finds its line feed, so a last line without one would
    // be left out of the count.
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Searches on from the character after the last feed. For "a\nb\n" the feeds are at 1 and 3,
    // the lines are "a" and "b", and the search from 4 finds nothing and ends the loop.
    for (std::size_t feed = text.find('\n'); feed != std::string::npos; feed = text.find('\n', start)) {
        lines.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    // An assertion, since the checks below index up to lines[55], which is the last of the 56.
    ASSERT_EQ(lines.size(), 56u);
    EXPECT_TRUE(lines[0].starts_with("usage: varnel [--press-start-at N] [windowed options]: the game from its start"));
    EXPECT_EQ(lines[1], "       varnel --race [replay.vrpl] [--headless] [--disc <CHD or folder>] [--expect <replay "
                        "hash>] [--ticks N] [--threads N] [--size WxH]");
    EXPECT_TRUE(lines[2].starts_with("       varnel <disc.chd> [options]: the first start"));
    EXPECT_EQ(lines[55], "exit codes: 0 ran (and equal when expected), 1 a different hash or a refusal by the "
                         "simulation, 2 an error (usage, disc, replay, load)");
    EXPECT_NE(text.find("--jump standings|duel|duel-fifth|duel-lost|eat-it|trial99|turntable|turntable-engine (refused "
                        "with the menus shot: a menus' picture with no race"),
              std::string::npos);
    // The text must call the program plain varnel on every platform, so no line may carry the
    // Windows file name.
    for (const std::string& line : lines) EXPECT_EQ(line.find("varnel.exe"), std::string::npos) << line;
    EXPECT_EQ(text.find("not built yet"), std::string::npos) << "every option the text names runs";
    EXPECT_NE(text.find("with --race-press BUTTON@TICK (repeatable, race ticks; start opens the game's pause) or "
                        "--race-shots T1,T2,..."),
              std::string::npos);
    // Both calls must return the same object, so the text is not built anew and a reference to it
    // stays usable.
    EXPECT_EQ(&usageText(), &text);
}

} // namespace
} // namespace varnel::host
