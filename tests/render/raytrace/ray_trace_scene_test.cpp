/*
 * Exercises RayTraceScene against a recording device that logs calls as text, so the tests compare
 * log lines and the bytes of mapped buffers. World holds a small geometry table with its buffers;
 * a test may change them first and then makes a scene from them. A scene from create() still has
 * to be finished through beginFinish and repeated stepFinish calls, while createFinished returns
 * one whose slots can be used at once. For a frame, check judges the record and buildTlas writes
 * it into the mapped buffers of the chosen slot. At the end retireAll hands the scene's objects to
 * the device with a fence value.
 */
#include "render/raytrace/ray_trace_scene.hpp"

#include "rhi/error.hpp"
#include "support/recording_device.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace varnel::render {
namespace {

using test::RecordingDevice;

// The contents stay unset because the tests use only names, offsets and element counts. The name
// matters, since the expected log lines repeat it.
std::shared_ptr<rhi::Buffer> gpuBuffer(RecordingDevice& d, std::uint64_t size, const char* name) {
    rhi::BufferDesc b;
    b.size = size;
    b.memory = rhi::MemoryKind::Gpu;
    b.name = name;
    return d.createBuffer(b, nullptr, 0);
}

// Three meshes; two structures (meshes 0 and 1, then mesh 2); rows keyed
// course, car part, course piece, scenery part and a kind-9 row.
struct World {
    // Declared first and so destroyed last, after the buffers made from it. Tests declare their
    // scene after the World, so the scene also goes before the device.
    RecordingDevice device;
    RtGeometryTable table;
    RtSceneBuffers buffers;

    World() {
        device.featureSet.rayTracing = true;
        // The fields are mesh, first index, index count, vertex count and opaque flag. The second
        // geometry starts at index 3 of mesh 1 and is the one that is not opaque.
        table.geometries = {{{0, 0, 6, 4, 1, {}}, {1, 3, 3, 3, 0, {}}}, {{2, 0, 12, 8, 1, {}}}};
        table.materials = {{0, 0, 2, 0}, {1, 3, 5, 7}, {2, 6, 1, 0}};
        // Each pair is a structure and the first material row of its geometries: entry 1 means
        // structure 1, whose single geometry uses material row 2.
        table.rows = {{0, 0}, {1, 2}, {0, 1}};
        // Keys are built from kind, object, part and level. Two keys lead to row 1, so the car
        // part and the scenery part trace the same structure.
        table.rowOfKey = {{rtRowKey(0, 0, 0, 0), 0},
                          {rtRowKey(1, 2, 3, 0), 1},
                          {rtRowKey(2, 7, 0, 0), 2},
                          {rtRowKey(3, 4, 1, 0), 1},
                          {rtRowKey(9, 0, 0, 0), 0}};
        // With this capacity four instances fit, five are refused, and three leave one padding
        // descriptor.
        table.instanceCapacity = 4;
        buffers.vertices = gpuBuffer(device, 60 * 100, "scene vertices");
        buffers.indices = gpuBuffer(device, 4 * 100, "scene indices");
        // Each pair is a mesh's base vertex and first index. A geometry's own first index is added
        // to the latter, so mesh 1 with first index 3 starts at 30 + 3 = 33.
        buffers.meshes = {{0, 0}, {10, 30}, {20, 60}};
    }
    // Passes copies, so the World keeps its table and can make further scenes.
    std::unique_ptr<RayTraceScene> create() {
        return RayTraceScene::create(device, RtGeometryTable(table), RtSceneBuffers(buffers));
    }
    std::unique_ptr<RayTraceScene> finished(std::uint32_t slots = 2) {
        return RayTraceScene::createFinished(device, RtGeometryTable(table), RtSceneBuffers(buffers), slots);
    }
};

// Returns the message of the refusal and checks its error code on the way. The table is moved out,
// which spares a copy of the 16777216-row case but leaves the World unfit for a second creation.
std::string refusal(World& w) {
    try {
        (void)RayTraceScene::create(w.device, std::move(w.table), RtSceneBuffers(w.buffers));
    } catch (const rhi::Error& e) {
        EXPECT_EQ(e.hr, rhi::kFail);
        return e.what();
    }
    // Contains none of the expected texts, so a creation that wrongly succeeds fails the caller's
    // comparison.
    return "(no refusal)";
}

TEST(RayTraceScene, CreationRefusesWhatCannotBeTracedAndKeepsNothing) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(World&);
        const char* text;
    };
    const Case cases[] = {
        {"no ray queries", [](World& w) { w.device.featureSet.rayTracing = false; },
         "ray tracing is on and the adapter has no inline ray queries"},
        {"no group", [](World& w) { w.table.geometries.clear(); },
         "ray tracing is on and the scene has nothing to trace"},
        {"capacity 0", [](World& w) { w.table.instanceCapacity = 0; },
         "ray tracing is on and the scene has nothing to trace"},
        {"rows over an id", [](World& w) { w.table.materials.resize(kRtRowLimit); },
         "the ray-traced world has 16777216 geometry rows, over the 2^24 an instance id holds"},
        {"geometry's mesh", [](World& w) { w.table.geometries[1][0].mesh = 3; },
         "a ray-tracing geometry names mesh 3, which the scene's buffers do not hold"},
        {"row's mesh", [](World& w) { w.table.materials[2].mesh = 9; },
         "a ray-tracing row names mesh 9, which the scene's buffers do not hold"},
    };
    for (const Case& c : cases) {
        // Each case needs its own World, since the change is permanent and refusal() empties the
        // table.
        World w;
        c.change(w);
        const std::string text = refusal(w);
        EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
        // Neither a structure nor the row buffer may have been made, so a refusal has to come
        // before the first of these device calls.
        EXPECT_TRUE(w.device.calls("createBlas").empty()) << c.name;
        for (const auto& line : w.device.log) EXPECT_EQ(line.find("rt rows"), std::string::npos) << c.name;
    }
}

TEST(RayTraceScene, StructuresAndRowsTakeTheMeshTable) {
    World w;
    auto world = w.create();
    const auto blas = w.device.calls("createBlas");
    ASSERT_EQ(blas.size(), 2u);
    // Offsets are in bytes: mesh 1 begins at vertex 10 of 60 bytes, giving 600, and at index 30 +
    // 3 of 4 bytes, giving 132.
    EXPECT_EQ(blas[0], "createBlas geometries=2 update=0 compaction=1 [scene vertices 4 x 60 at 0, scene indices 6 at "
                       "0, opaque=1] [scene vertices 3 x 60 at 600, scene indices 3 at 132, opaque=0]");
    EXPECT_EQ(blas[1], "createBlas geometries=1 update=0 compaction=1 [scene vertices 8 x 60 at 1200, scene indices 12 "
                       "at 240, opaque=1]");
    // Row material 5 makes six materials.
    EXPECT_EQ(world->materialCount(), 6u);
    // A row is 16 bytes, so row 1 starts at byte 16. It holds the base vertex 10, the first index
    // 33, the material 5 and a packed word with the 7 from the table in its top byte.
    const std::uint8_t* rows = world->rowBuffer()->mapped();
    std::uint32_t row1[4];
    std::memcpy(row1, rows + 16, 16);
    EXPECT_EQ(row1[0], 10u);
    EXPECT_EQ(row1[1], 33u);
    EXPECT_EQ(row1[2], 5u);
    EXPECT_EQ(row1[3], 1u | 7u << 24);
}

// A step builds one structure even when its budget is already spent, so repeated calls with a
// budget of zero still reach the end instead of stalling.
TEST(RayTraceScene, BudgetZeroBuildsOneStructureAStep) {
    World w;
    auto world = w.create();
    world->beginFinish(0);
    EXPECT_FALSE(world->stepFinish(0.0));
    EXPECT_EQ(w.device.calls("list.buildAccel").size(), 1u);
    EXPECT_EQ(world->finishState(), RtFinishState::Building);
    EXPECT_FALSE(world->stepFinish(0.0));
    EXPECT_EQ(w.device.calls("list.buildAccel").size(), 2u);
    // Built is not yet finished: the step that builds the last structure still returns false, and
    // one more step is needed before the slots can be used.
    EXPECT_EQ(world->finishState(), RtFinishState::Built);
    EXPECT_TRUE(world->stepFinish(0.0));
    // No slot count gives one slot; no compacted size, no compaction.
    EXPECT_EQ(world->slotCount(), 1u);
    EXPECT_TRUE(w.device.calls("list.compactAccel").empty());
    // The two building steps account for both fence values; the closing step adds none when there
    // is nothing to compact.
    EXPECT_EQ(world->lastFence(), 2u);
    EXPECT_EQ(w.device.calls("list.queryCompactedSize").size(), 2u);
}

// Sizes count in whole 64 KiB blocks: 65'536 bytes fill exactly one, while 70'000 already need a
// second and so save nothing here. Zero stands for no reported size and also leaves the structures
// alone.
TEST(RayTraceScene, CompactsOnlyWhenA64KiBBlockIsSaved) {
    for (const auto& [compacted, expectCompaction] :
         std::vector<std::pair<std::uint64_t, bool>>{{65'536, true}, {70'000, false}, {0, false}}) {
        World w;
        w.device.blasCompactedBytes = compacted;
        auto world = w.finished(2);
        EXPECT_EQ(w.device.calls("list.compactAccel").size(), expectCompaction ? 2u : 0u) << compacted;
        // Compaction costs a second submission, because the compacted sizes are known only after
        // the builds have run.
        EXPECT_EQ(world->lastFence(), expectCompaction ? 2u : 1u) << compacted;
        // Each of the two original structures is retired once its compacted copy replaces it.
        EXPECT_EQ(w.device.calls("retire kind=5").size(), expectCompaction ? 2u : 0u) << compacted;
        // The addresses are the compacted structures' when compacted.
        EXPECT_EQ(world->structureAddresses().front(), expectCompaction ? 0x30000u : 0x10000u) << compacted;
    }
}

// Entries 5 and 19 are absent from the expected writes. Those shown as (none) are placeholders for
// tables that have not been supplied yet.
TEST(RayTraceScene, SlotSetHasItsTwentyOneEntries) {
    World w;
    auto world = w.finished(2);
    EXPECT_EQ(world->slotCount(), 2u);
    EXPECT_EQ(w.device.calls("createDescriptorSet 21 ray tracing").size(), 2u);
    std::vector<std::string> set;
    bool inFirst = false;
    // Gathers the writes between the first set's creation and the second's. This relies on each
    // set being filled before the next is created; other log lines in between are skipped.
    for (const auto& line : w.device.log) {
        if (line == "createDescriptorSet 21 ray tracing") {
            if (inFirst) break;
            inFirst = true;
            continue;
        }
        if (inFirst && line.rfind("set.", 0) == 0) set.push_back(line);
    }
    // Element counts follow from the World: 6000 vertex bytes read as 4-byte words give 1500,
    // three material rows give 3, the capacity gives 4 for both instance tables, and the highest
    // material 5 gives 6.
    const std::vector<std::string> expected = {
        "set.setAccel 0 structure",
        "set.setBuffer 1 scene vertices elements=1500 stride=0 unordered=0",
        "set.setBuffer 2 scene indices elements=100 stride=0 unordered=0",
        "set.setBuffer 3 rt rows elements=3 stride=16 unordered=0",
        "set.setBuffer 4 rt instance info elements=4 stride=16 unordered=0",
        "set.setBuffer 6 rt lights elements=96 stride=48 unordered=0",
        "set.setBuffer 7 rt instance shading elements=4 stride=128 unordered=0",
        "set.setBuffer 8 rt animated materials elements=6 stride=4 unordered=0",
        "set.setBuffer 9 (none) elements=1 stride=0 unordered=0",
        "set.setBuffer 10 (none) elements=1 stride=4 unordered=0",
        "set.setBuffer 11 (none) elements=1 stride=4 unordered=0",
        "set.setBuffer 12 (none) elements=1 stride=4 unordered=0",
        "set.setBuffer 13 (none) elements=1 stride=4 unordered=0",
        "set.setBuffer 14 (none) elements=1 stride=4 unordered=0",
        "set.setBuffer 15 (none) elements=1 stride=4 unordered=0",
        "set.setBuffer 16 (none) elements=1 stride=4 unordered=0",
        "set.setBuffer 17 (none) elements=1 stride=4 unordered=1",
        "set.setBuffer 18 (none) elements=1 stride=4 unordered=0",
        "set.setBuffer 20 (none) elements=1 stride=4 unordered=0",
    };
    // Compares whole vectors, so an extra, missing or reordered write fails too.
    EXPECT_EQ(set, expected);
}

TEST(RayTraceScene, FinishingRulesAreContracts) {
    World w;
    auto world = w.create();
    // EXPECT_DEATH runs its statement in a child process, so the scene in this process is
    // unchanged and beginFinish below is still its first call.
    EXPECT_DEATH(world->stepFinish(1.0), "RayTraceScene::stepFinish before beginFinish");
    world->beginFinish(1);
    EXPECT_DEATH(world->beginFinish(1), "RayTraceScene::beginFinish is called twice");
    auto finished = w.finished(1);
    RtObjectLightTables t;
    // The first call is allowed even with default tables; only the repetition breaks the contract.
    finished->setObjectLight(t);
    EXPECT_DEATH(finished->setObjectLight(t), "RayTraceScene::setObjectLight is called twice");
}

TEST(RayTraceScene, CheckNamesTheFirstFault) {
    World w;
    auto world = w.finished(1);
    // Matches the key (1, 2, 3, 0), so cases made only of copies of it can fail on counts alone.
    RtInstance car;
    car.kind = 1;
    car.object = 2;
    car.part = 3;
    struct Case {
        std::size_t instances;
        std::size_t lights;
        RtInstance extra;
        bool addExtra;
        const char* text;
    };
    // The table knows kind 2, object 7 only as part 0 at level 0, so this lookup misses.
    RtInstance missing;
    missing.kind = 2;
    missing.object = 7;
    missing.part = 1;
    missing.level = 4;
    // The limits are inclusive: 96 lights and 4 instances pass, 97 and 5 do not. A record without
    // any instance is refused as well.
    const Case cases[] = {
        {0, 0, {}, false, "the stream asks for ray tracing and holds no instance"},
        {1, 96, {}, false, ""},
        {1, 97, {}, false, "the stream has 97 ray-tracing lights, over the 96 a frame holds"},
        {4, 0, {}, false, ""},
        {5, 0, {}, false, "the stream has 5 ray-tracing instances, over the 4 the scene's structure holds"},
        {1, 0, missing, true,
         "a ray-tracing instance (kind 2, object 7, part 1, level 4) has no geometry in the scene's ray-traced world"},
    };
    for (const Case& c : cases) {
        RayTracingRecord r;
        r.on = 1;
        r.instances.assign(c.instances, car);
        if (c.addExtra) r.instances.push_back(c.extra);
        r.lights.resize(c.lights);
        const auto result = world->check(r);
        // An empty text marks a case that has to pass, and a passing check leaves its error empty.
        EXPECT_EQ(result.ok, c.text[0] == 0) << c.text;
        EXPECT_EQ(result.error, c.text);
    }
}

// Mirrors one instance descriptor as the scene writes it: three rows of four floats, a word with
// the id in the low 24 bits and the mask in the top 8, a flags word used from bit 24 up, and the
// structure's address.
struct Descriptor {
    float rows[12];
    std::uint32_t idMask, flags;
    std::uint64_t address;
};
// The tests copy raw mapped memory into this type and step by 64 bytes, so padding or a changed
// member would shift what they read.
static_assert(sizeof(Descriptor) == 64);

TEST(RayTraceScene, BuildTlasWritesDescriptorsInfoAndPadding) {
    World w;
    auto world = w.finished(2);
    RayTracingRecord r;
    r.on = 1;
    r.reflections = 1;
    RtInstance car;
    car.kind = 1;
    car.object = 2;
    car.part = 3;
    car.shadingIndex = 9;
    car.world = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 10, 20, 30, 1}; // row vectors: position in row 3
    car.shadingWord = 0x1234;
    car.shading[0] = {5, 6, 7, 8};
    RtInstance scenery;
    scenery.kind = 3;
    scenery.object = 4;
    scenery.part = 1;
    // Its key is in the table, so it has geometry. A mask bit for kind 9 would not fit into the
    // eight mask bits, and it gets mask 0.
    RtInstance never;
    never.kind = 9;
    r.instances = {car, scenery, never};
    r.lights.resize(2);
    r.lights[1].range = 42.0f;
    // Pairs of a material and its replacement. The scene has six materials, so 6 and 99 are out of
    // range and are ignored.
    r.animatedMaterials = {{1, 4}, {6, 0}, {99, 1}};
    rhi::CommandList* list = w.device.createCommandList();
    w.device.log.clear();
    // Returns the instances of the record, not the four descriptors written with padding.
    EXPECT_EQ(world->buildTlas(*list, r, 1), 3u);
    // The descriptors go through mapped memory, so only the build and its barrier are recorded.
    // The barrier has to follow the build before rays may use the result.
    EXPECT_EQ(w.device.log, (std::vector<std::string>{"list.beginScope tlas_build", "list.buildAccel update=0",
                                                      "list.accelBarrier", "list.endScope"}));
    const RtFrameSlot& slot = world->slot(1);
    Descriptor d[4];
    std::memcpy(d, slot.instances->mapped(), sizeof d);
    // The translation lands in the fourth column, the basis transposed.
    EXPECT_EQ(d[0].rows[3], 10.0f);
    EXPECT_EQ(d[0].rows[7], 20.0f);
    EXPECT_EQ(d[0].rows[11], 30.0f);
    EXPECT_EQ(d[0].rows[5], 2.0f);
    EXPECT_EQ(d[0].idMask, 2u | (1u << 1) << 24);            // row 1's first row 2, mask of kind 1
    EXPECT_EQ(d[0].flags, 8u << 24);                         // forced non-opaque with reflections
    EXPECT_EQ(d[0].address, world->structureAddresses()[1]); // key row 1 is group 1
    // Scenery shares table row 1 with the car and so has the same id; only the mask bit, shifted
    // by the kind, tells them apart.
    EXPECT_EQ(d[1].idMask, 2u | (1u << 3) << 24);
    EXPECT_EQ(d[1].flags, 8u << 24);
    EXPECT_EQ(d[2].idMask, 0u); // kind 9: never hit
    EXPECT_EQ(d[2].flags, 0u);
    // Padding: identity, mask 0, the first structure.
    EXPECT_EQ(d[3].rows[0], 1.0f);
    EXPECT_EQ(d[3].rows[5], 1.0f);
    EXPECT_EQ(d[3].rows[10], 1.0f);
    EXPECT_EQ(d[3].rows[3], 0.0f);
    // No ray can hit a descriptor with mask 0, yet its address still names a real structure.
    EXPECT_EQ(d[3].idMask, 0u);
    EXPECT_EQ(d[3].address, world->structureAddresses()[0]);
    std::uint32_t info[16];
    std::memcpy(info, slot.instanceInfo->mapped(), sizeof info);
    EXPECT_EQ(info[0], 1u);
    EXPECT_EQ(info[1], 2u | 9u << 16);
    EXPECT_EQ(info[2], 3u);
    EXPECT_EQ(info[3], 2u);
    // The info entry of the padding descriptor is cleared; the OR is zero only if all four words
    // are.
    EXPECT_EQ(info[12] | info[13] | info[14] | info[15], 0u);
    std::uint32_t shading[8];
    // Reads the start of the first 128-byte entry: the shading word comes first, and the shading
    // floats begin at word 4, which is byte 16.
    std::memcpy(shading, slot.instanceShading->mapped(), sizeof shading);
    EXPECT_EQ(shading[0], 0x1234u);
    float firstShading;
    std::memcpy(&firstShading, &shading[4], 4);
    EXPECT_EQ(firstShading, 5.0f);
    std::uint32_t materials[6];
    std::memcpy(materials, slot.animatedMaterials->mapped(), sizeof materials);
    // The table starts as the identity, so materials without a replacement map to themselves and
    // only entry 1 becomes 4.
    EXPECT_EQ(std::vector<std::uint32_t>(materials, materials + 6), (std::vector<std::uint32_t>{0, 4, 2, 3, 4, 5}));
    float range;
    // Lights are 48 bytes each with the range at byte 12, so this reads light 1.
    std::memcpy(&range, slot.lights->mapped() + 48 + 12, 4);
    EXPECT_EQ(range, 42.0f);
}

TEST(RayTraceScene, WithoutReflectionsNothingIsForcedAndShadingStays) {
    World w;
    auto world = w.finished(1);
    RayTracingRecord r;
    r.on = 1;
    RtInstance car;
    car.kind = 1;
    car.object = 2;
    car.part = 3;
    car.shadingWord = 0x77;
    r.instances = {car};
    rhi::CommandList* list = w.device.createCommandList();
    (void)world->buildTlas(*list, r, 0);
    Descriptor d;
    std::memcpy(&d, world->slot(0).instances->mapped(), sizeof d);
    EXPECT_EQ(d.flags, 0u);
    std::uint32_t word0;
    std::memcpy(&word0, world->slot(0).instanceShading->mapped(), 4);
    // The shading word 0x77 is not uploaded unless the record asks for reflections, so the buffer
    // keeps its zero.
    EXPECT_EQ(word0, 0u);
}

TEST(RayTraceScene, EveryKeyOfALargeTableFindsItsRow) {
    World w;
    w.table.rowOfKey.clear();
    w.table.rows.clear();
    for (std::uint16_t k = 0; k < 300; ++k) {
        // The first row 1000 + k is different for every key, so the id in a descriptor shows which
        // key was found.
        w.table.rows.push_back({k % 2u, 1000u + k});
        w.table.rowOfKey[rtRowKey(static_cast<std::uint8_t>(k % 4), k, static_cast<std::uint16_t>(k * 7), 0)] = k;
    }
    w.table.instanceCapacity = 300;
    auto world = w.finished(1);
    RayTracingRecord r;
    r.on = 1;
    // The test happens before the decrement, so the body sees 299 down to 0 without trouble from
    // the unsigned type. Instances thus arrive in the reverse order of the keys.
    for (std::uint16_t k = 300; k-- > 0;) {
        RtInstance i;
        i.kind = static_cast<std::uint8_t>(k % 4);
        i.object = k;
        i.part = static_cast<std::uint16_t>(k * 7);
        r.instances.push_back(i);
    }
    ASSERT_TRUE(world->check(r).ok);
    rhi::CommandList* list = w.device.createCommandList();
    EXPECT_EQ(world->buildTlas(*list, r, 0), 300u);
    for (std::uint32_t n = 0; n < 300; ++n) {
        Descriptor d;
        std::memcpy(&d, world->slot(0).instances->mapped() + 64 * n, 64);
        // Instance n was made from key 299 - n: the first has id 1299 and the last 1000. The AND
        // removes the mask byte.
        EXPECT_EQ(d.idMask & 0xFFFFFFu, 1000u + 299u - n) << n;
    }
    // All keys were made at level 0, so changing one instance is enough to fail the whole record.
    r.instances[5].level = 1;
    EXPECT_FALSE(world->check(r).ok);
}

TEST(RayTraceScene, RetireAllHandsEveryObjectOver) {
    World w;
    auto world = w.finished(2);
    // Drops what finishing logged, so only the objects handed over by retireAll are counted.
    w.device.log.clear();
    world->retireAll(w.device, 77);
    // Two slots of seven buffers (two of them not made without object
    // light), a top-level structure and a set each; two structures; rows.
    EXPECT_EQ(w.device.calls("retire").size(), 2u * 7u + 2u + 1u);
    // Every object carries the fence value given by the caller. The scene's vertex and index
    // buffers are not in the count above.
    for (const auto& line : w.device.calls("retire")) EXPECT_NE(line.find(" 77"), std::string::npos) << line;
    EXPECT_EQ(world->slotCount(), 0u);
}

} // namespace
} // namespace varnel::render
