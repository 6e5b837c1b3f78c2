// The CPU reference device on one thread (and two, reported), each figure a
// ratio to a floor timed in the same run: clearColour of a 1280 x 720
// RGBA16F target against a memset of its bytes; a full-screen constant kernel
// into it against the same memset; a textured full-screen pass RGBA8 ->
// RGBA8 against a memcpy of the target; upload, copy in, copy out and read
// of 1280 x 720 RGBA8 against two memcpys; a list of small one-triangle
// draws, a draw's cost end to end against a memcpy of its records; the
// workers' fork and join, a picture's worth of short shared jobs against the
// same jobs on the calling thread alone.
// Allocations per repeated frame after warm-up are counted.

#include "counting_allocator.hpp"
#include "rhi/cpu/device.hpp"
#include "rhi/cpu/internal.hpp"
#include "rhi/cpu/kernels.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using namespace varnel;
using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kWidth = 1280, kHeight = 720;

void constantPixel(const rhi::cpu::KernelContext&, rhi::cpu::PixelBatch& b) {
    for (std::uint32_t j = 0; j < b.count; ++j) {
        b.colour[0][0][j] = 0.25f;
        b.colour[0][1][j] = 0.5f;
        b.colour[0][2][j] = 1.5f;
        b.colour[0][3][j] = 1.0f;
    }
}

void texturedPixel(const rhi::cpu::KernelContext& k, rhi::cpu::PixelBatch& b) {
    k.sampleLevels(0, k.constant(0, 0), b.varyings[0], b.varyings[1], 0.0f, b.count, b.colour[0]);
}

void fullscreenVertex(const rhi::cpu::KernelContext&, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    const float x = in.vertexId == 1 ? 3.0f : -1.0f, y = in.vertexId == 2 ? 3.0f : -1.0f;
    out.position[0] = x;
    out.position[1] = y;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
    out.varyings[0] = (x + 1.0f) * 0.5f;
    out.varyings[1] = (1.0f - y) * 0.5f;
}

// The same triangle without varyings, for passes that read none.
void positionVertex(const rhi::cpu::KernelContext&, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    out.position[0] = in.vertexId == 1 ? 3.0f : -1.0f;
    out.position[1] = in.vertexId == 2 ? 3.0f : -1.0f;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
}

// A triangle of a few pixels in cell b0[0] of a grid of 16-pixel cells.
void smallVertex(const rhi::cpu::KernelContext& k, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    const std::uint32_t cell = k.constant(0, 0);
    const float x = static_cast<float>(cell % (kWidth / 16) * 16 + (in.vertexId == 1 ? 4 : 0));
    const float y = static_cast<float>(cell / (kWidth / 16) % (kHeight / 16) * 16 + (in.vertexId == 2 ? 4 : 0));
    out.position[0] = x / kWidth * 2.0f - 1.0f;
    out.position[1] = 1.0f - y / kHeight * 2.0f;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
}

void registerBenchKernels() {
    static std::once_flag once;
    std::call_once(once, [] {
        using rhi::cpu::Stage;
        rhi::cpu::KernelInfo k[5];
        k[4] = {"bench-small-vs", Stage::Vertex, smallVertex, nullptr, nullptr, 0, 0};
        k[3] = {"bench-position-vs", Stage::Vertex, positionVertex, nullptr, nullptr, 0, 0};
        k[0] = {"bench-fullscreen-vs", Stage::Vertex, fullscreenVertex, nullptr, nullptr, 2, 0};
        k[1] = {"bench-constant-ps", Stage::Pixel, nullptr, constantPixel, nullptr, 0, 0};
        k[2] = {"bench-textured-ps", Stage::Pixel, nullptr, texturedPixel, nullptr, 0, rhi::cpu::KernelNoDerivatives};
        rhi::cpu::registerKernels(k);
    });
}

// The fastest of `runs` timings of `work`, in seconds.
template <typename Work> double fastest(int runs, const Work& work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

struct Rig {
    explicit Rig(unsigned threads) : device(rhi::cpu::makeDevice({}, threads)) {
        registerBenchKernels();
        layout.name = "bench";
        layout.count = 1;
        layout.inputAssembler = 1;
        layout.entries[0] = {rhi::LayoutEntryKind::Constants, 0, 1, 0};
    }
    std::shared_ptr<rhi::Texture> texture(rhi::Format format, std::uint32_t usage, std::uint32_t initial) {
        rhi::TextureDesc d;
        d.format = format;
        d.width = kWidth;
        d.height = kHeight;
        d.usage = usage;
        d.initialUse = initial;
        d.name = "bench";
        return device->createTexture(d);
    }
    std::shared_ptr<rhi::Pipeline> pipeline(const char* vs, const char* ps, rhi::Format format) {
        rhi::GraphicsPipelineDesc p;
        p.layout = &layout;
        p.vs = rhi::cpu::kernelCode(vs);
        p.ps = rhi::cpu::kernelCode(ps);
        p.colourFormats[0] = format;
        return device->graphicsPipeline(p);
    }
    void fullscreen(rhi::Texture& target, rhi::Pipeline& pso, std::uint32_t constant) {
        rhi::CommandList* list = device->createCommandList();
        rhi::Targets t;
        t.colour[0].texture = &target;
        list->setTargets(t);
        list->setViewport(0, 0, kWidth, kHeight, 0, 1);
        list->setScissor(0, 0, kWidth, kHeight);
        list->setPipeline(pso);
        list->setConstants(0, &constant, 1, 0);
        list->draw(3, 0, 1, 0);
        device->submit(list);
    }
    std::unique_ptr<rhi::Device> device;
    rhi::LayoutDesc layout{};
};

void report(benchmark::State& state, double seconds, double floorSeconds, std::uint64_t allocations, double frames) {
    state.counters["x_floor"] = seconds / floorSeconds;
    state.counters["ms"] = seconds * 1e3;
    state.counters["floor_ms"] = floorSeconds * 1e3;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
}

void BM_clearColour(benchmark::State& state) {
    Rig rig(static_cast<unsigned>(state.range(0)));
    auto target = rig.texture(rhi::Format::RGBA16F, rhi::UseRenderTarget, rhi::UseRenderTarget);
    std::vector<std::uint8_t> bytes(std::size_t{kWidth} * kHeight * 8);
    const float colour[4] = {0.25f, 0.5f, 1.5f, 1.0f};
    auto frame = [&] {
        rhi::CommandList* list = rig.device->createCommandList();
        list->clearColour(*target, colour);
        rig.device->submit(list);
    };
    frame();
    double seconds = 1e9;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        seconds = std::min(seconds, fastest(1, frame));
        allocations += bench::allocationCount() - before;
    }
    const double floor = fastest(20, [&] {
        std::memset(bytes.data(), static_cast<int>(bytes.size() & 0x7F), bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    });
    report(state, seconds, floor, allocations, static_cast<double>(state.iterations()));
}

void BM_constantKernel(benchmark::State& state) {
    Rig rig(static_cast<unsigned>(state.range(0)));
    auto target = rig.texture(rhi::Format::RGBA16F, rhi::UseRenderTarget, rhi::UseRenderTarget);
    auto pso = rig.pipeline("bench-position-vs", "bench-constant-ps", rhi::Format::RGBA16F);
    std::vector<std::uint8_t> bytes(std::size_t{kWidth} * kHeight * 8);
    auto frame = [&] { rig.fullscreen(*target, *pso, 0); };
    frame();
    double seconds = 1e9;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        seconds = std::min(seconds, fastest(1, frame));
        allocations += bench::allocationCount() - before;
    }
    const double floor = fastest(20, [&] {
        std::memset(bytes.data(), static_cast<int>(bytes.size() & 0x7F), bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    });
    report(state, seconds, floor, allocations, static_cast<double>(state.iterations()));
}

void BM_texturedPass(benchmark::State& state) {
    Rig rig(static_cast<unsigned>(state.range(0)));
    auto source = rig.texture(rhi::Format::RGBA8, rhi::UseShaderRead, rhi::UseShaderRead);
    auto target = rig.texture(rhi::Format::RGBA8, rhi::UseRenderTarget, rhi::UseRenderTarget);
    auto pso = rig.pipeline("bench-fullscreen-vs", "bench-textured-ps", rhi::Format::RGBA8);
    auto set = rig.device->createDescriptorSet(1, "bench");
    const std::int8_t mip = 0;
    set->set(0, source.get(), mip, false);
    std::vector<std::uint8_t> a(std::size_t{kWidth} * kHeight * 4, 7), b(a.size());
    auto frame = [&] { rig.fullscreen(*target, *pso, set->baseIndex()); };
    frame();
    double seconds = 1e9;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        seconds = std::min(seconds, fastest(1, frame));
        allocations += bench::allocationCount() - before;
    }
    const double floor = fastest(20, [&] {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    });
    report(state, seconds, floor, allocations, static_cast<double>(state.iterations()));
}

void BM_uploadAndReadBack(benchmark::State& state) {
    Rig rig(static_cast<unsigned>(state.range(0)));
    auto texture = rig.texture(rhi::Format::RGBA8, rhi::UseCopyDest | rhi::UseCopySource, rhi::UseCopyDest);
    const rhi::CopyLayout layout = rig.device->copyLayout(rhi::Format::RGBA8, kWidth, kHeight, 0);
    rhi::BufferDesc bd;
    bd.size = layout.bytes;
    bd.memory = rhi::MemoryKind::Upload;
    auto upload = rig.device->createBuffer(bd, nullptr, 0);
    bd.memory = rhi::MemoryKind::Readback;
    auto readBack = rig.device->createBuffer(bd, nullptr, 0);
    std::vector<std::uint8_t> picture(layout.bytes, 3), out(layout.bytes);
    auto frame = [&] {
        std::memcpy(upload->mapped(), picture.data(), picture.size());
        rhi::CommandList* list = rig.device->createCommandList();
        list->copyBufferToTexture(*texture, 0, *upload, layout, 0, 0);
        list->use(*texture, rhi::UseCopySource, -1);
        list->copyTextureToBuffer(*readBack, layout, *texture, 0);
        list->use(*texture, rhi::UseCopyDest, -1);
        rig.device->submit(list);
        std::memcpy(out.data(), readBack->mapped(), out.size());
    };
    frame();
    double seconds = 1e9;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        seconds = std::min(seconds, fastest(1, frame));
        allocations += bench::allocationCount() - before;
    }
    const double floor = fastest(20, [&] {
        std::memcpy(upload->mapped(), picture.data(), picture.size());
        std::memcpy(out.data(), upload->mapped(), out.size());
        benchmark::DoNotOptimize(out.data());
    });
    report(state, seconds, floor, allocations, static_cast<double>(state.iterations()));
}

// A list of kSmallDraws one-triangle draws of a few pixels each, its own
// constant a draw, recorded, submitted and drawn: the time a draw, end to
// end, beside a memcpy of 64 bytes a draw (the size of a draw's records,
// its constant and its draw).
constexpr std::uint32_t kSmallDraws = 2000;

void BM_smallDraws(benchmark::State& state) {
    Rig rig(static_cast<unsigned>(state.range(0)));
    auto target = rig.texture(rhi::Format::RGBA16F, rhi::UseRenderTarget, rhi::UseRenderTarget);
    auto pso = rig.pipeline("bench-small-vs", "bench-constant-ps", rhi::Format::RGBA16F);
    std::vector<std::uint8_t> a(std::size_t{kSmallDraws} * 64, 5), b(a.size());
    auto frame = [&] {
        rhi::CommandList* list = rig.device->createCommandList();
        rhi::Targets t;
        t.colour[0].texture = target.get();
        list->setTargets(t);
        list->setViewport(0, 0, kWidth, kHeight, 0, 1);
        list->setScissor(0, 0, kWidth, kHeight);
        list->setPipeline(*pso);
        for (std::uint32_t d = 0; d < kSmallDraws; ++d) {
            list->setConstants(0, &d, 1, 0);
            list->draw(3, 0, 1, 0);
        }
        rig.device->submit(list);
    };
    frame();
    double seconds = 1e9;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        seconds = std::min(seconds, fastest(1, frame));
        allocations += bench::allocationCount() - before;
    }
    const double floor = fastest(20, [&] {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    });
    report(state, seconds, floor, allocations, static_cast<double>(state.iterations()));
    state.counters["ns_per_draw"] = seconds * 1e9 / kSmallDraws;
}

// A picture's forks: kForks shared jobs of kForkItems pieces of about a
// microsecond each, a serial stretch of `gap` microseconds before each (the
// calling thread's own work between two passes, or between two pictures at
// a gap of thousands), on `threads` workers, against the same round on the
// calling thread alone in the same run. us_per_fork is what a fork costs
// beyond its share of the work: the wake, the join and the workers' tail.
constexpr std::uint32_t kForks = 24, kForkItems = 64;

std::uint64_t pieceOfWork(std::uint64_t seed) {
    for (int i = 0; i < 3000; ++i) seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed;
}

void spinFor(double microseconds) {
    const auto until = Clock::now() + std::chrono::duration<double, std::micro>(microseconds);
    while (Clock::now() < until) {}
}

void BM_forkJoin(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    const auto gap = static_cast<double>(state.range(1));
    rhi::cpu::Workers many(threads), one(1);
    std::atomic<std::uint64_t> sink{0};
    const auto job = [&](unsigned, std::uint64_t begin, std::uint64_t end) {
        std::uint64_t v = 0;
        for (std::uint64_t i = begin; i < end; ++i) v += pieceOfWork(i);
        sink.fetch_add(v, std::memory_order_relaxed);
    };
    const std::function<void(unsigned, std::uint64_t, std::uint64_t)> shared = job;
    const auto round = [&](rhi::cpu::Workers& workers) {
        for (std::uint32_t f = 0; f < kForks; ++f) {
            spinFor(gap);
            workers.run(kForkItems, shared);
        }
    };
    round(many);
    double seconds = 1e9;
    for (auto _ : state) seconds = std::min(seconds, fastest(1, [&] { round(many); }));
    const double alone = fastest(5, [&] { round(one); });
    const double gaps = fastest(5, [&] {
        for (std::uint32_t f = 0; f < kForks; ++f) spinFor(gap);
    });
    benchmark::DoNotOptimize(sink.load());
    state.counters["ms"] = seconds * 1e3;
    state.counters["alone_ms"] = alone * 1e3;
    state.counters["x_alone"] = seconds / alone;
    // The work's ideal time on the workers: its share each, the gaps serial.
    const double ideal = gaps + (alone - gaps) / threads;
    state.counters["us_per_fork"] = (seconds - ideal) * 1e6 / kForks;
}

BENCHMARK(BM_forkJoin)
    ->Name("forkJoin")
    ->ArgNames({"threads", "gap_us"})
    ->Args({8, 20})
    ->Args({8, 2000})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_smallDraws)->Name("smallDraws")->Arg(1)->Arg(8)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_clearColour)->Name("clearColour")->Arg(1)->Arg(2)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_constantKernel)->Name("constantKernel")->Arg(1)->Arg(2)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_texturedPass)->Name("texturedPass")->Arg(1)->Arg(2)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_uploadAndReadBack)
    ->Name("uploadAndReadBack")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

} // namespace
