#pragma once
// The course flyover before the countdown: the camera path's shots, each
// moving a camera point and a target point over its ticks, placed by the
// player's car, the world or the course's lanes, eased, zoomed by distance
// and shaken. The lane operations and the shot placement serve the demo
// camera too. Single precision in the game's order; arctangents and floors
// are the console-exact ones.

#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/view_records.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace varnel::sim {

// The camera constants the flyover reads by index.
namespace flyoverconst {
inline constexpr std::size_t viewScale = 9;
inline constexpr std::size_t leftLane = 10;
inline constexpr std::size_t rightLane = 11;
inline constexpr std::size_t laneScale = 12;
inline constexpr std::size_t zoomFactor = 13;
inline constexpr std::size_t focusScale = 14;
inline constexpr std::size_t focusZoom = 15;
inline constexpr std::size_t focusWord = 16;
inline constexpr std::size_t focusConstant = 17;
inline constexpr std::size_t shakeScale = 20;
inline constexpr std::size_t shakeReach = 21;
} // namespace flyoverconst

// What the flyover reads of the race's first car.
struct FlyoverCar {
    Vec4 position{}; // car words 0 to 3
    Mat4 frame{};    // car words 202 to 217
    std::int32_t node = 0;
    float fraction = 0.0f; // car word 78
};

// The shake's inputs: the library random word and the shake offsets, both
// advanced by a shaken shot, and the camera's view matrix.
struct ShakeRecord {
    std::uint32_t random = 0;
    std::array<float, 2> shake{};
    Mat4 viewMatrix{};
};

// A shot's camera for one tick.
struct ShotPose {
    float pitch = 0.0f;
    float yaw = 0.0f;
    float roll = 0.0f;
    Vec4 position{};
    float zoom = 0.0f;
    float zoomFactor = 0.0f;              // zoom x camera constant 13
    std::array<std::uint32_t, 7> extra{}; // the focus word, then six floats' bits
};

struct ShotPoints {
    Vec4 camera{};
    Vec4 target{};
    float zoom = 0.0f;
    float roll = 0.0f;
};

// The flyover of the first view for the tick's clock word; the camera, the
// random word and the shake are written only when every step succeeded.
void flyoverView(ViewCamera& camera, std::span<const IntroShot> shots, const CourseRing& course,
                 const ViewData& viewData, const FlyoverCar& car, std::uint32_t clock, std::uint32_t& random,
                 std::array<float, 2>& shake);

// The flyover car of hub word 23's car.
FlyoverCar flyoverCarOf(const RaceState& state);

// flyoverView on the race's first car and the state's library random word.
void flyoverFromState(ViewCamera& camera, std::span<const IntroShot> shots, const CourseRing& course,
                      const ViewData& viewData, RaceState& state, std::uint32_t clock, std::array<float, 2>& shake);

// A shot's camera at ease point t; `shake` may be null (no shake).
ShotPose shotPose(const CameraShot& shot, float t, const FlyoverCar& car, const CourseRing& course,
                  const ViewData& viewData, ShakeRecord* shake);
ShotPoints shotPoints(const CameraShot& shot, float t, const FlyoverCar& car, const CourseRing& course,
                      const ViewData& viewData);
Vec4 blendPoints(std::uint8_t kindA, std::uint8_t kindB, const Vec4& a, const Vec4& b, float c, const FlyoverCar& car,
                 const CourseRing& course, const ViewData& viewData);
Vec4 shotPoint(std::uint8_t kind, const Vec4& point, const FlyoverCar& car, const CourseRing& course,
               const ViewData& viewData);

// The shot placement as the demo camera calls it.
inline ShotPose shotPlacement(const CameraShot& shot, float t, const FlyoverCar& car, const CourseRing& course,
                              const ViewData& viewData, ShakeRecord* shake) {
    return shotPose(shot, t, car, course, viewData, shake);
}

// The ease of a moving shot: 0 below 0, 1 above 1, else the cubic of the
// two ease values clamped to 0..1.
float easeShot(float x, float e1, float e2);

// A point of the course's lanes at ring position x (node and fraction) and
// a lateral value (negative left, by camera constant 10; else right, by 11).
Vec4 lanePoint(const CourseRing& course, const ViewData& viewData, float position, float lateral);

// The course point at node + fraction and a lateral value, as the demo
// camera's free view asks for it.
inline Vec4 courseHeight(const CourseRing& course, const ViewData& viewData, std::int32_t node, float fraction,
                         float lateral) {
    return lanePoint(course, viewData, static_cast<float>(node) + fraction, lateral);
}

// The course node whose side lines hold the point, searched outward from
// `start`; `start` itself when none does.
std::int32_t laneNode(const CourseRing& course, const ViewData& viewData, const Vec4& point, std::int32_t start);

// The visibility node of a camera point (in course units), as the demo
// camera asks for it.
inline std::int32_t visibilityIndex(const CourseRing& course, const ViewData& viewData, const Vec4& point,
                                    std::int32_t start) {
    return laneNode(course, viewData, point, start);
}

// Node i of the ring; outside the ring the course lanes' fault.
const CourseNode& courseLaneNode(const CourseRing& course, std::int32_t index);

// Moves the camera and target points by the shake of `level`, two draws of
// the game's generator.
void shakeCamera(Vec4& cameraPoint, Vec4& targetPoint, std::uint32_t level, ShakeRecord& shake,
                 const ViewData& viewData);

} // namespace varnel::sim
