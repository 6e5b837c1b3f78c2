#pragma once
// The menus' platform: the floor tiles under the VS car page's cars, the
// glowing platforms under seated cars and the floor grid beneath them.
// Loaded from the archive and the executable on a car set's build task;
// every picture its draws are refilled from the frame's commands.

#include "assets/course/menu_scene_assets.hpp"
#include "assets/gs/mip_texture.hpp"
#include "assets/model/strip_mesh.hpp"
#include "core/outcome.hpp"
#include "host/menu_scene/scene_draws.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::assets {
class GameFiles;
struct ExecutableImage;
} // namespace varnel::assets

namespace varnel::ui::menu::kit {
struct CallTrace;
}

namespace varnel::host::live {

inline constexpr std::uint32_t kPlatformHeightAddress = 0x333548;
// The glow's picture: base block 0x1A80, 256 texels wide, 4-bit indices, 256 x 256, palette at 0x1ED0.
inline constexpr std::uint64_t kPlatformGlowTex0 = 0x2003DA0621411A80ull;
inline constexpr std::uint32_t kPlatformGlowSize = 64;
inline constexpr std::uint32_t kFloorGridColour = 117;

// One list of width x height RGBA words, or none when the glow did not load.
using PlatformGlow = assets::MipTexture;

struct MenuPlatform {
    std::array<assets::StripMesh, 2> tileMeshes;
    std::vector<std::uint32_t> colours; // indexed by the strip vertices' colour index
    assets::FloorGeometry platformMesh; // the triangles of both tile meshes
    assets::FloorGeometry floorGrid;    // 8 x 8 floor tiles
    float tileOffset = 0.0f;            // added to every tile draw's first coordinate
    PlatformGlow glow;
    float height = 0.0f;
};

core::Outcome<MenuPlatform> loadMenuPlatform(assets::GameFiles& game, const assets::ExecutableImage& image,
                                             std::vector<std::uint32_t> colours);
core::Outcome<PlatformGlow> loadPlatformGlow(assets::GameFiles& game);
void buildPlatformMesh(MenuPlatform& platform);
assets::FloorGeometry buildFloorGrid(const MenuPlatform& platform);

// Clears and refills the platforms, the tiles and the car light entries;
// the car light entries get `carLights`.
void addPlatformDraws(const MenuPlatform& platform, const LightSet& carLights, const ui::menu::kit::CallTrace& trace,
                      MenuSceneDraws& draws);

} // namespace varnel::host::live
