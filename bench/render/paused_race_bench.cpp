// The paused race's picture beside the race's alone, each timed in the same
// round on one CPU reference device of 8 threads at 640 x 448: the race's
// picture of tick 600 (its stream, HUD layer and art, the own TAA with its
// history) through its frame recorder, and the same picture with the
// pause's layer over it: the layer built from the pause's trace with the
// pause's art set at the picture's width, and recorded over the race. Every
// other round lays the layer through the recorder's own target instead
// (drawn into it, then that laid over: the same bits in two full-screen
// passes), as `throughTargetOverRace` beside `pausedOverRace`. The
// pause is the host's, over the synthetic disc's menus' tables and pause
// art, paused in the grand prix and left on its main page until everything
// on it is in (200 frames). The goal is `pausedOverRace` at most 1.1. The
// pause's own frame (its screen and its layer's build, a tick's work and
// not the picture's) is timed beside, with allocations per round after the
// warm-up.

#include "counting_allocator.hpp"
#include "flow/menu_setup.hpp"
#include "flow/race_pause.hpp"
#include "race_tick600.hpp"
#include "render/execute/frame_recorder.hpp"
#include "render/menu/menu_art_set.hpp"
#include "render/menu/menu_layer.hpp"
#include "render/menus/layer_record.hpp"
#include "render/menus/menu_recorder.hpp"
#include "support/cpu_device.hpp"
#include "support/host_pause.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace {

using namespace varnel;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWidth = 640, kHeight = 448, kThreads = 8;
constexpr std::uint64_t kWarmUp = 8;
constexpr int kPauseFramesBefore = 200;

void pausedRacePictureAgainstRace(benchmark::State& state) {
    static bench::Tick600 race(kWidth, kHeight, false, false);
    const std::string disc = (race.dir.path() / "disc").string();
    auto loaded = host::loadMenuAssets(disc, 2, {});
    if (!loaded.ok) throw std::runtime_error(loaded.error);
    host::MenuAssets& assets = *loaded.value;
    if (assets.pauseArt == nullptr) throw std::runtime_error("the disc's menus have no pause art");

    test::HostPause hostPause(assets);
    host::GamePause& pause = hostPause.pause;
    pause.open();
    host::PauseFacts facts;
    facts.block.words[0] = 3;
    facts.block.words[1] = 2;
    for (int f = 0; f < kPauseFramesBefore; ++f) (void)pause.runFrame(facts);
    const host::MenuScenePicture* shown = pause.layer();
    if (shown == nullptr) throw std::runtime_error("the pause shows no layer");

    auto device = test::cpuDevice({}, kThreads);
    core::CounterClock clock;
    render::FrameRecorder recorder(*device, race.drawer->scene, race.drawer->hudArt.pictures, kWidth, kHeight, clock,
                                   render::AntiAliasing::taa, 2, nullptr);
    recorder.setPictureSeconds(1.0f / 60.0f);
    std::unique_ptr<render::MenuRecorder> menuRecorder = render::makeMenuRecorder(*device, assets.pictures.pictures, 1);
    render::LayerBindings bindings;
    render::menu::MenuLayerResult layer;
    const float layerWidth = render::menu::menuLayerWidth(kWidth, kHeight);
    render::CommandStream& stream = *race.stream;
    const render::StreamCamera camera = stream.camera;
    auto raceOutput = bench::pictureTarget(*device, kWidth, kHeight);
    auto output = bench::pictureTarget(*device, kWidth, kHeight);
    device->waitIdle(device->signal());

    double raceSeconds = 0, pausedSeconds = 0, pauseFrameSeconds = 0, underSeconds = 0, buildSeconds = 0,
           layerSeconds = 0;
    // The rounds through the recorder's target, timed apart.
    double targetRaceSeconds = 0, targetPausedSeconds = 0, targetLayerSeconds = 0;
    std::uint64_t rounds = 0, allocations = 0, quads = 0;
    for (auto _ : state) {
        ++stream.camera.frameNumber;
        stream.camera.historyValid = rounds == 0 ? camera.historyValid : 1;
        const auto t0 = Clock::now();
        const auto raced = recorder.recordView(stream, *raceOutput, rhi::UseShaderRead);
        if (!raced.ok) throw std::runtime_error(raced.error);
        device->waitIdle(raced.value);
        const auto t1 = Clock::now();

        const std::uint64_t before = bench::allocationCount();
        const auto t2 = Clock::now();
        (void)pause.runFrame(facts);
        const auto t3 = Clock::now();
        const auto under = recorder.recordView(stream, *output, rhi::UseShaderRead);
        if (!under.ok) throw std::runtime_error(under.error);
        device->waitIdle(under.value);
        const auto tb = Clock::now();
        shown->art->buildLayer(layer, *shown->trace, layerWidth);
        const auto tc = Clock::now();
        const bool throughTarget = rounds % 2 == 1;
        if (throughTarget) {
            const auto drawn = render::prepareMenuLayer(*menuRecorder, layer, bindings, true, kWidth, kHeight);
            if (!drawn.ok) throw std::runtime_error(drawn.error);
            const auto laid = menuRecorder->drawPrepared(false, *output, rhi::UseShaderRead);
            if (!laid.ok) throw std::runtime_error(laid.error);
            device->waitIdle(laid.value);
        } else {
            const auto over =
                render::recordMenuLayer(*menuRecorder, layer, bindings, true, false, *output, rhi::UseShaderRead);
            if (!over.ok) throw std::runtime_error(over.error);
            device->waitIdle(over.value);
        }
        const auto t4 = Clock::now();
        if (++rounds > kWarmUp) allocations += bench::allocationCount() - before;
        quads = layer.layer.quads.size();
        if (throughTarget) {
            targetRaceSeconds += std::chrono::duration<double>(t1 - t0).count();
            targetPausedSeconds += std::chrono::duration<double>(t4 - t3).count();
            targetLayerSeconds += std::chrono::duration<double>(t4 - tc).count();
            continue;
        }
        raceSeconds += std::chrono::duration<double>(t1 - t0).count();
        pauseFrameSeconds += std::chrono::duration<double>(t3 - t2).count();
        pausedSeconds += std::chrono::duration<double>(t4 - t3).count();
        underSeconds += std::chrono::duration<double>(tb - t3).count();
        buildSeconds += std::chrono::duration<double>(tc - tb).count();
        layerSeconds += std::chrono::duration<double>(t4 - tc).count();
    }
    stream.camera = camera;
    const std::uint64_t targetRounds = rounds / 2, directRounds = rounds - targetRounds;
    const double perRound = 1e3 / static_cast<double>(std::max<std::uint64_t>(directRounds, 1));
    const double perTargetRound = 1e3 / static_cast<double>(std::max<std::uint64_t>(targetRounds, 1));
    state.counters["pausedOverRace"] = pausedSeconds / raceSeconds;
    state.counters["throughTargetOverRace"] = targetPausedSeconds / targetRaceSeconds;
    state.counters["layer_through_target_ms"] = targetLayerSeconds * perTargetRound;
    state.counters["race_ms"] = raceSeconds * perRound;
    state.counters["paused_ms"] = pausedSeconds * perRound;
    state.counters["under_ms"] = underSeconds * perRound;
    state.counters["layer_build_ms"] = buildSeconds * perRound;
    state.counters["layer_record_ms"] = layerSeconds * perRound;
    state.counters["pause_frame_ms"] = pauseFrameSeconds * perRound;
    state.counters["pause_quads"] = static_cast<double>(quads);
    state.counters["allocs_per_round"] =
        rounds > kWarmUp ? static_cast<double>(allocations) / static_cast<double>(rounds - kWarmUp) : 0.0;
    device->waitIdle(device->signal());
    (void)recorder.noteGpuDone();
}
BENCHMARK(pausedRacePictureAgainstRace)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
