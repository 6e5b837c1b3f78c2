#pragma once
// The program's arguments turned into run options: switches recognised by
// exact comparison in six groups, then cross-checks that refuse runs that
// make no sense. Every refusal is one line for the user.

#include "config/race_options.hpp"
#include "core/outcome.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace varnel::host {

struct ParsedCommandLine {
    RaceOptions options;
    SettingOverrides overrides;
};

// Takes a first argument that ends in ".chd" (any letter case) out of the
// list and returns it as typed; otherwise returns empty and leaves the list.
std::string takeChdArgument(std::vector<std::string_view>& arguments);

core::Outcome<ParsedCommandLine> parseCommandLine(const std::vector<std::string_view>& arguments);

// The race mode names joined with ", ".
std::string raceModeList();
// The jump names of the menus, in index order, joined with the separator.
std::string jumpList(std::string_view separator);

} // namespace varnel::host
