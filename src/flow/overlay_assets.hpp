#pragma once
// The settings overlay's art: what the program's own settings menu draws
// with of the game's menu art (the menus' sprite cells, the information
// line's glyphs and the hint strip's button signs), read from the disc and
// the executable in one go on the overlay's background read. Unlike the
// menus' own load every piece is required: the first that does not read
// fails the whole load, and what was made so far is freed.

#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/menu/readers/menu_pictures.hpp"
#include "core/outcome.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "render/menu/menu_art_set.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>

namespace varnel::host {

// The picture sets the overlay's art set selects, once, under key 1 (no
// release constants: no window, no requests).
inline constexpr std::array<std::int32_t, 16> kOverlayPictureKeys = {515, 760, 761, 525, 757, 758, 759, 799,
                                                                     800, 801, 802, 803, 804, 805, 806, 807};
inline constexpr std::uint64_t kOverlayPictureKey = 1;
inline constexpr std::size_t kOverlayCells = 12;

// What the settings page painter reads.
struct OverlayPage {
    // The advance bytes of the art set's resolved fonts 0 to 11; zero past the table's end.
    std::array<std::array<std::uint8_t, 96>, kOverlayCells> cells{};
    assets::InformationLineGlyphs glyphs;
    assets::HintStripSprites hintSprites;
};

// Freed from the page back to the game: the art set goes before the
// pictures and tables it borrows.
struct OverlayArt {
    std::unique_ptr<assets::GameFiles> game;
    assets::ExecutableImage exe;
    assets::MenuPictures pictures; // the sheets the overlay's recorder uploads
    std::unique_ptr<MenuTables> tables;
    std::unique_ptr<MenuArtSet> art; // over `pictures` and `tables`
    OverlayPage page;
};

// A new art set over loaded pictures and tables (both borrowed), as the
// menus' load and the overlay's make theirs.
std::unique_ptr<MenuArtSet> makeArtSet(const assets::MenuPictures& pictures, MenuTables* tables);

OverlayPage makeOverlayPage(const MenuArtSet& art, const assets::InformationLineGlyphs& glyphs,
                            const assets::HintStripSprites& hintSprites);

using OverlayLoad = core::Outcome<std::unique_ptr<OverlayArt>>;

// The overlay's background read: the game at `disc`, its boot executable,
// then makeOverlayArt. `threads` is the picture replay's (below 1 is 1);
// the stop token reaches only the replay.
OverlayLoad loadOverlayAssets(const std::filesystem::path& disc, int threads, std::stop_token stop);
// The read's steps after the executable, over a game already opened.
OverlayLoad makeOverlayArt(std::unique_ptr<assets::GameFiles> game, assets::ExecutableImage exe, int threads,
                           std::stop_token stop);

} // namespace varnel::host
