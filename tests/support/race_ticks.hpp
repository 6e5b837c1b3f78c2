#pragma once
// A race stage's ticks stepped as the headless run steps them (the session's
// step, the tick's sound and both tick hashes, inline), without the frames:
// for the tests and checks of the simulation's hashes alone.

#include "core/hash.hpp"
#include "host/race/race_stage.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace varnel::test {

struct RaceTicks {
    std::uint64_t ticks = 0;
    std::uint8_t endKind = 0; // the kind of the tick that stopped the run; 0 when the cap came first
    std::uint8_t endReason = 0;
    std::string text;
    std::uint64_t replayHash = core::kFnv1a64Basis;
    std::optional<std::uint64_t> audioHash;
};

inline RaceTicks stepRace(host::RaceStage& stage, std::uint64_t cap) {
    RaceTicks run;
    while (run.ticks < cap) {
        const host::TickResult result =
            host::stepAndMix(stage.session(), stage, run.ticks, run.replayHash, std::nullopt, stage.mixer());
        if (result.kind != 0) {
            run.endKind = result.kind;
            run.endReason = result.endReason;
            run.text = result.text;
            break;
        }
        ++run.ticks;
    }
    if (stage.mixer() != nullptr) run.audioHash = stage.mixer()->audioHash();
    return run;
}

} // namespace varnel::test
