// buildScene on an enlarged in-memory race (64 blocks, 32 course textures of
// 256 x 256, 14 cars of two models) beside the floor: an FNV-1a 64 pass over
// the input's vertex, index and texel bytes. The goal is a build of at most
// three times the floor. The stages run alone give their shares of the build.

#include "core/hash.hpp"
#include "render/scene/animated_textures.hpp"
#include "render/scene/build_scene.hpp"
#include "render/scene/scene_stages.hpp"
#include "support/scene_builders.hpp"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace varnel;
using namespace varnel::render;

const assets::CourseView& view() {
    static const assets::CourseView v = test::scene::enlargedView(64, 32, 14);
    return v;
}

template <class T> std::uint64_t hashOf(const std::vector<T>& values, std::uint64_t h) {
    return core::fnv1a64(values.data(), values.size() * sizeof(T), h);
}

std::uint64_t inputFnvOnce(const assets::CourseView& v) {
    std::uint64_t h = core::kFnv1a64Basis;
    for (const assets::CourseBlock& block : v.course.blocks)
        for (const auto& program : block.passes) h = hashOf(program.indices, hashOf(program.vertices, h));
    for (const auto& pictures : v.courseTextures.pictures)
        for (const assets::Picture& p : pictures) h = hashOf(p.indices, h);
    for (const auto& [model, file] : v.cars.geometry)
        for (const assets::ModelPart& part : file.bodyParts.parts) h = hashOf(part.indices, hashOf(part.vertices, h));
    for (const assets::ModelPart& part : v.propsTable.parts) h = hashOf(part.indices, hashOf(part.vertices, h));
    return h;
}

void inputFnv(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(inputFnvOnce(view()));
}
BENCHMARK(inputFnv)->Unit(benchmark::kMillisecond);

void buildSceneWhole(benchmark::State& state) {
    for (auto _ : state) {
        auto built = buildScene(view(), 0, false, nullptr, false);
        if (!built.ok) throw std::runtime_error(built.error);
        benchmark::DoNotOptimize(built.value.scene.meshes.data());
    }
}
BENCHMARK(buildSceneWhole)->Unit(benchmark::kMillisecond);

// Stage by stage: the course passes (with the texture table), the cars, and
// the texture table's crop and expansion, each alone.
void stageCoursePasses(benchmark::State& state) {
    for (auto _ : state) {
        SceneBuild build;
        const CourseTextureTable table = courseTextureTable(view().courseTextures);
        if (!coursePasses(build, view(), table, 0).ok) throw std::runtime_error("course passes");
        benchmark::DoNotOptimize(build.scene.meshes.data());
    }
}
BENCHMARK(stageCoursePasses)->Unit(benchmark::kMillisecond);

void stageCars(benchmark::State& state) {
    for (auto _ : state) {
        SceneBuild build;
        if (!sceneCars(build, view(), {}).ok) throw std::runtime_error("cars");
        benchmark::DoNotOptimize(build.scene.carSets.data());
    }
}
BENCHMARK(stageCars)->Unit(benchmark::kMillisecond);

void stageTextures(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        SceneBuild build;
        CourseTextureTable table = courseTextureTable(view().courseTextures);
        if (!coursePasses(build, view(), table, 0).ok) throw std::runtime_error("course passes");
        build.scene.pictures = std::move(table.pictures);
        std::vector<IndexedTexture> list;
        for (std::size_t i = 0; i < view().courseTextures.pictures.size(); ++i)
            list.push_back({static_cast<std::uint32_t>(i), &view().courseTextures.pictures[i]});
        state.ResumeTiming();
        auto report = sceneTextures(build.scene, list, false);
        if (!report.ok) throw std::runtime_error(report.error);
        benchmark::DoNotOptimize(report.value.texturesCut);
    }
}
BENCHMARK(stageTextures)->Unit(benchmark::kMillisecond);

} // namespace
