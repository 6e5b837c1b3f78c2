#include "replay/flow_recording.hpp"

#include "career/career_file.hpp"
#include "core/files.hpp"
#include "core/text.hpp"

#include <algorithm>
#include <atomic>
#include <random>
#include <system_error>

namespace varnel::host {

using core::Done;
using core::Outcome;

namespace {
constexpr const char* kVersion = "1.3.1";
constexpr std::int64_t kSaveEvery = 119'999'999'999; // more than this many nanoseconds
std::atomic<std::uint64_t> scratchCounter{0};

// A path or a text out of a file, as a message quotes it.
std::string shown(std::string_view text) { return core::shownText(text, std::string::npos); }
} // namespace

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Outcome<std::unique_ptr<ScratchFolder>> makeScratchFolder(const std::filesystem::path& folder) {
    using Result = Outcome<std::unique_ptr<ScratchFolder>>;
    std::random_device device;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::uint64_t counter = scratchCounter.fetch_add(1);
        const std::uint64_t high = device();
        const std::uint64_t random = (high << 32) | std::uint64_t{device()};
        const auto candidate = folder / ("varnel-flow-" + std::to_string(random) + "-" + std::to_string(counter));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) return std::make_unique<ScratchFolder>(candidate);
        if (error)
            return Result::failure("the scratch folder " + candidate.string() + " cannot be made: " + error.message());
    }
    return Result::failure("no free name for a scratch folder under " + folder.string());
}

void FlowRecording::noteControls(std::uint64_t tick, const ControlState& controls) {
    if (controls == lastControls) return;
    lastControls = controls;
    recorded.controls.push_back({tick, controls});
}

void FlowRecording::noteUnreproducible(const std::string& reason) {
    if (recording && recorded.unreproducible.empty()) recorded.unreproducible = reason;
}

Outcome<Done> FlowRecording::save(std::uint64_t tick) {
    if (!recording) return Done{};
    recorded.endTick = tick;
    auto written = core::writeBytesAtomically(recordPath, writeFlowTrack(recorded));
    if (!written.ok) return Outcome<Done>::failure("--record-flow: " + written.error);
    return Done{};
}

Outcome<Done> FlowRecording::saveIfDue(std::int64_t now, std::uint64_t tick) {
    if (!recording) return Done{};
    if (!lastSave) {
        lastSave = now;
        return Done{};
    }
    if (now - *lastSave > kSaveEvery) {
        lastSave = now;
        return save(tick);
    }
    return Done{};
}

std::optional<std::uint64_t> FlowRecording::endTick(std::span<const std::uint64_t> flowShots) const {
    // A hidden flow that is not played (its presses scripted) has no end of
    // its own: its last flow shot ends it, or nothing does.
    if (flowShots.empty()) return playing ? std::optional<std::uint64_t>(played.endTick) : std::nullopt;
    const std::uint64_t last = *std::max_element(flowShots.begin(), flowShots.end());
    return playing ? std::min(played.endTick, last) : last;
}

Outcome<std::unique_ptr<FlowRecording>> openFlowRecording(const RaceOptions& options) {
    using Result = Outcome<std::unique_ptr<FlowRecording>>;
    auto flow = std::make_unique<FlowRecording>();
    flow->careerPath = options.careerFile;
    flow->extraChaseCamera = options.extraChaseCamera;

    if (!options.recordFlow.empty()) {
        auto writable = core::probeWritable(options.recordFlow);
        if (!writable.ok) return Result::failure("--record-flow: " + writable.error);
        flow->recording = true;
        flow->recordPath = options.recordFlow;
        flow->recorded.version = kVersion;
        flow->recorded.extraChaseCamera = options.extraChaseCamera;
        flow->recorded.hadCareer = !options.careerFile.empty();
        if (!options.careerFile.empty()) {
            std::error_code error;
            const bool exists = std::filesystem::exists(std::filesystem::path(options.careerFile), error);
            if (error)
                return Result::failure("--record-flow: cannot tell whether the career file " +
                                       shown(options.careerFile) + " exists: " + error.message());
            if (exists) {
                auto bytes = core::readFileBytes(options.careerFile, {career::kMostCareerFileBytes, "a career file"});
                if (!bytes.ok)
                    return Result::failure("--record-flow: the career file " + shown(options.careerFile) +
                                           " cannot be read: " + bytes.error);
                flow->recorded.careerIncluded = true;
                flow->recorded.career = std::move(bytes.value);
            }
        }
        return flow;
    }

    if (!options.playFlow.empty()) {
        const std::string& path = options.playFlow;
        auto bytes = core::readFileBytes(path, {kMostFlowTrackBytes, "a recorded flow"});
        if (!bytes.ok) return Result::failure("--play-flow: " + bytes.error);
        auto track = readFlowTrack(bytes.value);
        if (!track.ok) return Result::failure("--play-flow " + shown(path) + ": " + track.error);
        flow->playing = true;
        flow->played = std::move(track.value);
        if (!flow->played.unreproducible.empty())
            return Result::failure("--play-flow " + shown(path) +
                                   ": the run it recorded cannot be reproduced: " + shown(flow->played.unreproducible));
        flow->extraChaseCamera = flow->played.extraChaseCamera;
        flow->careerPath.clear();
        if (flow->played.hadCareer) {
            std::error_code error;
            const auto temporary = std::filesystem::temp_directory_path(error);
            if (error) return Result::failure("--play-flow: no temporary folder: " + error.message());
            auto scratch = makeScratchFolder(temporary);
            if (!scratch.ok) return Result::failure("--play-flow: " + scratch.error);
            flow->scratch = std::move(scratch.value);
            flow->careerPath = (flow->scratch->path() / "career.vcar").string();
            if (flow->played.careerIncluded) {
                auto written = core::writeBytesAtomically(flow->careerPath, flow->played.career);
                if (!written.ok)
                    return Result::failure("--play-flow: the recorded career cannot be put in " + flow->careerPath +
                                           ": " + written.error);
            }
        }
        return flow;
    }
    return flow;
}

std::string reportFlowRecording(const FlowRecording& flow) {
    if (!flow.recording) return {};
    if (!flow.recorded.unreproducible.empty())
        return "recorded the flow's controls to " + shown(flow.recordPath) +
               ", which cannot be played again: " + flow.recorded.unreproducible;
    return "recorded the flow's controls (" + std::to_string(flow.recorded.controls.size()) + " changes, " +
           std::to_string(flow.recorded.checkpoints.size()) + " checkpoints, " + std::to_string(flow.recorded.endTick) +
           " ticks) to " + shown(flow.recordPath);
}

} // namespace varnel::host
