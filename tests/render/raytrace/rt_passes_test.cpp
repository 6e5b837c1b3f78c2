/*
 * Tests the passes that use a finished RayTraceScene, the object light, the course light bake and
 * the debug view, all through the recording device. RtFixture supplies a one-structure scene with
 * two slots, the target textures and a camera, then clears the log. A test records into a command
 * list, picks lines from the log and turns the logged constants back into words with constantsOf.
 * Floats are compared through bitsOf, so the constants have to match bit for bit.
 */
#include "render/raytrace/course_light_bake.hpp"
#include "render/raytrace/rt_debug.hpp"
#include "render/raytrace/rt_passes.hpp"

#include "support/recording_device.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace varnel::render {
namespace {

using test::RecordingDevice;

// Copies the bytes because reading a float through an integer pointer is undefined behaviour in
// C++.
std::uint32_t bitsOf(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// The constants words of a logged setConstants line.
std::vector<std::uint32_t> constantsOf(const std::string& line) {
    std::vector<std::uint32_t> out;
    // The words follow the offset field, each as a space and eight hex digits. If the field is
    // absent, both searches give npos and the result is empty, so a test should assert the size
    // before it indexes.
    const auto start = line.find("offset=");
    std::size_t at = line.find(' ', start);
    // The second condition stops at a trailing space, where stoul would throw on an empty string.
    while (at != std::string::npos && at + 1 < line.size()) {
        out.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(at + 1, 8), nullptr, 16)));
        at = line.find(' ', at + 1);
    }
    return out;
}

std::shared_ptr<rhi::Buffer> rtBuffer(RecordingDevice& d, std::uint64_t size, const char* name) {
    rhi::BufferDesc b;
    b.size = size;
    b.memory = rhi::MemoryKind::Gpu;
    b.name = name;
    return d.createBuffer(b, nullptr, 0);
}

std::shared_ptr<rhi::Texture> texture(RecordingDevice& d, rhi::Format f, const char* name) {
    rhi::TextureDesc t;
    t.format = f;
    t.width = 640;
    t.height = 448;
    t.name = name;
    return d.createTexture(t);
}

// A one-structure world with the course row, finished with two slots.
struct RtFixture {
    // Declared before the scene and the textures, so it is destroyed after them.
    RecordingDevice device;
    std::unique_ptr<RayTraceScene> world;
    std::shared_ptr<rhi::Texture> colour, reactive, depth, sceneLight;
    CommandStream stream;

    RtFixture() {
        device.featureSet.rayTracing = true;
        RtGeometryTable t;
        t.geometries = {{{0, 0, 3, 3, 1, {}}}};
        t.materials = {{0, 0, 0, 0}};
        t.rows = {{0, 0}};
        t.rowOfKey = {{rtRowKey(0, 0, 0, 0), 0}};
        t.instanceCapacity = 2;
        RtSceneBuffers b;
        b.vertices = rtBuffer(device, 600, "scene vertices");
        b.indices = rtBuffer(device, 40, "scene indices");
        b.meshes = {{0, 0}};
        world = RayTraceScene::createFinished(device, std::move(t), std::move(b), 2);
        colour = texture(device, rhi::Format::RGBA16F, "scene colour");
        reactive = texture(device, rhi::Format::R8, "reactive mask");
        depth = texture(device, rhi::Format::D32S8, "scene depth");
        sceneLight = texture(device, rhi::Format::RGBA16F, "rt scene light");
        // Scales x and y by 2 and puts 0.5 in row 3, column 2. The inverse therefore has 0.5 on
        // the diagonal and -0.5 at that place, which the constants tests look for.
        stream.camera.clip = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 1};
        stream.camera.cameraPosition = {1, 2, 3, 0};
        // Scene and texture creation are dropped, so tests see only what they cause themselves.
        device.log.clear();
    }
};

TEST(InvertMatrix4, InvertsExactlyAndGivesZerosWhenSingular) {
    // Scales by powers of two keep the inverse exact, which allows EXPECT_EQ. The last row becomes
    // -6/2, -8/4 and -16/8, that is -3, -2 and -2.
    const Matrix16 m = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 6, 8, 16, 1};
    const Matrix16 inverse = invertMatrix4(m);
    const Matrix16 expected = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -3, -2, -2, 1};
    EXPECT_EQ(inverse, expected);
    // A general matrix: the product with its inverse is the identity, as
    // an independent double-precision product says.
    const Matrix16 g = {0, 2, 1, 0, 3, 0, 0, 1, 1, 1, 1, 0, 2, 0, 5, 1};
    // The first element of g is zero, so an elimination that never swapped rows would divide by
    // zero here.
    const Matrix16 gi = invertMatrix4(g);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(g[static_cast<std::size_t>(r * 4 + k)]) *
                       static_cast<double>(gi[static_cast<std::size_t>(k * 4 + c)]);
            EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-6) << r << " " << c;
        }
    // Row 1 is twice row 0, so there is no inverse. The result is all zeros instead of infinities
    // or NaNs that would spread into the constants.
    Matrix16 singular = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(invertMatrix4(singular), Matrix16{});
    EXPECT_EQ(invertMatrix4(Matrix16{}), Matrix16{});
}

TEST(RtShadowPass, RecordsOneTriangleWithItsConstants) {
    RtFixture f;
    RtShadowPass pass(f.device, rhi::Format::RGBA16F, rhi::Format::R8);
    const auto pipelines = f.device.calls("graphicsPipeline");
    // Asserted because the next line reads the first entry.
    ASSERT_EQ(pipelines.size(), 1u);
    EXPECT_NE(pipelines[0].find("vs=rt-shadow-vs ps=rt-shadow-ps layout=rt-shadow colour=5,1,0,0 depth=0 test=0 "
                                "write=0"),
              std::string::npos);
    rhi::CommandList* list = f.device.createCommandList();
    // Pipeline creation is dropped, so the scope has to be the very first and last thing in the
    // log.
    f.device.log.clear();
    pass.record(*list, *f.world, 1, f.stream, {0.0f, -1.0f, 0.0f, 0.0f}, *f.colour, *f.reactive, *f.depth, 33, 640,
                448);
    const auto& log = f.device.log;
    ASSERT_GE(log.size(), 12u);
    EXPECT_EQ(log.front(), "list.beginScope rt_shadows");
    EXPECT_EQ(log.back(), "list.endScope");
    EXPECT_EQ(f.device.calls("list.draw ").size(), 1u);
    // One draw of three vertices and one instance covers the whole pass.
    EXPECT_EQ(f.device.calls("list.draw ")[0], "list.draw 3 0 1 0");
    EXPECT_EQ(f.device.calls("list.setTargets")[0],
              "list.setTargets scene colour load=0 (0 0 0 0) reactive mask load=0 (0 0 0 0)");
    const auto c = constantsOf(f.device.calls("list.setConstants")[0]);
    // Guards the indexing below: the highest word read is 31.
    ASSERT_EQ(c.size(), 32u);
    // Slot 1 was passed, so the base index has to be that of slot 1's set and not of slot 0's.
    EXPECT_EQ(c[0], f.world->slotSet(1).baseIndex());
    EXPECT_EQ(c[1], 33u);
    EXPECT_EQ(c[2], 640u);
    EXPECT_EQ(c[3], 448u);
    // Words 4 to 19 hold the inverse row by row, so row 3, column 2 is word 4 + 14 = 18.
    EXPECT_EQ(c[4], bitsOf(0.5f));   // the inverse of the clip matrix
    EXPECT_EQ(c[18], bitsOf(-0.5f)); // its row 3, column 2
    EXPECT_EQ(c[21], bitsOf(-1.0f));
    // Not the fourth component of the light direction, which was passed as 0.
    EXPECT_EQ(c[23], bitsOf(0.5f));
    // The z of the camera position; x and y are in the two words before it.
    EXPECT_EQ(c[26], bitsOf(3.0f));
    EXPECT_EQ(c[27], bitsOf(0.0005f));
    EXPECT_EQ(c[28], bitsOf(60000.0f));
    EXPECT_EQ(c[31], 0u);
}

TEST(RtShadowPass, SingularCameraGivesZeroInverse) {
    RtFixture f;
    // An all-zero clip matrix has no inverse. The pass still records, with zeros in the sixteen
    // matrix words.
    f.stream.camera.clip = {};
    RtShadowPass pass(f.device, rhi::Format::RGBA16F, rhi::Format::R8);
    rhi::CommandList* list = f.device.createCommandList();
    pass.record(*list, *f.world, 0, f.stream, {}, *f.colour, *f.reactive, *f.depth, 0, 8, 8);
    const auto c = constantsOf(f.device.calls("list.setConstants")[0]);
    for (int i = 4; i < 20; ++i) EXPECT_EQ(c[static_cast<std::size_t>(i)], 0u) << i;
}

TEST(RtDynamicLightPass, NothingWithoutLightsOrLampsAndItsConstantsOtherwise) {
    RtFixture f;
    RtDynamicLightPass pass(f.device, rhi::Format::RGBA16F, rhi::Format::R8);
    rhi::CommandList* list = f.device.createCommandList();
    f.device.log.clear();
    // A grid without items counts the same as no grid at all. With no dynamic lights either, the
    // pass returns before it opens a scope, so the log stays empty.
    LampGrid empty;
    pass.record(*list, *f.world, 0, f.stream, 0, &empty, *f.colour, *f.reactive, *f.sceneLight, *f.depth, 5, 64, 32);
    pass.record(*list, *f.world, 0, f.stream, 0, nullptr, *f.colour, *f.reactive, *f.sceneLight, *f.depth, 5, 64, 32);
    EXPECT_TRUE(f.device.log.empty());

    // Three lights and no grid are enough to record.
    pass.record(*list, *f.world, 0, f.stream, 3, nullptr, *f.colour, *f.reactive, *f.sceneLight, *f.depth, 5, 64, 32);
    // Entry 19 of the slot's set is filled when the pass records, so the texture passed here is
    // the one that is bound. Word 30 points at that entry.
    EXPECT_EQ(f.device.calls("set.set 19")[0], "set.set 19 rt scene light mip=-1 storage=0");
    auto c = constantsOf(f.device.calls("list.setConstants")[0]);
    ASSERT_EQ(c.size(), 40u);
    EXPECT_EQ(c[28], 3u);
    EXPECT_EQ(c[29], 0u);
    EXPECT_EQ(c[30], f.world->slotSet(0).baseIndex() + 19);
    // Without a grid the constants describe a single cell of size 1 instead of zeros.
    EXPECT_EQ(c[35], bitsOf(1.0f));
    EXPECT_EQ(c[36], 1u);
    EXPECT_EQ(c[38], 1u);
    EXPECT_EQ(f.device.calls("list.use rt scene light").back(), "list.use rt scene light 0x20 -1");

    // The opposite case: no dynamic lights, but two lamps. The lamp count comes from the number of
    // items, so their contents do not matter here.
    LampGrid lamps;
    lamps.origin = {1, 2, 3};
    lamps.cellSize = 1040.0f;
    lamps.cellCounts = {4, 5, 6};
    lamps.items.resize(2);
    f.device.log.clear();
    pass.record(*list, *f.world, 0, f.stream, 0, &lamps, *f.colour, *f.reactive, *f.sceneLight, *f.depth, 5, 64, 32);
    c = constantsOf(f.device.calls("list.setConstants")[0]);
    // The grid fills the words in order: origin from 32, cell size in 35 and cell counts from 36,
    // so word 37 is the count 5 along y.
    EXPECT_EQ(c[29], 2u);
    EXPECT_EQ(c[32], bitsOf(1.0f));
    EXPECT_EQ(c[35], bitsOf(1040.0f));
    EXPECT_EQ(c[37], 5u);
}

// Shared by the object light and bake tests, whose expected words are derived from these values. A
// change here has to be carried into both.
RtLightingBake sampleBake() {
    RtLightingBake b;
    b.sunAtLoad = true;
    b.sunDirection = {0.0f, 0.6f, 0.8f, 0.0f};
    b.sunColour = {1.5f, 1.4f, 1.3f};
    b.skyAmbient = {0.2f, 0.3f, 0.4f};
    b.streetLamps.origin = {-100, 0, 50};
    b.streetLamps.cellSize = 1040.0f;
    b.streetLamps.cellCounts = {2, 1, 1};
    // One start more than there are cells: cell 0 owns the items from 0 up to 1 and cell 1 those
    // from 1 up to 2.
    b.streetLamps.cellStarts = {0, 1, 2};
    b.streetLamps.itemIndices = {0, 1};
    b.streetLamps.items = {{1, 2, 3, 0.5f, 0.25f, 1.0f}, {4, 5, 6, 1, 1, 1}};
    b.emitterGrid.cellSize = 700.0f;
    b.emitterGrid.items.resize(3);
    b.materialAlbedo = {0.5f, 0.5f, 0.5f, 0.0f, 0.2f, 0.3f, 0.4f, 0.0f};
    return b;
}

TEST(RtObjectLight, BindsItsTablesOnceAndRecordsProbesOnlyForAList) {
    RtFixture f;
    const RtLightingBake bake = sampleBake();
    // The 490 is the number of probes and returns below as the element count of the probe buffer.
    auto light = RtObjectLight::create(f.device, *f.world, bake, 490);
    // Lamps: 32 bytes each, the radius 1040 and the colour x 1.15.
    float lamp[8];
    std::memcpy(lamp, light->lamps()->mapped(), sizeof lamp);
    EXPECT_EQ(lamp[3], 1040.0f);
    // Written as the same float product as the expected scaling, so the comparison can be exact.
    EXPECT_EQ(lamp[4], 0.5f * 1.15f);
    EXPECT_EQ(light->lampCells()->desc().size, 64u); // at least 64 bytes
    // Two lamps of 32 bytes are seen as four elements of 16 bytes.
    EXPECT_EQ(f.device.calls("set.setBuffer 13")[0],
              "set.setBuffer 13 rt object lamps elements=4 stride=16 unordered=0");
    EXPECT_EQ(f.device.calls("set.setBuffer 15")[0],
              "set.setBuffer 15 rt probe table elements=144 stride=16 unordered=0");
    EXPECT_EQ(f.device.calls("set.setBuffer 17")[0],
              "set.setBuffer 17 rt object probes elements=490 stride=112 unordered=1");
    // Each slot has its own set, so a table bound in only one of them would leave the other with
    // its placeholder.
    EXPECT_EQ(f.device.calls("set.setBuffer 18").size(), 2u); // both slots
    const auto& k = light->probeConstants();
    // The sky ambient is stored already multiplied by 1.15, like the lamp colour.
    EXPECT_EQ(k[0], bitsOf(0.2f * 1.15f));
    EXPECT_EQ(k[6], bitsOf(0.322f));
    EXPECT_EQ(k[13], 2u);
    EXPECT_EQ(k[16], 2u);
    EXPECT_EQ(k[17], 48u);

    rhi::CommandList* list = f.device.createCommandList();
    auto courseLight = rtBuffer(f.device, 24, "rt course light");
    f.device.log.clear();
    // A marker pattern, so that a write by the call with an empty list would show.
    std::memset(f.world->probeList(1)->mapped(), 0xAB, 8);
    // An empty probe list returns before anything is logged or written.
    light->updateProbes(*list, *f.world, 1, 12, *courseLight, {});
    EXPECT_TRUE(f.device.log.empty());
    EXPECT_EQ(f.world->probeList(1)->mapped()[0], 0xAB);
    const std::uint32_t probes[] = {3, 7, 40};
    light->updateProbes(*list, *f.world, 1, 12, *courseLight, probes);
    // One thread group for each listed probe.
    EXPECT_EQ(f.device.calls("list.dispatch")[0], "list.dispatch 3 1 1");
    std::uint32_t written[3];
    // The list is copied into the mapped buffer of the slot being recorded, here slot 1.
    std::memcpy(written, f.world->probeList(1)->mapped(), sizeof written);
    EXPECT_EQ(written[2], 40u);
    const auto c = constantsOf(f.device.calls("list.setConstants")[0]);
    EXPECT_EQ(c[1], 12u);
    EXPECT_EQ(c[2], 3u);
    EXPECT_EQ(c[3], 48u);
    EXPECT_EQ(c[7], bitsOf(14.0f));
    // The same value that probeConstants holds in word 6, so the prepared constants reach the
    // dispatch unchanged.
    EXPECT_EQ(c[28], bitsOf(0.322f));
    // Probe updates are logged under the same scope name as the shadow pass.
    EXPECT_EQ(f.device.log.front(), "list.beginScope rt_shadows");
}

TEST(CourseLightBake, ConstantsTable) {
    const RtLightingBake bake = sampleBake();
    // The three numbers differ from each other, so a swap of the first three words would show.
    const auto c = rtBakeConstants(bake, 7, 9, 100);
    EXPECT_EQ(c[0], 7u);
    EXPECT_EQ(c[1], 9u);
    EXPECT_EQ(c[2], 100u);
    // The flag for a sun that is present at load becomes a 1.
    EXPECT_EQ(c[3], 1u);
    EXPECT_EQ(c[5], bitsOf(0.6f));
    EXPECT_EQ(c[7], bitsOf(1.15f));
    EXPECT_EQ(c[8], bitsOf(1.5f));
    EXPECT_EQ(c[11], bitsOf(2.0f));
    EXPECT_EQ(c[14], bitsOf(0.4f));
    // Values that do not come from the bake; they fill words 15 to 23 in this order.
    const float fixed[] = {60000.0f, 0.1f, 0.08f, 0.055f, 1040.0f, 24.0f, 0.05f, 0.1f, 1.6f};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(c[15 + i], bitsOf(fixed[i])) << i;
    // The lamp grid takes eight words: origin, cell size in 27, cell counts from 28 and the number
    // of lamps in 31.
    EXPECT_EQ(c[24], bitsOf(-100.0f));
    EXPECT_EQ(c[27], bitsOf(1040.0f));
    EXPECT_EQ(c[28], 2u);
    EXPECT_EQ(c[31], 2u);
    EXPECT_EQ(c[32], 128u);
    EXPECT_EQ(c[33], 48u);
    // The OR checks several words at once: it is zero only if each of them is.
    EXPECT_EQ(c[34] | c[35] | c[38] | c[39] | c[43] | c[54] | c[55], 0u);
    EXPECT_EQ(c[36], bitsOf(1.3f));
    EXPECT_EQ(c[37], bitsOf(0.2f));
    EXPECT_EQ(c[40], bitsOf(0.56f));
    EXPECT_EQ(c[41], bitsOf(0.54f));
    EXPECT_EQ(c[42], bitsOf(0.5f));
    // The emitter grid has the same shape as the lamp grid, twenty words later: cell size in 47
    // and item count in 51.
    EXPECT_EQ(c[47], bitsOf(700.0f));
    EXPECT_EQ(c[51], 3u);
    EXPECT_EQ(c[52], bitsOf(700.0f));
    EXPECT_EQ(c[53], bitsOf(4.0f));
}

TEST(CourseLightBake, NoVerticesNoLampsStillBakesAWholeRecord) {
    RtFixture f;
    RtLightingBake bake; // no lamps, no emitters
    auto weights = rtBuffer(f.device, 4, "rt tunnel weights");
    RtBakeFigures figures;
    // A stale value, so the check below proves that the bake overwrites the figure.
    figures.gpuMs = 9;
    f.device.log.clear();
    auto light = bakeCourseLight(f.device, *f.world, bake, 0, *weights, figures);
    // One whole 24-byte record is allocated even for zero vertices, so the result is a buffer that
    // can be bound.
    EXPECT_EQ(light->desc().size, 24u);
    EXPECT_EQ(figures.vertices, 0u);
    EXPECT_EQ(figures.courseLightBytes, 24u);
    // Empty grids still count as seven units of 16 bytes, in line with the one-element lamp
    // binding below.
    EXPECT_EQ(figures.gridBytes, 7u * 16u);
    EXPECT_EQ(figures.gpuMs, 0.0);
    // Both dispatches are recorded with zero groups, so they do no work and the path is the same
    // as with vertices.
    EXPECT_EQ(f.device.calls("list.dispatch"),
              (std::vector<std::string>{"list.dispatch 0 1 1", "list.dispatch 0 1 1"}));
    EXPECT_EQ(f.device.calls("set.setBuffer 2")[0], "set.setBuffer 2 rt bake lamps elements=1 stride=16 unordered=0");
    EXPECT_EQ(f.device.calls("set.setBuffer 9")[0],
              "set.setBuffer 9 rt tunnel weights elements=1 stride=4 unordered=0");
    // The timestamps sit around the two dispatches only; the top-level
    // build of slot 0 comes first; one submission and one wait.
    std::vector<std::string> order;
    // A search with rfind at position 0 matches only the start of a line, so this keeps the listed
    // calls in log order.
    for (const auto& line : f.device.log)
        if (line.rfind("list.writeTimestamp", 0) == 0 || line.rfind("list.dispatch", 0) == 0 ||
            line.rfind("list.buildAccel", 0) == 0 || line.rfind("submit", 0) == 0 || line.rfind("waitIdle", 0) == 0)
            order.push_back(line);
    // Submission 2, because finishing the fixture's scene already took the first. The wait comes
    // last, since the figures are read on the CPU afterwards.
    EXPECT_EQ(order,
              (std::vector<std::string>{"list.buildAccel update=0", "list.writeTimestamp 0", "list.dispatch 0 1 1",
                                        "list.dispatch 0 1 1", "list.writeTimestamp 1", "submit 2", "waitIdle 2"}));
    EXPECT_EQ(f.device.calls("computePipeline").size(), 2u);
}

TEST(RtDebugPass, TextureFollowsTheViewAndPaletteOnlyInMaterialsMode) {
    RtFixture f;
    auto pass = RtDebugPass::create(f.device);
    EXPECT_NE(f.device.calls("computePipeline")[0].find("rt-debug-cs"), std::string::npos);
    rhi::CommandList* list = f.device.createCommandList();
    // The texture is made by the first record call, so a caller has to expect null before it.
    EXPECT_EQ(pass->output(), nullptr);
    pass->record(*list, *f.world, 1, f.stream, 2, 640, 448);
    // Groups cover 8 x 8 pixels: 640 / 8 = 80 and 448 / 8 = 56.
    EXPECT_EQ(f.device.calls("list.dispatch")[0], "list.dispatch 80 56 1");
    ASSERT_NE(pass->output(), nullptr);
    EXPECT_EQ(pass->output()->desc().width, 640u);
    auto c = constantsOf(f.device.calls("list.setConstants")[0]);
    // The shader's mode is the view number minus one: view 2 gives 1, view 3 gives 2 and view 4
    // gives 3.
    EXPECT_EQ(c[3], 1u);
    EXPECT_EQ(c[20], 0u);
    EXPECT_EQ(c[21], 0u);
    EXPECT_EQ(f.device.calls("set.set 5")[0], "set.set 5 rt debug mip=-1 storage=1");
    // The same size keeps the texture; another size re-makes it and
    // retires the old one.
    f.device.log.clear();
    pass->record(*list, *f.world, 1, f.stream, 2, 640, 448);
    EXPECT_TRUE(f.device.calls("createTexture").empty());
    pass->record(*list, *f.world, 1, f.stream, 4, 1280, 720);
    EXPECT_EQ(f.device.calls("createTexture").size(), 1u);
    // Retired and not destroyed at once, because commands recorded earlier still name the old
    // texture.
    EXPECT_EQ(f.device.calls("retire kind=").size(), 1u);
    pass->setPalette({0xFF1E1E3Cu, 0xFF00FF00u});
    f.device.log.clear();
    pass->record(*list, *f.world, 0, f.stream, 4, 64, 64);
    c = constantsOf(f.device.calls("list.setConstants")[0]);
    EXPECT_EQ(c[3], 3u);
    // View 4 now has a palette, so its index is set and word 21 holds its two entries.
    EXPECT_NE(c[20], 0u);
    EXPECT_EQ(c[21], 2u);
    // The palette is still there, but another view gets a count of 0. Its constants are the second
    // line since the log was cleared.
    pass->record(*list, *f.world, 0, f.stream, 3, 64, 64);
    c = constantsOf(f.device.calls("list.setConstants")[1]);
    EXPECT_EQ(c[3], 2u);
    EXPECT_EQ(c[21], 0u);
}

TEST(RtDebugPass, PaletteAndLegend) {
    Scene scene;
    scene.drawStates.resize(3);
    scene.drawStates[0].texture = kNone;
    scene.drawStates[1].texture = 0;
    scene.drawStates[2].texture = 1;
    std::vector<MaterialClassWord> words(2);
    words[0].materialClass = 5;
    words[0].source = 1;
    words[1].source = 0; // no signal and no label
    const auto palette = rtDebugMaterialClasses(scene, words);
    // Palette words carry red in the lowest byte, while the legend prints red first: 0xFF1E1E3C
    // here is #3C1E1E there. A draw state without a texture and one without a class get colours of
    // their own.
    EXPECT_EQ(palette, (std::vector<std::uint32_t>{0xFF1E1E3Cu, 0xFFFF783Cu, 0xFFFF00FFu}));
    const std::string legend = rtDebugLegend();
    EXPECT_EQ(legend.rfind("rt-debug materials legend:\n  #50505A asphalt\n  #F5F5F5 road_paint\n", 0), 0u);
    EXPECT_NE(legend.find("  #3C1E1E no texture (the vertex colour alone)\n"), std::string::npos);
    EXPECT_NE(legend.find("  #FF82AA mixed\n  #FF00FF unclassified"), std::string::npos);
    // The expected ending is 17 characters long, counting the two leading spaces and the line
    // break.
    EXPECT_EQ(legend.substr(legend.size() - 17), "  #050505 no hit\n");
    std::size_t lines = 0;
    for (char ch : legend) lines += ch == '\n';
    // A title, fifteen class lines and four more make twenty.
    EXPECT_EQ(lines, 1u + 15u + 4u);
}

TEST(RtPassPtr, RetiresThePipelineAtAFreshFence) {
    RecordingDevice device;
    {
        // The pointer takes ownership of the pass and needs the device when it lets go, so the
        // device has to outlive it.
        RtPassPtr<RtShadowPass> pass(new RtShadowPass(device, rhi::Format::RGBA16F, rhi::Format::R8));
        device.log.clear();
    }
    // Leaving the scope signals a new fence value and retires the pipeline at it. Work submitted
    // earlier is finished by the time that value is reached, so the signal has to come first.
    EXPECT_EQ(device.log, (std::vector<std::string>{"signal 1", "retire kind=2 1"}));
}

} // namespace
} // namespace varnel::render
