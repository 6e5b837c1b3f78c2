/*
 * Builds one heap-held bundle of everything the overlay draws with, or returns the first failure.
 * `loadOverlayAssets` opens the game and parses its boot executable, then hands both to
 * `makeOverlayArt`, which reads the rest, makes the art set over the bundle's own members and
 * fills the page last.
 */
#include "flow/overlay_assets.hpp"

#include "assets/game/open_game.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace varnel::host {

std::unique_ptr<MenuArtSet> makeArtSet(const assets::MenuPictures& pictures, MenuTables* tables) {
    return std::make_unique<MenuArtSet>(&pictures, tables);
}

OverlayPage makeOverlayPage(const MenuArtSet& art, const assets::InformationLineGlyphs& glyphs,
                            const assets::HintStripSprites& hintSprites) {
    OverlayPage page;
    const std::vector<ArtFont>& fonts = art.art().fonts;
    // Stops at the shorter of the two lists: with 9 fonts, cells 0 to 8 are copied and 9 to 11
    // keep their zeros.
    for (std::size_t k = 0; k < kOverlayCells && k < fonts.size(); ++k) page.cells[k] = fonts[k].advances;
    page.glyphs = glyphs;
    page.hintSprites = hintSprites;
    return page;
}

OverlayLoad loadOverlayAssets(const std::filesystem::path& disc, int threads, std::stop_token stop) {
    auto game = assets::openGame(disc, {});
    if (!game.ok) return OverlayLoad::wrap("the settings menu's disc", game);
    auto boot = assets::readGameFile(*game.value->files, game.value->release->bootFile);
    if (!boot.ok) return OverlayLoad::wrap("the settings menu's executable", boot);
    auto exe = assets::parseExecutable(std::move(boot.value));
    if (!exe.ok) return OverlayLoad::wrap("the settings menu's executable", exe);
    return makeOverlayArt(std::move(game.value), std::move(exe.value), threads, std::move(stop));
}

OverlayLoad makeOverlayArt(std::unique_ptr<assets::GameFiles> game, assets::ExecutableImage exe, int threads,
                           std::stop_token stop) {
    auto o = std::make_unique<OverlayArt>();
    // Both parameters are moved from here on, so the readers below must go through `o`; `row` is
    // reached through the game it now owns.
    o->exe = std::move(exe);
    o->game = std::move(game);
    const assets::ReleaseRow& row = *o->game->release;

    // The clamp comes before the unsigned cast: a count of -1 becomes 1 instead of 4294967295.
    auto pictures =
        assets::readMenuPictures(*o->game, o->exe, static_cast<std::uint32_t>(std::max(threads, 1)), std::move(stop));
    if (!pictures.ok) return OverlayLoad::wrap("the settings menu's pictures", pictures);
    o->pictures = std::move(pictures.value);

    auto tables = MenuTables::make(o->exe, row);
    if (!tables.ok) return OverlayLoad::passOn(tables);
    o->tables = std::move(tables.value);

    auto glyphs = assets::readInformationLineGlyphs(o->exe);
    if (!glyphs.ok) return OverlayLoad::passOn(glyphs);
    auto hints = assets::readHintStripSprites(o->exe);
    if (!hints.ok) return OverlayLoad::passOn(hints);

    // The set borrows the bundle's pictures and tables. Returning moves only the pointer to the
    // bundle, not the bundle itself, so those addresses stay good.
    o->art = makeArtSet(o->pictures, o->tables.get());
    o->art->selectPictures(std::vector<std::int32_t>(kOverlayPictureKeys.begin(), kOverlayPictureKeys.end()),
                           kOverlayPictureKey);
    o->page = makeOverlayPage(*o->art, glyphs.value, hints.value);
    return OverlayLoad(std::move(o));
}

} // namespace varnel::host
