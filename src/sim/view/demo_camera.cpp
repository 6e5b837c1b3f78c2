/*
 * Each tick a car and a view of it are chosen, and the result is written into the view's camera.
 * demoCamera turns the race's cars into follow records, lets followAndPick step the two shot
 * pickers and the choice of car, lets updateHeld force the follow view, and then runs one
 * placement: follow, picked shot or one of two steered free views. The pickers must step before
 * the held test, which reads their changed flags. Positions come in course units and in scaled
 * units 16 times as large. The race camera's routines are reached through DemoCameraCalls, so a
 * caller can pass another set.
 */
#include "sim/view/demo_camera.hpp"

#include "core/maths.hpp"
#include "sim/physics/course_lookup.hpp"
#include "sim/physics/course_probe.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/view/flyover_camera.hpp"
#include "sim/view/race_cameras.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

namespace varnel::sim {

namespace {

constexpr float kPi = std::bit_cast<float>(0x40490FDBu);
constexpr float kTwoPi = std::bit_cast<float>(0x40C90FDBu);
constexpr std::size_t kArctangentEntries = 16384;
// Ticks without turn input before free view 3 starts to drift by itself outside mode 8.
constexpr std::int32_t kFreeViewWait = 1200;
constexpr std::size_t kFollowProjection = 0; // camera constants by index
constexpr std::size_t kViewScale = 9;

// Moves by one turn at most: 4.0 becomes 4.0 - 6.2832 = -2.2832, but 10.0 would still be 3.7168,
// so the input must lie within three half turns of zero.
float wrapOnce(float angle) {
    if (angle > kPi) return angle - kTwoPi;
    if (angle < -kPi) return angle + kTwoPi;
    return angle;
}

// Below `low` gains `gain`, else above `high` loses `loss`.
float foldBelowAbove(float v, float low, float gain, float high, float loss) {
    // One step at most, so a value further out than one gain or loss stays out of range. The two
    // folds test in opposite order, which matters only if low lies above high.
    if (v < low) return v + gain;
    if (v > high) return v - loss;
    return v;
}

// Above `high` loses `loss`, else below `low` gains `gain`.
float foldAboveBelow(float v, float high, float loss, float low, float gain) {
    if (v > high) return v - loss;
    if (v < low) return v + gain;
    return v;
}

// A C++ remainder takes the sign of its left operand, so a negative one is lifted by count: node
// -1 on a ring of 100 gives 99. The count must be above zero. The 64-bit parameter lets callers
// add 1 to a 32-bit index without overflow.
std::int32_t ringIndex(std::int64_t node, std::int32_t count) {
    const std::int64_t r = node % count;
    return static_cast<std::int32_t>(r < 0 ? r + count : r);
}

// The centre is reinterpreted bit for bit, unlike the edge offsets, which are numbers and are
// converted.
float centreLane(const CourseNode& node, std::size_t lane) { return std::bit_cast<float>(node.position[lane]); }

// Values gathered once a tick for the view routines. The two spans only point into the caller's
// tables, while c3 is a copy, because its last entry comes from another place in the constants
// than the 54 before it.
struct DemoFacts {
    std::int32_t mode = 0;
    std::int32_t reverse = 0;
    float positionScale = 0.0f;
    float timeStep = 0.0f;
    std::span<const float> arctangent;
    std::span<const float> c2; // free view 2's 28 words
    std::array<float, 55> c3{};
};

// The analogue byte of a shoulder button, 32 to 127 scaled to 0 to 127.
std::int32_t pressure(std::uint8_t byte) {
    // A byte of 32 or less gives 0, 127 or more gives 127, and 80 gives 48 * 127 / 95 = 64 in
    // whole numbers.
    const std::int32_t clamped = std::clamp<std::int32_t>(byte, 32, 127);
    return (clamped - 32) * 127 / 95;
}

constexpr std::size_t kL1Pressure = 12;
constexpr std::size_t kR1Pressure = 13;
constexpr std::uint16_t kBit4 = 0x0004;
constexpr std::uint16_t kBit8 = 0x0008;

std::int32_t stickOf(const DemoCameraInput& input) {
    return demoStickValue(input.analogue[0], input.stickCentre, input.deadZone, input.fullRange);
}

// Read as a signed 16-bit number, so 0xFFFF steers as -1 and not as 65535.
float stickWordOf(const DemoCameraInput& input) { return static_cast<float>(static_cast<std::int16_t>(input.wheel)); }

void refuseWheel(const DemoCameraInput& input, const char* view) {
    if (input.scheme == 4 && input.present != 0)
        throw SimFault(std::string("demo camera: the free ") + view +
                       " with the control scheme 4 reads a word (0x3683FE) the pad record does not keep");
}

// ---- Free view 2 -------------------------------------------------------------

void steerFreeView2(FreeView2State& s, const DemoCameraInput& input, const DemoFacts& facts) {
    // yaw is the angle shown; targetYaw is what scheme 4 steers. The turn rates are multiplied by
    // the time step, except that scheme 4 moves its target by a set amount per tick.
    const auto c = facts.c2;
    const float t = facts.timeStep;
    float y = s.yaw;
    float g = s.targetYaw;
    switch (input.scheme) {
        case 2: {
            if ((input.buttons & kBit4) != 0) {
                // Harder pressure turns faster: a scaled pressure of 64 gives 64/127 of the full
                // rate. Both buttons may act in the same tick, and their turns add up.
                const auto a = static_cast<float>(pressure(input.analogue[kL1Pressure]));
                y = (t * c[9]) * (a / 127.0f) + y;
            }
            if ((input.buttons & kBit8) != 0) {
                const auto a = static_cast<float>(pressure(input.analogue[kR1Pressure]));
                y = y - (t * c[10]) * (a / 127.0f);
            }
            y = foldAboveBelow(y, c[11], c[12], c[13], c[14]);
            break;
        }
        case 3:
            y = y - (static_cast<float>(stickOf(input)) / 127.0f) * (t * c[5]);
            y = foldAboveBelow(y, c[5], c[6], c[7], c[8]);
            break;
        case 4:
            g = g - (stickWordOf(input) / 127.0f) * c[15];
            g = foldAboveBelow(g, c[15], c[16], c[17], c[18]);
            g = foldAboveBelow(g, c[19], c[20], c[21], c[22]);
            // Each tick the yaw closes t / c[23] of the gap to its target. wrapOnce makes that gap
            // the short way round: from 3.0 to -3.0 it is -6.0, wrapped to 0.2832, so the view
            // does not swing back through zero.
            y = (wrapOnce(g - y) * t) / c[23] + y;
            y = foldAboveBelow(y, c[24], c[25], c[26], c[27]);
            break;
        default:
            if ((input.buttons & kBit4) != 0) y = t * c[1] + y;
            if ((input.buttons & kBit8) != 0) y = y - t * c[2];
            y = foldAboveBelow(y, c[3], c[4], c[13], c[14]);
            break;
    }
    // Keeping the target on the yaw under the other schemes means a change to scheme 4 starts with
    // no gap to close.
    if (input.scheme != 4) g = y;
    s.yaw = y;
    s.targetYaw = g;
}

// The view's angles from the followed car's orientation turned by the yaw.
Vec4 freeView2Angles(const FollowRecord& f, float yaw, std::span<const float> table) {
    const auto& m = f.orientation;
    // fw is the orientation's row 2 turned toward row 0 by the negated yaw, and dn is row 1
    // negated. Together they fix all three angles.
    const float s = core::sinf(-yaw);
    const float c = core::cosf(-yaw);
    Vec4 fw{};
    Vec4 dn{};
    for (std::size_t j = 0; j < 4; ++j) {
        fw[j] = s * m[0][j] + 0.0f * m[1][j] + c * m[2][j] + 0.0f * m[3][j];
        dn[j] = 0.0f * m[0][j] + -1.0f * m[1][j] + 0.0f * m[2][j] + 0.0f * m[3][j];
    }
    auto normalize = [](Vec4& v) {
        const float root = std::sqrt(v[1] * v[1] + v[0] * v[0] + v[2] * v[2]);
        // A zero vector has no length to divide by; the largest float stands in for the factor, so
        // the vector stays zero and no infinity arises.
        const float n = root > 0.0f ? 1.0f / root : 3.4028235e38f;
        for (float& lane : v) lane *= n;
    };
    normalize(fw);
    normalize(dn);
    // This is the arcsine of fw[1], taken from the arctangent table as atan2(s, sqrt(1 - s * s)).
    // It holds only for a unit vector, so normalize must run first.
    const float a = tableAtan2(table, fw[1], std::sqrt(1.0f - fw[1] * fw[1]));
    const float b = tableAtan2(table, -fw[0], fw[2]);
    const Mat4 q = twoAngleRotation(a, b);
    Vec4 u{};
    // dn is carried through the rotation of the first two angles; the tilt that remains in lanes 0
    // and 1 is the roll. If it comes out as (0, -1, 0), the roll is atan2(0, 1) = 0.
    for (std::size_t j = 0; j < 4; ++j) u[j] = dn[1] * q[4 + j] + dn[0] * q[j] + dn[2] * q[8 + j] + dn[3] * q[12 + j];
    const float r = tableAtan2(table, u[0], -u[1]);
    return {-a, -b, r, -1.0f};
}

// ---- Free view 3 -------------------------------------------------------------

float turnInput(const DemoCameraInput& input, const DemoFacts& facts) {
    // The result is the change of the orbit offset for this tick. Its sign also picks the later
    // drift in freeView3, so zero must mean no input.
    const auto& c = facts.c3;
    const float x = facts.timeStep;
    switch (input.scheme) {
        case 2:
            // This button is tested first and returns, so with both held only its turn counts,
            // whereas free view 2 adds the two.
            if ((input.buttons & kBit8) != 0) {
                const auto a = static_cast<float>(pressure(input.analogue[kR1Pressure]));
                return -(a * 0.0078125f) * (x * c[10]);
            }
            if ((input.buttons & kBit4) != 0) {
                const auto a = static_cast<float>(pressure(input.analogue[kL1Pressure]));
                return (x * c[9]) * (a * 0.0078125f);
            }
            return 0.0f;
        case 3:
            return -(static_cast<float>(stickOf(input)) * 0.0078125f) * (x * c[10]);
        case 4: {
            // The wheel turn is limited to the range c[13] to c[12]. Like the plain button turns
            // below, it is an amount per tick and takes no time step.
            const float v = -(stickWordOf(input) * 0.00390625f) * c[11];
            if (v > c[12]) return c[12];
            return std::max(c[13], v);
        }
        default:
            if ((input.buttons & kBit8) != 0) return c[8];
            if ((input.buttons & kBit4) != 0) return c[7];
            return 0.0f;
    }
}

float courseHeading(const CourseRing& course, const FollowRecord& f, float offset, const DemoFacts& facts) {
    const auto& c = facts.c3;
    const std::int32_t count = course.nodeCount();
    const float h0 = courseSegmentWords(course, f.node)[0];
    const float h1 = courseSegmentWords(course, ringIndex(static_cast<std::int64_t>(f.node) + 1, count))[0];
    // Blends the headings of two neighbouring nodes by the short way round. For 3.0 and -3.0 at
    // fraction 0.25 the difference wraps to 0.2832 and the heading is 3.0708; unwrapped it would
    // be 1.5, far off the course.
    const float h = wrapOnce(wrapOnce(h1 - h0) * f.fraction + h0);
    float direction = facts.reverse != 0 ? c[20] - h : -h - c[21];
    direction = foldBelowAbove(direction, c[22], c[23], c[24], c[25]);
    // Folded again because the offset can push the sum out of range, and one fold mends one step
    // only.
    return foldBelowAbove(direction + offset, c[26], c[27], c[28], c[29]);
}

// The node of the segment holding (x, z), tried outward from the followed
// car's node; the car's node when none of (count >> 4) + 1 segments does.
std::int32_t courseWalk(const CourseRing& course, const SimData& simData, std::int32_t start, float x, float z) {
    const std::int32_t count = course.nodeCount();
    const float scale = simData.constantF32(constants::ringScale);
    const float tolerance = simData.constantF32(constants::ringTolerance);
    // A ring of 160 nodes gets 11 tries: the start and five nodes on each side.
    const std::int32_t tries = (count >> 4) + 1;
    std::int32_t node = start;
    for (std::int32_t i = 1; i <= tries; ++i) {
        if (segmentHolds(course, node, x, z, scale, tolerance)) return node;
        // Growing steps of alternate sign visit start, +1, -1, +2, -2 and so on: after +1 the step
        // -2 lands on -1, then +3 on +2. The wrap carries the search across the ring's end.
        node = ringIndex(static_cast<std::int64_t>(node) + ((i & 1) != 0 ? i : -i), count);
    }
    return start;
}

} // namespace

// ---- Records -------------------------------------------------------------------

FollowRecord followRecordOf(const CarRecord& car, const BodyRecord& body) {
    FollowRecord f;
    f.scaledPosition = car.scaledPosition;
    f.position = car.position;
    f.angles = car.angles;
    f.velocity = car.velocity;
    // Lane 2 of the four body corners. The first pair goes on to the follow placement, the second
    // sets free view 3's distance from the car.
    f.frontDistance = body.corners[0][2];
    f.rearDistance = body.corners[2][2];
    f.cornerA = body.corners[1][2];
    f.cornerB = body.corners[3][2];
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) f.orientation[r][c] = car.orientation[4 * r + c];
    f.node = car.node;
    f.fraction = car.segmentFraction;
    f.lapWord = car.lapCount;
    f.forwardOnRing = car.forwardOnRing;
    f.courseFacing = car.courseFacing;
    return f;
}

DemoEntry demoEntryOf(const DemoShot& shot) {
    // upper and lower bound the nodes the shot covers. The shot's kind serves only as a flag here:
    // nonzero allows the picker to start the ease.
    DemoEntry e;
    e.upper = shot.number;
    e.lower = shot.second;
    e.chained = shot.shot.kind;
    e.length = std::bit_cast<float>(shot.shot.words[0]);
    e.easeA = std::bit_cast<float>(shot.shot.words[1]);
    e.easeB = std::bit_cast<float>(shot.shot.words[2]);
    e.duration = shot.shotValue;
    return e;
}

void pickEntry(DemoPicker& picker, int which, const FollowRecord& followed, const DemoShotLists& tables) {
    std::uint8_t section = 1;
    // Picker 0 uses section 3 on laps 2, 4, 6 and so on, and section 2 on all others, lap 0
    // included. The other picker stays with section 1.
    if (which == 0) section = (followed.lapWord % 2 == 0 && followed.lapWord >= 2) ? 3 : 2;
    const auto& entries = tables[section - 1];
    const auto count = static_cast<std::int32_t>(entries.size());
    if (count == 0) throw SimFault("demo camera: a section with no entries");
    std::int32_t lo = 0;
    std::int32_t hi = count;
    for (std::int32_t halvings = 0; lo < hi && halvings < count; ++halvings) {
        // Needs the entries sorted by falling number. lo ends as the count of entries whose number
        // is not below the node: with 90, 60, 30 and node 45 it ends at 2, so entry 1, number 60,
        // is taken.
        const std::int32_t mid = (lo + hi) / 2;
        if (followed.node > static_cast<std::int32_t>(entries[static_cast<std::size_t>(mid)].number))
            hi = mid;
        else
            lo = mid + 1;
    }
    picker.section = section;
    // A node above every number leaves lo at 0 and takes the last entry, as that stretch belongs
    // to the shot reaching over the ring's start.
    picker.entry = lo == 0 ? count - 1 : lo - 1;
    // State 1 means picked and not yet easing. The changed flag lasts until the picker's next step
    // and drives cuts, the follow mask and the release of a held view.
    picker.state = 1;
    picker.changed = 1;
}

const DemoShot& pickedEntry(const DemoShotLists& tables, const DemoPicker& picker) {
    // Sections count from 1, and 0 means nothing picked yet, hence the minus 1 below. Both checks
    // come before the lists are indexed.
    if (picker.section == 0 || picker.section > 3) throw SimFault("demo camera: a record that has picked no section");
    const auto& entries = tables[picker.section - 1];
    if (picker.entry < 0 || static_cast<std::size_t>(picker.entry) >= entries.size())
        throw SimFault("demo camera: a record's entry is not in its section");
    return entries[static_cast<std::size_t>(picker.entry)];
}

// True when no follow placement is forced on the current view, and false for view 2 in any case.
// Masking the view number to 0 to 31 keeps the shift defined.
bool maskAllows(const DemoCameraState& state) {
    const auto bit = static_cast<std::uint32_t>(state.view) & 31u;
    return state.held == 0 && ((state.followMask >> bit) & 1u) == 0 && state.view != 2;
}

std::int32_t demoStickValue(std::uint8_t stick, std::uint8_t centre, std::uint8_t deadZone, std::uint8_t fullRange) {
    const std::int32_t z = deadZone;
    const std::int32_t f = fullRange;
    const std::int32_t d = static_cast<std::int32_t>(stick) - centre;
    std::int32_t v = 0;
    if (d >= 0) {
        // Removes the dead zone so the value starts from 0 at its edge. With centre 128, dead zone
        // 16 and full range 112, a stick at 200 gives 72 - 16 = 56, scaled to 56 * 127 / 96 = 74;
        // at 56 it gives -74.
        v = std::min(f, std::max(d, z)) - z;
    } else {
        v = std::max(-f, std::min(d, -z)) + z;
        if (v > 0) v = -z;
    }
    // Scaled only when the full range exceeds the dead zone, which also rules out a division by
    // zero when they are equal.
    return z < f ? v * 127 / (f - z) : v;
}

// ---- Course queries --------------------------------------------------------------

Vec4 courseEdge(const CourseRing& course, float leftHeight, float rightHeight, float t, float w, std::int32_t node) {
    const std::int32_t count = course.nodeCount();
    if (count < 1) throw SimFault("course edge 0x21ED90: a course with no nodes");
    const CourseNode& a = courseLaneNode(course, ringIndex(node, count));
    const CourseNode& b = courseLaneNode(course, ringIndex(static_cast<std::int64_t>(node) + 1, count));
    // The sign of w picks the edge and its size is the share of the way there: w = -0.25 gives
    // three quarters centre line and one quarter edge 2. A size above 1 goes past the edge.
    const std::size_t side = w < 0.0f ? 2 : 3;
    const float s = w < 0.0f ? leftHeight : rightHeight;
    const float u = std::fabs(w);
    Vec4 out{};
    for (std::size_t lane = 0; lane < 4; ++lane) {
        const float ca = centreLane(a, lane);
        const float cb = centreLane(b, lane);
        const float middle = ca * (1.0f - t) + cb * t;
        float edge = middle;
        // Edge offsets have three lanes, so the fourth lane is just blended between the two
        // centres.
        if (lane < 3) {
            const float ea = static_cast<float>(a.edges[side][lane]) * s + ca;
            const float eb = static_cast<float>(b.edges[side][lane]) * s + cb;
            edge = ea * (1.0f - t) + eb * t;
        }
        out[lane] = edge * u + middle * (1.0f - u);
    }
    return out;
}

CoursePlaceResult coursePlace(const CourseRing& course, float scale, const Vec4& position, std::int32_t node) {
    const std::int32_t count = course.nodeCount();
    if (count < 1) throw SimFault("course place 0x242038: a course with no nodes");
    const std::int32_t n = ringIndex(node, count);
    const CourseNode& a = courseLaneNode(course, n);
    const CourseNode& b = courseLaneNode(course, ringIndex(static_cast<std::int64_t>(n) + 1, count));
    auto cross = [](float ax, float az, float bx, float bz) { return ax * bz - az * bx; };
    // Centres are brought to scaled units, so the position must come in scaled as well, and scale
    // must turn edge offsets into the same units.
    const float c0x = centreLane(a, 0) * 16.0f;
    const float c0z = centreLane(a, 2) * 16.0f;
    const float alongX = centreLane(b, 0) * 16.0f - c0x;
    const float alongZ = centreLane(b, 2) * 16.0f - c0z;
    const float px = position[0] - c0x;
    const float pz = position[2] - c0z;
    const float sideCross = cross(alongX, alongZ, px, pz);
    // The side of the centre line decides which edge measures the lateral, so a road with unequal
    // halves still reads 1 at either edge of the node.
    const std::size_t side = sideCross < 0.0f ? 3 : 2;
    // Adding and then taking away the centre rounds the offset to the precision of the sum;
    // cancelling the pair could change the last bits of the result.
    const float acrossX = (static_cast<float>(a.edges[side][0]) * scale + c0x) - c0x;
    const float acrossZ = (static_cast<float>(a.edges[side][2]) * scale + c0z) - c0z;
    CoursePlaceResult out;
    const float fractionDenominator = cross(acrossX, acrossZ, alongX, alongZ);
    // Solves position = fraction * along + lateral * across. With along (0, 160), across (80, 0)
    // and a point at (40, 80), the fraction is 6400 / 12800 = 0.5 and the lateral -6400 / -12800 =
    // 0.5. Parallel or zero vectors give 0; neither result is clamped.
    out.fraction = fractionDenominator == 0.0f ? 0.0f : cross(acrossX, acrossZ, px, pz) / fractionDenominator;
    const float lateralDenominator = cross(alongX, alongZ, acrossX, acrossZ);
    out.lateral = lateralDenominator == 0.0f ? 0.0f : sideCross / lateralDenominator;
    // Edge 2 gets a negative lateral, the sign by which courseEdge finds the same edge again.
    if (!(sideCross < 0.0f)) out.lateral = -out.lateral;
    return out;
}

// ---- The tick -------------------------------------------------------------------

namespace {

bool pickerChanged(const DemoCameraState& state, std::int32_t view) {
    if (view == 0) return state.picker1.changed != 0;
    if (view == 1) return state.picker2.changed != 0;
    return false;
}

void stepPicker(DemoPicker& picker, int which, const FollowRecord& f, const DemoShotLists& tables, std::int32_t count,
                std::int32_t reverse, const CameraConstants& constants, const DemoCameraCalls& calls) {
    // Cleared first, so the flag tells of a pick made in this very step.
    picker.changed = 0;
    if (picker.state == 0) pickEntry(picker, which, f, tables);
    DemoEntry entry = demoEntryOf(pickedEntry(tables, picker));
    std::int64_t key = f.node;
    std::int64_t upper = entry.upper;
    const std::int64_t lower = entry.lower;
    // The shot spans the ring's start, so its upper end and the nodes past the start are moved one
    // lap on. With 200 nodes and a range of 190 to 10, the range becomes 190 to 210: node 5 counts
    // as 205 and is inside, node 50 stays 50 and is outside.
    if (upper < lower) {
        upper += count;
        if (key <= entry.upper) key += count;
    }
    if (lower <= key && key <= upper) {
        const float along = static_cast<float>(key) + f.fraction;
        if (picker.state == 1 && entry.chained != 0) {
            // The ease starts once the car is more than length nodes in from the end it enters by:
            // the upper one when reverse is 0, else the lower. With upper 60 and length 5, a car
            // at 54.5 starts it.
            const bool start = reverse == 0 ? along < static_cast<float>(upper) - entry.length
                                            : along > static_cast<float>(lower) + entry.length;
            if (start) {
                picker.state = 2;
                picker.counter = 0;
            }
        }
    } else {
        // The fresh pick is in state 1, so its value is 0 this tick and its ease can start on the
        // next tick at the earliest.
        pickEntry(picker, which, f, tables);
        entry = demoEntryOf(pickedEntry(tables, picker));
    }
    if (picker.state == 2) {
        picker.counter += 1;
        // A shot without its own duration takes the common one. The counter is already 1 on the
        // tick the ease starts, so x begins one step above zero.
        const float duration = entry.duration != 0.0f ? entry.duration : constants.values[demo_constants::easeTicks];
        const float x = static_cast<float>(picker.counter) * constants.values[demo_constants::easeRate] / duration;
        picker.value = calls.easeShot(x, entry.easeA, entry.easeB);
    } else {
        picker.counter = 0;
        picker.value = 0.0f;
    }
}

} // namespace

const FollowRecord& followAndPick(DemoCameraState& state, std::span<const FollowRecord> follows,
                                  const DemoShotLists& tables, const FollowFacts& facts, const DemoCameraInput& input,
                                  const CameraConstants& constants, const DemoCameraCalls& calls) {
    const auto count = static_cast<std::int32_t>(follows.size());
    if (state.followed < 0 || state.followed >= count)
        throw SimFault("demo camera: the followed car is not one of the race's");
    // Both pickers step with the car followed so far; a change of car further down reaches them on
    // the next tick.
    const FollowRecord& before = follows[static_cast<std::size_t>(state.followed)];
    if (input.nextView != 0) {
        state.view = ringIndex(static_cast<std::int64_t>(state.view) + 1, 4);
        // While held, the follow view is on screen whatever view is chosen, so changing the view
        // causes no cut.
        state.cut = state.held == 0 ? 1 : 0;
    }
    stepPicker(state.picker1, 0, before, tables, facts.nodeCount, facts.reverse, constants, calls);
    stepPicker(state.picker2, 1, before, tables, facts.nodeCount, facts.reverse, constants, calls);
    const bool recordView = state.view == 0 || state.view == 1;
    if (recordView && pickerChanged(state, state.view)) {
        state.cut = 1;
        state.autoCycle = 1;
    }
    if (facts.mode == 8) {
        // Below zero the count is a delay and runs in every view; from zero on it measures time
        // spent in the two shot views only.
        if (state.followTicks < 0 || recordView) state.followTicks += 1;
        if (state.followMask != 0 && state.followTicks >= 0) {
            // A set mask bit keeps its shot view on the follow placement. It falls when that
            // view's picker makes a new pick, so the shot is joined at its start and not midway.
            if (state.picker1.changed != 0) state.followMask &= ~1u;
            if (state.picker2.changed != 0) state.followMask &= ~2u;
        }
        if ((state.view == 2 || state.view == 3) && (input.previousCar != 0 || input.nextCar != 0)) {
            if (input.previousCar != 0)
                state.followed = ringIndex(static_cast<std::int64_t>(state.followed) - 1, count);
            if (input.nextCar != 0) state.followed = ringIndex(static_cast<std::int64_t>(state.followed) + 1, count);
            state.cut = 1;
            state.followMask = 3;
            // The new car may make the pickers pick on the very next tick, which would drop the
            // mask at once. Starting at -6 lets picks count only from the sixth tick on.
            state.followTicks = -6;
        }
        if (state.autoCycle != 0 && state.followTicks > 1199) {
            // One step of a linear congruential generator; unsigned overflow wraps by definition.
            // The same seed gives the same sequence of cars.
            state.seed = state.seed * 1103515245u + 12345u;
            const auto draw = static_cast<std::int64_t>(state.seed & 0x7FFFFFFFu);
            const std::int64_t others = std::max<std::int64_t>(1, count - 1);
            // The added offset runs from 1 to count - 1, so with two or more cars the choice is a
            // different one. With 6 cars, car 4 followed and draw % 5 = 3, the sum 8 wraps to car
            // 2. A lone car is chosen again.
            state.followed =
                static_cast<std::int32_t>((draw % others + state.followed + 1) % std::max<std::int64_t>(1, count));
            state.cut = 1;
            state.followMask = 3;
            state.followTicks = -60;
        }
    } else {
        state.followMask = 0;
    }
    return follows[static_cast<std::size_t>(state.followed)];
}

namespace {

void updateHeld(DemoCameraState& state, const FollowRecord& f, std::int32_t reverse) {
    const std::int32_t w = f.forwardOnRing;
    const std::int32_t facing = f.courseFacing;
    if (state.held == 0) {
        // The direction of travel and the facing must agree, so a car that has merely spun round,
        // or rolls backwards, does not change the held state.
        if (w != reverse && w == facing) {
            state.held = 1;
            if (state.view == 0 || state.view == 1) state.cut = 1;
        }
    } else if (state.held == 1) {
        // The free views are released at once. The shot views wait for a new pick, which has
        // already set the cut for this tick.
        if (w == reverse && w == facing && (state.view == 2 || state.view == 3 || pickerChanged(state, state.view)))
            state.held = 0;
    }
}

struct ViewPlacement {
    Vec4 position{};
    Vec4 angles{};
    float projection = 0.0f;
    bool lookUpNode = false; // the view's node comes from the camera's position
};

// Bundles references for one tick's placement; it must not outlive the demoCamera call that builds
// it.
struct ViewArgs {
    const FollowRecord& f;
    const DemoFacts& facts;
    const DemoCameraInput& input;
    const SimData& simData;
    const ViewData& viewData;
    const DemoCameraCalls& calls;
};

ViewPlacement freeView2(DemoCameraState& state, ViewCamera& camera, const ViewArgs& args, std::uint32_t tickWord) {
    const FollowRecord& f = args.f;
    const DemoFacts& facts = args.facts;
    const DemoCameraInput& input = args.input;
    refuseWheel(input, "view 2");
    if (facts.arctangent.size() != kArctangentEntries)
        throw SimFault("demo camera: the free view 2 needs the table of the arctangent");
    FreeView2State& s = state.freeView2;
    const std::uint32_t gap = tickWord - s.tickWord;
    // The steering is kept only between neighbouring ticks, in either direction; 0xFFFFFFFF is a
    // step of -1 in unsigned arithmetic. A pause in this view, a repeated tick or a changed
    // viewConstant starts again from yaw 0.
    if ((gap != 1u && gap != 0xFFFFFFFFu) || s.idWord != state.viewConstant) {
        s.targetYaw = 0.0f;
        s.yaw = 0.0f;
        s.further = 0.0f;
    }
    s.idWord = state.viewConstant;
    s.tickWord = tickWord;
    // This entry of the float table carries an integer in its bits, so a numeric conversion would
    // give a wrong mode.
    camera.mode = static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(facts.c2[0]));
    camera.placed = 1;
    steerFreeView2(s, input, facts);
    ViewPlacement p;
    // Position and projection are those of the follow view; only the angles answer to the
    // steering.
    const DemoPlace follow = args.calls.followPlacement(f, args.viewData, facts.mode, facts.positionScale);
    p.position = follow.position;
    p.projection = follow.projection;
    p.angles = freeView2Angles(f, s.yaw, facts.arctangent);
    return p;
}

ViewPlacement freeView3(DemoCameraState& state, ViewCamera& camera, const ViewArgs& args) {
    const FollowRecord& f = args.f;
    const DemoFacts& facts = args.facts;
    const DemoCameraInput& input = args.input;
    const CourseRing& course = args.simData.course;
    if (course.nodeCount() < 1) throw SimFault("free view 3 (0x21EFA8): a course with no nodes");
    refuseWheel(input, "view 3");
    const auto& c = facts.c3;
    FreeView3State& s = state.freeView3;
    const bool demo = facts.mode == 8;
    const bool cut = state.cut != 0;
    camera.mode = static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(c[2]));
    if (cut) {
        s.offset = 0.0f;
        // Varies the starting side with the car's node: node 0 of each 16 gives -c[3], node 8
        // gives 0 and node 15 gives 0.875 * c[3].
        if (demo) s.offset = static_cast<float>(f.node % 16) * c[3] * 2.0f * 0.0625f - c[3];
        s.step = s.step < 0.0f ? c[4] : c[5];
        s.wait = kFreeViewWait;
        s.radius = std::max(3.0f, (f.cornerA - f.cornerB) * c[6]);
    }
    const float turn = turnInput(input, facts);
    s.offset = s.offset + turn;
    if (turn > 0.0f) {
        s.wait = kFreeViewWait;
        // The last turn also chooses the drift that takes over later, one step for each sign.
        s.step = c[14];
    } else if (turn < 0.0f) {
        s.wait = kFreeViewWait;
        s.step = c[15];
    } else if (demo) {
        // In mode 8 the orbit drifts on every tick without input; otherwise the wait has to run
        // out first.
        s.offset = s.offset + s.step;
    } else if (s.wait == 0) {
        s.offset = s.offset + s.step;
    } else {
        s.wait -= 1;
    }
    s.offset = foldBelowAbove(s.offset, c[16], c[17], c[18], c[19]);

    const float target = courseHeading(course, f, s.offset, facts);
    if (cut) {
        s.direction = target;
    } else {
        const float kept = s.direction;
        // The gap is folded so the direction goes the short way. Inside c[35] to c[34] a sixteenth
        // of it is closed per tick; outside, the direction is set at once to c[34] from the
        // target, so a sudden turn of the course cannot leave the camera far behind.
        const float g = foldBelowAbove(target - kept, c[30], c[31], c[32], c[33]);
        float direction = 0.0f;
        if (g > c[34])
            direction = target - c[34];
        else if (g < c[35])
            direction = target + c[34];
        else
            direction = kept + g * 0.0625f;
        s.direction = foldBelowAbove(direction, c[36], c[37], c[38], c[39]);
    }

    const float px = f.position[0] - core::sinf(s.direction) * s.radius;
    const float pz = f.position[2] - core::cosf(s.direction) * s.radius;
    const std::int32_t node = courseWalk(course, args.simData, f.node, px, pz);
    // coursePlace works in scaled units, hence the factor 16; courseWalk above takes the same
    // point in course units.
    const CoursePlaceResult place = coursePlace(course, c[54], Vec4{px * 16.0f, 0.0f, pz * 16.0f, 0.0f}, node);
    // Limits the camera across the road to c[40] to c[41]. The clamped value must go to both the
    // ground and the edge query so they speak of the same spot.
    const float lateral = c[40] > place.lateral ? c[40] : std::min(c[41], place.lateral);
    const Vec4 ground = args.calls.courseHeight(course, args.viewData, node, place.fraction, lateral);
    const float edge = courseEdge(course, c[0], c[1], place.fraction, lateral, node)[1];

    ViewPlacement p;
    p.lookUpNode = true;
    p.projection = args.viewData.cameraConstants.values[kFollowProjection];
    // Starting from the camera's present position keeps its fourth lane, as the lines below
    // replace only the first three.
    p.position = camera.position;
    p.position[0] = ground[0] * 16.0f;
    p.position[2] = ground[2] * 16.0f;
    const float dx = f.scaledPosition[0] - p.position[0];
    const float dz = f.scaledPosition[2] - p.position[2];
    const float d2 = dz * dz + dx * dx;
    float heightTarget = f.scaledPosition[1];
    // 6400 is 80 squared. At a flat distance of 48 the root is 64, so the target y is 32 less than
    // the car's; from 80 on it equals the car's.
    if (6400.0f - d2 > 0.0f) heightTarget = heightTarget - std::sqrt(6400.0f - d2) * 0.5f;
    heightTarget = std::min(heightTarget, (edge - 2.0f) * 16.0f);
    if (cut) {
        s.height = heightTarget;
    } else {
        const float rise = heightTarget - s.height;
        // The height trails its target by at most 8 on one side and 16 on the other. From 100, a
        // target of 130 gives 114 at once, while a target of 108 closes a sixteenth of the gap and
        // gives 100.5.
        if (rise < -8.0f)
            s.height = heightTarget + 8.0f;
        else if (rise > 16.0f)
            s.height = heightTarget - 16.0f;
        else
            s.height = s.height + rise * 0.0625f;
    }
    p.position[1] = s.height;

    float above = f.scaledPosition[1] - s.height;
    if (demo) above = above + c[42];
    const float pitchTarget = -core::atan2f(above, std::sqrt(d2));
    if (cut) {
        s.pitch = pitchTarget;
    } else {
        const float kept = s.pitch;
        // The same scheme as for the direction, with its own bounds and an eighth of the gap per
        // tick. On a cut the smoothing is skipped so no trace of the former view remains.
        const float change = foldBelowAbove(pitchTarget - kept, c[43], c[44], c[45], c[46]);
        float pitch = 0.0f;
        if (change < c[47])
            pitch = pitchTarget + c[48];
        else if (change > c[49])
            pitch = pitchTarget - c[49];
        else
            pitch = kept + change * 0.125f;
        s.pitch = foldBelowAbove(pitch, c[50], c[51], c[52], c[53]);
    }
    p.angles = camera.direction;
    p.angles[0] = s.pitch;
    // The yaw looks straight at the car without smoothing, since the camera's position is already
    // smoothed.
    p.angles[1] = core::atan2f(dx, dz);
    p.angles[2] = 0.0f;
    return p;
}

} // namespace

void demoCamera(DemoCameraState& demoState, ViewCamera& viewCamera, const ViewData& viewData, const RaceState& race,
                const SimData& simData, const DemoCameraInput& input, std::uint32_t tickWord,
                const DemoCameraCalls& calls) {
    // The tick works on copies and writes both back at its end: a fault
    // leaves the state and the view's camera as they were.
    DemoCameraState state = demoState;
    ViewCamera camera = viewCamera;
    // 1. A follow record for each car of the race's list.
    const auto count = static_cast<std::int32_t>(race.hub[hub::carCount]);
    // 14 is the size of the follow array and the highest car reference accepted below.
    if (count < 1 || count > 14) throw SimFault("demo camera: the race has no cars to follow");
    std::array<FollowRecord, 14> follows{};
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t reference = race.hub[hub::raceCars + static_cast<std::size_t>(i)];
        if (reference < 1 || reference > 14) throw SimFault("demo camera: the race's list names no car of the pool");
        // References in the list count from 1, and the same index must be used for the car and its
        // body.
        follows[static_cast<std::size_t>(i)] = followRecordOf(race.cars[reference - 1], simData.bodies[reference - 1]);
    }
    // 2, 3. The mode and the course.
    DemoFacts facts;
    facts.mode = raceModeFromHub(race);
    const std::int32_t nodeCount = simData.course.nodeCount();
    if (nodeCount < 1) throw SimFault("demo camera: a course with no nodes");
    facts.reverse = static_cast<std::int32_t>(race.hub[hub::reverse]);
    facts.positionScale = simData.constantF32(constants::positionScale);
    facts.timeStep = simData.constantF32(constants::timeStep);
    facts.arctangent = simData.arctangent;
    const CameraConstants& constants = viewData.cameraConstants;
    facts.c2 = std::span<const float>(constants.values).subspan(demo_constants::freeView2, 28);
    for (std::size_t i = 0; i < 54; ++i) facts.c3[i] = constants.values[demo_constants::freeView3 + i];
    facts.c3[54] = constants.values[demo_constants::placeScale];

    // 4. The followed car and the pickers; a cut lasts one tick.
    state.cut = 0;
    const FollowFacts followFacts{facts.mode, facts.reverse, nodeCount};
    const FollowRecord& f = followAndPick(state, std::span<const FollowRecord>(follows.data(), count),
                                          viewData.demoShots, followFacts, input, constants, calls);
    // 5. Held by the follow view while the car runs against the race.
    updateHeld(state, f, facts.reverse);
    // Counted after updateHeld, which can still set the cut.
    if (state.cut != 0) camera.cutCount += 1;

    // 6. The view.
    const ViewArgs args{f, facts, input, simData, viewData, calls};
    ViewPlacement p;
    const auto bit = static_cast<std::uint32_t>(state.view) & 31u;
    // While follow is forced, the free views do not run: view 2 later restarts from yaw 0 because
    // of the tick gap, and view 3 resumes from its kept state unless a cut resets it.
    if (state.held != 0 || ((state.followMask >> bit) & 1u) != 0) {
        const DemoPlace follow = calls.followPlacement(f, viewData, facts.mode, facts.positionScale);
        p.position = follow.position;
        p.angles = follow.angles;
        p.projection = follow.projection;
    } else if (state.view == 2) {
        p = freeView2(state, camera, args, tickWord);
    } else if (state.view == 3) {
        p = freeView3(state, camera, args);
    } else {
        const DemoPicker& picker = state.view == 0 ? state.picker1 : state.picker2;
        const DemoShot& entry = pickedEntry(viewData.demoShots, picker);
        const DemoShotPlace shot = calls.shotPlacement(entry, picker.value, f, simData, viewData);
        p.position = shot.position;
        p.angles = shot.angles;
        p.projection = shot.projection;
        p.lookUpNode = true;
        // Comes after cutCount was raised, so this value is not counted as a cut; it stands in the
        // stored state until the next tick clears it.
        if (shot.cutFlag) state.cut = shot.nextCut;
    }
    camera.position = p.position;
    camera.direction = p.angles;
    camera.projection = p.projection;
    // Every view places the camera: a camera no race step placed before (the
    // demo's, from its first tick) is placed now, a new placement.
    if (camera.placed == 0) {
        camera.placed = 1;
        camera.placeCount += 1;
    }
    camera.viewScale = constants.values[kViewScale];
    camera.factor = 1.0f;
    camera.viewMatrix = calls.viewMatrix(p.angles, p.position);
    // The listener stays at the followed car, in course units and with its velocity, while its
    // angles are those of the view, negated.
    camera.listener = {f.position, Vec4{-p.angles[0], -p.angles[1], -p.angles[2], -p.angles[3]}, f.velocity};

    // 7. The view's course node.
    if (p.lookUpNode) {
        // Back from scaled to course units; the search starts at the car's node. Views that do not
        // ask for a lookup take the car's node as it is.
        const Vec4 at{p.position[0] * 0.0625f, p.position[1] * 0.0625f, p.position[2] * 0.0625f,
                      p.position[3] * 0.0625f};
        state.courseNode = calls.visibilityIndex(simData.course, viewData, at, f.node);
    } else {
        state.courseNode = f.node;
    }

    // 8. The state and the view's camera written back.
    demoState = state;
    viewCamera = camera;
}

// ---- The race camera's routines ---------------------------------------------------

namespace {

class RaceCameraCalls final : public DemoCameraCalls {
public:
    DemoPlace followPlacement(const FollowRecord& f, const ViewData& viewData, std::int32_t mode,
                              float k) const override {
        CameraInput input;
        input.mode = mode;
        input.k = k;
        input.position = f.scaledPosition;
        input.angles = f.angles;
        input.bodyA = f.frontDistance;
        input.bodyB = f.rearDistance;
        input.node = f.node;
        // The placement writes into this temporary camera, from which the projection is read, so
        // the real view camera is not touched.
        ViewCamera scratch{}; // mode 0 without the look-back
        // The sim:: prefix is needed here and in the methods below: the member of the same name
        // hides the free function.
        const CameraPlacement placed = sim::followPlacement(scratch, input, viewData);
        return {placed.position, placed.angles, scratch.projection};
    }
    DemoShotPlace shotPlacement(const DemoShot& entry, float value, const FollowRecord& f, const SimData& simData,
                                const ViewData& viewData) const override {
        FlyoverCar car;
        car.position = f.scaledPosition;
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 4; ++c) car.frame[4 * r + c] = f.orientation[r][c];
        car.node = f.node;
        car.fraction = f.fraction;
        const ShotPose pose = sim::shotPlacement(entry.shot, value, car, simData.course, viewData, nullptr);
        DemoShotPlace out;
        out.position = pose.position;
        out.angles = {pose.pitch, pose.yaw, pose.roll, 1.0f};
        out.projection = pose.zoom;
        // Shots without the extra part leave cutFlag and nextCut at their defaults.
        if (entry.shot.extra) {
            out.cutFlag = entry.shot.extra->firstBit8;
            out.nextCut = static_cast<std::uint8_t>(entry.shot.extra->secondBits12to13);
        }
        return out;
    }
    Vec4 courseHeight(const CourseRing& course, const ViewData& viewData, std::int32_t node, float fraction,
                      float lateral) const override {
        return sim::courseHeight(course, viewData, node, fraction, lateral);
    }
    std::int32_t visibilityIndex(const CourseRing& course, const ViewData& viewData, const Vec4& position,
                                 std::int32_t start) const override {
        return sim::visibilityIndex(course, viewData, position, start);
    }
    Mat4 viewMatrix(const Vec4& angles, const Vec4& position) const override {
        return sim::viewMatrix(angles, position);
    }
    float easeShot(float x, float easeA, float easeB) const override { return sim::easeShot(x, easeA, easeB); }
};

} // namespace

const DemoCameraCalls& raceCameraCalls() {
    // Built on the first call and alive until the program ends, so the reference may be kept. The
    // object has no data, so all callers can share it.
    static const RaceCameraCalls calls;
    return calls;
}

} // namespace varnel::sim
