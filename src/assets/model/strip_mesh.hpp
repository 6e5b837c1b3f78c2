#pragma once
// Strip meshes: the game's small flat-geometry format, triangle strips of
// 16-bit vertices with a colour index and no texture or draw state. The mesh
// font's glyphs, the HUD's needle and the menus' meshes are strip meshes.

#include "core/outcome.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::assets {

struct MeshVertex {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    std::uint16_t colourIndex = 0;
    friend bool operator==(const MeshVertex&, const MeshVertex&) = default;
};

struct StripMesh {
    std::vector<std::vector<MeshVertex>> strips; // in file order
    friend bool operator==(const StripMesh&, const StripMesh&) = default;
};

// A u16 strip count (at least 1), two bytes not read, then each strip as a u32
// vertex count and its 8-byte vertices. Bytes behind the last strip are not read.
core::Outcome<StripMesh> readStripMesh(std::span<const std::uint8_t> bytes);

} // namespace varnel::assets
