#pragma once
// A tiny ISO 9660 writer for images the usual tools will not make: loops,
// shared extents, odd records, deep or huge directories.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnel::test {

inline constexpr std::uint8_t kIsoDirectoryFlag = 0x02;
inline constexpr std::uint8_t kIsoMultiExtentFlag = 0x80;

struct IsoRecord {
    std::string identifier; // raw bytes, version included ("NAME.EXT;1")
    std::uint32_t extent = 0;
    std::uint32_t size = 0;
    std::uint8_t flags = 0;
    std::uint8_t length = 0; // 0: 33 + the identifier, padded to even
};

inline IsoRecord isoFile(std::string identifier, std::uint32_t extent, std::uint32_t size) {
    return IsoRecord{std::move(identifier), extent, size, 0, 0};
}
inline IsoRecord isoDirectory(std::string identifier, std::uint32_t extent, std::uint32_t size = 2048) {
    return IsoRecord{std::move(identifier), extent, size, kIsoDirectoryFlag, 0};
}

class IsoImage {
public:
    explicit IsoImage(std::uint32_t sectorCount);

    // The primary volume descriptor at sector 16 and a terminator at 17.
    void primaryDescriptor(std::uint32_t rootExtent, std::uint32_t rootSize, std::uint8_t type = 1,
                           std::uint16_t blockSize = 2048);
    // Writes "." and ".." and the records from the extent on; a record that
    // would cross a sector starts the next one. Returns the directory's size
    // (whole sectors, at least one).
    std::uint32_t directory(std::uint32_t extent, std::uint32_t parentExtent, const std::vector<IsoRecord>& records);
    // The size directory() would give for these records.
    static std::uint32_t directorySize(const std::vector<IsoRecord>& records);
    void put(std::uint32_t sector, std::size_t offset, const std::vector<std::uint8_t>& data);

    std::vector<std::uint8_t> bytes;
};

// The bytes of one directory record.
std::vector<std::uint8_t> isoRecordBytes(const IsoRecord& record);

// Runs "xorriso -as mkisofs" over a folder and returns the image, or nothing
// when xorriso is not installed or fails.
std::optional<std::vector<std::uint8_t>> makeIsoWithXorriso(const std::filesystem::path& tree,
                                                            const std::filesystem::path& imagePath);

} // namespace varnel::test
