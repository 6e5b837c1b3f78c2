#pragma once
// The six groups of switches, tried in order for each argument. A group
// answers untaken for an argument that is none of its switches.

#include "config/command_line_parts.hpp"

namespace varnel::host {

OptionStep parseRaceModeOption(ArgumentCursor& cursor, ParseState& state);
OptionStep parseRunOption(ArgumentCursor& cursor, ParseState& state);
OptionStep parseWindowOption(ArgumentCursor& cursor, ParseState& state);
OptionStep parsePlayerOption(ArgumentCursor& cursor, ParseState& state);
OptionStep parseMenusOption(ArgumentCursor& cursor, ParseState& state);
OptionStep parseGraphicsOption(ArgumentCursor& cursor, ParseState& state);

} // namespace varnel::host
