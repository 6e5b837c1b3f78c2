/*
 * Draws pictures of a race on the CPU device and returns their bytes with digests, so that runs
 * can be compared bit for bit. One path steps a prepared race tick by tick, builds a frame from
 * each pair of neighbouring ticks and records the last few; the other replays one loaded stream
 * twice without stepping. Both prepare the race and its textures before building a recorder, and
 * let successive pictures go through that same recorder so its history carries over. Failures come
 * back as a result's error, while a failed target check is only noted in the picture.
 */
#include "race_picture.hpp"

#include "core/clock.hpp"
#include "core/hash.hpp"
#include "host/race/disc_race.hpp"
#include "host/race/race_stage.hpp"
#include "host/race/setup/race_load.hpp"
#include "host/race/setup/race_set_up.hpp"
#include "load/run_assembly.hpp"
#include "render/execute/frame_recorder.hpp"
#include "render/execute/read_back.hpp"
#include "render/frame/scene_drawer.hpp"
#include "render/frame/stream_file.hpp"
#include "render/targets/target_checks.hpp"
#include "rhi/cpu/kernels.hpp"
#include "support/cpu_device.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace varnel::tools {

namespace {

using Result = core::Outcome<RacePicture>;

// The input is raw bytes, two for each half float, so the result has one byte per component in the
// same order. A half of 0.5 gives 127.5 and is stored as 128; anything above 1 ends as 255. The
// copy through memcpy avoids reading a 16-bit value from a byte array through a cast pointer.
void keepSceneColour(const std::vector<std::uint8_t>& halves, RacePicture& picture) {
    picture.sceneRgba.resize(halves.size() / 2);
    for (std::size_t i = 0; i < picture.sceneRgba.size(); ++i) {
        std::uint16_t h;
        std::memcpy(&h, &halves[i * 2], 2);
        const float v = std::clamp(rhi::cpu::floatFromHalf(h), 0.0f, 1.0f);
        picture.sceneRgba[i] = static_cast<std::uint8_t>(std::lround(v * 255.0f));
    }
    picture.sceneDigest = core::fnv1a64(picture.sceneRgba, core::kFnv1a64Basis);
}

} // namespace

Result drawRacePicture(const std::filesystem::path& disc, std::uint64_t tick, unsigned threads, bool staged,
                       const StreamChange& change, bool antiAliasing, bool playersTextures) {
    // The default race as a command-line race prepares it: two reader
    // threads, the picture's size, the own anti-aliasing with its jitter.
    host::RaceOptions options;
    options.disc = disc.string();
    options.headless = true;
    options.threads = 2;
    options.width = kPictureWidth;
    options.height = kPictureHeight;
    options.antiAliasing = antiAliasing;
    options.textureFiltering = playersTextures;
    options.textureCompression = playersTextures;
    core::CounterClock loadClock;
    auto prepared =
        host::prepareRace(host::defaultDiscRaceSetUp(), options, disc.string(), loadClock, host::RaceKind::played, {});
    if (!prepared.ok) return Result::passOn(prepared);
    render::SceneDrawer& drawer = *prepared.value.drawer;
    // Textures are changed here, before the recorder or the staged upload is given the scene, so
    // both work from the finished ones.
    if (playersTextures) {
        drawer.prepareLighting(false);
        drawer.compressTextures(render::CompressionDevice{true, nullptr});
    }

    auto device = varnel::test::cpuDevice({}, threads);
    core::CounterClock clock;
    const render::Scene empty = render::makeEmptyScene();
    // With staging the recorder starts on an empty scene and receives the real one through
    // setScene once its upload is complete. The empty scene is declared first and so outlives the
    // recorder.
    render::FrameRecorder recorder(*device, staged ? empty : drawer.scene, drawer.hudArt.pictures, kPictureWidth,
                                   kPictureHeight, clock, render::AntiAliasing::taa, 2, nullptr);
    recorder.setPictureSeconds(1.0f / 60.0f);
    if (staged) {
        auto stagedScene = render::stageScene(*device, drawer.scene, render::kSceneRingBytes, false, nullptr);
        // Each pass uploads a step of up to 8 MiB (8 << 20 bytes). Waiting for the oldest upload
        // happens only when work remains and the next copy does not fit, which lets the loop go on
        // instead of spinning on a full ring.
        while (!stagedScene->uploaded()) {
            recorder.uploadStagedStep(*stagedScene, std::uint64_t{8} << 20);
            if (!stagedScene->uploaded() && !stagedScene->staged.nextCopyFits()) stagedScene->staged.waitOldestUpload();
        }
        // The recorder must take the scene before ownership moves to the retiring call, because
        // the pointer is empty after the move.
        recorder.setScene(*stagedScene);
        render::retireStagedScene(std::move(stagedScene));
    }
    rhi::TextureDesc od;
    od.format = rhi::Format::RGBA8;
    od.width = kPictureWidth;
    od.height = kPictureHeight;
    // Copy source is needed because the finished texture is read back at the end.
    od.usage = rhi::UseRenderTarget | rhi::UseShaderRead | rhi::UseCopySource;
    od.initialUse = rhi::UseRenderTarget;
    od.name = "picture";
    auto output = device->createTexture(od);

    // The prepared race moves into the stage, but drawer refers to the object behind the pointer
    // rather than to the moved holder, so it stays usable in the loop.
    host::RaceStage stage(std::move(prepared.value), false);
    auto previous = std::make_unique<sim::FrameFacts>();
    bool first = true;
    RacePicture picture;
    // Tick 600 starts recording at 590, which makes eleven pictures. For ticks up to 10 recording
    // starts at 1, which also avoids unsigned wrap-around.
    const std::uint64_t firstDrawn = tick > 10 ? tick - 10 : 1;
    for (std::uint64_t t = 1; t <= tick; ++t) {
        const host::TickResult result = stage.tick(std::nullopt);
        if (result.kind != 0) return Result::failure("tick " + std::to_string(t - 1) + " of the race: " + result.text);
        const sim::FrameFacts& frame = stage.session().currentFrame();
        // Frames are built for every tick, including those not recorded, so the drawer is called
        // in unbroken order. The first has no predecessor and is paired with itself. A drawing
        // error before the first recorded tick does not stop the run.
        const auto drawn = drawer.drawFrame(first ? frame : *previous, frame, 1.0f);
        *previous = frame;
        first = false;
        if (t < firstDrawn) continue;
        if (!drawn.ok) return Result::failure("the frame of tick " + std::to_string(t) + ": " + drawn.error);
        // The change comes after the frame is built and before it is recorded, so it affects the
        // last picture alone. An empty function or a missing stream leaves the frame as drawn.
        if (t == tick && change && drawn.value.streams[0] != nullptr)
            // The drawer's own stream: it builds the next frame afresh.
            change(const_cast<render::CommandStream&>(*drawn.value.streams[0]));
        const auto recorded = recorder.record(drawn.value, *output, rhi::UseShaderRead);
        if (!recorded.ok) return Result::failure("the frame of tick " + std::to_string(t) + ": " + recorded.error);
        const render::TargetReadback back = recorder.readBackTargets();
        if (t == tick) keepSceneColour(back.colour, picture);
        // Once a check has failed, later pictures are still recorded but no longer checked, so the
        // text names the first failure.
        if (!picture.checks.empty() || drawn.value.streams[0] == nullptr) continue;
        render::UpscalerCheckInputs in;
        in.width = back.width;
        in.height = back.height;
        in.colour = back.colour;
        in.motion = back.motion;
        in.reactive = back.reactive;
        in.depthSound = back.targetsValid;
        in.checkJitter = true;
        // The jitter comes from the very stream just recorded, so it belongs to the targets being
        // checked.
        in.jitterX = drawn.value.streams[0]->camera.jitter[0];
        in.jitterY = drawn.value.streams[0]->camera.jitter[1];
        auto checked = render::checkUpscalerInputs(in);
        if (checked.ok) checked = render::checkHudTarget(render::hudCoverage(back.hud, back.width, back.height));
        if (!checked.ok) picture.checks = "picture " + std::to_string(t) + ": " + checked.error;
    }
    stage.close();
    // Device errors are gathered as messages rather than returned by the calls above, so they are
    // looked for before the picture is accepted.
    for (const rhi::DebugMessage& m : device->debugMessages())
        if (m.isError) return Result::failure("the CPU device: " + m.text);
    picture.width = output->desc().width;
    picture.height = output->desc().height;
    picture.rgba = render::readBackTexture(*device, *output);
    const auto done = recorder.noteGpuDone();
    if (!done.ok) return Result::passOn(done);
    picture.digest = core::fnv1a64(picture.rgba, core::kFnv1a64Basis);
    return picture;
}

// No target checks run on this path, so an empty checks text in its result says nothing about the
// targets.
Result drawStreamPicture(const std::filesystem::path& disc, const std::filesystem::path& streamFile, unsigned threads,
                         bool playersTextures) {
    auto loaded = render::loadStreamFile(streamFile);
    if (!loaded.ok) return Result::passOn(loaded);
    render::CommandStream& stream = loaded.value;
    // The stream's own output size sets the race options, the recorder and the output texture
    // alike, which keeps all three equal.
    const std::uint32_t width = stream.camera.outputWidth, height = stream.camera.outputHeight;
    host::RaceOptions options;
    options.disc = disc.string();
    options.headless = true;
    options.threads = 2;
    options.width = width;
    options.height = height;
    options.antiAliasing = true;
    options.textureFiltering = playersTextures;
    options.textureCompression = playersTextures;
    core::CounterClock loadClock;
    auto prepared =
        host::prepareRace(host::defaultDiscRaceSetUp(), options, disc.string(), loadClock, host::RaceKind::played, {});
    if (!prepared.ok) return Result::passOn(prepared);
    render::SceneDrawer& drawer = *prepared.value.drawer;
    drawer.filterTextures();
    drawer.compressTextures(render::CompressionDevice{true, nullptr});

    auto device = varnel::test::cpuDevice({}, threads);
    core::CounterClock clock;
    render::FrameRecorder recorder(*device, drawer.scene, drawer.hudArt.pictures, width, height, clock,
                                   render::AntiAliasing::taa, 2, nullptr);
    recorder.setPictureSeconds(1.0f / 60.0f);
    rhi::TextureDesc od;
    od.format = rhi::Format::RGBA8;
    od.width = width;
    od.height = height;
    od.usage = rhi::UseRenderTarget | rhi::UseShaderRead | rhi::UseCopySource;
    od.initialUse = rhi::UseRenderTarget;
    od.name = "picture";
    auto output = device->createTexture(od);
    // The stream twice, as tick600Picture draws it: the second picture one
    // frame on, with the first as its history.
    render::CommandStream& again = stream;
    RacePicture picture;
    for (int k = 0; k < 2; ++k) {
        // The first pass uses the camera as loaded. Before the second, the frame number goes up by
        // one and the history is marked valid, so the picture just made can be blended in.
        if (k == 1) {
            ++again.camera.frameNumber;
            again.camera.historyValid = 1;
        }
        const auto fence = recorder.recordView(again, *output, rhi::UseShaderRead);
        if (!fence.ok) return Result::failure("picture " + std::to_string(k + 1) + " of the stream: " + fence.error);
        // Waiting here finishes each picture before the stream is altered or the targets are read.
        device->waitIdle(fence.value);
    }
    // Read after the loop, so the scene colour kept is the second picture's, matching the output
    // read below.
    keepSceneColour(recorder.readBackTargets().colour, picture);
    for (const rhi::DebugMessage& m : device->debugMessages())
        if (m.isError) return Result::failure("the CPU device: " + m.text);
    picture.width = width;
    picture.height = height;
    picture.rgba = render::readBackTexture(*device, *output);
    const auto done = recorder.noteGpuDone();
    if (!done.ok) return Result::passOn(done);
    picture.digest = core::fnv1a64(picture.rgba, core::kFnv1a64Basis);
    return picture;
}

} // namespace varnel::tools
