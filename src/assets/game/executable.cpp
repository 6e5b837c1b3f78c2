#include "assets/game/executable.hpp"

#include "core/bytes.hpp"
#include "core/number_text.hpp"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>

namespace varnel::assets {

using core::Done;
using core::Outcome;
using std::to_string;

std::string hexText(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%" PRIX32, value);
    return text;
}

std::string addressText(std::uint32_t value) { return "0x" + core::hex(value); }

Outcome<ExecutableImage> parseExecutable(std::vector<std::uint8_t> bytes) {
    using Result = Outcome<ExecutableImage>;
    const std::uint64_t size = bytes.size();
    if (size < 52) return Result::failure("executable: " + to_string(size) + " bytes, less than an ELF header");
    const std::uint8_t* b = bytes.data();
    if (b[0] != 0x7F || b[1] != 'E' || b[2] != 'L' || b[3] != 'F')
        return Result::failure("executable: not an ELF file");
    if (b[4] != 1 || b[5] != 1) return Result::failure("executable: not a 32-bit little-endian ELF file");
    core::ByteCursor header(bytes);
    if (const unsigned type = header.u16At(16); type != 2) {
        return Result::failure("executable: ELF type " + to_string(type) + ", not an executable (2)");
    }
    if (const unsigned machine = header.u16At(18); machine != 8) {
        return Result::failure("executable: machine " + to_string(machine) + ", not MIPS (8)");
    }
    if (const unsigned headerSize = header.u16At(42); headerSize != 32) {
        return Result::failure("executable: program headers of " + to_string(headerSize) + " bytes, not 32");
    }
    const unsigned count = header.u16At(44);
    if (count > 64) return Result::failure("executable: " + to_string(count) + " program headers");
    const std::uint64_t tableOffset = header.u32At(28);
    if (tableOffset > size || std::uint64_t{count} * 32 > size - tableOffset) {
        return Result::failure("executable: the program headers lie past the end of the file");
    }

    std::vector<ExecutableImage::Segment> segments;
    for (unsigned i = 0; i < count; ++i) {
        core::ByteCursor h(header.bytesAt(tableOffset + 32 * i, 32));
        const std::uint32_t type = h.u32();
        ExecutableImage::Segment s;
        s.fileOffset = h.u32();
        s.address = h.u32();
        h.skip(4); // the physical address
        s.fileSize = h.u32();
        s.memorySize = h.u32();
        if (type != 1 || s.fileSize == 0) continue;
        const std::string named = "executable: segment " + to_string(i) + " (" + addressText(s.address) + ") ";
        if (s.memorySize < s.fileSize) return Result::failure(named + "holds more bytes in the file than it maps");
        if (s.fileOffset > size || s.fileSize > size - s.fileOffset) {
            return Result::failure(named + "reaches past the end of the file");
        }
        if (std::uint64_t{s.address} + s.memorySize > 0xFFFFFFFFu) {
            return Result::failure(named + "wraps the address space");
        }
        segments.push_back(s);
    }
    if (segments.empty()) return Result::failure("executable: no loadable segment holds bytes of the file");
    std::sort(segments.begin(), segments.end(), [](const auto& a, const auto& c) { return a.address < c.address; });
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const auto& earlier = segments[i - 1];
        const auto& later = segments[i];
        if (later.address < std::uint64_t{earlier.address} + earlier.memorySize) {
            return Result::failure("executable: the segments at " + addressText(earlier.address) + " and " +
                                   addressText(later.address) + " overlap");
        }
    }
    ExecutableImage image;
    image.bytes = std::move(bytes);
    image.segments = std::move(segments);
    return image;
}

std::span<const std::uint8_t> ExecutableImage::span(std::uint32_t address, std::uint32_t count) const {
    for (const Segment& s : segments) {
        if (s.address > address) break;
        const std::uint32_t into = address - s.address;
        if (into >= s.fileSize) continue;
        if (s.fileSize - into < count) break;
        return {bytes.data() + s.fileOffset + into, count};
    }
    return {};
}

std::uint32_t ExeCursor::readUnsigned(std::uint32_t address, std::uint32_t count) {
    if (failed) return 0;
    if (count == 0) return 0;
    const auto bytes = image->span(address, count);
    if (bytes.empty()) {
        failed = true;
        failedAddress = address;
        failedSize = count;
        return 0;
    }
    return static_cast<std::uint32_t>(core::loadLeN(bytes.data(), count));
}

float ExeCursor::readFloat(std::uint32_t address) { return std::bit_cast<float>(readUnsigned(address, 4)); }

std::array<float, 4> ExeCursor::readVec4(std::uint32_t address) {
    return {readFloat(address), readFloat(address + 4), readFloat(address + 8), readFloat(address + 12)};
}

Outcome<Done> ExeCursor::outcome() const {
    if (!failed) return Done{};
    return Outcome<Done>::failure("executable: a read of " + to_string(failedSize) + " bytes at " +
                                  addressText(failedAddress) + " is not in the bytes the file holds");
}

Outcome<std::string> readExeString(ExeCursor& cursor, std::uint32_t address, std::uint32_t limit) {
    std::string text;
    for (std::uint32_t i = 0; i < limit; ++i) {
        const std::uint32_t byte = cursor.readUnsigned(address + i, 1);
        auto read = cursor.outcome();
        if (!read.ok) return Outcome<std::string>::wrap("the string at " + hexText(address), read);
        if (byte == 0) return text;
        text.push_back(static_cast<char>(byte));
    }
    return Outcome<std::string>::failure("the string at " + hexText(address) + " has no end within " +
                                         to_string(limit) + " bytes");
}

} // namespace varnel::assets
