// The sound records are plain; this unit checks that both headers stand alone.
#include "sim/sound/sound_driver_state.hpp"
#include "sim/sound/sound_tables.hpp"
