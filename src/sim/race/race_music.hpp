#pragma once
// The race's calls into the sound driver: the music step of a race tick
// (the volume ramps at the countdown and the finish, the streamed music's
// start and stop), the pause's music, the replay's sound start, and the
// voice call through which the race's beeps start.

#include "sim/events/events.hpp"
#include "sim/sound_driver/sound_driver.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/tick_input.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

struct SimData;

// The music flags of one tick, set by the race rules.
struct MusicFlags {
    bool countdown = false;  // the ramps rise to the options' levels
    bool playStream = false; // the prepared stream may play
    bool raceStart = false;  // the race's track starts
    bool finishFade = false; // the music and effects fade
    bool finishFadeAll = false;
    bool finishStop = false;
};

// A single voice of the race. `level` is the voice's pan word and `rate`
// its level, as the driver's voice record keeps them.
struct VoiceRequest {
    std::int32_t group = 0;  // 0 to 1,386
    std::int32_t pitch = -1; // -1 the group's own
    std::uint16_t rate = 0;
    std::int16_t level = 0;
    std::uint8_t flag = 0;
    std::int32_t voice = 0; // 0 to 47
    std::int32_t ramp = 0;  // 0 to 15
};

// The level a ramp takes from the options: ramps 0 to 3 from the volume
// table at their setting, ramp 4 the full level.
std::uint16_t optionsLevel(const SoundTables& tables, std::int32_t ramp);

// Starts a voice through the driver; a voice on a paused ramp starts
// silent. Indexes outside the state are refused.
void soundVoiceCall(SoundDriver& driver, const VoiceRequest& request, std::int32_t handle, std::uint32_t* random);

// Stops the music pair (a stop command when it was playing); the stream
// slot empties.
void stopRaceStream(SoundDriver& driver, Events& events);
// Stops the pair and starts stream `id` (1 and up), playing at once unless
// `waits`.
void startRaceStream(SoundDriver& driver, std::int32_t id, bool waits, Events& events);

// Ramp `ramp` fades to 0 over `steps` steps.
void fadeRaceRamp(RampRecord& ramp, std::int32_t steps);

// The music step of a race tick; nothing without sound tables.
void raceMusicStep(RaceState& state, const SimData& simData, const MusicFlags& flags, Events& events);
// The pause menu's music: choice 4 while the pause shows, 1 on resume.
void pauseMusic(RaceState& state, const SimData& simData, Events& events, const PauseInput& pause);
// The replay's sound: the ramps back at the options' levels and its stream.
void replaySoundStart(RaceState& state, const SimData& simData, std::uint8_t option, Events& events);

} // namespace varnel::sim
