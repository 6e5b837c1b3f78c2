// The passes after the scene on the CPU reference device (one device
// thread) at 1280 x 720, each against a memcpy of its target's bytes timed
// in the same run: fade and grade (goal: at most 40x), compose (40x), the
// TAA resolve blending a history (150x), the depth of field at zoom 1 with
// two round trips and four bands (200x), the race HUD's layer and resolve
// (60x); the upload of the race HUD's sheets beside a memcpy of their bytes
// (3x). Each reports allocations per picture after the warm-up. The whole
// race picture at 640 x 448 on all cores (scene, passes, HUD, compose) is in
// execute_bench's neighbour below: pictures a second and each pass's share
// of the device's time.

#include "counting_allocator.hpp"
#include "render/frame/hud.hpp"
#include "render/hud_pass/hud_pass.hpp"
#include "render/post/compose_pass.hpp"
#include "render/post/dof_pass.hpp"
#include "render/post/fade_pass.hpp"
#include "render/post/grade_pass.hpp"
#include "render/post/menu_over_pass.hpp"
#include "render/post/overlay_pass.hpp"
#include "render/post/taa_pass.hpp"
#include "render/targets/picture_upload.hpp"
#include "support/cpu_device.hpp"
#include "support/hud_art.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

using namespace varnel;
using namespace varnel::render;

constexpr std::uint32_t kW = 1280, kH = 720;

// One device thread (or `threads`) and the view's targets, filled with a gradient.
struct Bench {
    std::unique_ptr<rhi::Device> device;
    SceneTargets targets;

    explicit Bench(unsigned threads = 1, std::uint32_t width = kW, std::uint32_t height = kH)
        : device(varnel::test::cpuDevice({}, threads)), targets(makeSceneTargets(*device, width, height)) {
        rhi::CommandList* list = device->createCommandList();
        list->use(*targets.colour, rhi::UseRenderTarget, -1);
        const float grey[4] = {0.4f, 0.5f, 0.6f, 1.0f};
        list->clearColour(*targets.colour, grey);
        list->use(*targets.depth, rhi::UseDepthWrite, -1);
        list->clearDepth(*targets.depth, 0.3f, 0);
        list->use(*targets.motion, rhi::UseRenderTarget, -1);
        const float zero[4] = {0, 0, 0, 0};
        list->clearColour(*targets.motion, zero);
        list->use(*targets.reactive, rhi::UseRenderTarget, -1);
        list->clearColour(*targets.reactive, zero);
        device->waitIdle(device->submit(list));
    }
    // Records, submits and waits for one picture of `record`.
    void run(benchmark::State& state, const std::function<bool(rhi::CommandList&)>& record) {
        for (int i = 0; i < 2; ++i) once(record); // warm-up
        const std::uint64_t before = bench::allocationCount();
        std::uint64_t pictures = 0;
        for (auto _ : state) {
            once(record);
            ++pictures;
        }
        state.counters["allocs_per_picture"] =
            static_cast<double>(bench::allocationCount() - before) / static_cast<double>(pictures ? pictures : 1);
    }
    void once(const std::function<bool(rhi::CommandList&)>& record) {
        rhi::CommandList* list = device->createCommandList();
        if (!record(*list)) throw std::runtime_error("a pass refused its inputs");
        device->waitIdle(device->submit(list));
    }
};

// The floor's two blocks start on page boundaries: memcpy's `rep movsb` runs
// many times slower when the destination lies 1 to 63 bytes past the source
// modulo 4,096, which would slow the floor and flatter every ratio against it.
void memcpyFloor(benchmark::State& state, std::size_t bytes) {
    std::vector<std::uint8_t> a(bytes + 4096, 1), b(bytes + 4096);
    const auto page = [](std::vector<std::uint8_t>& v) {
        return v.data() + (4096 - reinterpret_cast<std::uintptr_t>(v.data()) % 4096) % 4096;
    };
    std::uint8_t* from = page(a);
    std::uint8_t* to = page(b);
    for (auto _ : state) {
        std::memcpy(to, from, bytes);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_MemcpyColourFloor(benchmark::State& state) { memcpyFloor(state, std::size_t{kW} * kH * 8); }
BENCHMARK(BM_MemcpyColourFloor)->Unit(benchmark::kMillisecond);

void BM_MemcpyOutputFloor(benchmark::State& state) { memcpyFloor(state, std::size_t{kW} * kH * 4); }
BENCHMARK(BM_MemcpyOutputFloor)->Unit(benchmark::kMillisecond);

void BM_Fade(benchmark::State& state) {
    Bench b;
    FadePass pass(*b.device, b.targets);
    const FadeSettings fades = {Float4{0, 0, 0, 0.5f}, Float4{}};
    b.run(state, [&](rhi::CommandList& l) { return pass.record(l, fades).ok; });
}
BENCHMARK(BM_Fade)->Unit(benchmark::kMillisecond);

void BM_Grade(benchmark::State& state) {
    Bench b;
    GradePass pass(*b.device, b.targets);
    ColourGrade grade;
    grade.on = 1;
    grade.levelsOn = 1;
    grade.matrixRows = {Float4{0.9f, 0.05f, 0.05f, 0}, Float4{0.05f, 0.9f, 0.05f, 0}, Float4{0.05f, 0.05f, 0.9f, 0}};
    b.run(state, [&](rhi::CommandList& l) { return pass.record(l, grade).ok; });
}
BENCHMARK(BM_Grade)->Unit(benchmark::kMillisecond);

void composeBench(benchmark::State& state, unsigned threads, std::uint32_t width, std::uint32_t height) {
    Bench b(threads, width, height);
    TaaPass taa(*b.device, b.targets);
    auto hud = makeHudTarget(*b.device, width, height);
    ComposePass pass(*b.device, taa.outputs(), hud);
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    d.width = width;
    d.height = height;
    d.usage = rhi::UseRenderTarget;
    d.name = "output";
    auto output = b.device->createTexture(d);
    b.run(state, [&](rhi::CommandList& l) { return pass.recordView(l, *taa.outputs()[0], *output).ok; });
}

void BM_Compose(benchmark::State& state) { composeBench(state, 1, kW, kH); }
BENCHMARK(BM_Compose)->Unit(benchmark::kMillisecond);

void taaResolveBench(benchmark::State& state, unsigned threads, std::uint32_t width, std::uint32_t height) {
    Bench b(threads, width, height);
    TaaPass pass(*b.device, b.targets);
    ResolvePlan plan;
    plan.width = width;
    plan.height = height;
    plan.historyWeight = 0.9f;
    plan.clipScale = 1.25f;
    b.once([&](rhi::CommandList& l) { return pass.resolve(l, {plan}).ok; });
    plan.useHistory = 1;
    plan.jitterX = 0.25f;
    std::uint32_t read = 1;
    b.run(state, [&](rhi::CommandList& l) {
        plan.readIndex = read;
        read ^= 1u;
        return pass.resolve(l, {plan}).ok;
    });
}

void BM_TaaResolve(benchmark::State& state) { taaResolveBench(state, 1, kW, kH); }
BENCHMARK(BM_TaaResolve)->Unit(benchmark::kMillisecond);

// The two full-screen passes after the scene at the race's 640 x 448 on 1
// and 8 device threads: how they scale (the same run's 1-thread time over
// the 8-thread time is their speed-up).
void BM_ComposeThreads(benchmark::State& state) {
    composeBench(state, static_cast<unsigned>(state.range(0)), 640, 448);
}
BENCHMARK(BM_ComposeThreads)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TaaResolveThreads(benchmark::State& state) {
    taaResolveBench(state, static_cast<unsigned>(state.range(0)), 640, 448);
}
BENCHMARK(BM_TaaResolveThreads)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DepthOfField(benchmark::State& state) {
    Bench b;
    DofPass pass(*b.device, b.targets);
    DepthOfFieldPlanes planes;
    planes.on = 2;
    planes.farCount = 2;
    planes.nearCount = 2;
    planes.farPlanes = {0.5f, 0.25f, 0, 0};
    planes.farAlphas = {0.5f, 0.75f, 0, 0};
    planes.nearPlanes = {0.9f, 0.95f, 0, 0};
    planes.nearAlphas = {0.25f, 0.5f, 0, 0};
    b.run(state, [&](rhi::CommandList& l) { return pass.record(l, planes, 1.0f).ok; });
}
BENCHMARK(BM_DepthOfField)->Unit(benchmark::kMillisecond);

// The one-player race HUD in its countdown (the tests' art) on 16:9.
struct RaceHud {
    assets::RaceHud art = test::hudArtFixture(0);
    HudLayer layer;
    RaceHud() {
        sim::HudFacts facts = test::hudFactsFixture(0);
        facts.startCount = 180;
        facts.lastEventCounter = 12;
        HudCallList calls;
        const auto built = buildHud(layer, calls, facts, 3, art, 16.0f / 9.0f);
        if (!built.ok) throw std::runtime_error(built.error);
    }
};

void BM_RaceHud(benchmark::State& state) {
    Bench b;
    RaceHud hud;
    std::shared_ptr<const HudSheets> sheets = makeHudSheets(*b.device, hud.art.pictures);
    HudPass pass(*b.device, sheets, 2);
    auto target = makeHudTarget(*b.device, kW, kH);
    b.run(state, [&](rhi::CommandList& l) { return pass.record(l, *target, hud.layer, 0).ok; });
    state.counters["quads"] = static_cast<double>(hud.layer.quads.size());
    state.counters["triangles"] = static_cast<double>(hud.layer.triangles.size());
}
BENCHMARK(BM_RaceHud)->Unit(benchmark::kMillisecond);

std::size_t sheetBytes(const assets::RaceHud& art) {
    std::size_t bytes = 0;
    for (const auto& p : art.pictures) bytes += p.rgba.size();
    return bytes;
}

void BM_MemcpySheetsFloor(benchmark::State& state) { memcpyFloor(state, sheetBytes(RaceHud().art)); }
BENCHMARK(BM_MemcpySheetsFloor)->Unit(benchmark::kMicrosecond);

void BM_UploadSheets(benchmark::State& state) {
    auto device = varnel::test::cpuDevice({}, 1);
    const RaceHud hud;
    std::vector<RgbaView> views;
    for (const auto& p : hud.art.pictures) views.push_back({p.width, p.height, p.rgba.data(), p.rgba.size()});
    for (auto _ : state) {
        auto textures = uploadPicturesNow(*device, views, "hud sheet");
        benchmark::DoNotOptimize(textures.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sheetBytes(hud.art)));
}
BENCHMARK(BM_UploadSheets)->Unit(benchmark::kMicrosecond);

} // namespace
