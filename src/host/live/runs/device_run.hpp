#pragma once
// The race on a device with no window (--deterministic, --shot, --shot-range,
// --sound-out with --race): every tick of the race drawn on the graphics
// device into an offscreen target paced by a counter clock, through a frame
// sink that records, checks or writes the pictures; the report lines, the
// outputs (a shot, a range's pictures, the WAV file) and the exit code.

#include "config/race_options.hpp"
#include "core/clock.hpp"
#include "core/outcome.hpp"
#include "host/live/runs/frame_sinks.hpp"
#include "host/live/runs/overlay_pictures.hpp"
#include "host/race/frame_sink.hpp"
#include "host/race/loop_host.hpp"
#include "host/race/main_loop.hpp"
#include "host/race/race_stage.hpp"
#include "host/race/run_ray_tracing.hpp"
#include "host/settings_menu.hpp"
#include "render/execute/frame_recorder.hpp"
#include "render/rtdata/rt_scene_state.hpp"
#include "render/scene/material_keys.hpp"
#include "rhi/device.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnel::host::live {

// How a device run reaches the library search: the folder of NVIDIA's DLSS
// files for the run (and a notice), and the call that adds a folder to the
// search. Either may be null.
struct DllFolderHooks {
    std::string (*dlssFolder)(const RaceOptions& options, std::string& note) = nullptr;
    void (*addFolder)(const std::string& folder) = nullptr;
};

// What a run writes besides its pictures.
class RunOutputs {
public:
    RunOutputs(const RaceOptions& options, bool materialView) : options_(options), materialView_(materialView) {}

    // The inner sink, or a shot range sink over it with --shot-range.
    FrameSink& sinkOver(FrameSink& inner, rhi::Device& device, rhi::Texture& target, const RaceStage& stage,
                        std::uint32_t pictures);

    // --shot T: the target (or the material-class picture) to --out.
    std::int32_t writeShot(rhi::Device& device, rhi::Texture& target, rhi::Texture* materialPicture,
                           const LoopSummary& loop);
    // --shot-range A-B: the range's report line.
    std::int32_t reportShotRange(const LoopSummary& loop);
    // --sound-out: the captured samples as a WAV file.
    std::int32_t writeSoundOut(std::uint64_t ticks);

    std::vector<std::int16_t>& samples() { return samples_; }
    const ShotRangeSink* range() const { return range_ ? &*range_ : nullptr; }

private:
    const RaceOptions& options_;
    bool materialView_;
    std::optional<ShotRangeSink> range_;
    std::vector<std::int16_t> samples_;
};

// --settings-menu-at in a run nobody plays: the settings menu opened at a
// race tick, PAGES pages on, shown for a number of pictures and closed. It
// writes no settings file.
class SettingsMenuDriver {
public:
    // The menu over the run's --rate and --vrr and the device's ray queries,
    // holding the loop through `holdBytes`; its pictures from the disc.
    SettingsMenuDriver(const RaceOptions& options, const SettingsMenuAt& at, bool rayQueries, std::uint8_t* holdBytes);
    // One pass of the loop, at the race's tick count.
    void step(std::uint64_t ticks);

    SettingsMenu& menu() { return *menu_; }
    OverlayPictures& pictures() { return *pictures_; }
    std::uint8_t phase() const { return phase_; }

private:
    std::uint64_t openTick_;
    std::uint64_t picturesToShow_;
    std::uint64_t pages_;
    std::uint8_t phase_ = 0; // 0 waiting, 1 open, 2 done
    std::uint64_t pagesTurned_ = 0;
    std::uint64_t picturesShown_ = 0;
    std::unique_ptr<SettingsMenu> menu_;
    std::unique_ptr<OverlayPictures> pictures_;
};

// The loop host of runs nobody plays: no events, no display changes, the
// neutral controls; the optional observer is called every pass.
class NoWindow final : public LoopHost {
public:
    explicit NoWindow(std::function<void()> observer = {}) : observer_(std::move(observer)) {}
    bool pump(std::uint64_t, bool) override {
        if (observer_) observer_();
        return true;
    }
    core::Outcome<DisplayChange> displayChange() override { return DisplayChange{}; }
    void idleWait() override {}
    bool suspended() override { return false; }
    void setHeld(bool) override {}
    ControlState controls() override { return ControlState::neutral(); }

private:
    std::function<void()> observer_;
};

// The frame logger of runs nobody plays: writes nothing.
class NoLog final : public FrameLogger {
public:
    void record(const render::FrameLogRecord&, std::uint64_t) override {}
};

// Opens the build's device for a run; "no graphics device: " and the
// error's text when it cannot.
core::Outcome<std::unique_ptr<rhi::Device>> openRunDevice(const RaceOptions& options, const DllFolderHooks& hooks,
                                                          bool queued = false);
// The offscreen RGBA8 target of a run nobody plays: drawn into, then copied
// back; cleared to opaque black.
std::shared_ptr<rhi::Texture> makeRunTarget(rhi::Device& device, std::uint32_t width, std::uint32_t height,
                                            const char* name);
// "stencil reference from the shader: yes", "no (the driver said yes and
// refused the pipeline)" or "no".
std::string deviceFacts(bool offered, bool used);
// Waits for the device; with `report`, writes its debug messages and their
// counts to standard error.
void debugLayerReport(rhi::Device& device, bool report);

// Every return after the device is open waits for it and, with
// --debug-report, reports its debug layer.
class DebugReportGuard {
public:
    DebugReportGuard(rhi::Device& device, bool report) : device_(device), report_(report) {}
    ~DebugReportGuard() { debugLayerReport(device_, report_); }
    DebugReportGuard(const DebugReportGuard&) = delete;
    DebugReportGuard& operator=(const DebugReportGuard&) = delete;

private:
    rhi::Device& device_;
    bool report_;
};
// Hands the scene's ray-traced world to the recorder and prints its lighting
// bake's figures; with a material table also the material-class debug view,
// its legend, the table's counts and its unclassified names. Nothing without
// a world.
void startRayTracing(render::FrameRecorder& recorder, const render::Scene& scene, const RtWorld& world,
                     const render::MaterialTable* materials);
// The sun check's line ("RT lighting sun check: ...") of a scene whose load
// found the game's sun; empty for any other.
std::string sunCheckLine(const render::RtSceneState& state);
// "dlaa", "fsr" or "taa".
const char* antiAliasingName(std::uint8_t kind);

// A run's output files (--shot's, --shot-range's and --flow-shots' first
// picture, the menus shot's first --shots picture, --sound-out) can be
// written: the refusal names the option, the file and the reason. The
// run-main asks before the disc is opened.
core::Outcome<core::Done> probeRunOutputs(const RaceOptions& options);

// The device run of the race the command line names: checks that its
// outputs can be written, loads the race and runs it; its exit code. (The
// run-main's runDeviceRace calls it under the run guard.)
std::int32_t runCommandLineRace(const RaceOptions& options, const DllFolderHooks& hooks);
// The device run of a race the menus chose: loads it from the run's disc
// and runs it; its exit code.
std::int32_t runChosenRace(const RaceStart& request, const RaceOptions& options, const DllFolderHooks& hooks);
// The run itself over a loaded (or failed) race.
std::int32_t runPrepared(core::Outcome<PreparedRace> prepared, const RaceOptions& options, SteadyClock& clock,
                         const DllFolderHooks& hooks);

} // namespace varnel::host::live
