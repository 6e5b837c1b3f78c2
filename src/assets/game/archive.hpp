#pragma once
// The data archive: its entry table (which lies inside the boot executable's
// file) and the reads of its entries, whole, by range or unpacked.

#include "assets/disc/file_system.hpp"
#include "assets/game/release_row.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace varnel::assets {

inline constexpr std::uint32_t kSectorSize = 2048;

struct ArchiveEntry {
    std::uint32_t startSector = 0;
    std::uint32_t sectorCount = 0;
    std::uint32_t storedSize = 0;   // for a packed entry, the packed stream's size
    std::uint32_t unpackedSize = 0; // differs from storedSize exactly when packed

    bool packed() const { return storedSize != unpackedSize; }
};

struct ArchiveTable {
    std::vector<ArchiveEntry> entries;
    std::uint32_t endSector = 0;
};

// Threads: the const members may be called from several threads at once; the
// table does not change after loading and the reads go to the file system,
// which allows it.
class Archive {
public:
    Archive(FileSystem* files, std::string name, std::vector<ArchiveEntry> entries, std::uint32_t endSector,
            std::uint64_t fileSize);

    core::Outcome<ArchiveEntry> entry(std::uint64_t index) const;
    core::Outcome<core::Done> checkEntryLocation(std::uint64_t index) const;
    // Fills out with stored bytes from the offset; the index must be checked.
    core::Outcome<core::Done> readStored(std::uint64_t index, std::uint32_t offset, std::span<std::uint8_t> out) const;
    core::Outcome<std::vector<std::uint8_t>> readRaw(std::uint64_t index) const;
    // A range of a plain entry; never clipped.
    core::Outcome<core::Done> readRange(std::uint64_t index, std::uint32_t offset, std::span<std::uint8_t> out) const;
    // The archive's file kept open, for readRange through it.
    core::Outcome<std::unique_ptr<OpenFile>> openFile() const;
    // readRange through the archive's file kept open: no look-up and, when it
    // succeeds, no allocation.
    core::Outcome<core::Done> readRange(OpenFile& file, std::uint64_t index, std::uint32_t offset,
                                        std::span<std::uint8_t> out) const;
    // The entry whole, unpacked when packed.
    core::Outcome<std::vector<std::uint8_t>> readUnpacked(std::uint64_t index) const;

private:
    core::Outcome<core::Done> readRangeFrom(OpenFile* file, std::uint64_t index, std::uint32_t offset,
                                            std::span<std::uint8_t> out) const;
    // readStored through the open file, or by name when there is none.
    core::Outcome<core::Done> readStoredFrom(OpenFile* file, std::uint64_t index, std::uint32_t offset,
                                             std::span<std::uint8_t> out) const;

public:
    FileSystem* files;
    std::string name;
    std::vector<ArchiveEntry> entries;
    std::uint32_t endSector;
    std::uint64_t fileSize;
};

core::Outcome<std::unique_ptr<Archive>> loadArchiveTable(FileSystem& files, const ReleaseRow& row);
core::Outcome<ArchiveTable> parseArchiveTable(std::span<const std::uint8_t> bytes, std::uint32_t count);

} // namespace varnel::assets
