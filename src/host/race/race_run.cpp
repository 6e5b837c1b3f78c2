/*
 * Steps a stage's race without a window until it ends, stops, is refused or reaches the tick cap,
 * and puts the result into one line of text. The replay hash is carried from tick to tick, while
 * the audio hash is read from the mixer at the end.
 */
#include "host/race/race_run.hpp"

#include "core/hash.hpp"
#include "core/number_text.hpp"

namespace varnel::host {

namespace {

// The flag alone is not enough: the end word must also be one that endReasonOf knows.
bool raceEnded(const RaceSession& session) {
    const sim::RaceState& state = session.state();
    return state.endFlag != 0 && endReasonOf(state.endReason) != 0;
}

} // namespace

RaceRunReport runRaceToEnd(RaceStage& stage, std::uint64_t tickCap, const RunControls& controls) {
    RaceRunReport report;
    std::uint64_t hash = core::kFnv1a64Basis;
    RaceSession& session = stage.session();
    audio::TickMixer* mixer = stage.mixer();
    // The stage's step reports an ended race without stepping it, so a race
    // that ended on the cap's last tick is asked once more.
    while (report.ticks < tickCap || raceEnded(session)) {
        const std::optional<ControlState> tickControls =
            controls ? controls(report.ticks) : std::optional<ControlState>();
        const TickResult result = stepAndMix(session, stage, report.ticks, hash, tickControls, mixer);
        if (result.kind != 0) {
            report.endKind = result.kind;
            report.endReason = result.endReason;
            report.text = result.text;
            break;
        }
        ++report.ticks;
    }
    report.replayHash = hash;
    if (mixer != nullptr) report.audioHash = mixer->audioHash();
    return report;
}

std::string describeRaceRun(const RaceRunReport& report) {
    std::string how;
    switch (report.endKind) {
        case 0:
            how = "the tick cap came first";
            break;
        case 3:
            how = "the race ended (reason " + std::to_string(report.endReason) + ")";
            break;
        // Kind 1 reads as stopped; any other kind that reaches this case reads as refused.
        default:
            how = (report.endKind == 1 ? "stopped: " : "refused: ") + report.text;
            break;
    }
    return std::to_string(report.ticks) + " ticks; " + how + "; replay hash " + core::hex16(report.replayHash) +
           ", audio hash " + (report.audioHash ? core::hex16(*report.audioHash) : std::string("no sound"));
}

} // namespace varnel::host
