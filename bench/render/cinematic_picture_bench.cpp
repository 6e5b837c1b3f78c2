// The cinematic's pictures beside the race's, each timed in the same round
// on one CPU reference device of 8 threads at 640 x 448: the race's own
// picture of tick 600 (its stream, HUD layer and art, the own TAA with its
// history) through its frame recorder, and the synthetic disc's cinematic
// as its start, stage and pictures draw it: a scene picture (the city, the
// two cars the figures of shot 13 place, its sparks, the character of shot
// 2 posed into it, the frame's 2D layers) and a card picture (the screen
// pass over the cards' pictures). The goal is each at most the race's
// picture: sceneOverRace and cardOverRace at most 1. With allocations per
// cinematic round after the warm-up. The argument is the skinning policy:
// 0 lets the GPU pass skin the character once its check has passed, 1
// skins it on the processor.

#include "counting_allocator.hpp"
#include "race_tick600.hpp"
#include "render/execute/frame_recorder.hpp"
#include "support/cinematic_services.hpp"
#include "support/cpu_device.hpp"
#include "ui/character_skin_choice.hpp"
#include "ui/cinematic/cinematic_stage.hpp"
#include "ui/cinematic_run/cinematic_run.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace varnel;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWidth = 640, kHeight = 448, kThreads = 8;
constexpr std::uint64_t kWarmUp = 8;

// The first frame of the run, a second into its shot, that `wanted` accepts.
template <class Wanted> ui::CinematicFrame firstFrame(const ui::CinematicState& plan, Wanted wanted) {
    ui::CinematicFrame frame;
    if (!test::firstCinematicFrame(plan, wanted, frame))
        throw std::runtime_error("the disc's cinematic has no such frame");
    return frame;
}

void cinematicPictureAgainstRace(benchmark::State& state) {
    static bench::Tick600 race(kWidth, kHeight, false, false);
    const std::string disc = (race.dir.path() / "disc").string();
    auto device = test::cpuDevice({}, kThreads);
    core::CounterClock clock;
    render::FrameRecorder recorder(*device, race.drawer->scene, race.drawer->hudArt.pictures, kWidth, kHeight, clock,
                                   render::AntiAliasing::taa, 2, nullptr);
    recorder.setPictureSeconds(1.0f / 60.0f);
    render::CommandStream& stream = *race.stream;
    const render::StreamCamera camera = stream.camera;

    render::Settings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    const auto policy = static_cast<std::uint32_t>(state.range(0));
    auto started = host::live::startCinematic(*device, disc, {}, settings, 2, kWidth, kHeight, clock, false, policy,
                                              render::AntiAliasing::taa, nullptr);
    if (!started.ok) throw std::runtime_error(started.error);
    host::live::CinematicLive& cinematic = started.value;
    if (auto loaded = cinematic.stage->finishLoad(); !loaded.ok) throw std::runtime_error(loaded.error);

    // Shot 2's camera round the character, with shot 13's figures placing
    // the two cars and its sparks.
    const ui::CinematicFrame placed =
        firstFrame(cinematic.state, [](const ui::CinematicFrame& f) { return f.figures[0].posed; });
    ui::CinematicFrame scene =
        firstFrame(cinematic.state, [](const ui::CinematicFrame& f) { return f.light.present != 0; });
    scene.figureMask = placed.figureMask;
    scene.figures = placed.figures;
    scene.sparks = placed.sparks;
    const ui::CinematicFrame card = firstFrame(
        cinematic.state, [](const ui::CinematicFrame& f) { return f.shotKind == 2 && !f.cardPrimitives.empty(); });

    auto raceOutput = bench::pictureTarget(*device, kWidth, kHeight);
    auto output = bench::pictureTarget(*device, kWidth, kHeight);
    device->waitIdle(device->signal());
    // The device's scope times, taken after each picture: the scene
    // picture's by name, without making strings of the names once met.
    std::vector<rhi::ScopeTime> times;
    times.reserve(256);
    std::map<std::string, std::uint64_t, std::less<>> sceneScopes;
    const auto collect = [&](bool keep) {
        times.clear();
        device->collectScopeTimes(times);
        if (!keep) return;
        for (const rhi::ScopeTime& t : times) {
            const std::string_view name = t.name != nullptr ? t.name : "?";
            auto at = sceneScopes.find(name);
            if (at == sceneScopes.end()) at = sceneScopes.emplace(std::string(name), 0).first;
            at->second += t.durationNanoseconds;
        }
    };
    double raceSeconds = 0, sceneSeconds = 0, cardSeconds = 0;
    std::uint64_t rounds = 0, allocations = 0;
    bool drewView = true;
    for (auto _ : state) {
        ++stream.camera.frameNumber;
        stream.camera.historyValid = rounds == 0 ? camera.historyValid : 1;
        const auto t0 = Clock::now();
        const auto raced = recorder.recordView(stream, *raceOutput, rhi::UseShaderRead);
        if (!raced.ok) throw std::runtime_error(raced.error);
        device->waitIdle(raced.value);
        const auto t1 = Clock::now();
        collect(false);
        const std::uint64_t before = bench::allocationCount();
        const auto t2 = Clock::now();
        const auto drawn = cinematic.pictures->draw(scene, *output, rhi::UseShaderRead);
        if (!drawn.ok) throw std::runtime_error(drawn.error);
        device->waitIdle(drawn.value);
        const auto t3 = Clock::now();
        drewView = drewView && cinematic.pictures->drewView();
        collect(true);
        const auto t4 = Clock::now();
        const auto carded = cinematic.pictures->draw(card, *output, rhi::UseShaderRead);
        if (!carded.ok) throw std::runtime_error(carded.error);
        device->waitIdle(carded.value);
        const auto t5 = Clock::now();
        collect(false);
        if (++rounds > kWarmUp) allocations += bench::allocationCount() - before;
        raceSeconds += std::chrono::duration<double>(t1 - t0).count();
        sceneSeconds += std::chrono::duration<double>(t3 - t2).count();
        cardSeconds += std::chrono::duration<double>(t5 - t4).count();
    }
    stream.camera = camera;
    if (!drewView) state.SkipWithError("the cinematic's scene picture was blank");
    const double perRound = 1e3 / static_cast<double>(std::max<std::uint64_t>(rounds, 1));
    state.counters["sceneOverRace"] = sceneSeconds / raceSeconds;
    state.counters["cardOverRace"] = cardSeconds / raceSeconds;
    state.counters["race_ms"] = raceSeconds * perRound;
    state.counters["scene_ms"] = sceneSeconds * perRound;
    state.counters["card_ms"] = cardSeconds * perRound;
    // The scene picture's device time by pass, in milliseconds a picture.
    for (const char* scope : {"scene", "post", "resolve", "hud", "compose"}) {
        const auto at = sceneScopes.find(std::string_view(scope));
        state.counters[std::string("scene_") + scope + "_ms"] =
            at == sceneScopes.end() ? 0.0 : static_cast<double>(at->second) / 1e9 * perRound;
    }
    state.counters["allocs_per_round"] =
        rounds > kWarmUp ? static_cast<double>(allocations) / static_cast<double>(rounds - kWarmUp) : 0.0;
    state.counters["gpuSkin"] = cinematic.stage->shownScene()->skinMode;
    device->waitIdle(device->signal());
    (void)recorder.noteGpuDone();
}
BENCHMARK(cinematicPictureAgainstRace)
    ->ArgName("cpuSkin")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
