/*
 * Decodes the camera, draw, light, fog and reflection data of a course from raw bytes into the
 * simulation's structures. Most of it comes from the executable image through a cursor that lives
 * within one call: a function does a run of reads, then tests the cursor's failed flag before it
 * returns a result. The light file is instead read straight from a byte span, so its offsets are
 * checked by hand before use. lightFileTable yields the archive entry whose unpacked bytes
 * readLightFile expects, and checkModeThreeRows works on the finished result of
 * readReflectionModes. Counts, order and end marks are checked here, so that later code can index
 * the tables.
 */
#include "load/view_reads.hpp"

#include "core/bytes.hpp"
#include "core/text.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <string>

namespace varnel::load {
namespace {

using assets::ExeCursor;

// Indices 10 to 17 read these addresses in this order.
constexpr std::array<std::uint32_t, 8> kFlyoverAddresses = {0x333268, 0x33326C, 0x333264, 0x333274,
                                                            0x333258, 0x333254, 0x333278, 0x333248};
// Indices 0 to 9 in this order. The addresses do not climb evenly (index 0 reads 0x332694, index 1
// reads 0x332690 and index 8 goes back to 0x332688), so a base and a stride cannot replace the
// list.
constexpr std::array<std::uint32_t, 10> kLeadingAddresses = {0x332694, 0x332690, 0x332698, 0x33269C, 0x3326A0,
                                                             0x3326A4, 0x3326A8, 0x3326AC, 0x332688, 0x3326B0};

// Turns the cursor's error into a failure of the caller's result type, with an optional prefix
// that names the table being read.
template <class T> core::Outcome<T> cursorFailure(const ExeCursor& cursor, const char* prefix = "") {
    return core::Outcome<T>::failure(std::string(prefix) + cursor.outcome().error);
}

// One row of a direction record: negated, normalised, fourth lane cleared.
void normaliseRow(float* row) {
    const float x = row[0] * -1.0f;
    const float y = row[1] * -1.0f;
    const float z = row[2] * -1.0f;
    // The grouping of the sum is part of the result: float addition is not associative, so another
    // order can change the last bits.
    const float s = (y * y + x * x) + z * z;
    const float l = std::sqrt(s);
    // A row of length zero takes the largest finite float instead of dividing by zero, and its
    // zeros stay zeros. The row (0, 3, 4) has length 5 and factor 0.2, so with the sign change it
    // ends as about (0, -0.6, -0.8).
    const float factor = l > 0.0f ? 1.0f / l : std::bit_cast<float>(0x7F7FFFFFu);
    row[0] = x * factor;
    row[1] = y * factor;
    row[2] = z * factor;
    row[3] = 0.0f;
}

// Reads 16 little-endian floats, 64 bytes from start, without a bounds check. readLightFile has to
// prove first that the record tables hold their count.
sim::LightRecord recordAt(std::span<const std::uint8_t> bytes, std::uint64_t start) {
    sim::LightRecord record{};
    for (std::size_t k = 0; k < 16; ++k) record[k] = core::loadLeF32(bytes.data() + start + 4 * k);
    return record;
}

} // namespace

// Maps a position in CameraConstants to its address in the executable. The fixed order matters
// because other code picks values by index. Any index above 152 falls through to the last address,
// so callers must stay below the constant count.
std::uint32_t cameraConstantAddress(std::size_t index) {
    if (index < 10) return kLeadingAddresses[index];
    if (index < 18) return kFlyoverAddresses[index - 10];
    if (index == 18) return 0x33325C;
    if (index == 19) return 0x333260;
    if (index == 20) return 0x33327C;
    if (index == 21) return 0x333280;
    // Index 22 reads 0x3326B4 and index 67 reads 0x332768. The run goes on at index 69 with
    // 0x33276C, the very next float; index 68 is a lone value from elsewhere that sits between the
    // two.
    if (index < 68) return static_cast<std::uint32_t>(0x3326B4 + 4 * (index - 22));
    if (index == 68) return 0x333B04;
    if (index < 97) return static_cast<std::uint32_t>(0x33276C + 4 * (index - 69));
    if (index < 151) return static_cast<std::uint32_t>(0x332DEC + 4 * (index - 97));
    if (index == 151) return 0x333270;
    if (index == 152) return 0x333B60;
    return 0x332EC4; // 153: the float after index 150's run (place not given)
}

core::Outcome<sim::CameraConstants> readCameraConstants(const assets::ExecutableImage& image) {
    ExeCursor cursor(image);
    sim::CameraConstants constants;
    for (std::size_t i = 0; i < sim::kCameraConstantCount; ++i)
        constants.values[i] = cursor.readFloat(cameraConstantAddress(i));
    // One test after the loop is enough as long as the cursor's flag stays set once a read has
    // failed.
    if (cursor.failed) return cursorFailure<sim::CameraConstants>(cursor);
    return constants;
}

core::Outcome<sim::DrawData> loadDrawData(std::int16_t visibilityWord, std::span<const assets::VisibilityList> lists,
                                          const assets::ExecutableImage& image) {
    using Result = core::Outcome<sim::DrawData>;
    // An empty list is refused on its own because 0 is a multiple of 8. With 16 lists there are
    // two sections; 20 lists would leave half a section and fail.
    if (lists.empty() || lists.size() % 8 != 0)
        return Result::failure(
            core::formatText("draw data: the visibility lists are not whole sections of %d octants", 8));
    sim::DrawData data;
    data.visibilityWord = visibilityWord;
    ExeCursor cursor(image);
    data.scalars[0] = cursor.readFloat(0x332D48);
    data.scalars[1] = cursor.readFloat(0x332D4C);
    data.scalars[3] = cursor.readFloat(0x33268C);
    data.scalars[4] = cursor.readFloat(0x332F50);
    for (std::uint32_t r = 0; r < 6; ++r)
        for (std::uint32_t c = 0; c < 5; ++c) data.tableA[r][c] = cursor.readFloat(0x2F5460 + 20 * r + 4 * c);
    // Rows of table B are 16 bytes apart but only their first three floats are read. Its 18 rows
    // end at 0x2F5760, exactly where table C begins. Table A above is packed, with five floats in
    // each 20-byte row.
    for (std::uint32_t j = 0; j < 18; ++j) {
        for (std::uint32_t k = 0; k < 3; ++k) data.tableB[j][k] = cursor.readFloat(0x2F5640 + 16 * j + 4 * k);
        data.tableC[j] = cursor.readFloat(0x2F5760 + 4 * j);
    }
    if (cursor.failed) return cursorFailure<sim::DrawData>(cursor);
    data.visibility.reserve(lists.size());
    for (const assets::VisibilityList& list : lists)
        data.visibility.push_back(sim::VisibilityList{list.length, list.counts, list.blocks});
    return data;
}

core::Outcome<sim::BillboardWeight> readBillboardWeight(const assets::ExecutableImage& image, std::uint32_t courseKey) {
    ExeCursor cursor(image);
    sim::BillboardWeight weight{};
    weight[0] = cursor.readFloat(0x332D54);
    weight[1] = cursor.readFloat(0x332D58);
    // Only the third weight depends on the course: keys 0, 3 and 6 take 0x332D64, and keys such as
    // 1, 2 or 4 take 0x332D60.
    weight[2] = cursor.readFloat(courseKey % 3 != 0 ? 0x332D60 : 0x332D64);
    if (cursor.failed) return cursorFailure<sim::BillboardWeight>(cursor);
    return weight;
}

core::Outcome<unsigned> lightFileTable(const assets::ReleaseRow& row, const assets::ExecutableImage& image,
                                       std::uint32_t courseKey) {
    using Result = core::Outcome<unsigned>;
    // The table has one byte per key, so a key at or past the count would read a byte that belongs
    // to something else.
    if (courseKey >= row.lightFileKeyCount)
        return Result::failure(core::formatText("the course key %u has no light file (the table holds %u keys)",
                                                courseKey, row.lightFileKeyCount));
    ExeCursor cursor(image);
    const std::uint32_t byte = cursor.readUnsigned(row.lightFileKeyTable + courseKey, 1);
    if (cursor.failed) return cursorFailure<unsigned>(cursor, "the light file's table: ");
    // The byte is an offset from the first light file entry: a byte of 5 selects lightFileEntry +
    // 5.
    return byte + row.lightFileEntry;
}

// Reads the first block of the bundle. The block starts with a record count and nine offsets,
// followed by two tables of 64-byte records, two run-length tables and five station tables. The
// bounds are settled first, then the records are converted, and the run lengths are added up last
// to give the node count that the station tables must cover.
core::Outcome<sim::LightData> readLightFile(std::span<const std::uint8_t> bytes, const assets::ExecutableImage& image,
                                            const assets::ReleaseRow& row) {
    using Result = core::Outcome<sim::LightData>;
    const std::uint64_t size = bytes.size();
    if (size < 8) return Result::failure("the light file is shorter than its bundle's header");
    // Sizes and offsets are held in 64 bits, so a sum or product of 32-bit values from the file
    // cannot wrap and slip past a bounds check.
    const std::uint64_t blockCount = core::loadLe32(bytes.data());
    if (blockCount < 1 || size < 4 + 4 * blockCount) return Result::failure("the light file's bundle has no block");
    const std::uint64_t block = core::loadLe32(bytes.data() + 4);
    // The header takes 40 bytes: 4 for the count and 36 for the nine offsets.
    if (block + 40 > size)
        return Result::failure("the light block's header is outside the file (or the bundle's offset is)");
    const std::uint64_t count = core::loadLe32(bytes.data() + block);
    std::array<std::uint64_t, 10> starts{};
    // The offsets count from the start of the block, not of the file.
    for (std::size_t t = 0; t < 9; ++t) starts[t] = block + core::loadLe32(bytes.data() + block + 4 + 4 * t);
    // The file's end closes the last table, so table t always spans starts[t] to starts[t + 1].
    starts[9] = size;
    for (std::size_t t = 0; t < 9; ++t) {
        if (starts[t + 1] < starts[t] || starts[t + 1] > size)
            return Result::failure("the light file's tables are out of order or outside the file");
    }
    // Passing this also bounds count by the file: each record takes 64 bytes in both tables, so
    // count is at most size / 128 and the reserves below cannot grow past that.
    if (count < 1 || starts[1] < starts[0] + 64 * count || starts[2] < starts[1] + 64 * count)
        return Result::failure("the light file's record tables do not hold its count of records");

    sim::LightData light;
    light.directionMatrices.reserve(count);
    light.secondMatrices.reserve(count);
    for (std::uint64_t r = 0; r < count; ++r) {
        sim::LightRecord direction = recordAt(bytes, starts[0] + 64 * r);
        // Only the first three rows are negated and normalised; the fourth keeps the values from
        // the file.
        for (std::size_t row3 = 0; row3 < 3; ++row3) normaliseRow(direction.data() + 4 * row3);
        // Rows become columns: element 1 moves to 4, and the cleared lanes 3, 7 and 11 move to 12,
        // 13 and 14. The second matrix below is stored as read, without this step.
        sim::LightRecord transposed{};
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 0; j < 4; ++j) transposed[4 * j + i] = direction[4 * i + j];
        light.directionMatrices.push_back(transposed);
        light.secondMatrices.push_back(recordAt(bytes, starts[1] + 64 * r));
    }
    // Copies a table out of the file, so the light data does not depend on the input bytes
    // afterwards.
    const auto table = [&](std::size_t t) {
        return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(starts[t]),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(starts[t + 1]));
    };
    light.runsA = table(2);
    light.runsB = table(3);
    for (std::size_t s = 0; s < 5; ++s) light.stationTables[s] = table(4 + s);

    // Each run is a pair of a record index and a number of nodes. The bytes 0, 10, 1, 5 give
    // record 0 to ten nodes and record 1 to five, a total of 15.
    std::array<std::uint64_t, 2> totals{};
    const std::array<const std::vector<std::uint8_t>*, 2> runs = {&light.runsA, &light.runsB};
    for (std::size_t k = 0; k < 2; ++k) {
        const std::vector<std::uint8_t>& run = *runs[k];
        if (run.size() % 2 != 0) return Result::failure("a run-length table is not whole pairs");
        for (std::size_t p = 0; p < run.size(); p += 2) {
            if (run[p] >= count)
                return Result::failure(core::formatText("a run-length table names record %u of %llu", run[p],
                                                        static_cast<unsigned long long>(count)));
            totals[k] += run[p + 1];
        }
    }
    // Both tables describe the same course, so they have to cover the same number of nodes, and at
    // least one.
    if (totals[0] != totals[1] || totals[0] == 0)
        return Result::failure(core::formatText("the two run-length tables cover %llu and %llu nodes",
                                                static_cast<unsigned long long>(totals[0]),
                                                static_cast<unsigned long long>(totals[1])));
    for (const std::vector<std::uint8_t>& station : light.stationTables) {
        // A byte holds the nibbles of two nodes, and the halving rounds up: 15 nodes need 8 bytes.
        // Longer tables are accepted.
        if (station.size() < (totals[0] + 1) / 2)
            return Result::failure(core::formatText("a station table has fewer nibbles than the %llu nodes",
                                                    static_cast<unsigned long long>(totals[0])));
    }
    light.nodeCount = static_cast<std::uint32_t>(totals[0]);

    ExeCursor cursor(image);
    light.tintScale = cursor.readVec4(row.lightFileTable);
    if (cursor.failed) return cursorFailure<sim::LightData>(cursor, "the tint scale: ");
    return light;
}

namespace {

constexpr std::uint32_t kReturn = 0x03E00008;
constexpr std::uint32_t kZeroResult = 0x0000102D;
constexpr std::uint32_t kLoadResultHigh = 0x2402;
constexpr std::size_t kFogKeyframesAfterSentinel = 32;

// A keyframe has its key at offset 0 and its two vectors at 16 and 32; the bytes from 4 to 15 are
// not read.
sim::FogKeyframe keyframeAt(ExeCursor& cursor, std::uint32_t address) {
    sim::FogKeyframe frame;
    frame.key = static_cast<std::int32_t>(cursor.readUnsigned(address, 4));
    frame.first = cursor.readVec4(address + 16);
    frame.second = cursor.readVec4(address + 32);
    return frame;
}

} // namespace

core::Outcome<sim::FogData> loadFogData(const assets::ExecutableImage& image, const assets::ReleaseRow& row,
                                        std::uint32_t courseKey) {
    using Result = core::Outcome<sim::FogData>;
    if (courseKey >= row.fogCourseMapCount)
        return Result::failure(core::formatText("the course key %u is past the fog's jump table of %u keys", courseKey,
                                                row.fogCourseMapCount));
    ExeCursor cursor(image);
    // The map holds code addresses, not row numbers. The row is recovered by looking at the first
    // two words of the code for this key.
    const std::uint32_t code = cursor.readUnsigned(row.fogCourseMap + 4 * courseKey, 4);
    const std::uint32_t first = cursor.readUnsigned(code, 4);
    const std::uint32_t second = cursor.readUnsigned(code + 4, 4);
    // Tested before the two words are interpreted, so an unreadable address is reported as such
    // and not as code of the wrong form.
    if (cursor.failed) return cursorFailure<sim::FogData>(cursor, "the fog's course map: ");
    const std::string notConstant =
        core::formatText("the fog's course map: the code for key %u is not a constant return", courseKey);
    if (first != kReturn) return Result::failure(std::string(notConstant));
    std::int32_t fogRow = 0;
    if (second != kZeroResult) {
        if ((second >> 16) != kLoadResultHigh) return Result::failure(std::string(notConstant));
        // The low half is a signed 16-bit number: the word 0x24020005 gives row 5, while
        // 0x2402FFFF gives -1 and is refused as a course without fog.
        fogRow = static_cast<std::int16_t>(second & 0xFFFFu);
        if (fogRow < 0)
            return Result::failure(
                core::formatText("the course key %u has no fog row (the original maps it to -1)", courseKey));
    }
    const auto rowIndex = static_cast<std::uint32_t>(fogRow);
    if (rowIndex >= row.fogCount)
        return Result::failure(core::formatText("the fog row %d is past the table's %u rows", fogRow, row.fogCount));

    // The release row's names: fogRowCount is the row stride, fogTable2 the
    // keyframe pointers and fogCount2 the keyframe stride.
    sim::FogData fog;
    const std::uint32_t rowAddress = row.fogTable + rowIndex * row.fogRowCount;
    for (std::uint32_t k = 0; k < 4; ++k) fog.words[k] = cursor.readUnsigned(rowAddress + 12 + 4 * k, 4);
    const std::uint32_t stride = row.fogCount2;
    std::uint32_t at = cursor.readUnsigned(row.fogTable2 + 4 * rowIndex, 4);
    // The record one stride before the table's start is the sentinel and becomes keyframe 0.
    fog.keyframes.push_back(keyframeAt(cursor, at - stride));
    // The first key at or below 0 ends the table and is itself kept. Keys 900 (the sentinel), 500,
    // 200 and 0 give four keyframes. The size limit allows 32 records after the sentinel, so a
    // table without an end cannot loop forever.
    while (fog.keyframes.size() <= kFogKeyframesAfterSentinel) {
        fog.keyframes.push_back(keyframeAt(cursor, at));
        if (fog.keyframes.back().key <= 0) break;
        at += stride;
    }
    // Comes before the tests on the keys, so values from a failed read are not judged as data.
    if (cursor.failed)
        return cursorFailure<sim::FogData>(cursor, core::formatText("the fog's row %d: ", fogRow).c_str());
    if (fog.keyframes.back().key > 0)
        return Result::failure(
            core::formatText("the fog row %d's keyframes do not end at or below node 0 within %zu records", fogRow,
                             kFogKeyframesAfterSentinel));
    // The keys must fall strictly, so two equal neighbours such as 500 and 500 fail as well.
    for (std::size_t k = 1; k < fog.keyframes.size(); ++k) {
        if (fog.keyframes[k].key >= fog.keyframes[k - 1].key)
            return Result::failure(core::formatText(
                "the fog row %d's keyframe keys do not fall (the sentinel before the table included)", fogRow));
    }
    return fog;
}

namespace {
constexpr std::uint32_t kMaxReflectionGroups = 8;
constexpr std::size_t kMaxReflectionRows = 128;
constexpr std::uint32_t kReflectionRowBytes = 12;
} // namespace

// The groups' tables are read as one run of 12-byte rows, from the lowest table address to the end
// of the highest one. Each group then gets only the index of its first row, so groups may share
// rows and their tables may come in any order.
core::Outcome<sim::ReflectionModes> readReflectionModes(const assets::ExecutableImage& image,
                                                        const assets::ReleaseRow& row) {
    using Result = core::Outcome<sim::ReflectionModes>;
    const std::uint32_t groups = row.reflectionModeCount;
    if (groups == 0 || groups > kMaxReflectionGroups)
        return Result::failure(
            core::formatText("the reflection modes' group count %u does not fit the draw data", groups));
    ExeCursor cursor(image);
    std::vector<std::uint32_t> addresses(groups);
    for (std::uint32_t i = 0; i < groups; ++i) addresses[i] = cursor.readUnsigned(row.reflectionModeTable + 4 * i, 4);
    if (cursor.failed) return cursorFailure<sim::ReflectionModes>(cursor, "the reflection modes' table of tables: ");
    std::uint32_t first = addresses[0];
    std::uint32_t last = addresses[0];
    for (std::uint32_t a : addresses) {
        first = a < first ? a : first;
        last = a > last ? a : last;
    }
    sim::ReflectionModes modes;
    // Counts in 64 bits, so the step past a high address cannot wrap to a small one and keep the
    // comparison with last from coming true.
    for (std::uint64_t address = first;; address += kReflectionRowBytes) {
        const auto at = static_cast<std::uint32_t>(address);
        sim::ReflectionRow r;
        r.start = cursor.readFloat(at);
        r.end = cursor.readFloat(at + 4);
        r.mode = cursor.readUnsigned(at + 8, 4);
        if (cursor.failed) return cursorFailure<sim::ReflectionModes>(cursor, "the reflection modes' rows: ");
        // Written as a negated comparison so that a NaN in either float fails too.
        if (!(r.end > r.start))
            return Result::failure(core::formatText("the reflection modes: the row at %u ends before it starts", at));
        if (r.mode > 3)
            return Result::failure(core::formatText("the reflection modes: row %zu (at %u) has the mode %u, above %d",
                                                    modes.rows.size(), at, r.mode, 3));
        modes.rows.push_back(r);
        // Both conditions are needed: an earlier table may also close with this end value, and
        // only from the last table's first row onwards does it end the whole run. The match is
        // exact, without tolerance.
        if (address >= last && r.end == row.reflectionModeScale) break;
        // Tested after the end condition, so a run of exactly 128 rows still passes.
        if (modes.rows.size() == kMaxReflectionRows)
            return Result::failure(
                core::formatText("the reflection modes' rows do not end within %zu rows", kMaxReflectionRows));
    }
    for (std::uint32_t i = 0; i < groups; ++i) {
        // Table addresses 1000, 1036 and 1024 give distances 0, 36 and 24, hence first rows 0, 3
        // and 2.
        const std::uint32_t distance = addresses[i] - first;
        if (distance % kReflectionRowBytes != 0)
            return Result::failure(core::formatText("the reflection modes' table %u does not start on a row", i));
        modes.groupFirstRow.push_back(distance / kReflectionRowBytes);
    }
    return modes;
}

// Fails when the group's table has a mode 3 row and the caller has no mode 3 picture. With the
// picture present it returns at once, without checking the group number.
core::Outcome<core::Done> checkModeThreeRows(const sim::ReflectionModes& modes, std::uint32_t group,
                                             bool hasModeThree) {
    using Result = core::Outcome<core::Done>;
    if (hasModeThree) return core::Done{};
    if (group >= modes.groupFirstRow.size())
        return Result::failure(core::formatText("the reflection modes have no table for the course group %u", group));
    const std::uint32_t begin = modes.groupFirstRow[group];
    std::size_t end = modes.rows.size();
    // A table has no stored length, so it ends at the nearest higher first row, or at the last
    // row. With first rows 0, 3 and 2 and eight rows in all, group 0 covers rows 0 and 1, group 2
    // covers row 2 and group 1 covers rows 3 to 7.
    for (std::uint32_t f : modes.groupFirstRow)
        if (f > begin && f < end) end = f;
    for (std::size_t r = begin; r < end; ++r) {
        if (modes.rows[r].mode == 3)
            return Result::failure(
                core::formatText("the course group %u's reflection table has a mode 3 row (row %zu) but the course's "
                                 "reflection file holds no mode 3 picture: the game never draws that",
                                 group, r));
    }
    return core::Done{};
}

} // namespace varnel::load
