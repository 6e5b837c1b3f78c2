#pragma once
// A run's data assembled from one opened disc game, step by step, timed on
// the caller's clock and with progress: the race's simulation data, view
// data, renderer's course assets, HUD art and sound, and when asked the
// screens' assets and the cinematic's music. Beside it the cars' sound
// step and the choice of the race's library random word.

#include "assets/course/course_view.hpp"
#include "assets/hud/race_hud.hpp"
#include "audio/sound_loading.hpp"
#include "audio/sound_samples.hpp"
#include "core/clock.hpp"
#include "core/outcome.hpp"
#include "load/cars_sound.hpp"
#include "load/disc_game.hpp"
#include "load/line_up.hpp"
#include "load/load_times.hpp"
#include "load/race_data.hpp"
#include "load/screens_assets.hpp"
#include "replay/race_start.hpp"
#include "sim/sound/sound_tables.hpp"
#include "sim/state/race_records.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace varnel::load {

struct AssembleOptions {
    bool screens = false;                // the screens' assets into the result
    bool soundAssets = false;            // the race's sound samples; the screens' step then loads the cinematic's music
    bool carSound = false;               // the cars' sound records and the sound tables into the race data
    std::function<void(float)> progress; // the fraction done; may be empty
};

// Move-only.
struct AssembledRace {
    AssembledRace() = default;
    AssembledRace(AssembledRace&&) = default;
    AssembledRace& operator=(AssembledRace&&) = default;
    AssembledRace(const AssembledRace&) = delete;
    AssembledRace& operator=(const AssembledRace&) = delete;

    std::unique_ptr<sim::SimData> sim;
    sim::ViewData view{};
    LineUp lineUp{};
    assets::CourseView course;
    assets::RaceHud hud;
    audio::SoundSamples samples;
    std::optional<ScreensData> screens;
    std::optional<CinematicMusicData> cinematicMusic;
    host::LoadTimes times{};
};

// Move-only.
struct AssembledScreens {
    AssembledScreens() = default;
    AssembledScreens(AssembledScreens&&) = default;
    AssembledScreens& operator=(AssembledScreens&&) = default;
    AssembledScreens(const AssembledScreens&) = delete;
    AssembledScreens& operator=(const AssembledScreens&) = delete;

    ScreensData screens;
    std::optional<CinematicMusicData> cinematicMusic;
    assets::RaceHud hud; // the default race's
    std::int64_t loadNanoseconds = 0;
};

// The reading steps of an assembly, one call each. `DiscSteps` reads the
// disc; a test gives steps of its own.
class AssemblySteps {
public:
    virtual ~AssemblySteps() = default;
    virtual core::Outcome<std::unique_ptr<DiscGame>> open(const std::filesystem::path& disc) = 0;
    virtual core::Outcome<RaceLoad> raceData(DiscGame& game, const host::RaceStart& words) = 0;
    virtual core::Outcome<sim::SoundTables> carSound(DiscGame& game, const host::RaceStart& words,
                                                     const LineUp& lineUp) = 0;
    virtual core::Outcome<sim::ViewData> viewData(DiscGame& game, const host::RaceStart& words) = 0;
    virtual core::Outcome<assets::CourseView> rendererAssets(DiscGame& game, const host::RaceStart& words,
                                                             const LineUp& lineUp, int threads) = 0;
    virtual core::Outcome<assets::RaceHud> hudArt(DiscGame& game, const host::RaceStart& words, int kind) = 0;
    virtual core::Outcome<audio::SoundSamples> soundSamples(DiscGame& game, const audio::SoundBankList& banks) = 0;
    virtual core::Outcome<core::Done> screens(DiscGame& game, const sim::SoundTables& sound, bool music,
                                              std::optional<ScreensData>& screens,
                                              std::optional<CinematicMusicData>& cinematicMusic) = 0;
};

class DiscSteps final : public AssemblySteps {
public:
    core::Outcome<std::unique_ptr<DiscGame>> open(const std::filesystem::path& disc) override;
    core::Outcome<RaceLoad> raceData(DiscGame& game, const host::RaceStart& words) override;
    core::Outcome<sim::SoundTables> carSound(DiscGame& game, const host::RaceStart& words,
                                             const LineUp& lineUp) override;
    core::Outcome<sim::ViewData> viewData(DiscGame& game, const host::RaceStart& words) override;
    core::Outcome<assets::CourseView> rendererAssets(DiscGame& game, const host::RaceStart& words, const LineUp& lineUp,
                                                     int threads) override;
    core::Outcome<assets::RaceHud> hudArt(DiscGame& game, const host::RaceStart& words, int kind) override;
    core::Outcome<audio::SoundSamples> soundSamples(DiscGame& game, const audio::SoundBankList& banks) override;
    core::Outcome<core::Done> screens(DiscGame& game, const sim::SoundTables& sound, bool music,
                                      std::optional<ScreensData>& screens,
                                      std::optional<CinematicMusicData>& cinematicMusic) override;
};

// Everything one race needs, read from the disc: the disc, the race data,
// the cars' sound, the view data, the renderer's assets, the HUD's art, the
// sound samples and the screens, each timed into `times`. A failure names
// its step ("the disc: ", "the loader: ", "the view's data: ", "the
// renderer's assets: ", "the HUD's art: ", "the sound: ", or the cars'
// sound's and the screens' own texts) and is always plain (kind 0).
core::Outcome<AssembledRace> assembleRace(const std::filesystem::path& disc, const host::RaceStart& words, int hudKind,
                                          int threads, const core::Clock& clock, AssembleOptions options);
core::Outcome<AssembledRace> assembleRaceWith(AssemblySteps& steps, const std::filesystem::path& disc,
                                              const host::RaceStart& words, int hudKind, int threads,
                                              const core::Clock& clock, AssembleOptions options);

// What the windowed flow needs before any race: the screens' assets, the
// cinematic's music and the default race's HUD art.
core::Outcome<AssembledScreens> assembleMenus(const std::filesystem::path& disc, const host::RaceStart& words,
                                              std::uint32_t hudKind, const core::Clock& clock, bool music);
core::Outcome<AssembledScreens> assembleMenusWith(AssemblySteps& steps, const std::filesystem::path& disc,
                                                  const host::RaceStart& words, std::uint32_t hudKind,
                                                  const core::Clock& clock, bool music);

// The sound tables' query of a race: its mode, course sub, ramp word, the
// seed word (the first frame word less 119, or less 68 in the attract-mode
// demo, mode 8), the cars' sound records, difficulty and group.
sim::RaceSoundRequest soundTablesQuery(const host::RaceStart& words, const CarsSoundRecords& cars);

// The cars' sound records and the race's sound tables. Failures: the
// records' own text, or "the sound tables: " and the cause.
core::Outcome<sim::SoundTables> assembleCarSound(const DiscGame& game, const host::RaceStart& words,
                                                 const LineUp& lineUp);

// The library random word a race starts with: the word the sound tables
// carry when a fresh race (not a replay) read its tables; otherwise the
// race start's own.
std::uint32_t raceLibraryRandom(const host::RaceStart& words, bool replaying, bool fresh,
                                const sim::SoundTables& sound);

} // namespace varnel::load
