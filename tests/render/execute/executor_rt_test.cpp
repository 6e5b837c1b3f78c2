// The executor's ray-traced branches on the recording device with
// acceleration structures: the world's set-up and removal, the bake's
// inputs, the stream check and the passes inside the scene pass.
#include "render/execute/executor.hpp"

#include "execute_fixtures.hpp"
#include "rhi/error.hpp"
#include "support/recording_device.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
    Scene scene = fixtures::quadScene();
    std::unique_ptr<Executor> executor;
    SceneTargets targets;
    CommandStream stream;

    RtExecutor() {
        device.featureSet.rayTracing = true;
        executor = std::make_unique<Executor>(device, scene, 2);
        targets = makeSceneTargets(device, 16, 8);
        fixtures::plainStream(stream, 16, 8);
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
    Scene other = fixtures::quadScene();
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
    f.stream.rows[1].push_back(fixtures::quadDraw(0));  // course0
    f.stream.rows[13].push_back(fixtures::quadDraw(0)); // light-trails, after the shadows row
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
    f.executor->uploadStagedScene(*staged, -1);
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

namespace varnel::render {
namespace {

// Ray tracing with reflections, the lighting look and a bake whose albedo
// factors halve material 0 and leave material 2 unlit by the course light.
RtOptions everythingOn(std::shared_ptr<RtLightingBake>& bake) {
    bake = std::make_shared<RtLightingBake>();
    bake->courseMeshes = {0};
    bake->courseMeshVertexCounts = {4};
    bake->albedoFactors = {0.5f, 1.0f, 0.0f};
    RtOptions o = worldOn();
    o.reflections = true;
    o.lighting = true;
    o.bake = bake;
    return o;
}

std::vector<std::string> listCalls(const std::vector<std::string>& log, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& line : log)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

std::string word(const std::string& constants, std::size_t k) {
    return constants.substr(constants.find("offset=0") + 9 + 9 * k, 8);
}

std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

std::string floatHex(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return hex(bits);
}

// A lit, reflective frame with sun shadows and one light: a course1 draw,
// a props draw (transform 0), a car-environment draw (transform 1) and a
// turntable-sweep draw (transform 2, lit but not an object's).
void litFrame(CommandStream& s) {
    s.transforms.resize(3, s.transforms[0]);
    s.litConstants.resize(2);
    RayTracingRecord& r = s.rayTracing;
    r.reflections = 1;
    r.litConstantsLit = 1;
    r.shadows = 1;
    r.hasSunDirection = 1;
    r.sunDirection = {0.0f, 1.0f, 0.0f, 0.0f};
    r.lights.resize(1);
    DrawCommand course = fixtures::quadDraw(0);
    course.tint = {0.75f, 0.5f, 0.25f, 1.0f};
    s.rows[2].push_back(course);
    DrawCommand props = fixtures::quadDraw(1);
    props.lit = 1;
    s.rows[6].push_back(props);
    DrawCommand environment = fixtures::quadDraw(0);
    environment.transform = 1;
    s.rows[11].push_back(environment);
    DrawCommand sweep = fixtures::quadDraw(0);
    sweep.transform = 2;
    s.rows[19].push_back(sweep);
}

TEST(ExecutorRayTracing, LitReflectiveFrameRunsItsPassesBetweenTheRows) {
    RtExecutor f;
    std::shared_ptr<RtLightingBake> bake;
    f.executor->enableRayTracing(f.scene, everythingOn(bake), quadTable());
    const ScenePipelines& p = f.executor->pipelines();
    EXPECT_EQ(p.reflectionSet.size(), 3u);
    EXPECT_EQ(p.rtLitSet.size(), 3u);
    EXPECT_EQ(p.rtLitReflectionSet.size(), 3u);
    ASSERT_EQ(p.rtCourseSet.size(), 3u);
    EXPECT_EQ(p.rtCourseSet[2].count, 0u);
    litFrame(f.stream);
    rhi::CommandList* list = f.device.createCommandList();
    f.device.log.clear();
    ASSERT_TRUE(f.executor->recordStream(*list, f.stream, f.targets, 1).ok);
    const auto log = listCalls(f.device.log, "list.");
    // Probes before the scene; the sun's shadows before the first lit row;
    // the dynamic light before the shadows row; the reflection rows in a
    // scope of their own.
    std::vector<std::string> scopes;
    for (const auto& line : listCalls(log, "list.beginScope")) scopes.push_back(line.substr(16));
    EXPECT_EQ(scopes, (std::vector<std::string>{"tlas_build", "rt_shadows", "scene", "rt_shadows", "scene",
                                                "rt_shadows", "scene", "rt_reflections", "scene"}));
    std::vector<std::size_t> draws, begins;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].rfind("list.drawIndexed", 0) == 0) draws.push_back(i);
        if (log[i].rfind("list.beginScope", 0) == 0) begins.push_back(i);
    }
    // The props' blend takes two passes on the lit object shaders (no
    // stencil from the shader there).
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_LT(draws[0], begins[3]);                            // course, before the sun's shadows
    EXPECT_TRUE(draws[1] > begins[4] && draws[2] < begins[5]); // props, after them
    EXPECT_TRUE(draws[3] > begins[7] && draws[3] < begins[8]); // car-environment, reflected
    EXPECT_GT(draws[4], begins[8]);                            // turntable-sweep, back in the scene
    // The course draw reads the course light as its second stream, its
    // tint's colour by material 0's albedo factor.
    EXPECT_EQ(indexOf(log, "list.setVertexBuffers 1 rt course light offset=0 size=96 stride=24") < draws[0], true);
    std::string constants;
    for (std::size_t i = 0; i < draws[0]; ++i)
        if (log[i].rfind("list.setConstants b0 count=12", 0) == 0) constants = log[i];
    EXPECT_EQ(word(constants, 4), floatHex(0.375f));
    EXPECT_EQ(word(constants, 5), floatHex(0.25f));
    EXPECT_EQ(word(constants, 6), floatHex(0.125f));
    EXPECT_EQ(word(constants, 7), floatHex(1.0f));
    // The scene light is the fourth target.
    const auto targets = listCalls(log, "list.setTargets");
    ASSERT_FALSE(targets.empty());
    EXPECT_NE(targets[0].find("rt scene light load=1 (0 0 0 0)"), std::string::npos);
    // Word 21 of every lighting block names the world's set of the slot.
    const RayTraceScene& world = *f.executor->rayTraceScene();
    const std::uint32_t expected = world.slotSet(1).baseIndex() + 1;
    for (std::uint32_t i = 0; i < 2; ++i) {
        std::uint32_t w21;
        std::memcpy(&w21, f.executor->frameSlot(1).litConstants->mapped() + 240 * i + 84, 4);
        EXPECT_EQ(w21, expected);
    }
    // The probes light the objects' transforms, not the sweep's.
    std::uint32_t probes[3];
    std::memcpy(probes, world.probeList(1)->mapped(), sizeof probes);
    EXPECT_EQ(probes[0], 0u);
    EXPECT_EQ(probes[1], 1u);
    // One scene-light texture per target size, kept for the next frame.
    ASSERT_TRUE(f.executor->recordStream(*list, f.stream, f.targets, 0).ok);
    std::size_t made = 0;
    for (const auto& line : f.device.calls("createTexture"))
        made += line.find("rt scene light") != std::string::npos ? 1 : 0;
    EXPECT_EQ(made, 1u);
}

TEST(ExecutorRayTracing, ShadowsWithoutLightingWaitForTheShadowRow) {
    RtExecutor f;
    std::shared_ptr<RtLightingBake> bake;
    RtOptions o = everythingOn(bake);
    o.lighting = false;
    f.executor->enableRayTracing(f.scene, o, quadTable());
    EXPECT_TRUE(f.executor->pipelines().rtLitSet.empty());
    litFrame(f.stream);
    f.stream.rayTracing.litConstantsLit = 0;
    rhi::CommandList* list = f.device.createCommandList();
    f.device.log.clear();
    ASSERT_TRUE(f.executor->recordStream(*list, f.stream, f.targets, 0).ok);
    const auto log = listCalls(f.device.log, "list.");
    std::vector<std::string> scopes;
    for (const auto& line : listCalls(log, "list.beginScope")) scopes.push_back(line.substr(16));
    EXPECT_EQ(scopes,
              (std::vector<std::string>{"tlas_build", "scene", "rt_shadows", "scene", "rt_reflections", "scene"}));
    EXPECT_EQ(listCalls(log, "list.setTargets")[0].find("rt scene light"), std::string::npos);
    // Reflections alone still give the world's set to the lighting blocks.
    std::uint32_t w21;
    std::memcpy(&w21, f.executor->frameSlot(0).litConstants->mapped() + 84, 4);
    EXPECT_EQ(w21, f.executor->rayTraceScene()->slotSet(0).baseIndex() + 1);
}

TEST(ExecutorRayTracing, LitReflectionsNeedTheObjectLightsReflectionPipelines) {
    RtExecutor f;
    std::shared_ptr<RtLightingBake> bake;
    RtOptions o = everythingOn(bake);
    o.reflections = false;
    f.executor->enableRayTracing(f.scene, o, quadTable());
    o.reflections = true;
    o.lighting = false;
    f.executor->enableRayTracing(f.scene, o, quadTable());
    f.executor->applyBakeInputs(bake);
    EXPECT_TRUE(f.executor->pipelines().rtLitReflectionSet.empty());
    litFrame(f.stream);
    rhi::CommandList* list = f.device.createCommandList();
    EXPECT_DEATH((void)f.executor->recordStream(*list, f.stream, f.targets, 0),
                 "a frame asks for ray-traced reflections with RT lighting and the executor has no reflection "
                 "pipelines of the objects' light");
}

TEST(ExecutorRayTracing, ANewWorldWithoutLightingDropsTheOldWorldsObjectLight) {
    // The object light's tables and probe lists are bound into the world it
    // was made for; a world re-made without lighting has none, so a frame
    // still saying it is lit must stop with the disagreement, not write
    // into a probe list that does not exist.
    RtExecutor f;
    std::shared_ptr<RtLightingBake> bake;
    RtOptions o = everythingOn(bake);
    f.executor->enableRayTracing(f.scene, o, quadTable());
    o.lighting = false;
    f.executor->enableRayTracing(f.scene, o, quadTable());
    EXPECT_EQ(f.executor->rayTraceScene()->probeList(0), nullptr);
    litFrame(f.stream);
    rhi::CommandList* list = f.device.createCommandList();
    EXPECT_DEATH((void)f.executor->recordStream(*list, f.stream, f.targets, 0),
                 "a frame says its objects are lit by RT lighting and the executor holds no owner of the objects' "
                 "light");
}

TEST(ExecutorRayTracing, StagedSceneMakesItsWorldAndSetsFromTheOptions) {
    RtExecutor f;
    std::shared_ptr<RtLightingBake> bake;
    const RtOptions o = everythingOn(bake);
    // The quad scene has no course of its own: without a table no world.
    auto bare = stageScene(f.device, f.scene, kSceneRingBytes, false, nullptr, o, nullptr);
    EXPECT_EQ(bare->world, nullptr);
    EXPECT_EQ(bare->bake, bake);
    auto staged = stageScene(f.device, f.scene, kSceneRingBytes, false, nullptr, o, quadTable());
    ASSERT_NE(staged->world, nullptr);
    EXPECT_EQ(staged->pipelines.reflectionSet.size(), 3u);
    EXPECT_EQ(staged->pipelines.rtCourseSet.size(), 3u);
    EXPECT_EQ(staged->pipelines.rtLitReflectionSet.size(), 3u);
    f.executor->placeScene(*staged);
    // Placed with its bake and object light: a lit reflective frame draws.
    litFrame(f.stream);
    rhi::CommandList* list = f.device.createCommandList();
    ASSERT_TRUE(f.executor->recordStream(*list, f.stream, f.targets, 0).ok);
    // Options with the world off stage a plain scene.
    auto plain = stageScene(f.device, f.scene, kSceneRingBytes, false, nullptr, RtOptions{}, quadTable());
    EXPECT_EQ(plain->world, nullptr);
    EXPECT_TRUE(plain->pipelines.reflectionSet.empty());
    // A device that cannot trace refuses the world at staging.
    RecordingDevice flat;
    try {
        (void)stageScene(flat, f.scene, kSceneRingBytes, false, nullptr, o, quadTable());
        ADD_FAILURE() << "staged a world on a device without ray queries";
    } catch (const rhi::Error& e) {
        EXPECT_NE(std::string(e.what()).find("ray tracing is on and the adapter has no inline ray queries"),
                  std::string::npos);
    }
    for (auto* s : {&bare, &staged, &plain}) retireStagedScene(std::move(*s));
}

} // namespace
} // namespace varnel::render
