#pragma once
// A race's camera-path file (intro shots and three further shot lists) and
// the executable's selector table that picks the file of a race.

#include "core/bytes.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varnel::assets {

struct ExecutableImage;
struct ReleaseRow;

struct CameraPoint {
    std::array<std::uint8_t, 2> kinds{};
    std::array<float, 3> vector3{};
    std::array<float, 4> vector4{};
    float scalar = 0;
    friend bool operator==(const CameraPoint&, const CameraPoint&) = default;
};

struct CameraShotExtra {
    std::array<std::uint16_t, 2> words{};
    std::array<float, 3> vector3{};
    std::array<float, 4> vector4{};
};

struct CameraShot {
    std::uint16_t tableWord0 = 0;
    std::uint16_t tableWord1 = 0;
    bool twoPoints = false;
    CameraPoint pointA;
    CameraPoint pointB;
    float value0 = 0;
    float value1 = 0;
    float value2 = 0;
    std::uint32_t word = 0;
    std::optional<CameraShotExtra> extra;
};

struct CameraPathFile {
    std::vector<CameraShot> introShots;
    std::array<std::vector<CameraShot>, 3> otherShots;
};

struct CameraPathSelector {
    std::vector<std::uint32_t> entries;
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;

    // Never fails: a row or column past the table reads row or column 0.
    std::uint32_t at(std::uint32_t row, std::uint32_t column, bool secondHalf) const;
};

// A cursor over one shot body; only the first fault's text is kept.
struct ShotReader {
    explicit ShotReader(std::span<const std::uint8_t> bytes) : cursor(bytes) {}

    core::ByteCursor cursor; // holds the first fault

    std::uint16_t readU16();
    std::uint32_t readU32();
    float readFloat();
    std::uint8_t readPointKind();
    CameraShotExtra readExtra();
    // False on a fault, whose text is then cursor.error().
    bool readShot(std::uint32_t kind, CameraShot& shot);

private:
    void readPoint(CameraPoint& point);
};

core::Outcome<CameraPathFile> readCameraPathFile(std::span<const std::uint8_t> file);
core::Outcome<core::Done> readCameraPathSection(std::uint32_t index, std::span<const std::uint8_t> section,
                                                CameraPathFile& file);
core::Outcome<CameraPathSelector> selectCameraPaths(const ExecutableImage& image, const ReleaseRow& row);

} // namespace varnel::assets
