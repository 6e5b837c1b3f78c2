/*
 * Turns the argument list into run options in one pass, then checks the result as a whole. A
 * leading disc name has to be taken out with takeChdArgument first, because parseCommandLine would
 * store it as a replay name. Each argument is offered to the option groups, which write into a
 * shared ParseState; what no group takes is either the replay file or an error. The first error
 * ends the parse, and the cross-checks see the state after the last argument.
 */
#include "config/command_line.hpp"

#include "config/command_line_parts.hpp"
#include "config/cross_checks.hpp"
#include "config/option_groups.hpp"
#include "core/files.hpp"
#include "core/text.hpp"
#include "host/race_modes/race_modes.hpp"

namespace varnel::host {

std::string takeChdArgument(std::vector<std::string_view>& arguments) {
    if (arguments.empty()) return {};
    const std::string lowered = core::lowerAscii(arguments.front());
    if (lowered.size() <= 3 || !lowered.ends_with(".chd")) return {};
    // Copied into an owning string before the erase, which shifts the remaining views down so that
    // the parse starts at the argument after the disc.
    std::string chd(arguments.front());
    arguments.erase(arguments.begin());
    return chd;
}

std::string raceModeList() {
    std::string text;
    for (const RaceModeRow& row : raceModeTable()) {
        if (!text.empty()) text += ", ";
        text += row.name;
    }
    return text;
}

std::string jumpList(std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < kJumpNames.size(); ++i) {
        if (i > 0) text += separator;
        text += kJumpNames[i];
    }
    return text;
}

// ---- the parse --------------------------------------------------------------

namespace {

// A lone argument that is not a replay but a disc the player meant to start
// with: what it is and the way to give it.
std::string discTakenForReplay(std::string_view argument) {
    const std::string name = core::shownText(argument, std::string::npos);
    std::error_code ec;
    // With the error code passed in, a path that does not exist gives false instead of throwing,
    // and the argument can still be taken as a replay.
    if (std::filesystem::is_directory(core::pathFromUtf8(argument), ec))
        return name +
               " is a folder, not a replay: a folder of the game's files is the disc, named with --disc (varnel "
               "--disc " +
               name + ")";
    const std::string lowered = core::lowerAscii(argument);
    // More than four characters, so that a stem is left for the suggested commands: GAME.ISO gives
    // the stem GAME, while a bare .iso falls through.
    if (lowered.size() > 4 && lowered.ends_with(".iso")) {
        const std::string stem = name.substr(0, name.size() - 4);
        return name + " is an ISO image, which Varnel does not read: make a CHD of it (chdman createcd -i " + name +
               " -o " + stem + ".chd, then varnel " + stem +
               ".chd) or copy the disc's files into a folder (varnel "
               "--disc FOLDER)";
    }
    return {};
}

OptionStep parseArgument(ArgumentCursor& cursor, ParseState& state) {
    using Group = OptionStep (*)(ArgumentCursor&, ParseState&);
    static constexpr Group groups[] = {parseRaceModeOption, parseRunOption,   parseWindowOption,
                                       parsePlayerOption,   parseMenusOption, parseGraphicsOption};
    for (const Group group : groups) {
        // A refused value also counts as taken, so its error stops the search and no later group
        // sees the argument.
        OptionStep step = group(cursor, state);
        if (step.taken) return step;
    }
    return {};
}

} // namespace

core::Outcome<ParsedCommandLine> parseCommandLine(const std::vector<std::string_view>& arguments) {
    ParseState state;
    ArgumentCursor cursor;
    cursor.arguments = arguments;
    cursor.count = arguments.size();
    // The loop counts with the cursor's own index, so a group that advances it past a value keeps
    // that value from being read as an argument.
    for (cursor.index = 0; cursor.index < cursor.count; ++cursor.index) {
        cursor.current = arguments[cursor.index];
        cursor.hasNext = cursor.index + 1 < cursor.count;
        // After the last argument next is empty too; hasNext tells that apart from an empty value
        // that was really given.
        cursor.next = cursor.hasNext ? arguments[cursor.index + 1] : std::string_view{};
        const std::string_view argument = cursor.current;
        OptionStep step = parseArgument(cursor, state);
        if (step.taken) {
            if (!step.error.empty()) return parseFailure(std::move(step.error));
            continue;
        }
        // A second lone argument is refused because replayFile is already filled. A name with a
        // single leading dash passes as a replay.
        if (argument.empty() || (argument.size() > 1 && argument.starts_with("--")) ||
            !state.options.replayFile.empty())
            return parseFailure("unknown argument " + core::shownText(argument) + " (varnel --help lists the options)");
        if (std::string disc = discTakenForReplay(argument); !disc.empty()) return parseFailure(std::move(disc));
        state.options.replayFile.assign(argument);
    }
    if (std::string message = runCrossChecks(state); !message.empty()) return parseFailure(std::move(message));
    // The override flags are filled at the end of runCrossChecks, so the result can be built only
    // after it has passed.
    return ParsedCommandLine{std::move(state.options), state.overrides};
}

} // namespace varnel::host
