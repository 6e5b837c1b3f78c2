/*
 * Finds the tick at which a replayed run leaves its recording by comparing plain numbers after a
 * step and giving a text for the difference; noteCheckpoint makes the list that compareCheckpoint
 * later follows in order.
 */
#include "replay/replay_checker.hpp"

namespace varnel::host {

std::optional<std::string> checkRaceStartRecord(std::uint32_t record, bool started, std::uint64_t tick) {
    const std::uint64_t here = tick + 1;
    // Fails when the countdown starts at another record, or when its record passes without a
    // start: with record 181, the tick 180 must start it. `started` must hold for that tick alone,
    // since a later call would compare a higher number.
    const bool fails = started ? record != here : (record != 0 && record == here);
    if (!fails) return std::nullopt;
    std::string text =
        "the replay says the race starts its countdown at record " + std::to_string(record) + ", the simulation ";
    text += started ? "starts it at record " + std::to_string(here) : std::string("has not ended the flyover there");
    return text;
}

void noteCheckpoint(std::vector<FlowCheckpoint>& checkpoints, std::uint8_t kindBefore, const FlowPoint& now) {
    if (now.kind != kindBefore) checkpoints.push_back({now.tick, now.kind, now.randomWord});
}

void compareCheckpoint(std::span<const FlowCheckpoint> played, CheckpointWatch& watch, std::uint8_t kindBefore,
                       const FlowPoint& now) {
    if (!watch.endText.empty() || watch.matched >= played.size()) return;
    const FlowCheckpoint& next = played[static_cast<std::size_t>(watch.matched)];
    std::string run;
    if (now.kind == kindBefore) {
        // A change due at tick 100 is still awaited at 100; a run without it ends at 101.
        if (now.tick <= next.tick) return;
        run = "has not changed mode";
    } else {
        if (now.tick == next.tick && now.kind == next.mode && now.randomWord == next.randomWord) {
            ++watch.matched;
            return;
        }
        run = "changed to mode " + std::to_string(static_cast<int>(now.kind)) + " with random state " +
              std::to_string(now.randomWord);
    }
    watch.endText = "the replay diverged from the recording at flow tick " + std::to_string(now.tick) +
                    ": the recording changes to mode " + std::to_string(static_cast<int>(next.mode)) + " at tick " +
                    std::to_string(next.tick) + " with random state " + std::to_string(next.randomWord) + ", the run " +
                    run;
}

} // namespace varnel::host
