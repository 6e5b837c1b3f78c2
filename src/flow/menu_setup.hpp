#pragma once
// The menus' load: the game opened from the disc, the boot executable, the
// menus' pictures, tables and text bank and the optional pieces read in one
// fixed order (`loadMenuAssets`), then the career file, the record the menus
// start from and the new record's defaults (`loadMenusCareer`). Only the
// disc, the executable, the pictures and the tables fail the assets; an
// optional piece that does not read is one "menus: no ..." line on standard
// error, and the menus go on without it.

#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/menu/readers/course_card_loads.hpp"
#include "assets/menu/readers/lattice.hpp"
#include "assets/menu/readers/letters.hpp"
#include "assets/menu/readers/menu_pictures.hpp"
#include "assets/menu/readers/menu_tables.hpp"
#include "assets/menu/readers/mode_band.hpp"
#include "assets/menu/readers/opening.hpp"
#include "assets/menu/readers/turntable_switches.hpp"
#include "career/career_file.hpp"
#include "career/career_record.hpp"
#include "config/race_options.hpp"
#include "core/outcome.hpp"
#include "flow/menu_figure.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "host/menu_tables/menu_text_bank.hpp"
#include "render/menu/menu_art_set.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace varnel::host {

// The dot lattice's drawing values: 23 floats, colour 125 of the colour
// table (0 when the table holds 125 colours or fewer) and a flag.
struct LatticeWords {
    std::array<float, 23> values{};
    std::uint32_t colour = 0;
    bool flag = false;
};
core::Outcome<LatticeWords> readLatticeWords(const assets::ExecutableImage& image,
                                             const std::vector<std::uint32_t>& colours);

struct MenuAssets {
    std::string discPath;
    std::unique_ptr<assets::GameFiles> game;
    assets::ExecutableImage exe;
    assets::MenuPictures pictures; // with the sheets the load appends
    std::unique_ptr<MenuTables> tables;
    std::unique_ptr<MenuTextBank> textBank; // null without the information line
    std::unique_ptr<assets::ModePicturePack> modePack;
    std::unique_ptr<assets::EndingPages> endingPages;
    std::unique_ptr<MenuArtSet> art;                  // the menus' art set
    std::unique_ptr<MenuArtSet> pauseArt;             // the race's pause's
    std::unique_ptr<assets::CourseCards> courseCards; // null without the cards' view
    std::unique_ptr<assets::TurntableCounts> turntableCounts;
    std::unique_ptr<MenuFigure> figure; // null without the silhouette
    // Where the lattice's and the opening's sheets start; -1 without them.
    std::int32_t latticeSheet = -1;
    std::int32_t openingSheet = -1;
};

// The ending's pages, the staff roll's fonts 18, 19, 21 and 22, the
// picture run and the grid, appended to the sheets in that order; the art
// set (when made) takes the pages' title, the fonts and the run.
void loadEndingArt(MenuAssets& assets);

// `threads` is the picture replay's (0 is 1); the stop token reaches only the replay.
core::Outcome<std::unique_ptr<MenuAssets>> loadMenuAssets(const std::string& discPath, std::uint32_t threads,
                                                          std::stop_token stop);
// The load's steps after the executable, over a game already opened.
core::Outcome<std::unique_ptr<MenuAssets>> makeMenuAssets(const std::string& discPath,
                                                          std::unique_ptr<assets::GameFiles> game,
                                                          assets::ExecutableImage exe, std::uint32_t threads,
                                                          std::stop_token stop);

struct MenuSetup {
    std::unique_ptr<MenuAssets> assets;
    career::CareerRecord record{};
    std::unique_ptr<career::SaveStore> store; // null when the run keeps no career
    std::string careerText;                   // where `record` came from
    bool recordFromSave = false;
    ~MenuSetup(); // the text, then the store, then the assets
};

// Runs nobody plays keep the career in memory: the store becomes a card in
// memory holding what the run's career file held (empty without one), so a
// save in the run changes no file.
void keepCareerInMemory(MenuSetup& setup);

// The first used slot of the store, loaded.
struct UsedEntry {
    bool found = false;
    std::uint32_t slot = 0;
    career::CareerRecord record{};
    std::string text;        // why the first used slot did not load, or why the file cannot be read; empty otherwise
    bool unreadable = false; // the file cannot be read (every slot answers 2)
};
UsedEntry firstUsedEntry(career::SaveStore& store);

// The new record's defaults for the three difficulties, from the game's new-record routine.
core::Outcome<career::RecordDefaults> makeRecordDefaults(const assets::ExecutableImage& image,
                                                         const assets::ReleaseRow& row);
// Shared read-only; with a `--save` record, that record three times at difficulties 0, 1 and 2.
std::shared_ptr<const career::RecordDefaults> shareRecordDefaults(const career::RecordDefaults& defaults,
                                                                  const career::CareerRecord* record);

// The whole load: assets, career, record and defaults. Writes the new-record
// routine's shape line when the release row knows no digest of it.
core::Outcome<std::unique_ptr<MenuSetup>> loadMenusCareer(const RaceOptions& options, const std::string& discPath,
                                                          const std::string& careerPath, std::stop_token stop);
// The career part alone, over assets already loaded.
core::Outcome<std::unique_ptr<MenuSetup>> setUpCareer(std::unique_ptr<MenuAssets> assets, const RaceOptions& options,
                                                      const std::string& careerPath);

} // namespace varnel::host
