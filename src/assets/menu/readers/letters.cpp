#include "assets/menu/readers/letters.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/file_view.hpp"
#include "assets/game/game_files.hpp"

#include <string>

namespace varnel::assets {
namespace {

// The squeeze lies this many bytes below the release's base address.
constexpr std::uint32_t kSqueezeBelowBase = 29276;
constexpr std::uint32_t kLetterSetStride = 380;
constexpr std::uint32_t kExtraBelowAdvances = 128;
// Letter entry i fills set kLetterSetOf[i]; sets 1 and 4 have advances only.
constexpr std::uint32_t kLetterSetOf[kLetterEntries] = {0, 2, 3};

MenuMesh meshOf(const StripMesh& strips) {
    MenuMesh mesh;
    mesh.stripCount = static_cast<std::uint32_t>(strips.strips.size());
    for (const std::vector<MeshVertex>& s : strips.strips)
        for (std::size_t k = 2; k < s.size(); ++k) mesh.triangles.push_back({s[k - 2], s[k - 1], s[k]});
    return mesh;
}

std::uint32_t squeezeAddress(const ReleaseRow& row) { return row.gp - kSqueezeBelowBase; }

} // namespace

core::Outcome<MenuMeshPack> readMeshPack(std::span<const std::uint8_t> bytes) {
    using Result = core::Outcome<MenuMeshPack>;
    auto count = packCount(bytes);
    if (!count.ok) return Result::wrap("the mesh pack", count);
    MenuMeshPack pack;
    for (std::uint32_t i = 0; i < count.value; ++i) {
        const std::string name = "mesh " + std::to_string(i);
        auto section = packSection(bytes, i);
        if (!section.ok) return Result::wrap(name, section);
        auto mesh = readStripMesh(section.value);
        if (!mesh.ok) return Result::wrap(name, mesh);
        pack.meshes.push_back(meshOf(mesh.value));
    }
    return pack;
}

core::Outcome<MenuMeshPack> parseLetterPack(std::span<const std::uint8_t> bytes) {
    using Result = core::Outcome<MenuMeshPack>;
    auto pack = readMeshPack(bytes);
    if (!pack.ok) return Result::wrap("the letter pack", pack);
    if (pack.value.meshes.size() != kLetterMeshes)
        return Result::failure("the letter pack holds " + std::to_string(pack.value.meshes.size()) + " meshes, not " +
                               std::to_string(kLetterMeshes));
    return pack;
}

core::Outcome<LetterTables> readLetterTables(const GameFiles& game, const ExecutableImage& image) {
    using Result = core::Outcome<LetterTables>;
    const ReleaseRow& row = *game.release;
    if (row.letterEntryCount != kLetterEntries)
        return Result::failure("the release names " + std::to_string(row.letterEntryCount) +
                               " letter entries, the loader stores " + std::to_string(kLetterEntries));
    ExeCursor cursor(image);
    LetterTables tables;
    for (std::uint32_t k = 0; k < tables.sets.size(); ++k) {
        const std::uint32_t base = row.letterAdvanceTables + kLetterSetStride * k;
        for (std::uint32_t j = 0; j < 95; ++j) tables.sets[k].advances[j] = cursor.readFloat(base + 4 * j);
        tables.sets[k].extra = cursor.readFloat(base - kExtraBelowAdvances);
    }
    tables.squeeze = cursor.readFloat(squeezeAddress(row));
    if (auto read = cursor.outcome(); !read.ok) return Result::wrap("the letters' tables", read);
    for (std::uint32_t i = 0; i < kLetterEntries; ++i) {
        const std::uint32_t entry = row.letterFirstEntry + i;
        const std::string context = "entry " + std::to_string(entry);
        auto bytes = game.archive->readUnpacked(entry);
        if (!bytes.ok) return Result::wrap(context, bytes);
        auto pack = parseLetterPack(bytes.value);
        if (!pack.ok) return Result::wrap(context, pack);
        LetterSet& set = tables.sets[kLetterSetOf[i]];
        set.entry = entry;
        set.meshes = std::move(pack.value.meshes);
    }
    return tables;
}

core::Outcome<ModelsSqueeze> readModelsSqueeze(const GameFiles& game, const ExecutableImage& image) {
    using Result = core::Outcome<ModelsSqueeze>;
    const ReleaseRow& row = *game.release;
    ExeCursor cursor(image);
    ModelsSqueeze out;
    out.squeeze = cursor.readFloat(squeezeAddress(row));
    if (auto read = cursor.outcome(); !read.ok) return Result::wrap("the models' squeeze", read);
    out.entry = row.modelsSqueezeEntry;
    const std::string context = "entry " + std::to_string(out.entry);
    auto bytes = game.archive->readUnpacked(out.entry);
    if (!bytes.ok) return Result::wrap(context, bytes);
    auto pack = readMeshPack(bytes.value);
    if (!pack.ok) return Result::wrap(context, pack);
    out.meshes = std::move(pack.value.meshes);
    return out;
}

} // namespace varnel::assets
