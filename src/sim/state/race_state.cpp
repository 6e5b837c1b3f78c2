#include "sim/state/race_state.hpp"

#include "core/hash.hpp"

#include <memory>

namespace varnel::sim {

std::unique_ptr<RaceState> makeRaceState() {
    // Value-initialised: every byte zero, the sound driver's state included.
    return std::make_unique<RaceState>();
}

std::uint64_t raceStateHash(const RaceState& state) {
    return core::fnv1a64(&state, sizeof(RaceState), core::kFnv1a64Basis);
}

} // namespace varnel::sim
