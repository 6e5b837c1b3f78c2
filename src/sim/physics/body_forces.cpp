/*
 * Turns the loads on one car into its motion and keeps its pose against the road and its keys
 * along the course. bodyForces sums wheel, tyre, drive and drag terms in the body's axes, rotates
 * the sum outward, then steps velocity and spin by the time step. slopeFrames rebuilds the tilt
 * matrices, lifts a sunken car out of the road and refreshes the contact flags and ring keys. Both
 * work in place on the CarRecord found through the TickFrame, so each sees what the other stored
 * last. The rankKey written by slopeFrames comes back through slipstreamFactor, where the gap
 * between the two players can replace the slipstream value.
 */
#include "sim/physics/body_forces.hpp"

#include "core/maths.hpp"
#include "sim/physics/course_lookup.hpp"
#include "sim/physics/segment_place.hpp"
#include "sim/state/car_data.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/state/vector_maths.hpp"

#include <bit>
#include <cmath>
#include <limits>

namespace varnel::sim {

namespace {

// Given as bits so that both values are exact; kTwoPi is precisely twice kPi, which the heading
// wrap relies on.
constexpr float kPi = std::bit_cast<float>(0x40490FDBu);
constexpr float kTwoPi = std::bit_cast<float>(0x40C90FDBu);

// BodyConstants by position.
enum BodyConstant : std::size_t {
    // The order is the layout: bodyConstant adds the enumerator to the table's base, so an entry
    // inserted or moved here shifts every later lookup.
    bearingOffset,
    bearingWrap,
    bearingLow,
    slipstreamAngle,
    catchUpGain,
    catchUpDivisor,
    dragBase,
    dragFactor,
    dragScale,
    rollingBase,
    surfaceFactor,
    finishDrag,
    gravity,
    wheelGravity,
    torqueScale,
    pitchDamping,
    rollDamping,
};

float bodyConstant(const SimData& simData, BodyConstant which) {
    return simData.constantF32(constants::bodyConstants + which);
}

Vec4 times(const Mat4& m, const Vec4& v) { return core::transformPoint(m, v); }

// A float to a word: truncation, the limit of its sign past 32 bits, and
// the positive limit for NaN.
std::int32_t wordOrPositiveLimit(float x) {
    if (std::isnan(x)) return std::numeric_limits<std::int32_t>::max();
    return core::consoleWord(x);
}

// Subtracts as unsigned because signed overflow is undefined; the result wraps, so the lowest int
// minus 1 gives the highest.
std::int32_t wrappingSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The strongest pull from the two cars in aheadCars, or, for a trailing player with the rubber
// band on, a catch-up value that replaces it outright. bodyForces takes the result off dragBase.
float slipstreamFactor(TickFrame& frame, const CarRecord& self, const BodyRecord& body, const StepFacts& facts) {
    const SimData& simData = frame.simData;
    float result = 0.0f;
    for (std::size_t j = 0; j < 2; ++j) {
        const std::int32_t reference = self.aheadCars[j];
        if (reference == 0) continue;
        const CarRecord& other = carRef(frame.state, static_cast<std::uint32_t>(reference));
        const float dx = self.position[0] - other.position[0];
        const float dz = self.position[2] - other.position[2];
        float bearing = tableAtan2(simData.arctangent, dz, dx) + bodyConstant(simData, bearingOffset);
        if (bearing > bodyConstant(simData, bearingOffset))
            bearing = bearing - bodyConstant(simData, bearingWrap);
        else if (bearing < bodyConstant(simData, bearingLow))
            bearing = bearing + bodyConstant(simData, bearingWrap);
        const float distance = std::sqrt(dz * dz + dx * dx);
        bearing = bearing - other.travelHeading;
        // Brings the angle relative to the other car's heading back within half a turn: 3.5
        // becomes about -2.78. Without this the cone test would miss cars just across the wrap.
        if (bearing > kPi)
            bearing = bearing - kTwoPi;
        else if (bearing < -kPi)
            bearing = bearing + kTwoPi;
        // The reach equals the other car's speed: q is 1 from that distance on, and the pull is
        // then zero. At speed 50 and distance 25, q is 0.5 and the distance term 0.75.
        const float q = std::min(other.speed, distance) / other.speed;
        const float angle = bodyConstant(simData, slipstreamAngle);
        const float ratio = bearing / angle;
        // Falls off with the square of the angle: 1 straight behind, 0.75 at half the limit, 0 at
        // the limit and beyond.
        const float cone = angle > std::fabs(bearing) ? 1.0f - ratio * ratio : 0.0f;
        const float t = (1.0f - q * q) * (std::min(83.0f, other.speed) / 83.0f * facts.difficultyLevel) * cone;
        // The argument order matters. A standing car ahead makes q zero over zero, so t is NaN;
        // std::max then returns its first argument and the earlier result survives.
        result = std::max(result, t);
    }
    if (body.computerDriven == 0 && facts.rubberBandSwitch) {
        const CarRecord& first = carRef(frame.state, frame.state.hub[hub::playerCars]);
        const CarRecord& second = carRef(frame.state, frame.state.hub[hub::playerCars + 1]);
        std::int32_t gap = wrappingSub(first.rankKey, second.rankKey);
        bool applies = false;
        // The gap is player 0's key less player 1's, so it is negative when player 0 trails. Each
        // branch accepts just the trailing player and leaves the gap positive; equal keys help
        // neither.
        if (body.driverIndex == 0 && gap < 0) {
            gap = wrappingSub(0, gap);
            applies = true;
        } else if (body.driverIndex == 1 && gap >= 1) {
            applies = true;
        }
        if (applies && self.forwardOnRing == self.courseFacing && self.courseFacing == facts.reverse) {
            // Catch-up grows linearly with the gap and stops growing at 3000, so a gap of 4500
            // gives the same value as 3000.
            const std::int32_t held = gap < 3000 ? gap : 3000;
            result =
                static_cast<float>(held) * bodyConstant(simData, catchUpGain) / bodyConstant(simData, catchUpDivisor);
        }
    }
    return result;
}

} // namespace

Mat4 rotationX(float angle) {
    const core::SineCosine sc = core::sinCos(angle);
    return {1.0f, 0.0f,     0.0f,      0.0f, 0.0f, sc.cosine, sc.sine, 0.0f,
            0.0f, -sc.sine, sc.cosine, 0.0f, 0.0f, 0.0f,      0.0f,    1.0f};
}

Mat4 rotationZ(float angle) {
    const core::SineCosine sc = core::sinCos(angle);
    return {sc.cosine, sc.sine, 0.0f, 0.0f, -sc.sine, sc.cosine, 0.0f, 0.0f,
            0.0f,      0.0f,    1.0f, 0.0f, 0.0f,     0.0f,      0.0f, 1.0f};
}

// Entries are stored row by row. For a row vector, as in rowTimesInOrder, the product applies a
// first and b second.
Mat4 matrixProduct(const Mat4& a, const Mat4& b) {
    Mat4 c{};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            c[4 * i + j] =
                a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
    return c;
}

Vec4 rowTimesInOrder(const Vec4& v, const Mat4& m) {
    Vec4 out{};
    for (std::size_t j = 0; j < 4; ++j) out[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + v[3] * m[12 + j];
    return out;
}

// The second matrix undoes the first: the same two turns with opposite signs and in reverse order.
// Changing one product without the other would break the pair.
TiltFrames tiltFrames(float a, float b) {
    return {matrixProduct(rotationX(-a), rotationZ(-b)), matrixProduct(rotationZ(b), rotationX(a))};
}

// The length covers b and c alone: 3 and 4 give 5 whatever a is. The two angles come out in the
// order and with the signs tiltFrames takes, matching the -e and p that slopeFrames works out for
// itself.
VectorAngles vectorAngles(std::span<const float> arctangent, float a, float b, float c) {
    const float length = std::sqrt(b * b + c * c);
    return {-tableAtan2(arctangent, c, -b), tableAtan2(arctangent, a, length), length};
}

// Cuts each lane to whole thousandths before scaling: with a scale of 0.001, 1.2347 becomes 1234
// and then 1.234.
Vec4 quantize4(const Vec4& v, float scale) {
    Vec4 out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<float>(core::consoleWord(v[i] * 1000.0f)) * scale;
    return out;
}

void bodyForces(TickFrame& frame, std::uint32_t carReference) {
    RaceState& state = frame.state;
    const SimData& simData = frame.simData;
    const StepFacts facts = readStepFacts(state, simData);
    CarRecord& car = carRef(state, carReference);
    const BodyRecord& body = bodyRef(simData.bodies, carReference);
    const float mass = body.mass;
    const std::int32_t onGround = car.wheelsOnGround;

    // The velocity turned by the course assist.
    const Vec4 frameVelocity = times(car.slopeFrame, times(car.orientationInverse, car.velocity));
    // Stored before the assist turns it, so frameVelocity holds the unturned value while
    // car.velocity below may already be turned.
    car.frameVelocity = frameVelocity;
    if (car.yawAssist != 0.0f)
        car.velocity =
            times(car.orientation, times(car.slopeFrameInverse, times(core::rotationY(-car.yawAssist), frameVelocity)));

    // The forces in the body's axes.
    const float c = 1.0f / mass;
    const float grounded = static_cast<float>(onGround);
    Vec4 s{};
    // From here s holds force over mass. The tyre force is shared by contact: four wheels down
    // give all of it, two give half, none gives nothing.
    for (std::size_t i = 0; i < 4; ++i) s[i] = (0.25f / mass * car.tyreForce[i]) * grounded;
    for (std::size_t i = 0; i < 4; ++i) {
        float sum = car.wheels[0].groundLoad[i];
        for (std::size_t k = 1; k < 4; ++k) sum = sum + car.wheels[k].groundLoad[i];
        s[i] = sum * c + s[i];
    }
    // loadVector is added without dividing by mass. Its first lane, the sideways one, counts only
    // while no wheel touches the ground.
    for (std::size_t i = onGround == 0 ? 0 : 1; i < 4; ++i) s[i] = s[i] + car.loadVector[i];
    if (onGround != 0) {
        const Vec4 drive = times(car.slopeFrameInverse, car.driveVector);
        for (std::size_t i = 0; i < 4; ++i) s[i] = drive[i] * c + s[i];
    }

    // Must be set before the drag line below, which reads it from the car.
    car.slipstream = slipstreamFactor(frame, car, body, facts);

    // Drag along the travel, and the rolling resistance.
    const Vec4 unit = normalizeDirection(car.travel);
    // Grows with the square of the speed, so twice the speed gives four times the drag, and is
    // applied along the unit travel direction.
    const float drag = -((bodyConstant(simData, dragBase) - car.slipstream) * bodyConstant(simData, dragFactor) *
                         car.speed * car.speed * bodyConstant(simData, dragScale) / mass);
    for (std::size_t i = 0; i < 4; ++i) s[i] = s[i] + drag * unit[i];
    if (onGround != 0) {
        // Fades the rolling term out below speed 1, so that it cannot push a standing car: at 0.5
        // it is halved.
        const float capped = std::min(1.0f, std::fabs(car.speed));
        float e = capped * bodyConstant(simData, rollingBase);
        if (car.speed > 10.0f) {
            for (const WheelRecord& wheel : car.wheels) {
                // Surface numbers start at 1, so 1 reads the table's first entry and 16 its last;
                // zero or less means no extra resistance.
                if (wheel.onGround == 0 || wheel.surface <= 0) continue;
                if (wheel.surface > 16) raiseSimFault("bodyForces", "a surface outside the table");
                const float table = simData.constantF32(constants::surfaceTable + wheel.surface - 1);
                e = e + table * bodyConstant(simData, surfaceFactor) * capped;
            }
        }
        // Builds up with the ticks since the end: 60 ticks add half of finishDrag, 240 add twice
        // as much. It is not scaled by capped.
        if (facts.phase > 4) e = e + static_cast<float>(facts.endTicks) / 120.0f * bodyConstant(simData, finishDrag);
        // The sign of e follows the travel along the third axis so that it works against it.
        // Forward it is -e; backward it is far stronger, 20e at z 0, 70e at -5 and a flat 50e
        // below -5.
        const float z = car.travel[2];
        if (z > 0.0f)
            e = -e;
        else if (z < -5.0f)
            e = e * 50.0f;
        else
            e = e * (2.0f - z) * 10.0f;
        s[2] = s[2] + e;
    }
    // The loops above run over all four lanes, so the unused one is cleared before the rotation.
    s[3] = 0.0f;
    car.localForce = s;
    car.acceleration = times(car.orientation, s);

    // In the air and landing.
    bool wheelGravityOn = false;
    std::uint8_t landing = 0;
    // Four wheels down end states 2 and 3 with landing 2; states 0 and 1 stay as they are.
    if (onGround == 4) {
        if (car.airState == 2 || car.airState == 3) {
            car.airState = 0;
            landing = 2;
        }
    } else {
        switch (car.airState) {
            case 0:
                car.acceleration[1] = car.acceleration[1] + bodyConstant(simData, gravity);
                wheelGravityOn = true;
                break;
            case 1:
                // Falls through so that the countdown starts in the same call: with some wheels
                // touching, the timer leaves here at 29. It reaches 0 on the 30th such call, and
                // the 31st returns to state 0.
                car.airTimer = 30;
                [[fallthrough]];
            case 2:
                if (onGround == 0) {
                    car.airState = 3;
                    wheelGravityOn = true;
                } else if (car.airTimer <= 0) {
                    car.airState = 0;
                    car.airTimer = 0;
                    wheelGravityOn = true;
                } else {
                    car.airState = 2;
                    car.airTimer = static_cast<std::int16_t>(car.airTimer - 1);
                }
                break;
            case 3:
                wheelGravityOn = true;
                // State 3 is kept until all four wheels are down, so landing 1 repeats on each
                // call with partial contact.
                if (onGround != 0) landing = 1;
                break;
            default:
                break;
        }
    }
    // Comes after the loads were summed into s, so in this call the extra load reaches the roll
    // and pitch sums but not the acceleration.
    if (wheelGravityOn)
        for (WheelRecord& wheel : car.wheels)
            if (wheel.onGround == 0) wheel.groundLoad[1] = wheel.groundLoad[1] + bodyConstant(simData, wheelGravity);
    if (landing != 0) {
        // Players use their own driverIndex; computer cars are shifted by 2 to stay clear of the
        // two players' slots.
        const std::uint32_t index = static_cast<std::uint32_t>(body.driverIndex) + (body.computerDriven != 0 ? 2u : 0u);
        if (index > 15) raiseSimFault("bodyForces", "asks for a player's record beyond the table");
        state.carSounds[index].eventByte = landing;
    }

    // The velocity.
    const float dt = facts.timeStep;
    car.spinBase = 0.0f;
    car.estimatedVelocity[3] = 0.0f;
    // Saved after the assist's turn and before the step, so the difference to the new velocity is
    // this call's acceleration alone.
    car.previousVelocity = car.velocity;
    car.previousTravel = car.travel;
    for (std::size_t i = 0; i < 4; ++i) car.velocity[i] = dt * car.acceleration[i] + car.velocity[i];
    car.travel = times(car.orientationInverse, car.velocity);

    // The spin from the wheels' forces.
    Vec4 estimated{};
    Vec4 change{};
    for (std::size_t i = 0; i < 4; ++i) {
        // Measured from the positions, not taken from car.velocity, so it also contains moves made
        // directly on the position, such as the lift in slopeFrames. The time step must not be
        // zero.
        estimated[i] = (car.position[i] - car.lastPosition[i]) * (1.0f / dt);
        change[i] = estimated[i] - car.estimatedVelocity[i];
    }
    car.estimatedVelocity = estimated;
    car.localDeltaV = times(car.orientationInverse, change);
    const float h = mass / dt;
    // Mass over time step turns the velocity change into a force. The sideways part needs all four
    // wheels down; it is capped at four times rollLimit and then quartered, so v stays within
    // rollLimit.
    float o = onGround == 4 ? h * car.localDeltaV[0] : 0.0f;
    if (body.carKind == 17) o = -o;
    const float rollCap = 4.0f * body.rollLimit;
    if (o > rollCap) o = rollCap;
    if (o < -rollCap) o = -rollCap;
    const float v = o * 0.25f;
    float w = 4.0f * h * car.localDeltaV[2];
    if (w > body.pitchLimit) w = body.pitchLimit;
    if (w < -body.pitchLimit) w = -body.pitchLimit;
    float roll = 0.0f;
    float pitch = 0.0f;
    for (const WheelRecord& wheel : car.wheels) {
        const Vec4& p = wheel.contactPoint;
        const Vec4& q = wheel.groundLoad;
        // Lever arm crossed with load, summed over the wheels, with the sign reversed for both
        // axes.
        roll = roll + (-q[1] * p[0] + p[1] * q[0]);
        pitch = pitch + (q[1] * p[2] - p[1] * q[2]);
    }
    const float lever = car.wheels[0].contactPoint[1];
    // Truncated to whole thousandths, so a torque smaller than 0.001 gives no spin at all. Wheel
    // 0's contact height serves as the lever for the whole car.
    const auto a = static_cast<float>(wordOrPositiveLimit((pitch - w * lever) * 1000.0f));
    const auto cz = static_cast<float>(wordOrPositiveLimit((v * lever + roll) * 1000.0f));
    const float scale = bodyConstant(simData, torqueScale);
    car.angularAccel = {a * scale, 0.0f * scale, cz * scale, 0.0f * scale};
    Vec4 spin = car.angularVelocity;
    // Clears the carried spin only; this call's angular acceleration is still added below.
    if (car.immovable != 0)
        for (float& lane : spin) lane = lane * 0.0f;
    // Damps the spin carried over, not the new acceleration, and only with at most two wheels
    // down.
    if (onGround < 3) {
        spin[0] = spin[0] * bodyConstant(simData, pitchDamping);
        spin[2] = spin[2] * bodyConstant(simData, rollDamping);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        car.angularAccelScaled[i] = car.angularAccel[i] * body.spinInertia[i];
        car.angularVelocity[i] = dt * car.angularAccelScaled[i] + spin[i];
    }

    // The drive is used up by this call: unless it is set again, the next call finds zero.
    car.previousDriveVector = car.driveVector;
    car.driveVector = {0.0f, 0.0f, 0.0f, 0.0f};
}

void slopeFrames(TickFrame& frame, std::uint32_t carReference) {
    RaceState& state = frame.state;
    const SimData& simData = frame.simData;
    const StepFacts facts = readStepFacts(state, simData);
    CarRecord& car = carRef(state, carReference);
    const BodyRecord& body = bodyRef(simData.bodies, carReference);

    // The tilt of the body's up direction.
    const float x = car.groundFrameNormal[0];
    const float y = car.groundFrameNormal[1];
    const float z = car.groundFrameNormal[2];
    const float e = tableAtan2(simData.arctangent, z, -y);
    const float g = std::sqrt(y * y + z * z);
    const float p = tableAtan2(simData.arctangent, x, g);
    const TiltFrames tilt = tiltFrames(-e, p);
    car.worldToCar = tilt.tilt;
    car.carToWorld = tilt.inverse;

    // Out of the road when a wheel sank below it.
    float depth = 0.0f;
    // Ends with the deepest sink as a positive number: distances of -0.02, 0.1 and -0.05 give
    // 0.02, then 0.05. Zero means no wheel is below the road.
    for (const WheelRecord& wheel : car.wheels)
        if (depth + wheel.groundDistance < 0.0f) depth = -wheel.groundDistance;
    if (depth > 0.0f) {
        const float yaw = car.angles[1];
        for (std::size_t i = 0; i < 4; ++i) car.position[i] = depth * car.groundNormal[i] + car.position[i];
        Vec4 level = times(matrixProduct(car.worldToCar, core::rotationY(yaw)), car.velocity);
        // Drops the part of the velocity across the slope, in either direction, so the lifted car
        // keeps just its motion along the road.
        level[1] = 0.0f;
        // The reverse of the turn above, with the angles negated and the order swapped. It must
        // use the same yaw, p and e.
        const Mat4 back = matrixProduct(matrixProduct(core::rotationY(-yaw), rotationZ(p)), rotationX(-e));
        car.velocity = rowTimesInOrder(level, back);
    }

    // The ground flags.
    const bool front = car.wheels[0].onGround != 0 || car.wheels[1].onGround != 0;
    const bool rear = car.wheels[2].onGround != 0 || car.wheels[3].onGround != 0;
    car.steerActive = front ? 1 : 0;
    car.rearGrounded = rear ? 1 : 0;
    const std::uint32_t drive = specWord(simData, static_cast<std::uint32_t>(body.driveSpecRef), 0);
    // Bit 1 of the drive word stands for the rear wheels and bit 2 for the front; with both set,
    // contact at either end is enough.
    car.driveOn = (((drive & 1u) != 0 && rear) || ((drive & 2u) != 0 && front)) ? 1 : 0;

    // The keys along the ring.
    if (facts.ringLength < 1) raiseSimFault("slopeFrames", "the key by a ring of no nodes");
    const CourseNode& node = courseNodeRecord(frame.course, car.node);
    const Vec4 centre{std::bit_cast<float>(node.position[0]), std::bit_cast<float>(node.position[1]),
                      std::bit_cast<float>(node.position[2]), std::bit_cast<float>(node.position[3])};
    const SegmentPlace place =
        placeOnSegment(centre, car.position, courseSegmentWords(frame.course, car.node), facts.reverse != 0);
    car.alongSegment = place.along;
    car.lateralOffset = place.lateral;
    car.segmentFraction = place.fraction;
    car.segmentDistance = place.distance;
    car.lateralRatio = place.lateralRatio;
    car.edgeDistance = place.edgeDistance;
    car.lateralFactor = place.lateralFactor;
    // Hundredths of a segment's distance on top of the node's own: 12000 and 3.5 give 12350.
    const float keyFloat = static_cast<float>(car.ringDistance) + place.distance * 100.0f;
    const std::int32_t key = std::isnan(keyFloat) ? 0 : core::consoleWord(keyFloat);
    std::int32_t step = wrappingSub(key, car.rankKey);
    // Takes the jump at the lap line out of the step. With 50 nodes a lap is 100000; from key
    // 99950 to 30 the step is -99920, and lapCrossing 1 makes it 80.
    const auto lap = static_cast<std::int32_t>(static_cast<std::uint32_t>(facts.ringLength) * 2000u);
    if (car.lapCrossing == 1)
        step = wrappingAdd(step, lap);
    else if (car.lapCrossing == 2)
        step = wrappingSub(step, lap);
    car.previousRankKey = car.rankKey;
    car.rankKey = key;
    // Adding ringLength first keeps a slightly negative key from giving a negative remainder: with
    // 50 nodes, -20 gives 30.
    car.orderKey = wrappingAdd(facts.ringLength, key) % facts.ringLength;
    car.keySpeed = static_cast<float>(step) * simData.keyScale / facts.timeStep;
}

} // namespace varnel::sim
