/*
 * Records three kinds of ray-traced work and builds the lighting tables behind the object probes.
 * The two full-screen passes and the probe dispatch follow one pattern: fill a zeroed block of
 * 32-bit words, declare how each resource is used, then draw or dispatch with the slot's
 * descriptor set named by its base index in word 0. RtObjectLight::create uploads the lamp tables,
 * registers them with the world and keeps 18 prepared words, which updateProbes rearranges into
 * its own block. The word positions are a contract with the shaders, so a word moved here has to
 * move there too.
 */
#include "render/raytrace/rt_passes.hpp"

#include "render/rtdata/material_signals.hpp"
#include "rhi/shader.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace varnel::render {

namespace {

// Copies the bit pattern instead of converting the value, so a float can travel in an array of
// integers: 1.0f becomes 0x3F800000, not 1.
std::uint32_t passBitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The layout has a single entry of count 32-bit words. That count has to agree with the one later
// given to setConstants: 32 for shadows and probes, 40 for dynamic light.
rhi::LayoutDesc constantsLayout(const char* name, std::uint8_t count, std::uint8_t inputAssembler) {
    rhi::LayoutDesc d;
    d.name = name;
    d.count = 1;
    d.inputAssembler = inputAssembler;
    d.entries[0] = {rhi::LayoutEntryKind::Constants, 0, count, 0};
    return d;
}

// The fixed state of the two full-screen passes: colour target 0 is
// multiplied by the pass's colour, target 1 accumulates into red.
std::shared_ptr<rhi::Pipeline> fullScreenPipeline(rhi::Device& device, const rhi::LayoutDesc& layout, const char* vs,
                                                  const char* ps, rhi::Format colour0, rhi::Format colour1) {
    rhi::GraphicsPipelineDesc d;
    d.layout = &layout;
    d.vs = rhi::shaderByName(vs);
    d.ps = rhi::shaderByName(ps);
    d.colourFormats[0] = colour0;
    d.colourFormats[1] = colour1;
    // The source factor is Zero and the destination factor is SrcColour, so the result is target
    // times output: 0.8 in the target and 0.5 from the shader leave 0.4, and an output of 1
    // changes nothing. The write mask 0x7 covers red, green and blue and leaves alpha as it was.
    d.blend[0] = {1,
                  rhi::BlendFactor::Zero,
                  rhi::BlendFactor::SrcColour,
                  rhi::BlendFactor::One,
                  rhi::BlendFactor::Zero,
                  rhi::BlendOp::Add,
                  rhi::BlendOp::Add,
                  0x7};
    // Plain addition, so earlier contributions survive: 0.2 already in red plus 0.3 from this pass
    // gives 0.5.
    d.blend[1] = {1,
                  rhi::BlendFactor::One,
                  rhi::BlendFactor::One,
                  rhi::BlendFactor::One,
                  rhi::BlendFactor::One,
                  rhi::BlendOp::Add,
                  rhi::BlendOp::Add,
                  0x1};
    // No depth target is attached, because both passes put the depth texture in the shader-read
    // state while they draw.
    d.depthFormat = rhi::Format::None;
    d.depthTest = 0;
    d.depthWrite = 0;
    d.cull = rhi::CullMode::None;
    return device.graphicsPipeline(d);
}

// Writes 16 words in the matrix's own element order. The callers pass c + 4, which fills c[4] to
// c[19], so their next free word is c[20].
void putMatrix(std::uint32_t* at, const Matrix16& m) {
    for (std::size_t i = 0; i < 16; ++i) at[i] = passBitsOf(m[i]);
}

// Draws three vertices without binding a vertex buffer, so the vertex shader has to make the
// positions itself. Both textures must already be in the render-target state. The targets are
// ended before returning, which lets the caller change texture states straight afterwards.
void fullScreenTriangle(rhi::CommandList& list, const rhi::LayoutDesc& layout, rhi::Pipeline& pipeline,
                        rhi::Texture& colour, rhi::Texture& reactive, const std::uint32_t* constants,
                        std::uint32_t count, std::uint32_t width, std::uint32_t height) {
    rhi::Targets t;
    t.colour[0].texture = &colour;
    t.colour[1].texture = &reactive;
    list.setTargets(t);
    list.setLayout(layout);
    list.setViewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f);
    list.setScissor(0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    list.setPipeline(pipeline);
    list.setConstants(0, constants, count, 0);
    list.draw(3, 0, 1, 0);
    list.endTargets();
}

// Rounds the data down to whole 4-byte words but allocates at least 64 bytes, so an empty table
// still gets a real buffer. For example, 96 bytes of lamps give a 96-byte buffer, while 0 bytes
// give a 64-byte one with nothing copied in.
std::shared_ptr<rhi::Buffer> makeLightBuffer(rhi::Device& device, const char* name, const void* data,
                                             std::uint64_t bytes) {
    const std::uint64_t whole = bytes / 4 * 4;
    rhi::BufferDesc d;
    d.size = std::max<std::uint64_t>(whole, 64);
    d.memory = rhi::MemoryKind::Upload;
    d.usage = rhi::UseShaderRead;
    d.initialUse = rhi::UseShaderRead;
    d.name = name;
    return device.createBuffer(d, data, whole);
}

} // namespace

// Sets the matrix beside an identity and reduces the left half to the identity; the same row
// operations turn the right half into the inverse.
Matrix16 invertMatrix4(const Matrix16& m) {
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            a[r][c] = c < 4 ? static_cast<double>(m[static_cast<std::size_t>(r * 4 + c)]) : (c - 4 == r ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        // Written as a negated comparison so that a NaN pivot also ends here, since every ordered
        // comparison with NaN is false. Callers get the zero matrix and no other sign of failure.
        if (!(std::fabs(a[pivot][c]) >= 1e-300)) return Matrix16{};
        if (pivot != c)
            for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        // Taken before the loop, because the loop overwrites a[c][c] with 1 at k == c.
        const double scale = 1.0 / a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] *= scale;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            // Kept in a copy for the same reason: a[r][c] itself becomes zero partway through the
            // row.
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    Matrix16 out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[static_cast<std::size_t>(r * 4 + c)] = static_cast<float>(a[r][c + 4]);
    return out;
}

// The static is built on the first call and lives until the program ends, so the address stored in
// the pipeline description stays valid, and record sets the very object the pipeline was made
// with.
const rhi::LayoutDesc& rtShadowLayout() {
    static const rhi::LayoutDesc layout = constantsLayout("rt-shadow", 32, 1);
    return layout;
}
const rhi::LayoutDesc& rtDynamicLayout() {
    static const rhi::LayoutDesc layout = constantsLayout("rt-dynamic", 40, 1);
    return layout;
}
const rhi::LayoutDesc& rtProbeLayout() {
    static const rhi::LayoutDesc layout = constantsLayout("rt-probe", 32, 0);
    return layout;
}

// The two formats are baked into the pipeline, so the colour and reactive textures given to record
// must have them.
RtShadowPass::RtShadowPass(rhi::Device& device, rhi::Format colour0, rhi::Format colour1) : RtPipelinePass(device) {
    pipeline_ = fullScreenPipeline(device, rtShadowLayout(), "rt-shadow-vs", "rt-shadow-ps", colour0, colour1);
}

// On return depth is left readable by shaders, and colour and reactive are left as render targets.
void RtShadowPass::record(rhi::CommandList& list, RayTraceScene& world, std::uint32_t slot, const CommandStream& s,
                          const Float4& sun, rhi::Texture& colour, rhi::Texture& reactive, rhi::Texture& depth,
                          std::uint32_t sceneSetIndex, std::uint32_t width, std::uint32_t height) {
    std::uint32_t c[32]{};
    c[0] = world.slotSet(slot).baseIndex();
    c[1] = sceneSetIndex;
    c[2] = width;
    c[3] = height;
    // Fills c[4] to c[19]. A clip matrix that cannot be inverted arrives in the shader as all
    // zeros.
    putMatrix(c + 4, invertMatrix4(s.camera.clip));
    for (int i = 0; i < 3; ++i) c[20 + i] = passBitsOf(sun[static_cast<std::size_t>(i)]);
    c[23] = passBitsOf(0.5f);
    for (int i = 0; i < 3; ++i) c[24 + i] = passBitsOf(s.camera.cameraPosition[static_cast<std::size_t>(i)]);
    c[27] = passBitsOf(0.0005f);
    c[28] = passBitsOf(60000.0f);
    c[29] = passBitsOf(1.5f);
    c[30] = passBitsOf(0.3f);
    list.beginScope("rt_shadows");
    // The vertex and index uses are requested together with the shader read, so the world's
    // geometry buffers keep serving ordinary draws as well as the shader's lookups.
    list.useBuffer(*world.vertexBuffer(), rhi::UseVertexBuffer | rhi::UseShaderRead);
    list.useBuffer(*world.indexBuffer(), rhi::UseIndexBuffer | rhi::UseShaderRead);
    list.use(depth, rhi::UseShaderRead, -1);
    list.use(colour, rhi::UseRenderTarget, -1);
    list.use(reactive, rhi::UseRenderTarget, -1);
    fullScreenTriangle(list, rtShadowLayout(), *pipeline_, colour, reactive, c, 32, width, height);
    list.endScope();
}

RtDynamicLightPass::RtDynamicLightPass(rhi::Device& device, rhi::Format colour0, rhi::Format colour1)
    : RtPipelinePass(device) {
    pipeline_ = fullScreenPipeline(device, rtDynamicLayout(), "rt-dynamic-vs", "rt-dynamic-ps", colour0, colour1);
}

void RtDynamicLightPass::record(rhi::CommandList& list, RayTraceScene& world, std::uint32_t slot,
                                const CommandStream& s, std::uint32_t lightCount, const LampGrid* lamps,
                                rhi::Texture& colour, rhi::Texture& reactive, rhi::Texture& sceneLight,
                                rhi::Texture& depth, std::uint32_t sceneSetIndex, std::uint32_t width,
                                std::uint32_t height) {
    // A null grid and a grid without lamps are treated alike, so lamps is dereferenced below only
    // when this is true.
    const bool haveLamps = lamps != nullptr && !lamps->items.empty();
    // Leaves before anything is touched: no descriptor is written and no texture changes state.
    if (lightCount == 0 && !haveLamps) return;
    rhi::DescriptorSet& set = world.slotSet(slot);
    // Entry 19 of the slot's set is pointed at the scene light on each recording, and c[30]
    // carries its absolute index: a set based at 100 gives 119. The two 19s must change together.
    set.set(19, &sceneLight, -1, false);
    std::uint32_t c[40]{};
    c[0] = set.baseIndex();
    c[1] = sceneSetIndex;
    c[2] = width;
    c[3] = height;
    putMatrix(c + 4, invertMatrix4(s.camera.clip));
    for (int i = 0; i < 3; ++i) c[20 + i] = passBitsOf(s.camera.cameraPosition[static_cast<std::size_t>(i)]);
    c[24] = passBitsOf(0.3f);
    c[25] = passBitsOf(64.0f);
    c[28] = lightCount;
    c[29] = haveLamps ? static_cast<std::uint32_t>(lamps->items.size()) : 0u;
    c[30] = set.baseIndex() + 19;
    if (haveLamps) {
        for (int i = 0; i < 3; ++i) c[32 + i] = passBitsOf(lamps->origin[static_cast<std::size_t>(i)]);
        c[35] = passBitsOf(lamps->cellSize);
        for (int i = 0; i < 3; ++i) c[36 + i] = lamps->cellCounts[static_cast<std::size_t>(i)];
    } else {
        // Without lamps, c[29] is 0 and the grid is described as one cell of size 1 instead of
        // with zero sizes and counts.
        c[35] = passBitsOf(1.0f);
        c[36] = c[37] = c[38] = 1;
    }
    list.beginScope("rt_shadows");
    list.useBuffer(*world.vertexBuffer(), rhi::UseVertexBuffer | rhi::UseShaderRead);
    list.useBuffer(*world.indexBuffer(), rhi::UseIndexBuffer | rhi::UseShaderRead);
    list.use(depth, rhi::UseShaderRead, -1);
    list.use(sceneLight, rhi::UseShaderRead, -1);
    list.use(colour, rhi::UseRenderTarget, -1);
    list.use(reactive, rhi::UseRenderTarget, -1);
    fullScreenTriangle(list, rtDynamicLayout(), *pipeline_, colour, reactive, c, 40, width, height);
    // The scene light was switched to shader reading for the draw and is handed back as a render
    // target. This has to follow the draw that samples it.
    list.use(sceneLight, rhi::UseRenderTarget, -1);
    list.endScope();
}

RtProbePass::RtProbePass(rhi::Device& device) : RtPipelinePass(device) {
    pipeline_ = device.computePipeline(rtProbeLayout(), rhi::shaderByName("rt-probe-cs"));
}

// Builds the buffers first, then registers them, then prepares the constants. The returned object
// owns the buffers, while the world receives plain pointers to them.
std::unique_ptr<RtObjectLight> RtObjectLight::create(rhi::Device& device, RayTraceScene& world,
                                                     const RtLightingBake& bake, std::uint32_t probeCapacity) {
    std::unique_ptr<RtObjectLight> o(new RtObjectLight());
    o->device_ = &device;
    const LampGrid& grid = bake.streetLamps;
    std::vector<float> lamps;
    lamps.reserve(grid.items.size() * 8);
    for (const Lamp& l : grid.items) {
        // Eight floats per lamp, so three lamps take 24 floats or 96 bytes. The 1040.0f in the
        // fourth place also appears as word 22 in updateProbes.
        const float words[8] = {l.x, l.y, l.z, 1040.0f, l.red * 1.15f, l.green * 1.15f, l.blue * 1.15f, 0.0f};
        lamps.insert(lamps.end(), words, words + 8);
    }
    o->lampCells_ = makeLightBuffer(device, "rt object lamp cells", grid.cellStarts.data(), 4 * grid.cellStarts.size());
    o->lampIndices_ =
        makeLightBuffer(device, "rt object lamp indices", grid.itemIndices.data(), 4 * grid.itemIndices.size());
    o->lamps_ = makeLightBuffer(device, "rt object lamps", lamps.data(), 4 * lamps.size());
    o->bounceAlbedo_ =
        makeLightBuffer(device, "rt object bounce albedo", bake.materialAlbedo.data(), 4 * bake.materialAlbedo.size());
    const auto directions = expandLampCells(rtObjectLamps(kRtProbeDirections));
    // Each expanded direction is copied as 12 words, so its type must be exactly 48 bytes for the
    // memcpy below to stay in step.
    std::vector<std::uint32_t> table(directions.size() * 12);
    if (!table.empty()) std::memcpy(table.data(), directions.data(), 4 * table.size());

    RtObjectLightTables t;
    t.lampCells = o->lampCells_.get();
    t.lampIndices = o->lampIndices_.get();
    t.lamps = o->lamps_.get();
    t.bounceAlbedo = o->bounceAlbedo_.get();
    // Counts are raised to at least 1 so that no table is described as empty. The 64-byte minimum
    // in makeLightBuffer leaves room for that one element.
    t.lampCellCount = std::max<std::uint32_t>(static_cast<std::uint32_t>(grid.cellStarts.size()), 1);
    t.lampIndexCount = std::max<std::uint32_t>(static_cast<std::uint32_t>(grid.itemIndices.size()), 1);
    t.lampCount = std::max<std::uint32_t>(static_cast<std::uint32_t>(grid.items.size()), 1);
    // Four floats make one albedo entry, so 40 floats count as 10.
    t.bounceAlbedoCount = std::max<std::uint32_t>(static_cast<std::uint32_t>(bake.materialAlbedo.size() / 4), 1);
    // This points into a local vector, so the pointer is good only until create returns.
    t.probeTable = table.data();
    t.probeTableWords = table.size();
    t.probeCapacity = probeCapacity;
    world.setObjectLight(t);

    // Words 0-8 hold light terms, 9-15 the lamp grid's origin, cell size and cell counts, 16 the
    // lamp count and 17 the direction count. updateProbes reads them by these positions.
    auto& c = o->constants_;
    for (int i = 0; i < 3; ++i)
        c[static_cast<std::size_t>(i)] = passBitsOf(bake.skyAmbient[static_cast<std::size_t>(i)] * 1.15f);
    c[3] = passBitsOf(0.115f);
    c[4] = passBitsOf(0.092f);
    c[5] = passBitsOf(0.06325f);
    // Decided once from the bake; without sun at load, words 6-8 stay zero for the object's whole
    // life.
    const bool sun = bake.sunAtLoad;
    c[6] = passBitsOf(sun ? 0.322f : 0.0f);
    c[7] = passBitsOf(sun ? 0.3105f : 0.0f);
    c[8] = passBitsOf(sun ? 0.2875f : 0.0f);
    for (int i = 0; i < 3; ++i)
        c[9 + static_cast<std::size_t>(i)] = passBitsOf(grid.origin[static_cast<std::size_t>(i)]);
    c[12] = passBitsOf(grid.cellSize);
    for (int i = 0; i < 3; ++i) c[13 + static_cast<std::size_t>(i)] = grid.cellCounts[static_cast<std::size_t>(i)];
    // The true count, not raised to 1 as in the tables: an empty grid gives 0 here and 1 there.
    c[16] = static_cast<std::uint32_t>(grid.items.size());
    c[17] = kRtProbeDirections;
    o->probePass_ = RtPassPtr<RtProbePass>(new RtProbePass(device));
    return o;
}

// Dropping probePass_ runs RetirePassLater, which signals the device and retires the pipeline, so
// the device must outlive this object.
RtObjectLight::~RtObjectLight() = default;

// Lights the listed probes with one dispatch and leaves the slot's probe buffer ready for shaders
// to read.
void RtObjectLight::updateProbes(rhi::CommandList& list, RayTraceScene& world, std::uint32_t slot,
                                 std::uint32_t sceneSetEntry1, rhi::Buffer& courseLight,
                                 std::span<const std::uint32_t> probes) {
    if (probes.empty()) return;
    rhi::Buffer* listBuffer = world.probeList(slot);
    // The copy happens at once, while the dispatch runs when the list is executed, so the slot's
    // previous work must be finished with this buffer. The probe list must also fit in it.
    std::memcpy(listBuffer->mapped(), probes.data(), 4 * probes.size());
    const auto& k = constants_;
    std::uint32_t c[32]{};
    c[0] = world.slotSet(slot).baseIndex();
    c[1] = sceneSetEntry1;
    c[2] = static_cast<std::uint32_t>(probes.size());
    // From here the prepared words change places: k[0-2] go to c[4-6], k[3-5] to c[8-10] and
    // k[6-8] to c[28-30]. Words not assigned stay zero.
    c[3] = k[17];
    c[4] = k[0];
    c[5] = k[1];
    c[6] = k[2];
    c[7] = passBitsOf(14.0f);
    c[8] = k[3];
    c[9] = k[4];
    c[10] = k[5];
    c[11] = passBitsOf(0.2f);
    // Four words, not three: the cell size in k[12] follows the origin and lands in c[15].
    for (int i = 0; i < 4; ++i) c[12 + i] = k[9 + static_cast<std::size_t>(i)];
    for (int i = 0; i < 3; ++i) c[16 + i] = k[13 + static_cast<std::size_t>(i)];
    c[19] = k[16];
    c[20] = passBitsOf(60000.0f);
    c[21] = passBitsOf(1.0f);
    c[22] = passBitsOf(1040.0f);
    c[24] = passBitsOf(0.05f);
    c[25] = passBitsOf(0.3f);
    c[26] = passBitsOf(5.5f);
    c[28] = k[6];
    c[29] = k[7];
    c[30] = k[8];
    rhi::Buffer& out = *world.objectProbes(slot);
    list.beginScope("rt_shadows");
    list.useBuffer(courseLight, rhi::UseVertexBuffer | rhi::UseShaderRead);
    list.useBuffer(*world.vertexBuffer(), rhi::UseVertexBuffer | rhi::UseComputeRead);
    list.useBuffer(*world.indexBuffer(), rhi::UseIndexBuffer | rhi::UseComputeRead);
    list.useBuffer(out, rhi::UseStorage);
    list.setLayout(rtProbeLayout());
    list.setConstants(0, c, 32, 0);
    list.setPipeline(probePass_->pipeline());
    // One thread group per listed probe, so five probes dispatch 5 x 1 x 1.
    list.dispatch(c[2], 1, 1);
    // The barrier makes the dispatch's writes complete before the buffer turns into a shader
    // input.
    list.uavBarrier(&out);
    list.useBuffer(out, rhi::UseShaderRead);
    list.endScope();
}

// Hands the buffers to the device to be released at the caller's fence. The pointers registered
// with the world do not keep them alive, so that fence must cover the last work that reads them.
void RtObjectLight::retireBuffers(rhi::Device& device, std::uint64_t fence) {
    for (auto* b : {&lampCells_, &lampIndices_, &lamps_, &bounceAlbedo_})
        if (*b) device.retire(std::move(*b), fence);
}

} // namespace varnel::render
