// The executor's ray-traced branches on the recording device with
// acceleration structures: the world's set-up and removal, the bake's
// inputs, the stream check and the passes inside the scene pass.
#include "render/execute/executor.hpp"

#include "execute_fixtures.hpp"
#include "support/recording_device.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace varnel::render {
namespace {

using ::varnel::test::RecordingDevice;

std::shared_ptr<const RtGeometryTable> quadTable() {
    auto t = std::make_shared<RtGeometryTable>();
    t->geometries = {{{0, 0, 6, 4, 1, {}}}};
    t->materials = {{0, 0, 0, 0}};
    t->rows = {{0, 0}};
    t->rowOfKey = {{rtRowKey(0, 0, 0, 0), 0}};
    t->instanceCapacity = 8;
    return t;
}

RtOptions worldOn() {
    RtOptions o;
    o.enabled = true;
    o.carLevels = 1;
    o.shadows = true;
    return o;
}

std::size_t indexOf(const std::vector<std::string>& log, const std::string& line, std::size_t from = 0) {
    for (std::size_t i = from; i < log.size(); ++i)
        if (log[i] == line) return i;
    return log.size();
}

struct RtExecutor {
    RecordingDevice device;
    Scene scene = test::quadScene();
    std::unique_ptr<Executor> executor;
    SceneTargets targets;
    CommandStream stream;

    RtExecutor() {
        device.featureSet.rayTracing = true;
        executor = std::make_unique<Executor>(device, scene, 2);
        targets = makeSceneTargets(device, 16, 8);
        test::plainStream(stream, 16, 8);
        stream.rayTracing.on = 1;
        stream.rayTracing.instances.resize(1);
    }
    ~RtExecutor() { executor->noteGpuDone(); }
};

TEST(ExecutorRayTracing, StreamCheckAsksTheWorld) {
    RtExecutor f;
    auto result = f.executor->checkStreamAgainstScene(f.stream);
    EXPECT_EQ(result.error, "the stream asks for ray tracing and the scene in place has no ray-traced world "
                            "(Executor::enableRayTracing, or a StagedScene made with RtOptions)");
    f.executor->enableRayTracing(f.scene, worldOn(), quadTable());
    ASSERT_NE(f.executor->rayTraceScene(), nullptr);
    EXPECT_EQ(f.executor->rayTraceScene()->slotCount(), 2u);
    EXPECT_TRUE(f.executor->checkStreamAgainstScene(f.stream).ok);
    f.stream.rayTracing.instances[0].kind = 1;
    EXPECT_EQ(f.executor->checkStreamAgainstScene(f.stream).error,
              "a ray-tracing instance (kind 1, object 0, part 0, level 0) has no geometry in the scene's ray-traced "
              "world");
    // World off removes it, its objects retired.
    RtOptions off;
    f.device.log.clear();
    f.executor->enableRayTracing(f.scene, off, nullptr);
    EXPECT_EQ(f.executor->rayTraceScene(), nullptr);
    EXPECT_FALSE(f.device.calls("retire kind=5").empty());
}

TEST(ExecutorRayTracing, AnotherScenesMeshesStopTheProgram) {
    RtExecutor f;
    Scene other = test::quadScene();
    other.meshes[0].indices.push_back(0);
    EXPECT_DEATH(f.executor->enableRayTracing(other, worldOn(), quadTable()),
                 "Executor::enableRayTracing is given a scene other than the one in place");
}

TEST(ExecutorRayTracing, SunShadowsRunJustBeforeTheShadowRow) {
    RtExecutor f;
    f.executor->enableRayTracing(f.scene, worldOn(), quadTable());
    f.stream.rayTracing.shadows = 1;
    f.stream.rayTracing.hasSunDirection = 1;
    f.stream.rayTracing.sunDirection = {0.0f, 1.0f, 0.0f, 0.0f};
    f.stream.rows[1].push_back(test::quadDraw(0));  // course0
    f.stream.rows[13].push_back(test::quadDraw(0)); // light-trails, after the shadows row
    rhi::CommandList* list = f.device.createCommandList();
    f.device.log.clear();
    ASSERT_TRUE(f.executor->recordStream(*list, f.stream, f.targets, 1).ok);
    // The list's calls only (the shadow pass is made on first use).
    std::vector<std::string> log;
    for (const auto& line : f.device.log)
        if (line.rfind("list.", 0) == 0) log.push_back(line);
    const std::size_t tlas = indexOf(log, "list.beginScope tlas_build");
    const std::size_t scene = indexOf(log, "list.beginScope scene");
    const std::size_t shadows = indexOf(log, "list.beginScope rt_shadows");
    ASSERT_LT(tlas, scene);
    ASSERT_LT(scene, shadows);
    ASSERT_LT(shadows, log.size());
    // Course draw before, glass draw after; the scene scope ends first and
    // starts again after the pass; targets loaded again.
    std::vector<std::size_t> draws;
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].rfind("list.drawIndexed", 0) == 0) draws.push_back(i);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_LT(draws[0], shadows);
    EXPECT_GT(draws[1], shadows);
    EXPECT_EQ(log[shadows - 1], "list.endScope");
    EXPECT_EQ(log[shadows - 3], "list.endTargets");
    const std::size_t back = indexOf(log, "list.beginScope scene", shadows);
    EXPECT_LT(back, draws[1]);
    EXPECT_EQ(std::count(log.begin(), log.end(), "list.beginScope rt_shadows"), 1);
    // The shadow pass reads the depth through entry 4 of the slot's set.
    std::string constants;
    for (std::size_t i = shadows; i < back; ++i)
        if (log[i].rfind("list.setConstants", 0) == 0) constants = log[i];
    char expected[16];
    std::snprintf(expected, sizeof expected, " %08x", f.executor->frameSlot(1).sceneSet->baseIndex() + 4);
    EXPECT_EQ(constants.substr(constants.find("offset=0") + 8 + 9, 9), expected);
}

TEST(ExecutorRayTracing, DebugViewAndItsPicture) {
    RtExecutor f;
    f.executor->enableRayTracing(f.scene, worldOn(), quadTable());
    EXPECT_EQ(f.executor->rtDebugPicture(), nullptr);
    f.executor->setRtDebug(4, {0xFF0000FFu});
    rhi::CommandList* list = f.device.createCommandList();
    f.device.log.clear();
    ASSERT_TRUE(f.executor->recordStream(*list, f.stream, f.targets, 0).ok);
    EXPECT_EQ(f.device.calls("list.dispatch"), (std::vector<std::string>{"list.dispatch 2 1 1"}));
    ASSERT_NE(f.executor->rtDebugPicture(), nullptr);
    EXPECT_EQ(f.executor->rtDebugPicture()->desc().width, 16u);
}

TEST(ExecutorRayTracing, LitOrReflectiveFramesNeedTheirPipelines) {
    RtExecutor f;
    f.executor->enableRayTracing(f.scene, worldOn(), quadTable());
    rhi::CommandList* list = f.device.createCommandList();
    f.stream.rayTracing.litConstantsLit = 1;
    EXPECT_DEATH((void)f.executor->recordStream(*list, f.stream, f.targets, 0),
                 "a frame says its objects are lit by RT lighting");
    f.stream.rayTracing.litConstantsLit = 0;
    f.stream.rayTracing.reflections = 1;
    EXPECT_DEATH((void)f.executor->recordStream(*list, f.stream, f.targets, 0),
                 "a frame asks for ray-traced reflections");
    ScenePart half{0, 0, 5, 0};
    f.stream.rayTracing.reflections = 0;
    EXPECT_DEATH((void)f.executor->recordPart(*list, f.stream, f.targets, 0, half),
                 "a stream with ray tracing on is recorded as one part");
}

TEST(ExecutorRayTracing, BakeInputsCopyTheWeightsBitsAndKeepTheFactors) {
    RtExecutor f;
    f.executor->enableRayTracing(f.scene, worldOn(), quadTable());
    auto bake = std::make_shared<RtLightingBake>();
    bake->courseMeshes = {0};
    bake->courseMeshVertexCounts = {4};
    bake->tunnelWeights = {{0.5f, 0.25f, 0.0f, 1.0f}};
    bake->albedoFactors = {0.75f, 1.0f};
    f.device.log.clear();
    f.executor->applyBakeInputs(bake);
    ASSERT_NE(f.executor->tunnelWeights(), nullptr);
    EXPECT_EQ(f.executor->tunnelWeights()->desc().size, 16u);
    float weights[4];
    std::memcpy(weights, f.executor->tunnelWeights()->mapped(), sizeof weights);
    EXPECT_EQ(weights[0], 0.5f);
    EXPECT_EQ(weights[1], 0.25f);
    EXPECT_EQ(weights[3], 1.0f);
    EXPECT_EQ(f.executor->albedoFactors()->desc().size, 16u);
    EXPECT_FALSE(
        f.device.calls("createBuffer {size=16 memory=1 usage=0x0 initial=0x0 name=rt albedo factors} data=8").empty());
    EXPECT_EQ(f.executor->courseLight()->desc().size, 96u);
    EXPECT_EQ(f.executor->bakeFigures().vertices, 4u);
    EXPECT_EQ(f.device.calls("list.dispatch"),
              (std::vector<std::string>{"list.dispatch 1 1 1", "list.dispatch 1 1 1"}));
    // Every slot's set sees the new buffers.
    EXPECT_EQ(f.device.calls("set.setBuffer 20 rt tunnel weights elements=4").size(), 2u);
    EXPECT_EQ(f.device.calls("set.setBuffer 10 rt albedo factors elements=2").size(), 2u);

    // No tunnel list: a one-word buffer and N = 0.
    auto empty = std::make_shared<RtLightingBake>();
    f.device.log.clear();
    f.executor->applyBakeInputs(empty);
    EXPECT_EQ(f.executor->tunnelWeights()->desc().size, 4u);
    EXPECT_EQ(f.executor->courseLight()->desc().size, 24u);
    EXPECT_EQ(f.device.calls("list.dispatch"),
              (std::vector<std::string>{"list.dispatch 0 1 1", "list.dispatch 0 1 1"}));
    // The replaced buffers were retired, not freed.
    EXPECT_EQ(f.device.calls("retire kind=0").size(), 3u);

    auto wrong = std::make_shared<RtLightingBake>();
    wrong->courseMeshes = {5};
    wrong->courseMeshVertexCounts = {1};
    EXPECT_DEATH(f.executor->applyBakeInputs(wrong),
                 "the bake's input names a mesh the scene on the GPU does not hold");
}

} // namespace
} // namespace varnel::render

namespace varnel::render {
namespace {

std::unique_ptr<RayTraceScene> worldOver(rhi::Device& device, const GpuScene& g) {
    RtSceneBuffers b;
    b.vertices = g.vertices;
    b.indices = g.indices;
    for (const MeshRange& m : g.meshes) b.meshes.push_back({static_cast<std::int32_t>(m.firstVertex), m.firstIndex});
    RtGeometryTable t = *quadTable();
    t.geometries.push_back(t.geometries[0]); // two structures: two timed steps
    return RayTraceScene::create(device, std::move(t), std::move(b));
}

TEST(ExecutorRayTracing, StagedWorldIsFinishedInStepsAndPlacedWithItsBake) {
    RtExecutor f;
    auto plain = stageScene(f.device, f.scene, kSceneRingBytes, false, nullptr);
    EXPECT_TRUE(f.executor->stepRayTraceFinish(*plain, 0.0));

    auto staged = stageScene(f.device, f.scene, kSceneRingBytes, false, nullptr);
    staged->world = worldOver(f.device, staged->staged.scene);
    auto bake = std::make_shared<RtLightingBake>();
    bake->courseMeshes = {0};
    bake->courseMeshVertexCounts = {4};
    staged->bake = bake;
    // Not uploaded: no finishing begins.
    EXPECT_FALSE(f.executor->stepRayTraceFinish(*staged, 0.0));
    EXPECT_EQ(staged->finishingBegun, 0);
    EXPECT_EQ(staged->world->finishState(), RtFinishState::Start);
    f.executor->uploadStagedScene(*staged);
    EXPECT_FALSE(f.executor->stepRayTraceFinish(*staged, 0.0));
    EXPECT_EQ(staged->finishingBegun, 1);
    EXPECT_EQ(staged->world->finishState(), RtFinishState::Building);
    EXPECT_GE(f.executor->lastFence(), staged->world->lastFence());
    EXPECT_FALSE(f.executor->stepRayTraceFinish(*staged, 0.0));
    EXPECT_TRUE(f.executor->stepRayTraceFinish(*staged, 0.0));
    EXPECT_EQ(staged->world->slotCount(), 2u);

    f.executor->placeScene(*staged);
    EXPECT_EQ(staged->world, nullptr);
    ASSERT_NE(f.executor->rayTraceScene(), nullptr);
    ASSERT_NE(f.executor->courseLight(), nullptr);
    EXPECT_EQ(f.executor->bakeFigures().vertices, 4u);
    // A later scene without a world drops it and its bake's buffers.
    f.device.log.clear();
    f.executor->useEmptyScene();
    EXPECT_EQ(f.executor->rayTraceScene(), nullptr);
    EXPECT_EQ(f.executor->courseLight(), nullptr);
    EXPECT_FALSE(f.device.calls("retire kind=5").empty());
    retireStagedScene(std::move(plain));
    retireStagedScene(std::move(staged));
}

} // namespace
} // namespace varnel::render
