#pragma once
// A race's set-up starts here, from the run's options: what the options say
// of the pads' vibration and of reproducing the run, the race start words
// the command line asks for, and the openers. Each race opener makes the
// race's set-up its own way (the command line's race, a race whose start
// words a caller holds, an attract-mode demo, a race the menus chose: words
// of race_start_words.hpp or replay_set_up.hpp into the set-up of
// race_set_up.hpp) and ends in the one race load (race_load.hpp). The flow's
// opener gives the windowed game its data with no race.

#include "config/race_options.hpp"
#include "core/clock.hpp"
#include "core/outcome.hpp"
#include "host/race/demo_races.hpp"
#include "host/race/race_stage.hpp"
#include "load/cinematic_music.hpp"
#include "load/run_assembly.hpp"
#include "load/screens_assets.hpp"
#include "replay/race_start.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace varnel::host {

// The refusal of every opener when no disc is known.
inline constexpr const char* kNoDiscText =
    "no disc: give --disc <CHD or folder> or set VARNEL_DISC_CHD or VARNEL_DISC_FOLDER";

// The pads vibrate only in a run played by hand with rumble on.
std::uint8_t handPlayedVibration(const RaceOptions& options);
// A run nobody plays (--headless, --deterministic, --hidden, --expect or
// --fast-forward): its race swap keeps to what can be reproduced.
bool reproducibleRun(const RaceOptions& options);

// The race start words --mode, --reverse, --time-of-day and --laps ask for,
// or none when none of them is given.
std::optional<RaceStart> commandLineRaceWords(const RaceOptions& options);

// The race of --race: the replay file's, or the one the race switches make,
// or the designed default race, for the file's ticks or 3,600; with the
// --race-press ticks.
core::Outcome<PreparedRace> loadCommandLineRace(const RaceOptions& options, const std::string& disc,
                                                const core::Clock& clock, const std::function<void(float)>& progress);
// A race whose start words the caller holds, for 3,600 ticks with the
// default controllers.
core::Outcome<PreparedRace> loadPreparedRun(const RaceStart& start, const RaceOptions& options, const std::string& disc,
                                            const core::Clock& clock);
// An attract-mode demo from its eleven words, its three volume steps and
// both pads' vibration off; a demo whose class word is 1 loads without the
// cars' sound.
core::Outcome<PreparedRace> loadDemoRace(const RaceOptions& options, const std::string& disc, const core::Clock& clock,
                                         const std::array<std::uint32_t, 11>& demo,
                                         const std::array<std::uint8_t, 3>& volumes);
// A race the menus chose, with the player's saved controls block (or none:
// the default controllers) and the vibration switch.
core::Outcome<PreparedRace> loadPlayerRace(const RaceStart& start, std::uint8_t vibration, const RaceOptions& options,
                                           const std::string& disc, const core::Clock& clock,
                                           const std::vector<std::uint8_t>* block);

// The windowed game's data at its start, with no race: the screens, the
// default race's HUD art, the first demo and the rotation it came from, and
// the cinematic's music with its mixer when the disc has it. Move-only.
struct FlowData {
    std::uint32_t libraryRandom = 0;
    assets::RaceHud hud;
    std::int64_t menusLoadTime = 0; // nanoseconds
    DemoRaceSpec firstDemo{};
    DemoChooser demoRotation;
    std::uint8_t demoChosen = 1;
    load::ScreensData screens;
    std::unique_ptr<audio::TickMixer> musicMixer;
    std::unique_ptr<CinematicMusic> music;
};

core::Outcome<FlowData> loadFlow(const RaceOptions& options, const std::string& disc, const core::Clock& clock,
                                 const std::function<void(float)>& progress);
// The flow's data from the menus' assembly: the rotation seeded (409, used
// up so the first choice shuffles), the first demo chosen, the music's mixer
// made when the assembly has the cinematic's music.
FlowData flowDataFrom(load::AssembledScreens assembled, std::uint32_t libraryRandom);

} // namespace varnel::host
