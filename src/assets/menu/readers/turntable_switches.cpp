/*
 * Turns parsed turntable paths into frame counts and lighting levels. The counts are gathered by
 * reading each of the release's path entries in turn. The lighting is a simulation from frame 1
 * with no state kept between calls, so asking for frame N replays all N frames.
 * turntableSwitchColours runs that replay and packs its levels into colour words.
 */
#include "assets/menu/readers/turntable_switches.hpp"

#include "assets/game/game_files.hpp"

#include <algorithm>

namespace varnel::assets {
namespace {

std::uint32_t greyWord(std::int32_t level) {
    // The low byte is repeated in the three colour bytes under alpha 0x80: level 48 gives
    // 0x80303030. Levels arrive already clamped to 0 to 255, so the mask loses nothing.
    const auto v = static_cast<std::uint32_t>(level) & 0xFF;
    return v | v << 8 | v << 16 | 0x80u << 24;
}

} // namespace

core::Outcome<std::uint32_t> turntableFrameCount(const GameFiles& game, std::uint32_t entry, bool withSwitchTrack) {
    auto path = readTurntableShots(game, entry, withSwitchTrack);
    if (!path.ok) return core::Outcome<std::uint32_t>::passOn(path);
    return withSwitchTrack ? path.value.frameCount() : path.value.shotFrameCount();
}

core::Outcome<TurntableCounts> loadTurntableCounts(const GameFiles& game) {
    using Result = core::Outcome<TurntableCounts>;
    const ReleaseRow& row = *game.release;
    TurntableCounts counts;
    // Paths occupy consecutive archive entries, so position k in each vector is the entry at first
    // + k.
    for (std::uint32_t k = 0; k < row.turntableCarPathCount; ++k) {
        auto frames = turntableFrameCount(game, row.turntableCarPathFirst + k, true);
        if (!frames.ok) return Result::passOn(frames);
        counts.carPathFrames.push_back(frames.value);
    }
    for (std::uint32_t k = 0; k < row.turntableEnginePathCount; ++k) {
        auto frames = turntableFrameCount(game, row.turntableEnginePathFirst + k, false);
        if (!frames.ok) return Result::passOn(frames);
        counts.enginePathFrames.push_back(frames.value);
    }
    return counts;
}

TurntableSwitchState stepTurntableSwitches(const TurntablePath& path, std::int32_t frames, float span) {
    std::uint8_t a = path.initialSwitches[0];
    std::uint8_t b = path.initialSwitches[1];
    std::uint8_t e = path.initialSwitches[2];
    TurntableSwitchState s;
    // The starting state is already settled, as if the initial switches had been set long ago;
    // with frames below 1 it is returned unchanged.
    s.timer = a == 2 ? span : 0.0f;
    s.timedLevel = a == 2 ? 255 : 0;
    s.firstLevel = a == 1 || a == 2 ? 255 : 0;
    if (b != 0) {
        s.mixedLevel = s.secondLevel = 255;
    } else {
        s.secondLevel = 0;
        s.mixedLevel = a != 0 ? 48 : 0;
    }
    s.thirdLevel = e != 0 ? 255 : 0;
    // A sixteenth of the span per frame, so a full timer run takes about 16 frames, while a level
    // crosses 0 to 255 in 8.
    const float step = span * 0.0625f;
    for (std::int32_t i = 1; i <= frames; ++i) {
        const float t0 = s.timer;
        // The whole list is scanned each frame, so events need no sorting. If two events set one
        // switch in the same frame, the later in the list wins.
        for (const TurntableSwitchEvent& ev : path.events) {
            if (ev.frame != i) continue;
            if (ev.switchIndex == 0) a = ev.value;
            if (ev.switchIndex == 1) b = ev.value;
            if (ev.switchIndex == 2) e = ev.value;
        }
        if (a == 0 || a == 1) {
            // Switching off undoes the two stages in reverse: the level falls to 0 first, and only
            // on a later frame does the timer start back.
            if (s.timedLevel == 0) s.timer -= step;
            s.firstLevel += a == 1 ? 32 : -32;
            if (s.timedLevel != 0) s.timedLevel -= 32;
        } else if (a == 2) {
            // Switching to 2 runs the timer first and raises the level once the timer began the
            // frame at the span. With span 16 and everything at 0, frames 1 to 16 fill the timer
            // and frames 17 to 24 bring the level to 255.
            if (span > t0) s.timer += step;
            s.firstLevel += 32;
            if (span <= t0) s.timedLevel += 32;
        }
        if (b != 0) {
            s.mixedLevel += 32;
            s.secondLevel += 32;
        } else {
            s.secondLevel -= 32;
            if (a == 0) {
                s.mixedLevel -= 32;
            } else if (s.mixedLevel < 48) {
                // Stops exactly at 48 from either side: 0, 32, 48 going up, and 95, 63, 48 coming
                // down.
                s.mixedLevel = std::min(s.mixedLevel + 32, 48);
            } else if (s.mixedLevel > 48) {
                s.mixedLevel = std::max(s.mixedLevel - 32, 48);
            }
        }
        s.thirdLevel += e != 0 ? 32 : -32;
        // Steps of 32 overshoot (224 becomes 256, 31 becomes -1), so levels are clamped every
        // frame; the next frame's tests for 0 and 48 rely on it.
        for (std::int32_t* level : {&s.timedLevel, &s.firstLevel, &s.mixedLevel, &s.secondLevel, &s.thirdLevel})
            *level = std::clamp(*level, 0, 255);
        if (s.timer < 0.0f) s.timer = 0.0f;
        if (s.timer > span) s.timer = span;
    }
    s.switches = {a, b, e};
    return s;
}

std::array<std::uint32_t, 7> turntableSwitchColours(const TurntablePath& path, std::int32_t frames, float span) {
    const TurntableSwitchState s = stepTurntableSwitches(path, frames, span);
    return {greyWord(s.timedLevel),
            greyWord(s.mixedLevel),
            greyWord(s.secondLevel),
            greyWord(s.thirdLevel),
            greyWord(s.firstLevel),
            0x00FFFFFFu,
            0x80000000u};
}

} // namespace varnel::assets
