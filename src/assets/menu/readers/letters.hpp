#pragma once
// The menus' 3D letters and round models: mesh packs of triangle strips
// turned into triangle lists, the letter sets' advance tables and the
// squeeze that scales the models.

#include "assets/game/executable.hpp"
#include "assets/model/strip_mesh.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::assets {

class GameFiles;

struct MenuMesh {
    std::uint32_t stripCount = 0;
    // A strip of n vertices gives (k - 2, k - 1, k) for k = 2 .. n - 1, no alternation.
    std::vector<std::array<MeshVertex, 3>> triangles;
};

struct MenuMeshPack {
    std::vector<MenuMesh> meshes; // one per section
};

inline constexpr std::uint32_t kLetterMeshes = 94;
inline constexpr std::uint32_t kLetterEntries = 3;

struct LetterSet {
    std::uint32_t entry = 0; // 0 for a set without meshes
    std::vector<MenuMesh> meshes;
    std::array<float, 95> advances{};
    float extra = 0;
};

struct LetterTables {
    std::array<LetterSet, 5> sets;
    float squeeze = 0;
};

struct ModelsSqueeze {
    std::uint32_t entry = 0;
    float squeeze = 0;
    std::vector<MenuMesh> meshes;
};

core::Outcome<MenuMeshPack> readMeshPack(std::span<const std::uint8_t> bytes);
core::Outcome<MenuMeshPack> parseLetterPack(std::span<const std::uint8_t> bytes);
core::Outcome<LetterTables> readLetterTables(const GameFiles& game, const ExecutableImage& image);
core::Outcome<ModelsSqueeze> readModelsSqueeze(const GameFiles& game, const ExecutableImage& image);

} // namespace varnel::assets
