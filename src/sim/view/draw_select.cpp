/*
 * Decides, for one view of one frame, which cars are drawn and at what level of detail, which
 * course blocks are visible, and which fog and car light apply. A CarList is built first, by
 * raceCarList for a race view or by demoCarList for the demo; selectRearMirror takes a race list
 * and alters it. applyCarList then turns the list into a DrawSelect through chooseBlocks, the
 * light and fog lookups and carLevels. The list carries the choices between kinds of view (level
 * rows, block count kind, cars handed over), so the later steps need not ask which view they
 * serve.
 */
#include "sim/view/draw_select.hpp"

#include "core/maths.hpp"
#include "sim/events/fault.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/view/light_lookups.hpp"
#include "sim/view/view_fog.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace varnel::sim {
namespace {

constexpr const char* kSelect = "draw select";
constexpr const char* kHandOver = "draw select 0x218968";

// Reinterprets the word's bits, so 0xFFFFFFFF reads as -1; the phase test for values below 1 in
// raceCarList depends on that sign.
std::int32_t hubInt(const RaceState& state, std::size_t word) { return std::bit_cast<std::int32_t>(state.hub[word]); }

// A car reference of a hub word: 1 to 14, else the fault `message`.
std::int32_t carIndexOf(const RaceState& state, std::size_t word, const char* message) {
    const std::uint32_t reference = state.hub[word];
    // The unsigned subtraction lets one comparison refuse both ends: reference 0 wraps to
    // 0xFFFFFFFF and 15 gives 14, while 1 to 14 become indices 0 to 13.
    if (reference - 1u >= 14u) raiseSimFault(kSelect, message);
    return static_cast<std::int32_t>(reference - 1u);
}

// Appends in call order, and that order reaches DrawSelect as handOverList; applyCarList
// separately reduces the list to one flag per car.
void handOver(CarList& list, std::int32_t car) {
    if (car < 0 || car > 13) raiseSimFault(kHandOver, "a car the draw hands over is not in the pool");
    list.handOver[static_cast<std::size_t>(list.handOverCount++)] = car;
}

// The header every list starts with: the view's node, the course and the camera.
void listHeader(CarList& list, const RaceState& state, const SimData& simData, const ViewCamera& camera,
                std::int32_t car) {
    // A camera with its own node overrides the car's. The choice matters beyond this field, since
    // both the visibility group and the fog are looked up from list.node.
    list.node = camera.ownNode != 0 ? camera.node : state.cars[static_cast<std::size_t>(car)].node;
    list.nodeCount = simData.course.nodeCount();
    list.heading = camera.direction[1];
    // Kind 0 is the single full view. Callers that need another kind set it after this header,
    // because a later call here would reset it.
    list.kind = 0;
    list.phase = hubInt(state, hub::phase);
    list.cameraMode = camera.mode;
    list.lookingBack = camera.lookingBack;
    list.viewCar = car;
}

// The visibility list of the view's course section and heading octant.
void chooseBlocks(DrawSelect& work, const DrawData& drawData, const CarList& list) {
    if (drawData.visibility.empty())
        raiseSimFault(kSelect, "the course has no visibility lists (load::loadDrawData has not been called)");
    const std::int32_t n = list.nodeCount;
    if (n <= 0) raiseSimFault("draw select 0x21D850", "a course with no nodes");
    // The sum wraps in 32 bits as the console's does.
    const std::uint32_t sum = static_cast<std::uint32_t>(drawData.visibilityWord) +
                              static_cast<std::uint32_t>(list.node) + static_cast<std::uint32_t>(n);
    // Each group spans 20 nodes, and adding n beforehand keeps a moderately negative offset from
    // giving a negative remainder. With n = 200, an offset of 0 and node 45, the sum 245 leaves
    // 45, which is group 2.
    const std::int32_t group = (std::bit_cast<std::int32_t>(sum) % n) / 20;

    float a = list.heading;
    if (a < 0.0f) a = a + drawData.scalars[0];
    // The octant's divisor is used as loaded: a zero makes the ratio infinite
    // or not a number, which the range check below refuses.
    const float ratio = a / drawData.scalars[1];
    // Adding one half before the truncation below rounds to the nearest octant. A ratio of 2.6
    // becomes 3.1 and gives 3; 7.6 becomes 8.1, gives 8 and wraps to sector 0.
    const double h = static_cast<double>(ratio) + 0.5;
    // Written as a negated range so that a not-a-number value, which fails both comparisons, is
    // refused too. The bound also keeps the integer conversion that follows within 32 bits.
    if (!(h > -1e9 && h < 1e9)) raiseSimFault("draw select 0x21AE80", "the camera's heading is not a finite angle");
    const auto octant = static_cast<std::int32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(h)));
    const std::int32_t sector = octant % 8;
    // Lists are stored eight to a group, one per sector: group 2 with sector 3 is list 19.
    const std::int64_t index = static_cast<std::int64_t>(group) * 8 + sector;
    if (sector < 0 || sector > 7 || group < 0 || index >= static_cast<std::int64_t>(drawData.visibility.size()))
        raiseSimFault("draw select 0x21AF20", "the course has no visibility list for this node and heading");

    const VisibilityList& chosen = drawData.visibility[static_cast<std::size_t>(index)];
    // One stored list serves several kinds of view. The kind picks how many blocks are taken from
    // its front: the full word for kind 0, byte 0 for the rear mirror, byte 1 for either split
    // view. The mirror alone also takes its flag from byte 3 instead of byte 2.
    std::uint32_t count = chosen.word;
    std::uint32_t flag = chosen.bytes[2];
    if (list.kind == 1) {
        count = chosen.bytes[0];
        flag = chosen.bytes[3];
    } else if (list.kind == 2 || list.kind == 3) {
        count = chosen.bytes[1];
    }
    // The cap comes before the length check, so an oversized count is cut to the capacity of
    // work.blocks and the list has to hold just that many.
    if (count > work.blocks.size()) count = static_cast<std::uint32_t>(work.blocks.size());
    if (chosen.blocks.size() < count)
        raiseSimFault("draw select 0x21D0B0", "the list holds fewer blocks than its count");
    work.blockCount = count;
    work.listFlag = flag;
    // work starts as a copy of the previous selection, so without this clearing old block numbers
    // would remain beyond the new count.
    work.blocks.fill(0);
    for (std::uint32_t k = 0; k < count; ++k) work.blocks[k] = chosen.blocks[k];
    work.visGroup = group;
    work.visSector = sector;
    work.visKind = list.kind;
}

// The first of the four level distances that is set and beyond `distance`.
std::int32_t levelFor(const std::array<float, 5>& row, float distance) {
    // A limit of zero marks an unused level and is skipped. With limits 50, 0, 200, 0, a distance
    // of 120 gives level 2 and a distance of 250 gives 4. A distance equal to a limit moves on to
    // the next one.
    for (std::int32_t m = 0; m < 4; ++m) {
        const float limit = row[static_cast<std::size_t>(m)];
        if (limit != 0.0f && limit > distance) return m;
    }
    return 4;
}

// The six values are read as one pair per axis: 0 and 1 for x, 2 and 3 for y, 4 and 5 for z.
// carLevel picks its box corners by that layout.
std::array<float, 6> modelBounds(const SimData& simData, std::size_t car) {
    std::array<float, 6> bounds{};
    for (std::size_t k = 0; k < 6; ++k) bounds[k] = simData.carBodies[car].at(k);
    return bounds;
}

// Relies on applyCarList having filled handedOver and reset the levels: a car that is not handed
// over is skipped here and keeps its default CarLevel.
void carLevels(DrawSelect& work, const RaceState& state, const SimData& simData, const CarDrawFrames& frames,
               const DrawData& drawData, const ViewCamera& camera, const CarList& list) {
    const Mat4 screen = screenMatrix(camera, drawData);
    for (std::size_t i = 0; i < 14; ++i) {
        if (work.handedOver[i] == 0) continue;
        const std::uint64_t row = list.rows[i];
        if (row >= drawData.tableA.size()) raiseSimFault(kSelect, "a car's level row is not one of the table's six");
        work.level[i] = carLevel(frames.cars[i].body, modelBounds(simData, i), screen, camera.viewMatrix,
                                 camera.projection, state.cars[i].scaledPosition, drawData.tableA[row]);
    }
}

} // namespace

// Combines the view with a perspective for row vectors. The fourth output is view depth z divided
// by the projection e, so after the division x becomes e * x / z + 2048, which centres the picture
// on 2048; y is the same with its extra factor m. The terms c and l make the divided depth equal d
// at z = f and 1 at z = s, so f and s must differ and e must not be zero.
Mat4 screenMatrix(const ViewCamera& camera, const DrawData& drawData) {
    const float e = camera.projection;
    const float f = camera.factor;
    const float s = camera.viewScale;
    const float d = drawData.scalars[3];
    const float m = drawData.scalars[2];
    const float t = 2048.0f / e;
    const float w = 1.0f / e;
    const float minusF = -f;
    const float depthSpan = minusF + s;
    const float c = ((minusF * d + s) / depthSpan) / e;
    const float l = ((s * f) * (d - 1.0f) / depthSpan) / e;
    const Mat4 projection = {1.0f, 0.0f, 0.0f, 0.0f, //
                             0.0f, m,    0.0f, 0.0f, //
                             t,    t,    c,    w,    //
                             0.0f, 0.0f, l,    0.0f};
    return multiply4(camera.viewMatrix, projection);
}

// Projects the eight corners of the car's box and sorts the car into one of four outcomes: visible
// with a level, on screen but too far, beside the screen with its x extent and a level, or none of
// these, which returns the defaults.
CarLevel carLevel(const Mat4& body, const std::array<float, 6>& bounds, const Mat4& screen, const Mat4& view,
                  float projection, const Vec4& position, const std::array<float, 5>& row) {
    // The body frame applied to the axes scaled by 16 and to the origin, then the screen.
    Mat4 scaled{};
    // The transformed axes and origin become the rows of a new matrix, which is the body frame
    // with the bounds enlarged sixteen times.
    const std::array<Vec4, 4> axes = {Vec4{16.0f, 0.0f, 0.0f, 0.0f}, Vec4{0.0f, 16.0f, 0.0f, 0.0f},
                                      Vec4{0.0f, 0.0f, 16.0f, 0.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f}};
    for (std::size_t r = 0; r < 4; ++r) {
        const Vec4 moved = core::transformPoint(body, axes[r]);
        for (std::size_t c = 0; c < 4; ++c) scaled[4 * r + c] = moved[c];
    }
    const Mat4 toScreen = multiply4(scaled, screen);

    struct Corner {
        std::int32_t x, y, z;
    };
    std::array<Corner, 8> corners{};
    for (std::size_t k = 0; k < 8; ++k) {
        // The three low bits of k choose one end of each axis pair. For k = 5, binary 101, the
        // corner takes bounds 1, 2 and 5.
        const Vec4 point{bounds[k & 1], bounds[2 + ((k >> 1) & 1)], bounds[4 + ((k >> 2) & 1)], 1.0f};
        const Vec4 p = core::transformPoint(toScreen, point);
        // A zero divisor yields the largest finite float with the zero's sign instead of infinity,
        // so a coordinate of 0 stays 0 rather than becoming not a number.
        const float r = p[3] != 0.0f ? 1.0f / p[3]
                                     : (std::signbit(p[3]) ? -std::numeric_limits<float>::max()
                                                           : std::numeric_limits<float>::max());
        // Screen coordinates are kept as integers in sixteenths, so the centre at 2048 becomes
        // 32768. The kScreen limits and the minX and maxX handed out are in the same unit.
        corners[k] = Corner{core::consoleWord((p[0] * r) * 16.0f), core::consoleWord((p[1] * r) * 16.0f),
                            core::consoleWord((p[2] * r) * 16.0f)};
    }

    // This is the view depth of the car's position over the projection, the same measure as the
    // fourth output of screenMatrix. The limits in row are compared with it.
    const float along = position[1] * view[6] + position[0] * view[2];
    const float distance = ((along + position[2] * view[10]) + view[14]) / projection;

    bool inFront = false, right = false, left = false, below = false, above = false;
    bool allAbove = true, allBelow = true;
    std::int32_t minX = std::numeric_limits<std::int32_t>::max();
    std::int32_t maxX = std::numeric_limits<std::int32_t>::min();
    for (const Corner& c : corners) {
        // A corner with negative depth takes no part in the edge tests or the x extent. If all
        // eight are dropped, inFront stays false and the car gets the default result.
        if (c.z < 0) continue;
        inFront = true;
        // Different corners may satisfy different edges. A car so close that it covers the screen
        // has no corner inside it, yet it still passes all four tests.
        right = right || c.x >= kScreenLeft;
        left = left || c.x <= kScreenRight;
        below = below || c.y >= kScreenTop;
        above = above || c.y <= kScreenBottom;
        allAbove = allAbove && c.y < kScreenTop;
        allBelow = allBelow && c.y > kScreenBottom;
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
    }

    CarLevel out{};
    const float far = row[4];
    if (inFront && right && left && below && above) {
        if (distance > far) {
            out.tooFar = 1;
            return out;
        }
        out.visible = 1;
        out.distance = distance;
        out.level = levelFor(row, distance);
        return out;
    }
    // A car that is neither wholly above nor wholly below has already met both vertical tests, so
    // what passes here lies entirely off the left or the right edge. Beyond the far limit such a
    // car returns plain defaults, without tooFar.
    if (!inFront || allAbove || allBelow || distance > far) return out;
    out.beside = 1;
    out.minX = minX;
    out.maxX = maxX;
    out.besideLevel = levelFor(row, distance);
    return out;
}

// Builds the list for a race view. View 0 needs two players in mode 6 and at most one otherwise;
// view 1 exists just for two players in mode 6.
CarList raceCarList(const RaceState& state, const SimData& simData, const ViewCamera& camera, std::int32_t view) {
    const int mode = raceModeFromHub(state);
    const std::uint32_t players = state.hub[hub::playerCount];
    const bool exists = view == 0   ? (mode == 6 ? players == 2 : players <= 1)
                        : view == 1 ? (mode == 6 && players == 2)
                                    : false;
    if (!exists) raiseSimFault(kSelect, "a view the race does not have (the mirror view of one player is not ported)");
    CarList list;
    // Mode 6 with phase 0 is treated as a full view, so it gets the ordinary rows and kind 0 even
    // though two players are present.
    list.split = (mode == 6 && state.hub[hub::phase] != 0) ? 1 : 0;
    if (state.hub[hub::playbackFlag] != 0) raiseSimFault(kSelect, "the demo's and a replay's camera is not ported");
    const std::int32_t car = carIndexOf(state, view == 0 ? hub::playerCars : hub::playerCars + 1,
                                        "the race's view follows no car of the pool");
    listHeader(list, state, simData, camera, car);

    const std::uint32_t computers = state.hub[hub::computerCount];
    if (computers >= 14) raiseSimFault(kSelect, "the race's computer list does not fit");
    if (mode == 6) {
        list.others[0] = carIndexOf(state, view == 0 ? hub::playerCars + 1 : hub::playerCars,
                                    "the other player follows no car of the pool");
        list.otherCount = 1;
    }
    // Checked before the loop below, which appends to others without a bound of its own.
    if (static_cast<std::uint32_t>(list.otherCount) + computers > 14)
        raiseSimFault(kSelect, "the race's computer list and the other player do not fit");
    for (std::uint32_t k = 0; k < computers; ++k)
        list.others[static_cast<std::size_t>(list.otherCount++)] =
            carIndexOf(state, hub::computerCars + k, "the computer list names no car of the pool");

    // The followed car is drawn while the phase is below 1, and after that just when the camera
    // mode is not 0 and it is not looking back. This reads phase and mode from the list, so
    // listHeader must have run.
    if (list.phase < 1 || (list.cameraMode != 0 && list.lookingBack == 0)) handOver(list, car);
    if (list.otherCount > 14) raiseSimFault(kHandOver, "more other cars than the pool holds");
    for (std::int32_t k = 0; k < list.otherCount; ++k) handOver(list, list.others[static_cast<std::size_t>(k)]);

    // The followed car goes in here even when it was not handed over, because applyCarList
    // computes light for allCars and not for the draw list.
    list.allCars[0] = car;
    for (std::int32_t k = 0; k < list.otherCount; ++k)
        list.allCars[static_cast<std::size_t>(k + 1)] = list.others[static_cast<std::size_t>(k)];
    list.allCount = list.otherCount + 1;

    if (list.split != 0) {
        list.rows.fill(2);
        // View 0 becomes kind 2 and view 1 kind 3; chooseBlocks gives both the same reduced block
        // count.
        list.kind = 2 + view;
    } else {
        list.rows.fill(list.cameraMode == 0 ? 0 : 1);
    }
    list.shownCar = -1;
    list.viewFlag = 1;
    return list;
}

// Builds the demo's list from the race's full list of cars. A free camera hands over every car in
// it; otherwise the shown car is left out of the draw but stays in allCars and is still lit.
CarList demoCarList(const RaceState& state, const SimData& simData, const ViewCamera& camera, std::int32_t shownCar,
                    bool cameraFree) {
    const int mode = raceModeFromHub(state);
    if (mode == 6 || state.hub[hub::playerCount] > 1)
        raiseSimFault(kSelect, "the demo's wrapper has one view and no second player");
    const std::uint32_t cars = state.hub[hub::carCount];
    if (cars > 14) raiseSimFault(kSelect, "the race's list of cars does not fit");
    (void)carRef(state, static_cast<std::uint32_t>(shownCar) + 1u);

    CarList list;
    listHeader(list, state, simData, camera, shownCar);
    list.shownCar = shownCar;
    for (std::uint32_t k = 0; k < cars; ++k)
        list.allCars[k] = carIndexOf(state, hub::raceCars + k, "the list of cars names no car of the pool");
    list.allCount = static_cast<std::int32_t>(cars);
    for (std::int32_t k = 0; k < list.allCount; ++k) {
        const std::int32_t car = list.allCars[static_cast<std::size_t>(k)];
        if (cameraFree || car != shownCar) handOver(list, car);
    }
    if (cameraFree) {
        // With a free camera the shown car has level row 4 to itself and the other cars use row 5,
        // so its detail distances can differ from theirs.
        list.rows.fill(5);
        list.rows[static_cast<std::size_t>(shownCar)] = 4;
    } else {
        list.rows.fill(0);
    }
    list.viewFlag = 0;
    return list;
}

void applyCarList(DrawSelect& select, const RaceState& state, const SimData& simData, const CarDrawFrames& frames,
                  const ViewData& viewData, const ViewCamera& camera, const CarList& list) {
    const DrawData& drawData = viewData.drawData;
    // All work happens on a copy that is assigned at the very end, so a fault raised on the way
    // leaves the caller's selection as it was.
    DrawSelect work = select;
    work.handedOver.fill(0);
    for (std::int32_t k = 0; k < list.handOverCount; ++k)
        work.handedOver[static_cast<std::size_t>(list.handOver[static_cast<std::size_t>(k)])] = 1;
    work.viewCar = list.viewCar;
    work.viewFlag = list.viewFlag;
    work.placed = camera.placed;
    work.handOverList = list.handOver;
    work.handOverCount = list.handOverCount;

    if (drawData.light.nodeCount == 0)
        raiseSimFault(kSelect, "the draw data holds no light (load::DiscGame::viewData makes it)");
    // The light is looked up by each car's course node, so a table made for another node count
    // would not match the course.
    if (static_cast<std::int64_t>(drawData.light.nodeCount) != list.nodeCount)
        raiseSimFault(kSelect, "the light file covers a different number of nodes than the course has");
    if (drawData.fog.keyframes.size() < 2)
        raiseSimFault(kSelect, "the draw data holds no fog (load::DiscGame::viewData makes it)");
    work.fog = fogAt(drawData.fog, list.node, list.nodeCount, list.split != 0);

    // Light is cleared for the whole pool first, so a car that has dropped out of allCars does not
    // keep its earlier light or lit flag.
    for (CarLight& light : work.light) light = CarLight{};
    work.lit.fill(0);
    for (std::int32_t k = 0; k < list.allCount; ++k) {
        const auto car = static_cast<std::size_t>(list.allCars[static_cast<std::size_t>(k)]);
        const CarRecord& record = state.cars[car];
        work.lit[car] = 1;
        work.light[car] = lightTable(drawData.light, static_cast<std::uint32_t>(record.node), record.lateralRatio,
                                     record.segmentFraction);
    }

    if (camera.placed != 0) {
        chooseBlocks(work, drawData, list);
    } else {
        // An unplaced camera selects no blocks. visGroup, visSector and visKind are not touched
        // here and keep the values of the last choice.
        work.blockCount = 0;
        work.listFlag = 0;
        work.blocks.fill(0);
    }

    // Both resets run even for an unplaced camera, so reflections and levels from the previous
    // selection cannot carry over.
    for (CarReflection& reflection : work.reflection) reflection = CarReflection{};
    for (CarLevel& level : work.level) level = CarLevel{};
    if (camera.placed != 0) {
        if (drawData.reflectionModes.rows.empty())
            raiseSimFault(kSelect, "the draw data holds no reflection modes (load::DiscGame::viewData makes them)");
        reflectCars(work, state, simData.course, drawData.reflectionModes);
        carLevels(work, state, simData, frames, drawData, camera, list);
    }
    select = work;
}

void selectView(DrawSelect& select, const RaceState& state, const SimData& simData, const CarDrawFrames& frames,
                const ViewData& viewData, const ViewCamera& camera, std::int32_t view) {
    applyCarList(select, state, simData, frames, viewData, camera, raceCarList(state, simData, camera, view));
}

void selectDemoView(DrawSelect& select, const RaceState& state, const SimData& simData, const CarDrawFrames& frames,
                    const ViewData& viewData, const ViewCamera& camera, std::int32_t shownCar, bool cameraFree) {
    applyCarList(select, state, simData, frames, viewData, camera,
                 demoCarList(state, simData, camera, shownCar, cameraFree));
}

void selectRearMirror(DrawSelect& select, const RaceState& state, const SimData& simData, const CarDrawFrames& frames,
                      const ViewData& viewData, const ViewCamera& mirror) {
    if (raceModeFromHub(state) == 6 || state.hub[hub::playerCount] > 1)
        raiseSimFault(kSelect, "the rear mirror is the one-player race's");
    // The mode is set to 0 on a copy so that raceCarList leaves the player's own car out of the
    // mirror once the phase is 1 or more.
    ViewCamera facing = mirror;
    facing.mode = 0;
    CarList list = raceCarList(state, simData, facing, 0);
    // These settings must follow raceCarList, which fills the rows with 0 for camera mode 0 and
    // leaves kind at 0. Kind 1 makes chooseBlocks use the mirror's own count and flag bytes.
    list.rows.fill(1);
    list.viewFlag = 0;
    list.kind = 1;
    applyCarList(select, state, simData, frames, viewData, facing, list);
}

} // namespace varnel::sim
