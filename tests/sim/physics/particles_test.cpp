/*
 * Checks wheel smoke, exhaust flames, particle ageing and the computer car's swerve against values
 * worked out by hand. Tests that need a race build their own ParticleRace, set the few words or
 * records that matter, run one step, then read the two particle rings and the car records back.
 * Where a step draws random numbers, a mirror generator started from the same seed repeats the
 * draws, so the order of draws is part of what is checked. Refused input is checked by the exact
 * fault text.
 */
#include "sim/physics/particles.hpp"
#include "sim/state/sim_fault.hpp"

#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace varnel::sim {
namespace {

// Turns the outcome into a string so one EXPECT_EQ covers both the throw and its message. A body
// that throws nothing yields "no fault", which then shows up in the failed comparison.
std::string faultText(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no fault";
}

// The game's generator, as the particle steps draw from it.
struct Lcg {
    std::uint32_t seed;
    float scale;
    // The product wraps modulo 2^32, which unsigned arithmetic guarantees. The new state is both
    // stored and returned, so the seed after n steps can be compared directly with the one the
    // particle code leaves.
    std::uint32_t step() { return seed = seed * 1103515245u + 12345u; }
    // Uses just the upper 16 bits of the state, 0 to 65535. With a scale of 65536 the result lies
    // in [0, 1).
    float draw() { return static_cast<float>(step() >> 16) / scale; }
};

// A race of two cars with particle constants of our own: car 1 a player car,
// car 2 a computer car; tint levels of 256 leave the table's tints as they are.
struct ParticleRace {
    // The frame is built from *state, *data and events, and members are initialised in declaration
    // order, so these three must stay declared above it.
    std::unique_ptr<SimData> data;
    std::unique_ptr<RaceState> state = makeRaceState();
    Events events;
    TickFrame frame;

    explicit ParticleRace(float timeStep = 1.0f / 60.0f)
        : data(testsupport::makeSimData({.nodes = 16, .timeStep = timeStep})),
          frame{*state, *data, events, data->course, nullptr} {
        set(constants::particleRandomScale, 65536.0f);
        set(constants::smokeSpread, 0.5f);
        set(constants::flameLife, 0.25f);
        set(constants::flameDrop, 0.125f);
        set(constants::particleMotion, 0.5f);      // car pull
        set(constants::particleMotion + 1, 0.75f); // kick base
        set(constants::particleMotion + 2, -1.0f); // floor height
        set(constants::particleMotion + 3, 0.5f);  // drag
        set(constants::smokeSpeed, 5.0f);
        set(constants::driftSmokeSpeed, 10.0f);
        set(constants::liftLevel, 0.2f);
        set(constants::swerveSmokeSpeed, 5.0f);
        // Three words per kind, four kinds: kind 1 is 40, 50, 60, kind 2 is 255, 128, 0 and kind 3
        // is 200, 200, 200. The tint checks below rely on these rows.
        const std::array<std::uint32_t, 12> tints{10, 20, 30, 40, 50, 60, 255, 128, 0, 200, 200, 200};
        for (std::size_t k = 0; k < 12; ++k) data->constants[constants::tintTable + k] = tints[k];
        // Cars are named by refs that start at 1, while the cars and bodies arrays start at 0,
        // hence the car - 1 here and the ref - 1 in car().
        for (std::uint32_t car = 1; car <= 2; ++car) {
            CarRecord& record = state->cars[car - 1];
            record.tintLevel = {256, 256, 256};
            record.travel = {0.0f, 0.0f, 2.0f, 0.0f};
            for (std::uint32_t w = 0; w < 4; ++w) {
                // The x of each wheel point equals the wheel's index, so a particle's x tells
                // which wheel emitted it. The probe lift of 0.5 is what the smoke test finds as
                // the particle's y.
                record.wheels[w].wheelPoint = {static_cast<float>(w), 0.0f, 1.0f, 1.0f};
                data->bodies[car - 1].suspension[w].probeLift = 0.5f;
            }
            data->bodies[car - 1].corners[1] = {1.0f, 0.0f, 2.0f, 1.0f};
        }
        data->bodies[0].computerDriven = 0;
        data->bodies[1].computerDriven = 1;
    }
    void set(std::size_t word, float value) { data->constants[word] = std::bit_cast<std::uint32_t>(value); }
    CarRecord& car(std::uint32_t ref) { return state->cars[ref - 1]; }
    // A record counts as in use while its life is above 0; freeing one sets its life to 0. Both
    // rings are counted, since smoke may land in either.
    std::size_t live() const {
        std::size_t count = 0;
        for (const ParticleRecord& p : state->particlesA) count += p.life > 0.0f ? 1 : 0;
        for (const ParticleRecord& p : state->particlesB) count += p.life > 0.0f ? 1 : 0;
        return count;
    }
    // Every wheel on the ground on surface 1, at `speed`.
    void rolling(std::uint32_t ref, float speed) {
        // Pass a speed above the smoke threshold of 5 set in the constructor to get smoke; exactly
        // 5 gives none.
        car(ref).speed = speed;
        for (WheelRecord& wheel : car(ref).wheels) {
            wheel.onGround = 1;
            wheel.surface = 1;
        }
    }
};

TEST(Particles, SmokeParticleFromTheWheelAgainstTheTravel) {
    ParticleRace race;
    race.rolling(1, 6.0f);
    race.state->hub[hub::particleWord] = 99;
    Lcg lcg{99, 65536.0f};
    runWheelSmoke(race.frame, 1); // tick word 0: wheels 0 and 2
    ASSERT_EQ(race.live(), 2u);
    // Two particles take nine draws each: one for life, three for velocity, four for the spin
    // rates and one for size. The lambda steps a copy, so lcg itself still stands at the first
    // draw for the checks below.
    EXPECT_EQ(race.state->hub[hub::particleWord], [&] {
        Lcg copy = lcg;
        for (int k = 0; k < 2 * 9; ++k) copy.step();
        return copy.seed;
    }());
    // The first particle, by the draws in their order.
    const float first = lcg.draw();
    // Life falls in [1, 3), weighted towards 1 by the square. It also picks the ring: below 2 the
    // record goes to particlesA, otherwise to particlesB.
    const float c = first * first * 2.0f + 1.0f;
    const ParticleRecord& p = c < 2.0f ? race.state->particlesA[0] : race.state->particlesB[0];
    EXPECT_EQ(p.life, c);
    EXPECT_EQ(p.lifeStart, c);
    EXPECT_EQ(p.position, (Vec4{0.0f, 0.5f, 1.0f, 1.0f}));
    const float vx = -0.0f;
    // The draws come in the order x, z, y. Each is taken in its own statement to keep that order;
    // swapping them would compare the wrong numbers.
    const float dx = lcg.draw();
    EXPECT_EQ(p.velocity[0], vx + (dx - 0.5f) * vx * 0.5f);
    const float dz = lcg.draw();
    EXPECT_EQ(p.velocity[2], -1.0f + (dz - 0.5f) * -1.0f * 0.5f);
    EXPECT_EQ(p.velocity[1], -0.0f - lcg.draw());
    // Tests the sign bit because -0.0f == 0.0f holds, so EXPECT_EQ could not tell the two apart.
    EXPECT_TRUE(std::signbit(p.velocity[3]));
    EXPECT_EQ(p.phase, 0);
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.tint, (std::array<std::uint8_t, 3>{40, 50, 60}));
    EXPECT_EQ(p.alpha, 0);
    // Spin rates come from the raw integer state, not from draw(): the low six bits of the upper
    // half, less 32, give -32 to 31.
    for (std::int16_t rate : p.spinRates) EXPECT_EQ(rate, static_cast<std::int16_t>(((lcg.step() >> 16) & 63u) - 32));
    EXPECT_EQ(p.size, lcg.draw() * 10.0f + 20.0f);
    EXPECT_EQ(p.car, 1u);
}

TEST(Particles, EvenWheelsSmokeOnEvenTicksAndOddWheelsOnOdd) {
    struct Case {
        const char* name;
        std::uint32_t tickWord;
        std::int32_t slideMode;
        float speed;
        std::uint32_t car;
        std::vector<float> wheelXs; // the listed wheels, by their points' x
    };
    const std::vector<Case> cases{
        {"even tick", 4, 0, 6.0f, 1, {0.0f, 2.0f}},
        {"odd tick", 7, 0, 6.0f, 1, {1.0f, 3.0f}},
        {"drifting player, even tick: wheel 2 twice", 2, 1, 12.0f, 1, {0.0f, 2.0f, 2.0f}},
        {"drifting player, odd tick: wheel 3 twice", 3, 1, 12.0f, 1, {1.0f, 3.0f, 3.0f}},
        {"a computer car never drift-smokes", 3, 1, 12.0f, 2, {1.0f, 3.0f}},
        {"too slow", 4, 0, 5.0f, 1, {}},
    };
    for (const Case& c : cases) {
        ParticleRace race;
        // The largest draw is then 65535 / 2^32, under 2^-16, so each life rounds to 1 and the
        // particles fill particlesA in emission order. That is what lets the loop below index them
        // by k.
        race.set(constants::particleRandomScale, 4294967296.0f); // every draw near 0: ring 0
        race.rolling(c.car, c.speed);
        race.car(c.car).slideMode = c.slideMode;
        race.state->hub[hub::tickWord] = c.tickWord;
        runWheelSmoke(race.frame, c.car);
        ASSERT_EQ(race.live(), c.wheelXs.size()) << c.name;
        for (std::size_t k = 0; k < c.wheelXs.size(); ++k)
            EXPECT_EQ(race.state->particlesA[k].position[0], c.wheelXs[k]) << c.name << " particle " << k;
    }
    // A wheel off the ground or on another surface does not smoke.
    ParticleRace race;
    // At tick word 0 wheels 0 and 2 are due. One is lifted and the other put on surface 2, while
    // wheels 1 and 3 could smoke but are not due, so the count must be 0.
    race.rolling(1, 6.0f);
    race.car(1).wheels[0].onGround = 0;
    race.car(1).wheels[2].surface = 2;
    runWheelSmoke(race.frame, 1);
    EXPECT_EQ(race.live(), 0u);
}

TEST(Particles, TheFiveHundredAndThirteenthOverwritesTheFirst) {
    ParticleRace race;
    race.set(constants::particleRandomScale, 4294967296.0f);
    for (int k = 0; k < 512; ++k) {
        ParticleDraws draws{race.state->hub[hub::particleWord], 4294967296.0f};
        emitSmoke(race.frame, 1, 0, false, draws);
    }
    // The cursor is the next slot to write. After slot 511 it wraps to 0, so the next emission
    // replaces the oldest record.
    EXPECT_EQ(race.state->particleCursors[0], 0u);
    EXPECT_EQ(race.state->particlesA[511].car, 1u);
    ParticleDraws draws{race.state->hub[hub::particleWord], 4294967296.0f};
    emitSmoke(race.frame, 2, 0, true, draws);
    EXPECT_EQ(race.state->particlesA[0].car, 2u);
    EXPECT_EQ(race.state->particlesA[0].kind, 3); // the flag's tint
    EXPECT_EQ(race.state->particlesA[1].car, 1u);
    EXPECT_EQ(race.state->particleCursors[0], 1u);

    // 512 is one past the last slot. A stored cursor of that value is refused with a fault instead
    // of being wrapped.
    race.state->particleCursors[0] = 512;
    EXPECT_EQ(faultText([&] { emitSmoke(race.frame, 1, 0, false, draws); }),
              "the particle pool: a ring cursor outside its ring");
}

TEST(Particles, ALiftAfterTwoSecondsOfPressingFiresTheFlames) {
    struct Case {
        const char* name;
        int heldTicks;    // ticks with the pedal down before the lift
        float startTimer; // the dump timer before those ticks
        bool fires;
    };
    const std::vector<Case> cases{
        {"a lift after 2.0 s", 0, 2.0f, true},
        {"a lift after 1.9 s", 0, 1.9f, false},
        {"held 130 ticks (the timer stops at 2)", 130, 0.0f, true},
        {"held 114 ticks (1.9 s)", 114, 0.0f, false},
    };
    for (const Case& c : cases) {
        ParticleRace race;
        // A class row is five words, chosen by car kind. Its leading words hold signed point
        // numbers counted from 1: 3 reads the point at offset 4 * 2, and -5 reads point 5 with its
        // x negated, hence the -0.75 below.
        const std::size_t classRow = constants::exhaustClasses + 5 * 1; // car 2 is of kind 1
        race.data->constants[classRow] = 3;
        race.data->constants[classRow + 1] = static_cast<std::uint32_t>(-5);
        race.set(classRow + 4, 0.5f);                      // flame time
        race.set(constants::exhaustPoints + 4 * 2, 0.25f); // point 3's x
        race.set(constants::exhaustPoints + 4 * 4, 0.75f); // point 5's x
        CarRecord& car = race.car(2);
        car.dumpTimer = c.startTimer;
        car.dumpMark = 1;
        car.acceleratorOutput = 1.0f;
        // With the pedal down the timer gains 1/60 a tick: 114 ticks reach 1.9, and 130 would pass
        // 2 but are capped there.
        for (int tick = 0; tick < c.heldTicks; ++tick) runDumpTimer(race.frame, 2);
        EXPECT_EQ(race.live(), 0u) << c.name;
        car.acceleratorOutput = 0.0f;
        runDumpTimer(race.frame, 2);
        // The level is 255 - 76 = 179. The timer is set to minus the flame time of 0.5 and still
        // gains its 1/60 in the same tick. Two points with five flames each make the ten
        // particles.
        if (c.fires) {
            // k = truncate((0.5 - 0.2) x 2 x 127) = 76.
            EXPECT_EQ(car.dumpLevel, 179) << c.name;
            EXPECT_EQ(car.dumpTimer, -0.5f + 1.0f / 60.0f) << c.name;
            ASSERT_EQ(race.live(), 10u) << c.name;
            for (std::size_t k = 0; k < 10; ++k) {
                const ParticleRecord& p = race.state->particlesA[k];
                EXPECT_EQ(p.position[0], k < 5 ? 0.25f : -0.75f) << c.name << k;
                EXPECT_EQ(p.phase, 2);
                EXPECT_EQ(p.kind, 2);
                EXPECT_EQ(p.size, 8.0f);
                EXPECT_EQ(p.velocity[3], 1.0f);
                EXPECT_GE(p.life, 0.25f);
                EXPECT_LT(p.life, 0.5f);
                EXPECT_EQ(p.tint, (std::array<std::uint8_t, 3>{255, 128, 0}));
            }
        } else {
            EXPECT_EQ(car.dumpLevel, 0) << c.name;
            EXPECT_EQ(race.live(), 0u) << c.name;
            EXPECT_GT(car.dumpTimer, 1.8f) << c.name;
        }
    }
}

TEST(Particles, TheDumpTimerCountsBackUpAndFlamesOnlyWhileTheCarIsMarked) {
    // Quarter-second steps keep the timer exact in binary: 2.0 fires, goes to -0.5 and ends the
    // tick at -0.25, the next tick ends at 0, and the third finds it no longer below 0 and emits
    // nothing.
    ParticleRace race(0.25f);
    const std::size_t classRow = constants::exhaustClasses + 5 * 1;
    race.data->constants[classRow + 2] = 1;
    race.set(classRow + 4, 0.5f);
    CarRecord& car = race.car(2);
    car.dumpTimer = 2.0f;
    runDumpTimer(race.frame, 2); // fires, unmarked: no flames
    EXPECT_EQ(car.dumpTimer, -0.25f);
    EXPECT_EQ(race.live(), 0u);
    car.dumpMark = 1;
    runDumpTimer(race.frame, 2); // still below 0 before the step: flames
    EXPECT_EQ(car.dumpTimer, 0.0f);
    EXPECT_EQ(car.dumpLevel, 0);
    EXPECT_EQ(race.live(), 5u);
    runDumpTimer(race.frame, 2);
    EXPECT_EQ(race.live(), 5u);

    race.data->constants[classRow + 2] = 19;
    // The timer has to be below 0 and the car still marked, or the exhaust points would not be
    // looked up and the bad number 19 would go unnoticed.
    car.dumpTimer = -0.1f;
    EXPECT_EQ(faultText([&] { runDumpTimer(race.frame, 2); }), "an exhaust point outside the table");
    race.data->bodies[1].carKind = 18;
    EXPECT_EQ(faultText([&] { runDumpTimer(race.frame, 2); }), "dumpTimer: a class outside the table");
}

TEST(Particles, SpinTurnsByTheRateScaledByAlpha) {
    struct Case {
        std::uint8_t alpha;
        std::int16_t angle;
        std::int16_t rate;
        std::int16_t after;
    };
    // Angles wrap within 512. A rate of 31 turns by 7 at alpha 0 and by 38 at alpha 255: 500 + 38
    // - 512 = 26. Fractions drop towards zero, so -32 at alpha 255 turns by -39: 10 - 39 + 512 =
    // 483.
    const std::vector<Case> cases{
        {0, 500, 31, 507},
        {255, 500, 31, 26},
        {0, 3, -32, 507}, // 3 - 8 + 512
        {255, 10, -32, 483},
    };
    for (const Case& c : cases) {
        ParticleRace race;
        ParticleRecord& p = race.state->particlesA[7];
        p.life = 1.0f;
        p.lifeStart = 1.0f;
        p.phase = 2;
        p.kind = 2;
        p.car = 1;
        // The spin uses the alpha stored before the call; the cases differ in it while life and
        // phase stay the same.
        p.alpha = c.alpha;
        p.spinAngles[0] = c.angle;
        p.spinRates[0] = c.rate;
        std::uint32_t seed = 0;
        ageParticles(*race.state, *race.data, seed);
        EXPECT_EQ(p.spinAngles[0], c.after) << int(c.alpha) << " " << c.angle << " " << c.rate;
    }
}

TEST(Particles, AgeingFreesFadedSmokeAndSpentRecords) {
    struct Case {
        const char* name;
        std::int16_t kind;
        float life;
        float phaseLife;
        float lifeAfter;
        std::uint8_t alphaAfter;
    };
    // Time step 0.25, phase 3: alpha = life / phaseLife x 88.
    const std::vector<Case> cases{
        {"kind 1 at alpha 11 is freed", 1, 1.25f, 8.0f, 0.0f, 11},
        {"kind 1 at alpha 12 lives", 1, 1.25f, 7.0f, 1.0f, 12},
        {"kind 0 at alpha 11 is freed", 0, 1.25f, 8.0f, 0.0f, 11},
        {"kind 3 keeps a quarter of its alpha", 3, 1.25f, 1.0f, 1.0f, 22},
        {"a spent life is freed at 0", 1, 0.25f, 1.0f, 0.0f, 0},
    };
    // Life drops by 0.25 first, so 1.25 becomes 1: 1 / 8 x 88 = 11 is freed, 1 / 7 x 88 = 12.57
    // truncates to 12 and lives. Alpha is written even for a record freed by fading.
    for (const Case& c : cases) {
        ParticleRace race(0.25f);
        ParticleRecord& p = race.state->particlesB[3];
        p.life = c.life;
        p.phaseLife = c.phaseLife;
        p.phase = 3;
        p.kind = c.kind;
        p.car = 1;
        p.velocity = {4.0f, 0.0f, 0.0f, 0.0f};
        std::uint32_t seed = 0;
        ageParticles(*race.state, *race.data, seed);
        EXPECT_EQ(p.life, c.lifeAfter) << c.name;
        EXPECT_EQ(p.alpha, c.alphaAfter) << c.name;
        if (c.lifeAfter > 0.0f) {
            EXPECT_EQ(p.position[0], 0.5f) << c.name; // drag 0.5, then a quarter second
        }
    }
}

TEST(Particles, SmokeLeavesTheCarsBoxThenGoesFreeInTheWorld) {
    ParticleRace race(0.25f);
    CarRecord& car = race.car(1);
    // No rotation, with the translation in words 12 to 14, so going from car to world space adds
    // 100 to x and 200 to z.
    car.orientation = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, 200, 1};
    ParticleRecord& p = race.state->particlesA[0];
    p.life = 2.0f;
    p.lifeStart = 2.0f;
    p.phase = 0;
    p.kind = 1;
    p.car = 1;
    p.position = {0.5f, 0.0f, 1.9f, 1.0f};
    p.velocity = {0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t seed = 5;
    // Phase 0: pulled along the travel (0.5 x 2 = 1 in z), still in the box.
    ageParticles(*race.state, *race.data, seed);
    EXPECT_EQ(p.phase, 0);
    EXPECT_EQ(seed, 5u);
    EXPECT_EQ(p.alpha, 48);
    EXPECT_EQ(p.phaseLife, 1.75f);
    EXPECT_EQ(p.tint, (std::array<std::uint8_t, 3>{40, 50, 60}));
    // The move ends at z = 2.15, already past the box's 2, yet the phase is still 0: the box is
    // tested against the position before the move, so the change shows on the next call.
    EXPECT_EQ(p.position[2], 1.9f + 0.25f * 1.0f);
    // Out of the box (z beyond 2): phase 1 and four draws.
    ageParticles(*race.state, *race.data, seed);
    EXPECT_EQ(p.phase, 1);
    Lcg lcg{5, 65536.0f};
    for (int k = 0; k < 4; ++k) lcg.step();
    EXPECT_EQ(seed, lcg.seed);
    // Beyond the box by more than half a unit: phase 3, in the world.
    p.position = {0.0f, 0.0f, 2.6f, 1.0f};
    // Position and velocity are set by hand so the phase 3 results do not depend on what phase 1
    // did to them. The excess is 2.6 - 2 = 0.6, more than the half unit needed.
    p.velocity = {0.0f, 0.0f, 0.0f, 0.0f};
    ageParticles(*race.state, *race.data, seed);
    EXPECT_EQ(p.phase, 3);
    EXPECT_EQ(p.alpha, 88);
    EXPECT_EQ(p.position[0], 100.0f);
    // lcg has already taken the four phase 1 draws, so this is the fifth from seed 5. It gives a y
    // speed between -2 and 0.
    const float vy = -2.0f * lcg.draw();
    EXPECT_EQ(p.velocity[2], 2.0f);
    EXPECT_EQ(p.velocity[1], vy);
    EXPECT_EQ(p.position[2], (2.6f + 200.0f) + 0.25f * 2.0f);
}

TEST(Particles, AgeingRefusesABadKindOrCar) {
    ParticleRace race;
    ParticleRecord& p = race.state->particlesA[4];
    p.life = 1.0f;
    p.phase = 0;
    p.kind = 4;
    p.car = 1;
    std::uint32_t seed = 0;
    EXPECT_EQ(faultText([&] { ageParticles(*race.state, *race.data, seed); }),
              "the particle ageing: a kind outside the tint table");
    // The kind is still 4 here, so getting the car's fault shows that the car is resolved before
    // the kind is checked.
    p.car = 15;
    EXPECT_EQ(faultText([&] { ageParticles(*race.state, *race.data, seed); }), "a ref: names no car of the pool");
    // A free record is never looked at.
    p.life = 0.0f;
    EXPECT_NO_THROW(ageParticles(*race.state, *race.data, seed));
}

TEST(Particles, TheSwerveRunsItsEnvelopeAndEndsPastItsTimeOrBehindItsNode) {
    struct Case {
        const char* name;
        std::int32_t node;
        std::uint32_t reverse;
        float progress;
        bool ends;
        float amount; // the envelope's value
    };
    // Swerve time 1.0 (h = 0.5), amount 0.4, planned at node 14 of 16.
    const std::vector<Case> cases{
        {"rising", 15, 0, 0.25f, false, 0.2f},
        {"falling", 15, 0, 0.75f, false, 0.2f},
        {"across the ring's end", 1, 0, 0.5f, false, 0.4f},
        {"at the swerve node", 14, 0, 0.25f, true, 0.2f},
        {"behind it", 13, 0, 0.25f, true, 0.2f},
        {"reversed race, behind in ring order is ahead", 13, 1, 0.25f, false, 0.2f},
        {"the last tick", 15, 0, 0.99f, true, 0.4f - ((0.99f - 0.5f) / 0.5f) * 0.4f},
    };
    // The envelope is a triangle: 0.25 / 0.5 x 0.4 = 0.2 going up, the full 0.4 at h, and back
    // down after it. It is read at the progress before the step, while the end is judged after it:
    // 0.99 + 1/60 passes 1.0.
    for (const Case& c : cases) {
        ParticleRace race;
        race.state->hub[hub::reverse] = c.reverse;
        CarRecord& car = race.car(2);
        car.swervePlanned = 1;
        car.swerveNode = 14;
        car.node = c.node;
        car.swerveTime = 1.0f;
        car.swerveAmount = 0.4f;
        car.swerveProgress = c.progress;
        car.aimHeading = 1.0f;
        runSwerve(race.frame, 2);
        EXPECT_EQ(car.swerveProgress, c.progress + 1.0f / 60.0f) << c.name;
        // On ending, the current yaw is added to the aim heading and then cleared, so their sum
        // does not jump. Until then the aim heading stays untouched.
        if (c.ends) {
            EXPECT_EQ(car.swervePlanned, 0) << c.name;
            EXPECT_EQ(car.swerveYaw, 0.0f) << c.name;
            EXPECT_FLOAT_EQ(car.aimHeading, 1.0f + c.amount) << c.name;
        } else {
            EXPECT_EQ(car.swervePlanned, 1) << c.name;
            EXPECT_FLOAT_EQ(car.swerveYaw, c.amount) << c.name;
            EXPECT_EQ(car.aimHeading, 1.0f) << c.name;
        }
    }
    // While fast, the swerve smokes the rear wheels on the ground.
    ParticleRace race;
    race.rolling(2, 6.0f);
    // With wheel 3 lifted, wheel 2 is the one rear wheel left to smoke, hence a single particle.
    race.car(2).wheels[3].onGround = 0;
    race.car(2).swervePlanned = 1;
    race.car(2).swerveTime = 1.0f;
    race.car(2).node = 3;
    runSwerve(race.frame, 2);
    EXPECT_EQ(race.live(), 1u);
    // Unplanned: nothing at all.
    ParticleRace idle;
    // The car is fast enough to smoke, so the missing plan is what holds back both the particles
    // and the progress.
    idle.rolling(2, 6.0f);
    runSwerve(idle.frame, 2);
    EXPECT_EQ(idle.live(), 0u);
    EXPECT_EQ(idle.car(2).swerveProgress, 0.0f);
}

} // namespace
} // namespace varnel::sim
