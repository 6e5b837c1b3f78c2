#pragma once
// The command-line parser's own pieces: the cursor over the arguments, the
// working state, the value readers and the two-way switches. The option
// groups and the cross-checks that use them have headers of their own.

#include "config/command_line.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::host {

struct ArgumentCursor {
    std::span<const std::string_view> arguments;
    std::size_t count = 0;
    std::size_t index = 0;
    std::string_view current;
    bool hasNext = false;
    std::string_view next;
};

struct OptionStep {
    bool taken = false;
    std::string error; // empty when taken without complaint
};

// A two-way switch pair: unset until either switch is given.
using SwitchState = std::optional<bool>;

struct ParseState {
    RaceOptions options;
    SettingOverrides overrides;
    bool taaGiven = false;
    bool race = false;
    bool sizeGiven = false;
    SwitchState fullscreenSwitch;
    SwitchState vrrSwitch;
    SwitchState soundSwitch;
    SwitchState rumbleSwitch;
    SwitchState rearMirrorSwitch;
    SwitchState extraChaseCameraSwitch;
};

inline constexpr std::array<std::string_view, 8> kJumpNames{"standings", "duel",    "duel-fifth", "duel-lost",
                                                            "eat-it",    "trial99", "turntable",  "turntable-engine"};
inline constexpr std::array<std::string_view, 11> kPressButtonNames{
    "start", "confirm", "back", "escape", "up", "down", "left", "right", "square", "view", "circle"};

OptionStep needsValue(const ArgumentCursor& cursor);
core::Outcome<ParsedCommandLine> parseFailure(std::string message);

// The value readers: false on a refused value.
bool readCount(std::string_view text, std::uint64_t& count);
bool readSize(std::string_view text, std::uint32_t& width, std::uint32_t& height);
bool readRate(std::string_view text, RateMode& mode, std::uint32_t& rate);
bool readPress(std::string_view text, std::vector<Press>& presses);
bool readTickList(std::string_view text, std::vector<std::uint64_t>& ticks);
bool readTickPictures(std::string_view text, SettingsMenuAt& at);

std::string setSwitch(SwitchState& state, bool value, std::string_view first, std::string_view second);
OptionStep matchSwitch(std::string_view argument, std::string_view first, std::string_view second, bool& member,
                       bool& overrideFlag);

} // namespace varnel::host
