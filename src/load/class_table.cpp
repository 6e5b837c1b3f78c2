/*
 * Loads the race tables that depend on the mode. loadClassTable drives the rest: for each of three
 * tables a chooser turns the race's selection into an archive entry number, or into nothing, and a
 * reader checks the entry's bytes and decodes them. Where a chooser yields nothing, that part of
 * the simulation data stays as it was. The first failure ends the load, and whatever was stored
 * before it remains, so simData may then be only partly filled.
 */
#include "load/class_table.hpp"

#include "core/bytes.hpp"
#include "core/text.hpp"
#include "load/car_specs.hpp"

#include <bit>
#include <string>

namespace varnel::load {

using core::Done;
using core::formatText;
using core::Outcome;

Outcome<std::optional<std::uint32_t>> classTableEntry(const assets::ExecutableImage& image,
                                                      const ClassTableQuery& query) {
    using Result = Outcome<std::optional<std::uint32_t>>;
    const std::int64_t a = query.difficulty;
    const std::int64_t b = query.classWord;
    const std::int64_t c = query.group;
    assets::ExeCursor cursor(image);
    // The list's words are taken as signed, so a negative one can pull the sum below zero, which
    // counts as no entry. A failed read does not show here; it is picked up from the cursor after
    // the switch.
    auto listed = [&](std::int64_t i) {
        return std::int64_t{
            static_cast<std::int32_t>(cursor.readUnsigned(kClassTableList + 4 * static_cast<std::uint32_t>(i), 4))};
    };
    std::optional<std::int64_t> entry;
    switch (query.mode) {
        case 0:
            if (a < 0 || a >= kClassTableListEntries) {
                return Result::failure(formatText("the class table choice (mode %d) indexes the executable's table out "
                                                  "of its %d entries",
                                                  0, kClassTableListEntries));
            }
            // Seven groups to a class word, on top of the base number listed for the difficulty:
            // group 3, class word 2 and a listed 100 make 3 + 14 + 100 = 117.
            entry = c + 7 * b + listed(a);
            break;
        case 1:
        case 5:
            entry = a + 209;
            break;
        case 4:
            // Here the difficulty takes the place of the class word and the base is fixed: group 3
            // at difficulty 2 makes 3 + 14 + 188 = 205.
            entry = c + 7 * a + 188;
            break;
        case 6:
            // With class word 0 the entry stays empty, so this mode then has no class table.
            if (b != 0) entry = 215;
            break;
        case 8:
            entry = c + 35 + listed(b != 0 ? 1 : 0);
            break;
        default:
            break;
    }
    // Tested before the number is used, because the sum may have been made from a failed read.
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    // Having no entry is a valid answer, not a failure: the caller skips the class table.
    if (!entry || *entry < 0) return std::optional<std::uint32_t>{};
    // The sums are made in 64 bits from 32-bit inputs and cannot overflow, so this test sees the
    // true number.
    if (*entry > 2147483647) {
        return Result::failure(
            formatText("the class table choice makes the entry number %lld", static_cast<long long>(*entry)));
    }
    return std::optional<std::uint32_t>{static_cast<std::uint32_t>(*entry)};
}

Outcome<ClassRecords> readClassRecords(std::span<const std::uint8_t> bytes) {
    using Result = Outcome<ClassRecords>;
    // The exact size is required. After the head word's 4 bytes it leaves 4140, which is 276 for
    // each of the 15 records.
    if (bytes.size() != kClassTableBytes) {
        return Result::failure(formatText("the class table is %zu bytes, not %zu", bytes.size(), kClassTableBytes));
    }
    ClassRecords records{};
    SpecWordView view{bytes, bytes.size()};
    for (std::size_t k = 0; k < kClassRecords; ++k) {
        const std::size_t r = 4 + kSpecBytes * k;
        auto spec = readCarSpec(view, r);
        if (!spec.ok) return Result::passOn(prefixFailure("class " + std::to_string(k), spec.error));
        sim::CarSpec& record = spec.value;
        const float weightOffset = core::loadLeF32(bytes.data() + r + 260);
        const float engineOffset = core::loadLeF32(bytes.data() + r + 264);
        // The record keeps its floats as bits in integer words, so the sum is made on the float
        // and cast back; adding to the word itself would give a wrong value.
        record.head[2] = std::bit_cast<std::uint32_t>(std::bit_cast<float>(record.head[2]) + weightOffset);
        for (std::size_t i = 0; i < 20; ++i) {
            float sum = std::bit_cast<float>(record.engine[i]) + engineOffset;
            // The offset may be negative, but an engine value stops at zero: 10 with an offset of
            // -15 becomes 0, not -5.
            if (sum < 0.0f) sum = 0.0f;
            record.engine[i] = std::bit_cast<std::uint32_t>(sum);
        }
        // Runs last, so that the conversion sees the record with both offsets applied.
        convertCarSpeed(record);
        records[k] = record;
    }
    return records;
}

Outcome<std::uint32_t> readClassTableHead(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return Outcome<std::uint32_t>::failure("the class table is empty");
    return core::loadLe32(bytes.data());
}

// Modes 1 and 5 have one line-up entry for each difficulty, counted from the release row's first.
// A negative difficulty gives none, since the cast to unsigned would wrap it.
std::optional<std::uint32_t> lineUpTableEntry(const assets::ReleaseRow& row, std::int32_t mode,
                                              std::int32_t difficulty) {
    if ((mode != 1 && mode != 5) || difficulty < 0) return std::nullopt;
    return row.modeFileFirstEntry + static_cast<std::uint32_t>(difficulty);
}

Outcome<LineUpTable> readLineUpTable(std::span<const std::uint8_t> bytes) {
    // Fifteen records of two 4-byte words need 120 bytes. A longer entry is accepted and its tail
    // ignored.
    if (bytes.size() < 120) {
        return Outcome<LineUpTable>::failure(
            formatText("the line-up table is %zu bytes, shorter than %d records of 8", bytes.size(), 15));
    }
    LineUpTable table{};
    for (std::size_t k = 0; k < table.size(); ++k)
        table[k] = {core::loadLe32(bytes.data() + 8 * k), core::loadLe32(bytes.data() + 8 * k + 4)};
    return table;
}

TimeLimitChoice timeLimitEntry(const assets::ReleaseRow& row, std::int32_t mode, std::int32_t classWord,
                               std::int32_t difficulty, std::int32_t group) {
    // In mode 0 only class word 2 has time limits, in rows of 9 bytes, one row for each group and
    // 63 bytes for each difficulty: difficulty 1 and group 2 start at 63 + 18 = 81.
    if (mode == 0 && classWord == 2)
        return {row.modeTableEntry, std::int64_t{difficulty} * 63 + std::int64_t{group} * 9, 9, true};
    // In mode 4 the group plays no part: each difficulty has one row of 297 bytes, so difficulty 2
    // starts at 594.
    if (mode == 4) return {row.modeTableEntry2, std::int64_t{difficulty} * 297, 297, true};
    return {};
}

Outcome<std::uint8_t> readTimeLimit(std::span<const std::uint8_t> bytes, std::int64_t offset) {
    if (offset < 0 || offset >= static_cast<std::int64_t>(bytes.size())) {
        return Outcome<std::uint8_t>::failure(
            formatText("the time limit at offset %lld is not inside its entry (%zu bytes)",
                       static_cast<long long>(offset), bytes.size()));
    }
    return bytes[static_cast<std::size_t>(offset)];
}

Outcome<std::vector<std::uint8_t>> readTimeExtensions(std::span<const std::uint8_t> bytes, std::int64_t offset,
                                                      std::uint32_t count) {
    // The whole row must lie inside the entry, so 9 bytes at offset 81 need an entry of at least
    // 90. Without this the iterators below could run past the end.
    if (offset < 0 || offset + std::int64_t{count} > static_cast<std::int64_t>(bytes.size())) {
        return Outcome<std::vector<std::uint8_t>>::failure(
            formatText("the time extensions at offset %lld (%u bytes) are not inside their entry (%zu bytes)",
                       static_cast<long long>(offset), count, bytes.size()));
    }
    const auto from = bytes.begin() + offset;
    return std::vector<std::uint8_t>(from, from + count);
}

Outcome<Done> loadClassTable(const assets::ExecutableImage& image, const assets::ReleaseRow& row,
                             const host::RaceStart& words, const EntryReader& reader,
                             std::vector<std::uint8_t>& classBytes, sim::SimData& simData) {
    using Result = Outcome<Done>;
    const host::RaceSelection& s = words.selection;
    const auto mode = static_cast<std::int32_t>(s.mode);
    const auto difficulty = static_cast<std::int32_t>(s.difficulty);
    const auto classWord = static_cast<std::int32_t>(s.classWord);
    const auto group = static_cast<std::int32_t>(s.group);

    auto entry = classTableEntry(image, {mode, difficulty, classWord, group});
    if (!entry.ok) return prefixFailure("the class table's entry", entry.error);
    if (entry.value) {
        const std::uint32_t e = *entry.value;
        auto bytes = readNamedEntry(reader, e, "the class table");
        if (!bytes.ok) return Result::failure(std::move(bytes.error));
        // Kept before the records are checked, so classBytes holds the entry even when decoding it
        // fails.
        classBytes.assign(bytes.value.begin(), bytes.value.end());
        auto records = readClassRecords(classBytes);
        if (!records.ok)
            return prefixFailure("the class table (archive entry " + std::to_string(e) + ")", records.error);
        // All records have been decoded by now, so a bad one leaves the stored car specs
        // untouched.
        for (std::size_t k = 0; k < kClassRecords; ++k) storeCarSpec(simData, k, records.value[k]);
        auto head = readClassTableHead(classBytes);
        if (!head.ok) return prefixFailure("the class table", head.error);
        simData.classTableHead = head.value;
    }

    if (auto lineUp = lineUpTableEntry(row, mode, difficulty)) {
        auto bytes = readNamedEntry(reader, *lineUp, "the line-up table");
        if (!bytes.ok) return Result::failure(std::move(bytes.error));
        auto table = readLineUpTable(bytes.value);
        if (!table.ok) return prefixFailure("the line-up table", table.error);
        simData.lineUpTable = table.value;
    }

    const TimeLimitChoice limit = timeLimitEntry(row, mode, classWord, difficulty, group);
    if (limit.present) {
        auto bytes = readNamedEntry(reader, limit.entry, "the time limits");
        if (!bytes.ok) return Result::failure(std::move(bytes.error));
        auto first = readTimeLimit(bytes.value, limit.offset);
        if (!first.ok) return prefixFailure("the time limit", first.error);
        simData.timeLimit = first.value;
        // The row starts at the same offset as the time limit, so its first byte is the limit
        // itself.
        auto extensions = readTimeExtensions(bytes.value, limit.offset, limit.count);
        if (!extensions.ok) return prefixFailure("the time extensions", extensions.error);
        simData.rules.timeExtensions = std::move(extensions.value);
    }
    return Done{};
}

} // namespace varnel::load
