#pragma once
// What the windowed flow's screens need before any race: the logo, the
// title, the loading screen, the demo selector with the demo groups' and
// the music player's preview races' car counts, and on request the
// cinematic's music.

#include "audio/sound_samples.hpp"
#include "audio/tick_mixer.hpp"
#include "core/outcome.hpp"
#include "load/class_table.hpp"
#include "load/disc_game.hpp"
#include "load/entry_reads.hpp"
#include "load/game_operations.hpp"
#include "sim/sound/sound_tables.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace varnel::load {

// The cinematic's music: the music streams alone, no sound banks, and the
// stream's level from the sound options.
struct CinematicMusicData {
    audio::SoundSamples samples;
    audio::MusicSettings level;
};

// Move-only.
struct ScreensData {
    ScreensData() = default;
    ScreensData(ScreensData&&) = default;
    ScreensData& operator=(ScreensData&&) = default;
    ScreensData(const ScreensData&) = delete;
    ScreensData& operator=(const ScreensData&) = delete;

    LogoData logo;
    TitleData title;
    LoadingScreenData loadingScreen;
    std::array<std::uint32_t, 24> demoSelector{}; // eight groups of three words
    std::array<std::int32_t, 8> demoCarCounts{};  // groups 0 to 6, each 10 or 12; the eighth 0
    std::array<std::int32_t, 8> previewCarCounts{};
};

// The seven groups' car counts; the eighth stays 0.
using GroupCarCounts = std::array<std::int32_t, 8>;
// Which archive entry holds the class table a query chooses, if any.
using ClassTableLookup = std::function<core::Outcome<std::optional<std::uint32_t>>(const ClassTableQuery&)>;

// The car count of each demo group's race. The demo's loading waits were
// measured for 10 and 12 cars, so any other count, a group without a class
// table or a table that does not read fails, naming the group.
core::Outcome<GroupCarCounts> chooseDemo(const DiscGame& game);
// The car count of each group's music player preview race; 0 where the
// group has none or its table does not read.
core::Outcome<GroupCarCounts> musicPreview(const DiscGame& game);
// The same over a class table lookup and an entry reader of their own.
core::Outcome<GroupCarCounts> chooseDemoFrom(const ClassTableLookup& lookup, const EntryReader& reader);
core::Outcome<GroupCarCounts> musicPreviewFrom(const ClassTableLookup& lookup, const EntryReader& reader);

// Fills `screens` step by step (a failure after the loading screen leaves
// what was written so far) and, when the music is asked for, `music`; with
// the music not asked for `music` is left as it was and the sound tables
// are not read. A volume setting beyond the volume table throws SimFault.
core::Outcome<core::Done> assembleScreens(DiscGame& game, const sim::SoundTables& sound, bool wantMusic,
                                          std::optional<ScreensData>& screens,
                                          std::optional<CinematicMusicData>& music);

} // namespace varnel::load
