#pragma once
// The checks that run after the last argument: they refuse switches that
// belong to another kind of run, and fill what follows from the kind of run.

#include "config/command_line_parts.hpp"

#include <string>

namespace varnel::host {

// The cross-checks, in the order the parser runs them; an empty text passes.
std::string checkMenusOptions(ParseState& state, bool race);
std::string checkFlowRun(ParseState& state, bool race, bool menusShot);
std::string checkFlowRecording(ParseState& state, bool menusShot);
std::string checkRaceModeOptions(ParseState& state, bool race);
std::string checkDeterministicRun(ParseState& state);
std::string checkWindowedRun(ParseState& state);
std::string checkDeviceOptions(ParseState& state);
std::string checkHeadlessOptions(ParseState& state);
// The whole chain and the derived members; the first message ends it.
std::string runCrossChecks(ParseState& state);

} // namespace varnel::host
