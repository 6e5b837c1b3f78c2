/*
 * Steps a car's engine and gearbox. engine gathers the car record, the body's engine data and the
 * tuning constants into EngineInputs, lets engineModel compute the step, and stores the outputs in
 * the car. gearbox does the same around shiftGears, which chooses the gear and works the clutch.
 * The two meet only in the car record: the gearbox reads the rpm, engine wheel speed and spin that
 * the engine stored, and the engine reads the gear and clutch that the gearbox stored.
 */
#include "sim/physics/engine.hpp"

#include "sim/drivers/pad_source.hpp"
#include "sim/state/sim_fault.hpp"

#include <bit>

namespace varnel::sim {

namespace {

// Element i of the result is constant first + i, so the k[] and g[] indices below depend on the
// order of the constants table.
template <std::size_t N> std::array<float, N> constantRun(const SimData& simData, std::size_t first) {
    std::array<float, N> values{};
    for (std::size_t i = 0; i < N; ++i) values[i] = simData.constantF32(first + i);
    return values;
}

} // namespace

// Slot 20 is the one torqueAt reads above 10000 rpm, so the array must have this extra value
// behind the 20 curve points.
TorqueValues torqueValues(const EngineData& data) {
    TorqueValues values{};
    for (std::size_t i = 0; i < 20; ++i) values[i] = data.torqueCurve[i];
    values[20] = data.gearRatio[0];
    return values;
}

// binRpm picks the 500 rpm bin and weightRpm the position on that bin's line, which runs on past
// the bin's ends when the two differ.
float torqueAt(float binRpm, float weightRpm, const TorqueValues& values) {
    std::size_t i = 0;
    float upper = 500.0f;
    if (!(binRpm <= 500.0f)) {
        i = 20;
        upper = 10000.0f;
        for (std::size_t k = 0; k < 20; ++k) {
            const float mark = static_cast<float>((k + 1) * 500);
            if (binRpm <= mark) {
                i = k;
                upper = mark;
                break;
            }
        }
    }
    const float lower = i >= 2 ? values[i - 1] : 0.0f;
    // values[i] belongs to the mark (i + 1) * 500. At 1250 rpm the mark is 1500, and with 100 and
    // 140 at the bin's ends the result is (100 - 140) * 250 / 500 + 140 = 120.
    return (lower - values[i]) * (upper - weightRpm) / 500.0f + values[i];
}

// Works on its inputs alone and touches no car. Engine speed is counted from idle, so zero speed
// means idle rpm, and idle is added back once after the three clutch cases.
EngineOutputs engineModel(const EngineInputs& in) {
    const auto& k = in.constants;
    const float r = in.rpm;
    const float maxRpm = in.maxRpm;
    const float idle = in.idleRpm;
    const float t = in.timeStep;
    const float g = in.gearRatio;
    const float f = in.finalDrive;
    EngineOutputs out;

    const float drive = r < maxRpm ? in.curveTorque : 0.0f;
    float braking = 0.0f;
    // Braking acts with the accelerator below k[0] or at the rpm limit, where drive is already cut
    // to zero. Below idle the term turns positive and pulls the rpm up.
    if (r > 0.0f && (k[0] > in.acceleratorOutput || r >= maxRpm)) {
        braking = -((r - idle) * k[1] * in.engineBrake);
        // Below speed 20 the braking is scaled: at standstill by 0.25 with the clutch at 1 and by
        // 0.5 with it at 0, plus k[2] for each unit of speed.
        if (in.speed < 20.0f) braking = ((1.0f - in.clutch * 0.5f) * 0.5f + in.speed * k[2]) * braking;
        if (in.speed > 1.0f) {
            // The two drift directions have limits of their own; past them the braking torque
            // changes sign.
            const bool flip = in.driftAngle < 0.0f ? -in.driftAngle > k[3] : in.driftAngle > k[4];
            if (flip) braking = -braking;
        }
    }
    out.engineBraking = braking;
    const float net = drive * in.acceleratorOutput + braking;
    out.netTorque = net;
    out.wheelTorque = g * net * f;
    out.wheelForce = out.wheelTorque * k[5] / k[6];

    float accel = 0.0f;
    float speed = 0.0f;
    float rpm = 0.0f;
    if (in.clutch > k[7]) {
        if (in.driveOn) {
            const float h = in.clutch * in.tractionFactor * k[8];
            out.engineDrive = in.clutch * out.wheelForce;
            // h is the share of the wheels' pull: that part drives the engine towards the speed
            // that matches the wheels within one step, and the rest follows the net torque freely.
            accel = ((f * g * in.wheelSpeed - in.engineSpeed) / t) * k[9] * h + (1.0f - h) * net / in.inertia;
            speed = accel * t + in.engineSpeed;
            rpm = speed * 60.0f / k[10];
        } else {
            accel = net / (k[11] + in.inertia);
            // Without drive the speed is rebuilt from the rpm, not taken from engineSpeed, and
            // k[11] adds to the inertia.
            speed = ((r - idle) / 60.0f) * k[12] + t * accel;
            rpm = speed * 60.0f / k[12];
            out.engineDrive = 0.0f;
        }
    } else {
        float inertia = in.inertia;
        if (in.phase < 2) inertia = inertia * 0.5f;
        accel = net / inertia;
        speed = ((r - idle) / 60.0f) * k[13] + t * accel;
        rpm = speed * 60.0f / k[13];
        out.engineDrive = 0.0f;
    }
    // Taken before the limits below, so the wheel speed and spin show the unlimited engine speed.
    out.engineWheelSpeed = speed / (f * g);
    out.engineSpin = (in.wheelSpeed - out.engineWheelSpeed) / t;
    rpm += idle;
    // Speed and rpm are limited together at the top; at the bottom only the rpm is held at idle,
    // and the speed may stay below zero.
    if (rpm > maxRpm) {
        speed = ((maxRpm - idle) / 60.0f) * k[14];
        rpm = maxRpm;
    }
    out.rpm = rpm < idle ? idle : rpm;
    out.engineSpeed = speed;
    out.engineAccel = accel;
    out.rpmScaled = out.rpm * in.rpmScale;
    return out;
}

void engine(const CarStepRef& ref) {
    RaceState& state = ref.frame.state;
    const SimData& simData = ref.frame.simData;
    CarRecord& car = carRef(state, ref.car);
    const BodyRecord& body = bodyRef(simData.bodies, ref.car);
    const EngineData data = engineDataRef(simData, static_cast<std::uint32_t>(body.engineRef));
    // A negative gear would index before the ratios as surely as one past them.
    if (static_cast<std::uint32_t>(car.gear) > 7u)
        raiseSimFault("engine", "the car's gear is not one of the engine data's gears");
    // Uses the rpm from before this step; engineModel's result replaces it further down.
    car.curveTorque = torqueAt(car.rpm, car.rpm, torqueValues(data));
    const StepFacts facts = readStepFacts(state, simData);

    EngineInputs in;
    in.maxRpm = data.maxRpm;
    in.idleRpm = data.idleRpm;
    in.rpmScale = data.rpmScale;
    in.inertia = data.inertia;
    in.engineBrake = data.engineBrake;
    in.finalDrive = data.finalDrive;
    in.constants = constantRun<15>(simData, constants::engineConstants);
    in.timeStep = facts.timeStep;
    in.phase = facts.phase;
    in.driveOn = car.driveOn != 0;
    in.gearRatio = data.gearRatio[static_cast<std::size_t>(car.gear)];
    in.curveTorque = car.curveTorque;
    in.rpm = car.rpm;
    in.acceleratorOutput = car.acceleratorOutput;
    in.clutch = car.clutch;
    in.tractionFactor = car.tractionFactor;
    in.wheelSpeed = car.wheelSpeed;
    in.speed = car.speed;
    in.driftAngle = car.driftAngle;
    in.engineSpeed = car.engineSpeed;

    const EngineOutputs out = engineModel(in);
    car.rpm = out.rpm;
    car.rpmScaled = out.rpmScaled;
    car.engineSpeed = out.engineSpeed;
    car.engineAccel = out.engineAccel;
    car.netTorque = out.netTorque;
    car.engineBraking = out.engineBraking;
    car.wheelTorque = out.wheelTorque;
    car.wheelForce = out.wheelForce;
    car.engineDrive = out.engineDrive;
    car.engineWheelSpeed = out.engineWheelSpeed;
    car.engineSpin = out.engineSpin;
}

namespace {

// upshiftRpm[gear]; a gear outside the table marks the fault and reads 0.
float upshiftMark(const EngineData& data, std::int32_t gear, bool& gearFault) {
    if (static_cast<std::uint32_t>(gear) >= 8u) {
        gearFault = true;
        return 0.0f;
    }
    return data.upshiftRpm[static_cast<std::size_t>(gear)];
}

} // namespace

// A fault only sets the flag and the sum goes on with a ratio of 0, so the caller must test
// gearFault before using the answer. Gear 0 is such a fault, because 0 - 1 wraps to a huge
// unsigned value.
bool downshiftWanted(float x, std::int32_t gear, const GearboxInputs& in, bool& gearFault) {
    const EngineData& data = *in.engine;
    float ratio = 0.0f;
    if (static_cast<std::uint32_t>(gear - 1) >= 8u)
        gearFault = true;
    else
        ratio = data.gearRatio[static_cast<std::size_t>(gear - 1)];
    // The rpm the engine would have one gear lower at the same wheel speed, the inverse of
    // engineModel's step from rpm to wheel speed.
    const float lowerRpm = ratio * data.finalDrive * in.engineWheelSpeed * 60.0f / x + data.idleRpm;
    const float mark = upshiftMark(data, gear, gearFault);
    // Leaves 500 rpm of room under the current gear's mark: with a mark of 7000, 6499 passes and
    // 6500 does not.
    if (!(lowerRpm < mark - 500.0f)) return false;
    const TorqueValues values = torqueValues(data);
    return torqueAt(lowerRpm, in.rpm, values) > torqueAt(in.rpm, in.rpm, values);
}

// shiftState 0 means no shift, 1 up, 2 down and 3 speeds matched. A shift under way blocks every
// new gear choice until it returns to 0.
GearboxState shiftGears(GearboxState state, const GearboxInputs& in, bool& gearFault) {
    const EngineData& data = *in.engine;
    const auto& g = in.constants;
    if (state.shiftState != 0) {
        if (in.phase <= 1) {
            state.shiftState = 0;
            return state;
        }
        const float rate = (in.wheelSpeed - in.engineWheelSpeed) / in.timeStep;
        // An upshift waits for the engine to stop outrunning the wheels, a downshift for it to
        // catch up. With a step of 0.02, wheels at 30 and engine at 30.5 the rate is -25 and the
        // upshift waits; at 30.3 it is -15 and the clutch closes.
        const bool matched = (state.shiftState == 1 && !(rate <= -20.0f)) ||
                             ((state.shiftState == 2 || state.shiftState == 3) && !(rate >= 20.0f));
        if (matched) {
            state.shiftState = 3;
            state.clutch = 1.0f;
        }
        state.shiftTimer -= 1;
        // The timer starts at 12, so an unmatched shift is ended on the twelfth call with the
        // clutch closed; a matched one can end from the second call, when the timer reads 10.
        if (state.shiftTimer < 1) {
            state.shiftState = 0;
            state.clutch = 1.0f;
        } else if (state.shiftTimer <= 10 && state.shiftState == 3) {
            state.shiftState = 0;
        }
        return state;
    }

    const std::int32_t old = state.gear;
    std::int32_t gear = old;
    if (!in.manual) {
        if (state.clutch > 0.0f) {
            if (in.acceleratorLevel > g[0]) {
                const float mark = upshiftMark(data, old, gearFault);
                if (in.rpm < mark) {
                    if (old > 0 && downshiftWanted(g[3], old, in, gearFault)) gear = old - 1;
                } else if (in.wheelsOnGround == 4 && in.engineSpin > g[1] && in.tractionFactor > g[2]) {
                    gear = old + 1;
                }
            }
            if (gear == old) {
                // Slot 7 of the upshift table serves as the downshift rpm for all gears. In gear 0
                // this gives -1, which the clamp below turns back into 0, so no shift starts.
                if (in.rpm <= data.upshiftRpm[7])
                    gear = old - 1;
                else if (old > 0 && downshiftWanted(g[4], old, in, gearFault))
                    gear = old - 1;
            }
        }
    } else if (in.shiftUp) {
        gear = gear + 1;
    } else if (in.shiftDown) {
        gear = old - 1;
    }
    // Clamped before the comparison with the old gear, so a request past either end does not open
    // the clutch or start the timer.
    if (gear > data.gearCount - 1) gear = data.gearCount - 1;
    if (gear < 0) gear = 0;
    if (gear != old) {
        state.clutch = 0.0f;
        state.shiftTimer = 12;
        state.shiftState = gear > old ? 1 : 2;
    }
    state.gear = gear;
    return state;
}

void runGearbox(CarRecord& car, const SimData& simData, const EngineData& data, bool manual, std::uint16_t padWord,
                std::int32_t phase, float timeStep, const char* step) {
    GearboxInputs in;
    in.manual = manual;
    if (in.manual) {
        in.shiftUp = (padWord & 0x4000u) != 0;
        in.shiftDown = (padWord & 0x8000u) != 0;
    }
    in.constants = constantRun<5>(simData, constants::gearboxConstants);
    in.phase = phase;
    in.wheelsOnGround = car.wheelsOnGround;
    in.timeStep = timeStep;
    in.wheelSpeed = car.wheelSpeed;
    in.engineWheelSpeed = car.engineWheelSpeed;
    in.rpm = car.rpm;
    in.acceleratorLevel = car.acceleratorLevel;
    in.engineSpin = car.engineSpin;
    in.tractionFactor = car.tractionFactor;
    in.engine = &data;

    bool gearFault = false;
    // Works on a copy of the car's shift state, so a fault is raised before anything is written
    // back to the car.
    const GearboxState next = shiftGears({car.shiftState, car.shiftTimer, car.gear, car.clutch}, in, gearFault);
    if (gearFault) raiseSimFault(step, "a gear is not one of the engine data's gears");
    car.shiftState = next.shiftState;
    car.shiftTimer = next.shiftTimer;
    car.gear = next.gear;
    car.clutch = next.clutch;
}

void gearbox(TickFrame& frame, std::uint32_t carReference, std::uint32_t player) {
    CarRecord& car = carRef(frame.state, carReference);
    const BodyRecord& body = bodyRef(frame.simData.bodies, carReference);
    const EngineData data = engineDataRef(frame.simData, static_cast<std::uint32_t>(body.engineRef));
    const StepFacts facts = readStepFacts(frame.state, frame.simData);
    const bool manual = body.manualGearbox != 0;
    runGearbox(car, frame.simData, data, manual, manual ? padWord(frame, player) : std::uint16_t{0}, facts.phase,
               facts.timeStep, "gearbox");
}

} // namespace varnel::sim
