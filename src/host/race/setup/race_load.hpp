#pragma once
// The race's data from its set-up (the third step of a race's set-up, the
// load every opener of race_openers.hpp ends in): the set-up adjusted for the
// race's kind, the HUD chosen, the race assembled from the disc
// (load/run_assembly.hpp), the volume steps checked, the scene drawer built,
// the material table read when asked, the race session opened
// (session_opening.hpp) and the mixer given its sound banks.

#include "config/race_options.hpp"
#include "core/clock.hpp"
#include "core/outcome.hpp"
#include "host/race/race_stage.hpp"
#include "host/race/setup/race_set_up.hpp"
#include "render/settings/settings.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace varnel::host {

// The kinds of race load: 0 the command-line, shot and player races; 1 the
// rotating attract-mode demo; 2 a demo started by entry and variant (no
// cars' sound).
enum class RaceKind : std::uint8_t { played = 0, demo = 1, chosenDemo = 2 };

// A progress callback for one stage of a load: x becomes from + (to - from) x
// of the parent's bar. An empty parent gives an empty callback.
std::function<void(float)> progressPart(std::function<void(float)> parent, float from, float to);

// The renderer's settings a race's drawer starts with: the --size output,
// the TAA choice, camera jitter over eight phases, the five graphics
// toggles and the whole screen filled.
render::Settings raceRenderSettings(const RaceOptions& options);

// The race of `setUp` from the disc at `disc`, timed on `clock`; progress
// runs to 0.96 through the assembly and ends at 1.0. Failures name their
// step ("the HUD's kind: ", the assembly's prefixes, the volume steps', "the
// scene: ", the material table's, the session's) and leave nothing made.
core::Outcome<PreparedRace> prepareRace(RaceSetUp setUp, const RaceOptions& options, const std::string& disc,
                                        const core::Clock& clock, RaceKind kind,
                                        const std::function<void(float)>& progress);

} // namespace varnel::host
