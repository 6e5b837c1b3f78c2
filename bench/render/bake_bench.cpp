// The lighting bake of the enlarged in-memory race (64 blocks, 32 course
// textures of 256 x 256, 14 cars) beside its floor, an FNV-1a 64 pass over
// the course meshes' vertex and index bytes: the goal is at most eight times
// the floor. Then the scene's texture compression at 1, 2 and 8 workers, on
// the processor and with the GPU encoder on the run back end.

#include "core/hash.hpp"
#include "render/compress/device_texture_encoder.hpp"
#include "render/compress/texture_compression.hpp"
#include "render/rtdata/lighting_bake.hpp"
#include "render/rtdata/ray_tracing_setup.hpp"
#include "render/scene/build_scene.hpp"
#include "render/scene/texture_mips.hpp"
#include "shaders/cpu_kernels.hpp"
#include "support/scene_builders.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace {

using namespace varnel;
using namespace varnel::render;
using Clock = std::chrono::steady_clock;

Scene& enlargedScene() {
    static Scene scene = [] {
        auto built = buildScene(test::scene::enlargedView(64, 32, 14), 0, false, nullptr, false);
        if (!built.ok) throw std::runtime_error(built.error);
        return std::move(built.value.scene);
    }();
    return scene;
}

std::uint64_t courseMeshFnv(const Scene& scene) {
    std::uint64_t h = core::kFnv1a64Basis;
    std::vector<bool> seen(scene.meshes.size(), false);
    for (const auto& block : scene.blockPasses)
        for (const CoursePass& pass : block) {
            if (pass.mesh >= scene.meshes.size() || seen[pass.mesh]) continue;
            seen[pass.mesh] = true;
            const SceneMesh& mesh = scene.meshes[pass.mesh];
            h = core::fnv1a64(mesh.vertices.data(), mesh.vertices.size() * sizeof(SceneVertex), h);
            h = core::fnv1a64(mesh.indices.data(), mesh.indices.size() * sizeof(std::uint32_t), h);
        }
    return h;
}

// Both timed in each iteration; `bakeOverFnv` is the goal's ratio.
void BM_LightingBakeAgainstFnv(benchmark::State& state) {
    Scene& scene = enlargedScene();
    sim::LightFacts light;
    light.kind = 3;
    light.lights[0].direction = {0.3f, -0.8f, 0.5f, 0.0f};
    light.lights[0].colour = {0.8f, 0.8f, 0.7f};
    double bakeSeconds = 0;
    double fnvSeconds = 0;
    std::size_t vertices = 0;
    for (auto _ : state) {
        RtSceneState sceneState;
        const auto start = Clock::now();
        const auto bake = RtLightingBake::build(scene, &light, sceneState, {});
        const auto middle = Clock::now();
        std::uint64_t h = 0;
        for (int repeat = 0; repeat < 4; ++repeat) h ^= courseMeshFnv(scene);
        benchmark::DoNotOptimize(h);
        const auto end = Clock::now();
        bakeSeconds += std::chrono::duration<double>(middle - start).count();
        fnvSeconds += std::chrono::duration<double>(end - middle).count() / 4;
        vertices = bake->normalStats.vertices;
    }
    state.counters["bakeOverFnv"] = bakeSeconds / fnvSeconds;
    state.counters["bake_ms"] = bakeSeconds * 1e3 / double(state.iterations());
    state.counters["courseVertices"] = double(vertices);
}
BENCHMARK(BM_LightingBakeAgainstFnv)->Unit(benchmark::kMillisecond);

// compressSceneTextures over the enlarged race's pictures after filtering;
// range(1) 1 hands batches to the GPU encoder (the CPU reference device here).
void BM_CompressSceneTextures(benchmark::State& state) {
    static const std::vector<SceneTexture> filtered = [] {
        Scene& scene = enlargedScene();
        Scene copy;
        copy.pictures = scene.pictures;
        copy.drawStates = scene.drawStates;
        filterSceneTextures(copy);
        return copy.pictures;
    }();
    const auto workers = static_cast<std::uint32_t>(state.range(0));
    shaders::registerCpuKernels(); // as the program does before it makes a device
    DeviceTextureEncoder encoder("");
    TextureEncoder* gpu = state.range(1) != 0 ? &encoder : nullptr;
    std::uint64_t onGpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene;
        scene.pictures = filtered;
        state.ResumeTiming();
        onGpu = compressSceneTextures(scene, {}, workers, gpu, 64u << 20).onGpu;
    }
    state.counters["onGpu"] = double(onGpu);
}
BENCHMARK(BM_CompressSceneTextures)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({8, 0})
    ->Args({1, 1})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
