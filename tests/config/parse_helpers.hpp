#pragma once
// Runs the command-line parser over a list of argument texts.

#include "config/command_line.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace varnel::test {

inline core::Outcome<host::ParsedCommandLine> parseArgs(const std::vector<std::string>& texts) {
    std::vector<std::string_view> arguments(texts.begin(), texts.end());
    return host::parseCommandLine(arguments);
}

} // namespace varnel::test
