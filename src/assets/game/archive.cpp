#include "assets/game/archive.hpp"

#include "assets/game/game_files.hpp"
#include "assets/game/unpack_entry.hpp"
#include "core/bytes.hpp"

namespace varnel::assets {

using core::Done;
using core::Outcome;
using std::to_string;

Archive::Archive(FileSystem* filesIn, std::string nameIn, std::vector<ArchiveEntry> entriesIn,
                 std::uint32_t endSectorIn, std::uint64_t fileSizeIn)
    : files(filesIn), name(std::move(nameIn)), entries(std::move(entriesIn)), endSector(endSectorIn),
      fileSize(fileSizeIn) {}

Outcome<std::unique_ptr<Archive>> loadArchiveTable(FileSystem& files, const ReleaseRow& row) {
    using Result = Outcome<std::unique_ptr<Archive>>;
    const std::string boot(row.bootFile);
    std::vector<std::uint8_t> bytes((static_cast<std::size_t>(row.archiveEntryCount) + 1) * 16);
    auto read = readGameFileAt(files, row.bootFile, row.archiveTableOffset, bytes);
    if (!read.ok) return Result::wrap("the archive table in " + boot, read);
    auto table = parseArchiveTable(bytes, row.archiveEntryCount);
    if (!table.ok) return Result::wrap(boot, table);
    auto size = statGameFile(files, row.archiveFile);
    if (!size.ok) return Result::passOn(size);
    return std::make_unique<Archive>(&files, std::string(row.archiveFile), std::move(table.value.entries),
                                     table.value.endSector, size.value);
}

Outcome<ArchiveTable> parseArchiveTable(std::span<const std::uint8_t> bytes, std::uint32_t count) {
    using Result = Outcome<ArchiveTable>;
    ArchiveTable table;
    // Room for no more entries than the bytes can hold, whatever the count says.
    table.entries.reserve(std::min<std::uint64_t>(count, bytes.size() / 16));
    ArchiveEntry previous;
    for (std::uint64_t i = 0; i <= count; ++i) {
        if (bytes.size() < 16 * i + 16) {
            return Result::failure("T7.ALL table: " + to_string(bytes.size()) + " bytes cannot hold " +
                                   to_string(count) + " entries and the end marker");
        }
        core::ByteCursor c(bytes.subspan(16 * i, 16));
        const ArchiveEntry record{c.u32(), c.u32(), c.u32(), c.u32()}; // read in order, left to right
        if (i > 0) {
            const std::uint64_t expected = std::uint64_t{previous.startSector} + previous.sectorCount;
            if (record.startSector != expected) {
                return Result::failure(
                    "T7.ALL table: " + (i == count ? std::string("the end marker") : "entry " + to_string(i)) +
                    " starts at sector " + to_string(record.startSector) + ", where entry " + to_string(i - 1) +
                    " ends at " + to_string(expected));
            }
        }
        if (i == count) {
            if (record.sectorCount != 0 || record.storedSize != 0 || record.unpackedSize != 0) {
                return Result::failure("T7.ALL table: the end marker is not (end sector, 0, 0, 0)");
            }
            table.endSector = record.startSector;
            return table;
        }
        if (record.storedSize > std::uint64_t{record.sectorCount} * kSectorSize) {
            return Result::failure("T7.ALL table: entry " + to_string(i) + " stores " + to_string(record.storedSize) +
                                   " bytes in " + to_string(record.sectorCount) + " sectors");
        }
        if (record.packed() && record.storedSize < 10) {
            return Result::failure("T7.ALL table: entry " + to_string(i) + " is compressed and stores only " +
                                   to_string(record.storedSize) + " bytes");
        }
        table.entries.push_back(record);
        previous = record;
    }
    return table; // not reached: the loop returns at the end marker
}

Outcome<ArchiveEntry> Archive::entry(std::uint64_t index) const {
    if (index < entries.size()) return entries[index];
    return Outcome<ArchiveEntry>::failure("entry " + to_string(index) + " is not in the table of " +
                                          to_string(entries.size()));
}

Outcome<Done> Archive::checkEntryLocation(std::uint64_t index) const {
    auto found = entry(index);
    if (!found.ok) return Outcome<Done>::passOn(found);
    const std::uint64_t end = (std::uint64_t{found.value.startSector} + found.value.sectorCount) * kSectorSize;
    if (end > fileSize) {
        return Outcome<Done>::failure("entry " + to_string(index) + " ends at byte " + to_string(end) +
                                      ", past the end of " + name + " at " + to_string(fileSize));
    }
    return Done{};
}

Outcome<Done> Archive::readStored(std::uint64_t index, std::uint32_t offset, std::span<std::uint8_t> out) const {
    return readStoredFrom(nullptr, index, offset, out);
}

Outcome<Done> Archive::readStoredFrom(OpenFile* file, std::uint64_t index, std::uint32_t offset,
                                      std::span<std::uint8_t> out) const {
    const ArchiveEntry& e = entries[index];
    if (e.storedSize < std::uint64_t{out.size()} + offset) {
        return Outcome<Done>::failure("entry " + to_string(index) + " stores " + to_string(e.storedSize) +
                                      " bytes; a read of " + to_string(out.size()) + " at " + to_string(offset) +
                                      " goes past them");
    }
    const std::uint64_t at = std::uint64_t{e.startSector} * kSectorSize + offset;
    Outcome<Done> read = Done{};
    if (file == nullptr) {
        read = readGameFileAt(*files, name, at, out);
    } else {
        auto got = file->read(at, out);
        if (!got.ok) {
            read = Outcome<Done>::passOn(got);
        } else if (got.value < out.size()) {
            read = Outcome<Done>::failure("'" + name + "' ends " + to_string(out.size() - got.value) +
                                          " byte(s) short of a read of " + to_string(out.size()) + " at offset " +
                                          to_string(at));
        }
    }
    if (!read.ok) return Outcome<Done>::wrap("entry " + to_string(index), read);
    return Done{};
}

Outcome<std::vector<std::uint8_t>> Archive::readRaw(std::uint64_t index) const {
    using Result = Outcome<std::vector<std::uint8_t>>;
    auto located = checkEntryLocation(index);
    if (!located.ok) return Result::passOn(located);
    std::vector<std::uint8_t> bytes(entries[index].storedSize);
    auto read = readStored(index, 0, bytes);
    if (!read.ok) return Result::passOn(read);
    return bytes;
}

Outcome<Done> Archive::readRange(std::uint64_t index, std::uint32_t offset, std::span<std::uint8_t> out) const {
    return readRangeFrom(nullptr, index, offset, out);
}

Outcome<std::unique_ptr<OpenFile>> Archive::openFile() const { return files->openFile(name); }

Outcome<Done> Archive::readRange(OpenFile& file, std::uint64_t index, std::uint32_t offset,
                                 std::span<std::uint8_t> out) const {
    return readRangeFrom(&file, index, offset, out);
}

Outcome<Done> Archive::readRangeFrom(OpenFile* file, std::uint64_t index, std::uint32_t offset,
                                     std::span<std::uint8_t> out) const {
    auto located = checkEntryLocation(index);
    if (!located.ok) return located;
    if (entries[index].packed()) {
        return Outcome<Done>::failure("entry " + to_string(index) +
                                      " is compressed: a range of it is read from the whole, with readUnpacked");
    }
    return readStoredFrom(file, index, offset, out);
}

Outcome<std::vector<std::uint8_t>> Archive::readUnpacked(std::uint64_t index) const {
    using Result = Outcome<std::vector<std::uint8_t>>;
    auto raw = readRaw(index);
    if (!raw.ok) return raw;
    const ArchiveEntry& e = entries[index];
    if (!e.packed()) return raw;
    auto unpacked = unpackEntry(raw.value, e.unpackedSize);
    if (!unpacked.ok) return Result::wrap("entry " + to_string(index), unpacked);
    return unpacked;
}

} // namespace varnel::assets
