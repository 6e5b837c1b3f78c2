/*
 * Refuses a retire with a fixed message, since the run's only race cannot be replaced.
 */
#include "host/race/single_race.hpp"

namespace varnel::host {

core::Outcome<core::Done> SingleRace::retire() {
    return core::Outcome<core::Done>::failure(
        "this run has one race and cannot load another: a retire needs the player's races");
}

} // namespace varnel::host
