/*
 * Steps a race from a disc without a window and turns the frame of its last tick into 8-bit pixels
 * with a digest. The prepared race supplies the scene drawer, which builds a frame's views, and
 * then moves into the stage, which runs the ticks. The recorder must hold the complete scene
 * before those views are recorded into the output texture. A failure on the way, even an error
 * message from the device, comes back as a failed Outcome and not as a partial picture.
 */
#include "race_picture.hpp"

#include "core/clock.hpp"
#include "core/hash.hpp"
#include "host/race/disc_race.hpp"
#include "host/race/prepare_race.hpp"
#include "host/race/race_set_up.hpp"
#include "host/race/race_stage.hpp"
#include "load/run_assembly.hpp"
#include "render/execute/frame_recorder.hpp"
#include "render/frame/scene_drawer.hpp"
#include "rhi/cpu/device.hpp"
#include "rhi/cpu/kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace varnel::tools {

namespace {

using Result = core::Outcome<RacePicture>;

} // namespace

// tick is the number of steps to run: 3 runs ticks 0, 1 and 2 and draws the frame of the last.
// With 0 the loop is skipped and the default, empty FrameViews is recorded.
Result drawRacePicture(const std::filesystem::path& disc, std::uint64_t tick, unsigned threads, bool staged) {
    // The default race as a command-line race prepares it: two reader
    // threads, the picture's size, the own anti-aliasing off.
    host::RaceOptions options;
    options.disc = disc.string();
    options.headless = true;
    options.threads = 2;
    options.width = kPictureWidth;
    options.height = kPictureHeight;
    options.antiAliasing = false;
    core::CounterClock loadClock;
    auto prepared =
        host::prepareRace(host::defaultDiscRaceSetUp(), options, disc.string(), loadClock, host::RaceKind::played, {});
    if (!prepared.ok) return Result::passOn(prepared);
    // Still used after prepared.value has moved into the stage, so the drawer must keep its
    // address through that move.
    render::SceneDrawer& drawer = *prepared.value.drawer;

    auto device = rhi::cpu::makeDevice({}, threads);
    core::CounterClock clock;
    const render::Scene empty = render::makeEmptyScene();
    render::FrameRecorder recorder(*device, staged ? empty : drawer.scene, {}, kPictureWidth, kPictureHeight, clock,
                                   render::AntiAliasing::taa, 2, nullptr);
    if (staged) {
        auto stagedScene = render::stageScene(*device, drawer.scene, render::kSceneRingBytes, false, nullptr);
        // Each turn uploads a step of at most 8 x 2^20 = 8388608 bytes. When more is left but the
        // next copy does not fit, the oldest upload is waited for to make room.
        while (!stagedScene->uploaded()) {
            recorder.uploadStagedStep(*stagedScene, std::uint64_t{8} << 20);
            if (!stagedScene->uploaded() && !stagedScene->staged.nextCopyFits()) stagedScene->staged.waitOldestUpload();
        }
        // Only a fully uploaded scene replaces the empty one. Ownership then passes on, and
        // stagedScene is null from there.
        recorder.setScene(*stagedScene);
        render::retireStagedScene(std::move(stagedScene));
    }
    rhi::TextureDesc od;
    od.format = rhi::Format::RGBA8;
    od.width = kPictureWidth;
    od.height = kPictureHeight;
    od.usage = rhi::UseRenderTarget | rhi::UseShaderRead | rhi::UseCopySource;
    od.initialUse = rhi::UseRenderTarget;
    od.name = "picture";
    auto output = device->createTexture(od);

    host::RaceStage stage(std::move(prepared.value), false);
    auto previous = std::make_unique<sim::FrameFacts>();
    bool first = true;
    core::Outcome<render::FrameViews> drawn = render::FrameViews{};
    for (std::uint64_t t = 0; t < tick; ++t) {
        const host::TickResult result = stage.tick(std::nullopt);
        if (result.kind != 0) return Result::failure("tick " + std::to_string(t) + " of the race: " + result.text);
        const sim::FrameFacts& frame = stage.session().currentFrame();
        // The first tick has no earlier frame, so its own frame stands in for the previous one.
        // Each turn overwrites drawn, so the check after the loop concerns the last tick.
        drawn = drawer.drawFrame(first ? frame : *previous, frame, 1.0f);
        *previous = frame;
        first = false;
    }
    stage.close();
    if (!drawn.ok) return Result::failure("the frame of tick " + std::to_string(tick) + ": " + drawn.error);
    const auto recorded = recorder.record(drawn.value, *output, rhi::UseShaderRead);
    if (!recorded.ok) return Result::failure("the frame of tick " + std::to_string(tick) + ": " + recorded.error);
    const render::TargetReadback back = recorder.readBackTargets();
    for (const rhi::DebugMessage& m : device->debugMessages())
        if (m.isError) return Result::failure("the CPU device: " + m.text);
    const auto done = recorder.noteGpuDone();
    if (!done.ok) return Result::passOn(done);

    RacePicture picture;
    picture.width = back.width;
    picture.height = back.height;
    // The colour comes back as 2-byte half floats and leaves as one byte per channel: 640 x 448 x
    // 4 = 1146880 bytes from 2293760.
    picture.rgba.resize(back.colour.size() / 2);
    for (std::size_t i = 0; i < picture.rgba.size(); ++i) {
        std::uint16_t half;
        // Copied out bytewise because the source is a byte array, which may not be read directly
        // as a 16-bit type. A half of 0x3800 is 0.5, and 127.5 rounds to 128; a value of 1.5 is
        // clamped and gives 255.
        std::memcpy(&half, &back.colour[i * 2], 2);
        const float v = std::clamp(rhi::cpu::floatFromHalf(half), 0.0f, 1.0f);
        picture.rgba[i] = static_cast<std::uint8_t>(std::lround(v * 255.0f));
    }
    picture.digest = core::fnv1a64(picture.rgba, core::kFnv1a64Basis);
    return picture;
}

} // namespace varnel::tools
