#pragma once
// The camera of the attract-mode demo and of replays: it follows one car of
// the race and cuts between shots from the course's demo tables (the record
// views), two free views steered by the pad, and the race camera's follow
// view. Also the two course queries the orbiting free view rests on.
//
// Faults carry their whole text ("demo camera: ...", "course edge
// 0x21ED90: ...", "course place 0x242038: ...", "free view 3 (0x21EFA8):
// ..."), with no step name in front.

#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/view_records.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace varnel::sim {

// What the demo camera reads of one car each tick: the car record's
// positions, angles and velocity, the body's front and rear distance and
// the third lanes of corners 1 and 3, the car's orientation rows, and where
// it is on the course.
struct FollowRecord {
    Vec4 scaledPosition{};
    Vec4 position{};
    Vec4 angles{};
    Vec4 velocity{};
    float frontDistance = 0.0f;
    float rearDistance = 0.0f;
    float cornerA = 0.0f; // corner 1's third lane
    float cornerB = 0.0f; // corner 3's third lane
    std::array<Vec4, 4> orientation{};
    std::int32_t node = 0;
    float fraction = 0.0f;
    std::int32_t lapWord = 0;
    std::int32_t forwardOnRing = 0; // widened with its sign
    std::int32_t courseFacing = 0;
};
FollowRecord followRecordOf(const CarRecord& car, const BodyRecord& body);

// The camera input of a tick: all zero in the demo; in a replay the first
// pad's requests (its newly pressed bits 4, 0 and 1), its type as the
// control scheme, its present flag, buttons, wheel word and analogue bytes,
// and the first pad's type-3 steering centre, low and high bytes.
struct DemoCameraInput {
    std::uint8_t nextView = 0;
    std::uint8_t previousCar = 0;
    std::uint8_t nextCar = 0;
    std::int32_t scheme = 0;
    std::uint8_t present = 0;
    std::uint16_t buttons = 0;
    std::uint16_t wheel = 0;
    std::array<std::uint8_t, 16> analogue{};
    std::uint8_t stickCentre = 0;
    std::uint8_t deadZone = 0;
    std::uint8_t fullRange = 0;
};

// One entry of a section of the demo tables, read from a demo shot: the
// node range it covers (upper below lower wraps over the ring's end),
// whether it may start playing, the shot's length and easing values, and
// the easing's length in ticks (0: the camera constants' default).
struct DemoEntry {
    std::uint16_t upper = 0;
    std::uint16_t lower = 0;
    std::uint8_t chained = 0;
    float length = 0.0f;
    float easeA = 0.0f;
    float easeB = 0.0f;
    float duration = 0.0f;
};
DemoEntry demoEntryOf(const DemoShot& shot);

// Camera constants the demo camera reads by index.
namespace demo_constants {
inline constexpr std::size_t easeRate = 18;
inline constexpr std::size_t easeTicks = 19;
inline constexpr std::size_t freeView2 = 69;   // 28 words
inline constexpr std::size_t freeView3 = 97;   // 54 words, then word 54 at 153
inline constexpr std::size_t placeScale = 153; // place not given
} // namespace demo_constants

// The pickers' tables: section s (1 to 3) is shots[s - 1].
// Picks the entry of section 1 (picker 2) or of section 2 or 3 (picker 1:
// 3 on an even lap word of 2 and up) whose range the followed car's node
// falls in, by a halving search over the falling upper bounds; below every
// upper bound it wraps to the last entry.
void pickEntry(DemoPicker& picker, int which, const FollowRecord& followed, const DemoShotLists& tables);
const DemoShot& pickedEntry(const DemoShotLists& tables, const DemoPicker& picker);

// The race camera's routines the demo camera places its views with: the
// follow placement (the race camera's mode 0), a demo shot's placement with
// its cut flag and next cut number, the flyover's course point (its height
// there), the visibility index of a course position, the view matrix and
// the shots' easing. The view stage hands its own; tests hand stand-ins.
struct DemoPlace {
    Vec4 position{};
    Vec4 angles{};
    float projection = 0.0f;
};
struct DemoShotPlace {
    Vec4 position{};
    Vec4 angles{};
    float projection = 0.0f; // the shot's zoom
    bool cutFlag = false;
    std::uint8_t nextCut = 0;
};
class DemoCameraCalls {
public:
    // k is the race constants' first word (the position scale).
    virtual DemoPlace followPlacement(const FollowRecord& followed, const ViewData& viewData, std::int32_t mode,
                                      float k) const = 0;
    virtual DemoShotPlace shotPlacement(const DemoShot& entry, float value, const FollowRecord& followed,
                                        const SimData& simData, const ViewData& viewData) const = 0;
    virtual Vec4 courseHeight(const CourseRing& course, const ViewData& viewData, std::int32_t node, float fraction,
                              float lateral) const = 0;
    virtual std::int32_t visibilityIndex(const CourseRing& course, const ViewData& viewData, const Vec4& position,
                                         std::int32_t start) const = 0;
    virtual Mat4 viewMatrix(const Vec4& angles, const Vec4& position) const = 0;
    virtual float easeShot(float x, float easeA, float easeB) const = 0;

protected:
    ~DemoCameraCalls() = default;
};
// The race camera's own: the follow placement is mode 0 on the followed
// car's position, angles and front distance; a shot is placed at its
// picker's value with no shake, its cut flag and number being the extra
// block's first word's bit 8 and second word's bits 12 and 13.
const DemoCameraCalls& raceCameraCalls();

// The followed car and the pickers' entries of the tick: the next-view
// request, the pickers (1 over sections 2 and 3, 2 over section 1), the
// cuts they ask for and, in the demo (mode 8), the change of followed car
// by request or at random. Returns the followed car's record.
struct FollowFacts {
    std::int32_t mode = 0;
    std::int32_t reverse = 0;
    std::int32_t nodeCount = 0;
};
const FollowRecord& followAndPick(DemoCameraState& state, std::span<const FollowRecord> follows,
                                  const DemoShotLists& tables, const FollowFacts& facts, const DemoCameraInput& input,
                                  const CameraConstants& constants, const DemoCameraCalls& calls);

// True when the camera is free: not held, the view's bit clear in the
// follow mask, and not free view 2.
bool maskAllows(const DemoCameraState& state);

// The stick value of the type-3 steering: the stick byte from its centre,
// less the dead zone, scaled to 127 over the full range.
std::int32_t demoStickValue(std::uint8_t stick, std::uint8_t centre, std::uint8_t deadZone, std::uint8_t fullRange);

// A point of the road's edge between node and node + 1 at fraction t: side
// weight w picks the side by its sign (cross point 2 below 0, else 3) and
// its size blends the centre line with the edge raised by the side's height.
Vec4 courseEdge(const CourseRing& course, float leftHeight, float rightHeight, float t, float w, std::int32_t node);
// The position's (in sixteenths, x and z) fraction along the segment from
// node and its lateral fraction toward the side it lies on.
struct CoursePlaceResult {
    float fraction = 0.0f;
    float lateral = 0.0f;
};
CoursePlaceResult coursePlace(const CourseRing& course, float scale, const Vec4& position, std::int32_t node);

// The demo camera's tick: follows, picks, steers the free views and places
// the view's camera. `tickWord` is the view's tick counter, which tells the
// free views whether they ran on the tick before.
// The demo tables and camera constants come from the view data. A fault
// leaves `state` and `camera` as they were.
void demoCamera(DemoCameraState& state, ViewCamera& camera, const ViewData& viewData, const RaceState& race,
                const SimData& simData, const DemoCameraInput& input, std::uint32_t tickWord,
                const DemoCameraCalls& calls = raceCameraCalls());

} // namespace varnel::sim
