#pragma once
// The boot executable (a 32-bit little-endian MIPS ELF file), read by the
// game's virtual addresses through its loadable segments.

#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnel::assets {

struct ExecutableImage {
    struct Segment {
        std::uint32_t address = 0;
        std::uint32_t fileOffset = 0;
        std::uint32_t fileSize = 0; // never 0 in a kept segment
        std::uint32_t memorySize = 0;
    };

    // The bytes at the address when all n lie in one segment's file bytes;
    // otherwise an empty span.
    std::span<const std::uint8_t> span(std::uint32_t address, std::uint32_t count) const;

    std::vector<std::uint8_t> bytes;
    std::vector<Segment> segments; // sorted by address, without overlaps
};

core::Outcome<ExecutableImage> parseExecutable(std::vector<std::uint8_t> bytes);

// Reads by address with a sticky failure: the first read that misses is
// remembered, it and every later read give 0, and outcome() reports it.
struct ExeCursor {
    explicit ExeCursor(const ExecutableImage& imageIn) : image(&imageIn) {}

    std::uint32_t readUnsigned(std::uint32_t address, std::uint32_t count);
    float readFloat(std::uint32_t address);
    std::array<float, 4> readVec4(std::uint32_t address);
    core::Outcome<core::Done> outcome() const;

    const ExecutableImage* image;
    bool failed = false;
    std::uint32_t failedAddress = 0;
    std::uint32_t failedSize = 0;
};

// The NUL-terminated string at the address, at most limit bytes long.
core::Outcome<std::string> readExeString(ExeCursor& cursor, std::uint32_t address, std::uint32_t limit);

// "0x%X" of the value.
std::string hexText(std::uint32_t value);
// "0x" and lower-case hexadecimal, as executable addresses are written.
std::string addressText(std::uint32_t value);

} // namespace varnel::assets
