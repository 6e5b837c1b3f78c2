/*
 * Points a computer-driven car along the course and works its pedals, reading the nodes ahead and
 * writing the results into its CarRecord. The steps pass data through that record: lookAhead turns
 * followAim's aim angle and the coming bends into a turn load, driverInput turns the load into
 * pedal bits in driverPad, and clutchLoad runs engine, gearbox and pedals from those bits. A step
 * run before the one that feeds it works from values left by an earlier call. startRevStep writes
 * the same accelerator bits as driverInput, so whichever runs later decides them. Walks along the
 * ring go up the node numbers when reverse is set and down them when it is zero.
 */
#include "sim/drivers/computer_drivers.hpp"

#include "core/maths.hpp"
#include "sim/drivers/pad_source.hpp"
#include "sim/physics/course_lookup.hpp"
#include "sim/physics/engine.hpp"
#include "sim/state/car_data.hpp"
#include "sim/state/sim_fault.hpp"

#include <bit>
#include <cmath>

namespace varnel::sim {

namespace {

constexpr float kComputerPi = std::bit_cast<float>(0x40490FDBu);
constexpr float kComputerTwoPi = std::bit_cast<float>(0x40C90FDBu);

// Three bits a pedal, 0 to 7: accelerator 5 and brake 2 make 5 << 8 | 2 << 11, which is 5376.
constexpr std::uint32_t kAcceleratorShift = 8;
constexpr std::uint32_t kBrakeShift = 11;

float constant(const SimData& simData, std::size_t word) { return simData.constantF32(word); }

template <std::size_t N> std::array<float, N> constantRun(const SimData& simData, std::size_t first) {
    std::array<float, N> values{};
    for (std::size_t i = 0; i < N; ++i) values[i] = simData.constantF32(first + i);
    return values;
}

Vec4 computerCentreOf(const CourseRing& course, std::int64_t node) {
    const CourseNode& record = courseNodeRecord(course, node);
    return {std::bit_cast<float>(record.position[0]), std::bit_cast<float>(record.position[1]),
            std::bit_cast<float>(record.position[2]), std::bit_cast<float>(record.position[3])};
}

// (a + b) mod n with the remainder taking the dividend's sign, as the game's
// division leaves it; a negative result fails the next table look-up.
std::int64_t ringIndex(std::int64_t a, std::int64_t n) { return a % n; }

// The draw's fraction: the state's upper half over the step constant.
float drawFraction(std::uint32_t draw, float scale) { return static_cast<float>(draw >> 16) / scale; }

void noNodes(const char* step) { raiseSimFault(step, "the course has no nodes"); }

// A walk over the ring that takes away a length a node until nothing is
// left: when a whole lap takes nothing away the walk would never end, and
// that is refused rather than run forever.
class LapGuard {
public:
    LapGuard(std::int32_t nodes, float start) : nodes_(nodes), lapStart_(start) {}
    void step(float left, const char* step) {
        // The check falls once a lap: with 300 nodes the 300th step compares what is left with
        // what was left a lap before. A single node may add length as long as the whole lap takes
        // some away. The negated test also refuses NaN.
        if (++steps_ < nodes_) return;
        if (!(left < lapStart_)) raiseSimFault(step, "the course's lengths ahead never run out");
        steps_ = 0;
        lapStart_ = left;
    }

private:
    std::int32_t nodes_;
    std::int32_t steps_ = 0;
    float lapStart_;
};

} // namespace

// Filled by position, so the field order of NodeCamber has to follow the segment's words: v[5]
// lands in segmentYaw, v[6] in segmentLength. All fields after the first are floats, so a swapped
// pair would still compile.
NodeCamber nodeCamber(const CourseRing& course, std::int64_t node) {
    const CourseSegment& segment = courseSegmentRecord(course, node);
    const auto& v = segment.values;
    return {segment.lengthWord, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

// The index is tested here because lanes is indexed directly. The test for negatives matters since
// ringIndex keeps the dividend's sign.
NodeLine nodeLine(const CourseRing& course, std::int64_t node) {
    if (node < 0 || node >= static_cast<std::int64_t>(course.lanes.size())) throw SimFault(kNodeOutsideCourse);
    const CourseLane& lane = course.lanes[static_cast<std::size_t>(node)];
    const auto& v = lane.values;
    return {lane.offsets, v[0], v[1], v[2], v[3], v[4], v[5]};
}

// 4.0 becomes about -2.283, and exactly pi stays as it is. The input must lie within three pi of
// zero to land in range, which holds for the sum or difference of two wrapped angles.
float wrapAngle(float angle) {
    if (angle > kComputerPi) return angle - kComputerTwoPi;
    if (angle < -kComputerPi) return angle + kComputerTwoPi;
    return angle;
}

// Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The low bits of such a
// generator repeat after short periods, so drawFraction takes the upper sixteen.
std::uint32_t nextDraw(std::uint32_t seed) { return seed * 1103515245u + 12345u; }

std::int32_t truncatedWord(float value) {
    if (std::isnan(value)) return 0;
    return core::consoleWord(value);
}

void lookAhead(TickFrame& frame, std::uint32_t carReference) {
    CarRecord& car = carRef(frame.state, carReference);
    const StepFacts facts = readStepFacts(frame.state, frame.simData);
    const std::int32_t n = facts.nodeCount;
    // ringIndex divides by n, so an empty course has to be refused before the first index is made.
    if (n == 0) noNodes("lookAhead");
    const CourseRing& course = frame.course;

    // Speed doubles as the distance to look over, held to 10 to 100 so that a standing car still
    // sees the road ahead. The walk uses d up, so look keeps the starting value for the record.
    float d = car.speed;
    if (d < 10.0f) d = 10.0f;
    if (d > 100.0f) d = 100.0f;
    const float look = d;

    const float e = wrapAngle(car.aimAngle - car.travelHeading);
    float a = wrapAngle(car.travelHeading + e);
    std::int32_t start = 0;
    // The walk starts d / 2.5 nodes on, 20 nodes for a distance of 50. When it runs toward lower
    // nodes the angle is turned half a circle so that it can be compared with the node headings.
    if (facts.reverse == 0) {
        a = wrapAngle(a + kComputerPi);
        start = truncatedWord(static_cast<float>(car.node) - d / 2.5f);
    } else {
        start = truncatedWord(static_cast<float>(car.node) + d / 2.5f);
    }
    // Adding n lifts a start behind node 0 back onto the ring: on a 300-node course, node 5 less
    // 20 nodes gives 285.
    std::int64_t i = ringIndex(std::int64_t{n} + start, n);

    float total = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    // The turn from the travel heading to the aim counts as the first one. left gathers negative
    // turns and right positive ones, so turns of 0.2 and -0.1 give right 0.2, left -0.1 and total
    // 0.3.
    if (e < 0.0f) {
        total = -e;
        left = e;
    } else {
        total = e;
        right = e;
    }
    float peak = 0.0f;

    const std::int64_t s = facts.reverse != 0 ? 1 : -1;
    const auto addTurn = [&](float turn) {
        if (turn >= 0.0f) {
            right += turn;
            total += turn;
        } else {
            left += turn;
            total -= turn;
        }
        if (peak < std::fabs(turn)) peak = turn;
    };
    LapGuard guard(n, d);
    while (d > 0.0f) {
        if (car.slideMode == 0) {
            const NodeLine line = nodeLine(course, i);
            a = wrapAngle(wrapAngle(a - line.heading));
            const float w = car.wanderOffset >= 0.0f ? line.rightWidth : line.leftWidth;
            addTurn(a);
            // The width less 2, but not below 0, so on a narrower road the wander offset no longer
            // changes the length driven through the node.
            const float room = w - 2.0f > 0.0f ? w - 2.0f : 0.0f;
            d -= car.wanderOffset * room * line.lengthPerFactor + line.length;
            a = line.heading;
        } else {
            const NodeCamber camber = nodeCamber(course, i);
            a = wrapAngle(a - camber.segmentYaw);
            addTurn(a);
            d -= camber.lengthSlope * car.lateralOffset + camber.segmentLength;
            a = camber.segmentYaw;
        }
        // With s at -1 and i at 0, the added n gives n - 1 instead of a negative index that the
        // next look-up would refuse.
        i = ringIndex(i + s + n, n);
        guard.step(d, "lookAhead");
    }

    car.lookDistance = look;
    car.turnLeft = left;
    car.turnRight = right;
    car.turnTotal = total;
    car.turnPeak = peak;
    car.turnLoad = total * facts.timeStep;
}

void planSwerve(TickFrame& frame, std::uint32_t carReference) {
    CarRecord& car = carRef(frame.state, carReference);
    const SimData& simData = frame.simData;
    const BodyRecord& body = bodyRef(simData.bodies, carReference);
    // Written as a negated comparison, so a NaN turns plans off just as zero or less does.
    if (!(specFloat(simData, static_cast<std::uint32_t>(body.driveSpecRef), 1) > 0.0f)) return;
    if (car.swervePlanned != 0 || car.wheelsOnGround != 4) return;
    const StepFacts facts = readStepFacts(frame.state, simData);
    const std::int32_t n = facts.nodeCount;
    if (n == 0) noNodes("driverInput");
    const CourseRing& course = frame.course;

    const std::int64_t s = facts.reverse != 0 ? 1 : -1;
    // Finds the node that lies three times the speed ahead in course length. A car at rest takes
    // no step, so both yaws below come from the same node and the swerve amount is 0.
    float u = car.speed * 3.0f;
    std::int64_t i = car.node;
    LapGuard guard(n, u);
    while (u > 0.0f) {
        u -= nodeCamber(course, i).segmentLength;
        i = ringIndex(i + s + n, n);
        guard.step(u, "driverInput");
    }
    const float v = wrapAngle(nodeCamber(course, i).segmentYaw - nodeCamber(course, car.node).segmentYaw);
    const std::uint32_t r1 = nextDraw(car.driverSeed);
    const std::uint32_t r2 = nextDraw(r1);
    const float u1 = drawFraction(r1, facts.stepConstant);
    const float u2 = drawFraction(r2, facts.stepConstant);
    const auto tuning = constantRun<2>(simData, constants::swerveTuning);
    // Keeping the second draw moves the generator on by two, and only when a plan is made. A
    // second draw of 0 gives the shortest swerve time, 2.5.
    car.driverSeed = r2;
    car.swerveNode = static_cast<std::int32_t>(i);
    car.swerveAmount = ((u1 * tuning[0] - tuning[1]) + 1.0f) * v * 0.5f;
    car.swerveTime = (u2 + 3.0f) - 0.5f;
    car.swerveProgress = 0.0f;
    // While this stays set no new plan is drawn, so a swerve under way is not replaced on the next
    // braking tick.
    car.swervePlanned = 1;
}

void driverInput(TickFrame& frame, std::uint32_t carReference) {
    CarRecord& car = carRef(frame.state, carReference);
    const SimData& simData = frame.simData;
    std::array<float, 4> tuning{};
    for (std::size_t i = 0; i < tuning.size(); ++i) tuning[i] = constant(simData, constants::pedalTuning[i]);

    std::uint32_t accelerator = 0;
    std::uint32_t brake = 0;
    bool braking = false;
    const float limit = car.steerLimitLeft;
    const float load = car.turnLoad;
    // Three bands: with a limit of 2, a load of 1 gives full accelerator, 2.5 leaves both pedals
    // up and 3 gives full brake. The last two bands also set braking.
    if (limit > load) {
        accelerator = 7;
    } else {
        if (load >= limit * 1.5f) brake = 7;
        braking = limit <= load;
    }

    if (car.catchUpState == 1) {
        accelerator = 1;
        if (car.speed > tuning[0]) {
            accelerator = 0;
            brake = 7;
        }
        if (car.speed < tuning[1]) {
            // The pedal falls from 5 by one for each whole step of speed above tuning[2], so two
            // steps leave 3. The mask keeps the value inside its three bits, clear of the brake's.
            const float over = car.speed - tuning[2] > 0.0f ? car.speed - tuning[2] : 0.0f;
            const std::int32_t steps = truncatedWord(over * tuning[3]);
            accelerator = static_cast<std::uint32_t>(5 - static_cast<std::int64_t>(steps)) & 7u;
        }
    } else if (car.catchUpState == 2) {
        if (accelerator >= 5) accelerator = 4;
    }

    // A positive counter holds full brake; a negative one is a cool-down climbing back to 0.
    // Running out takes it from 1 to -240 within a tick, while a contact sets -240 and then climbs
    // at once, storing -239.
    std::int32_t counter = car.brakeCounter;
    bool cooling = false;
    if (counter > 0) {
        accelerator = 0;
        brake = 7;
        if (car.lastContactBit != 0) {
            counter = -240;
        } else {
            counter -= 1;
            if (counter == 0) {
                counter = -240;
                cooling = true; // the cool-down starts whole
            }
        }
    }
    if (counter < 0 && !cooling) counter += 1;

    // Placed after the brake hold so that it can overrule it: a car that has almost stopped gets
    // full accelerator instead of being held still.
    if (car.speed < 5.5f && accelerator == 0) {
        accelerator = 7;
        brake = 0;
    }

    // braking keeps the answer of the load test, so a plan is tried even when the later rules have
    // changed the pedals.
    if (braking) planSwerve(frame, carReference);

    // Both pedal fields are cleared first, or old bits would mix with the new ones. The other bits
    // of the word are kept.
    const std::uint32_t pad = car.driverPad & ~(std::uint32_t{kPadAcceleratorBits} | kPadBrakeBits);
    car.driverPad = pad | (accelerator << kAcceleratorShift) | (brake << kBrakeShift);
    car.brakeCounter = counter;
}

void clutchLoad(TickFrame& frame, std::uint32_t carReference) {
    RaceState& state = frame.state;
    const SimData& simData = frame.simData;
    CarRecord& car = carRef(state, carReference);
    const BodyRecord& body = bodyRef(simData.bodies, carReference);
    const EngineData data = engineDataRef(simData, static_cast<std::uint32_t>(body.engineRef));
    const StepFacts facts = readStepFacts(state, simData);
    const float k = facts.timeStep;

    // 1. The start's boost timer.
    {
        float timer = car.startTimer;
        float total = car.startTimerTotal;
        float traction = car.tractionFactor;
        const float mark = data.maxRpm - 1000.0f;
        // During phase 2, rpm above the mark arms the timer again each tick: 500 over gives 1.5.
        // total is set to the same value, so traction starts at 0 and climbs toward 1 as the timer
        // runs down.
        if (facts.phase == 2 && car.rpm > mark) {
            timer = std::min(car.rpm - mark, 1000.0f) / 1000.0f * 3.0f;
            total = timer;
        }
        if (timer > 0.0f) {
            traction = 1.0f - timer / total;
            timer = timer - k;
            // Ends when the time is up or as soon as engineSpin is above 0, and sets traction to
            // exactly 1 so that no last fraction stays behind.
            if (timer < 0.0f || car.engineSpin > 0.0f) {
                traction = 1.0f;
                timer = 0.0f;
            }
        }
        car.startTimer = timer;
        car.startTimerTotal = total;
        car.tractionFactor = traction;
    }

    // 2. and 3. The gear, then the engine.
    if (static_cast<std::uint32_t>(car.gear) >= 8u)
        raiseSimFault("clutchLoad", "a gear is not one of the engine data's gears");
    // The unsigned cast in the test above refuses negative gears too, so the engine and the
    // gearbox start from a gear of 0 to 7.
    engine(CarStepRef{frame, carReference, 0});

    // 4. The gearbox.
    const std::uint32_t pad = car.driverPad;
    runGearbox(car, simData, data, body.manualGearbox != 0, static_cast<std::uint16_t>(pad), facts.phase, k,
               "clutchLoad");

    // 5. Accelerator.
    {
        const std::uint32_t bits = (pad >> kAcceleratorShift) & 7u;
        const float target = static_cast<float>(bits) / 7.0f;
        float level = car.acceleratorLevel;
        float output = car.acceleratorOutput;
        if (bits != 0) {
            // The level climbs by k over the rise time each tick but drops at once to a lower
            // target. While shiftState is 1 the output is cut, yet the level goes on climbing, so
            // the drive returns at the level reached.
            level = std::min(target, k / constant(simData, constants::acceleratorRiseTime) + car.acceleratorLevel);
            output = car.shiftState == 1 ? 0.0f : level;
        } else if (car.shiftState == 2) {
            output = std::min(1.0f, k / constant(simData, constants::acceleratorCreepTime) + car.acceleratorOutput);
        } else {
            level = 0.0f;
            output = 0.0f;
        }
        car.acceleratorTarget = target;
        car.acceleratorLevel = level;
        // Stored squared, so a level of 0.5 gives an output of 0.25.
        car.acceleratorOutput = output * output;
    }

    // 6. Brake.
    brakeStep(car, simData, data.brakeFactor, (pad >> kBrakeShift) & 7u, k);

    // 7. The engine's drive and a boost.
    if (car.driveOn != 0) {
        car.driveVector[2] += car.engineDrive;
        // The boost's time runs down only while driveOn is set. With p above 60 its push fades
        // with the square of the time left, otherwise in a straight line: at half time the factor
        // is 0.25 or 0.5.
        if (car.boostTime > 0.0f) {
            const auto spec = static_cast<std::uint32_t>(body.boostSpecRef);
            const float p = specFloat(simData, spec, 13);
            const float q = specFloat(simData, spec, 14);
            const auto b = constantRun<4>(simData, constants::boostTuning);
            const float ratio = car.boostTime / p;
            if (p > 60.0f)
                car.driveVector[2] += (ratio * ratio * q * b[2]) / b[3];
            else
                car.driveVector[2] += (ratio * q * b[0]) / b[1];
            const float left = car.boostTime - k;
            car.boostTime = left < 0.0f ? 0.0f : left;
        }
    }

    // 8. Side load, and a car off both pedals after the start holds its brake.
    car.sideLoad = constant(simData, constants::computerSideLoad);
    if (car.brakeLevel == 0.0f && facts.phase >= 2 && car.acceleratorLevel == 0.0f) car.brakeLevel = 1.0f;
}

void followAim(TickFrame& frame, std::uint32_t carReference) {
    CarRecord& car = carRef(frame.state, carReference);
    const SimData& simData = frame.simData;
    const StepFacts facts = readStepFacts(frame.state, simData);
    const std::int32_t n = facts.nodeCount;
    if (n == 0) noNodes("followAim");
    const CourseRing& course = frame.course;

    // 1. The aim nodes and the line between them.
    const std::int64_t ja = facts.reverse != 0 ? ringIndex(std::int64_t{car.node} + 4 + n, n)
                                               : ringIndex(std::int64_t{car.node} - 4 + n, n);
    // jb is the next higher node in either direction, and t blends from ja to jb. Going down from
    // node 3 on a 300-node course, ja is 299 and jb wraps to 0.
    const std::int64_t jb = ringIndex(ja + 1, n);
    Vec4 p0 = computerCentreOf(course, ja);
    Vec4 p1 = computerCentreOf(course, jb);
    const float t = car.segmentFraction;
    const NodeCamber ca = nodeCamber(course, ja);
    const NodeCamber cb = nodeCamber(course, jb);
    float h = 0.0f;
    if (car.slideMode == 0) {
        const float scale = constant(simData, constants::lineScale);
        const NodeLine la = nodeLine(course, ja);
        const NodeLine lb = nodeLine(course, jb);
        for (std::size_t lane = 0; lane < 3; ++lane) {
            p0[lane] += static_cast<float>(la.offsets[lane]) * scale;
            p1[lane] += static_cast<float>(lb.offsets[lane]) * scale;
        }
        // The sign of the offset picks the side and its size the share of that side's room: -0.5
        // with a left width of 6 gives h = -2.
        const float c = car.wanderOffset;
        const float w = c < 0.0f ? la.leftWidth : la.rightWidth;
        h = (w - 2.0f > 0.0f ? w - 2.0f : 0.0f) * c;
    } else {
        const float c = car.lanePosition;
        const float wa = c < 0.0f ? ca.wallLeft : ca.wallRight;
        const float wb = c < 0.0f ? cb.wallLeft : cb.wallRight;
        const float w = wa + (wb - wa) * t;
        h = (w - 2.0f) * c;
    }

    // 2. The aim point, moved sideways, in the car's frame.
    const Vec4 q{p0[0] + (p1[0] - p0[0]) * t, p0[1] + (p1[1] - p0[1]) * t, p0[2] + (p1[2] - p0[2]) * t, 0.0f};
    // Blending the wrapped difference takes the short way round: from 3.1 to -3.1 the step is
    // about 0.083, not -6.2, so halfway lies near pi.
    const float r = wrapAngle(t * wrapAngle(cb.segmentYaw - ca.segmentYaw) + ca.segmentYaw);
    // Moves the point by h at a right angle to the direction r in the ground plane, leaving its
    // height as blended.
    const float x = q[0] - core::sinf(r) * h;
    const float z = q[2] + core::cosf(r) * h;
    const core::Vector4 d{x - car.position[0], q[1] - car.position[1], z - car.position[2], q[3] - car.position[3]};
    const core::Vector4 local = core::transformPoint(car.worldToCar, d);
    car.aimAngle = tableAtan2(simData.arctangent, local[2], local[0]);

    // 3. Steering.
    const auto f = constantRun<15>(simData, constants::followTuning);
    const float k = facts.timeStep;
    float a0 = wrapAngle(car.aimAngle - car.aimHeading);
    // steerLimitRight is the lower bound and steerLimitLeft the upper one.
    if (a0 > car.steerLimitLeft) a0 = car.steerLimitLeft;
    if (a0 < car.steerLimitRight) a0 = car.steerLimitRight;
    // Closes 30 * k of the gap each tick: at a time step of 1/60 that is half of it.
    car.steerFollow = car.steerFollow + wrapAngle(a0 - car.steerFollow) * 30.0f * k;
    car.steer = -tableAtan2(simData.arctangent, car.travel[0], car.travel[2]);
    float g = car.aimHeading;
    // With two wheels or fewer on the ground the aim heading keeps its value, though steerFollow
    // above has already moved on.
    if (car.wheelsOnGround > 2) {
        g += car.steerFollow;
        if (g > f[0])
            g -= f[1];
        else if (g < f[2])
            g += f[3];
    }
    car.aimHeading = g;
    float yaw = f[4] + car.angles[1];
    if (yaw > f[5])
        yaw -= f[6];
    else if (yaw < f[7])
        yaw += f[8];
    float steerYaw = k * wrapAngle(g - yaw) / f[9] + k * car.swerveYaw / f[9];
    if (steerYaw > f[10])
        steerYaw -= f[11];
    else if (steerYaw < f[12])
        steerYaw += f[13];
    car.yawSteer = steerYaw;
    float assist = k * wrapAngle(g - car.heading);
    if (car.wheelsOnGround > 2) assist = assist / f[14];
    car.yawAssist = assist;
}

void startRevStep(TickFrame& frame, std::uint32_t carReference) {
    CarRecord& car = carRef(frame.state, carReference);
    const SimData& simData = frame.simData;
    const BodyRecord& body = bodyRef(simData.bodies, carReference);
    const StepFacts facts = readStepFacts(frame.state, simData);
    if (body.carKind >= 12 || facts.phase >= 2) return;
    const EngineData data = engineDataRef(simData, static_cast<std::uint32_t>(body.engineRef));

    // The draw is stored only when the pedal changes. Until then each tick works out the same r
    // again, so waiting uses up no draws.
    const std::uint32_t r = nextDraw(car.driverSeed);
    const float f = drawFraction(r, facts.stepConstant);
    const bool pressed = (car.driverPad & kPadAcceleratorBits) != 0;
    // The revs swing between two drawn targets. With idle at 1000 and f at 0.5 the pedal is let go
    // until rpm falls below 1500; with the first upshift at 7000 it is then pressed until rpm
    // passes 6250.
    if (pressed && car.revTarget < car.rpm) {
        car.driverPad &= ~std::uint32_t{kPadAcceleratorBits};
        car.driverSeed = r;
        car.revTarget = f * 1000.0f + data.idleRpm;
    } else if (!pressed && car.revTarget > car.rpm) {
        car.driverPad |= kPadAcceleratorBits;
        car.driverSeed = r;
        car.revTarget = data.upshiftRpm[0] - 500.0f - f * 500.0f;
    }
    // Overrides the swing late in phase 1, so the accelerator is down as phase 2 nears, where
    // clutchLoad arms its start timer from high rpm.
    if (facts.phase == 1 && facts.phaseTicks > 359) car.driverPad |= kPadAcceleratorBits;
}

} // namespace varnel::sim
