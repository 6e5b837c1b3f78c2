/*
 * Checks how the player's settings are laid over the command-line options, and what follows from
 * the options. parsedOk yields options together with overrides, which tell the merge what the
 * switches decided, so mergeSettingsIntoOptions has to run after parsing; it fills in the rest and
 * leaves runs nobody plays as they were. Further tests work on options directly: launchPolicyFor
 * derives a policy, discSourceFromEnvironment combines a policy with environment variables, and
 * graphicsToggles and playedAntiAliasing give what a run draws with.
 */
#include "config/settings_merge.hpp"
#include "parse_helpers.hpp"
#include "render/settings/settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace varnel::host {
namespace {

using test::parseArgs;

// EXPECT reports a failed parse with its error text and still lets the caller have a value.
// std::move is needed because a member of a local variable is not moved implicitly on return.
ParsedCommandLine parsedOk(const std::vector<std::string>& args) {
    auto parsed = parseArgs(args);
    EXPECT_TRUE(parsed.ok) << parsed.error;
    return std::move(parsed.value);
}

PlayerSettings playerChoices() {
    PlayerSettings s;
    // 0 leaves the thread count to the machine, so the merges below do not fix a number here.
    s.threads = 0;
    s.fullscreen = true;
    s.fullscreenWidth = 1920;
    s.fullscreenHeight = 1080;
    s.windowWidth = 1600;
    s.windowHeight = 900;
    s.rateMode = RateMode::Fixed;
    s.rate = 144;
    s.vrr = true;
    s.adapter = "Intel";
    s.frameLatency = 2;
    s.drawDistance = 5;
    s.extraChaseCamera = true;
    s.rayShadows = true;
    s.rayReflections = true;
    s.textureFiltering = true;
    s.textureCompression = true;
    // Kind 1 needs true as the fourth argument of the merge; with false it becomes 0.
    s.antiAliasingKind = 1;
    s.antiAliasing = true;
    s.rtLighting = true;
    s.sound = false;
    s.rumble = false;
    s.padLayout = 1;
    return s;
}

TEST(SettingsMerge, ThreadsFollowTheSettingsOrTheMachine) {
    struct Case {
        std::vector<std::string> args;
        std::uint32_t setting;
        unsigned hardware;
        std::uint32_t threads;
    };
    // A setting of 0 takes the hardware count, capped at 8: 4 gives 4 and 16 gives 8. A hardware
    // count of 0, which the standard library uses for unknown, also gives 8. A setting of 12 is
    // taken as it is even on 4 hardware threads, and --threads 3 beats it. The hidden run ignores
    // both the setting of 2 and the hardware, and keeps the 8 it had from parsing.
    const std::vector<Case> cases{
        {{}, 0, 4, 4},
        {{}, 0, 16, 8},
        {{}, 0, 0, 8},
        {{}, 0, 7, 7},
        {{}, 12, 4, 12},
        {{"--threads", "3"}, 12, 4, 3},
        {{"--hidden", "--press-start-at", "1"}, 2, 4, 8},
    };
    for (const Case& c : cases) {
        ParsedCommandLine p = parsedOk(c.args);
        PlayerSettings s;
        s.threads = c.setting;
        mergeSettingsIntoOptions(p.options, s, p.overrides, true, c.hardware);
        EXPECT_EQ(p.options.threads, c.threads) << ::testing::PrintToString(c.args) << " " << c.hardware;
    }
}

TEST(SettingsMerge, ARunPlayedByHandTakesEverySettingNoSwitchDecided) {
    ParsedCommandLine p = parsedOk({});
    mergeSettingsIntoOptions(p.options, playerChoices(), p.overrides, true, 4);
    const RaceOptions& o = p.options;
    EXPECT_EQ(o.rateMode, RateMode::Fixed);
    EXPECT_EQ(o.rate, 144u);
    EXPECT_TRUE(o.vrr);
    EXPECT_EQ(o.adapter, "Intel");
    EXPECT_EQ(o.fullscreenWidth, 1920);
    EXPECT_FALSE(o.sound);
    EXPECT_FALSE(o.rumble);
    EXPECT_EQ(o.padLayout, 1u);
    EXPECT_TRUE(o.extraChaseCamera);
    EXPECT_EQ(o.drawDistance, 5u);
    EXPECT_TRUE(o.rayShadows && o.rayReflections && o.textureFiltering && o.textureCompression && o.rtLighting);
    EXPECT_EQ(o.antiAliasingKind, 1);
    EXPECT_EQ(o.frameLatency, 2);
    EXPECT_EQ(o.frameLatencySource, 1);
    EXPECT_EQ(o.width, 1600u);
    EXPECT_EQ(o.height, 900u);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.playedAntiAliasing(), 1);

    // Only the kind falls back to 0; antiAliasing stays true, so the player still gets smoothing
    // without the vendor kind.
    ParsedCommandLine noVendor = parsedOk({});
    mergeSettingsIntoOptions(noVendor.options, playerChoices(), noVendor.overrides, false, 4);
    EXPECT_EQ(noVendor.options.antiAliasingKind, 0);
    EXPECT_TRUE(noVendor.options.antiAliasing);
}

TEST(SettingsMerge, SwitchesWinAndRunsNobodyPlaysAreUntouched) {
    // --size also ends fullscreen, although the settings ask for it, and --rate 0 selects the
    // Display mode over the player's fixed 144. No switch here touches rayShadows, so it still
    // comes from the settings.
    ParsedCommandLine sized = parsedOk({"--size", "800x600", "--rate", "0", "--taa", "--no-sound"});
    mergeSettingsIntoOptions(sized.options, playerChoices(), sized.overrides, true, 4);
    EXPECT_EQ(sized.options.width, 800u);
    EXPECT_FALSE(sized.options.fullscreen);
    EXPECT_EQ(sized.options.rateMode, RateMode::Display);
    EXPECT_EQ(sized.options.antiAliasingKind, 0); // --taa keeps the kind from the settings too
    EXPECT_TRUE(sized.options.antiAliasing);
    EXPECT_FALSE(sized.options.sound);
    EXPECT_TRUE(sized.options.rayShadows);

    // Fast-forward is a middle case: rate, vrr, frame latency and the graphics settings are not
    // taken, but sound and the window size are.
    ParsedCommandLine fast = parsedOk({"--race", "--fast-forward"});
    mergeSettingsIntoOptions(fast.options, playerChoices(), fast.overrides, true, 4);
    EXPECT_EQ(fast.options.rateMode, RateMode::Display);
    EXPECT_FALSE(fast.options.vrr);
    EXPECT_FALSE(fast.options.rayShadows || fast.options.textureFiltering || fast.options.rtLighting);
    EXPECT_EQ(fast.options.antiAliasingKind, 0);
    EXPECT_EQ(fast.options.frameLatency, 0);
    EXPECT_FALSE(fast.options.sound);
    EXPECT_EQ(fast.options.width, 1600u);
    EXPECT_EQ(fast.options.playedAntiAliasing(), 0);

    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--race", "--headless"},
                                               {"--race", "--shot", "5"},
                                               {"--hidden", "--press-start-at", "1"},
                                               {"--race", "--expect", "0123456789abcdef"}}) {
        ParsedCommandLine p = parsedOk(args);
        // The copy is taken between parsing and merging, so a change to any compared field shows
        // up, including the thread count.
        const RaceOptions before = p.options;
        mergeSettingsIntoOptions(p.options, playerChoices(), p.overrides, true, 4);
        EXPECT_EQ(p.options, before) << ::testing::PrintToString(args);
    }
}

TEST(SettingsMerge, LaunchPolicy) {
    struct Case {
        std::vector<std::string> args;
        bool dropped;
        LaunchPolicy policy;
    };
    // The middle column is the second argument of launchPolicyFor. Headless keeps every flag false
    // even when it is true, and --deterministic does the same to a plain --race run. The hidden
    // run keeps just the fourth flag, the --expect run the first and the fourth.
    const std::vector<Case> cases{
        {{}, false, {true, true, true, true, true}},
        {{"--race"}, true, {true, true, true, true, true}},
        {{"--hidden", "--press-start-at", "1"}, false, {false, false, false, true, false}},
        {{"--race", "--expect", "0123456789abcdef"}, true, {true, false, false, true, false}},
        {{"--race", "--headless"}, true, {false, false, false, false, false}},
        {{"--race", "--deterministic"}, false, {false, false, false, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(launchPolicyFor(parsedOk(c.args).options, c.dropped), c.policy) << ::testing::PrintToString(c.args);
}

TEST(SettingsMerge, DiscRequestFromTheEnvironment) {
    ::setenv("VARNEL_DISC_FOLDER", "", 1);
    ::setenv("VARNEL_DISC_CHD", "/d/disc.chd", 1);
    RaceOptions options;
    const LaunchPolicy policy{true, true, true, true, true};
    // The all-true policy is what allows set-up and asking. The settings text, the player folder
    // and the dropped file are handed through beside the disc named by the environment.
    DiscRequest request = discSourceFromEnvironment(options, policy, "/p", "disc", "drop.CHD");
    EXPECT_EQ(request.namedDisc, std::filesystem::path("/d/disc.chd"));
    EXPECT_TRUE(request.setUpAllowed);
    EXPECT_TRUE(request.mayAsk);
    EXPECT_EQ(request.playerFiles, std::filesystem::path("/p"));
    EXPECT_EQ(request.settingsDisc, "disc");
    EXPECT_EQ(request.droppedChd, std::filesystem::path("drop.CHD"));
    ::setenv("VARNEL_DISC_FOLDER", "/d/folder", 1);
    // Both variables name a disc now, and the folder wins over the CHD file.
    EXPECT_EQ(discSourceFromEnvironment(options, {}, "/p", "", "").namedDisc, std::filesystem::path("/d/folder"));
    // A disc in the options beats both variables. The value-initialised policy has all flags
    // false, so set-up and asking are refused.
    options.disc = "/mine";
    request = discSourceFromEnvironment(options, {}, "/p", "", "");
    EXPECT_EQ(request.namedDisc, std::filesystem::path("/mine"));
    EXPECT_FALSE(request.setUpAllowed || request.mayAsk);
    EXPECT_TRUE(request.droppedChd.empty());
    ::unsetenv("VARNEL_DISC_FOLDER");
    ::unsetenv("VARNEL_DISC_CHD");
    // The environment belongs to the whole process, so both variables are removed before this
    // check and for the tests that run afterwards.
    EXPECT_TRUE(discSourceFromEnvironment(RaceOptions{}, {}, "/p", "", "").namedDisc.empty());
}

TEST(SettingsMerge, GraphicsToggles) {
    RaceOptions options;
    for (std::uint32_t i = 0; i < 5; ++i) options.setGraphicsToggle(i, true);
    const RaceOptions before = options;
    // Valid toggles are 0 to 4; an index of 5 is ignored and changes nothing.
    options.setGraphicsToggle(5, false);
    EXPECT_EQ(options, before);
    options.setGraphicsToggle(3, false);
    render::Settings settings;
    // The 7 is a marker: graphicsToggles may write the five switches but must leave the other
    // render settings alone. Index 3, turned off above, is rayReflections.
    settings.width = 7;
    options.graphicsToggles(settings);
    EXPECT_TRUE(settings.rayShadows && settings.textureFiltering && settings.textureCompression && settings.rtLighting);
    EXPECT_FALSE(settings.rayReflections);
    EXPECT_EQ(settings.width, 7u);
}

TEST(SettingsMerge, PlayedAntiAliasing) {
    // The flags pile up on one object, so the order matters: a visible run plays kind 2, hidden
    // drops it to 0, devAntiAliasing brings it back for the hidden run, and headless overrules
    // even that.
    RaceOptions options;
    options.antiAliasingKind = 2;
    EXPECT_EQ(options.playedAntiAliasing(), 2);
    options.hidden = true;
    EXPECT_EQ(options.playedAntiAliasing(), 0);
    options.devAntiAliasing = true;
    EXPECT_EQ(options.playedAntiAliasing(), 2);
    options.headless = true;
    EXPECT_EQ(options.playedAntiAliasing(), 0);
}

} // namespace
} // namespace varnel::host
