#pragma once
// The --record-flow / --play-flow state of one windowed run: recording the
// controls' changes and the flow's checkpoints and saving them every two
// minutes and at the end, or playing a recorded track back from a scratch
// copy of its career. Everything runs on the loop thread.

#include "config/race_options.hpp"
#include "core/outcome.hpp"
#include "replay/flow_track.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace varnel::host {

// A folder removed with everything in it when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(std::filesystem::path path) : path_(std::move(path)) {}
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A fresh folder "varnel-flow-<random>-<counter>" under the folder.
core::Outcome<std::unique_ptr<ScratchFolder>> makeScratchFolder(const std::filesystem::path& folder);

struct FlowRecording {
    bool recording = false;
    bool playing = false;
    bool extraChaseCamera = false;
    std::string recordPath;
    std::string careerPath;
    FlowTrack played{};
    FlowTrack recorded{};
    ControlState lastControls = ControlState::neutral();
    std::optional<std::int64_t> lastSave;
    std::unique_ptr<ScratchFolder> scratch;

    // Records the controls when they differ from the last recorded.
    void noteControls(std::uint64_t tick, const ControlState& controls);
    // Keeps the first reason the recorded run cannot be played again.
    void noteUnreproducible(const std::string& reason);
    core::Outcome<core::Done> save(std::uint64_t tick);
    // Saves when two minutes have passed since the last save (the first call only starts the clock).
    core::Outcome<core::Done> saveIfDue(std::int64_t nowNanoseconds, std::uint64_t tick);
    // Where a flow ends: a played flow's end tick or an earlier last flow
    // shot; a flow not played at its last flow shot, else never.
    std::optional<std::uint64_t> endTick(std::span<const std::uint64_t> flowShots) const;
};

core::Outcome<std::unique_ptr<FlowRecording>> openFlowRecording(const RaceOptions& options);
// The line a recorded run ends with; empty when it did not record.
std::string reportFlowRecording(const FlowRecording& recording);

} // namespace varnel::host
