/*
 * Reads two tables of offsets and checks them before anything is built from them. readPropsTable
 * splits the props file into texture chains and the part set behind them. readPropPlacements
 * follows a course group's pointer in the executable to a list of record numbers and collects the
 * records these name. Both stop at the first bad value and return no partial result.
 */
#include "assets/course/props_table.hpp"

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"

#include <cmath>
#include <string>

namespace varnel::assets {

using core::Outcome;

Outcome<PropsTable> readPropsTable(const FileView& view) {
    FileView copy = view.fresh();
    const std::uint64_t n = copy.readUnsigned(0, 4);
    if (copy.failed()) return failCourseProps<PropsTable>(copy.error);
    // Zero must be refused because the last entry is used below; the upper bound limits the
    // allocation.
    if (n == 0 || n > 64) return failCourseProps<PropsTable>("a table of " + std::to_string(n) + " entries");
    std::vector<std::uint64_t> offsets(n);
    for (std::uint64_t i = 0; i < n; ++i) offsets[i] = copy.readPointer(4 + 4 * i, 0);
    if (copy.failed()) return failCourseProps<PropsTable>(copy.error);
    // Strict order keeps the lengths below from wrapping and each chain from being empty.
    for (std::uint64_t i = 0; i + 1 < n; ++i) {
        if (offsets[i] >= offsets[i + 1]) {
            return failCourseProps<PropsTable>("the table's entries are not in ascending order");
        }
    }
    PropsTable table;
    // A chain ends where the next entry starts, and the last entry is the part set. Offsets 112,
    // 500 and 900 give chains of 388 and 400 bytes and a set at 900.
    for (std::uint64_t i = 0; i + 1 < n; ++i) table.chains.push_back({offsets[i], offsets[i + 1] - offsets[i]});
    auto set = readPartSet(view, offsets[n - 1]);
    if (!set.ok) return failCourseProps<PropsTable>(set.error);
    table.parts = std::move(set.value.parts);
    return table;
}

Outcome<std::vector<PropPlacement>> readPropPlacements(const ExecutableImage& image, const ReleaseRow& row,
                                                       std::uint32_t group) {
    using Placements = std::vector<PropPlacement>;
    if (group >= row.propPlacementGroups) {
        return failPropPlacements<Placements>("course group " + std::to_string(group) + ", and the table holds " +
                                              std::to_string(row.propPlacementGroups));
    }
    ExeCursor cursor(image);
    auto cursorFailure = [&] { return failPropPlacements<Placements>(cursor.outcome().error); };
    std::uint32_t at = cursor.readUnsigned(row.propPlacementLists + 4 * group, 4);
    if (cursor.failed) return cursorFailure();
    // Read as signed so that the end mark 0xFFFF becomes -1.
    auto number = static_cast<std::int16_t>(cursor.readUnsigned(at, 2));
    if (cursor.failed) return cursorFailure();
    Placements placements;
    for (;;) {
        if (number == -1) return placements;
        // The end mark is tested first, so a list of exactly 512 records passes and a 513th number
        // fails.
        if (number < 0 || placements.size() == kMaxPropPlacements) {
            return failPropPlacements<Placements>("the list of group " + std::to_string(group) +
                                                  " does not end with -1 within 512 records");
        }
        // The list holds numbers, not addresses: with records of 20 bytes, number 5 starts 100
        // bytes in.
        const std::uint32_t record =
            row.propPlacementRecords + static_cast<std::uint32_t>(number) * row.propPlacementRecordSize;
        PropPlacement placement;
        placement.kind = cursor.readUnsigned(record, 4);
        placement.angle = cursor.readFloat(record + 4);
        placement.x = cursor.readFloat(record + 8);
        placement.y = cursor.readFloat(record + 12);
        placement.z = cursor.readFloat(record + 16);
        // One check covers all five reads, so the cursor's failed flag has to stay set once a read
        // goes wrong.
        if (cursor.failed) return cursorFailure();
        for (float value : {placement.angle, placement.x, placement.y, placement.z}) {
            if (!std::isfinite(value)) {
                return failPropPlacements<Placements>("record " + std::to_string(number) +
                                                      " holds a float that is not finite");
            }
        }
        placements.push_back(placement);
        at += 2;
        number = static_cast<std::int16_t>(cursor.readUnsigned(at, 2));
        if (cursor.failed) return cursorFailure();
    }
}

} // namespace varnel::assets
