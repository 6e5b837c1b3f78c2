// The top-level build of a frame at the world's whole capacity (1,024
// instances over 256 rows) beside its floor, a memcpy of the frame's
// instance records: the goal is at most twice the floor. The recording
// device stands in for a device with acceleration structures.
//
// The floor copies between two buffers aligned to 64 bytes. Where the
// copy's ends fall is otherwise the allocator's choice, and glibc's memcpy
// of this size (rep movsb) runs about 15 times slower on some processors
// (AMD Zen here) when the destination sits 16 bytes past the source's
// alignment: 67 us in place of 4.6 us for these 196,608 bytes. The floor
// then measured that accident, not the records' bytes.

#include "render/raytrace/ray_trace_scene.hpp"
#include "support/recording_device.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

using namespace varnel;
using namespace varnel::render;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kCapacity = 1024;
constexpr std::uint16_t kRows = 256;

struct AlignedBytes {
    void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t{64}); }
};
using Bytes = std::unique_ptr<std::uint8_t[], AlignedBytes>;
Bytes alignedBytes(std::size_t n) {
    return Bytes(static_cast<std::uint8_t*>(::operator new[](n, std::align_val_t{64})));
}

void BM_BuildTlasAgainstMemcpy(benchmark::State& state) {
    test::RecordingDevice device;
    device.featureSet.rayTracing = true;
    RtGeometryTable table;
    table.geometries.assign(kRows, {{0, 0, 3, 3, 1, {}}});
    for (std::uint16_t r = 0; r < kRows; ++r) {
        table.materials.push_back({0, 0, r, 0});
        table.rows.push_back({r, r});
        table.rowOfKey[rtRowKey(1, r, 0, 0)] = r;
    }
    table.instanceCapacity = kCapacity;
    RtSceneBuffers buffers;
    rhi::BufferDesc d;
    d.size = 600;
    d.name = "scene vertices";
    buffers.vertices = device.createBuffer(d, nullptr, 0);
    d.size = 40;
    d.name = "scene indices";
    buffers.indices = device.createBuffer(d, nullptr, 0);
    buffers.meshes = {{0, 0}};
    auto world = RayTraceScene::createFinished(device, std::move(table), std::move(buffers), 1);

    RayTracingRecord record;
    record.on = 1;
    record.reflections = 1;
    for (std::uint32_t i = 0; i < kCapacity; ++i) {
        RtInstance instance;
        instance.kind = 1;
        instance.object = static_cast<std::uint16_t>(i % kRows);
        instance.world = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, static_cast<float>(i), 0, 0, 1};
        record.instances.push_back(instance);
    }
    record.lights.resize(96);
    const std::size_t bytes = record.instances.size() * sizeof(RtInstance);
    const Bytes from = alignedBytes(bytes), copy = alignedBytes(bytes);
    std::memcpy(from.get(), record.instances.data(), bytes);
    std::memset(copy.get(), 0, bytes);
    rhi::CommandList* list = device.createCommandList();
    double buildSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        device.log.clear();
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(world->buildTlas(*list, record, 0));
        const auto t1 = Clock::now();
        std::memcpy(copy.get(), from.get(), bytes);
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        buildSeconds += std::chrono::duration<double>(t1 - t0).count();
        floorSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["buildOverMemcpy"] = buildSeconds / floorSeconds;
}
BENCHMARK(BM_BuildTlasAgainstMemcpy);

} // namespace
