#include "sim/race_sound.hpp"

#include "sim/driver/sound_driver.hpp"

namespace varnel::sim {

void streamProgressTick(RaceState& state, const SimData& simData, const TickInput& input, Events& events) {
    if (simData.sound.present == 0) return;
    SoundDriver(state.soundDriver, simData.sound).streamProgress(input.streamProgress, events);
}

void soundFlush(RaceState& state, const SimData& simData, const TickInput& input, Events& events) {
    if (simData.sound.present == 0) return;
    SoundDriver(state.soundDriver, simData.sound).flush(input.voiceStates, events);
}

} // namespace varnel::sim
