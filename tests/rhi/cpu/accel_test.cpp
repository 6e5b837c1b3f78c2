// The CPU device's acceleration structures: refusals at creation and at
// recording, sizes, the compaction order, instance records naming their
// bottom levels, updates, and a kernel tracing through a heap view.

#include "fixture.hpp"
#include "rhi/cpu/accel.hpp"
#include "rhi/cpu/ray_query.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

namespace varnel::rhi::cpu::test {
namespace {

// Makes an upload buffer already in the shader-read state and filled from `data`. The descs in
// these tests take raw pointers from it, so callers keep the returned shared_ptr in a local while
// the device works with it.
std::shared_ptr<Buffer> uploadBytes(Device& d, const void* data, std::uint64_t bytes, const char* name) {
    BufferDesc b;
    b.size = bytes;
    b.memory = MemoryKind::Upload;
    b.usage = UseShaderRead;
    b.initialUse = UseShaderRead;
    b.name = name;
    return d.createBuffer(b, data, bytes);
}

// A unit quad at z = `z` over [0, 1] x [0, 1], two triangles, clockwise seen
// from -z.
struct Quad {
    float vertices[4][3];
    // Both triangles share the diagonal from (0, 0) to (1, 1). At y = 0.5 it lies at x = 0.5, an x
    // that the rays in these tests avoid.
    std::uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    explicit Quad(float z) : vertices{{0, 0, z}, {0, 1, z}, {1, 1, z}, {1, 0, z}} {}
};

// Writes one 64-byte instance record: the 3x4 transform at 0, id and mask at 48, flags at 52 and
// the bottom level's address at 56. The id keeps its low 24 bits and the mask takes the top 8, so
// id 7 with mask 0xFF gives 0xFF000007. The caller provides 64 writable bytes; memcpy puts no
// alignment demand on `at`.
void putInstance(std::uint8_t* at, const float transform[12], std::uint32_t id, std::uint32_t mask, std::uint32_t flags,
                 std::uint64_t address) {
    std::memcpy(at, transform, 48);
    const std::uint32_t w0 = (id & 0xFFFFFFu) | mask << 24, w1 = flags << 24;
    std::memcpy(at + 48, &w0, 4);
    std::memcpy(at + 52, &w1, 4);
    std::memcpy(at + 56, &address, 8);
}

// Three rows of four, with the translation at the end of each row: x at index 3, y at 7 and z at
// 11.
constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

TEST(CpuAccel, CreationRefusalsAndSizes) {
    Fixture f;
    Device& d = *f.device;
    std::vector<std::uint8_t> bytes(4096, 0);
    auto buffer = uploadBytes(d, bytes.data(), bytes.size(), "geometry");
    struct Case {
        std::uint64_t vertexOffset, indexOffset;
        std::uint32_t vertexCount, vertexStride, indexCount;
        bool indexed;
        const char* refusal;
    };
    // Three 12-byte vertices or three 4-byte indices must end by byte 4096. An offset of 4061
    // breaks both rules and gets the alignment text, so alignment is tested first; 4064 is aligned
    // but ends at 4100. The last two rows guard the arithmetic: 0xFFFFFFFF * 0xFFFFFFFF would be 1
    // in 32 bits, and an offset of 2^64 - 4 wraps to 0 once 4 is added, so a careless sum would
    // accept either.
    const Case cases[] = {
        {6, 0, 3, 12, 0, false, "createBlas: a vertex or index offset that is not a multiple of 4"},
        {8, 0, 3, 12, 0, false, "no throw"},
        {0, 2, 3, 12, 3, true, "createBlas: a vertex or index offset that is not a multiple of 4"},
        {4096 - 36, 0, 3, 12, 0, false, "no throw"}, // the last vertex ends at the buffer's end
        {4096 - 35, 0, 3, 12, 0, false, "createBlas: a vertex or index offset that is not a multiple of 4"},
        {4096 - 32, 0, 3, 12, 0, false, "createBlas: a geometry reaches past the end of its buffer"},
        {0, 4096 - 12, 3, 12, 3, true, "no throw"},
        {0, 4096 - 8, 3, 12, 3, true, "createBlas: a geometry reaches past the end of its buffer"},
        {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, false, "createBlas: a geometry reaches past the end of its buffer"},
        {0xFFFFFFFFFFFFFFFCull, 0, 1, 4, 0, false, "createBlas: a geometry reaches past the end of its buffer"},
    };
    for (const Case& c : cases) {
        BlasGeometry g;
        g.vertices = buffer.get();
        g.vertexOffset = c.vertexOffset;
        g.vertexCount = c.vertexCount;
        g.vertexStride = c.vertexStride;
        g.indices = c.indexed ? buffer.get() : nullptr;
        g.indexOffset = c.indexOffset;
        g.indexCount = c.indexCount;
        BlasDesc desc;
        desc.geometries = &g;
        desc.geometryCount = 1;
        EXPECT_EQ(refusal([&] { d.createBlas(desc); }), c.refusal) << c.vertexOffset << " " << c.indexOffset;
    }
    // A default geometry has no vertex buffer, and that has to be reported before any range is
    // worked out from it.
    BlasGeometry none;
    BlasDesc noVertices;
    noVertices.geometries = &none;
    noVertices.geometryCount = 1;
    EXPECT_EQ(refusal([&] { d.createBlas(noVertices); }), "createBlas: geometry without a vertex buffer");
    EXPECT_EQ(refusal([&] { d.createTlas({}); }), "createTlas: no instance buffer");

    // One tiny triangle: buffers of 256 bytes; the sizes are those of the
    // inputs, the same for the same desc; addresses differ.
    BlasGeometry tiny;
    // Sizes are expected straight after creation, with no build recorded, so they can depend on
    // the desc but not on the vertex values.
    tiny.vertices = buffer.get();
    tiny.vertexCount = 3;
    tiny.vertexStride = 12;
    BlasDesc one;
    one.geometries = &tiny;
    one.geometryCount = 1;
    auto a = d.createBlas(one), b = d.createBlas(one);
    EXPECT_EQ(a->resultBytes(), 256u);
    EXPECT_EQ(a->scratchBytes(), 256u);
    // Stays 0 because no compacted size has been queried for this structure.
    EXPECT_EQ(a->compactedSize(), 0u);
    EXPECT_NE(a->gpuAddress(), 0u);
    EXPECT_NE(a->gpuAddress(), b->gpuAddress());
    // `one` points at `tiny`, so this changes the next two creations as well. 300 vertices of 12
    // bytes take 3600 bytes and still fit the 4096-byte buffer.
    tiny.vertexCount = 300;
    auto big = d.createBlas(one), big2 = d.createBlas(one);
    EXPECT_GT(big->resultBytes(), a->resultBytes());
    EXPECT_EQ(big->resultBytes(), big2->resultBytes());
    EXPECT_EQ(big->scratchBytes(), big2->scratchBytes());
}

TEST(CpuAccel, BuildRefusalsAndTheCompactionOrder) {
    Fixture f;
    Device& d = *f.device;
    const Quad quad(1.0f);
    auto vertices = uploadBytes(d, quad.vertices, sizeof quad.vertices, "quad vertices");
    auto indices = uploadBytes(d, quad.indices, sizeof quad.indices, "quad indices");
    BlasGeometry g;
    g.vertices = vertices.get();
    g.vertexCount = 4;
    g.vertexStride = 12;
    g.indices = indices.get();
    g.indexCount = 6;
    g.opaque = 1;
    BlasDesc desc;
    desc.geometries = &g;
    desc.geometryCount = 1;
    desc.allowCompaction = 1;
    auto source = d.createBlas(desc);
    // Same geometry without the compaction flag. It is never built in this test, which the
    // compactAccel refusals below rely on.
    BlasDesc plainDesc = desc;
    plainDesc.allowCompaction = 0;
    auto plain = d.createBlas(plainDesc);

    CommandList* list = d.createCommandList();
    // Refusals are thrown while recording, and the same list goes on to be used and submitted, so
    // a refused command must leave it usable.
    EXPECT_EQ(refusal([&] { list->buildAccel(*plain, true); }),
              "buildAccel(update) on a structure made without allowUpdate");
    EXPECT_EQ(refusal([&] { list->queryCompactedSize(*plain); }),
              "queryCompactedSize on a structure made without allowCompaction");
    BlasDesc updatable = plainDesc;
    updatable.allowUpdate = 1;
    auto moving = d.createBlas(updatable);
    EXPECT_EQ(refusal([&] { list->buildAccel(*moving, true); }),
              "buildAccel(update) before a full build of the structure");
    // Recording a full build is enough to permit an update later in the same list; it need not
    // have run yet.
    list->buildAccel(*moving, false);
    EXPECT_EQ(refusal([&] { list->buildAccel(*moving, true); }), "no throw");
    list->buildAccel(*source, false);
    // The size query reads what the build wrote, so the barrier has to stand between them.
    list->accelBarrier(*source);
    list->queryCompactedSize(*source);
    // Until the list has completed the size reads 0, and no copy is made.
    EXPECT_EQ(source->compactedSize(), 0u);
    EXPECT_EQ(d.createCompactedBlas(*source), nullptr);
    // The compacted size becomes readable once the list holding the query has completed, so the
    // wait comes before the next read.
    d.waitIdle(d.submit(list));
    const std::uint64_t compacted = source->compactedSize();
    EXPECT_GT(compacted, 0u);
    EXPECT_LE(compacted, source->resultBytes());
    EXPECT_EQ(compacted % 256, 0u);
    EXPECT_EQ(plain->compactedSize(), 0u);

    auto copy = d.createCompactedBlas(*source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->resultBytes(), compacted);
    // A compacted structure is filled by a copy and refuses builds, so it needs no scratch memory.
    EXPECT_EQ(copy->scratchBytes(), 0u);
    EXPECT_NE(copy->gpuAddress(), source->gpuAddress());

    // A top level over the copy; the source may go once the copy is made.
    std::vector<std::uint8_t> record(64);
    putInstance(record.data(), kIdentity, 7, 0xFF, 0, copy->gpuAddress());
    auto instances = uploadBytes(d, record.data(), record.size(), "instances");
    // The record names the bottom level by address, while this array gives the top level the
    // object to keep. The two have to agree, or the build refuses the instance.
    Object* bottoms[] = {copy.get()};
    TlasDesc t;
    t.instances = instances.get();
    t.instanceCount = 1;
    t.bottomLevels = bottoms;
    t.bottomLevelCount = 1;
    auto top = d.createTlas(t);
    list = d.createCommandList();
    // The destination is the first argument and the source the second. The three refusals are a
    // top level as source, a destination that did not come from createCompactedBlas, and a source
    // that was never built.
    EXPECT_EQ(refusal([&] { list->compactAccel(*copy, *top); }),
              "compactAccel needs a built bottom-level source and a createCompactedBlas destination");
    EXPECT_EQ(refusal([&] { list->compactAccel(*plain, *source); }),
              "compactAccel needs a built bottom-level source and a createCompactedBlas destination");
    EXPECT_EQ(refusal([&] { list->compactAccel(*copy, *plain); }),
              "compactAccel needs a built bottom-level source and a createCompactedBlas destination");
    list->compactAccel(*copy, *source);
    // The top-level build below reads the copy, so the compaction has to be finished first.
    list->accelBarrier(*copy);
    EXPECT_EQ(refusal([&] { list->buildAccel(*copy, false); }), "buildAccel on a compacted structure");
    list->buildAccel(*top, false);
    d.waitIdle(d.submit(list));
    // Released after the wait, because the submitted compaction still reads from it until then.
    source.reset();
    EXPECT_TRUE(d.debugMessages().empty());
}

// Writes, for group x, the ray query's answer to a ray along +z through
// (x / 8 + 1/16, 0.5): hit, instance index, id and the bits of t.
void traceKernel(const KernelContext& k, std::uint32_t x, std::uint32_t, std::uint32_t) {
    // The half-step offset puts rays at odd multiples of 1/16, so none lands on a quad edge at 0,
    // 0.5, 1 or 1.5 or on a diagonal, where the answer could depend on rounding.
    RayDesc ray;
    ray.origin[0] = static_cast<float>(x) * 0.125f + 0.0625f;
    ray.origin[1] = 0.5f;
    ray.origin[2] = -4.0f;
    ray.direction[0] = 0.0f;
    ray.direction[1] = 0.0f;
    ray.direction[2] = 1.0f;
    ray.tMin = 0.0f;
    ray.tMax = 1000.0f;
    // Constant 0 is the heap index of the top level and constant 1 the instance mask, in the order
    // the test's `words` array supplies them.
    const RayHit hit = traceRay(k.topLevel(k.constant(0, 0)), ray, 0, k.constant(0, 1));
    std::uint32_t bits = 0;
    // Stored as raw bits because the output buffer takes 32-bit words; the test can then compare
    // distances exactly.
    std::memcpy(&bits, &hit.t, 4);
    const std::uint64_t at = std::uint64_t{x} * 16;
    k.storeWord(0, at, hit.hit ? 1u : 0u);
    k.storeWord(0, at + 4, hit.instanceIndex);
    k.storeWord(0, at + 8, hit.instanceId);
    k.storeWord(0, at + 12, bits);
}

// Mirrors the four words traceKernel stores for a group. The answers are copied over it with
// memcpy, so order and 16-byte size must match the kernel.
struct Traced {
    std::uint32_t hit, instance, id, tBits;
};

// A kernel that traces through the heap; a top level's instances moved by
// a rebuild, masks and an instance naming a structure it does not keep.
TEST(CpuAccel, KernelsTraceTheBoundTopLevel) {
    // Kernel registration outlives the test body, so the flag keeps a repeated run in one process
    // from registering the name twice.
    static std::once_flag once;
    std::call_once(once, [] {
        KernelInfo k[1];
        k[0] = {"t-trace-cs", Stage::Compute, nullptr, nullptr, traceKernel, 0, KernelWritesStorage};
        registerKernels(k);
    });
    Fixture f(3);
    Device& d = *f.device;
    const Quad quad(0.0f);
    auto vertices = uploadBytes(d, quad.vertices, sizeof quad.vertices, "quad vertices");
    auto indices = uploadBytes(d, quad.indices, sizeof quad.indices, "quad indices");
    BlasGeometry g;
    g.vertices = vertices.get();
    g.vertexCount = 4;
    g.vertexStride = 12;
    g.indices = indices.get();
    g.indexCount = 6;
    g.opaque = 1;
    BlasDesc desc;
    desc.geometries = &g;
    desc.geometryCount = 1;
    auto bottom = d.createBlas(desc);
    // Same geometry as `bottom` but left out of `bottoms`, so its address is real yet not one the
    // top level keeps.
    auto stranger = d.createBlas(desc);

    // Two instances: the quad at z = 2 (mask 1) and, behind it, at z = 3
    // shifted by half a unit in x (mask 2).
    std::vector<std::uint8_t> records(128);
    // In world space the near quad covers x in [0, 1] at z = 2 and the far one [0.5, 1.5] at z =
    // 3. Where they overlap the near quad has to win.
    float near[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2};
    float far[12] = {1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 3};
    putInstance(records.data(), near, 11, 1, 0, bottom->gpuAddress());
    putInstance(records.data() + 64, far, 22, 2, 0, bottom->gpuAddress());
    auto instances = uploadBytes(d, records.data(), records.size(), "instances");
    Object* bottoms[] = {bottom.get()};
    TlasDesc t;
    t.instances = instances.get();
    t.instanceCount = 2;
    t.bottomLevels = bottoms;
    t.bottomLevelCount = 1;
    auto top = d.createTlas(t);
    auto set = d.createDescriptorSet(1, "trace");
    set->setAccel(0, top.get());

    LayoutDesc layout;
    layout.name = "trace";
    layout.count = 2;
    // Room for two constants, matching the pair that `run` sets: heap index, then mask.
    layout.entries[0] = {LayoutEntryKind::Constants, 0, 2, 0};
    layout.entries[1] = {LayoutEntryKind::StorageBuffer, 0, 0, 0};
    auto pso = d.computePipeline(layout, kernelCode("t-trace-cs"));
    BufferDesc bd;
    bd.size = 12 * 16;
    bd.usage = UseStorage;
    bd.initialUse = UseStorage;
    bd.name = "answers";
    auto answers = d.createBuffer(bd, nullptr, 0);
    BufferDesc rd = bd;
    rd.memory = MemoryKind::Readback;
    auto back = d.createBuffer(rd, nullptr, 0);
    // Records one dispatch, waits for it and returns the 12 answers. Without `rebuild` the trace
    // uses the top level as last built, whatever the instance buffer now holds.
    const auto run = [&](std::uint32_t mask, bool rebuild) {
        CommandList* list = d.createCommandList();
        // An earlier run leaves the buffer as a copy source, so it is moved back to storage use
        // before the kernel writes.
        list->useBuffer(*answers, UseStorage);
        if (rebuild) {
            // The bottom level goes first, because a top-level build leaves out instances whose
            // bottom level has not been built when it runs.
            list->buildAccel(*bottom, false);
            list->buildAccel(*top, false);
            list->accelBarrier(*top);
        }
        list->setPipeline(*pso);
        const std::uint32_t words[2] = {set->baseIndex(), mask};
        list->setConstants(0, words, 2, 0);
        list->setBuffer(0, answers.get(), 0, 1);
        list->dispatch(12, 1, 1);
        list->useBuffer(*answers, UseCopySource);
        list->copyBuffer(*back, 0, *answers, 0, bd.size);
        // The readback memory holds the answers after the list has finished, so the wait must
        // precede the memcpy from it.
        d.waitIdle(d.submit(list));
        std::vector<Traced> out(12);
        std::memcpy(out.data(), back->mapped(), bd.size);
        return out;
    };
    // Expected distance for a ray starting at z = -4, as bits: z = 2 gives 6 and z = 3 gives 7.
    // Both are exact in a float, so comparing bits is sound.
    const auto tOf = [](float z) {
        std::uint32_t bits;
        const float distance = z + 4.0f;
        std::memcpy(&bits, &distance, 4);
        return bits;
    };
    // Rays x = 0.0625 ... 1.4375: [0, 1) meets the near quad, [1, 1.5) the far.
    std::vector<Traced> seen = run(0xFF, true);
    for (std::uint32_t x = 0; x < 12; ++x) {
        // The same expression as in the kernel. x = 7 gives 0.9375, the last ray on the near quad,
        // and x = 8 gives 1.0625, the first to reach the far one.
        const float at = static_cast<float>(x) * 0.125f + 0.0625f;
        SCOPED_TRACE(x);
        ASSERT_EQ(seen[x].hit, 1u);
        EXPECT_EQ(seen[x].instance, at < 1.0f ? 0u : 1u);
        EXPECT_EQ(seen[x].id, at < 1.0f ? 11u : 22u);
        EXPECT_EQ(seen[x].tBits, tOf(at < 1.0f ? 2.0f : 3.0f));
    }
    // Mask 2 sees the far quad only, from x = 0.5.
    seen = run(2, false);
    for (std::uint32_t x = 0; x < 12; ++x) {
        const float at = static_cast<float>(x) * 0.125f + 0.0625f;
        EXPECT_EQ(seen[x].hit, at >= 0.5f ? 1u : 0u) << x;
        if (at >= 0.5f) {
            // Checked on hits alone; for a miss the test expects nothing of the remaining words.
            EXPECT_EQ(seen[x].instance, 1u) << x;
        }
    }
    // The near quad moved out of the way by a rebuild of the top level.
    near[3] = 10.0f;
    // Writing through the mapping is fine here because `run` has waited for the device; the
    // rebuild below is what makes the new transform count.
    putInstance(instances->mapped(), near, 11, 1, 0, bottom->gpuAddress());
    seen = run(0xFF, true);
    for (std::uint32_t x = 0; x < 12; ++x) {
        const float at = static_cast<float>(x) * 0.125f + 0.0625f;
        EXPECT_EQ(seen[x].hit, at >= 0.5f ? 1u : 0u) << x;
    }
    EXPECT_TRUE(d.debugMessages().empty());

    // An instance naming a structure that the top level does not keep is
    // refused when the build is recorded, and nothing is read of it.
    putInstance(instances->mapped() + 64, far, 22, 2, 0, stranger->gpuAddress());
    CommandList* list = d.createCommandList();
    const std::string text = refusal([&] { list->buildAccel(*top, false); });
    // 27 characters is the length of the expected prefix, which stops short of the address that
    // follows.
    EXPECT_EQ(text.substr(0, 27), "buildAccel: instance 1 name") << text;
    // This time the address belongs to no structure of the test, and the refusal starts the same
    // way.
    putInstance(instances->mapped() + 64, far, 22, 2, 0, 0x1234);
    EXPECT_EQ(refusal([&] { list->buildAccel(*top, false); }).substr(0, 27), "buildAccel: instance 1 name");
    d.submit(list);
}

// Instances that name no built bottom level the top level keeps: in upload
// memory refused when the build is recorded (a destroyed structure's
// address, the top level's own); otherwise, and for a kept structure never
// built, said when the build runs and left out, the other instances traced
// as before.
TEST(CpuAccel, InstancesNamingNoBuiltKeptBottomLevelAreLeftOut) {
    // What the address in instance 0 refers to; the kept structure left unbuilt is the one choice
    // that appears in `kept`.
    enum class Names { destroyed, itself, keptUnbuilt, stranger };
    struct Case {
        const char* what;
        MemoryKind memory;
        Names names;
        // True where the record is in upload memory and its address is not a kept bottom level. A
        // kept but unbuilt structure passes recording, as its build may still run first, and
        // device memory is judged when the build runs.
        bool refusedAtRecording;
    };
    const Case cases[] = {
        {"a destroyed structure, upload memory", MemoryKind::Upload, Names::destroyed, true},
        {"the top level itself, upload memory", MemoryKind::Upload, Names::itself, true},
        {"a kept structure never built, upload memory", MemoryKind::Upload, Names::keptUnbuilt, false},
        {"a structure not kept, device memory", MemoryKind::Gpu, Names::stranger, false},
        {"a destroyed structure, device memory", MemoryKind::Gpu, Names::destroyed, false},
        {"a kept structure never built, device memory", MemoryKind::Gpu, Names::keptUnbuilt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceOptions reportOnly;
        reportOnly.debugReportOnly = true;
        // A fresh device for each case, so the message count below cannot include messages from
        // the case before.
        Fixture f(1, reportOnly);
        Device& d = *f.device;
        const Quad quad(0.0f);
        auto vertices = uploadBytes(d, quad.vertices, sizeof quad.vertices, "quad vertices");
        auto indices = uploadBytes(d, quad.indices, sizeof quad.indices, "quad indices");
        BlasGeometry g;
        g.vertices = vertices.get();
        g.vertexCount = 4;
        g.vertexStride = 12;
        g.indices = indices.get();
        g.indexCount = 6;
        g.opaque = 1;
        BlasDesc desc;
        desc.geometries = &g;
        desc.geometryCount = 1;
        auto built = d.createBlas(desc), unbuilt = d.createBlas(desc), stranger = d.createBlas(desc);
        std::uint64_t destroyedAddress = 0;
        {
            // The structure dies at the end of this block and leaves just the number, which must
            // not be followed as a live address.
            auto gone = d.createBlas(desc);
            destroyedAddress = gone->gpuAddress();
        }
        // Instance 0 (the one under test) in front of instance 1 (the built
        // quad, at z = 3): a ray along +z meets instance 0 first if it is
        // traced at all.
        std::vector<std::uint8_t> records(128, 0);
        const float front[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2};
        const float behind[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 3};
        // Instance 0 is filled in later, because one case needs the address of the top level,
        // which does not exist yet.
        putInstance(records.data() + 64, behind, 22, 0xFF, 0, built->gpuAddress());
        BufferDesc bd;
        bd.size = records.size();
        bd.memory = c.memory;
        bd.usage = UseShaderRead | UseCopyDest;
        bd.initialUse = UseShaderRead;
        bd.name = "instances";
        auto instances = d.createBuffer(bd, nullptr, 0);
        Object* kept[] = {built.get(), unbuilt.get()};
        TlasDesc t;
        t.instances = instances.get();
        t.instanceCount = 2;
        t.bottomLevels = kept;
        t.bottomLevelCount = 2;
        // The instance buffer has not been given its records yet; they have to be in place by the
        // time the build is recorded for upload memory, or run for device memory.
        auto top = d.createTlas(t);
        const std::uint64_t named = c.names == Names::destroyed  ? destroyedAddress
                                    : c.names == Names::itself   ? top->gpuAddress()
                                    : c.names == Names::stranger ? stranger->gpuAddress()
                                                                 : unbuilt->gpuAddress();
        putInstance(records.data(), front, 11, 0xFF, 0, named);
        if (c.memory == MemoryKind::Upload) {
            std::memcpy(instances->mapped(), records.data(), records.size());
        } else {
            // Device memory: the records are copied in by a list.
            auto staging = uploadBytes(d, records.data(), records.size(), "instance staging");
            CommandList* copy = d.createCommandList();
            copy->useBuffer(*instances, UseCopyDest);
            copy->copyBuffer(*instances, 0, *staging, 0, records.size());
            copy->useBuffer(*instances, UseShaderRead);
            // `staging` is released at the end of this block, so the copy out of it must have
            // finished.
            d.waitIdle(d.submit(copy));
        }
        CommandList* list = d.createCommandList();
        // `unbuilt` is deliberately not built, so instance 1 refers to the one built structure.
        list->buildAccel(*built, false);
        // The text is kept and judged after the submit, since some cases expect a refusal and
        // others expect none.
        const std::string text = refusal([&] { list->buildAccel(*top, false); });
        d.waitIdle(d.submit(list));
        if (c.refusedAtRecording) {
            char expected[96];
            std::snprintf(expected, sizeof expected, "buildAccel: instance 0 names 0x%llx, which is no bottom-level",
                          static_cast<unsigned long long>(named));
            EXPECT_EQ(text.substr(0, std::strlen(expected)), expected);
            EXPECT_TRUE(d.debugMessages().empty());
            // The top level was not built in this case, so there is nothing to trace.
            continue;
        }
        EXPECT_EQ(text, "no throw");
        const std::vector<DebugMessage> messages = d.debugMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].text.find("buffer 'instances' of a top-level structure: 1 of its 2 instances name no "
                                        "built bottom-level structure it keeps alive (the first is instance 0): "
                                        "they are left out"),
                  std::string::npos)
            << messages[0].text;
        // Direction and tMin keep their defaults; the distance expected below relies on that
        // direction being a unit vector along +z.
        RayDesc ray;
        ray.origin[0] = 0.25f;
        ray.origin[1] = 0.5f;
        ray.origin[2] = -4.0f;
        ray.tMax = 100.0f;
        // Traces on the host against the CPU structure inside the top level, without a kernel,
        // which is possible because the build has been waited for.
        const RayHit hit = traceRay(static_cast<const AccelImpl&>(*top).top.get(), ray, 0, 0xFF);
        ASSERT_TRUE(hit.hit);
        // The surviving instance keeps its position in the buffer: leaving out instance 0 does not
        // renumber it.
        EXPECT_EQ(hit.instanceIndex, 1u);
        EXPECT_EQ(hit.instanceId, 22u);
        // From z = -4 to the quad at z = 3. A distance of 6 would mean that instance 0 at z = 2
        // had been traced.
        EXPECT_EQ(hit.t, 7.0f);
    }
}

} // namespace
} // namespace varnel::rhi::cpu::test
