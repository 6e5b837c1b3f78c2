#pragma once
// The ray-tracing geometry table of one scene: which mesh ranges make each
// bottom-level structure, which rows (one per traceable object) use which
// structure, the draw state of each range of a row, and how many top-level
// instances the scene can need. Built once per load; never changed after.

#include "render/scene/scene.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace varnel::render {

// One triangle range of a bottom-level structure.
struct RtGeometry {
    std::uint32_t mesh = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t vertexCount = 0; // the mesh's whole vertex count
    std::uint8_t opaque = 0;       // traced without an alpha test
    std::array<std::uint8_t, 3> spare{};
    friend bool operator==(const RtGeometry&, const RtGeometry&) = default;
};

// One range of a row, for shading.
struct RtMaterialRow {
    std::uint32_t mesh = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t drawState = 0;
    std::uint8_t tableColourType = 0;
    friend bool operator==(const RtMaterialRow&, const RtMaterialRow&) = default;
};

struct RtGeometryRow {
    std::uint32_t geometryList = 0;  // index into geometries
    std::uint32_t firstMaterial = 0; // the row's ranges follow in its list's order
    friend bool operator==(const RtGeometryRow&, const RtGeometryRow&) = default;
};

// What a row stands for: the top byte of its key.
enum class RtRowKind : std::uint8_t { Course = 0, Car = 1, PropPart = 2, SceneryPart = 3 };

// kind in bits 56-63, level 48-55, object 32-47, part 0-15.
constexpr std::uint64_t rtRowKey(std::uint8_t kind, std::uint16_t object, std::uint16_t part, std::uint8_t level) {
    return std::uint64_t{kind} << 56 | std::uint64_t{level} << 48 | std::uint64_t{object} << 32 | part;
}

struct RtGeometryTable {
    std::vector<std::vector<RtGeometry>> geometries; // one list per distinct bottom-level structure
    std::vector<RtGeometryRow> rows;                 // in the order rows were added
    std::vector<RtMaterialRow> materials;            // appended row by row
    std::uint32_t instanceCapacity = 0;              // the most top-level instances the scene can use
    std::map<std::uint64_t, std::uint32_t> rowOfKey;

    // The row of the key, or nothing.
    std::optional<std::uint32_t> find(std::uint8_t kind, std::uint16_t object, std::uint16_t part,
                                      std::uint8_t level) const;
};

// The table of the scene with `carLevels` of each car's levels of detail
// (clamped to 1 to 5). The course's row, when it has one, is row 0.
RtGeometryTable rtGeometryTable(const Scene& scene, std::int32_t carLevels);

} // namespace varnel::render
