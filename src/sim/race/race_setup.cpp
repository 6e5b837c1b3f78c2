/*
 * Builds a race's starting state from nothing: setUpRace clears the record, fills the hub words,
 * places the players' cars and then the computer-driven ones, and ends with the status slots and
 * the music. The hub is the shared board: lineUpHub fills it and the later steps read counts,
 * lists and flags back from it. Random words travel the same way, a car taking its word from the
 * hub and putting the advanced one back, so the order of the cars decides their values. The hub
 * names cars by references from 1, the arrays by slots from 0. A line-up or placement that does
 * not fit ends in a SimFault and leaves the state half built.
 */
#include "sim/race/race_setup.hpp"

#include "core/maths.hpp"
#include "sim/physics/body_forces.hpp"
#include "sim/physics/car_order.hpp"
#include "sim/physics/course_lookup.hpp"
#include "sim/physics/course_probe.hpp"
#include "sim/sound_driver/sound_driver.hpp"
#include "sim/state/hub_lists.hpp"
#include "sim/state/sim_fault.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>

namespace varnel::sim {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kSideGap = 0.2f;
constexpr std::int32_t kSearchCount = 30;

// Words of a record by number, as the game addresses them.
template <class Record> std::uint32_t wordOf(const Record& record, std::size_t n) {
    // Word n starts at byte 4n, so the record's size has to be a multiple of four for its last
    // word to be whole. memcpy moves the bits without breaking the aliasing rules, whatever type
    // the field has.
    static_assert(sizeof(Record) % 4 == 0);
    std::uint32_t value = 0;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&record) + 4 * n, 4);
    return value;
}
template <class Record> float floatOf(const Record& record, std::size_t n) {
    return std::bit_cast<float>(wordOf(record, n));
}
template <class Record> void putWord(Record& record, std::size_t n, std::uint32_t value) {
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + 4 * n, &value, 4);
}
template <class Record> void putFloat(Record& record, std::size_t n, float value) {
    putWord(record, n, std::bit_cast<std::uint32_t>(value));
}

std::uint32_t u32(std::int64_t value) { return static_cast<std::uint32_t>(value); }
std::int32_t hubInt(const RaceState& state, std::size_t word) { return static_cast<std::int32_t>(state.hub[word]); }

float wrapAngle(float angle) {
    if (angle > kPi) return angle - kTwoPi;
    if (angle < -kPi) return angle + kTwoPi;
    return angle;
}

// Body words the set-up reads.
float lateralOffset(const BodyRecord& body) { return floatOf(body, 6); }
float gridHeightOffset(const BodyRecord& body) { return floatOf(body, 35); }
float placementScale(const BodyRecord& body) { return floatOf(body, 36); }
std::uint32_t statusSlotOf(const BodyRecord& body) { return wordOf(body, 37); }
std::uint32_t classIndexOf(const BodyRecord& body) { return wordOf(body, 38); }
float gridHeightLift(const BodyRecord& body) { return floatOf(body, 39); }
std::uint32_t classRowOf(const BodyRecord& body) { return wordOf(body, 87) & 0xFF; }
std::uint32_t playerMarkerOf(const BodyRecord& body) { return wordOf(body, 89); }
std::uint32_t driverNumberOf(const BodyRecord& body) { return wordOf(body, 91) & 0xFF; }

float nodeX(const CourseNode& node) { return std::bit_cast<float>(node.position[0]); }
float nodeY(const CourseNode& node) { return std::bit_cast<float>(node.position[1]); }
float nodeZ(const CourseNode& node) { return std::bit_cast<float>(node.position[2]); }

void raiseOutOfPoolOrder(const char* list) {
    raiseSetUpFault(std::string("the ") + list + " names a car out of pool order");
}

} // namespace

void raiseSetUpFault(const std::string& message) { throw SimFault("set-up: " + message); }

// The counts and car lists that setUpPlayers and setUpComputerCars read are not assigned here
// directly but left to hubListEntry, so this has to run before both. Signed settings pass through
// u32 and come back unchanged from hubInt.
void lineUpHub(RaceState& state, const SimData& simData, const RaceConfig& config) {
    auto& h = state.hub;
    const std::int32_t mode = config.mode;
    h[hub::modeWord] = u32(mode);
    h[hub::reverse] = u32(config.reverse);
    h[hub::checkpointRace] = u32(config.checkpointRace);
    h[hub::surfaceWord] = u32(config.surfaceWord);
    h[hub::courseSub] = u32(config.courseSub);
    h[hub::startNode] = u32(simData.startLine.firstNode);
    h[hub::lapThreshold] = u32(config.lapThreshold);
    h[hub::carCount] = u32(config.carCount);
    h[hub::rampWord] = u32(config.rampWord);
    h[hub::rubberBandSwitch] = u32(config.rubberBandSwitch);
    // Hard is the fallback for a difficulty other than 0 or 1, and mode 6 takes the normal level
    // whatever the difficulty says. The constant is stored as raw bits; playerSound casts them
    // back to a float and divides a speed by it.
    std::size_t level = constants::difficultyLevelHard;
    if (mode == 6 || config.difficulty == 1)
        level = constants::difficultyLevelNormal;
    else if (config.difficulty == 0)
        level = constants::difficultyLevelEasy;
    h[hub::difficultyLevel] = simData.constantWord(level);
    const std::uint32_t startPhase = mode == 8 ? 2 : 0;
    // The three phase words start equal, at 2 in mode 8 and 0 elsewhere. For mode 8 setUpRace
    // later raises the current one to 3 and leaves the other two.
    h[hub::phaseTicks] = 0;
    h[hub::phase] = startPhase;
    h[hub::askedPhase] = startPhase;
    h[hub::lastPhase] = startPhase;
    h[hub::bestLap] = u32(config.bestLap);
    for (std::size_t k = 0; k < 3; ++k) {
        h[hub::bestSections + k] = u32(config.bestSections[k]);
        h[hub::shownSections + k] = u32(config.bestSections[k]);
    }
    // The count runs in sixtieths of the limit's unit, so a limit of 90 becomes 5400.
    const std::int32_t limit = static_cast<std::int32_t>(simData.timeLimit) * 60;
    // True in exactly the cases of the switch below that take `limit`, so the two have to be
    // changed together. Modes 1, 2 and 6 get a finite count too, but with the switch word at 0.
    const bool limited = ((mode == 0 || mode == 5) && config.classWord == 2) || mode == 4;
    std::int32_t remaining = -1;
    switch (mode) {
        case 1:
        case 2:
            // One short of 600 * 60. Mode 6 gets 1800 * 60 - 1 in the same way, and a mode without
            // a case keeps -1.
            remaining = 35999;
            break;
        case 0:
        case 5:
            remaining = config.classWord == 2 ? limit : 35999;
            break;
        case 4:
            remaining = limit;
            break;
        case 6:
            remaining = 107999;
            break;
        default:
            break;
    }
    h[hub::remainingTime] = u32(remaining);
    const float scale = simData.constantF32(constants::remainingTimeScale);
    h[hub::remainingTimeShown] = u32(core::consoleWord(static_cast<float>(remaining) * scale * 1000.0f));
    h[hub::timeLimitOn] = limited ? 1 : 0;
    h[hub::trackChoice] = u32(config.trackChoice);

    const LineUpDescriptor descriptor{mode, config.classWord, static_cast<std::int32_t>(simData.classTableHead)};
    if (!hubListEntry(std::span<std::uint32_t>(h.data(), 677), descriptor))
        raiseSetUpFault("the line-up does not fit the lists of the hub");
}

// Reference 14 is cars[13]. The value 0, which a hub word holds until it is filled, is refused
// like a number above 14.
CarRecord& setUpCarRef(RaceState& state, std::uint32_t reference, const char* list) {
    if (reference < 1 || reference > 14) raiseSetUpFault(std::string("the ") + list + " names a car outside the pool");
    return state.cars[reference - 1];
}

// Only makes the plan; setUpComputerCars checks its entries against the bodies. Drivers and grid
// slots count from 0 here. An empty plan although computer cars were asked for tells the caller
// that the counts do not fit.
ComputerCarPlan computerCarPlan(std::int32_t mode, std::int32_t classWord, std::int32_t players,
                                std::int32_t computerCars, std::uint32_t& random) {
    ComputerCarPlan plan;
    // One opponent whatever computerCars says, with the class word as its driver. One player and
    // one computer car give slot 14 - 1 - 1 = 12, just before the player's 13.
    if (mode == 1 && classWord != 4) {
        plan.entries[0] = {classWord, 14 - players - computerCars};
        plan.count = 1;
        return plan;
    }
    std::array<std::int32_t, 4> list{9, 10, 11, 12};
    // Eight steps of the generator make four swaps; bits 16 and 17 of a value pick an index from 0
    // to 3, and an equal pair changes nothing. Swapping keeps the list a permutation of 9 to 12,
    // so no slot is given twice. The steps are taken even when fewer than four cars start.
    if (mode == 5) {
        for (int draw = 0; draw < 4; ++draw) {
            random = nextSetUpRandom(random);
            const std::uint32_t a = (random >> 16) & 3;
            random = nextSetUpRandom(random);
            const std::uint32_t b = (random >> 16) & 3;
            if (a != b) std::swap(list[a], list[b]);
        }
    }
    // The entries array holds 13, so a larger count gives the empty plan and does not run past its
    // end.
    if (players < 0 || computerCars > 13) return plan;
    if (mode == 1 || mode == 5) {
        // Drivers 8 to 11 in mode 5 and 4 to 7 in mode 1, capped at four cars because `list` has
        // four slots.
        const std::int32_t base = mode == 5 ? 8 : 4;
        for (std::int32_t i = 0; i < std::min(computerCars, 4); ++i)
            plan.entries[static_cast<std::size_t>(plan.count++)] = {i + base, list[static_cast<std::size_t>(i)]};
    } else if (mode == 6) {
        // The class word picks a run of drivers: class 2 with two players and four computer cars
        // gives drivers 4 to 7 on slots 8 to 11, and the players follow on 12 and 13.
        for (std::int32_t i = 0; i < computerCars; ++i)
            plan.entries[static_cast<std::size_t>(plan.count++)] = {4 * classWord - 4 + i,
                                                                    14 - players - computerCars + i};
    } else {
        // One slot is kept back even without players, so 13 computer cars take slots 0 to 12 with
        // no player just as with one.
        for (std::int32_t i = 0; i < computerCars; ++i)
            plan.entries[static_cast<std::size_t>(plan.count++)] = {i, 14 - std::max(players, 1) - computerCars + i};
    }
    return plan;
}

// Clears the whole record, so it has to run before anything else writes to the car. The car's seed
// is the upper half of one generator step, 0 to 65535; placeComputerCar draws on from that seed
// and not from the shared word.
void initCarRecord(CarRecord& car, std::int32_t slot, const host::CarBody& body, SetUpRandom& random) {
    std::memset(static_cast<void*>(&car), 0, sizeof(CarRecord));
    const host::CarBoxMeasures box = host::measureModelBox(body, host::kBoxConstants, slot);
    for (std::size_t w = 0; w < 4; ++w) {
        const std::array<float, 26>& m = box.corners[w];
        WheelRecord& wheel = car.wheels[w];
        wheel.pushForce = m[1];        // measures word 7 + 26w
        wheel.suspension = m[8];       // word 14 + 26w
        wheel.suspensionBottom = m[8]; // word 14 + 26w again
        for (std::size_t k = 0; k < 4; ++k) {
            wheel.wheelPoint[k] = m[9 + k];    // words 15..18 + 26w
            wheel.contactPoint[k] = m[13 + k]; // words 19..22 + 26w
        }
    }
    car.orientation = {};
    car.orientationInverse = {};
    // Elements 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix.
    for (std::size_t i = 0; i < 4; ++i) {
        car.orientation[5 * i] = 1.0f;
        car.orientationInverse[5 * i] = 1.0f;
    }
    random.value = nextSetUpRandom(random.value);
    car.driverSeed = random.value >> 16;
}

// A miss returns `start` just as a hit there does, so the caller cannot tell them apart. `start`
// has to be a node of the ring already, because only the later candidates are wrapped. An empty
// ring returns before the modulo by zero.
std::int32_t nodeSearch(const CourseRing& course, float e, float t, float px, float pz, std::int32_t start,
                        std::int32_t count) {
    const std::int64_t n = course.nodeCount();
    if (n <= 0) return start;
    // Tests whether the point lies between the cross line of node s and that of the next node. A
    // line runs through the node's edges 0 and 5, scaled by e and added to its position. The two
    // long sides are not tested, so a point far out to one side can still be accepted.
    auto accepts = [&](std::int64_t s) {
        const CourseNode& S = courseNodeRecord(course, s);
        const CourseNode& R = courseNodeRecord(course, (s + 1) % n);
        const float sx = nodeX(S), sz = nodeZ(S);
        const float rea = static_cast<float>(R.edges[0][0]), reb = static_cast<float>(R.edges[0][2]);
        const float rec = static_cast<float>(R.edges[5][0]), red = static_cast<float>(R.edges[5][2]);
        const float sea = static_cast<float>(S.edges[0][0]), seb = static_cast<float>(S.edges[0][2]);
        const float sec = static_cast<float>(S.edges[5][0]), sed = static_cast<float>(S.edges[5][2]);
        const float dx = nodeX(R) - sx;
        const float dz = nodeZ(R) - sz;
        // q1 is a cross product that changes sign at the next node's line, as q2 does at the line
        // of s. Take e = 1, s at (0, 0), the next node at (0, 10), and edges 0 and 5 at x = 5 and
        // x = -5. The point (0, 4) gives q1 = 60 and q2 = 40, while (0, 12) gives q1 = -20 and
        // fails a tolerance of 0.
        const float u = rec * e + dx;
        const float q1 = -(((red * e + dz) - (reb * e + dz)) * ((px - sx) - u) -
                           (u - (dx + rea * e)) * ((pz - sz) - (red * e + dz)));
        const float v = seb * e;
        const float w = sea * e;
        const float q2 = -((v - sed * e) * ((px - sx) - w) - (w - sec * e) * ((pz - sz) - v));
        return q1 >= t && q2 >= t;
    };
    std::int64_t candidate = start;
    for (std::int32_t i = 0;; ++i) {
        if (i > 0) {
            if (i > count) return start;
            // Steps grow by one and change sign, so from 10 the order is 10, 11, 9, 12, 8. A count
            // of 30 reaches 15 nodes either way.
            candidate = (i % 2 == 1) ? candidate + i : candidate - i;
            // A negative number has a negative remainder in C++, so n is added before the second
            // modulo.
            candidate = ((candidate % n) + n) % n;
        }
        if (accepts(candidate)) return static_cast<std::int32_t>(candidate);
    }
}

// Variant 2 answers before the node is checked, so a bad node raises a fault on the other variants
// only.
std::uint32_t nodeKind(const RaceState& state, const CourseRing& course, std::int32_t node) {
    if (state.hub[hub::courseSub] == 2) return 7;
    if (node < 0 || static_cast<std::size_t>(node) >= course.nodeFlags.size()) raiseSetUpFault(kNodeOutsideCourse);
    return (course.nodeFlags[static_cast<std::size_t>(node)] & (1u << 30)) != 0 ? 3 : 0;
}

// The grid slot gives a first position, height and node; then the car is shifted sideways and its
// node is searched again from there. False can come after part of the record has been written, and
// the set-up ends in a fault in that case.
bool placeCar(TickFrame& frame, std::int32_t slot, const BodyRecord& body, std::int32_t gridSlot,
              const StartLine& startLine, const GridRing& ring) {
    CarRecord& car = frame.state.cars.at(static_cast<std::size_t>(slot));
    const std::int64_t n = ring.nodeCount;
    if (n <= 0 || gridSlot < 0 || gridSlot > 13) return false;
    const GridSlot& entry = startLine.grid[static_cast<std::size_t>(gridSlot)];
    float x = entry.x;
    float z = entry.z;
    car.position = {x, 0.0f, z, 1.0f};
    float heading = wrapAngle(entry.heading + kHalfPi);
    car.angles[1] = heading;

    // The grid's node; a grid offset that leaves the ring places no car.
    std::int64_t offsets = 0;
    // Slot offsets add up along the grid, slot 3 taking offsets 0, 1 and 2. With 100 nodes, first
    // node 2, grid offset -5 and a sum of -3 the node is (2 - 5 - 3 + 100) % 100 = 94. Just one n
    // is added, so a sum more than a lap below zero stays negative and is refused.
    for (std::int32_t k = 0; k < gridSlot; ++k) offsets += startLine.slotOffsets[static_cast<std::size_t>(k)];
    const std::int64_t gridNode = (std::int64_t{startLine.firstNode} + startLine.gridOffset + offsets + n) % n;
    if (gridNode < 0 || gridNode >= n) return false;
    car.node = static_cast<std::int32_t>(gridNode);

    // Looked up at the slot's own point with y still 0, and not again after the sideways shift.
    const float y = (courseLookUp(frame, car.position, car.node) + gridHeightOffset(body)) - gridHeightLift(body);
    car.position[1] = y;
    if (ring.reverse) heading = wrapAngle(heading + kPi);
    car.angles[1] = heading;
    // The shift is at right angles to the heading: heading 0 lowers z by `side`, a quarter turn
    // raises x by it. On a reversed course the half turn above sends it to the opposite side.
    const float side = lateralOffset(body) + kSideGap;
    x += side * core::sinf(heading);
    z -= side * core::cosf(heading);
    car.position[0] = x;
    car.position[2] = z;
    const float scale = placementScale(body);
    car.scaledPosition = {scale * x, scale * y, scale * z, scale * 1.0f};

    const CourseNode& a = courseNodeRecord(frame.course, car.node);
    // The neighbour is the node behind the car in its driving direction. If it lies 1 lower at a
    // distance of 10, the pitch is atan2(-1, 10), about -0.1.
    const std::int64_t beside = ring.reverse ? (gridNode + 1) % n : (gridNode - 1 + n) % n;
    const CourseNode& b = courseNodeRecord(frame.course, beside);
    const float ddx = nodeX(b) - nodeX(a);
    const float ddz = nodeZ(b) - nodeZ(a);
    car.angles[0] = core::atan2f(nodeY(b) - nodeY(a), std::sqrt(ddx * ddx + ddz * ddz));

    const float e = frame.simData.constantF32(constants::nodeScale);
    const float t = frame.simData.constantF32(constants::nodeTolerance);
    const std::int32_t h = nodeSearch(frame.course, e, t, x, z, car.node, kSearchCount);
    if (h < 0 || h >= n) return false;
    const std::int32_t k = nodeSearch(frame.course, e, t, x, z, h, kSearchCount);
    if (k < 0 || k >= n) return false;
    car.node = k;
    car.previousNode = k;
    // The walk below goes on until it meets k, so it ends only if both the start node and k are on
    // the ring.
    if (ring.startNode < 0 || ring.startNode >= n) return false;

    std::int32_t progress = 0;
    std::int64_t at = ring.startNode;
    if (!ring.reverse) {
        // The walk from the start node to k is counted as negative. Forwards it includes the start
        // node's own value, in reverse it does not: with five nodes, start 3 and k 1, forwards
        // subtracts nodes 3, 4, 0 and 1, reverse subtracts 2 and 1.
        progress = -courseNode(frame.course, at);
        while (at != k) {
            at = (at + 1) % n;
            progress -= courseNode(frame.course, at);
        }
    } else {
        while (at != k) {
            at = (at - 1 + n) % n;
            progress -= courseNode(frame.course, at);
        }
    }
    car.ringDistance = progress;
    car.countedDistance = progress;
    car.distance = 0;
    slopeFrames(frame, static_cast<std::uint32_t>(slot + 1));
    return true;
}

// The record is cleared, then placed, and the driver's words come last because they use the angles
// and node that the placement left. The shared generator moves by the one step of initCarRecord.
bool placeComputerCar(TickFrame& frame, std::int32_t slot, std::int32_t gridSlot, SetUpRandom& random) {
    const SimData& data = frame.simData;
    const BodyRecord& body = data.bodies[static_cast<std::size_t>(slot)];
    CarRecord& car = frame.state.cars[static_cast<std::size_t>(slot)];
    initCarRecord(car, slot, data.carBodies[static_cast<std::size_t>(slot)], random);
    const std::uint32_t driver = driverNumberOf(body);
    if (driver < 1 || driver > kSpecs) raiseSetUpFault("a computer driver's number outside the car sheets");
    car.boostTime = std::bit_cast<float>(data.specHeads[driver - 1][13]);
    const GridRing ring{data.course.nodeCount(), frame.state.hub[hub::reverse] != 0,
                        hubInt(frame.state, hub::startNode)};
    if (!placeCar(frame, slot, body, gridSlot, data.startLine, ring)) return false;
    car.slideMode = 1;
    car.laneTarget = car.lateralFactor;
    car.lanePosition = car.lateralFactor;
    car.aimHeading = wrapAngle(car.angles[1] + data.constantF32(constants::headingOffset));
    car.lampBits = nodeKind(frame.state, frame.course, car.node);

    const std::uint32_t r = car.driverSeed;
    const float h = random.driverScale;
    // The first draw from the car's seed; a draw of half the driver scale gives 0.5 * 3 + 5 = 6.5.
    // The second draw sets revTarget.
    float o = static_cast<float>(nextSetUpRandom(r) >> 16) / h * 3.0f + 5.0f;
    const int mode = raceModeFromHub(frame.state);
    // The division is done in integers: slot 6 adds 60 / 14 = 4 and slot 13 adds 130 / 14 = 9.
    if (mode == 0 && gridSlot > 5) o += static_cast<float>(gridSlot * 10 / 14);
    car.laneHold = o;
    const std::uint32_t u = nextSetUpRandom(nextSetUpRandom(r));
    const std::uint32_t row = classRowOf(body);
    if (row < 1 || row > kSpecs) raiseSetUpFault("a car's class row outside the car sheets");
    car.revTarget = static_cast<float>(u >> 16) / h * data.constantF32(constants::spread) +
                    std::bit_cast<float>(data.specEngines[row - 1][31]);
    car.driverSeed = u;
    car.tractionFactor = 1.0f;
    return true;
}

// Handles are numbers in adjoining blocks: engines from 50, rows from 1330, extras from 1490,
// skids from 1510, hits from 1512, scrapes from 1532, pass-bys from 1552. There is room for two
// sets of twenty engine slots, twenty car slots and four pass-bys; with larger arrays two sounds
// would share a handle.
void carSoundSetUp(SoundDriverState& driver, const SoundTables& tables) {
    CarsSoundState& cars = driver.cars;
    for (std::size_t i = 0; i < cars.engineSlots.size(); ++i)
        for (std::size_t j = 0; j < cars.engineSlots[i].size(); ++j) {
            EngineSlot& slot = cars.engineSlots[i][j];
            slot.lastSet = -1;
            // Engine slot [1][3] with k = 1 and l = 2 gets 50 + 16 * (40 + 6 + 1) + 2 = 804.
            for (std::size_t k = 0; k < 2; ++k)
                for (std::size_t l = 0; l < 16; ++l)
                    slot.engineHandles[k][l] = static_cast<std::int32_t>(50 + 16 * (40 * i + 2 * j + k) + l);
        }
    for (std::size_t j = 0; j < cars.carSlots.size(); ++j) {
        CarSlot& slot = cars.carSlots[j];
        for (std::size_t m = 0; m < 8; ++m) slot.rowHandles[m] = static_cast<std::int32_t>(1330 + 8 * j + m);
        slot.extraHandle = static_cast<std::int32_t>(1490 + j);
        slot.skidHandle = j < 2 ? static_cast<std::int32_t>(1510 + j) : 0;
        slot.hitHandle = static_cast<std::int32_t>(1512 + j);
        slot.scrapeHandle = static_cast<std::int32_t>(1532 + j);
        slot.kerbNode = -1;
        slot.kerbTimer = -1;
    }
    for (std::size_t p = 0; p < cars.passBys.size(); ++p) {
        cars.passBys[p].car = -1;
        cars.passBys[p].handle = static_cast<std::int32_t>(1552 + p);
    }
    // soundTick takes a value other than 0 here as the sign that the handles have been given out.
    cars.surfaceHandle = 1556;
    cars.windHandles = {1557, 1558};
    for (std::size_t j = 0; j < cars.cars.size() && j < tables.carSlots.size(); ++j) {
        cars.cars[j].present = tables.carSlots[j].present;
        cars.cars[j].model = tables.carSlots[j].model;
        cars.cars[j].carClass = tables.carSlots[j].carClass;
    }
}

// cars, bodies and carBodies are all indexed with i, so the hub's list has to name cars 1 and 2 in
// that order. The random word goes back to the hub before the next car reads it.
void setUpPlayers(TickFrame& frame, const GridRing& ring) {
    RaceState& state = frame.state;
    const SimData& data = frame.simData;
    const float driverScale = data.constantF32(constants::driverScale);
    const std::uint32_t players = state.hub[hub::playerCount];
    for (std::uint32_t i = 0; i < players; ++i) {
        if (i >= 2) raiseSetUpFault("more players than the race's two");
        const std::uint32_t reference = state.hub[hub::playerCars + i];
        setUpCarRef(state, reference, "list of players");
        if (reference != i + 1) raiseOutOfPoolOrder("list of players");
        const BodyRecord& body = data.bodies[i];
        if (statusSlotOf(body) != i || playerMarkerOf(body) != i + 16)
            raiseSetUpFault("the body of a player's car is not the one the loader made for it");
        CarRecord& car = state.cars[i];
        SetUpRandom random{state.hub[hub::particleWord], driverScale};
        const auto slot = static_cast<std::int32_t>(i);
        initCarRecord(car, slot, data.carBodies[i], random);
        // The players take the end of the grid: one player gets slot 13, two get 12 and 13.
        const std::int32_t gridSlot = slot - static_cast<std::int32_t>(players) + 14;
        if (!placeCar(frame, slot, body, gridSlot, data.startLine, ring))
            raiseSetUpFault("a player's car cannot be placed on the course");
        car.lampBits = nodeKind(state, frame.course, car.node);
        car.driverPad = i;
        car.tractionFactor = 1.0f;
        state.hub[hub::particleWord] = random.value;
    }
}

// Runs after setUpPlayers, because the plan's shuffle goes on from the particle word those cars
// left. The cars' own draws use another hub word, computerRandom. The plan can hold fewer cars
// than the hub counts, and then just those are set up.
void setUpComputerCars(TickFrame& frame, const RaceConfig& config) {
    RaceState& state = frame.state;
    const SimData& data = frame.simData;
    const auto players = hubInt(state, hub::playerCount);
    const auto computers = hubInt(state, hub::computerCount);
    const ComputerCarPlan plan =
        computerCarPlan(config.mode, config.classWord, players, computers, state.hub[hub::particleWord]);
    if (plan.count == 0 && computers > 0)
        raiseSetUpFault("the plan of the computer-driven cars does not fit the lists of the hub");
    const char* list = "list of computer-driven cars";
    for (std::int32_t i = 0; i < plan.count; ++i) {
        const PlanEntry& entry = plan.entries[static_cast<std::size_t>(i)];
        // Computer-driven cars follow the players in the pool: with two players, entry 0 is slot 2
        // and reference 3.
        const std::int32_t b = players + i;
        if (b < 0 || b >= 14) raiseSetUpFault("more cars than the pool holds");
        const std::uint32_t reference = state.hub[hub::computerCars + static_cast<std::size_t>(i)];
        setUpCarRef(state, reference, list);
        if (reference != static_cast<std::uint32_t>(b) + 1) raiseOutOfPoolOrder(list);
        const BodyRecord& body = data.bodies[static_cast<std::size_t>(b)];
        if (statusSlotOf(body) != static_cast<std::uint32_t>(b) ||
            static_cast<std::int64_t>(driverNumberOf(body)) != std::int64_t{entry.driver} + 1)
            raiseSetUpFault("the body of a computer-driven car is not the one the loader made for it");
        SetUpRandom random{state.hub[hub::computerRandom], data.constantF32(constants::driverScale)};
        if (!placeComputerCar(frame, b, entry.gridSlot, random))
            raiseSetUpFault("a computer-driven car cannot be placed on the course");
        state.hub[hub::computerRandom] = random.value;
    }
}

void setUpRace(RaceState& state, const SimData& simData, const RaceConfig& config, std::uint16_t seed, Events& events) {
    std::memset(static_cast<void*>(&state), 0, sizeof(RaceState));
    if (simData.course.nodeCount() <= 0) raiseSetUpFault("the course has no nodes");
    lineUpHub(state, simData, config);

    auto& h = state.hub;
    h[hub::effectSeed] = seed;
    h[hub::particleWord] = seed;
    if (config.mode == 8) {
        const std::uint32_t x = nextSetUpRandom(seed);
        h[hub::computerRandom] = x >> 16;
        h[hub::particleWord] = x;
    } else {
        // Outside mode 8 this word depends on the configuration and not on the seed, so the same
        // surface and class start the computer cars from the same word. Surface 2 and class 1 give
        // 7 * 4 + 1 = 29.
        h[hub::computerRandom] = u32((std::int64_t{config.surfaceWord} + 5) * (std::int64_t{config.classWord} + 3) + 1);
    }
    state.libraryRandom = config.libraryRandom;

    // 0xFF lies outside the markers playerSound writes, which are the number of a contact bit or
    // 99.
    state.viewNodes[0].marker = 0xFF;
    state.viewNodes[1].marker = 0xFF;
    state.viewNodes[0].active = 1;
    state.viewNodes[1].active = 0;

    const bool sound = simData.sound.present != 0;
    if (sound) {
        SoundDriver(state.soundDriver, simData.sound).setUp();
        carSoundSetUp(state.soundDriver, simData.sound);
    }

    // Events raised while cars are placed land in this local list and are dropped with it; the
    // caller's list gets the music's.
    Events none;
    TickFrame frame{state, simData, none, simData.course, nullptr};
    const GridRing ring{simData.course.nodeCount(), h[hub::reverse] != 0, hubInt(state, hub::startNode)};
    setUpPlayers(frame, ring);
    setUpComputerCars(frame, config);

    // As a signed byte 0xFF is -1, which stays in the slots that no car claims. A class index
    // above 127 would turn negative in the same byte, so it is refused below.
    for (StatusSlot& slot : state.statusSlots) slot.ceiling = static_cast<std::int8_t>(0xFF);
    const std::uint32_t count = std::min<std::uint32_t>(h[hub::carCount], 14);
    for (std::uint32_t i = 0; i < count; ++i) {
        const BodyRecord& body = simData.bodies[i];
        const std::uint32_t slot = statusSlotOf(body);
        const std::uint32_t classIndex = classIndexOf(body);
        if (slot >= 16 || classIndex > 127)
            raiseSetUpFault("a car's record or class does not fit the players' status table");
        state.statusSlots[slot].ceiling = static_cast<std::int8_t>(classIndex);
    }
    clearRestarts(state);

    if (config.mode == 8) {
        if (h[hub::carCount] > 14) raiseSetUpFault("the count of cars is beyond the list of the hub");
        for (std::uint32_t i = 0; i < h[hub::carCount]; ++i)
            setUpCarRef(state, h[hub::raceCars + i], "list of cars").clutch = 1.0f;
        h[hub::phase] = 3;
        h[hub::playbackFlag] = 1;
        state.endReason = config.classWord == 0 ? 0x50002 : 0x50001;
    }

    if (sound) {
        SoundDriver driver(state.soundDriver, simData.sound);
        if (config.mode >= 0 && config.mode <= 6) {
            // Two numbers to a surface, the second for reverse: surface 0 gives 24 and 25, surface
            // 1 gives 26 and 27. Mode 7 meets neither branch and starts no music.
            const std::int32_t track = config.reverse + 2 * (config.surfaceWord + 12);
            if (track != 0) driver.startRaceMusic(track, true, events);
        } else if (config.mode == 8) {
            driver.startDemoMusic(DemoModeRecord{config.mode, config.difficulty, config.trackChoice}, events);
        }
    }
}

} // namespace varnel::sim
