/*
 * Fills two rings of particle records with wheel smoke and exhaust flames, then ages them until
 * their life reaches 0. An emitter takes the record under a ring's cursor, whatever it still
 * holds, and sets its life, phase and kind; the ageing uses the phase to choose how the record
 * moves and fades and the kind to choose its growth. Draws work on the caller's seed by reference,
 * so their number and order decide all later results. The dump timer and swerve steps keep their
 * own state in the car record and call the emitters.
 */
#include "sim/physics/particles.hpp"

#include "core/maths.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/state/vector_maths.hpp"

#include <bit>
#include <cmath>
#include <span>
#include <stdexcept>

namespace varnel::sim {

namespace {

// The constants are stored as 32-bit words; this reads the word's bits as a float and does no
// numeric conversion.
float particleConstantAt(const SimData& simData, std::size_t word) {
    return std::bit_cast<float>(simData.constants.at(word));
}

// Unsigned overflow wraps modulo 2^32, which the generator relies on. Its low bits repeat quickly,
// so callers use the upper 16.
std::uint32_t nextSeed(std::uint32_t seed) { return seed * 1103515245u + 12345u; }

// A level as a byte: 0 below 0, 255 at 2^32 or more, else the low 8 bits of
// the truncated value.
std::uint8_t levelByte(float x) {
    // The negated test also catches NaN, whose conversion to an integer would be undefined.
    if (!(x >= 0.0f)) return 0;
    if (x >= 4294967296.0f) return 255;
    // The narrowing wraps and does not saturate: 300 comes out as 44.
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(x));
}

// Each kind has three words in the table, one per colour channel, in 1/256ths: a car level of 200
// with a word of 128 gives 25600 >> 8 = 100. The kind must be set before the call.
void tint(ParticleRecord& particle, const CarRecord& car, const SimData& simData) {
    if (particle.kind < 0 || particle.kind > 3) throw SimFault("the particle ageing: a kind outside the tint table");
    const std::size_t row = constants::tintTable + 3 * static_cast<std::size_t>(particle.kind);
    for (std::size_t c = 0; c < 3; ++c) {
        const std::uint32_t product = static_cast<std::uint32_t>(car.tintLevel[c]) * simData.constants.at(row + c);
        particle.tint[c] = static_cast<std::uint8_t>(product >> 8);
    }
}

// The record under a ring's cursor; the cursor moves one place on.
ParticleRecord& takeRecord(RaceState& state, std::size_t ring) {
    const std::uint32_t size = ring == 0 ? kSmokeRingSize : kSecondRingSize;
    std::uint32_t& cursor = state.particleCursors[ring];
    // Checked before use because the cursor lives in the race state and indexes the ring directly.
    if (cursor >= size) throw SimFault("the particle pool: a ring cursor outside its ring");
    ParticleRecord& record = ring == 0 ? state.particlesA[cursor] : state.particlesB[cursor];
    // In a ring of 512, cursor 511 goes back to 0, so a full ring gives up its oldest record even
    // if that is still alive.
    cursor = (cursor + 1) % size;
    return record;
}

// Life 0 marks a dead record. For a live one the order is spin, phase step, move, then size and
// final alpha; the spin therefore uses the alpha left by the previous tick.
void ageOne(ParticleRecord& p, RaceState& state, const SimData& simData, float t, ParticleDraws& draws) {
    if (!(p.life > 0.0f)) return;
    p.life = p.life - t;
    if (p.life <= 0.0f) {
        p.life = 0.0f;
        return;
    }
    const CarRecord& car = carRef(state, p.car);
    const BodyRecord& body = bodyRef(std::span<const BodyRecord>(simData.bodies), p.car);
    for (std::size_t k = 0; k < 4; ++k) {
        // A higher alpha spins faster: rate 32 at alpha 48 turns 32 * 112 / 256 = 14 steps, at
        // alpha 0 only 8.
        const std::int32_t turn = p.spinRates[k] * (static_cast<std::int32_t>(p.alpha) + 64) / 256;
        // A full turn is 512 steps. Adding 512 first keeps the remainder from going negative,
        // since rates from -32 to 31 turn back by 39 steps at most: angle 0 becomes 473.
        const auto sum = static_cast<std::int16_t>(p.spinAngles[k] + turn + 512);
        p.spinAngles[k] = static_cast<std::int16_t>(sum % 512);
    }
    const std::size_t motion = constants::particleMotion;
    const float carPull = particleConstantAt(simData, motion);
    const float kickBase = particleConstantAt(simData, motion + 1);
    const float floorHeight = particleConstantAt(simData, motion + 2);
    const float drag = particleConstantAt(simData, motion + 3);
    // The body's extents are compared with the raw position, so phases 0 and 1 work in the car's
    // own frame.
    const float halfWidth = body.corners[1][0];
    const float halfLength = body.corners[1][2];
    switch (p.phase) {
        case 0:
            tint(p, car, simData);
            for (std::size_t k = 0; k < 4; ++k) p.velocity[k] = p.velocity[k] + carPull * car.travel[k];
            p.alpha = 48;
            // Refreshed on every tick of phase 0, so the fade of phase 1 starts from the life left
            // at the change. It is above 0 here, which makes the later division valid.
            p.phaseLife = p.life;
            if (std::fabs(p.position[0]) > halfWidth || std::fabs(p.position[2]) > halfLength) {
                p.phase = 1;
                const float kick = kickBase - 0.25f * draws.next();
                // The kick scales the whole velocity first; the random parts below are added
                // afterwards and stay unscaled.
                for (float& lane : p.velocity) lane = kick * lane;
                p.velocity[1] = p.velocity[1] - 3.0f * draws.next();
                p.velocity[0] = p.velocity[0] + (draws.next() - 0.5f) * 4.0f;
                p.velocity[2] = p.velocity[2] + (draws.next() - 0.5f) * 4.0f;
            }
            break;
        case 1:
            tint(p, car, simData);
            // With half of the phase's life left this gives 44.
            p.alpha = levelByte(p.life / p.phaseLife * 88.0f);
            // The extra 0.5 means a particle that has just left the body's box stays in the car's
            // frame a little longer before it is released.
            if (std::fabs(p.position[0]) > halfWidth + 0.5f || std::fabs(p.position[2]) > halfLength + 0.5f ||
                floorHeight > p.position[1]) {
                p.phase = 3;
                p.velocity[1] = -2.0f * draws.next();
                // From here the particle no longer follows the car: position and velocity both
                // pass through the car's orientation on this one tick, and phase 3 never uses the
                // car's frame again.
                p.position = core::transformPoint(car.orientation, p.position);
                Vec4 moving{};
                for (std::size_t k = 0; k < 4; ++k) moving[k] = p.velocity[k] + car.travel[k];
                // The car's travel is added in the other lanes, but the vertical lane keeps just
                // the fresh draw.
                moving[1] = p.velocity[1];
                p.velocity = core::transformPoint(car.orientation, moving);
                // Restarting the phase's life sets the ratio to 1, so alpha jumps back to 88 and
                // the fade begins anew.
                p.phaseLife = p.life;
                p.alpha = levelByte(p.life / p.phaseLife * 88.0f);
            }
            break;
        case 2:
            // Flames fade over their whole life and stay in this phase, so their position remains
            // relative to the car.
            p.alpha = levelByte(p.life / p.lifeStart * 64.0f);
            break;
        case 3:
            // The drag applies once a tick and is not scaled by the time step, so a different tick
            // rate would change how fast smoke slows.
            for (float& lane : p.velocity) lane = drag * lane;
            p.alpha = levelByte(p.life / p.phaseLife * 88.0f);
            break;
        default:
            break;
    }
    for (std::size_t k = 0; k < 4; ++k) p.position[k] = p.position[k] + t * p.velocity[k];
    if (p.kind == 2) {
        // Phase 2 gives at most 64, so tripling reaches 192 without wrapping.
        p.alpha = static_cast<std::uint8_t>((p.alpha * 3) % 256);
        p.size = p.size + t * 240.0f;
    } else {
        // Growth follows alpha: 250 per unit of time at alpha 88, 125 at 44. It must come before
        // the kind 3 shift below, which would cut the growth to a quarter.
        p.size = p.size + static_cast<float>(p.alpha) * 250.0f / 88.0f * t;
        // Kind 3 is stored at a quarter of its alpha, 88 as 22. Kinds 0 and 1 end early once alpha
        // falls below 12, about 14% of the phase's life before its end.
        if (p.kind == 3)
            p.alpha = static_cast<std::uint8_t>(p.alpha >> 2);
        else if ((p.kind == 0 || p.kind == 1) && p.alpha < 12)
            p.life = 0.0f;
    }
}

} // namespace

float ParticleDraws::next() {
    seed = nextSeed(seed);
    return static_cast<float>(seed >> 16) / scale;
}

// Takes one generator step per rate and keeps six bits of the upper half, 0 to 63, shifted down by
// 32.
void drawSpinRates(ParticleRecord& particle, std::uint32_t& seed) {
    for (std::int16_t& rate : particle.spinRates) {
        seed = nextSeed(seed);
        rate = static_cast<std::int16_t>(static_cast<std::int32_t>((seed >> 16) & 63u) - 32);
    }
}

// Both rings share one run of draws, the first ring's before the second's. Particles draw only
// when they leave phase 0 or phase 1, so the seed moves by a varying amount each tick.
void ageParticles(RaceState& state, const SimData& simData, std::uint32_t& seed) {
    const float t = particleConstantAt(simData, constants::timeStep);
    ParticleDraws draws{seed, particleConstantAt(simData, constants::particleRandomScale)};
    for (ParticleRecord& particle : state.particlesA) ageOne(particle, state, simData, t, draws);
    for (ParticleRecord& particle : state.particlesB) ageOne(particle, state, simData, t, draws);
}

void emitSmoke(TickFrame& frame, std::uint32_t car, std::uint32_t wheel, bool flag, ParticleDraws& draws) {
    RaceState& state = frame.state;
    // Even wheels smoke on even ticks and odd wheels on odd ones. Returning before the first draw
    // leaves the seed untouched.
    if (((wheel ^ state.hub[hub::tickWord]) & 1u) != 0) return;
    const CarRecord& record = carRef(state, car);
    const BodyRecord& body = bodyRef(std::span<const BodyRecord>(frame.simData.bodies), car);
    const float first = draws.next();
    // Squaring favours short lives: a draw of 0.5 gives 1.5 and the first ring, 0.8 gives 2.28 and
    // the second, so long-lived smoke is not overwritten by the short-lived kind.
    const float c = first * first * 2.0f + 1.0f;
    ParticleRecord& p = takeRecord(state, c < 2.0f ? 0 : 1);
    const WheelRecord& w = record.wheels.at(wheel);
    p.life = c;
    p.lifeStart = c;
    p.position = w.wheelPoint;
    p.position[1] = p.position[1] + body.suspension.at(wheel).probeLift;
    const Vec4 unit = normalizeDirection(record.travel);
    p.velocity = {-unit[0], -unit[1], -unit[2], -unit[3]};
    const float spread = particleConstantAt(frame.simData, constants::smokeSpread);
    // The spread is proportional to the lane itself, so a lane at 0 gets none, yet its draw is
    // still used up.
    p.velocity[0] = p.velocity[0] + (draws.next() - 0.5f) * p.velocity[0] * spread;
    p.velocity[2] = p.velocity[2] + (draws.next() - 0.5f) * p.velocity[2] * spread;
    p.velocity[1] = p.velocity[1] - draws.next();
    p.phase = 0;
    p.kind = flag ? 3 : (w.surface != 0 ? 1 : 0);
    tint(p, record, frame.simData);
    // Stays 0 until the first ageing sets 48.
    p.alpha = 0;
    drawSpinRates(p, draws.seed);
    p.size = draws.next() * 10.0f + 20.0f;
    p.car = car;
}

// Relies on the caller having checked the car's class, as runDumpTimer does before it reads the
// same row.
void emitFlames(TickFrame& frame, std::uint32_t car, ParticleDraws& draws) {
    RaceState& state = frame.state;
    const CarRecord& record = carRef(state, car);
    const BodyRecord& body = bodyRef(std::span<const BodyRecord>(frame.simData.bodies), car);
    const std::size_t classRow = constants::exhaustClasses + 5 * static_cast<std::size_t>(body.carKind);
    const float flameLife = particleConstantAt(frame.simData, constants::flameLife);
    const float flameDrop = particleConstantAt(frame.simData, constants::flameDrop);
    for (std::size_t slot = 0; slot < 4; ++slot) {
        const auto v = static_cast<std::int32_t>(frame.simData.constants.at(classRow + slot));
        // The word is a signed point number: 0 is an empty slot, 3 the third point, -3 the same
        // point with its x mirrored.
        if (v == 0) continue;
        // Four filled slots take 20 records of the first ring per call.
        for (int repeat = 0; repeat < 5; ++repeat) {
            const std::int32_t point = v < 0 ? -v : v;
            if (point < 1 || point > 18) throw std::out_of_range("an exhaust point outside the table");
            ParticleRecord& p = takeRecord(state, 0);
            const float life = draws.next() * flameLife + flameLife;
            p.life = life;
            p.lifeStart = life;
            const std::size_t at = constants::exhaustPoints + 4 * static_cast<std::size_t>(point - 1);
            for (std::size_t k = 0; k < 4; ++k) p.position[k] = particleConstantAt(frame.simData, at + k);
            if (v < 0) p.position[0] = -p.position[0];
            p.position[2] = p.position[2] - draws.next() * flameDrop;
            // Separate statements fix the draw order as z, x, y; drawing inside the braces below
            // would give the values to other lanes.
            const float vz = -4.0f - 3.0f * draws.next();
            const float vx = (draws.next() - 0.5f) * 0.5f;
            const float vy = (draws.next() - 0.5f) * 0.5f;
            p.velocity = {vx, vy, vz, 1.0f};
            p.phase = 2;
            p.kind = 2;
            tint(p, record, frame.simData);
            drawSpinRates(p, draws.seed);
            p.size = 8.0f;
            p.car = car;
        }
    }
}

void runWheelSmoke(TickFrame& frame, std::uint32_t car) {
    const CarRecord& record = carRef(frame.state, car);
    const BodyRecord& body = bodyRef(std::span<const BodyRecord>(frame.simData.bodies), car);
    // Room for four wheels on the smoking surface plus the two rear wheels of a slide. A rear
    // wheel that meets both tests is listed twice and emits twice.
    std::array<std::uint32_t, 6> listed{};
    std::size_t count = 0;
    if (record.speed > particleConstantAt(frame.simData, constants::smokeSpeed)) {
        for (std::uint32_t w = 0; w < 4; ++w) {
            if (record.wheels[w].surface == 1 && record.wheels[w].onGround != 0) listed[count++] = w;
        }
    }
    if (body.computerDriven == 0 && record.slideMode == 1 &&
        record.speed > particleConstantAt(frame.simData, constants::driftSmokeSpeed)) {
        if (record.wheels[2].onGround != 0) listed[count++] = 2;
        if (record.wheels[3].onGround != 0) listed[count++] = 3;
    }
    ParticleDraws draws{frame.state.hub[hub::particleWord],
                        particleConstantAt(frame.simData, constants::particleRandomScale)};
    for (std::size_t k = 0; k < count; ++k) emitSmoke(frame, car, listed[k], false, draws);
}

// One timer serves two uses. Above 0 it adds up the time the accelerator was held, to at most 2;
// below 0 it counts a dump's flames back up to 0.
void runDumpTimer(TickFrame& frame, std::uint32_t car) {
    CarRecord& record = carRef(frame.state, car);
    const BodyRecord& body = bodyRef(std::span<const BodyRecord>(frame.simData.bodies), car);
    if (body.carKind < 0 || body.carKind > 17) raiseSimFault("dumpTimer", "a class outside the table");
    const float t = particleConstantAt(frame.simData, constants::timeStep);
    const float flameTime =
        particleConstantAt(frame.simData, constants::exhaustClasses + 5 * static_cast<std::size_t>(body.carKind) + 4);
    const float lift = particleConstantAt(frame.simData, constants::liftLevel);
    const float p = record.acceleratorOutput;
    float d = record.dumpTimer;
    // Holding the accelerator during a dump restarts the count from 0 and so ends the flames. At
    // 0.5 or less the time gathered so far is kept.
    if (p > 0.5f) {
        const float held = (d > 0.0f ? d : 0.0f) + t;
        d = held < 2.0f ? held : 2.0f;
    }
    if (lift > p && d >= 2.0f) {
        // A longer flame time lowers the level: a difference of 0.5 gives k = 127 and level 128,
        // while 0 or less gives 255. The level is non-zero only on the tick the dump starts.
        std::int32_t k = core::consoleWord((flameTime - lift) * 2.0f * 127.0f);
        if (k > 127) k = 127;
        record.dumpLevel = 255 - (k > 0 ? k : 0);
        d = -flameTime;
    } else {
        record.dumpLevel = 0;
    }
    // Also runs on the starting tick, so the first flames come at once.
    if (d < 0.0f) {
        d = d + t;
        if (record.dumpMark != 0) {
            ParticleDraws draws{frame.state.hub[hub::particleWord],
                                particleConstantAt(frame.simData, constants::particleRandomScale)};
            emitFlames(frame, car, draws);
        }
    }
    record.dumpTimer = d;
}

// Adds a yaw that rises evenly to swerveAmount at half of swerveTime and falls back to 0. With
// time 2 and amount 0.4, progress 0.5 and 1.5 both give 0.2.
void runSwerve(TickFrame& frame, std::uint32_t car) {
    CarRecord& record = carRef(frame.state, car);
    if (record.swervePlanned == 0) return;
    const std::int32_t n = frame.course.nodeCount();
    const float t = particleConstantAt(frame.simData, constants::timeStep);
    std::int32_t e = record.node - record.swerveNode;
    // Takes the shorter way round the course: with 100 nodes, node 2 against swerve node 98 gives
    // -96, then 4.
    if (e > n / 2)
        e -= n;
    else if (e < -(n / 2))
        e += n;
    const float h = record.swerveTime * 0.5f;
    const float a = record.swerveProgress < h
                        ? (record.swerveProgress / h) * record.swerveAmount
                        : record.swerveAmount - ((record.swerveProgress - h) / h) * record.swerveAmount;
    // True while the car is beyond the swerve's node in the race's direction; a reversed race
    // counts nodes down.
    const bool ahead = frame.state.hub[hub::reverse] == 0 ? e > 0 : e < 0;
    if (!ahead || record.swerveTime <= t + record.swerveProgress) {
        // The yaw reached so far moves into the aim heading, so dropping swerveYaw to 0 causes no
        // jump when a swerve ends early.
        record.aimHeading = record.aimHeading + a;
        record.swerveYaw = 0.0f;
        record.swervePlanned = 0;
    } else {
        record.swerveYaw = a;
    }
    record.swerveProgress = record.swerveProgress + t;
    if (record.speed > particleConstantAt(frame.simData, constants::swerveSmokeSpeed)) {
        ParticleDraws draws{frame.state.hub[hub::particleWord],
                            particleConstantAt(frame.simData, constants::particleRandomScale)};
        // emitSmoke's parity test lets just one of the two rear wheels smoke on a given tick.
        if (record.wheels[2].onGround != 0) emitSmoke(frame, car, 2, false, draws);
        if (record.wheels[3].onGround != 0) emitSmoke(frame, car, 3, false, draws);
    }
}

} // namespace varnel::sim
