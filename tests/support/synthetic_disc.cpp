/*
 * Builds the files of a disc from values held in memory. Puts at game addresses go into one
 * growing segment, while archive entries, file patches, extra files and removals are kept in
 * containers of their own. Nothing is laid out until output is asked for: the executable and the
 * archive are then each made anew from that state, so later puts show in later calls. The
 * executable's archive table and the archive's bytes are computed separately and agree only
 * because both walk the entries by ascending index and round sizes up to sectors alike.
 */
#include "support/synthetic_disc.hpp"

#include "support/byte_writer.hpp"
#include "support/packers.hpp"
#include "support/sound_driver_module.hpp"
#include "support/temp_dir.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

namespace varnel::test {

namespace {

constexpr std::uint32_t kSector = 2048;

} // namespace

std::vector<std::uint8_t> makeElf(std::span<const ElfProgramHeader> headers, std::size_t fileSize) {
    // The headers fit even when fileSize is too small: three program headers need 52 + 3 * 32 =
    // 148 bytes.
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(fileSize, 52 + 32 * headers.size()), 0);
    std::uint8_t* b = bytes.data();
    b[0] = 0x7F, b[1] = 'E', b[2] = 'L', b[3] = 'F';
    b[4] = 1;                                                     // 32-bit
    b[5] = 1;                                                     // little-endian
    b[6] = 1;                                                     // version
    storeLe(b + 16, 2, 2);                                        // executable
    storeLe(b + 18, 8, 2);                                        // MIPS
    storeLe(b + 20, 1, 4);                                        // version
    storeLe(b + 24, headers.empty() ? 0 : headers[0].address, 4); // entry point
    storeLe(b + 28, 52, 4);                                       // program headers
    storeLe(b + 40, 52, 2);                                       // header size
    // Size of one program header, followed by their number.
    storeLe(b + 42, 32, 2);
    storeLe(b + 44, headers.size(), 2);
    storeLe(b + 46, 40, 2); // section header size
    for (std::size_t i = 0; i < headers.size(); ++i) {
        std::uint8_t* h = b + 52 + 32 * i;
        const auto& header = headers[i];
        storeLe(h, header.type, 4);
        storeLe(h + 4, header.fileOffset, 4);
        storeLe(h + 8, header.address, 4);
        storeLe(h + 12, header.address, 4);
        storeLe(h + 16, header.fileSize, 4);
        storeLe(h + 20, header.memorySize, 4);
        storeLe(h + 24, 7, 4);    // read, write, execute
        storeLe(h + 28, 0x10, 4); // alignment
    }
    return bytes;
}

// Only the address of the row is kept, so the row must outlive the disc. The segment reaches 16
// bytes past gp from the start.
SyntheticDisc::SyntheticDisc(const assets::ReleaseRow& row) : row_(&row) {
    reserveSegment(std::max<std::uint32_t>(row.gp, kLoadAddress) + 16);
}

// Only grows the segment and never shortens it. Growing can move the buffer, so a pointer from
// at() holds only until the next call that may grow it.
void SyntheticDisc::reserveSegment(std::uint32_t endAddress) {
    if (endAddress < kLoadAddress) throw std::invalid_argument("an address below the synthetic executable's segment");
    const std::size_t size = endAddress - kLoadAddress;
    if (segment_.size() < size) segment_.resize(size, 0);
}

// Returns where to write count bytes for an address. Its range checks come before the growth, so a
// put they refuse leaves the segment as it was.
std::uint8_t* SyntheticDisc::at(std::uint32_t address, std::size_t count) {
    if (address < kLoadAddress) throw std::invalid_argument("an address below the synthetic executable's segment");
    // The addresses of the archive table's file bytes are a segment of their
    // own, which no value may straddle: a read could not take it in one piece.
    if (row_->archiveTableOffset >= kLoadOffset) {
        // In the release's row the table's addresses run from 0x30C258 to 0x310958: 0x4700 bytes,
        // or 1136 records of 16 bytes, the last being the end marker.
        const std::uint64_t tableStart = std::uint64_t{row_->archiveTableOffset} - kLoadOffset + kLoadAddress;
        const std::uint64_t tableEnd = tableStart + (std::uint64_t{row_->archiveEntryCount} + 1) * 16;
        const std::uint64_t end = std::uint64_t{address} + count;
        for (const std::uint64_t edge : {tableStart, tableEnd}) {
            // Touching an edge is allowed, crossing it is not: 4 bytes at 0x30C254 end exactly at
            // 0x30C258 and pass, while 4 bytes at 0x30C256 are refused.
            if (address < edge && end > edge) {
                throw std::invalid_argument("a value put across an end of the archive table's addresses");
            }
        }
    }
    reserveSegment(static_cast<std::uint32_t>(address + count));
    return segment_.data() + (address - kLoadAddress);
}

void SyntheticDisc::putBytes(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) std::memcpy(at(address, bytes.size()), bytes.data(), bytes.size());
}
void SyntheticDisc::put8(std::uint32_t address, std::uint8_t value) { storeLe(at(address, 1), value, 1); }
void SyntheticDisc::put16(std::uint32_t address, std::uint16_t value) { storeLe(at(address, 2), value, 2); }
void SyntheticDisc::put32(std::uint32_t address, std::uint32_t value) { storeLe(at(address, 4), value, 4); }
void SyntheticDisc::put64(std::uint32_t address, std::uint64_t value) { storeLe(at(address, 8), value, 8); }
void SyntheticDisc::putFloat(std::uint32_t address, float value) {
    put32(address, std::bit_cast<std::uint32_t>(value));
}
// Each word is placed by itself, so a run of words may pass an end of the table's addresses where
// the same bytes in one putBytes call would be refused.
void SyntheticDisc::putWords(std::uint32_t address, std::initializer_list<std::uint32_t> words) {
    for (std::uint32_t word : words) {
        put32(address, word);
        address += 4;
    }
}
void SyntheticDisc::putString(std::uint32_t address, std::string_view text) {
    std::uint8_t* p = at(address, text.size() + 1);
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = 0;
}

// Replaces an earlier patch at the same offset. Patches are kept apart from the segment and are
// laid over the finished file.
void SyntheticDisc::putFileBytes(std::uint32_t fileOffset, std::span<const std::uint8_t> bytes) {
    filePatches_[fileOffset] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void SyntheticDisc::setEntry(std::uint32_t index, std::vector<std::uint8_t> bytes) {
    // Read before the call below, which moves the bytes away.
    const auto size = static_cast<std::uint32_t>(bytes.size());
    setStoredEntry(index, std::move(bytes), size);
}

void SyntheticDisc::setPackedEntry(std::uint32_t index, std::span<const std::uint8_t> data, unsigned distanceBits,
                                   unsigned flagBytes) {
    setStoredEntry(index, packEntry(data, distanceBits, flagBytes), static_cast<std::uint32_t>(data.size()));
}

void SyntheticDisc::setStoredEntry(std::uint32_t index, std::vector<std::uint8_t> stored, std::uint32_t unpackedSize,
                                   std::uint32_t extraSectors) {
    // The row at archiveEntryCount is the end marker, so the last usable index is one less.
    if (index >= row_->archiveEntryCount) throw std::invalid_argument("an entry past the release's archive table");
    entries_[index] = Entry{std::move(stored), unpackedSize, extraSectors};
}

void SyntheticDisc::setFile(std::string name, std::vector<std::uint8_t> bytes) {
    // Takes back an earlier removal; otherwise files() would still drop the new file at its end.
    std::erase(removed_, name);
    extraFiles_[std::move(name)] = std::move(bytes);
}
void SyntheticDisc::setFile(std::string name, std::string_view text) {
    setFile(std::move(name), std::vector<std::uint8_t>(text.begin(), text.end()));
}
// The name is remembered as well as erased, because a generated file exists only once files() has
// made it.
void SyntheticDisc::removeFile(const std::string& name) {
    extraFiles_.erase(name);
    removed_.push_back(name);
}

// Lays out the file in a fixed order: headers, segments, archive table, patches. The later steps
// overwrite the earlier ones where they meet.
std::vector<std::uint8_t> SyntheticDisc::executableBytes() const {
    const std::uint64_t tableBytes = (std::uint64_t{row_->archiveEntryCount} + 1) * 16;
    const std::uint64_t segmentEnd = kLoadAddress + std::uint64_t{segment_.size()};
    std::uint64_t fileSize =
        std::max<std::uint64_t>(kLoadOffset + segment_.size(), row_->archiveTableOffset + tableBytes);
    for (const auto& [offset, bytes] : filePatches_)
        fileSize = std::max<std::uint64_t>(fileSize, offset + bytes.size());

    // The segment's addresses map to file offsets as the game's do, except
    // those of the archive table's file bytes: their part of the segment is
    // a segment of its own behind everything else in the file.
    const std::uint64_t tableStart = std::uint64_t{row_->archiveTableOffset} - kLoadOffset + kLoadAddress;
    const std::uint64_t tableEnd = tableStart + tableBytes;
    std::vector<ElfProgramHeader> headers;
    std::uint64_t movedOffset = 0;
    // File size and memory size are equal, so the loaded segments have no zero-filled tail.
    const auto addSegment = [&headers](std::uint64_t address, std::uint64_t offset, std::uint64_t size) {
        const auto bytes = static_cast<std::uint32_t>(size);
        headers.push_back({1, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(address), bytes, bytes});
    };
    // Splits only when the segment reaches into the table's addresses; a shorter one fits in a
    // single piece before them.
    if (row_->archiveTableOffset >= kLoadOffset && tableStart < segmentEnd) {
        // Rounded up to 16 and behind the patches too, so the moved piece covers nothing else:
        // 0x1235 becomes 0x1240.
        movedOffset = (fileSize + 15) / 16 * 16;
        // The segment may end inside the table's addresses; then there is no third piece.
        const std::uint64_t movedEnd = std::min(tableEnd, segmentEnd);
        if (tableStart > kLoadAddress) addSegment(kLoadAddress, kLoadOffset, tableStart - kLoadAddress);
        addSegment(tableStart, movedOffset, movedEnd - tableStart);
        if (segmentEnd > tableEnd) addSegment(tableEnd, tableEnd - kLoadAddress + kLoadOffset, segmentEnd - tableEnd);
        fileSize = movedOffset + (movedEnd - tableStart);
    } else {
        addSegment(kLoadAddress, kLoadOffset, segment_.size());
    }
    std::vector<std::uint8_t> file = makeElf(headers, fileSize);
    // Each piece comes from its address in the segment, whichever file offset it was given, so the
    // moved one needs no special case.
    for (const ElfProgramHeader& h : headers) {
        std::memcpy(file.data() + h.fileOffset, segment_.data() + (h.address - kLoadAddress), h.fileSize);
    }

    // The archive table: one record per entry, sectors one after another, then the end marker.
    std::uint32_t sector = 0;
    // Runs one past the last entry: that row has no sizes, and its start sector is the archive's
    // total sector count.
    for (std::uint32_t i = 0; i <= row_->archiveEntryCount; ++i) {
        std::uint8_t* record = file.data() + row_->archiveTableOffset + 16 * std::uint64_t{i};
        const ArchiveRow r = archiveRow(i, sector);
        storeLe(record, r.startSector, 4);
        storeLe(record + 4, r.sectorCount, 4);
        storeLe(record + 8, r.storedSize, 4);
        storeLe(record + 12, r.unpackedSize, 4);
        sector += r.sectorCount;
    }
    // Last, so that a patch can change table rows and even the headers. Where patches overlap, the
    // one with the higher offset wins.
    for (const auto& [offset, bytes] : filePatches_) std::memcpy(file.data() + offset, bytes.data(), bytes.size());
    return file;
}

SyntheticDisc::ArchiveRow SyntheticDisc::archiveRow(std::uint32_t index, std::uint32_t startSector) const {
    ArchiveRow r;
    r.startSector = startSector;
    const auto it = entries_.find(index);
    if (index >= row_->archiveEntryCount || it == entries_.end()) return r;
    const Entry& e = it->second;
    // Rounds up to whole sectors: 2048 bytes take 1, 2049 take 2, and none take 0 plus any extra
    // ones.
    r.sectorCount = static_cast<std::uint32_t>((e.stored.size() + kSector - 1) / kSector) + e.extraSectors;
    r.storedSize = static_cast<std::uint32_t>(e.stored.size());
    r.unpackedSize = e.unpackedSize;
    return r;
}

// Entries not set take no sectors, so summing the set ones below the index gives the same start as
// the running count in executableBytes().
SyntheticDisc::ArchiveRow SyntheticDisc::archiveRow(std::uint32_t index) const {
    std::uint32_t sector = 0;
    for (auto it = entries_.begin(); it != entries_.end() && it->first < index; ++it)
        sector += archiveRow(it->first, 0).sectorCount;
    return archiveRow(index, sector);
}

assets::ExecutableImage SyntheticDisc::executableImage() const {
    auto image = assets::parseExecutable(executableBytes());
    if (!image.ok) throw std::runtime_error(image.error);
    return std::move(image.value);
}

std::vector<std::uint8_t> SyntheticDisc::archiveBytes() const {
    std::vector<std::uint8_t> archive;
    // The map yields ascending indices, so each entry lands at its row's start sector times 2048.
    // The sector formula must stay the same as in archiveRow().
    for (const auto& [index, e] : entries_) {
        const std::size_t sectors = (e.stored.size() + kSector - 1) / kSector + e.extraSectors;
        const std::size_t start = archive.size();
        archive.resize(start + sectors * kSector, 0);
        if (!e.stored.empty()) std::memcpy(archive.data() + start, e.stored.data(), e.stored.size());
    }
    return archive;
}

std::map<std::string, std::vector<std::uint8_t>> SyntheticDisc::files() const {
    std::map<std::string, std::vector<std::uint8_t>> out;
    const std::string cnf = "BOOT2 = cdrom0:\\" + std::string(row_->bootFile) + ";1\r\nVER = 1.00\r\nVMODE = NTSC\r\n";
    out["SYSTEM.CNF"] = std::vector<std::uint8_t>(cnf.begin(), cnf.end());
    out[std::string(row_->bootFile)] = executableBytes();
    out[std::string(row_->archiveFile)] = archiveBytes();
    if (!row_->soundDriverFile.empty()) {
        out[std::string(row_->soundDriverFile)] = driverModule(fixtureReverbModes(*row_), *row_);
    }
    // Extra files follow the generated ones so that they replace them, and removals come last so
    // that they win over both.
    for (const auto& [name, bytes] : extraFiles_) out[name] = bytes;
    for (const auto& name : removed_) out.erase(name);
    return out;
}

std::unique_ptr<MemoryFileSystem> SyntheticDisc::fileSystem() const {
    auto fs = std::make_unique<MemoryFileSystem>();
    // The map is a temporary of this loop, so its bytes can be moved out instead of copied.
    for (auto& [name, bytes] : files()) fs->addFile(name, std::move(bytes));
    return fs;
}

void SyntheticDisc::writeFolder(const std::filesystem::path& folder) const {
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : files()) writeFile(folder / name, bytes);
}

void SyntheticDisc::writeChd(const std::filesystem::path& chd, const std::filesystem::path& workFolder,
                             const std::string& compression) const {
    const auto tree = workFolder / "disc";
    const auto iso = workFolder / "disc.iso";
    // Clears the tree of an earlier run; writeFolder() only adds or overwrites, so a file since
    // removed would otherwise get into the image.
    std::filesystem::remove_all(tree);
    writeFolder(tree);
    runProgram({"xorriso", "-as", "mkisofs", "-quiet", "-V", "CORVESSA", "-o", iso.string(), tree.string()});
    std::vector<std::string> arguments{"chdman", "createcd", "-f", "-i", iso.string(), "-o", chd.string()};
    // With no compression given, chdman uses its own default.
    if (!compression.empty()) {
        arguments.push_back("-c");
        arguments.push_back(compression);
    }
    runProgram(arguments);
}

} // namespace varnel::test
