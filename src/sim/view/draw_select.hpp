#pragma once
// What one view draws, decided once a tick: the cars handed to the drawing
// and the cars lit, the course's visibility list for the view's node and
// heading, each car's light, level of detail and reflection, and the fog.
// The race's views, the demo and replay view and the rear mirror each make
// their list of cars and end in applyCarList, which works on a copy of the
// select and replaces it only when every step has passed.

#include "sim/facts/car_draw_frames.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/view_records.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

// The cars one view deals with and how (made afresh, then consumed).
struct CarList {
    std::int32_t node = 0;      // the view's course node
    std::int32_t nodeCount = 0; // the course's
    float heading = 0.0f;       // the camera's direction y
    std::int32_t kind = 0;      // 0 a view, 1 the rear mirror, 2 and 3 the split race's views
    std::int32_t phase = 0;
    std::int32_t cameraMode = 0;
    std::int32_t lookingBack = 0;
    std::int32_t viewCar = 0; // 0 to 13
    std::array<std::int32_t, 14> others{};
    std::int32_t otherCount = 0;
    std::array<std::int32_t, 15> handOver{};
    std::int32_t handOverCount = 0;
    std::array<std::int32_t, 15> allCars{};
    std::int32_t allCount = 0;
    std::array<std::uint64_t, 14> rows{}; // per car, its row of the level table
    std::int32_t shownCar = -1;
    std::uint8_t viewFlag = 1;
    std::uint8_t split = 0;
};

// The cars of view 0 or 1 of a live race.
CarList raceCarList(const RaceState& state, const SimData& simData, const ViewCamera& camera, std::int32_t view);
// The demo's and the replay's cars: the race's whole list, `shownCar` (0 to
// 13) followed; a free camera hands every car over.
CarList demoCarList(const RaceState& state, const SimData& simData, const ViewCamera& camera, std::int32_t shownCar,
                    bool cameraFree);
// Fills the select from the list; on a fault the select keeps what it held.
void applyCarList(DrawSelect& select, const RaceState& state, const SimData& simData, const CarDrawFrames& frames,
                  const ViewData& viewData, const ViewCamera& camera, const CarList& list);

void selectView(DrawSelect& select, const RaceState& state, const SimData& simData, const CarDrawFrames& frames,
                const ViewData& viewData, const ViewCamera& camera, std::int32_t view);
void selectDemoView(DrawSelect& select, const RaceState& state, const SimData& simData, const CarDrawFrames& frames,
                    const ViewData& viewData, const ViewCamera& camera, std::int32_t shownCar, bool cameraFree);
void selectRearMirror(DrawSelect& select, const RaceState& state, const SimData& simData, const CarDrawFrames& frames,
                      const ViewData& viewData, const ViewCamera& mirror);

// The screen window of the levels, in sixteenths of a pixel.
inline constexpr std::int32_t kScreenLeft = 27648;
inline constexpr std::int32_t kScreenRight = 37888;
inline constexpr std::int32_t kScreenTop = 30976;
inline constexpr std::int32_t kScreenBottom = 34560;

// The view matrix times the projection of the draw scalars: a view-space
// point (x, y, z, 1) goes to (x + t z, m y + t z, C z + L, w z).
Mat4 screenMatrix(const ViewCamera& camera, const DrawData& drawData);

// One car's level: its box's eight corners (the bounds in model units of
// 1/16) through the body frame and the screen matrix, its distance along
// the view, and the row's four level distances and far limit.
CarLevel carLevel(const Mat4& body, const std::array<float, 6>& bounds, const Mat4& screen, const Mat4& view,
                  float projection, const Vec4& position, const std::array<float, 5>& row);

} // namespace varnel::sim
