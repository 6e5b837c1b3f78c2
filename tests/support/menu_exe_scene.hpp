#pragma once
// The synthetic executable's words for the menus' 3D scene: the scene's
// constants (six light sets' inputs, the engines' and awards' scales, the
// turntable's paint parameter), the platform's height, the VS car page's
// camera rows and the car page's camera and turntable floats; and the
// platform's archive entries (the block pack of two floor tile meshes and
// the glow's upload chain). All of our own invention.

#include "support/synthetic_disc.hpp"

namespace varnel::test::menu {

void addSyntheticSceneExe(SyntheticDisc& disc);
// The block pack at the release row's block pack entry and the glow's chain
// at its glow entry: a 4-bit 256 x 256 picture at the blocks the glow's TEX0
// names, its 64 x 64 corner a soft round glow, with its 16-colour palette.
void addSyntheticMenuPlatform(SyntheticDisc& disc);

} // namespace varnel::test::menu
