/*
 * Runs one car's player input step for a tick: it settles which word supplies the pad bits, then
 * turns those bits into pedal levels, forces, steering, yaw and pad feedback. padSource or the
 * autopilot comes first; after that the word is reached through the player's slot in the hub, so
 * the slot must name a word before the clearing, pedal and feedback steps. Results collect in the
 * CarRecord, where later steps pick them up: the yaw response uses the new steer, and the feedback
 * uses the slide mode the yaw response leaves. Bad slots, players and tape frames raise a fault
 * instead of being skipped.
 */
#include "sim/drivers/pad_source.hpp"

#include "core/maths.hpp"
#include "sim/drivers/autopilot.hpp"
#include "sim/physics/engine.hpp"
#include "sim/state/car_data.hpp"
#include "sim/state/sim_fault.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace varnel::sim {

// Only the rise is limited: std::min takes the target as soon as it is the lower value, so easing
// from 7 to 3 bits drops the level to 3 / 7, about 0.43, in one tick. Zero bits release the brake
// at once.
void brakeStep(CarRecord& car, const SimData& simData, float brakeFactor, std::uint32_t bits, float timeStep) {
    const float target = static_cast<float>(bits) / 7.0f;
    const float level =
        bits != 0 ? std::min(target, timeStep / simData.constantF32(constants::brakeRiseTime) + car.brakeLevel) : 0.0f;
    // With no wheel down, brakeForce keeps its last value and the drive vector is left alone,
    // while the level below still follows the pedal.
    if (car.wheelsOnGround != 0) {
        // The force scales with speed up to 1 and is cut to zero below the minimum speed, so a car
        // that has almost stopped is not pushed the other way.
        float f = std::fabs(car.speed);
        if (f > 1.0f) f = 1.0f;
        if (f < simData.constantF32(constants::brakeMinSpeed)) f = 0.0f;
        float force = brakeFactor * simData.constantF32(constants::brakeForceScale) * f * level;
        if (car.travel[2] > 0.0f) force = -force;
        car.brakeForce = force;
        car.driveVector[2] += force;
    }
    car.brakeTarget = target;
    car.brakeLevel = level;
}

namespace {

constexpr float kPadPi = std::bit_cast<float>(0x40490FDBu);
constexpr float kPadTwoPi = std::bit_cast<float>(0x40C90FDBu);

// One turn at most is taken off or added, which is enough for the difference of two angles that
// each lie within half a turn. For example, 4.0 becomes about -2.28.
float padWrapOnce(float angle) {
    if (angle > kPadPi) return angle - kPadTwoPi;
    if (angle < -kPadPi) return angle + kPadTwoPi;
    return angle;
}

float padConstant(const SimData& simData, std::size_t word) { return simData.constantF32(word); }

template <std::size_t N> std::array<float, N> padConstantRun(const SimData& simData, std::size_t first) {
    std::array<float, N> values{};
    for (std::size_t i = 0; i < N; ++i) values[i] = simData.constantF32(first + i);
    return values;
}

// The low byte is read as signed: 0x7F is 127, 0xFF is -1 and 0x80 is -128.
std::int32_t steeringByte(std::uint16_t word) { return static_cast<std::int8_t>(word & kPadSteerBits); }

void needPadSlot(std::uint32_t player, const char* step) {
    if (player > 1) raiseSimFault(step, "a player beyond the race's two pad slots");
}

// Calls `use` with the word the player's slot names, then stores it back
// (the car's own word lives in the upper half of a wider word).
template <class Use> void withNamedWord(TickFrame& frame, std::uint32_t player, Use&& use) {
    needPadSlot(player, "the pad word");
    RaceState& state = frame.state;
    // The low two bits hold the kind and the rest an index: 5 is player 1's live word (1 * 4 + 1),
    // and 402 is tape frame 100 (100 * 4 + 2).
    const std::uint32_t slot = state.hub[hub::padSlot + player];
    switch (slot & 3u) {
        case kSlotLive: {
            // Only 1 and 5 are valid live slots, as the hub word has two halves; from 8 on the
            // index is 2 or more.
            if (slot >= 8u) raiseSimFault("the pad word", "the slot names a live word the state does not hold");
            std::uint16_t word = livePadWord(state, slot >> 2);
            use(word);
            setLivePadWord(state, slot >> 2, word);
            return;
        }
        case kSlotOwnWord: {
            CarRecord& car = carRef(state, slot >> 2);
            std::uint16_t word = ownPadWord(car);
            use(word);
            setOwnPadWord(car, word);
            return;
        }
        case kSlotTape:
            if (frame.tape == nullptr)
                raiseSimFault("the pad word",
                              "the slot names a word of a recording and the tick was given no tape (replay_tape)");
            // The tape word is passed by reference, so whatever `use` writes lands in the
            // recording itself.
            use(tapeWord(*frame.tape, player, static_cast<std::int32_t>(slot >> 2)));
            return;
        default:
            raiseSimFault("the pad word", "the player's slot names no word");
    }
}

} // namespace

// Player 0 has the lower half and player 1 the upper: 0x12345678 gives 0x5678 and 0x1234.
std::uint16_t livePadWord(const RaceState& state, std::uint32_t player) {
    return static_cast<std::uint16_t>(state.hub[hub::livePadWord] >> (16 * (player & 1u)));
}

void setLivePadWord(RaceState& state, std::uint32_t player, std::uint16_t word) {
    const unsigned shift = 16 * (player & 1u);
    std::uint32_t& both = state.hub[hub::livePadWord];
    // The mask clears just this player's half, so the other player's word survives the store.
    both = (both & ~(0xFFFFu << shift)) | (static_cast<std::uint32_t>(word) << shift);
}

std::uint16_t ownPadWord(const CarRecord& car) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(car.laneStarted) >> 16);
}

void setOwnPadWord(CarRecord& car, std::uint16_t word) {
    // The lower half of laneStarted is carried over, since it holds a value of its own beside the
    // pad word.
    const std::uint32_t low = static_cast<std::uint32_t>(car.laneStarted) & 0xFFFFu;
    car.laneStarted = static_cast<std::int32_t>(low | (static_cast<std::uint32_t>(word) << 16));
}

// Goes through withNamedWord, so a slot that names no word raises a fault here too; the lambda
// leaves the word unchanged, and the store after it writes the same value back.
std::uint16_t padWord(TickFrame& frame, std::uint32_t player) {
    std::uint16_t result = 0;
    withNamedWord(frame, player, [&](std::uint16_t& word) { result = word; });
    return result;
}

// The reference points into the tape's own storage. An append in storePadWord may move that
// storage, so don't hold the reference across a store.
std::uint16_t& tapeWord(ReplayRun& tape, std::uint32_t player, std::int32_t frame) {
    if (player >= 2) throw SimFault(std::string("the replay tape: ") + "read" + " of a player beyond its two buffers");
    auto& words = tape.tapes[player];
    if (frame < 0 || static_cast<std::size_t>(frame) >= words.size())
        throw SimFault("the replay tape: a word the recording never wrote");
    return words[static_cast<std::size_t>(frame)];
}

void storePadWord(RaceState&, Events& events, ReplayRun* tape, std::uint32_t player, std::int32_t frame,
                  std::uint16_t word) {
    // The event is recorded before the tape is looked at, so a tick without a tape still reports
    // its pad word.
    events.padWords.push_back(PadWordRecord{player, frame, word});
    if (tape == nullptr) return;
    if (player >= 2) throw SimFault(std::string("the replay tape: ") + "store" + " of a player beyond its two buffers");
    // The unsigned comparison also catches negative frames: -1 turns into 4,294,967,295.
    if (static_cast<std::uint32_t>(frame) > static_cast<std::uint32_t>(kLastTapeFrame))
        throw SimFault("the replay tape: a frame beyond the buffer's room");
    auto& words = tape->tapes[player];
    const auto at = static_cast<std::size_t>(frame);
    // The tape never has gaps. With 10 words stored, frame 9 overwrites, frame 10 appends and
    // frame 11 throws.
    if (at > words.size()) throw SimFault("the replay tape: a frame stored with the frames before it never recorded");
    if (at == words.size())
        words.push_back(word);
    else
        words[at] = word;
}

// The facts are copied before the step starts, so the phase that padSource goes by stays the same
// even if a call inside it changes the hub.
void runPadSource(TickFrame& frame, std::uint32_t car, std::uint32_t player) {
    PadSourceFacts facts;
    facts.phase = static_cast<std::int32_t>(frame.state.hub[hub::phase]);
    facts.playback = frame.state.hub[hub::playbackFlag] != 0 ? 1 : 0;
    facts.autodrive = frame.simData.autopilot;
    const CarStepRef ref{frame, car, player};
    padSource(carRef(frame.state, car), player, facts, ref);
}

void padSource(CarRecord& car, std::uint32_t player, const PadSourceFacts& facts, const CarStepRef& ref) {
    TickFrame& frame = ref.frame;
    RaceState& state = frame.state;
    const SimData& simData = frame.simData;
    const std::int32_t phase = facts.phase;

    // 1. Where the word comes from.
    if (phase >= 5) {
        // Neither autopilot branch sets the slot here; the later steps use whatever word the slot
        // names once autopilot has returned.
        autopilot(ref, player);
    } else if (facts.autodrive != 0 && phase > 1) {
        autopilot(ref, player);
        // Setting all three accelerator bits makes the level 7 of 7, full throttle, whatever
        // autopilot put there. The steering, brake and shift bits stay.
        setOwnPadWord(car, static_cast<std::uint16_t>(ownPadWord(car) | kPadAcceleratorBits));
    } else {
        const auto tapeMode = static_cast<std::int32_t>(state.hub[hub::tapeMode]);
        if (tapeMode == 2) {
            needPadSlot(player, "padSource");
            // The live word is stored on the tape here, ahead of step 2, so the recording holds
            // the word as it was before any clearing.
            state.hub[hub::padSlot + player] = player * 4 + kSlotLive;
            storePadWord(state, frame.events, frame.tape, player,
                         static_cast<std::int32_t>(state.hub[hub::recordFrame]), livePadWord(state, player));
        } else if (tapeMode == 5 || tapeMode == 6 || tapeMode == 8) {
            needPadSlot(player, "padSource");
            state.hub[hub::padSlot + player] = player * 4 + kSlotLive;
            // The zeroed word means no steering, pedals or shifts from the pad in these modes.
            setLivePadWord(state, player, 0);
        } else if (tapeMode == 7) {
            const std::uint32_t replayFrame = state.hub[hub::replayFrame];
            // The limit keeps the slot value within 32 bits: the largest frame gives 268435455 * 4
            // + 2 = 1,073,741,822.
            if (replayFrame > 268435455u) raiseSimFault("padSource", "a recording frame the pad slot cannot name");
            needPadSlot(player, "padSource");
            state.hub[hub::padSlot + player] = replayFrame * 4 + kSlotTape;
        } else {
            needPadSlot(player, "padSource");
            state.hub[hub::padSlot + player] = player * 4 + kSlotLive;
        }
    }

    // 2. Before the lead-in the word in use is cleared.
    if (phase < 1) withNamedWord(frame, player, [](std::uint16_t& word) { word = 0; });

    // 3. The start's over-rev timer.
    const BodyRecord& body = bodyRef(simData.bodies, ref.car);
    const EngineData engineData = engineDataRef(simData, static_cast<std::uint32_t>(body.engineRef));
    const float timeStep = padConstant(simData, constants::timeStep);
    {
        float timer = car.startTimer;
        float total = car.startTimerTotal;
        float traction = car.tractionFactor;
        const float revMark = engineData.upshiftRpm[0] - 1000.0f;
        // While the engine stays above the mark in phase 2, the timer is set afresh each tick, up
        // to 3 at 1000 rpm over. At 500 over, timer and total are both 1.5, so traction is 1 - 1.5
        // / 1.5 = 0.
        if (phase == 2 && car.rpm > revMark) {
            timer = std::min(car.rpm - revMark, 1000.0f) / 1000.0f * 3.0f;
            total = timer;
        }
        if (timer > 0.0f) {
            // Traction climbs back as the timer runs down: with a total of 1.5 and 0.75 left it is
            // 0.5. The total is set together with the timer, so it is above zero whenever the
            // timer was started here.
            traction = 1.0f - timer / total;
            timer = timer - timeStep;
            if (timer < 0.0f) {
                timer = 0.0f;
                traction = 1.0f;
            }
            // A positive engineSpin ends the countdown early and gives full traction back.
            if (car.engineSpin > 0.0f) {
                timer = 0.0f;
                traction = 1.0f;
            }
        }
        car.startTimer = timer;
        car.startTimerTotal = total;
        car.tractionFactor = traction;
    }

    // 4. The engine, then the gearbox.
    engine(ref);
    // The gearbox comes before the pedals so that the shiftState tested in step 5 is the one this
    // tick's gearbox left.
    gearbox(frame, ref.car, player);

    // 5. Accelerator: only the rise is rate-limited.
    const std::uint16_t word = padWord(frame, player);
    {
        const std::uint32_t bits = (word >> 8) & 7u;
        const float target = static_cast<float>(bits) / 7.0f;
        float level = car.acceleratorLevel;
        float output = car.acceleratorOutput;
        if (bits != 0) {
            // In shift state 1 the output is cut but the level keeps rising, so the throttle comes
            // back at the pedal's current level when the shift ends.
            level = std::min(target,
                             timeStep / padConstant(simData, constants::acceleratorRiseTime) + car.acceleratorLevel);
            output = car.shiftState == 1 ? 0.0f : level;
        } else if (car.shiftState == 2) {
            // In shift state 2 with the pedal up, the output creeps toward 1 by itself while the
            // level keeps its last value.
            output = std::min(timeStep / padConstant(simData, constants::acceleratorCreepTime) + car.acceleratorOutput,
                              1.0f);
        } else {
            level = 0.0f;
            output = 0.0f;
        }
        car.acceleratorTarget = target;
        car.acceleratorLevel = level;
        // Squaring makes light pressure finer: a level of 0.5 gives an output of 0.25, and 1 stays
        // 1.
        car.acceleratorOutput = output * output;
    }

    // 6. Brake.
    brakeStep(car, simData, engineData.brakeFactor, (word >> 11) & 7u, timeStep);

    // 7. The engine's drive.
    if (car.driveOn != 0) car.driveVector[2] += car.engineDrive;

    // 8. Side load.
    const HandlingRecord handling = handlingRecord(simData, static_cast<std::uint32_t>(body.handlingRef));
    {
        const float f = car.localForce[2];
        const float y = car.wheels[0].contactPoint[1];
        const float z = car.wheels[0].contactPoint[2];
        const float v = -f * body.mass * y / z;
        const float limit = body.mass * 0.5f * padConstant(simData, constants::sideLoadScale) * handling.sideGrip;
        // Clamping to the limit keeps sideLoad within -1 to 1, the range driftYaw counts on when
        // it maps it to 0 to 1.
        const float clamped = v < -limit ? -limit : (v > limit ? limit : v);
        car.sideLoad = clamped / limit;
    }

    // 9. Steering.
    {
        const std::int32_t s = steeringByte(word);
        const float m = static_cast<float>(s < 0 ? -s : s);
        // The byte scales the steering limit: 64 asks for 64 / 127, about half of it. Zero makes
        // both targets zero.
        const float left = car.steerLimitLeft * m / 127.0f;
        const float right = car.steerLimitRight * m / 127.0f;
        float r = 0.0f;
        if (s == 0) {
            // With the stick centred the angle shrinks by a constant factor instead of a fixed
            // amount; a time step of 1/60 would leave 0.2 of it each tick.
            r = timeStep * 12.0f * car.steer;
            // A denormal result is flushed to a zero of its sign.
            if ((std::bit_cast<std::uint32_t>(r) & 0x7F800000u) == 0)
                r = std::bit_cast<float>(std::bit_cast<std::uint32_t>(r) & 0x80000000u);
        } else if (s < 0) {
            // Left is the positive direction, so left is capped with min and right with max, and
            // the right limit and rate are expected to be negative. An angle already past a
            // smaller target goes straight to it: steer 0.4 with a target of 0.25 becomes 0.25.
            r = std::min(left, car.steer + car.steerRateLeft);
        } else {
            r = std::max(right, car.steer + car.steerRateRight);
        }
        car.steerFraction = left != 0.0f ? std::fabs(r / left) : 0.0f;
        car.steer = r;
        car.steerTargetLeft = left;
        car.steerTargetRight = right;
    }

    // 10. Yaw response.
    if (car.slideMode == 0 || car.slideMode == 1) yawResponse(frame, ref.car, car.slideMode);

    // 11. The pad's feedback.
    if (!(facts.playback != 0 && phase >= 4)) {
        if (player > 1) raiseSimFault("padFeedback", "a player beyond the pads the state holds");
        padFeedback(state.pads[player], car, padConstantRun<3>(simData, constants::feedbackTuning), phase,
                    facts.playback != 0, ref);
    }
}

// Drift mode is handed over to driftYaw. Grip mode lets yawSteer follow the steer and watches for
// the start of a drift.
bool yawResponse(TickFrame& frame, std::uint32_t carReference, std::int32_t slideMode) {
    CarRecord& car = carRef(frame.state, carReference);
    if (slideMode == 1) {
        driftYaw(frame, carReference);
        return car.slideLatch != 0;
    }
    const SimData& simData = frame.simData;
    const BodyRecord& body = bodyRef(simData.bodies, carReference);
    const float t = padConstant(simData, constants::timeStep);
    const float g = car.steerActive != 0
                        ? handlingRecord(simData, static_cast<std::uint32_t>(body.handlingRef)).responseTime
                        : 0.0f;
    if (car.steerActive != 0) {
        const float c = padWrapOnce(car.steer - car.yawSteer);
        // Closes t / g of the gap, so a step of 0.02 with a response time of 0.1 covers a fifth.
        // When g is no longer than the step the whole gap is closed, which avoids overshoot and a
        // division by zero.
        car.yawSteer += g > t ? t * c / g : c;
    }
    std::uint32_t latch = car.slideLatch;
    // A set latch blocks a new drift until the trigger is released. slideMode changes here after
    // the grip response has run, so driftYaw first runs on the next call.
    if (car.driftTrigger == 0)
        latch = 0;
    else if (latch == 0 && car.speed > padConstant(simData, constants::driftTuning + 1))
        car.slideMode = 1;
    car.yawAssist = t * car.yawAssist / padConstant(simData, constants::driftTuning + 0);
    car.slideLatch = car.immovable != 0 ? 1u : latch;
    return car.slideLatch != 0;
}

void driftYaw(TickFrame& frame, std::uint32_t carReference) {
    CarRecord& car = carRef(frame.state, carReference);
    const SimData& simData = frame.simData;
    const BodyRecord& body = bodyRef(simData.bodies, carReference);
    const auto tuning = padConstantRun<18>(simData, constants::driftTuning);
    const auto specRef = static_cast<std::uint32_t>(body.specRef);
    const float t = padConstant(simData, constants::timeStep);
    float y = car.yawSteer;
    const float s = car.driftAngle;
    const float c = car.steer;
    const float d = handlingRecord(simData, static_cast<std::uint32_t>(body.handlingRef)).responseTime;

    if (car.steerActive != 0) {
        float turn = 0.0f;
        // Steer on the same side as the drift angle is scaled by the car's spec float 12, steer
        // against it by the drift tuning. If the response time is no longer than the step,
        // countersteer uses a plain factor without t / d.
        if (s >= 0.0f) {
            if (c >= 0.0f)
                turn = c * specFloat(simData, specRef, 12) * t / d;
            else
                turn = t >= d ? c * tuning[5] : c * t / d * tuning[4];
        } else {
            if (c <= 0.0f)
                turn = c * specFloat(simData, specRef, 12) * t / d;
            else
                turn = t >= d ? tuning[3] * c : c * t / d * tuning[2];
        }
        y += turn;
    }

    if (car.wheelsOnGround > 1) {
        const float e = specFloat(simData, specRef, 1);
        const float limit = s >= 0.0f ? (e > 0.0f ? tuning[7] : tuning[9]) : (e > 0.0f ? tuning[6] : tuning[8]);
        if (std::fabs(s) < limit) {
            // Only a yaw that opposes the drift angle is scaled, by 1 + t * e * level: a positive
            // e strengthens it with the throttle, a negative e weakens it.
            const bool opposite = (y >= 0.0f && s < 0.0f) || (y < 0.0f && s > 0.0f);
            if (opposite) y += y * t * e * car.acceleratorLevel;
        }
    }

    // Past the threshold the yaw is replaced, not clamped to it, and each direction has its own
    // value. Multiplying by t makes the tuning words rates.
    if (std::fabs(y) > t * tuning[10]) y = y > 0.0f ? t * tuning[11] : -(t * tuning[12]);
    car.yawSteer = y;

    const float a = padWrapOnce(aimAtNode(frame, carReference, 2) - car.heading);
    if (car.wheelsOnGround == 0) {
        car.yawAssist = 0.0f;
    } else {
        const float g = specFloat(simData, specRef, 11);
        const float w = specFloat(simData, specRef, 1);
        const float f = specFloat(simData, specRef, 10);
        float k = 0.0f;
        float traction = 0.0f;
        // A spec float 1 of zero or less takes k from the side load and keeps full traction. Above
        // zero, k grows with the drift angle up to a cap, and traction falls by the same amount.
        if (w <= 0.0f) {
            k = (car.sideLoad + 1.0f) * 0.5f;
            traction = 1.0f;
        } else {
            k = std::min(std::fabs(s), tuning[13]) / tuning[14];
            traction = 0.5f - k + tuning[15];
        }
        // g blends between a constant 1 and k: with g = 0.5 and k = 0.4 the factor is 0.2 + 0.5 =
        // 0.7.
        car.yawAssist = ((a * t) * f) * (g * k + (1.0f - g));
        car.tractionFactor = traction;
    }

    // The trigger must be released before any of the three exit conditions counts. Traction is
    // reset because the branch above may have lowered it, and padFeedback later in the same step
    // already sees grip mode.
    if (car.driftTrigger == 0 && (std::fabs(car.yawSteer) < car.driftExitAngle * tuning[16] ||
                                  std::fabs(s) < car.driftExitAngle || car.speed < tuning[17])) {
        car.slideMode = 0;
        car.tractionFactor = 1.0f;
    }
}

void padFeedback(PadDriverRecord& pad, CarRecord& car, const std::array<float, 3>& tuning, std::int32_t phase,
                 bool playback, const CarStepRef& ref) {
    pad.feedbackOn = 1;
    const std::int32_t mode = car.slideMode;
    // Slide modes other than 0 and 1 keep this strength and no direction.
    std::int32_t strength = 15;
    std::uint16_t direction = 0;
    if (mode == 0 || mode == 1) {
        const std::int32_t s = steeringByte(padWord(ref.frame, ref.index));
        std::int32_t difference = s;
        if (mode == 1) {
            // In a drift the force is measured from the reference, not from centre; a difference
            // of exactly zero counts as direction 2.
            difference = s - car.feedbackReference;
            direction = difference < 0 ? 1 : 2;
        }
        // The cap of 64 matches the factor 0.015625, which is 1 / 64, so the sine's argument runs
        // from 0 to the gain. No deflection gives strength 3, and a sine of 1 gives 12 + 3 = 15.
        const std::int32_t m = std::min(difference < 0 ? -difference : difference, 64);
        const float gain = mode == 1 ? tuning[1] : tuning[0];
        strength = core::consoleWord(core::sinf(static_cast<float>(m) * 0.015625f * gain) * 12.0f) + 3;
    }
    std::int32_t out = car.steerActive != 0 ? strength : 0;
    // Comes after the steerActive test on purpose: below this speed the strength is 15 even when
    // steering is inactive.
    if (car.speed < tuning[2]) out = 15;
    if (!playback && phase < 4) {
        pad.feedbackDirection = car.speed >= tuning[2] ? direction : 0;
        pad.feedbackStrength = static_cast<std::uint8_t>(out);
    } else {
        pad.feedbackDirection = 0;
        pad.feedbackStrength = 0;
    }
}

} // namespace varnel::sim
