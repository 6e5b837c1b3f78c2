#pragma once
// The plain records of a course's view data: the camera's constants, the
// draw data with its visibility lists and the course's light. They are read
// once per race by the loader and never change afterwards.

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::sim {

inline constexpr std::size_t kCameraConstantCount = 154;

// The race camera's constants, each the float the executable holds at its
// address, bit for bit.
struct CameraConstants {
    std::array<float, kCameraConstantCount> values{};
};

using LightRecord = std::array<float, 16>; // four rows of four

// One course's light: records, run tables and station tables per node.
struct LightData {
    std::vector<LightRecord> directionMatrices;
    std::vector<LightRecord> secondMatrices;
    std::vector<std::uint8_t> runsA;
    std::vector<std::uint8_t> runsB;
    std::array<std::vector<std::uint8_t>, 5> stationTables;
    std::array<float, 4> tintScale{};
    std::uint32_t nodeCount = 0;
};

// A fog keyframe: its course node and the floats of both variants.
struct FogKeyframe {
    std::int32_t key = 0;
    std::array<float, 4> first{};
    std::array<float, 4> second{};
};

// The course's fog: the row's four words and its keyframes, the sentinel
// first, keys strictly falling to a last key of 0 or below.
struct FogData {
    std::array<std::uint32_t, 4> words{};
    std::vector<FogKeyframe> keyframes;
};

struct ReflectionRow {
    float start = 0.0f;
    float end = 0.0f;
    std::uint32_t mode = 0;
};

// Every group's table of reflection rows, one run in memory order.
struct ReflectionModes {
    std::vector<ReflectionRow> rows;
    std::vector<std::uint32_t> groupFirstRow;
};

struct VisibilityList {
    std::uint32_t word = 0;
    std::array<std::uint8_t, 4> bytes{};
    std::vector<std::uint16_t> blocks;
};

using BillboardWeight = std::array<float, 3>;

struct DrawData {
    std::int32_t visibilityWord = 0;
    std::vector<VisibilityList> visibility; // eight per course section
    std::array<float, 5> scalars{};
    std::array<std::array<float, 5>, 6> tableA{};
    LightData light;
    FogData fog;
    ReflectionModes reflectionModes;
    std::array<std::array<float, 3>, 18> tableB{};
    std::array<float, 18> tableC{};
    BillboardWeight billboardWeight{};
};

} // namespace varnel::sim
