/*
 * Shares a car's load among its wheels, adds the springs and dampers, and works out one tyre force
 * for the whole car. wheelLoads must run before suspensionForces, which replaces the vertical lane
 * of the ground load that wheelLoads writes. The tyre force has two versions: tyreForces measures
 * slip from the velocity and stores the travel it finds, while computerTyreForces sizes the force
 * from the steering and reads the travel already stored. Both leave the drift angle and drift
 * trigger in the car record.
 */
#include "sim/physics/tyre_forces.hpp"

#include "core/maths.hpp"
#include "sim/physics/body_forces.hpp"
#include "sim/state/car_data.hpp"
#include "sim/state/sim_fault.hpp"

#include <cmath>

namespace varnel::sim {

namespace {

// The enumerators are word offsets from constants::tyreConstants, so their order must match the
// table.
enum TyreConstant : std::size_t {
    slipFold,
    slipFoldBase,
    degreeScale,
    gripSlope,
    slideLevel,
    lowSpeedFactor,
    slideLimit
};

// Offsets from constants::computerTyreConstants, a separate table in a different order from the
// one above.
enum ComputerTyreConstant : std::size_t {
    cSlipFold,
    cSlipFoldBase,
    cPeakSlip,
    cGripLevel,
    cGripSlope,
    cSlideLevel,
    cSlideSlope,
    cLowSpeedFactor,
};

// The car sheet's tyre words.
constexpr std::size_t kCornering = 8;
constexpr std::size_t kPeakSlip = 9; // degrees
constexpr std::size_t kSlideGrip = 10;

Vec4 times(const Mat4& m, const Vec4& v) { return core::transformPoint(m, v); }

} // namespace

Mat4 loadFrame(float alpha, float beta) { return matrixProduct(rotationX(alpha), rotationZ(beta)); }

// Splits a load of 1 first between the axles, then between left and right. An axle off the ground
// passes its part to the other axle, and a wheel alone on its axle carries that axle's whole part.
std::array<float, 4> shareLoad(const std::array<bool, 4>& g, LoadLevers levers) {
    std::array<float, 4> share{};
    float front = levers.front;
    float rear = levers.rear;
    if (g[0] || g[1]) {
        if (!g[2] && !g[3]) {
            rear = 0.0f;
            front = 1.0f;
        }
        if (!g[0]) {
            share[0] = 0.0f;
            share[1] = front;
        } else if (g[1]) {
            share[0] = levers.sideA * front;
            share[1] = levers.sideB * front;
        } else {
            share[0] = front;
            share[1] = 0.0f;
        }
    } else {
        share[0] = 0.0f;
        share[1] = 0.0f;
        rear = 1.0f;
    }
    // With all four wheels off the ground the whole share lands on wheel 3; wheelLoads still
    // clears the ground load of each airborne wheel.
    if (!g[2]) {
        share[2] = 0.0f;
        share[3] = rear;
    } else if (g[3]) {
        share[2] = levers.sideA * rear;
        share[3] = levers.sideB * rear;
    } else {
        share[2] = rear;
        share[3] = 0.0f;
    }
    return share;
}

void wheelLoads(TickFrame& frame, std::uint32_t carReference) {
    CarRecord& car = carRef(frame.state, carReference);
    const BodyRecord& body = bodyRef(frame.simData.bodies, carReference);
    const auto& table = frame.simData.arctangent;
    const Vec4& load = car.loadVector;
    const float length = std::sqrt(load[1] * load[1] + load[2] * load[2]);
    const float a = tableAtan2(table, load[2], load[1]);
    const float b = tableAtan2(table, load[0], length);
    car.loadRoll = -a;
    car.loadPitch = -b;
    // Levers are measured after this turn, so the load's direction shifts the balance between the
    // wheels.
    const Mat4 turn = loadFrame(-a, -b);
    for (WheelRecord& wheel : car.wheels) wheel.loadPoint = times(turn, wheel.contactPoint);

    const auto& w = car.wheels;
    const float f = std::fabs(w[1].loadPoint[2] + w[0].loadPoint[2]);
    const float bk = std::fabs(w[3].loadPoint[2] + w[2].loadPoint[2]);
    const float s = std::fabs(w[3].loadPoint[0] + w[1].loadPoint[0]);
    const float t = std::fabs(w[2].loadPoint[0] + w[0].loadPoint[0]);
    LoadLevers levers;
    // Each axle's part comes from the other axle's distance: with f = 2 and bk = 3 the front gets
    // 0.6 and the rear 0.4, as the nearer axle carries more.
    levers.rear = f / (bk + f);
    levers.front = bk / (bk + f);
    levers.sideA = s / (s + t);
    levers.sideB = t / (s + t);
    const std::array<bool, 4> grounded{w[0].onGround != 0, w[1].onGround != 0, w[2].onGround != 0, w[3].onGround != 0};
    const std::array<float, 4> share = shareLoad(grounded, levers);

    for (std::size_t k = 0; k < 4; ++k) {
        WheelRecord& wheel = car.wheels[k];
        const float force = -body.mass * share[k];
        wheel.loadForce = {force * load[0], force * load[1], force * load[2], force * load[3]};
        const Vec4 turned = times(wheel.wheelFrameB, wheel.loadForce);
        // Only the wheel frame's vertical lane survives; the sideways and lengthwise parts are
        // zeroed before turning back.
        wheel.wheelLoad = times(wheel.wheelFrameA, {0.0f, turned[1], 0.0f, turned[3]});
        wheel.groundLoad = grounded[k] ? wheel.wheelLoad : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
}

void suspensionForces(TickFrame& frame, std::uint32_t carReference) {
    CarRecord& car = carRef(frame.state, carReference);
    const BodyRecord& body = bodyRef(frame.simData.bodies, carReference);
    for (std::size_t k = 0; k < 4; ++k) {
        WheelRecord& wheel = car.wheels[k];
        const SuspensionRecord& spring = body.suspension[k];
        const float damper =
            wheel.suspensionSpeed * (wheel.suspensionSpeed > 0.0f ? spring.dampingUp : spring.dampingDown);
        wheel.damperForce = damper;
        // Negative while the suspension is shorter than its rest length: rest 3, suspension 2 and
        // rate 100 give -100.
        const float force = -((spring.restLength - wheel.suspension) * spring.springRate);
        wheel.springForce = force;
        wheel.suspensionForce = damper + force;
        // Replaces the vertical lane and keeps the others. An airborne wheel keeps the zero load
        // it was given earlier.
        if (wheel.onGround != 0) wheel.groundLoad[1] = damper + force;
    }
}

void tyreForces(TickFrame& frame, std::uint32_t carReference) {
    CarRecord& car = carRef(frame.state, carReference);
    const SimData& simData = frame.simData;
    const BodyRecord& body = bodyRef(simData.bodies, carReference);
    const auto specRef = static_cast<std::uint32_t>(body.specRef);
    auto k = [&](TyreConstant which) { return simData.constantF32(constants::tyreConstants + which); };
    const float mass = body.mass;

    const Vec4 travel = times(car.orientationInverse, car.velocity);
    car.travel = travel;
    const float c = -tableAtan2(simData.arctangent, travel[0], travel[2]);
    float b = c >= 0.0f ? c : -c;
    // Large slip angles are folded back, so beyond the fold a greater angle counts as a smaller
    // one.
    if (b >= k(slipFold)) b = k(slipFoldBase) - b;
    const float peak = k(degreeScale) * specFloat(simData, specRef, kPeakSlip) / 180.0f;
    const bool grips = b < peak;
    // Below the peak the force grows in proportion to the slip, half the peak giving half the
    // force. From the peak on it is a constant that no longer depends on the angle.
    const float g = grips ? mass * k(gripSlope) * (b / peak) : mass * k(slideLevel);
    const float cornering = specFloat(simData, specRef, kCornering);
    float m = c < 0.0f ? -(g * cornering) : g * cornering;
    // At low speed the force shrinks with the speed, reaching 0 at a standstill, so a parked car
    // is not pushed sideways.
    if (car.speed < 10.0f) m = car.speed * k(lowSpeedFactor) * m;

    const Vec4 v = times(core::rotationY(c), {m, 0.0f, 0.0f, 0.0f});
    float w = v[2];
    const float limit = mass * k(slideLimit);
    const float held = std::min(limit, std::fabs(w));
    const float slide = limit * specFloat(simData, specRef, kSlideGrip);
    // Up to the slide level w passes unchanged. Above it only cos²(2b) of the excess is kept: all
    // of it at b = 0, none at 45 degrees. The sign of w is put back afterwards.
    if (held > slide) {
        const float fold = core::cosf(2.0f * b);
        w = w > 0.0f ? fold * fold * (held - slide) + slide : -fold * fold * (held - slide) - slide;
    }
    // Undoes the turn by c, so the adjusted force is back in the car's frame before the slope is
    // applied.
    car.tyreForce = times(car.slopeFrameInverse, times(core::rotationY(-c), {v[0], v[1], w, v[3]}));
    car.driftAngle = c;
    car.driftTrigger = grips ? 0 : 1;
}

void computerTyreForces(TickFrame& frame, std::uint32_t carReference) {
    CarRecord& car = carRef(frame.state, carReference);
    const SimData& simData = frame.simData;
    const BodyRecord& body = bodyRef(simData.bodies, carReference);
    auto k = [&](ComputerTyreConstant which) { return simData.constantF32(constants::computerTyreConstants + which); };
    const float mass = body.mass;

    // The size of the force follows the steering, not the measured slip; the travel direction
    // below only decides where it points.
    float a = std::fabs(car.steerFollow);
    if (a >= k(cSlipFold)) a = k(cSlipFoldBase) - a;
    const bool grips = a < k(cPeakSlip);
    float c =
        grips ? k(cGripLevel) * mass * (a / k(cPeakSlip)) * k(cGripSlope) : k(cSlideLevel) * mass * k(cSlideSlope);
    if (car.speed < 10.0f) c = car.speed * k(cLowSpeedFactor) * c;
    const float e = tableAtan2(simData.arctangent, car.travel[0], car.travel[2]);
    car.driftAngle = -e;
    const Vec4 v = rowTimesInOrder({0.0f, 0.0f, -c, 0.0f}, core::rotationY(-e));
    car.tyreForce = times(car.slopeFrameInverse, v);
    // Set exactly when the angle is at or past the peak, the same case that chose the sliding
    // force.
    car.driftTrigger = grips ? 0 : 1;
}

} // namespace varnel::sim
