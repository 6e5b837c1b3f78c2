#pragma once
// A course's camera path (the flyover's intro shots, the demo camera's three
// lists) chosen for a race and turned into the shots the cameras read.

#include "assets/course/camera_paths.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "core/outcome.hpp"
#include "load/entry_reads.hpp"
#include "replay/race_start.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace varnel::load {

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
};

struct DemoShot {
    std::uint16_t number = 0;
    std::uint16_t second = 0;
    CameraShot shot;
    float shotValue = 0.0f; // 0.0 for a shot of kind 0
};

using DemoShotLists = std::array<std::vector<DemoShot>, 3>;

// The shot as the cameras read it. A point's kinds become its group's a and
// b, its eight floats (the three-vector, the four-vector, the scalar) the
// group's words; (value0, word, value1) the three words; the extra block's
// flag words their bits, its three-vector the values and its four-vector's
// 16 bytes the tail.
CameraShot convertShot(const assets::CameraShot& shot);
// The shot's last float, kept apart in a demo shot.
float shotValueOf(const assets::CameraShot& shot);

// The race's camera path file: the selector's entry for the race's group,
// course sub and direction, read and parsed.
core::Outcome<assets::CameraPathFile> loadCameraPath(const assets::ReleaseRow& row,
                                                     const assets::ExecutableImage& image, const host::RaceStart& words,
                                                     const EntryReader& reader);
// Section 0's shots; a path without them fails.
core::Outcome<std::vector<IntroShot>> readIntroShots(const assets::CameraPathFile& path);
// Sections 1 to 3; an empty section fails, naming it.
core::Outcome<DemoShotLists> readDemoShots(const assets::CameraPathFile& path);

} // namespace varnel::load
