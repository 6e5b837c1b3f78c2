/*
 * Turns a scene's course, cars, prop parts and scenery into the rows of the ray-tracing table.
 * rtGeometryTable gathers draws into groups by mesh and hands them to TableBuild::addRow, which
 * filters them by draw state, shares one geometry list between rows with equal ranges, and appends
 * the row's materials. A key leads to a position in rows, and the row leads to its list and its
 * first material, so these arrays grow in step. Space for the lists must be reserved before the
 * first addRow.
 */
#include "render/rtdata/geometry_table.hpp"

#include <algorithm>
#include <span>
#include <tuple>

namespace varnel::render {

namespace {

// A mesh index and its draws, as a row takes them.
struct GeometryGroup {
    std::uint32_t mesh = 0;
    // Borrowed from the scene; addRow reads through it without a null check.
    const std::vector<PassDraw>* draws = nullptr;
};

// Orders lists by content, not by address, so a lookup with a local list finds an equal stored
// one. The opaque flag takes part: equal ranges that differ in it need separate lists.
struct ListLess {
    bool operator()(const std::vector<RtGeometry>* a, const std::vector<RtGeometry>* b) const {
        return std::lexicographical_compare(
            a->begin(), a->end(), b->begin(), b->end(), [](const RtGeometry& x, const RtGeometry& y) {
                return std::tie(x.mesh, x.firstIndex, x.indexCount, x.vertexCount, x.opaque) <
                       std::tie(y.mesh, y.firstIndex, y.indexCount, y.vertexCount, y.opaque);
            });
    }
};

class TableBuild {
public:
    explicit TableBuild(const Scene& scene) : scene_(scene) {}

    // Adds one row from the draws that pass the filters. takeBlended decides whether blended draws
    // are kept.
    void addRow(std::uint64_t key, std::span<const GeometryGroup> groups, bool takeBlended) {
        std::vector<RtGeometry> list;
        std::vector<RtMaterialRow> rowMaterials;
        for (const GeometryGroup& group : groups) {
            if (group.mesh >= scene_.meshes.size()) continue;
            const auto vertexCount = static_cast<std::uint32_t>(scene_.meshes[group.mesh].vertices.size());
            for (const PassDraw& draw : *group.draws) {
                // Fewer than three indices make no triangle.
                if (draw.indexCount < 3 || draw.windowGlass != 0) continue;
                if (draw.drawState >= scene_.drawStates.size()) continue;
                const DrawState& state = scene_.drawStates[draw.drawState];
                if (state.billboard != 0) continue;
                if (state.blend != 0 && !takeBlended) continue;
                // Just an alpha-tested draw without blending is traced with the test; with both
                // alphaTest and blend set, the range counts as opaque.
                const bool opaque = !(state.alphaTest != 0 && state.blend == 0);
                list.push_back({group.mesh, draw.firstIndex, draw.indexCount, vertexCount,
                                static_cast<std::uint8_t>(opaque ? 1 : 0)});
                // Pushed together with the list entry, so range k of the row's list belongs to
                // material firstMaterial + k.
                rowMaterials.push_back({group.mesh, draw.firstIndex, draw.drawState, draw.tableColourType});
            }
        }
        // A key whose draws were all filtered out gets no row, and find then returns nothing.
        if (list.empty()) return;
        std::uint32_t listIndex = 0;
        // Draw states are not compared, so two rows can share a list and still keep materials of
        // their own.
        const auto found = lists_.find(&list);
        if (found != lists_.end()) {
            listIndex = found->second;
        } else {
            listIndex = static_cast<std::uint32_t>(table.geometries.size());
            table.geometries.push_back(std::move(list));
            // The key must be the stored list's address, as the local list ends with this call.
            lists_.emplace(&table.geometries.back(), listIndex);
        }
        table.rowOfKey.emplace(key, static_cast<std::uint32_t>(table.rows.size()));
        // The material count is read before the row's materials are appended, which makes it the
        // index of the first one.
        table.rows.push_back({listIndex, static_cast<std::uint32_t>(table.materials.size())});
        table.materials.insert(table.materials.end(), rowMaterials.begin(), rowMaterials.end());
    }

    RtGeometryTable table;

private:
    const Scene& scene_;
    // Keys point into table.geometries; reserved up front so that they stay put.
    std::map<const std::vector<RtGeometry>*, std::uint32_t, ListLess> lists_;
};

// Upper bound of the rows (hence of the distinct lists) the scene can add.
std::size_t rowBound(const Scene& scene, std::uint32_t levels) {
    // The 1 is the course's row. An estimate that is too high costs a little memory, while one too
    // low would let the vector move its lists.
    std::size_t rows = 1 + scene.propParts.size();
    // Two car sets with 3 levels count 2 x 3 x 11 = 66 rows.
    rows += scene.carSets.size() * levels * 11;
    for (const SceneryType& type : scene.sceneryTypes) rows += type.draws.size();
    return rows;
}

} // namespace

std::optional<std::uint32_t> RtGeometryTable::find(std::uint8_t kind, std::uint16_t object, std::uint16_t part,
                                                   std::uint8_t level) const {
    const auto found = rowOfKey.find(rtRowKey(kind, object, part, level));
    if (found == rowOfKey.end()) return std::nullopt;
    return found->second;
}

RtGeometryTable rtGeometryTable(const Scene& scene, std::int32_t carLevels) {
    // Keeps the level index j within 0 to 4: a request of 0 becomes 1, and 9 becomes 5.
    const auto levels = static_cast<std::uint32_t>(std::clamp(carLevels, 1, 5));
    TableBuild build(scene);
    build.table.geometries.reserve(rowBound(scene, levels));

    // The course: every block's two passes; its blended draws are not traced.
    std::vector<GeometryGroup> groups;
    for (const auto& passes : scene.blockPasses)
        for (const CoursePass& pass : passes) groups.push_back({pass.mesh, &pass.draws});
    build.addRow(rtRowKey(0, 0, 0, 0), groups, false);

    // The race cars, their draws sorted into 11 transform slots.
    std::uint64_t carInstances = 0;
    for (std::size_t i = 0; i < scene.carSets.size(); ++i) {
        std::uint64_t most = 0;
        for (std::uint32_t j = 0; j < levels; ++j) {
            std::array<std::vector<GeometryGroup>, 11> slots;
            for (const CarDraw& draw : scene.carSets[i].levels[j]) {
                if (draw.flag != 0 || draw.drawMode == 2 || draw.drawMode == 3) continue;
                // Kinds other than 1, 2 and 3 share slot 0. Kind 2 with index 3 lands in slot 8,
                // kind 3 with index 1 in slot 10, the last.
                std::uint32_t slot = 0;
                if (draw.transformKind == 1)
                    slot = 1 + draw.transformIndex;
                else if (draw.transformKind == 2)
                    slot = 5 + draw.transformIndex;
                else if (draw.transformKind == 3)
                    slot = 9 + draw.transformIndex;
                if (slot >= slots.size()) continue; // a transform index past its kind's slots
                slots[slot].push_back({draw.pass.mesh, &draw.pass.draws});
            }
            // Counts slots that received a draw, even if addRow then filters them all out, so the
            // result is an upper bound.
            std::uint64_t used = 0;
            for (std::uint16_t slot = 0; slot < slots.size(); ++slot) {
                if (slots[slot].empty()) continue;
                ++used;
                build.addRow(rtRowKey(1, static_cast<std::uint16_t>(i), slot, static_cast<std::uint8_t>(j)),
                             slots[slot], true);
            }
            // The capacity takes a car's fullest level, not the sum: levels using 11, 9 and 5
            // slots count as 11.
            most = std::max(most, used);
        }
        carInstances += most;
    }

    // The prop parts.
    for (std::size_t i = 0; i < scene.propParts.size(); ++i) {
        const GeometryGroup group{scene.propParts[i].mesh, &scene.propParts[i].draws};
        build.addRow(rtRowKey(2, static_cast<std::uint16_t>(i), 0, 0), {&group, 1}, true);
    }

    // The scenery types' parts.
    bool anyScenery = false;
    // The loop index goes into the key, so types that are not present leave gaps in the keys
    // rather than shifting later ones.
    for (std::size_t i = 0; i < scene.sceneryTypes.size() && i < kSceneryTypes; ++i) {
        const SceneryType& type = scene.sceneryTypes[i];
        if (!type.present) continue;
        anyScenery = true;
        for (std::size_t j = 0; j < type.draws.size(); ++j) {
            const GeometryGroup group{type.draws[j].pass.mesh, &type.draws[j].pass.draws};
            build.addRow(rtRowKey(3, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(j), 0), {&group, 1},
                         true);
        }
    }

    // The last term follows the present flags, not the rows added: a present type whose draws were
    // all filtered out still selects 321.
    build.table.instanceCapacity =
        static_cast<std::uint32_t>(scene.propPlacements.size() + carInstances + (anyScenery ? 321 : 1));
    // A member is not moved implicitly on return; without std::move the whole table would be
    // copied.
    return std::move(build.table);
}

} // namespace varnel::render
