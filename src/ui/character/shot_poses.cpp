/*
 * Works out a camera shot's geometry from the recorded tables, without keeping state between
 * calls. One camera row gives a view matrix, fields of view and a heading, and a light record
 * gives the light matrices and the hidden-part block for a row. The figure functions build on each
 * other: a bone lookup samples the whole pose, which checks the track before slicing a frame out
 * of it.
 */
#include "ui/character/shot_poses.hpp"

#include <bit>
#include <cmath>
#include <limits>

namespace varnel::ui {

namespace {

using Vector3 = std::array<float, 3>;

// Finite on purpose: zero times this is still zero, while zero times infinity would be NaN.
constexpr float kLargestFloat = std::numeric_limits<float>::max();

// Unit length, the terms summed y, x, z; a zero vector scales by the
// largest finite float.
Vector3 unitOf(const Vector3& v) {
    const float length = std::sqrt((v[1] * v[1] + v[0] * v[0]) + v[2] * v[2]);
    const float inverse = length > 0.0f ? 1.0f / length : kLargestFloat;
    return {v[0] * inverse, v[1] * inverse, v[2] * inverse};
}

} // namespace

// Builds the axes by cross products. With the eye at the origin, the target at (0, 0, 1) and the
// up point at (0, 1, 0), forward is (0, 0, 1), right is (-1, 0, 0) and the second row is (0, -1,
// 0). That row points away from the up point, so coordinates along it grow down the screen.
ShotCamera rowCamera(const CameraRow& row, const std::array<float, 4>& k) {
    const Vector3& p = row.eye;
    const Vector3& t = row.target;
    const Vector3& u = row.up;
    const Vector3 d = {t[0] - p[0], t[1] - p[1], t[2] - p[2]};
    const Vector3 forward = unitOf(d);
    const Vector3 a = {p[0] - u[0], p[1] - u[1], p[2] - u[2]};
    const Vector3 c = {a[1] * d[2] - a[2] * d[1], a[2] * d[0] - a[0] * d[2], a[0] * d[1] - a[1] * d[0]};
    const Vector3 r = unitOf(c);
    const Vector3& f = forward;
    const Vector3 up = {r[2] * f[1] - r[1] * f[2], r[0] * f[2] - r[2] * f[0], r[1] * f[0] - r[0] * f[1]};
    ShotCamera camera;
    camera.cameraToWorld = {r[0], r[1], r[2], 0.0f, up[0], up[1], up[2], 0.0f,
                            f[0], f[1], f[2], 0.0f, p[0],  p[1],  p[2],  1.0f};
    const float s = row.focalLength;
    // The half screen is 112 lines high and 320 wide. If scale y times the focal length is 112,
    // the arctangent is 45 degrees and the field is 90, held in radians.
    camera.verticalFov = 2.0f * core::atanFloat(112.0f / (k[1] * s));
    camera.horizontalFov = 2.0f * core::atanFloat(320.0f / (s * k[0]));
    camera.k2 = std::bit_cast<std::uint32_t>(k[2]);
    camera.k3 = std::bit_cast<std::uint32_t>(k[3]);
    return camera;
}

// Only the x and z differences enter, so the camera's pitch does not change the heading.
float cameraHeading(const CameraRow& row) {
    return core::atan2f(row.target[0] - row.eye[0], row.target[2] - row.eye[2]);
}

std::array<float, 3> lightDirection(const std::array<float, 3>& v) { return unitOf({v[0], -v[1], -v[2]}); }

ShotLight buildShotLight(const ShotLightRecord& r, std::uint32_t row) {
    ShotLight light;
    // Packed even for an absent record. The unsigned casts stop a track of -1 from filling the
    // upper bits: tracks 2 and -1 give 0xFF02.
    light.figureTracks = static_cast<std::uint16_t>(static_cast<std::uint8_t>(r.figureTrack0) |
                                                    (static_cast<std::uint8_t>(r.figureTrack1) << 8));
    if (r.present == 0) return light;
    light.present = 1;
    light.track = r.track;
    light.vertexAnimation = r.vertexAnimation;
    light.plain = r.plain;
    light.shadowShown = r.shadowShown;
    light.morphOn = r.morphOn;
    light.row = row;
    light.morphTable = r.morphTable;
    // A switch tick of 0 means no switch. With a switch tick of 10, row 10 still uses block A and
    // row 11 is the first to use block B.
    light.hidden = r.switchTick != 0 && row > r.switchTick ? r.blockB : r.blockA;
    light.position = r.position;
    if (r.lightsPresent != 0) {
        for (std::size_t i = 0; i < 3; ++i) {
            const Vector3 d = lightDirection({r.lightWords[3 * i], r.lightWords[3 * i + 1], r.lightWords[3 * i + 2]});
            // Each direction fills a column, not a row: the y of light 2 goes to element 4 * 1 + 2
            // = 6. CharacterPoser::flattenShadow reads light 0 back from elements 0, 4 and 8.
            for (std::size_t c = 0; c < 3; ++c) light.lightDirections[4 * c + i] = d[c];
        }
        // Colours fill rows instead, from word 9 on, at half their stored value.
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t c = 0; c < 3; ++c) light.lightColours[4 * i + c] = r.lightWords[9 + 3 * i + c] * 0.5f;
    }
    return light;
}

void sampleFigureTrackInto(const CharacterSkeleton& skeleton, std::span<const FigureTrack> tracks, std::uint32_t track,
                           std::uint32_t frame, std::vector<Matrix4>& out) {
    out.clear();
    if (track >= tracks.size()) return;
    const FigureTrack& t = tracks[track];
    const std::uint64_t bones = t.boneCount, frames = t.frameCount, perFrame = t.translationsPerFrame;
    // The sizes must match exactly, so the slices below stay inside the tables. The counts were
    // widened to 64 bits so that the products cannot wrap.
    if (frames == 0 || bones == 0 || t.rotations.size() != frames * bones || t.translations.size() != frames * perFrame)
        return;
    const std::uint64_t f = frame % frames;
    const TrackFrame pose{std::span(t.rotations).subspan(f * bones, bones),
                          std::span(t.translations).subspan(f * perFrame, perFrame)};
    boneMatricesInto(skeleton, pose, translationMatrix({0.0f, 0.0f, 0.0f}), out);
}

std::vector<Matrix4> sampleFigureTrack(const CharacterSkeleton& skeleton, std::span<const FigureTrack> tracks,
                                       std::uint32_t track, std::uint32_t frame) {
    std::vector<Matrix4> out;
    sampleFigureTrackInto(skeleton, tracks, track, frame, out);
    return out;
}

std::array<float, 4> sampleFigureBone(const CharacterSkeleton& skeleton, std::span<const FigureTrack> tracks,
                                      std::uint32_t track, std::uint32_t frame, std::uint32_t bone) {
    const std::vector<Matrix4> m = sampleFigureTrack(skeleton, tracks, track, frame);
    if (bone >= m.size()) return {};
    return {m[bone][12], m[bone][13], m[bone][14], m[bone][15]};
}

// Fades in over rows 120 to 179, holds 128, and fades out over rows 420 to 479. Row 150 gives 30 /
// 60 * 128 = 64, as does row 450; fractions are cut off, so row 121 gives 2.
std::int32_t titleLevel(std::int32_t row) {
    if (row < 120) return 0;
    if (row < 180) return static_cast<std::int32_t>(static_cast<float>(row - 120) / 60.0f * 128.0f);
    if (row < 420) return 128;
    if (row < 480) return static_cast<std::int32_t>(static_cast<float>(480 - row) / 60.0f * 128.0f);
    return 0;
}

} // namespace varnel::ui
