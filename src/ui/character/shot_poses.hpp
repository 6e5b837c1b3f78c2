#pragma once
// The per-tick geometry of a camera shot: the camera one row gives, its
// heading, the shot's light as the frame carries it, the figures' poses out
// of their tracks and the level of shot 1's title.

#include "ui/character/bone_matrices.hpp"
#include "ui/character/cinematic_state.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::ui {

struct ShotCamera {
    Matrix4 cameraToWorld{}; // rows right, up, forward (w 0) and the eye (w 1)
    float verticalFov = 0.0f;
    float horizontalFov = 0.0f;
    std::uint32_t k2 = 0; // the projection's third and fourth words, bit for bit
    std::uint32_t k3 = 0;
    std::uint8_t unusedByte = 0;
    std::uint32_t unusedWord = 0;
};

struct ShotLight {
    std::uint8_t present = 0;
    std::uint8_t track = 0;
    std::uint32_t row = 0;
    std::uint8_t vertexAnimation = 0xFF; // signed: negative for none
    std::uint8_t morphOn = 0;
    std::array<std::int32_t, 16> morphTable{};
    std::array<std::uint8_t, kHiddenPartBytes> hidden{};
    std::uint8_t plain = 0;
    std::uint8_t shadowShown = 0;
    std::array<float, 3> position{};
    Matrix4 lightDirections{};
    Matrix4 lightColours{};
    std::uint16_t figureTracks = 0xFFFF; // figure 0's track in the low byte
};

// Projection words k0 (scale x), k1 (scale y), k2 and k3.
ShotCamera rowCamera(const CameraRow& row, const std::array<float, 4>& projection);
float cameraHeading(const CameraRow& row);
// (x, -y, -z) of a light direction at unit length.
std::array<float, 3> lightDirection(const std::array<float, 3>& direction);
ShotLight buildShotLight(const ShotLightRecord& record, std::uint32_t row);

// The bone matrices of a figure track's frame (the frame wraps at the
// track's frame count), or nothing when the track is missing or malformed.
// The first form keeps out's capacity.
void sampleFigureTrackInto(const CharacterSkeleton& skeleton, std::span<const FigureTrack> tracks, std::uint32_t track,
                           std::uint32_t frame, std::vector<Matrix4>& out);
std::vector<Matrix4> sampleFigureTrack(const CharacterSkeleton& skeleton, std::span<const FigureTrack> tracks,
                                       std::uint32_t track, std::uint32_t frame);
// The translation row of one bone of that pose, or zeros.
std::array<float, 4> sampleFigureBone(const CharacterSkeleton& skeleton, std::span<const FigureTrack> tracks,
                                      std::uint32_t track, std::uint32_t frame, std::uint32_t bone);

// Shot 1's title level, 0..128, by camera row.
std::int32_t titleLevel(std::int32_t row);

} // namespace varnel::ui
