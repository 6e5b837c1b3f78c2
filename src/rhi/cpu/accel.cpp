// Acceleration structures of the CPU device: their refusals and sizes at
// creation, the builds the device's run performs and the compacted copies.

#include "rhi/cpu/accel.hpp"

#include "rhi/cpu/internal.hpp"

#include <algorithm>
#include <cstring>

namespace varnel::rhi::cpu {

namespace {

// Addresses that no two structures of the process share (a structure's
// address is what an instance record names it by).
std::atomic<std::uint64_t> nextAccelAddress{1};

// Values lie 65536 apart, starting at 0x00A5000000010000. An address is only a name that bottomAt
// looks up, not a pointer. Relaxed order is enough because the atomic increment alone keeps two
// callers from getting the same one.
std::uint64_t takeAddress() {
    return 0x00A5'0000'0000'0000ull + (nextAccelAddress.fetch_add(1, std::memory_order_relaxed) << 16);
}

// Rounds up to a multiple of 256, with 256 as the least: 0 and 1 give 256, 257 gives 512.
std::uint64_t atLeast256(std::uint64_t bytes) {
    const std::uint64_t rounded = (bytes + 255) / 256 * 256;
    return rounded < 256 ? 256 : rounded;
}

// Leftover indices or vertices are dropped: 8 make 2 triangles. buildBottomLevel counts the same
// way.
std::uint64_t triangleCount(const BlasGeometry& g) { return (g.indices != nullptr ? g.indexCount : g.vertexCount) / 3; }

} // namespace

// A binary search for an exact match, which relies on makeTlas having sorted the entries by
// address.
const AccelImpl* AccelImpl::bottomAt(std::uint64_t at) const {
    const auto it = std::lower_bound(bottomLevels.begin(), bottomLevels.end(), at,
                                     [](const auto& entry, std::uint64_t a) { return entry.first < a; });
    return it != bottomLevels.end() && it->first == at ? it->second : nullptr;
}

std::shared_ptr<AccelStruct> makeBlas(const BlasDesc& desc) {
    auto a = std::make_shared<AccelImpl>();
    std::uint64_t triangles = 0;
    for (std::uint32_t k = 0; k < desc.geometryCount; ++k) {
        const BlasGeometry& g = desc.geometries[k];
        if (g.vertices == nullptr) refuse(VARNEL_RHI_HERE, "createBlas: geometry without a vertex buffer");
        // The geometry stored below holds plain pointers that runBottomLevelBuild follows later,
        // so the structure shares ownership of the buffers.
        a->keep.push_back(g.vertices->shared_from_this());
        if (g.indices != nullptr) a->keep.push_back(g.indices->shared_from_this());
        if (g.vertexOffset % 4 != 0 || g.indexOffset % 4 != 0)
            refuse(VARNEL_RHI_HERE, "createBlas: a vertex or index offset that is not a multiple of 4");
        // The last vertex counts with its full stride: 3 vertices of stride 32 need 96 bytes. The
        // count is widened first so that the product is not cut to 32 bits, and the offset is also
        // tested alone because a huge one could wrap the sum to a small number.
        const std::uint64_t vertexEnd = g.vertexOffset + std::uint64_t{g.vertexCount} * g.vertexStride;
        const bool vertexPast = g.vertexOffset > g.vertices->desc().size || vertexEnd > g.vertices->desc().size;
        const bool indexPast =
            g.indices != nullptr && (g.indexOffset > g.indices->desc().size ||
                                     g.indexOffset + std::uint64_t{g.indexCount} * 4 > g.indices->desc().size);
        if (vertexPast || indexPast)
            refuse(VARNEL_RHI_HERE, "createBlas: a geometry reaches past the end of its buffer");
        a->geometries.push_back(g);
        triangles += triangleCount(g);
    }
    a->address = takeAddress();
    // A hierarchy has fewer than two nodes a triangle: room for both.
    a->result = atLeast256(64 + triangles * 48 + 2 * triangles * sizeof(BvhNode));
    a->scratch = atLeast256(triangles * 64);
    a->allowUpdate = desc.allowUpdate != 0;
    a->allowCompaction = desc.allowCompaction != 0;
    return a;
}

std::shared_ptr<AccelStruct> makeTlas(const TlasDesc& desc) {
    if (desc.instances == nullptr) refuse(VARNEL_RHI_HERE, "createTlas: no instance buffer");
    auto a = std::make_shared<AccelImpl>();
    a->topLevel = true;
    a->keep.push_back(desc.instances->shared_from_this());
    for (std::uint32_t k = 0; k < desc.bottomLevelCount; ++k) {
        Object* o = desc.bottomLevels[k];
        if (o == nullptr) continue;
        a->keep.push_back(o->shared_from_this());
        // Top levels and objects of other types are kept alive but get no entry, so an instance
        // cannot name them. The plain pointer stored here stays valid through `keep`.
        if (auto* b = dynamic_cast<const AccelImpl*>(o); b != nullptr && !b->topLevel)
            a->bottomLevels.emplace_back(b->address, b);
    }
    std::sort(a->bottomLevels.begin(), a->bottomLevels.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    a->instances = static_cast<BufferImpl*>(desc.instances);
    a->instanceCount = desc.instanceCount;
    a->address = takeAddress();
    a->result = atLeast256(64 + std::uint64_t{desc.instanceCount} * (112 + 2 * sizeof(BvhNode)));
    a->scratch = atLeast256(std::uint64_t{desc.instanceCount} * 64);
    a->allowUpdate = desc.allowUpdate != 0;
    return a;
}

// Makes a destination with a size and an address of its own but no hierarchy yet. The result is
// null for a top level, for a source of another type, and while the source's compactedSize is
// still 0.
std::shared_ptr<AccelStruct> makeCompactedBlas(AccelStruct& source) {
    const auto* own = dynamic_cast<const AccelImpl*>(&source);
    if (own == nullptr || own->topLevel) return nullptr;
    const std::uint64_t size = source.compactedSize();
    if (size == 0) return nullptr;
    auto a = std::make_shared<AccelImpl>();
    a->compacted = true;
    a->address = takeAddress();
    a->result = size;
    return a;
}

void checkBuild(AccelImpl& a, bool update) {
    if (a.compacted) refuse(VARNEL_RHI_HERE, "buildAccel on a compacted structure");
    if (update && !a.allowUpdate) refuse(VARNEL_RHI_HERE, "buildAccel(update) on a structure made without allowUpdate");
    if (update && !a.built) refuse(VARNEL_RHI_HERE, "buildAccel(update) before a full build of the structure");
    // Set when the build is recorded, not when it runs, so an update recorded right after the full
    // build passes.
    if (!update) a.built = true;
}

void checkCompact(AccelImpl& destination, AccelImpl& source) {
    if (!destination.compacted || source.topLevel || source.compacted || !source.built)
        refuse(VARNEL_RHI_HERE, "compactAccel needs a built bottom-level source and a createCompactedBlas destination");
}

void checkInstances(const AccelImpl& a) {
    const std::uint8_t* bytes = a.instances->mapped();
    if (bytes == nullptr) return; // device memory: the run checks it
    // A record takes 64 bytes: a 640-byte buffer holds 10, so a count of 12 is refused.
    const std::uint64_t records = std::min<std::uint64_t>(a.instanceCount, a.instances->desc().size / 64);
    if (records < a.instanceCount)
        refuse(VARNEL_RHI_HERE, "buildAccel: %u instances need %llu bytes and the instance buffer has %llu",
               a.instanceCount, static_cast<unsigned long long>(64ull * a.instanceCount),
               static_cast<unsigned long long>(a.instances->desc().size));
    for (std::uint64_t k = 0; k < records; ++k) {
        const InstanceRecord r = readInstanceRecord(bytes + 64 * k);
        // Only the name is checked, since the bottom level's own build may be recorded but not run
        // yet; runTopLevelBuild tests for the hierarchy itself.
        if (a.bottomAt(r.address) == nullptr)
            refuse(VARNEL_RHI_HERE,
                   "buildAccel: instance %llu names 0x%llx, which is no bottom-level structure the top level keeps "
                   "alive",
                   static_cast<unsigned long long>(k), static_cast<unsigned long long>(r.address));
    }
}

void runBottomLevelBuild(AccelImpl& a) {
    std::vector<BvhGeometryInput> inputs;
    inputs.reserve(a.geometries.size());
    for (const BlasGeometry& g : a.geometries) {
        auto* v = static_cast<BufferImpl*>(g.vertices);
        v->zeroed();
        BvhGeometryInput in;
        in.vertices = v->bytes.get() + g.vertexOffset;
        in.vertexCount = g.vertexCount;
        in.vertexStride = g.vertexStride;
        if (g.indices != nullptr) {
            auto* i = static_cast<BufferImpl*>(g.indices);
            i->zeroed();
            in.indices = reinterpret_cast<const std::uint32_t*>(i->bytes.get() + g.indexOffset);
            in.indexCount = g.indexCount;
        }
        in.opaque = g.opaque != 0;
        inputs.push_back(in);
    }
    // Points to new data instead of altering the old. A top level built earlier still holds the
    // old pointer and needs its own rebuild to see the change.
    a.bottom = buildBottomLevel(inputs.data(), static_cast<std::uint32_t>(inputs.size()));
    a.postBuild = atLeast256(a.bottom->bytes());
}

std::uint32_t runTopLevelBuild(AccelImpl& a, std::uint32_t& firstBad) {
    a.instances->zeroed();
    const std::uint8_t* bytes = a.instances->bytes.get();
    // Capped here too because checkInstances returns early for a buffer that is not mapped, and
    // the loop must not read past the end.
    const std::uint64_t records = std::min<std::uint64_t>(a.instanceCount, a.instances->desc().size / 64);
    std::vector<TopLevelInstance>& list = a.topScratch.input;
    list.clear();
    std::uint32_t bad = 0;
    for (std::uint64_t k = 0; k < records; ++k) {
        const InstanceRecord r = readInstanceRecord(bytes + 64 * k);
        const AccelImpl* b = a.bottomAt(r.address);
        if (b == nullptr || !b->bottom) {
            // firstBad is written only for the first record left out; when 0 is returned it keeps
            // the caller's value.
            if (bad++ == 0) firstBad = static_cast<std::uint32_t>(k);
            continue;
        }
        TopLevelInstance& inst = list.emplace_back();
        std::memcpy(inst.objectToWorld, r.transform, sizeof inst.objectToWorld);
        inst.instanceId = r.id;
        inst.mask = r.mask;
        inst.flags = r.flags;
        // The record's place in the buffer, not in the list: with record 0 left out, record 1
        // comes first in the list yet keeps index 1. Hits report this number, and it settles equal
        // distances.
        inst.index = static_cast<std::uint32_t>(k);
        inst.bottom = b->bottom;
    }
    if (!a.top) a.top = std::make_unique<TopLevelData>();
    // This empties the list, which is part of topScratch, so it cannot be read afterwards. The
    // count passed includes the records left out.
    rebuildTopLevel(*a.top, a.instanceCount, a.topScratch);
    return bad;
}

} // namespace varnel::rhi::cpu
