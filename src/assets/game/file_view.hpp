#pragma once
// A bounded view of one data file, read by offset with a sticky failure, and
// packs: a count, rising section offsets and the sections.

#include "core/outcome.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnel::assets {

// Threads: a view is not shared; a read that fails records its failure in
// the view, so each thread reads through a copy of its own (fresh()).
struct FileView {
    FileView() = default;
    explicit FileView(std::span<const std::uint8_t> bytesIn, std::uint32_t pointerModeIn = 0,
                      std::uint32_t pointerBaseIn = 0)
        : bytes(bytesIn), pointerMode(pointerModeIn), pointerBase(pointerBaseIn) {}

    // A working copy: the same bytes, mode and base, with no failure.
    FileView fresh() const { return FileView(bytes, pointerMode, pointerBase); }

    bool failed() const { return !error.empty(); }
    std::span<const std::uint8_t> range(std::uint64_t offset, std::uint64_t length);
    std::uint64_t readUnsigned(std::uint64_t offset, std::uint64_t count);
    float readFloat(std::uint64_t offset);
    // A stored pointer as an offset in the view: origin + pointer in relative
    // mode (0), pointer - pointerBase in absolute mode.
    std::uint64_t readPointer(std::uint64_t offset, std::uint64_t origin);
    void fail(std::string text);
    // The program bytes of the DMA reference tag at the offset (its eight code
    // bytes, then QWC quadwords at origin + ADDR) replace program's contents;
    // false when the view has failed, program then unchanged. Built with the
    // course file's reader.
    bool readReferenceTag(std::uint64_t tagOffset, std::uint64_t origin, std::vector<std::uint8_t>& program);

    std::span<const std::uint8_t> bytes;
    std::uint32_t pointerMode = 0;
    std::uint32_t pointerBase = 0;
    std::string error; // the first failure; empty while healthy
};

core::Outcome<std::uint32_t> packCount(std::span<const std::uint8_t> pack);
core::Outcome<std::span<const std::uint8_t>> packSection(std::span<const std::uint8_t> pack, std::uint32_t index);

} // namespace varnel::assets
