#pragma once
// The opening every run that draws on a graphics device shares: the device,
// the run's target, the ray tracing of the race's scene, the first frame
// recorder, the check of the scene's mip levels, and the anti-aliasing line.
// The device race, the windowed race and the flow open with it.

#include "config/race_options.hpp"
#include "core/clock.hpp"
#include "core/outcome.hpp"
#include "host/live/runs/device_run.hpp"
#include "render/execute/frame_recorder.hpp"
#include "render/frame/scene_drawer.hpp"
#include "render/scene/material_keys.hpp"
#include "rhi/device.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace varnel::host::live {

// What the first recorder draws, as the run's target step answers it.
struct RecorderScene {
    // The race's drawer: its ray tracing is set up, its scene and HUD art
    // drawn, its mip levels checked and its CPU copies released. Null in the
    // flow, whose scenes arrive with its loads.
    render::SceneDrawer* race = nullptr;
    // Without a race: the (empty) scene, its HUD sheets and the target pool
    // the run's recorders share.
    const render::Scene* scene = nullptr;
    std::span<const assets::RgbaSheet> sheets;
    std::shared_ptr<render::FrameTargetPool> pool;
    // The size of the recorder's pictures.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// How a run opens its device and first recorder beyond its options.
struct DeviceOpening {
    DllFolderHooks hooks;
    const core::Clock* clock = nullptr;
    // The run's own step on the new device: its target (an offscreen texture,
    // a swap chain) and what else it makes before the recorder; its answer
    // says what the recorder draws. A failure ends the opening.
    std::function<core::Outcome<RecorderScene>(rhi::Device&)> makeTarget;
    // Ray-traced features the scene cannot carry refuse the run rather than
    // being dropped with a note.
    bool mustReproduce = true;
    render::TextureEncoder* encoder = nullptr;
    // The material-class view of the race's ray-traced world, given to the
    // recorder with the world when a table is given.
    const render::MaterialTable* materials = nullptr;
    // The recorder's scene part plan with the options' part weight; none
    // keeps the recorder's own.
    std::optional<std::uint32_t> sceneParts;
    // Called on the new recorder before the mip levels are checked (the
    // windowed race sizes its views there); may be empty.
    std::function<void(render::FrameRecorder&)> fitViews;
    // The device runs its lists behind the run (DeviceOptions::queued).
    bool queued = false;
};

// The device and the first recorder, in the order they are destroyed: the
// recorder, then the device.
struct DeviceAndRecorder {
    std::unique_ptr<rhi::Device> device;
    std::optional<render::FrameRecorder> recorder;
    render::AntiAliasing asked = render::AntiAliasing::taa; // the options' played anti-aliasing
};

// Opens the device (openRunDevice), makes the target, sets up the race's
// ray tracing (setUpRayTracing), makes the recorder with the options' played
// anti-aliasing and 2 frame slots, hands a race's ray-traced world to it
// (startRayTracing: nothing when ray tracing is off), and checks that the race's scene went to
// the GPU with all its mip levels (a contract failure when it did not); the
// first failure is the answer. What was made stays in `opened` when a later
// step fails or throws, so that the run releases it in its own order (its
// target before the device).
core::Outcome<core::Done> openDeviceAndRecorder(const RaceOptions& options, const DeviceOpening& opening,
                                                DeviceAndRecorder& opened);

// The anti-aliasing line after the opening: "anti-aliasing: X was asked for
// and is not available (why): the own TAA is used" when the recorder could
// not give the asked DLAA or FSR; with `sayInForce`, "anti-aliasing: X" when
// it gives it. Nothing when TAA was asked.
void printAntiAliasingLine(const DeviceAndRecorder& opened, std::uint8_t askedKind, bool sayInForce);

} // namespace varnel::host::live
