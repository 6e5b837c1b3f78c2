#pragma once
// The view's short-lived effects: the race state's live particles in world
// units scaled by 16 (those attached to a car carried into the world through
// the car's matrix), and the live entries of the view record's
// recent-effects ring with their ages.

#include "sim/facts/frame_facts.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/view_records.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

using ParticleList = std::array<ParticleFacts, kFactsParticles>;
using RingList = std::array<RingFacts, kFactsRing>;

// Lists every live particle of both pools in order into `list` (cleared
// first); returns the count, 0 to 896.
std::uint16_t collectParticles(const RaceState& state, ParticleList& list);

// Appends the particle's entry to `list` at `count` when it is live and in
// front of the w = 0 plane; `count` grows by one then.
void particleFacts(const ParticleRecord& particle, const RaceState& state, ParticleList& list, std::uint16_t& count);

// Lists the ring's live entries from its head into `list` (cleared first);
// returns the count, 0 to 8.
std::uint8_t collectRing(const EventRing& ring, RingList& list);

} // namespace varnel::sim
