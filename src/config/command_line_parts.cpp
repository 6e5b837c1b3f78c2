/*
 * Reads the values of switches and settles pairs of opposite switches for the option groups. The
 * readers return false on a refused value and leave the wording of the error to their caller; all
 * of their plain numbers go through readCount, so its rules on signs, trailing text and overflow
 * hold for sizes, presses and tick lists as well. The switch helpers return the error text
 * themselves, empty when there is no conflict.
 */
#include "config/command_line_parts.hpp"

#include "config/settings_table.hpp"

#include <cerrno>
#include <cstdlib>

namespace varnel::host {

// Marked as taken, so that the parse reports the missing value instead of offering the switch to
// the next group.
OptionStep needsValue(const ArgumentCursor& cursor) {
    return {true, "the argument " + std::string(cursor.current) + " needs a value"};
}

core::Outcome<ParsedCommandLine> parseFailure(std::string message) {
    return core::Outcome<ParsedCommandLine>::failure(std::move(message));
}

// ---- value readers ----------------------------------------------------------

bool readCount(std::string_view text, std::uint64_t& count) {
    // Empty text has to be refused here: strtoull would convert nothing, stop at the end of the
    // text and pass the end test below as zero.
    if (text.empty() || text.front() == '-') return false;
    // The C conversion skips leading blanks and then takes a sign: a '-'
    // there would wrap round to a huge count.
    const std::size_t firstSign = text.find_first_not_of(" \t\n\v\f\r");
    if (firstSign != std::string_view::npos && text[firstSign] == '-') return false;
    // strtoull needs a terminating null, which a view into a longer text, such as one piece of a
    // tick list, does not have.
    const std::string copy(text);
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const unsigned long long value = std::strtoull(copy.c_str(), &end, 10);
    // The whole text must be the number: 12x stops at the x and is refused.
    if (end != copy.c_str() + copy.size()) return false;
    // Too large for 64 bits: refused, never folded into the largest value.
    if (errno == ERANGE) return false;
    count = value;
    return true;
}

bool readSize(std::string_view text, std::uint32_t& width, std::uint32_t& height) {
    // Splits at the first x: 640x448 gives 640 and 448, while 640x448x2 fails because the height
    // would be read from 448x2.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    std::uint64_t w = 0;
    std::uint64_t h = 0;
    if (!readCount(text.substr(0, x), w) || !readCount(text.substr(x + 1), h)) return false;
    // Tested while still 64 bits wide; after the casts a huge number could have wrapped into the
    // range.
    if (w < 1 || w > 16384 || h < 1 || h > 16384) return false;
    width = static_cast<std::uint32_t>(w);
    height = static_cast<std::uint32_t>(h);
    return true;
}

bool readRate(std::string_view text, RateMode& mode, std::uint32_t& rate) { return parseRate(text, mode, rate); }

// Reads NAME@TICK: confirm@120 appends button 1 with tick 120. The button number is the name's
// place in kPressButtonNames, and the cross-checks compare it with PressButton, so the two orders
// must agree.
bool readPress(std::string_view text, std::vector<Press>& presses) {
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) return false;
    const std::string_view name = text.substr(0, at);
    for (std::size_t button = 0; button < kPressButtonNames.size(); ++button) {
        if (kPressButtonNames[button] != name) continue;
        std::uint64_t tick = 0;
        if (!readCount(text.substr(at + 1), tick)) return false;
        presses.push_back({static_cast<std::uint8_t>(button), tick});
        return true;
    }
    return false;
}

// Appends as it reads: 10,x returns false with 10 already in the list. Empty text is accepted and
// adds nothing.
bool readTickList(std::string_view text, std::vector<std::uint64_t>& ticks) {
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::uint64_t tick = 0;
        if (!readCount(text.substr(0, comma), tick)) return false;
        ticks.push_back(tick);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1); // a trailing comma leaves nothing and ends the list
    }
    return true;
}

// Reads TICK:PICTURES with an optional :PAGES, so 300:2 means tick 300, 2 pictures and 0 pages.
// The result is built in a local and copied last, which leaves the caller's value alone on a
// refusal.
bool readTickPictures(std::string_view text, SettingsMenuAt& at) {
    const std::size_t first = text.find(':');
    if (first == std::string_view::npos) return false;
    const std::string_view rest = text.substr(first + 1);
    const std::size_t second = rest.find(':');
    SettingsMenuAt read;
    std::uint64_t pages = 0;
    if (!readCount(text.substr(0, first), read.tick)) return false;
    if (!readCount(rest.substr(0, second), read.pictures) || read.pictures < 1) return false;
    if (second != std::string_view::npos && (!readCount(rest.substr(second + 1), pages) || pages > 8)) return false;
    read.pages = static_cast<std::uint32_t>(pages);
    at = read;
    return true;
}

// ---- two-way switches -------------------------------------------------------

std::string setSwitch(SwitchState& state, bool value, std::string_view first, std::string_view second) {
    // Giving the same side twice is accepted; only the opposite side after it is a conflict, and
    // then the first value stays.
    if (state.has_value() && *state != value)
        return std::string(first) + " and " + std::string(second) + " were both given";
    state = value;
    return {};
}

OptionStep matchSwitch(std::string_view argument, std::string_view first, std::string_view second, bool& member,
                       bool& overrideFlag) {
    if (argument != first && argument != second) return {};
    const bool value = argument == first;
    // The member has a value before any switch is seen, so overrideFlag tells whether it came from
    // an earlier argument and can conflict.
    if (overrideFlag && member != value)
        return {true, std::string(first) + " and " + std::string(second) + " were both given"};
    member = value;
    overrideFlag = true;
    return {true, {}};
}

} // namespace varnel::host
