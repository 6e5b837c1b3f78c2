#pragma once
// Camera sections: one 64-byte row a frame of a camera track (eye, projection
// distance, target, roll point). The character pack holds 32 of them for the
// cinematic's 3D shots, the menus' figure pack one for the figure.

#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::assets {

struct CameraRow {
    std::array<float, 3> eye{};
    float projectionDistance = 0.0f;
    std::array<float, 3> target{};
    std::array<float, 3> rollPoint{};
};

// Vector i holds the rows of the character pack's section 108 + i.
struct CharacterCameras {
    std::array<std::vector<CameraRow>, 32> tracks;
};

// One camera section; the caller names the section in front of a failure.
core::Outcome<std::vector<CameraRow>> readCameraRows(std::span<const std::uint8_t> section);
// The 32 camera sections of the character pack's bytes.
core::Outcome<CharacterCameras> readCharacterCameras(std::span<const std::uint8_t> pack);

} // namespace varnel::assets
