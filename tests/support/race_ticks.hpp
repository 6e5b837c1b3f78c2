#pragma once
// A race stage's ticks stepped by the headless run's own loop
// (runHeadlessTicks: the session's step, the tick's sound, both tick hashes,
// the frame facts' check and the frame built), its report in the terms the
// race tests and checks compare.

#include "core/clock.hpp"
#include "core/hash.hpp"
#include "host/race/headless_ticks.hpp"
#include "host/race/race_stage.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace varnel::test {

struct RaceTicks {
    std::uint64_t ticks = 0;
    std::uint8_t endKind = 0; // 1 stopped, 2 refused or failed, 3 ended; 0 when the cap came first
    std::uint8_t endReason = 0;
    std::string text;
    std::uint64_t replayHash = core::kFnv1a64Basis;
    std::optional<std::uint64_t> audioHash;
    std::uint64_t viewFactsHash = core::kFnv1a64Basis;
    std::uint64_t commandStreamHash = core::kFnv1a64Basis;
};

// At most `cap` ticks, and no more than the stage's own tick count.
inline RaceTicks stepRace(host::RaceStage& stage, std::uint64_t cap) {
    RaceTicks run;
    core::CounterClock clock;
    const auto result = host::runHeadlessTicks(stage.session(), *stage.drawer(), stage, cap, clock, stage.mixer());
    if (!result.ok) {
        run.endKind = 2;
        run.text = result.error;
        return run;
    }
    const host::HeadlessResult& r = result.value;
    run.ticks = r.ticks;
    run.replayHash = r.replayHash;
    run.audioHash = r.audioHash;
    run.viewFactsHash = r.viewFactsHash;
    run.commandStreamHash = r.commandStreamHash;
    if (r.endReason != 0) {
        run.endKind = 3;
        run.endReason = r.endReason;
        run.text = "the race ended";
    } else if (!r.stopText.empty()) {
        run.endKind = 1;
        run.text = r.stopText;
    }
    return run;
}

} // namespace varnel::test
