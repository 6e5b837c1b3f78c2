#pragma once
// The synthetic executable's words for the menus' 3D scene: the scene's
// constants (six light sets' inputs, the engines' and awards' scales, the
// turntable's paint parameter), the platform's height, the VS car page's
// camera rows and the car page's camera and turntable floats; and the
// platform's archive entries (the block pack of two floor tile meshes and
// the glow's upload chain); the models and pictures the menus' car sets
// read. All of our own invention.

#include "support/synthetic_disc.hpp"

#include <cstdint>
#include <vector>

namespace varnel::test::menu {

void addSyntheticSceneExe(SyntheticDisc& disc);
// The block pack at the release row's block pack entry and the glow's chain
// at its glow entry: a 4-bit 256 x 256 picture at the blocks the glow's TEX0
// names, its 64 x 64 corner a soft round glow, with its 16-colour palette.
void addSyntheticMenuPlatform(SyntheticDisc& disc);
// The models and pictures of the menus' car sets: the cars', engines' and
// awards' reflection maps (a sky over a dark ground) and the turntable's
// sweep picture (bands of light), every menu engine (an engine block with
// its head, sump and timing cover, in a colour of its own), every turntable
// engine's model family (the same engine) and awards 0 to 16 (the results'
// banners, 0 and 3 to 9, each a ring of panels round the results' camera;
// the rest a cup on a stem and a plinth). Refuses an entry another builder
// already set.
void addSyntheticMenuModels(SyntheticDisc& disc);
inline constexpr std::uint32_t kSyntheticAwards = 17; // awards 0 to 16 lie below the course maps' entries
// A menu engine's file: the family header, the part set and an empty chain.
std::vector<std::uint8_t> menuEngineFile(std::uint32_t engine);

} // namespace varnel::test::menu
