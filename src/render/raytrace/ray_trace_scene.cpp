/*
 * Keeps the acceleration structures of a scene and writes, for each frame, the list of instances
 * that rays can meet. create() checks the tables and describes the bottom-level structures;
 * beginFinish and repeated stepFinish calls, or finishNow, then build them on the GPU, compact
 * them and make the frame slots. Only after that can buildTlas fill a slot's mapped buffers from a
 * record and record the top-level build. A geometry list, its structure and its address share one
 * index throughout, and a hash table made from the geometry rows leads from an instance to that
 * address.
 */
#include "render/raytrace/ray_trace_scene.hpp"

#include "core/contract.hpp"
#include "rhi/error.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace varnel::render {

namespace {

using Result = core::Outcome<core::Done>;

constexpr std::uint64_t kVertexBytes = 60;
constexpr std::uint64_t kBlock = 65'536;

// Rounds up to whole 64 KiB blocks: 1 and 65,536 both give 65,536, and 65,537 gives 131,072.
// compactStructures uses it only to compare sizes.
std::uint64_t roundToBlock(std::uint64_t bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; }

std::shared_ptr<rhi::Buffer> uploadBuffer(rhi::Device& device, std::uint64_t size, const char* name,
                                          const void* data = nullptr, std::uint64_t bytes = 0) {
    rhi::BufferDesc d;
    d.size = size;
    d.memory = rhi::MemoryKind::Upload;
    d.usage = rhi::UseShaderRead;
    d.initialUse = rhi::UseShaderRead;
    d.name = name;
    return device.createBuffer(d, data, bytes);
}

// The size of a buffer in 4-byte words, and 1 for a missing buffer so that the count is never 0 on
// that path.
std::uint32_t wordsOf(const rhi::Buffer* buffer) {
    return buffer == nullptr ? 1u : static_cast<std::uint32_t>(buffer->desc().size / 4);
}

void put32(std::uint8_t* at, std::uint32_t value) { std::memcpy(at, &value, 4); }

// Rows 0 to 2 of the transpose of the row-vector matrix w: out row r,
// column c = w[4c + r]. Only moves bits.
void transposeRows(const float* w, std::uint8_t* out) {
#if defined(__SSE2__)
    // The loads and stores are the unaligned kind, as neither pointer is known to be aligned.
    // After the transpose the fourth register holds w[3], w[7], w[11] and w[15], which the
    // descriptor has no place for, so it is dropped. The position w[12] to w[14] ends up in floats
    // 3, 7 and 11 of the output.
    __m128 a = _mm_loadu_ps(w), b = _mm_loadu_ps(w + 4), c = _mm_loadu_ps(w + 8), e = _mm_loadu_ps(w + 12);
    _MM_TRANSPOSE4_PS(a, b, c, e);
    _mm_storeu_ps(reinterpret_cast<float*>(out), a);
    _mm_storeu_ps(reinterpret_cast<float*>(out + 16), b);
    _mm_storeu_ps(reinterpret_cast<float*>(out + 32), c);
#else
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) std::memcpy(out + 4 * (r * 4 + c), &w[4 * c + r], 4);
#endif
}

} // namespace

RayTraceScene::RayTraceScene(rhi::Device& device, RtGeometryTable&& table, RtSceneBuffers&& buffers)
    : device_(&device), table_(std::move(table)), buffers_(std::move(buffers)) {}

RayTraceScene::~RayTraceScene() = default;

std::unique_ptr<RayTraceScene> RayTraceScene::create(rhi::Device& device, RtGeometryTable&& table,
                                                     RtSceneBuffers&& buffers) {
    // The tables are moved in before the checks, so the caller no longer has them even when the
    // scene is refused. The world returned here cannot be traced yet: its structures are described
    // but not built, and it has no frame slots.
    std::unique_ptr<RayTraceScene> w(new RayTraceScene(device, std::move(table), std::move(buffers)));
    if (!device.features().rayTracing)
        rhi::refuse(VARNEL_RHI_HERE, "ray tracing is on and the adapter has no inline ray queries");
    if (w->table_.geometries.empty() || w->table_.instanceCapacity == 0)
        rhi::refuse(VARNEL_RHI_HERE, "ray tracing is on and the scene has nothing to trace");
    // buildTlas keeps only the low 24 bits of a row index in the descriptor, so a larger index
    // would silently point at another row.
    if (w->table_.materials.size() >= kRtRowLimit)
        rhi::refuse(VARNEL_RHI_HERE, "the ray-traced world has %zu geometry rows, over the 2^24 an instance id holds",
                    w->table_.materials.size());
    const std::size_t meshes = w->buffers_.meshes.size();
    // createStructures indexes the mesh list without a bounds check and relies on this loop.
    for (const auto& group : w->table_.geometries)
        for (const RtGeometry& g : group)
            if (g.mesh >= meshes)
                rhi::refuse(VARNEL_RHI_HERE,
                            "a ray-tracing geometry names mesh %u, which the scene's buffers do not hold", g.mesh);
    // A row is read by the shaders through its mesh: one outside the table
    // would be a read out of range on the GPU.
    for (const RtMaterialRow& row : w->table_.materials)
        if (row.mesh >= meshes)
            rhi::refuse(VARNEL_RHI_HERE, "a ray-tracing row names mesh %u, which the scene's buffers do not hold",
                        row.mesh);
    w->makeKeyTable();
    w->createStructures();
    // uploadRows also finds materialCount_, which createSlot needs for the size of the animated
    // material table, so it has to run before the world is finished.
    w->uploadRows();
    return w;
}

std::unique_ptr<RayTraceScene> RayTraceScene::createFinished(rhi::Device& device, RtGeometryTable&& table,
                                                             RtSceneBuffers&& buffers, std::uint32_t frameSlots) {
    auto w = create(device, std::move(table), std::move(buffers));
    w->finishNow(frameSlots);
    return w;
}

void RayTraceScene::createStructures() {
    std::vector<rhi::BlasGeometry> list;
    // One structure is made for each geometry list, in table order. The geometryList number of a
    // row is therefore the index into structures_ and later into addresses_.
    for (const auto& group : table_.geometries) {
        list.clear();
        for (const RtGeometry& g : group) {
            const RtSceneBuffers::Mesh& mesh = buffers_.meshes[g.mesh];
            rhi::BlasGeometry b;
            b.vertices = buffers_.vertices.get();
            b.vertexCount = g.vertexCount;
            b.vertexStride = static_cast<std::uint32_t>(kVertexBytes);
            b.indices = buffers_.indices.get();
            b.indexCount = g.indexCount;
            // Offsets are in bytes and widened to 64 bits before the multiplication, so large
            // scenes do not wrap. A mesh whose first vertex is 100 starts at byte 6000; first
            // indices 300 and 60 add up to byte 1440.
            b.vertexOffset = static_cast<std::uint64_t>(static_cast<std::int64_t>(mesh.firstVertex)) * kVertexBytes;
            b.indexOffset = (std::uint64_t{mesh.firstIndex} + g.firstIndex) * 4;
            b.opaque = g.opaque;
            list.push_back(b);
        }
        rhi::BlasDesc d;
        d.geometries = list.data();
        d.geometryCount = static_cast<std::uint32_t>(list.size());
        d.allowUpdate = 0;
        // Without this flag the compacted size could not be queried, nor the structure copied into
        // a smaller one.
        d.allowCompaction = 1;
        structures_.push_back(device_->createBlas(d));
    }
}

void RayTraceScene::uploadRows() {
    // At least one zeroed row is allocated, which matches the minimum count of 1 that createSlot
    // gives the descriptor.
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(table_.materials.size(), 1) * kRtRowBytes, 0);
    for (std::size_t i = 0; i < table_.materials.size(); ++i) {
        const RtMaterialRow& row = table_.materials[i];
        // Draw states index the animated material table, so its length is the highest one plus 1:
        // states 0, 4 and 2 give 5 entries.
        materialCount_ = std::max(materialCount_, row.drawState + 1);
        const RtSceneBuffers::Mesh& mesh = buffers_.meshes[row.mesh];
        std::uint8_t* at = bytes.data() + i * kRtRowBytes;
        put32(at, static_cast<std::uint32_t>(mesh.firstVertex));
        put32(at + 4, mesh.firstIndex + row.firstIndex);
        put32(at + 8, row.drawState);
        // The mesh takes the low 24 bits and the colour type the top byte: mesh 5 with type 2 is
        // stored as 0x02000005.
        put32(at + 12, (row.mesh & 0xFFFFFFu) | std::uint32_t{row.tableColourType} << 24);
    }
    rows_ = uploadBuffer(*device_, bytes.size(), "rt rows", bytes.data(), bytes.size());
}

void RayTraceScene::beginFinish(std::uint32_t frameSlots) {
    if (state_ != RtFinishState::Start || begun_) core::contractViolated("RayTraceScene::beginFinish is called twice");
    // Only the slot count is noted here. The state stays at Start, and the GPU work begins with
    // the first stepFinish.
    finishSlots_ = frameSlots;
    state_ = RtFinishState::Start;
    begun_ = true;
}

// Meant to be called again and again until it returns true. Each call in the Building state
// submits one command list and returns false. Once the last list is done on the GPU, one more call
// compacts the structures, makes the slots and returns true; until then calls return false without
// waiting.
bool RayTraceScene::stepFinish(double budgetMs) {
    if (!begun_) core::contractViolated("RayTraceScene::stepFinish before beginFinish");
    if (state_ == RtFinishState::Start) state_ = RtFinishState::Building;
    if (state_ == RtFinishState::Building) {
        rhi::CommandList* list = device_->createCommandList();
        list->useBuffer(*buffers_.vertices, rhi::UseVertexBuffer | rhi::UseComputeRead);
        list->useBuffer(*buffers_.indices, rhi::UseIndexBuffer | rhi::UseComputeRead);
        const auto start = std::chrono::steady_clock::now();
        const std::size_t first = nextStructure_;
        while (true) {
            // The budget is looked at after a build is recorded, so each call gets at least one
            // done: with a budget of 0, five structures take five calls. It measures the CPU time
            // of recording, not the GPU time of the builds. The first access is in range because
            // create() refuses a table without geometries.
            list->buildAccel(*structures_[nextStructure_], false);
            ++nextStructure_;
            if (nextStructure_ == structures_.size()) break;
            const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
            if (!(spent.count() < budgetMs)) break;
        }
        // The barriers come after the whole batch, so the builds of one list need not wait for
        // each other. A size can be queried only once its build is complete, hence the barrier
        // before each query.
        for (std::size_t i = first; i < nextStructure_; ++i) {
            list->accelBarrier(*structures_[i]);
            list->queryCompactedSize(*structures_[i]);
        }
        if (nextStructure_ == structures_.size()) state_ = RtFinishState::Built;
        buildFence_ = device_->submit(list);
        return false;
    }
    if (state_ == RtFinishState::Built) {
        // The compacted sizes can be read only when the GPU has passed the last build list. This
        // asks without blocking, so the caller can go on drawing.
        if (device_->completedValue() < buildFence_) return false;
        compactStructures();
        const std::size_t count = std::max<std::uint32_t>(finishSlots_, 1);
        slots_.resize(count);
        // The slots come after the compaction, because their top-level structures and descriptor
        // sets are made from the structures that remain.
        for (RtFrameSlot& s : slots_) createSlot(s);
        state_ = RtFinishState::Finished;
        return true;
    }
    return true;
}

void RayTraceScene::finishNow(std::uint32_t frameSlots) {
    if (state_ == RtFinishState::Finished) return;
    // If finishing has already begun, the slot count given to beginFinish stands and the one
    // passed here is not used.
    if (!begun_) beginFinish(frameSlots);
    bool first = true;
    while (!isFinished()) {
        // The first step normally submits the builds, so there is nothing to wait for before it.
        // Later rounds wait for the build fence, or the loop would spin on a step that keeps
        // returning false.
        if (!first && buildFence_ != 0) device_->waitIdle(buildFence_);
        first = false;
        stepFinish(1e9);
    }
    // The compaction copies are only submitted by the last step, so they need a wait of their own.
    if (compactFence_ != 0) device_->waitIdle(compactFence_);
}

void RayTraceScene::compactStructures() {
    std::vector<std::size_t> which;
    std::vector<std::shared_ptr<rhi::AccelStruct>> made;
    for (std::size_t i = 0; i < structures_.size(); ++i) {
        const rhi::AccelStruct& s = *structures_[i];
        // A copy is worth making only if it saves a whole 64 KiB block. A structure of 200,000
        // bytes takes 4 blocks: compacted to 140,000 it takes 3 and is copied, but at 197,000 it
        // still takes 4 and is left alone. A size of 0 also leaves the structure as it is.
        if (s.compactedSize() != 0 && roundToBlock(s.compactedSize()) < roundToBlock(s.resultBytes())) {
            which.push_back(i);
            made.push_back(device_->createCompactedBlas(*structures_[i]));
        }
    }
    if (!which.empty()) {
        rhi::CommandList* list = device_->createCommandList();
        for (std::size_t k = 0; k < which.size(); ++k) {
            list->compactAccel(*made[k], *structures_[which[k]]);
            list->accelBarrier(*made[k]);
        }
        compactFence_ = device_->submit(list);
        for (std::size_t k = 0; k < which.size(); ++k) {
            // The copy still reads the old structure on the GPU, so it is retired with the fence
            // of that work and not dropped here. The new one takes the same index, which keeps the
            // geometryList numbers valid.
            device_->retire(std::move(structures_[which[k]]), compactFence_);
            structures_[which[k]] = std::move(made[k]);
        }
    }
    // Compaction gives a structure a new address, so the addresses are gathered only now, and the
    // key table, which caches them, is resolved again afterwards.
    addresses_.clear();
    for (const auto& s : structures_) addresses_.push_back(s->gpuAddress());
    resolveKeyTable();
}

// Each slot has its own mapped buffers, top-level structure and descriptor set, so the CPU can
// fill one slot while the GPU still reads another.
void RayTraceScene::createSlot(RtFrameSlot& s) {
    const std::uint32_t capacity = table_.instanceCapacity;
    s.instances = uploadBuffer(*device_, kRtInstanceBytes * capacity, "rt instances");
    s.instanceInfo = uploadBuffer(*device_, kRtInfoBytes * capacity, "rt instance info");
    s.lights = uploadBuffer(*device_, kRtLightBytes * kRtLights, "rt lights");
    s.instanceShading = uploadBuffer(*device_, kRtShadingBytes * capacity, "rt instance shading");
    s.animatedMaterials = uploadBuffer(*device_, 4ull * materialCount_, "rt animated materials");

    std::vector<rhi::Object*> bottom;
    for (const auto& b : structures_) bottom.push_back(b.get());
    rhi::TlasDesc t;
    t.instances = s.instances.get();
    // The structure is always built over the full capacity, not over a frame's instance count;
    // buildTlas fills the unused rest for that reason.
    t.instanceCount = capacity;
    t.allowUpdate = 0;
    t.bottomLevels = bottom.data();
    t.bottomLevelCount = static_cast<std::uint32_t>(bottom.size());
    s.topLevel = device_->createTlas(t);

    s.set = device_->createDescriptorSet(kRtSetEntries, "ray tracing");
    rhi::DescriptorSet& set = *s.set;
    set.setAccel(0, s.topLevel.get());
    set.setBuffer(1, buffers_.vertices.get(), wordsOf(buffers_.vertices.get()), 0, false);
    set.setBuffer(2, buffers_.indices.get(), wordsOf(buffers_.indices.get()), 0, false);
    set.setBuffer(3, rows_.get(), std::max<std::uint32_t>(static_cast<std::uint32_t>(table_.materials.size()), 1), 16,
                  false);
    set.setBuffer(4, s.instanceInfo.get(), capacity, 16, false);
    set.setBuffer(6, s.lights.get(), kRtLights, 48, false);
    set.setBuffer(7, s.instanceShading.get(), capacity, 128, false);
    set.setBuffer(8, s.animatedMaterials.get(), materialCount_, 4, false);
    set.setBuffer(9, nullptr, 1, 0, false);
    // The light entries start out null and are filled by setObjectLight (11 to 18) and
    // setBakeLight (9, 10 and 20). Entry 17 is the only writable one, and setObjectLight must bind
    // it that way too.
    for (std::uint32_t e = 10; e <= 18; ++e) set.setBuffer(e, nullptr, 1, 4, e == 17);
    set.setBuffer(20, nullptr, 1, 4, false);
}

namespace {
// The product is taken modulo 2^64 and its top bits are used, since those depend on the whole key,
// while the low bits would depend only on the key's low bits.
std::uint64_t keyHash(std::uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }
} // namespace

void RayTraceScene::makeKeyTable() {
    std::size_t size = 2;
    std::uint32_t bits = 1;
    // The size is a power of two and at least twice the number of keys, so the mask works and at
    // least half the places stay free: 5 keys give 16 places, 4 bits and a shift of 60. Starting
    // at 2 places keeps the shift at 63 or less, as a shift by 64 would be undefined.
    while (size < 2 * table_.rowOfKey.size()) {
        size *= 2;
        ++bits;
    }
    keys_.assign(size, KeySlot{});
    keyShift_ = 64 - bits;
    for (const auto& [key, row] : table_.rowOfKey) {
        std::size_t at = static_cast<std::size_t>(keyHash(key) >> keyShift_);
        while (keys_[at].used != 0) at = (at + 1) & (size - 1);
        keys_[at].key = key;
        keys_[at].row = row;
        keys_[at].used = 1;
    }
}

// Copies the first material and the structure address into each entry, so that the loop in
// buildTlas needs one lookup an instance. Entries whose row or list is out of range stay
// unresolved. It has to run again whenever addresses_ changes.
void RayTraceScene::resolveKeyTable() {
    for (KeySlot& slot : keys_) {
        slot.resolved = 0;
        if (slot.used == 0 || slot.row >= table_.rows.size()) continue;
        const RtGeometryRow& row = table_.rows[slot.row];
        if (row.geometryList >= addresses_.size()) continue;
        slot.firstMaterial = row.firstMaterial;
        slot.address = addresses_[row.geometryList];
        slot.resolved = 1;
    }
}

inline const RayTraceScene::KeySlot* RayTraceScene::slotOf(const RtInstance& i) const {
    const std::uint64_t key = rtRowKey(i.kind, i.object, i.part, i.level);
    const std::size_t mask = keys_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(keyHash(key) >> keyShift_);; at = (at + 1) & mask) {
        const KeySlot& slot = keys_[at];
        // A free place proves that the key is absent, since entries are never removed. The table
        // is at most half full, so the search always comes to an end.
        if (slot.used == 0) return nullptr;
        if (slot.key == key) return &slot;
    }
}

rhi::DescriptorSet& RayTraceScene::slotSet(std::uint32_t slot) const { return *slots_.at(slot).set; }

// Call it after the world is finished: it writes the sets of the slots that exist, and before that
// there are none.
void RayTraceScene::setObjectLight(const RtObjectLightTables& t) {
    if (probeTable_)
        core::contractViolated("RayTraceScene::setObjectLight is called twice: the first call's buffers may still be "
                               "read by frames in flight");
    rhi::BufferDesc d;
    d.size = std::max<std::uint64_t>(4 * t.probeTableWords, 16);
    d.memory = rhi::MemoryKind::Upload;
    d.usage = rhi::UseShaderRead;
    d.initialUse = rhi::UseShaderRead;
    d.name = "rt probe table";
    probeTable_ = device_->createBuffer(d, t.probeTable, 4 * t.probeTableWords);
    const std::uint32_t capacity = std::max<std::uint32_t>(t.probeCapacity, 1);
    // An element is four words, so 40 words make 10 elements. Fewer than four words still count as
    // one, which the 16-byte minimum above has room for.
    const auto tableElements = static_cast<std::uint32_t>(t.probeTableWords < 4 ? 1 : t.probeTableWords / 4);
    for (RtFrameSlot& s : slots_) {
        rhi::BufferDesc p;
        p.size = kRtProbeBytes * capacity;
        p.memory = rhi::MemoryKind::Gpu;
        p.usage = rhi::UseStorage | rhi::UseShaderRead | rhi::UseComputeRead;
        p.initialUse = rhi::UseStorage;
        p.name = "rt object probes";
        s.objectProbes = device_->createBuffer(p, nullptr, 0);
        s.probeList = uploadBuffer(*device_, 4ull * capacity, "rt probe list");
        rhi::DescriptorSet& set = *s.set;
        set.setBuffer(11, t.lampCells, t.lampCellCount, 4, false);
        set.setBuffer(12, t.lampIndices, t.lampIndexCount, 4, false);
        set.setBuffer(13, t.lamps, 2 * t.lampCount, 16, false);
        set.setBuffer(14, t.bounceAlbedo, std::max<std::uint32_t>(t.bounceAlbedoCount, 1), 16, false);
        set.setBuffer(15, probeTable_.get(), tableElements, 16, false);
        // Entries 16 and 17 are two views of the same probe buffer, the first for reading and the
        // second for writing.
        set.setBuffer(16, s.objectProbes.get(), capacity, 112, false);
        set.setBuffer(17, s.objectProbes.get(), capacity, 112, true);
        set.setBuffer(18, s.probeList.get(), capacity, 4, false);
    }
}

void RayTraceScene::setBakeLight(rhi::Buffer* courseLight, std::uint64_t courseLightBytes, rhi::Buffer* albedoFactors,
                                 std::uint32_t factorCount, rhi::Buffer* tunnelWeights, std::uint32_t vertexCount) {
    // The buffers come as plain pointers and the world itself keeps no hold on them, so their
    // owner must keep them while frames can read these sets. Entry 9 is counted in 4-byte words,
    // the others in elements.
    for (RtFrameSlot& s : slots_) {
        rhi::DescriptorSet& set = *s.set;
        set.setBuffer(20, tunnelWeights, std::max<std::uint32_t>(vertexCount, 1), 4, false);
        set.setBuffer(9, courseLight, static_cast<std::uint32_t>(courseLightBytes / 4), 0, false);
        set.setBuffer(10, albedoFactors, std::max<std::uint32_t>(factorCount, 1), 4, false);
    }
}

// Hands the GPU objects to the device, to be released once the fence has passed. The null checks
// cover what was never made, such as the probe buffers when setObjectLight was not called. With
// the slots gone, slotSet and buildTlas throw from at().
void RayTraceScene::retireAll(rhi::Device& device, std::uint64_t fence) {
    for (RtFrameSlot& s : slots_) {
        for (auto* b : {&s.instances, &s.instanceInfo, &s.lights, &s.instanceShading, &s.animatedMaterials,
                        &s.objectProbes, &s.probeList})
            if (*b) device.retire(std::move(*b), fence);
        if (s.topLevel) device.retire(std::move(s.topLevel), fence);
        if (s.set) device.retire(std::move(s.set), fence);
    }
    if (probeTable_) device.retire(std::move(probeTable_), fence);
    for (auto& b : structures_)
        if (b) device.retire(std::move(b), fence);
    if (rows_) device.retire(std::move(rows_), fence);
    slots_.clear();
    structures_.clear();
}

// Run this before buildTlas. Here a bad record is an ordinary failure with a message, while
// buildTlas treats the same record as a broken contract.
Result RayTraceScene::check(const RayTracingRecord& r) const {
    if (r.instances.empty()) return Result::failure("the stream asks for ray tracing and holds no instance");
    if (r.lights.size() > kRtLights)
        return Result::failure("the stream has " + std::to_string(r.lights.size()) +
                               " ray-tracing lights, over the 96 a frame holds");
    if (r.instances.size() > table_.instanceCapacity)
        return Result::failure("the stream has " + std::to_string(r.instances.size()) +
                               " ray-tracing instances, over the " + std::to_string(table_.instanceCapacity) +
                               " the scene's structure holds");
    for (const RtInstance& i : r.instances)
        if (!table_.find(i.kind, i.object, i.part, i.level))
            return Result::failure("a ray-tracing instance (kind " + std::to_string(i.kind) + ", object " +
                                   std::to_string(i.object) + ", part " + std::to_string(i.part) + ", level " +
                                   std::to_string(i.level) + ") has no geometry in the scene's ray-traced world");
    return core::Done{};
}

std::uint64_t RayTraceScene::buildTlas(rhi::CommandList& list, const RayTracingRecord& r, std::uint32_t slotIndex) {
    // The slot's buffers are written directly below, so the GPU must have finished the last frame
    // that used this slot.
    RtFrameSlot& s = slots_.at(slotIndex);
    const std::uint32_t capacity = table_.instanceCapacity;
    if (s.instances->desc().size / kRtInstanceBytes != s.instanceInfo->desc().size / kRtInfoBytes)
        core::contractViolated("the instance list and its info table are of one size");
    std::uint8_t* descriptors = s.instances->mapped();
    std::uint8_t* info = s.instanceInfo->mapped();
    const bool reflections = r.reflections != 0;
    std::uint8_t* shading = reflections ? s.instanceShading->mapped() : nullptr;
    std::uint32_t written = 0;
    std::uint32_t missed = 0;
    const std::size_t count = r.instances.size();
    for (std::size_t k = 0; k < count; ++k) {
        const RtInstance& i = r.instances[k];
        // The records are read, and the lists written, a few ahead: a record
        // spans three cache lines, a shading record two.
        constexpr std::size_t kAhead = 8;
        if (k + kAhead < count) {
            const auto* ahead = reinterpret_cast<const char*>(&r.instances[k + kAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + 128);
            if (written + kAhead < capacity) {
                __builtin_prefetch(descriptors + (written + kAhead) * kRtInstanceBytes, 1);
                if (reflections) {
                    __builtin_prefetch(shading + (k + kAhead) * kRtShadingBytes, 1);
                    __builtin_prefetch(shading + (k + kAhead) * kRtShadingBytes + 64, 1);
                }
            }
        }
        const KeySlot* slot = slotOf(i);
        if (slot == nullptr) {
            ++missed;
            continue;
        }
        if (written >= capacity)
            core::contractViolated("a frame has more ray-tracing instances than the structure's capacity");
        // With reflections every instance has its shading record at its own
        // place in the list (a record that passed `check` has a row for each,
        // so that place is the descriptor's).
        if (reflections && k < capacity) {
            std::uint8_t* at = shading + k * kRtShadingBytes;
            put32(at, i.shadingWord);
            std::memcpy(at + 16, i.shading.data(), 112);
        }
        std::uint32_t firstMaterial = slot->firstMaterial;
        std::uint64_t address = slot->address;
        // An entry that could not be resolved is looked up the long way, where at() throws if the
        // list number has no address.
        if (slot->resolved == 0) {
            const RtGeometryRow& key = table_.rows[slot->row];
            firstMaterial = key.firstMaterial;
            address = addresses_.at(key.geometryList);
        }
        // Every byte of the descriptor is written, straight into the list.
        // The record keeps row vectors (the position in the fourth); the
        // descriptor wants the 3 x 4 transpose, the position in column 3.
        std::uint8_t* d = descriptors + std::uint64_t{written} * kRtInstanceBytes;
        transposeRows(i.world.data(), d);
        // The mask gives each kind its own bit, so a ray can choose the kinds it meets: kind 3
        // with first material 5 is stored as 0x08000005. Kinds from 8 up get mask 0, which no ray
        // matches, and the test also avoids a shift that is too wide.
        const std::uint32_t mask = i.kind < 8 ? (1u << i.kind) & 0xFFu : 0u;
        put32(d + 48, (firstMaterial & 0xFFFFFFu) | mask << 24);
        const std::uint32_t flags = reflections && (i.kind == 1 || i.kind == 3) ? 8u : 0u;
        put32(d + 52, flags << 24);
        std::memcpy(d + 56, &address, 8);
        std::uint8_t* f = info + std::uint64_t{written} * kRtInfoBytes;
        put32(f, i.kind);
        // The object takes the low half and the shading index the high half: object 7 with index 2
        // becomes 0x00020007.
        put32(f + 4, std::uint32_t{i.object} | std::uint32_t{i.shadingIndex} << 16);
        put32(f + 8, i.part);
        put32(f + 12, firstMaterial);
        ++written;
    }
    const std::uint64_t firstAddress = addresses_.empty() ? 0 : addresses_.front();
    // The build reads the full capacity, so the places after the last instance must not keep
    // descriptors of an earlier frame. They get an identity matrix (the ones at bytes 0, 20 and 40
    // are its diagonal), a valid structure address and mask 0, so rays pass them by.
    for (std::uint32_t k = written; k < capacity; ++k) {
        std::uint8_t* d = descriptors + std::uint64_t{k} * kRtInstanceBytes;
        std::memset(d, 0, kRtInstanceBytes);
        const float one = 1.0f;
        std::memcpy(d + 0, &one, 4);
        std::memcpy(d + 20, &one, 4);
        std::memcpy(d + 40, &one, 4);
        std::memcpy(d + 56, &firstAddress, 8);
        std::memset(info + std::uint64_t{k} * kRtInfoBytes, 0, kRtInfoBytes);
    }
    if (missed != 0 || written != r.instances.size())
        core::contractViolated("a ray-tracing record that passed `check` has an instance with no geometry");
    const std::size_t lights = std::min<std::size_t>(r.lights.size(), kRtLights);
    static_assert(sizeof(RtLight) == kRtLightBytes);
    if (lights != 0) std::memcpy(s.lights->mapped(), r.lights.data(), lights * kRtLightBytes);
    if (reflections) {
        std::uint8_t* materials = s.animatedMaterials->mapped();
        // The table first maps each material to itself and is then overwritten where one is
        // replaced, so a replacement from an earlier frame does not linger. With 5 materials and 2
        // replaced by 4 it reads 0, 1, 4, 3, 4. Replacements for materials outside the table are
        // passed over.
        for (std::uint32_t m = 0; m < materialCount_; ++m) put32(materials + 4ull * m, m);
        for (const AnimatedMaterial& a : r.animatedMaterials)
            if (a.material < materialCount_) put32(materials + 4ull * a.material, a.replacement);
    }
    list.beginScope("tlas_build");
    list.buildAccel(*s.topLevel, false);
    // Without this barrier, work recorded later in the list could trace the structure before its
    // build is complete.
    list.accelBarrier(*s.topLevel);
    list.endScope();
    // The low 32 bits hold the instances written and the high 32 bits those without geometry, so
    // 1200 written and none missed gives 1200.
    return std::uint64_t{written} | std::uint64_t{missed} << 32;
}

} // namespace varnel::render
