#pragma once
// The car file: the body's and the wheels' part sets, the pieces of the car's
// shadow and the records of its light trails.

#include "assets/game/file_view.hpp"
#include "assets/model/part_sets.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::assets {

struct ShadowPiece {
    std::uint8_t address = 0;
    std::vector<std::array<float, 3>> points;
};

struct TrailRecord {
    std::uint8_t channel = 0;
    std::array<float, 3> from{};
    std::array<float, 3> to{};
    std::array<std::uint8_t, 6> bytes{};
};

// Moved, never copied: the car models keep one per model.
struct CarFile {
    CarFile() = default;
    CarFile(CarFile&&) = default;
    CarFile& operator=(CarFile&&) = default;
    CarFile(const CarFile&) = delete;
    CarFile& operator=(const CarFile&) = delete;

    PartSet bodyParts;
    PartSet wheelParts;
    std::vector<ShadowPiece> shadowPieces;
    std::vector<TrailRecord> trails;
};

// Reads the five-section table with the view's pointer mode (relative, origin 0).
core::Outcome<CarFile> readCarFile(const FileView& view);
core::Outcome<std::vector<ShadowPiece>> readShadowPieces(const FileView& view, std::uint64_t start, std::uint64_t end);
core::Outcome<std::vector<TrailRecord>> readTrailRecords(const FileView& view, std::uint64_t start, std::uint64_t end);
// text + " at offset 0x<offset>" (upper-case hexadecimal).
std::string appendOffset(const std::string& text, std::uint64_t offset);

} // namespace varnel::assets
