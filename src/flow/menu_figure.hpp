#pragma once
// The menus' figure: the posed silhouette some menu screens show behind
// their text. `loadMenuFigure` reads the figure pack from the archive,
// rearranges it for the figure's pose (its parts with triangle lists made
// from their strips, five pose tracks, the camera track) and works out the
// five figure sets' views and sheet words from set-up floats of the
// executable. The record and its pose are the menu layer's
// (render/menu/menu_figure.hpp).

#include "assets/game/executable.hpp"
#include "assets/model/character_pack.hpp"
#include "core/outcome.hpp"
#include "render/menu/menu_figure.hpp"

#include <memory>

namespace varnel::assets {
class GameFiles;
struct ReleaseRow;
} // namespace varnel::assets

namespace varnel::host {

// The figure from a read pack; the pack's tracks move into it.
core::Outcome<std::unique_ptr<MenuFigure>> makeMenuFigure(assets::FigurePack pack, const assets::ExecutableImage& image,
                                                          const assets::ReleaseRow& row);
core::Outcome<std::unique_ptr<MenuFigure>> loadMenuFigure(const assets::GameFiles& game,
                                                          const assets::ExecutableImage& image);

} // namespace varnel::host
