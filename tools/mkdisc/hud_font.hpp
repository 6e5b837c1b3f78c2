#pragma once
// The race HUD's lettering drawn from an outline font file: the text fonts'
// pages, the digit sheets of the HUD's sprites and the mesh font's glyphs,
// written over what the synthetic HUD put there (after it); on a disc with
// the cinematic, its cards' words; and on a disc with the menus, the main
// menu's lettering (menu_lettering.hpp).

#include "support/synthetic_disc.hpp"

#include <filesystem>

namespace varnel::mkdisc {

void addHudLettering(varnel::test::SyntheticDisc& disc, const std::filesystem::path& fontFile);

} // namespace varnel::mkdisc
