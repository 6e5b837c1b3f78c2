/*
 * Packs the lamps, emitters and material colours of a bake into upload buffers, runs two compute
 * dispatches over the course's vertices, and waits for the GPU before it returns the light buffer.
 * The first dispatch and the bounce share one layout, one set of constants and one descriptor set;
 * a barrier on the first-pass buffer orders them. The world must already be finished, since its
 * frame slot 0 supplies the descriptor set and the top-level structure that the bake builds with
 * the course alone in it.
 */
#include "render/raytrace/course_light_bake.hpp"

#include "core/contract.hpp"
#include "rhi/shader.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace varnel::render {

namespace {

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// An empty list is still bound as one element. listBuffer never makes a buffer under 16 bytes, so
// that one element, of 4 or 16 bytes, lies inside it.
std::uint32_t atLeastOne(std::size_t n) { return n == 0 ? 1u : static_cast<std::uint32_t>(n); }

std::shared_ptr<rhi::Buffer> listBuffer(rhi::Device& device, const char* name, const void* data, std::uint64_t bytes) {
    rhi::BufferDesc d;
    d.size = std::max<std::uint64_t>(bytes, 16);
    d.memory = rhi::MemoryKind::Upload;
    d.usage = rhi::UseShaderRead;
    d.initialUse = rhi::UseShaderRead;
    d.name = name;
    // Only the list's real length is passed as data, so the padding up to 16 bytes is not read
    // from the source.
    return device.createBuffer(d, data, bytes);
}

std::shared_ptr<rhi::Buffer> lightBuffer(rhi::Device& device, const char* name, std::uint64_t bytes, bool vertices) {
    rhi::BufferDesc d;
    d.size = bytes;
    d.memory = rhi::MemoryKind::Gpu;
    d.usage = rhi::UseStorage | rhi::UseShaderRead | rhi::UseComputeRead | (vertices ? rhi::UseVertexBuffer : 0u);
    d.initialUse = rhi::UseStorage;
    d.name = name;
    return device.createBuffer(d, nullptr, 0);
}

} // namespace

const rhi::LayoutDesc& rtBakeLayout() {
    // Built once and then shared, so the pipelines and the command list that uses them name the
    // same layout object.
    static const rhi::LayoutDesc layout = [] {
        rhi::LayoutDesc d;
        d.name = "rt-bake";
        d.count = 1;
        d.entries[0] = {rhi::LayoutEntryKind::Constants, 0, kRtBakeConstants, 0};
        return d;
    }();
    return layout;
}

std::array<std::uint32_t, kRtBakeConstants> rtBakeConstants(const RtLightingBake& b, std::uint32_t worldSet,
                                                            std::uint32_t bakeSet, std::uint32_t n) {
    // The word positions are a contract with the bake shaders. Floats travel as their bit
    // patterns, so the 2.0f in word 11 is stored as 0x40000000. Words not assigned below (34, 35,
    // 38, 39, 43, 54 and 55) stay 0.
    std::array<std::uint32_t, kRtBakeConstants> c{};
    auto f = [&c](std::size_t i, float v) { c[i] = bitsOf(v); };
    c[0] = worldSet;
    c[1] = bakeSet;
    c[2] = n;
    c[3] = b.sunAtLoad ? 1u : 0u;
    for (std::size_t i = 0; i < 3; ++i) f(4 + i, b.sunDirection[i]);
    f(7, 1.15f);
    for (std::size_t i = 0; i < 3; ++i) f(8 + i, b.sunColour[i]);
    f(11, 2.0f);
    for (std::size_t i = 0; i < 3; ++i) f(12 + i, b.skyAmbient[i]);
    // These nine values fill words 15 to 23, exactly between the sky's three words and the lamp
    // grid's origin at 24. One more would run into the origin.
    const float fixed1[] = {60000.0f, 0.1f, 0.08f, 0.055f, 1040.0f, 24.0f, 0.05f, 0.1f, 1.6f};
    for (std::size_t i = 0; i < 9; ++i) f(15 + i, fixed1[i]);
    const LampGrid& lamps = b.streetLamps;
    for (std::size_t i = 0; i < 3; ++i) f(24 + i, lamps.origin[i]);
    f(27, lamps.cellSize);
    for (std::size_t i = 0; i < 3; ++i) c[28 + i] = lamps.cellCounts[i];
    c[31] = static_cast<std::uint32_t>(lamps.items.size());
    c[32] = 128;
    c[33] = 48;
    f(36, 1.3f);
    f(37, 0.2f);
    f(40, 0.56f);
    f(41, 0.54f);
    f(42, 0.5f);
    const LampGrid& emitters = b.emitterGrid;
    for (std::size_t i = 0; i < 3; ++i) f(44 + i, emitters.origin[i]);
    f(47, emitters.cellSize);
    for (std::size_t i = 0; i < 3; ++i) c[48 + i] = emitters.cellCounts[i];
    c[51] = static_cast<std::uint32_t>(emitters.items.size());
    f(52, 700.0f);
    f(53, 4.0f);
    return c;
}

core::Outcome<core::Done> checkCourseLightRows(const RtGeometryTable& rows) {
    if (rows.find(0, 0, 0, 0)) return core::Done{};
    return core::Outcome<core::Done>::failure(
        "the ray-traced lighting bake has no course to light: the ray-traced world holds no geometry of the "
        "course (kind 0, object 0, part 0, level 0)");
}

std::shared_ptr<rhi::Buffer> bakeCourseLight(rhi::Device& device, RayTraceScene& world, const RtLightingBake& bake,
                                             std::uint32_t n, rhi::Buffer& tunnelWeights, RtBakeFigures& figures) {
    const auto start = std::chrono::steady_clock::now();
    figures = RtBakeFigures{};
    figures.vertices = n;

    const LampGrid& lampGrid = bake.streetLamps;
    std::vector<float> lamps;
    lamps.reserve(lampGrid.items.size() * 8);
    for (const Lamp& l : lampGrid.items) {
        // A lamp is eight floats, or two 16-byte elements, which is why the set below counts 2
        // elements a lamp: 3 lamps make 96 bytes and 6 elements.
        const float words[8] = {l.x, l.y, l.z, 0.0f, l.red, l.green, l.blue, 0.0f};
        lamps.insert(lamps.end(), words, words + 8);
    }
    const LampGrid& emitterGrid = bake.emitterGrid;
    auto lampCells =
        listBuffer(device, "rt bake lamp cells", lampGrid.cellStarts.data(), 4 * lampGrid.cellStarts.size());
    auto lampIndices =
        listBuffer(device, "rt bake lamp indices", lampGrid.itemIndices.data(), 4 * lampGrid.itemIndices.size());
    auto lampBuffer = listBuffer(device, "rt bake lamps", lamps.data(), 4 * lamps.size());
    auto emitterCells =
        listBuffer(device, "rt bake emitter cells", emitterGrid.cellStarts.data(), 4 * emitterGrid.cellStarts.size());
    auto emitterIndices = listBuffer(device, "rt bake emitter indices", emitterGrid.itemIndices.data(),
                                     4 * emitterGrid.itemIndices.size());
    auto emitters =
        listBuffer(device, "rt bake emitters", bake.emitterTriangles.data(), 4 * bake.emitterTriangles.size());
    // With no vertices there is still room for one, so neither light buffer has size 0.
    const std::uint64_t lightBytes = 24ull * std::max<std::uint32_t>(n, 1);
    auto courseLight = lightBuffer(device, "rt course light", lightBytes, true);
    auto firstPass = lightBuffer(device, "rt course light, first pass", lightBytes, false);
    auto albedo =
        listBuffer(device, "rt bake material albedo", bake.materialAlbedo.data(), 4 * bake.materialAlbedo.size());
    figures.courseLightBytes = lightBytes;
    // The sizes are those of the buffers as made, so an empty list still counts with its 16 bytes.
    for (const auto* b : {&lampCells, &lampIndices, &lampBuffer, &emitterCells, &emitterIndices, &emitters, &albedo})
        figures.gridBytes += (*b)->desc().size;

    auto set = device.createDescriptorSet(10, "rt bake");
    set->setBuffer(0, lampCells.get(), atLeastOne(lampGrid.cellStarts.size()), 4, false);
    set->setBuffer(1, lampIndices.get(), atLeastOne(lampGrid.itemIndices.size()), 4, false);
    set->setBuffer(2, lampBuffer.get(), atLeastOne(2 * lampGrid.items.size()), 16, false);
    // Both light buffers are counted in 4-byte words: 1000 vertices are 24,000 bytes and 6000
    // words.
    set->setBuffer(3, courseLight.get(), static_cast<std::uint32_t>(lightBytes / 4), 0, true);
    set->setBuffer(4, firstPass.get(), static_cast<std::uint32_t>(lightBytes / 4), 0, true);
    set->setBuffer(5, albedo.get(), atLeastOne(bake.materialAlbedo.size() / 4), 16, false);
    set->setBuffer(6, emitterCells.get(), atLeastOne(emitterGrid.cellStarts.size()), 4, false);
    set->setBuffer(7, emitterIndices.get(), atLeastOne(emitterGrid.itemIndices.size()), 4, false);
    set->setBuffer(8, emitters.get(), atLeastOne(bake.emitterTriangles.size() / 4), 16, false);
    set->setBuffer(9, &tunnelWeights, atLeastOne(n), 4, false);

    auto bakePipeline = device.computePipeline(rtBakeLayout(), rhi::shaderByName("rt-bake-cs"));
    auto bouncePipeline = device.computePipeline(rtBakeLayout(), rhi::shaderByName("rt-bake-bounce-cs"));
    // The two sets reach the shaders as base indices in the first constants, so the set must exist
    // before the constants are made.
    const auto constants = rtBakeConstants(bake, world.slotSet(0).baseIndex(), set->baseIndex(), n);

    // The course alone, where it stands.
    RayTracingRecord record;
    record.on = 1;
    RtInstance course;
    course.world = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    course.shadingWord = 0xFFFFFFFFu;
    record.instances.push_back(course);
    // The executor and the staging refuse such a world before it is made.
    if (!world.check(record).ok)
        core::contractViolated("bakeCourseLight: the world holds no course row (checkCourseLightRows refuses it)");

    auto stamps = device.createTimestamps(2);
    rhi::CommandList* list = device.createCommandList();
    // This writes the mapped lists of slot 0 at once, on the CPU, and records only the build of
    // the structure.
    world.buildTlas(*list, record, 0);
    list->useBuffer(*world.vertexBuffer(), rhi::UseVertexBuffer | rhi::UseComputeRead);
    list->useBuffer(*world.indexBuffer(), rhi::UseIndexBuffer | rhi::UseComputeRead);
    list->useBuffer(*courseLight, rhi::UseStorage);
    list->useBuffer(*firstPass, rhi::UseStorage);
    // One group serves 64 vertices and the division rounds up: 130 vertices take 3 groups, and 0
    // vertices take none.
    const std::uint32_t groups = (n + 63) / 64;
    list->beginScope("rt-bake");
    list->writeTimestamp(*stamps, 0);
    list->setLayout(rtBakeLayout());
    list->setConstants(0, constants.data(), kRtBakeConstants, 0);
    list->setPipeline(*bakePipeline);
    list->dispatch(groups, 1, 1);
    // The first dispatch must finish its writes to the first-pass buffer before the bounce
    // dispatch touches it.
    list->uavBarrier(firstPass.get());
    list->setPipeline(*bouncePipeline);
    list->dispatch(groups, 1, 1);
    list->writeTimestamp(*stamps, 1);
    list->endScope();
    // The light buffer is handed back in the use the course's draws need, as a vertex stream.
    list->useBuffer(*courseLight, rhi::UseVertexBuffer);
    list->resolveTimestamps(*stamps, 0, 2);
    const std::uint64_t fence = device.submit(list);
    // The wait makes the timestamps readable. It also lets the lists, the first-pass buffer and
    // the descriptor set be released when this function returns, as the GPU is done with them.
    device.waitIdle(fence);
    std::uint64_t ticks[2] = {0, 0};
    device.readTimestamps(*stamps, 0, 2, ticks);
    const std::uint64_t frequency = device.features().timestampFrequency;
    // A device that reports no timestamp frequency gets 0 ms instead of a division by zero.
    // Otherwise 50,000 ticks at 25,000,000 a second give 2 ms.
    figures.gpuMs =
        frequency == 0 ? 0.0 : static_cast<double>(ticks[1] - ticks[0]) * 1000.0 / static_cast<double>(frequency);
    // Counts from the function's entry, so it also holds the buffer and pipeline creation and the
    // wait for the GPU.
    figures.wholeMs =
        static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) /
        1e6;
    return courseLight;
}

} // namespace varnel::render
