#pragma once
// Smoke and flame particles: the two rings of particle records, the wheel
// smoke and exhaust flames that fill them, their ageing once a tick, and the
// computer cars' swerve step, which smokes the rear wheels while it lasts.

#include "sim/race/race_tick.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"

#include <cstdint>

namespace varnel::sim {

inline constexpr std::uint32_t kSmokeRingSize = 512;
inline constexpr std::uint32_t kSecondRingSize = 384;

// Draws of the particles: the game's generator, (s >> 16) / `scale`.
struct ParticleDraws {
    std::uint32_t& seed;
    float scale;
    float next();
};

// Ages, tints and moves every live particle of both rings.
void ageParticles(RaceState& state, const SimData& simData, std::uint32_t& seed);

// The per-car steps of both step lists, and the computer cars' swerve step.
void runWheelSmoke(TickFrame& frame, std::uint32_t car);
void runDumpTimer(TickFrame& frame, std::uint32_t car);
void runSwerve(TickFrame& frame, std::uint32_t car);

// One smoke particle from wheel `wheel` (nothing on a tick of the other
// parity); `flag` makes it the third tint.
void emitSmoke(TickFrame& frame, std::uint32_t car, std::uint32_t wheel, bool flag, ParticleDraws& draws);
// The flames of a dump from every exhaust slot of the car's class.
void emitFlames(TickFrame& frame, std::uint32_t car, ParticleDraws& draws);
// Four spin rates, -32 to 31.
void drawSpinRates(ParticleRecord& particle, std::uint32_t& seed);

} // namespace varnel::sim
