/*
 * Turns moments of the race into work for the sound driver: volume ramps move, and a streamed
 * track starts, stops or waits. The calls that take the race state build a SoundDriver over the
 * sound record inside it, so ramps, stream slots and the fading mark carry over from call to call.
 * raceMusicStep prepares a track in one step and lets it play in a later one, while pauseMusic and
 * replaySoundStart work from the same track word.
 */
#include "sim/race/race_music.hpp"

#include "sim/events/fault.hpp"
#include "sim/state/race_records.hpp"

namespace varnel::sim {

namespace {

// Hub words of the music.
inline constexpr std::size_t kSoundReplayWord = 39; // the replay follows the race's own music
// finishCall in race_rules.cpp reads this same hub word as player 0's place, so a change to its
// values reaches both.
inline constexpr std::size_t kPlayerReplay = 594;   // the replay of the two-player race
inline constexpr std::size_t kTrack = 647;          // the race's track, -1 none
inline constexpr std::size_t kPauseMusic = 648;     // 0, 1 paused after the start, 2 before it

// The step is truncated and need not land on the target: from 0 to 1000 in 16 steps it is 62,
// which adds up to 992. `steps` must not be 0, and for a full-range move not 1 either, as the
// difference would not fit the 16-bit step.
void moveRamp(RampRecord& ramp, std::uint16_t level, std::int32_t steps) {
    ramp.moving = 1;
    ramp.target = level;
    ramp.ticksLeft = static_cast<std::int16_t>(steps);
    ramp.step = static_cast<std::int16_t>((static_cast<std::int32_t>(level) - ramp.level) / steps);
}

void fadeRamp(RampRecord& ramp, std::int32_t steps) {
    ramp.moving = 1;
    ramp.target = 0;
    ramp.ticksLeft = static_cast<std::int16_t>(steps);
    // Divides before negating, so the step rounds toward 0: a level of 1000 over 51 steps gives
    // -19.
    ramp.step = static_cast<std::int16_t>(-static_cast<std::int32_t>(ramp.level / static_cast<std::uint32_t>(steps)));
}

// The race's track: stream track + 6 on two channels.
void startTrack(SoundDriver& driver, std::int32_t track, bool waits, Events& events) {
    stopRaceStream(driver, events);
    driver.startMusicStream(track + 6, waits, events);
}

} // namespace

std::uint16_t optionsLevel(const SoundTables& tables, std::int32_t ramp) {
    if (ramp == 4) return 0xFFFF;
    if (ramp < 0 || ramp > 4) throw SimFault("sound: the level of a ramp the game does not set");
    // The setting picks a level from the ramp's own row, so a value above 15 is refused before it
    // serves as an index.
    const std::uint8_t setting = tables.volumeSteps[static_cast<std::size_t>(ramp)];
    if (setting > 15) throw SimFault("sound: a volume setting beyond the table");
    return tables.rampLevels[static_cast<std::size_t>(ramp)][setting];
}

void soundVoiceCall(SoundDriver& driver, const VoiceRequest& request, std::int32_t handle, std::uint32_t* random) {
    if (request.voice < 0 || request.voice >= kSoundVoices) soundOutsideState("a voice");
    if (request.group < 0 || request.group >= kSoundGroups) soundOutsideState("a group");
    if (request.ramp < 0 || request.ramp >= kSoundRamps) soundOutsideState("a ramp");
    const VoiceStart start{request.group, request.pitch, static_cast<std::int16_t>(request.rate),
                           request.level, request.flag,  request.voice,
                           request.ramp};
    driver.startVoice(start, handle, random);
    // A voice started while its ramp is paused starts silent.
    if (driver.ramp(request.ramp).pause != 0) {
        driver.voice(request.voice).currentLevel = 0;
        driver.updateVoiceLevel(request.voice);
    }
}

void stopRaceStream(SoundDriver& driver, Events& events) {
    SoundDriverState& state = driver.state();
    // The stop command goes out only when the channel's stop answers true, but the stream id is
    // cleared either way.
    if (StreamChannel{state}.stop(state.stoppedMark)) pushSoundCommand(events, StopMusic{});
    state.streams.musicStream = -1;
}

void startRaceStream(SoundDriver& driver, std::int32_t id, bool waits, Events& events) {
    stopRaceStream(driver, events);
    driver.startMusicStream(id, waits, events);
}

void fadeRaceRamp(RampRecord& ramp, std::int32_t steps) { fadeRamp(ramp, steps); }

void raceMusicStep(RaceState& state, const SimData& simData, const MusicFlags& flags, Events& events) {
    const SoundTables& tables = simData.sound;
    if (tables.present == 0) return;
    SoundDriver driver(state.soundDriver, tables);
    SoundDriverState& sound = state.soundDriver;
    if (flags.countdown) {
        for (std::int32_t r : {3, 2, 0, 1}) {
            if (r == 2) sound.musicFading = 0;
            moveRamp(driver.ramp(r), optionsLevel(tables, r), 16);
        }
    }
    // Nothing happens until a stream is set and both its slots are open, so the flag may stay up
    // from tick to tick. It is tested before raceStart, so a track started in this call waits for
    // a later one.
    if (flags.playStream) {
        SoundStreams& streams = sound.streams;
        if (streams.musicStream != -1 && streams.slots[0].open != 0 && streams.slots[1].open != 0) {
            streams.slots[0].continues = 1;
            streams.slots[1].continues = 1;
            pushSoundCommand(events, StartMusic{});
        }
    }
    if (flags.raceStart) {
        const auto track = static_cast<std::int32_t>(state.hub[kTrack]);
        if (track >= 0)
            startTrack(driver, track, true, events);
        else
            stopRaceStream(driver, events);
    }
    if (flags.finishFade) {
        sound.musicFading = 1;
        fadeRamp(driver.ramp(2), 51);
        fadeRamp(driver.ramp(1), 51);
    }
    if (flags.finishFadeAll) fadeRamp(driver.ramp(0), 51);
    if (flags.finishStop) stopRaceStream(driver, events);
}

void pauseMusic(RaceState& state, const SimData& simData, Events& events, const PauseInput& pause) {
    const SoundTables& tables = simData.sound;
    SoundDriver driver(state.soundDriver, tables);
    std::uint32_t& pauseWord = state.hub[kPauseMusic];
    if (pause.choice() == 4) {
        if (pauseWord != 0) return;
        // A nonzero word makes further calls with choice 4 return, so the stop is not repeated. In
        // phase 0 or 1 the word becomes 2 and the stream is left alone; from phase 2 on it becomes
        // 1, and resuming starts the track again.
        pauseWord = static_cast<std::int32_t>(state.hub[hub::phase]) < 2 ? 2 : 1;
        if (pauseWord == 1 && tables.present != 0) stopRaceStream(driver, events);
    } else if (pause.choice() == 1) {
        if (pauseWord == 0) return;
        // Stored even when nothing starts here: after a pause before the start, raceMusicStep
        // reads the chosen track on raceStart.
        if (pause.hasValue()) state.hub[kTrack] = static_cast<std::uint32_t>(pause.value());
        const auto track = static_cast<std::int32_t>(state.hub[kTrack]);
        if (pauseWord == 1 && track >= 0 && tables.present != 0) startTrack(driver, track, false, events);
    }
}

void replaySoundStart(RaceState& state, const SimData& simData, std::uint8_t option, Events& events) {
    const SoundTables& tables = simData.sound;
    if (tables.present == 0) return;
    SoundDriver driver(state.soundDriver, tables);
    // Leftover moves end and the levels jump to the options first, so the moves set below find
    // level and target equal and get a step of 0.
    for (std::int32_t r : {0, 1, 2}) driver.ramp(r).moving = 0;
    for (std::int32_t r : {0, 3, 1, 2, 4}) driver.ramp(r).level = optionsLevel(tables, r);
    const bool ownMusic = state.hub[kSoundReplayWord] != 0;
    if (ownMusic) {
        state.soundDriver.musicFading = 0;
        moveRamp(driver.ramp(2), optionsLevel(tables, 2), 31);
    }
    moveRamp(driver.ramp(1), optionsLevel(tables, 1), 31);
    moveRamp(driver.ramp(0), optionsLevel(tables, 0), 31);
    const auto track = static_cast<std::int32_t>(state.hub[kTrack]);
    // Stays -1, and no stream starts, when the replay has no music of its own and the option is 0.
    // A track of 2 gives stream 8.
    std::int32_t id = -1;
    if (ownMusic)
        id = state.hub[kPlayerReplay] != 0 ? track + 6 : 20;
    else if (option != 0)
        id = track + 6;
    if (id != -1) driver.startMusicStream(id, true, events);
}

} // namespace varnel::sim
