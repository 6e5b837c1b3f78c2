// The windowed run: the game in an SDL window on the graphics device (the
// flow of screens, flow_run.cpp), or one race in a window when the command
// line names one (race_run.cpp), both over the window's parts they share
// (windowed_parts.cpp); here the entry under the run guard and the choices
// that stand apart from the window.

#include "host/live/windowed_run.hpp"
#include "core/files.hpp"
#include "host/live/runs.hpp"
#include "host/live/runs/run_guard.hpp"
#include "host/live/windowed_parts.hpp"
#include "replay/flow_recording.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace varnel::host::live {

FrameLatency chooseFrameLatency(const RaceOptions& options, bool underWine) {
    if (options.frameLatency != 0) {
        const std::uint32_t count = options.frameLatency == 2 ? 2 : 1;
        const char* source = options.frameLatencySource == 2 ? "--frame-latency" : "varnel.ini";
        return {count, "frame latency " + std::to_string(count) + " (" + source + ")"};
    }
    if (underWine) return {2, "frame latency 2 (auto: under Wine or Proton)"};
    return {1, "frame latency 1 (auto)"};
}

core::Outcome<RecordTargets> recordTargets(const RaceOptions& options, bool byHand) {
    RecordTargets targets;
    targets.record = options.record;
    if (!options.record.empty()) {
        const auto probed = core::probeWritable(options.record);
        if (!probed.ok) return core::Outcome<RecordTargets>::failure("--record: " + probed.error);
    }
    if (options.debugCameraCycle || options.autodrive) {
        if (byHand)
            std::printf("the race is not recorded (not even to the last-race file): its pads do not reproduce it "
                        "(the debug camera cycle)\n");
        return targets;
    }
    if (byHand && (options.flow || options.record.empty())) {
        targets.lastRace = options.lastRaceFile;
        if (targets.lastRace.empty())
            std::fprintf(stderr, "warning: no folder for the player's files: the race is not recorded\n");
    }
    return targets;
}

void saveFlowIfDue(FlowRecording& recording, std::int64_t now, std::uint64_t flowTick, bool& warned) {
    const auto saved = recording.saveIfDue(now, flowTick);
    if (saved.ok || warned) return;
    warned = true;
    std::fprintf(stderr, "warning: %s\n", saved.error.c_str());
}

std::string replayEndCheck(const FlowRecording& recording, const LeadIn& leadIn) {
    const std::vector<FlowCheckpoint>& changes = recording.played.checkpoints;
    const std::uint64_t met = leadIn.checkpointsMet();
    if (!recording.playing || !leadIn.endText().empty() || met >= changes.size()) return {};
    const FlowCheckpoint& missed = changes[static_cast<std::size_t>(met)];
    return "the replay ended at flow tick " + std::to_string(leadIn.flow->tickCount) +
           " without the recording's change to mode " + std::to_string(static_cast<int>(missed.mode)) + " at tick " +
           std::to_string(missed.tick) + " (" + std::to_string(changes.size() - met) + " checkpoints not met)";
}

std::string endOfFlowCheck(FlowRecording& recording, const LeadIn& leadIn, std::int32_t problems) {
    if (recording.playing) {
        // A run ended before its recording did (--ticks, a closed window) has nothing to answer for.
        if (leadIn.flow->tickCount < recording.played.endTick) return {};
        return replayEndCheck(recording, leadIn);
    }
    if (!recording.recording) return {};
    if (problems != 0)
        recording.noteUnreproducible("a race was given up for want of memory and the flow went back to the menus");
    const auto saved = recording.save(leadIn.flow->tickCount);
    if (!saved.ok) return saved.error;
    std::printf("%s\n", reportFlowRecording(recording).c_str());
    return {};
}

std::int32_t runWindowed(const RaceOptions& options, std::optional<ProblemReport>& report) {
    return runGuarded([](const RaceOptions& o) { return o.flow ? runFlow(o) : runWindowedRace(o); }, options, report);
}

} // namespace varnel::host::live
