/*
 * Puts a CinematicState back to its default member values by assignment.
 */
#include "ui/character/cinematic_state.hpp"

namespace varnel::ui {

void initCinematicState(CinematicState& state) { state = CinematicState{}; }

} // namespace varnel::ui
