/*
 * Builds small ISO 9660 images in memory, so that tests control each field of the volume
 * descriptor and the directory records. IsoImage owns the zero-filled bytes, and its methods write
 * at sector positions that the caller chooses; nothing allocates sectors or stops two writes from
 * overlapping. A caller usually asks directorySize for the space a directory needs, places its
 * extents, then writes directories, descriptor and file data in whatever order suits. The last
 * function makes an image with an external tool instead.
 */
#include "support/iso_builder.hpp"
#include "support/byte_writer.hpp"
#include "support/process.hpp"

#include "support/temp_dir.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace varnel::test {

namespace {

constexpr std::size_t kIsoSector = 2048;

// ISO 9660 stores such numbers twice, little-endian and then big-endian, so this fills 8 bytes at
// p.
void bothEndian32(std::uint8_t* p, std::uint32_t value) {
    storeLe(p, value, 4);
    storeBe(p + 4, value, 4);
}

// A length given in the record wins, even a wrong one, which lets a test declare any value.
// Otherwise it is 33 bytes plus the identifier, rounded up to even: 34 for a one-byte name, 42 for
// an eight-byte one.
std::size_t recordLength(const IsoRecord& record) {
    if (record.length != 0) return record.length;
    const std::size_t length = 33 + record.identifier.size();
    return length + (length % 2);
}

// The entries for the directory itself and its parent, named by the single bytes 0 and 1, must
// come first. The parent's size is always given as one sector, whatever its real size.
std::vector<IsoRecord> withDots(std::uint32_t extent, std::uint32_t size, std::uint32_t parentExtent,
                                const std::vector<IsoRecord>& records) {
    std::vector<IsoRecord> all;
    all.reserve(records.size() + 2);
    all.push_back(IsoRecord{std::string(1, '\0'), extent, size, kIsoDirectoryFlag, 0});
    all.push_back(IsoRecord{std::string(1, '\1'), parentExtent, 2048, kIsoDirectoryFlag, 0});
    all.insert(all.end(), records.begin(), records.end());
    return all;
}

} // namespace

std::vector<std::uint8_t> isoRecordBytes(const IsoRecord& record) {
    // The buffer holds at least the whole identifier, so the copy below fits even when the
    // declared length is too short; the result can then be longer than byte 0 says.
    std::vector<std::uint8_t> out(std::max<std::size_t>(recordLength(record), 33 + record.identifier.size()));
    out[0] = static_cast<std::uint8_t>(recordLength(record));
    bothEndian32(&out[2], record.extent);
    bothEndian32(&out[10], record.size);
    out[25] = record.flags;
    out[28] = 1; // volume sequence number
    out[31] = 1;
    out[32] = static_cast<std::uint8_t>(record.identifier.size());
    std::memcpy(&out[33], record.identifier.data(), record.identifier.size());
    return out;
}

IsoImage::IsoImage(std::uint32_t sectorCount) : bytes(static_cast<std::size_t>(sectorCount) * kIsoSector) {}

void IsoImage::primaryDescriptor(std::uint32_t rootExtent, std::uint32_t rootSize, std::uint8_t type,
                                 std::uint16_t blockSize) {
    // The descriptor goes in sector 16 and the terminator, type 255, in sector 17, so the image
    // needs at least 18 sectors. The block size is only recorded; positions are still counted in
    // 2048-byte sectors.
    std::uint8_t* d = &bytes[16 * kIsoSector];
    d[0] = type;
    std::memcpy(d + 1, "CD001", 5);
    d[6] = 1;
    bothEndian32(d + 80, static_cast<std::uint32_t>(bytes.size() / kIsoSector));
    storeLe(d + 128, blockSize, 2);
    storeBe(d + 130, blockSize, 2);
    const auto root = isoRecordBytes(IsoRecord{std::string(1, '\0'), rootExtent, rootSize, kIsoDirectoryFlag, 0});
    std::memcpy(d + 156, root.data(), 34);
    std::uint8_t* end = &bytes[17 * kIsoSector];
    end[0] = 255;
    std::memcpy(end + 1, "CD001", 5);
    end[6] = 1;
}

std::uint32_t IsoImage::directorySize(const std::vector<IsoRecord>& records) {
    std::size_t position = 0;
    for (const IsoRecord& record : withDots(0, 0, 0, records)) {
        const std::size_t length = recordLength(record);
        // A record may not cross a sector boundary, so one that does not fit moves to the next
        // sector. After the 68 bytes of the two dot entries, 49 records of 40 bytes fit, and a
        // fiftieth raises the size to 4096.
        if (position % kIsoSector + length > kIsoSector) position += kIsoSector - position % kIsoSector;
        position += length;
    }
    return static_cast<std::uint32_t>(std::max<std::size_t>(1, (position + kIsoSector - 1) / kIsoSector) * kIsoSector);
}

std::uint32_t IsoImage::directory(std::uint32_t extent, std::uint32_t parentExtent,
                                  const std::vector<IsoRecord>& records) {
    // The size is needed before any record is written, because the directory's own entry contains
    // it. The loop below must therefore place records by the same rule as directorySize.
    const std::uint32_t size = directorySize(records);
    std::size_t position = static_cast<std::size_t>(extent) * kIsoSector;
    const std::size_t start = position;
    for (const IsoRecord& record : withDots(extent, size, parentExtent, records)) {
        const std::size_t length = recordLength(record);
        if ((position - start) % kIsoSector + length > kIsoSector)
            position += kIsoSector - (position - start) % kIsoSector;
        const auto data = isoRecordBytes(record);
        if (position + data.size() > bytes.size()) throw std::out_of_range("directory runs past the image");
        std::memcpy(&bytes[position], data.data(), data.size());
        position += length;
    }
    return size;
}

void IsoImage::put(std::uint32_t sector, std::size_t offset, const std::vector<std::uint8_t>& data) {
    std::memcpy(&bytes.at(static_cast<std::size_t>(sector) * kIsoSector + offset), data.data(), data.size());
}

std::optional<std::vector<std::uint8_t>> makeIsoWithXorriso(const std::filesystem::path& tree,
                                                            const std::filesystem::path& imagePath) {
    // An empty result means that the tool is absent or its run failed, so a test can skip instead
    // of failing. An error while reading the finished image is not caught here.
    if (!haveTool("xorriso")) return std::nullopt;
    try {
        runProgram({"xorriso", "-as", "mkisofs", "-quiet", "-no-pad", "-o", imagePath.string(), tree.string()});
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    const std::string image = readFile(imagePath);
    return std::vector<std::uint8_t>(image.begin(), image.end());
}

} // namespace varnel::test
