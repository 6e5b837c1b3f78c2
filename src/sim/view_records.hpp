#pragma once
// The plain records of a course's view data: the camera's constants, the
// draw data with its visibility lists and the course's light, the camera
// path's shots and the view's moving scenery. They are read once per race by
// the loader and never change afterwards.

#include "assets/course/scenery_entries.hpp"
#include "sim/beacon_tables.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace varnel::sim {

inline constexpr std::size_t kCameraConstantCount = 154;

// The race camera's constants, each the float the executable holds at its
// address, bit for bit.
struct CameraConstants {
    std::array<float, kCameraConstantCount> values{};
    bool operator==(const CameraConstants&) const = default;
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
    bool operator==(const LightData&) const = default;
};

// A fog keyframe: its course node and the floats of both variants.
struct FogKeyframe {
    std::int32_t key = 0;
    std::array<float, 4> first{};
    std::array<float, 4> second{};
    bool operator==(const FogKeyframe&) const = default;
};

// The course's fog: the row's four words and its keyframes, the sentinel
// first, keys strictly falling to a last key of 0 or below.
struct FogData {
    std::array<std::uint32_t, 4> words{};
    std::vector<FogKeyframe> keyframes;
    bool operator==(const FogData&) const = default;
};

struct ReflectionRow {
    float start = 0.0f;
    float end = 0.0f;
    std::uint32_t mode = 0;
    bool operator==(const ReflectionRow&) const = default;
};

// Every group's table of reflection rows, one run in memory order.
struct ReflectionModes {
    std::vector<ReflectionRow> rows;
    std::vector<std::uint32_t> groupFirstRow;
    bool operator==(const ReflectionModes&) const = default;
};

struct VisibilityList {
    std::uint32_t word = 0;
    std::array<std::uint8_t, 4> bytes{};
    std::vector<std::uint16_t> blocks;
    bool operator==(const VisibilityList&) const = default;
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
    bool operator==(const DrawData&) const = default;
};

// One of a shot's two point groups: its two kinds and eight words.
struct ShotGroup {
    std::uint8_t a = 2;
    std::uint8_t b = 2;
    std::array<std::uint32_t, 8> words{};
    bool operator==(const ShotGroup&) const = default;
};

// The flag words' bits and what follows them, present in some shots.
struct ShotExtra {
    bool firstBit0 = false;
    bool firstBit1 = false;
    bool firstBit2 = false;
    std::uint32_t secondBits8to10 = 0;
    bool secondBit0 = false;
    bool secondBit4 = false;
    bool firstBit8 = false;
    std::uint32_t secondBits12to13 = 0;
    std::uint32_t secondBits1to3 = 0;
    std::array<float, 3> values{};
    std::array<std::uint8_t, 16> tail{};
    bool operator==(const ShotExtra&) const = default;
};

struct CameraShot {
    std::uint8_t kind = 0; // bit 0: two points; bit 1: the extra block
    ShotGroup groupA;
    ShotGroup groupB;
    std::array<std::uint32_t, 3> words{};
    std::optional<ShotExtra> extra;
    bool operator==(const CameraShot&) const = default;
};

struct IntroShot {
    std::uint32_t number = 0;
    std::uint32_t second = 0; // the tick at which the shot ends
    CameraShot shot;
    bool operator==(const IntroShot&) const = default;
};

struct DemoShot {
    std::uint16_t number = 0;
    std::uint16_t second = 0;
    CameraShot shot;
    float shotValue = 0.0f; // 0.0 for a shot of kind 0
    bool operator==(const DemoShot&) const = default;
};

using DemoShotLists = std::array<std::vector<DemoShot>, 3>;

// One scenery event as the view's scenery keeps it: the event's fourteen
// halfwords sign-extended, but for word 10, which holds the index of the
// object's animation in the scenery's animations, and the event's byte 28.
struct SceneryObject {
    static constexpr std::size_t kLightSwitch = 0; // 4-bit field s: a light on course sub s
    static constexpr std::size_t kType = 9;
    static constexpr std::size_t kAnimation = 10;
    static constexpr std::size_t kFirstLightNode = 11; // words 11 to 13: course subs 0 to 2

    std::array<std::int32_t, 14> words{};
    std::uint8_t flag = 0;

    std::int32_t type() const { return words[kType]; }
    std::int32_t animation() const { return words[kAnimation]; }
    std::int32_t lightNode(std::uint32_t sub) const { return words[kFirstLightNode + sub]; }
    bool operator==(const SceneryObject&) const = default;
};

// A bird kind's two wing-beat tracks.
struct WingBeat {
    assets::RotationTrack first;
    assets::RotationTrack second;
    bool operator==(const WingBeat&) const = default;
};

inline constexpr std::size_t kSkeletonSlots = 5;

// The course group's moving scenery as the view draws and animates it.
struct ViewScenery {
    std::vector<SceneryObject> objects;
    std::array<std::vector<assets::SceneryBone>, kSkeletonSlots> skeletons;
    std::vector<assets::SceneryAnimation> animations;
    std::array<WingBeat, 2> wingBeats;
    std::array<float, 5> motion{}; // pi, 2 pi and three further floats
    float sceneryFloat = 0.0f;
    BeaconTable beacons{};
    std::uint8_t beaconSwitch = 0;
    std::array<float, 7> beaconFloats{};
    std::array<std::uint8_t, 4> colourChannels{};
    std::array<float, 14> positionalSound{};
    bool operator==(const ViewScenery&) const = default;
};

} // namespace varnel::sim
