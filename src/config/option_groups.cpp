// The six groups of switches, tried in order for each argument. A group
// answers untaken for an argument that is none of its switches.

#include "config/option_groups.hpp"

#include "core/text.hpp"
#include "host/race_modes/race_modes.hpp"

#include <initializer_list>
#include <limits>
#include <tuple>
#include <utility>

namespace varnel::host {
namespace {

// As an upper bound this can never refuse a count, so a switch that uses it is limited only by
// what readCount accepts.
constexpr std::uint64_t kAnyCount = std::numeric_limits<std::uint64_t>::max();
// Shared by the refusals of --rate and --live-rate, which both read their rate with readRate.
constexpr std::string_view kRateForms = "0 (the display's), a rate from 60 to 1000, or uncapped";

// An empty error is what marks success; callers test the error, since taken is true for refusals
// as well.
OptionStep taken() { return {true, {}}; }
// A refusal still counts as taken: the argument belonged to this group and only its use was wrong.
// The value goes through shownText before it joins the message.
OptionStep refused(std::string_view text, std::string_view value = {}) {
    return {true, std::string(text) + core::shownText(value)};
}

// The next argument, whatever it looks like, as the current switch's value.
bool takeValue(ArgumentCursor& cursor, std::string_view& value) {
    // Only the index moves, onto the value, so that the value is not read as a switch of its own.
    // current and next stay as they were, so a second call for the same switch would return the
    // same text again; --resize-at reads its two values itself for that reason.
    if (!cursor.hasNext) return false;
    value = cursor.next;
    ++cursor.index;
    return true;
}

// A count from least to most into out; the refusal text ends with the value.
OptionStep countValue(ArgumentCursor& cursor, std::uint64_t least, std::uint64_t most, std::string_view refusal,
                      std::uint64_t& out) {
    // Both bounds are inclusive, and out is written only when the count is read and in range. A
    // missing value and a bad value give different messages.
    std::string_view value;
    if (!takeValue(cursor, value)) return needsValue(cursor);
    std::uint64_t count = 0;
    if (!readCount(value, count) || count < least || count > most) return refused(refusal, value);
    out = count;
    return taken();
}

// A count from least to most into a member.
template <class T> OptionStep countInto(ArgumentCursor& cursor, std::uint64_t least, std::uint64_t most,
                                        std::string_view refusal, T& out) {
    // The count is read at full width and narrowed after the range check, so the bound a caller
    // passes as most must fit in T.
    std::uint64_t count = 0;
    OptionStep step = countValue(cursor, least, most, refusal, count);
    if (step.error.empty()) out = static_cast<T>(count);
    return step;
}
// This overload is chosen for optional members. It reads into a plain T first, so a refused value
// leaves the member as it was instead of engaging it with a zero.
template <class T> OptionStep countInto(ArgumentCursor& cursor, std::uint64_t least, std::uint64_t most,
                                        std::string_view refusal, std::optional<T>& out) {
    T value{};
    OptionStep step = countInto(cursor, least, most, refusal, value);
    if (step.error.empty()) out = value;
    return step;
}

// A switch whose value is any text.
OptionStep textValue(ArgumentCursor& cursor, std::string& out) {
    // Nothing is checked, so an empty argument is accepted too, and when the switch is repeated
    // the last text stays.
    std::string_view value;
    if (!takeValue(cursor, value)) return needsValue(cursor);
    out.assign(value);
    return taken();
}

// A switch whose value is one of fixed words, read by the switch itself: a
// missing or unknown word gives the switch's own refusal.
template <std::size_t N>
std::optional<std::size_t> wordValue(ArgumentCursor& cursor, const std::string_view (&words)[N]) {
    // The index moves only when a word matches. The result is the word's position in the list,
    // which several callers store or compare directly, so the order of their lists carries
    // meaning.
    if (!cursor.hasNext) return std::nullopt;
    for (std::size_t i = 0; i < N; ++i) {
        if (cursor.next == words[i]) {
            ++cursor.index;
            return i;
        }
    }
    return std::nullopt;
}

// Switches that only turn a member on: true when the argument was one.
bool setFlag(std::string_view argument, std::initializer_list<std::pair<std::string_view, bool*>> flags) {
    // Giving such a switch twice changes nothing, and no value is consumed.
    for (const auto& [name, member] : flags) {
        if (argument != name) continue;
        *member = true;
        return true;
    }
    return false;
}

// Splits at the first separator; false when there is none.
bool splitAt(std::string_view text, char separator, std::string_view& before, std::string_view& after) {
    // Further separators stay in the second part: "10:20:30" split at the colon gives "10" and
    // "20:30". Either part may be empty, which is left for the caller's number reader to judge.
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) return false;
    before = text.substr(0, at);
    after = text.substr(at + 1);
    return true;
}

} // namespace

// Handles the switches that shape the race itself. --mode and --two-players write the same member,
// so each compares with what the other may have left there, and their order on the command line
// does not matter.
OptionStep parseRaceModeOption(ArgumentCursor& cursor, ParseState& state) {
    const std::string_view argument = cursor.current;
    RaceOptions& options = state.options;
    if (setFlag(argument, {{"--reverse", &options.reverse}})) return taken();
    if (argument == "--race") {
        state.race = true;
        return taken();
    }
    if (argument == "--two-players") {
        // The race mode table must have a row of this name, because the result is used without a
        // test.
        const std::size_t row = *raceModeIndex("two-players");
        // The same mode given twice passes; only a different row is refused.
        if (options.mode && *options.mode != row)
            return refused("--two-players is --mode two-players, and another mode was given");
        options.mode = row;
        return taken();
    }
    if (argument == "--mode") {
        std::string_view value;
        if (!takeValue(cursor, value)) return needsValue(cursor);
        // The row is looked up before the comparison below, so an unknown name is reported as
        // unknown and not as a conflict.
        const std::optional<std::size_t> row = raceModeIndex(value);
        if (!row)
            return refused("the value of --mode is not a race mode: " + core::shownText(value) + " (" + raceModeList() +
                           ")");
        if (options.mode && *options.mode != *row)
            return refused("two different race modes were given (--mode and --two-players)");
        options.mode = row;
        return taken();
    }
    if (argument == "--time-of-day") {
        std::string_view value;
        if (!takeValue(cursor, value)) return needsValue(cursor);
        // The words are stored as 0, 1 and 2. A repeated switch is not compared with the earlier
        // one; the last word stays.
        if (value == "day")
            options.timeOfDay = 0;
        else if (value == "evening")
            options.timeOfDay = 1;
        else if (value == "night")
            options.timeOfDay = 2;
        else
            return refused("the value of --time-of-day is not day, evening or night: ", value);
        return taken();
    }
    if (argument == "--laps") {
        return countInto(cursor, 1, 99, "the value of --laps is not a lap count from 1 to 99: ", options.laps);
    }
    return {};
}

// Handles what a run reads, how long it lasts, the presses it is fed and what it writes. Values
// made of several parts are built in a local first, so a refused one leaves the options untouched.
OptionStep parseRunOption(ArgumentCursor& cursor, ParseState& state) {
    const std::string_view argument = cursor.current;
    RaceOptions& options = state.options;
    if (setFlag(argument, {{"--headless", &options.headless},
                           {"--deterministic", &options.deterministic},
                           {"--autodrive", &options.autodrive},
                           {"--check-inputs", &options.checkInputs}}))
        return taken();
    std::string_view value;
    std::uint64_t count = 0;
    if (argument == "--disc") return textValue(cursor, options.disc);
    if (argument == "--expect") {
        if (!takeValue(cursor, value)) return needsValue(cursor);
        // Digits are lowered one by one and the loop stops at the first character that is not
        // hexadecimal, which leaves lowered shorter than the value.
        std::string lowered;
        for (const char c : value) {
            if (c >= 'A' && c <= 'F')
                lowered += static_cast<char>(c - 'A' + 'a');
            else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))
                lowered += c;
            else
                break;
        }
        // Both lengths are needed. Fifteen digits and a "g" give a value of 16 but a lowered text
        // of 15; sixteen digits and a "g" give 17 and 16. Both are refused.
        if (value.size() != 16 || lowered.size() != 16)
            return refused("the value of --expect is not 16 hexadecimal digits: ", value);
        options.expect = std::move(lowered);
        return taken();
    }
    if (argument == "--ticks" || argument == "--threads") {
        // The two switches share one reading with different bounds: ticks may be 0, threads run
        // from 1 to 64.
        const bool ticks = argument == "--ticks";
        // All ones is how the options say that no tick count was given.
        OptionStep step = countValue(cursor, ticks ? 0 : 1, ticks ? kTicksNotGiven - 1 : 64,
                                     "the value of " + std::string(argument) + " is not a count: ", count);
        if (!step.error.empty()) return step;
        if (ticks) {
            options.ticks = count;
        } else {
            // The bound of 64 makes the narrowing exact. The override flag records that the
            // command line gave the count, which the number alone could not tell from a default.
            options.threads = static_cast<std::uint32_t>(count);
            state.overrides.threads = true;
        }
        return step;
    }
    if (argument == "--press-start-at") {
        return countInto(cursor, 0, kAnyCount, "the value of --press-start-at is not a count: ", options.pressStartAt);
    }
    if (argument == "--press") {
        // The switch may be repeated: each accepted press is added to the list.
        if (!takeValue(cursor, value)) return needsValue(cursor);
        if (!readPress(value, options.presses))
            return refused("--press wants BUTTON@TICK (start, confirm, back, escape, up, down, left, right, square or "
                           "circle, and a flow tick; escape is the cancel only: the music player is left with circle, "
                           "though a played window's Escape sends both): ",
                           value);
        // The press just read is the last in the list, so this test has to follow a successful
        // readPress; before it the list could be empty.
        if (options.presses.back().button == static_cast<std::uint8_t>(PressButton::View))
            return refused("--press view is the race's button, which the flow's screens ignore: it is --race-press "
                           "view@T of --race");
        return taken();
    }
    if (argument == "--shot") {
        return countInto(cursor, 0, kAnyCount, "the value of --shot is not a tick: ", options.shot);
    }
    if (argument == "--shot-range") {
        if (!takeValue(cursor, value)) return needsValue(cursor);
        std::string_view first;
        std::string_view last;
        TickRange range;
        // The split must come first, since it fills the two texts that are then read as counts.
        // "5-5" passes as a single tick and "9-5" is refused.
        if (!splitAt(value, '-', first, last) || !readCount(first, range.first) || !readCount(last, range.last) ||
            range.first > range.last)
            return refused("the value of --shot-range is not A-B (two ticks, A not after B): ", value);
        options.shotRange = range;
        return taken();
    }
    if (argument == "--sound-out") return textValue(cursor, options.soundOut);
    if (argument == "--taa" || argument == "--no-taa") {
        // Unlike the pairs that go through setSwitch, giving both switches is not refused here:
        // the last one decides. Both flags are raised even for --no-taa, because they say that a
        // choice was made, not which one.
        options.antiAliasing = argument == "--taa";
        state.taaGiven = true;
        state.overrides.antiAliasing = true;
        return taken();
    }
    if (argument == "--out") return textValue(cursor, options.out);
    if (argument == "--pictures-per-tick") {
        return countInto(cursor, 1, 4, "the value of --pictures-per-tick is not 1 to 4: ", options.picturesPerTick);
    }
    return {};
}

// Handles the window, the display and the pace of the pictures, including changes that are set to
// happen at a given picture or tick. Where an override flag exists it is raised beside the member
// it describes.
OptionStep parseWindowOption(ArgumentCursor& cursor, ParseState& state) {
    const std::string_view argument = cursor.current;
    RaceOptions& options = state.options;
    if (setFlag(argument, {{"--hidden", &options.hidden},
                           {"--debug", &options.debug},
                           {"--fast-forward", &options.fastForward},
                           {"--dev-win-key", &options.devWinKey},
                           {"--no-focus-watch", &options.noFocusWatch}}))
        return taken();
    std::string_view value;
    std::uint64_t count = 0;
    if (argument == "--size") {
        if (!takeValue(cursor, value)) return needsValue(cursor);
        if (!readSize(value, options.width, options.height))
            return refused("the value of --size is not WxH, each side 1 to 16384: ", value);
        // Recorded apart from the numbers, so that a size given on the command line can be told
        // from the default one.
        state.sizeGiven = true;
        return taken();
    }
    if (argument == "--resize-at") {
        // Two arguments must follow: with the switch at index 3 the values are at 4 and 5, so
        // count must be at least 6. The test comes before the reads, which index the arguments
        // directly.
        if (cursor.index + 2 >= cursor.count)
            return refused("the argument --resize-at needs a picture count and a size");
        const std::string_view pictures = cursor.arguments[cursor.index + 1];
        const std::string_view size = cursor.arguments[cursor.index + 2];
        // The index steps over both values at once, even if they are refused below.
        cursor.index += 2;
        ResizeAt resize;
        if (!readCount(pictures, resize.pictures) || !readSize(size, resize.width, resize.height))
            return refused("--resize-at wants a picture count and WxH, each side 1 to 16384: " +
                           core::shownText(pictures) + " " + core::shownText(size));
        options.resizeAt = resize;
        return taken();
    }
    if (argument == "--remove-device-at") {
        return countInto(cursor, 0, kAnyCount,
                         "the value of --remove-device-at is not a picture count: ", options.removeDeviceAt);
    }
    if (argument == "--live-rate") {
        if (!takeValue(cursor, value)) return needsValue(cursor);
        std::string_view pictures;
        std::string_view rate;
        LiveRate live;
        // "300:144" asks for 144 from picture count 300. The rate part takes the same forms as
        // --rate, so "300:uncapped" passes as well.
        if (!splitAt(value, ':', pictures, rate) || !readCount(pictures, live.pictures) ||
            !readRate(rate, live.rateMode, live.rate))
            return refused("--live-rate wants PICTURES:RATE (a picture count, then " + std::string(kRateForms) + "): ",
                           value);
        options.liveRate = live;
        return taken();
    }
    if (argument == "--settings-hold") {
        if (!takeValue(cursor, value)) return needsValue(cursor);
        std::string_view tick;
        std::string_view pictures;
        SettingsHold hold;
        // Here the tick comes first and the length second: "600:30" holds from tick 600 for 30
        // pictures. Swapped numbers would still read as valid.
        if (!splitAt(value, ':', tick, pictures) || !readCount(tick, hold.tick) || !readCount(pictures, hold.pictures))
            return refused("--settings-hold wants TICK:PICTURES (two counts: the tick the hold starts at, and how many "
                           "pictures it lasts): ",
                           value);
        options.settingsHold = hold;
        return taken();
    }
    if (argument == "--settings-menu-at") {
        if (!takeValue(cursor, value)) return needsValue(cursor);
        // The optional third part makes this form too wide for splitAt and two counts, so
        // readTickPictures takes the whole text.
        SettingsMenuAt at;
        if (!readTickPictures(value, at))
            return refused("--settings-menu-at wants TICK:PICTURES or TICK:PICTURES:PAGE (counts: the tick the menu "
                           "opens at, at least one picture it is up for, and up to 8 pages turned on): ",
                           value);
        options.settingsMenuAt = at;
        return taken();
    }
    // The choice goes into the switch state alone and no option member changes here. Whatever text
    // setSwitch returns becomes the step's error.
    if (argument == "--fullscreen" || argument == "--windowed")
        return refused(setSwitch(state.fullscreenSwitch, argument == "--fullscreen", "--fullscreen", "--windowed"));
    if (argument == "--latency") {
        return countInto(cursor, 0, 8, "the value of --latency is not 0 to 8 refresh periods: ", options.latency);
    }
    if (argument == "--frame-latency") {
        OptionStep step = countValue(cursor, 1, 2, "the value of --frame-latency is not 1 or 2 pictures: ", count);
        // The member, its source and the override flag change together, and only for an accepted
        // count, so a refused one leaves all three as they were.
        if (step.error.empty()) {
            options.frameLatency = static_cast<std::uint8_t>(count);
            options.frameLatencySource = 2;
            state.overrides.frameLatency = true;
        }
        return step;
    }
    if (argument == "--scene-part-weight") {
        return countInto(cursor, 1, 100000,
                         "the value of --scene-part-weight is not 1 to 100000: ", options.scenePartWeight);
    }
    if (argument == "--scene-parts") {
        return countInto(cursor, 0, 8, "the value of --scene-parts is not 0 to 8 command lists: ", options.sceneParts);
    }
    if (argument == "--vrr" || argument == "--no-vrr") {
        // The member is written before setSwitch looks at the pair, so after a refusal it already
        // holds the later choice; the error is what callers have to heed.
        options.vrr = argument == "--vrr";
        return refused(setSwitch(state.vrrSwitch, options.vrr, "--vrr", "--no-vrr"));
    }
    if (argument == "--frame-log") return textValue(cursor, options.frameLog);
    if (argument == "--adapter") {
        state.overrides.adapter = true;
        return textValue(cursor, options.adapter);
    }
    if (argument == "--rate") {
        if (!takeValue(cursor, value)) return needsValue(cursor);
        // One call fills both the mode and the number, as "uncapped" cannot be told by a number
        // alone.
        if (!readRate(value, options.rateMode, options.rate))
            return refused("the value of --rate is not " + std::string(kRateForms) + ": ", value);
        state.overrides.rate = true;
        return taken();
    }
    return {};
}

// Handles sound, controls, cameras and the recording files. In each on and off pair the value
// comes from comparing the argument with the positive name, so both spellings share one branch.
OptionStep parsePlayerOption(ArgumentCursor& cursor, ParseState& state) {
    const std::string_view argument = cursor.current;
    RaceOptions& options = state.options;
    std::uint64_t count = 0;
    if (argument == "--sound" || argument == "--no-sound") {
        options.sound = argument == "--sound";
        return refused(setSwitch(state.soundSwitch, options.sound, "--sound", "--no-sound"));
    }
    if (argument == "--rumble" || argument == "--no-rumble") {
        options.rumble = argument == "--rumble";
        return refused(setSwitch(state.rumbleSwitch, options.rumble, "--rumble", "--no-rumble"));
    }
    if (argument == "--pad-layout") {
        std::string_view value;
        if (!takeValue(cursor, value)) return needsValue(cursor);
        // Stored as 0 for game and 1 for analog; other words are refused before the override flag
        // is raised.
        if (value == "game")
            options.padLayout = 0;
        else if (value == "analog")
            options.padLayout = 1;
        else
            return refused("the value of --pad-layout is game or analog: ", value);
        state.overrides.padLayout = true;
        return taken();
    }
    if (argument == "--extra-chase-camera" || argument == "--no-extra-chase-camera") {
        options.extraChaseCamera = argument == "--extra-chase-camera";
        // This pair also raises an override flag, which the sound, rumble and mirror pairs do not;
        // those leave their trace in the switch state only.
        state.overrides.extraChaseCamera = true;
        return refused(setSwitch(state.extraChaseCameraSwitch, options.extraChaseCamera, "--extra-chase-camera",
                                 "--no-extra-chase-camera"));
    }
    if (argument == "--rear-mirror" || argument == "--no-rear-mirror") {
        options.rearMirror = argument == "--rear-mirror";
        return refused(setSwitch(state.rearMirrorSwitch, options.rearMirror, "--rear-mirror", "--no-rear-mirror"));
    }
    if (argument == "--draw-distance") {
        // The bound and the message use the same constant, so changing it keeps the two in
        // agreement. Zero is a valid distance.
        constexpr std::uint64_t kMostSections = 16;
        OptionStep step = countValue(
            cursor, 0, kMostSections,
            "the value of --draw-distance is not 0 to " + std::to_string(kMostSections) + " sections: ", count);
        if (step.error.empty()) {
            options.drawDistance = static_cast<std::uint32_t>(count);
            state.overrides.drawDistance = true;
        }
        return step;
    }
    // The three file switches only store their text. Whether they may be combined with each other
    // or with the kind of run is not judged at this point, because later arguments can still
    // change the picture.
    if (argument == "--record") return textValue(cursor, options.record);
    if (argument == "--record-flow") return textValue(cursor, options.recordFlow);
    if (argument == "--play-flow") return textValue(cursor, options.playFlow);
    return {};
}

// Handles the menu runs and the lists of ticks to take pictures at. Race presses and race shots
// have members of their own, apart from the flow's, because their ticks are counted in the race.
OptionStep parseMenusOption(ArgumentCursor& cursor, ParseState& state) {
    const std::string_view argument = cursor.current;
    RaceOptions& options = state.options;
    if (setFlag(argument, {{"--menus", &options.menus},
                           {"--browse", &options.browse},
                           {"--menus-states", &options.menusStates},
                           {"--shot-times", &options.shotTimes},
                           {"--shot-async", &options.shotAsync}}))
        return taken();
    std::string_view value;
    // Three switches share one body, each paired with the list it fills. The first pair spells out
    // its type because the bare braces of the others give the compiler nothing to deduce it from.
    for (const auto& [name, list] :
         {std::pair<std::string_view, std::vector<std::uint64_t>*>{"--shots", &options.shots},
          {"--flow-shots", &options.flowShots},
          {"--race-shots", &options.raceShots}}) {
        if (argument != name) continue;
        if (!takeValue(cursor, value)) return needsValue(cursor);
        if (!readTickList(value, *list))
            return refused("the value of " + std::string(name) + " is not a list of tick numbers: ", value);
        return taken();
    }
    if (argument == "--race-press") {
        if (!takeValue(cursor, value)) return needsValue(cursor);
        // The view button is not refused here as it is for --press, whose message sends the player
        // to this switch.
        if (!readPress(value, options.racePresses))
            return refused("--race-press wants BUTTON@TICK (a race tick): ", value);
        return taken();
    }
    if (argument == "--shot-race") {
        return countInto(cursor, 0, kAnyCount, "the value of --shot-race is not a tick number: ", options.shotRace);
    }
    if (argument == "--screen") return textValue(cursor, options.screen);
    if (argument == "--save") return textValue(cursor, options.save);
    if (argument == "--jump") {
        if (!takeValue(cursor, value)) return needsValue(cursor);
        // The position in kJumpNames is what gets stored, so reordering that table changes which
        // jump a stored number stands for.
        for (std::size_t i = 0; i < kJumpNames.size(); ++i) {
            if (kJumpNames[i] != value) continue;
            options.jump = static_cast<std::uint8_t>(i);
            return taken();
        }
        // The message lists the names through jumpList instead of repeating them here.
        return refused("the value of --jump is not a jump the menus have (" + jumpList(", ") + "): ", value);
    }
    return {};
}

// Handles the graphics settings and the developer switches for drawing. Some switches turn on a
// second option they depend on, and several refuse a repeat with another value while accepting the
// same value again.
OptionStep parseGraphicsOption(ArgumentCursor& cursor, ParseState& state) {
    const std::string_view argument = cursor.current;
    RaceOptions& options = state.options;
    if (setFlag(argument,
                {{"--dev-anti-aliasing", &options.devAntiAliasing}, {"--gpu-crash-report", &options.gpuCrashReport}}))
        return taken();
    SettingOverrides& overrides = state.overrides;
    // "on" has to stay first: the users of this list test for position 0.
    static constexpr std::string_view kOnOff[] = {"on", "off"};
    // matchSwitch gets the member and its override flag together. An untaken step falls through to
    // the next pair, while a taken one is returned with whatever error it holds.
    if (OptionStep step =
            matchSwitch(argument, "--ray-shadows", "--no-ray-shadows", options.rayShadows, overrides.rayShadows);
        step.taken)
        return step;
    if (OptionStep step = matchSwitch(argument, "--ray-reflections", "--no-ray-reflections", options.rayReflections,
                                      overrides.rayReflections);
        step.taken)
        return step;
    if (OptionStep step =
            matchSwitch(argument, "--rt-lighting", "--no-rt-lighting", options.rtLighting, overrides.rtLighting);
        step.taken)
        return step;
    if (argument == "--rt-debug") {
        static constexpr std::string_view kMaterials[] = {"materials"};
        // There is a single word, so its position is not needed, only whether it matched. A
        // missing word gets the same message as a wrong one.
        if (!wordValue(cursor, kMaterials)) return refused("the value of --rt-debug is materials");
        options.rtDebugMaterials = true;
        // The material view brings ray shadows with it and marks them as given on the command
        // line.
        options.rayShadows = true;
        overrides.rayShadows = true;
        return taken();
    }
    // Each entry ties a switch to its member and its override flag, so both switches follow the
    // same rules.
    for (const auto& [name, member, flag] :
         {std::tuple<std::string_view, bool*, bool*>{"--texture-filtering", &options.textureFiltering,
                                                     &overrides.textureFiltering},
          {"--texture-compression", &options.textureCompression, &overrides.textureCompression}}) {
        if (argument != name) continue;
        const std::optional<std::size_t> word = wordValue(cursor, kOnOff);
        if (!word) return refused("the value of " + std::string(name) + " is on or off");
        const bool on = *word == 0;
        // The flag is read before it is raised: only then does the member hold an earlier choice
        // and not a default. "on" then "on" passes, "on" then "off" is refused.
        if (*flag && *member != on) return refused(std::string(name) + " was given two different values");
        *member = on;
        *flag = true;
        return taken();
    }
    if (argument == "--dev-car-split") {
        const std::optional<std::size_t> word = wordValue(cursor, kOnOff);
        if (!word) return refused("the value of --dev-car-split is on or off");
        // No override flag and no comparison here, so the last word given stays.
        options.devCarSplit = *word == 0;
        return taken();
    }
    if (argument == "--dev-stencil-ref") {
        // The position is stored as the value: auto is 0, off is 1 and on is 2. A new word belongs
        // at the end, or the stored numbers shift.
        static constexpr std::string_view kStencil[] = {"auto", "off", "on"};
        const std::optional<std::size_t> word = wordValue(cursor, kStencil);
        if (!word) return refused("the value of --dev-stencil-ref is auto, off or on");
        options.devStencilRef = static_cast<std::uint8_t>(*word);
        return taken();
    }
    if (argument == "--gpu-validation") {
        // Validation implies --debug, so the player need not give both; --debug-report does the
        // same.
        options.debug = true;
        options.gpuValidation = true;
        return taken();
    }
    if (argument == "--debug-report") {
        options.debug = true;
        options.debugReport = true;
        return taken();
    }
    if (argument == "--anti-aliasing") {
        // The order fixes the stored numbers: taa is 0, dlaa 1 and fsr 2.
        static constexpr std::string_view kKinds[] = {"taa", "dlaa", "fsr"};
        const std::optional<std::size_t> word = wordValue(cursor, kKinds);
        if (!word) return refused("the value of --anti-aliasing is taa, dlaa or fsr");
        const auto kind = static_cast<std::uint8_t>(*word);
        // Without the flag test, a first "--anti-aliasing fsr" would be compared with the member's
        // default and could be refused as a second value.
        if (overrides.antiAliasingKind && options.antiAliasingKind != kind)
            return refused("--anti-aliasing was given two different values");
        options.antiAliasingKind = kind;
        overrides.antiAliasingKind = true;
        return taken();
    }
    return {};
}

} // namespace varnel::host
