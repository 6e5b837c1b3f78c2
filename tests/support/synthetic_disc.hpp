#pragma once
// A disc in the game's layout with content of our own: SYSTEM.CNF with its
// BOOT2 line, the boot executable as a little-endian MIPS ELF whose loadable
// segments cover the release's addresses (with the archive table at its file
// offset), the archive with its entries sector by sector, and the sound
// driver module at its expected size with reverb tables that pass the
// release's check. Each test puts in only the values, tables and entries it
// needs; everything else is zero.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "support/memory_file_system.hpp"
#include "support/process.hpp"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::test {

struct ElfProgramHeader {
    std::uint32_t type = 1; // loadable
    std::uint32_t fileOffset = 0;
    std::uint32_t address = 0;
    std::uint32_t fileSize = 0;
    std::uint32_t memorySize = 0;
};

// An ELF32 little-endian MIPS executable of fileSize bytes: the header, the
// program headers right behind it, and zeros.
std::vector<std::uint8_t> makeElf(std::span<const ElfProgramHeader> headers, std::size_t fileSize);

class SyntheticDisc {
public:
    // The executable's addresses from kLoadAddress, file bytes from
    // kLoadOffset; they grow to cover every value put in. They map as the
    // game's executable does: the byte at file offset F is the one at
    // address F + 0x1FF000, so a table put at its address is the one a
    // reader finds at its file offset. One range is the exception: the
    // archive table lies at its file offset, and the addresses of those file
    // bytes (0x30C258 to 0x310958 for the release's row), where the game's
    // sound code reads its own rows, are a segment of their own at the end
    // of the file. The executable thus has three segments, and no value may
    // be put across an end of that range.
    static constexpr std::uint32_t kLoadAddress = 0x200000;
    static constexpr std::uint32_t kLoadOffset = 0x1000;

    explicit SyntheticDisc(const assets::ReleaseRow& row = assets::kReleaseTable[0]);

    const assets::ReleaseRow& row() const { return *row_; }

    // Values at game addresses.
    void putBytes(std::uint32_t address, std::span<const std::uint8_t> bytes);
    void put8(std::uint32_t address, std::uint8_t value);
    void put16(std::uint32_t address, std::uint16_t value);
    void put32(std::uint32_t address, std::uint32_t value);
    void put64(std::uint32_t address, std::uint64_t value);
    void putFloat(std::uint32_t address, float value);
    void putWords(std::uint32_t address, std::initializer_list<std::uint32_t> words);
    void putString(std::uint32_t address, std::string_view text); // with its NUL
    // Bytes at a byte offset of the executable's file.
    void putFileBytes(std::uint32_t fileOffset, std::span<const std::uint8_t> bytes);
    // Segment bytes beyond the last value put in, kept zero.
    void reserveSegment(std::uint32_t endAddress);

    // Archive entries, at their index; entries not set are empty.
    void setEntry(std::uint32_t index, std::vector<std::uint8_t> bytes);
    void setPackedEntry(std::uint32_t index, std::span<const std::uint8_t> data, unsigned distanceBits = 12,
                        unsigned flagBytes = 1);
    // The stored bytes as given with the table's unpacked size; any sectors.
    void setStoredEntry(std::uint32_t index, std::vector<std::uint8_t> stored, std::uint32_t unpackedSize,
                        std::uint32_t extraSectors = 0);

    // Other files of the disc; a file set here replaces a generated one.
    void setFile(std::string name, std::vector<std::uint8_t> bytes);
    void setFile(std::string name, std::string_view text);
    void removeFile(const std::string& name);

    // The archive table's row of an entry as the executable holds it; an
    // entry not set has no sectors, stored or unpacked bytes.
    struct ArchiveRow {
        std::uint32_t startSector = 0;
        std::uint32_t sectorCount = 0;
        std::uint32_t storedSize = 0;
        std::uint32_t unpackedSize = 0;
    };
    ArchiveRow archiveRow(std::uint32_t index) const;

    std::vector<std::uint8_t> executableBytes() const;
    // The executable parsed; a refusal is thrown as a std::runtime_error.
    assets::ExecutableImage executableImage() const;
    std::vector<std::uint8_t> archiveBytes() const;
    std::map<std::string, std::vector<std::uint8_t>> files() const;

    std::unique_ptr<MemoryFileSystem> fileSystem() const;
    void writeFolder(const std::filesystem::path& folder) const;
    // An ISO 9660 image made with xorriso, then a CD CHD made from it with
    // chdman. workFolder holds the intermediate files. Throws on failure.
    void writeChd(const std::filesystem::path& chd, const std::filesystem::path& workFolder,
                  const std::string& compression = "") const;

private:
    struct Entry {
        std::vector<std::uint8_t> stored;
        std::uint32_t unpackedSize = 0;
        std::uint32_t extraSectors = 0;
    };

    std::uint8_t* at(std::uint32_t address, std::size_t count);
    ArchiveRow archiveRow(std::uint32_t index, std::uint32_t startSector) const;

    const assets::ReleaseRow* row_;
    std::vector<std::uint8_t> segment_; // the segment's file bytes
    std::map<std::uint32_t, std::vector<std::uint8_t>> filePatches_;
    std::map<std::uint32_t, Entry> entries_;
    std::map<std::string, std::vector<std::uint8_t>> extraFiles_;
    std::vector<std::string> removed_;
};

} // namespace varnel::test
