// Ray-tracing acceleration structures: bottom and top level, their buffers,
// builds, barriers, the compacted size's read-back and compaction.
#include "rhi/d3d12/d3d12_internal.hpp"

#include "rhi/error.hpp"

#include <dxguids.h>

namespace varnel::rhi::d3d12 {

namespace {

// A bottom-level structure, a top-level one or a compacted copy, told apart by topLevel and
// compacted. A compacted copy gets a result buffer and resultSize and nothing else: with no
// scratch and no inputs it cannot be built, so buildAccel refuses it.
class AccelImpl final : public AccelStruct {
public:
    std::uint64_t gpuAddress() const override { return result->GetGPUVirtualAddress(); }
    std::uint64_t resultBytes() const override { return resultSize; }
    // The width the buffer was made with, after accelBufferBytes, not the prebuild figure itself;
    // 0 for a compacted copy, which has no scratch.
    std::uint64_t scratchBytes() const override {
        return scratch != nullptr ? structCall(scratch.Get(), &ID3D12Resource::GetDesc).Width : 0;
    }
    // Read straight from mapped read-back memory: 0 until the GPU has run the copy that
    // queryCompactedSize records, and 0 for a structure made without compaction.
    std::uint64_t compactedSize() const override { return sizeMapped != nullptr ? *sizeMapped : 0; }

    ComPtr<ID3D12Resource> result, scratch, postBuild, sizeRead;
    const std::uint64_t* sizeMapped = nullptr;
    // built is set when a full build is recorded, not when the GPU has run it.
    bool compacted = false, topLevel = false, allowUpdate = false, built = false;
    std::uint64_t resultSize = 0;
    // For a bottom level this points into geometries, so that vector must not grow or move once
    // the inputs are made.
    D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS inputs{};
    std::vector<D3D12_RAYTRACING_GEOMETRY_DESC> geometries;
    // The inputs and geometries hold bare GPU addresses, which keep nothing alive; these
    // references hold the buffers and bottom levels behind them for as long as this structure
    // lives.
    std::vector<std::shared_ptr<Object>> keepAlive;
};

ComPtr<ID3D12Resource> makeAccelBuffer(ID3D12Device* device, std::uint64_t bytes, D3D12_RESOURCE_STATES state) {
    D3D12_HEAP_PROPERTIES hp{};
    hp.Type = D3D12_HEAP_TYPE_DEFAULT;
    const D3D12_RESOURCE_DESC rd =
        bufferResourceDesc({accelBufferBytes(bytes), MemoryKind::Gpu, UseStorage, 0, nullptr});
    ComPtr<ID3D12Resource> r;
    const HRESULT hr =
        device->CreateCommittedResource(&hp, D3D12_HEAP_FLAG_NONE, &rd, state, nullptr, IID_PPV_ARGS(&r));
    // Running out of memory is raised as its own error, with the size asked for; other failures go
    // through checkHr.
    if (hr == E_OUTOFMEMORY) raiseOutOfMemory(hr, "an acceleration structure buffer", rd.Width, VARNEL_RHI_HERE);
    checkHr(hr, "device->CreateCommittedResource(&hp, D3D12_HEAP_FLAG_NONE, &rd, state, nullptr, IID_PPV_ARGS(&r))",
            VARNEL_RHI_HERE);
    return r;
}

// Sizes and makes the buffers from a.inputs, which must be complete by now: flags such as allowing
// updates or compaction change the sizes the driver reports.
void makeAccelBuffers(ID3D12Device5* device, AccelImpl& a, bool compaction) {
    D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO sizes{};
    device->GetRaytracingAccelerationStructurePrebuildInfo(&a.inputs, &sizes);
    a.resultSize = sizes.ResultDataMaxSizeInBytes;
    a.result =
        makeAccelBuffer(device, sizes.ResultDataMaxSizeInBytes, D3D12_RESOURCE_STATE_RAYTRACING_ACCELERATION_STRUCTURE);
    // One scratch buffer serves full builds and updates, so it takes the larger need: 4096 bytes
    // to build and 1024 to update give 4096.
    const std::uint64_t scratch = sizes.ScratchDataSizeInBytes > sizes.UpdateScratchDataSizeInBytes
                                      ? sizes.ScratchDataSizeInBytes
                                      : sizes.UpdateScratchDataSizeInBytes;
    a.scratch = makeAccelBuffer(device, scratch, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    if (!compaction) return;
    // Eight bytes hold the one 64-bit size that a build writes. The GPU writes it here by
    // unordered access, which a read-back heap does not allow, hence the second buffer and the
    // copy between them.
    a.postBuild = makeAccelBuffer(device, 8, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    D3D12_HEAP_PROPERTIES hp{};
    hp.Type = D3D12_HEAP_TYPE_READBACK;
    const D3D12_RESOURCE_DESC rd = bufferResourceDesc({8, MemoryKind::Readback, 0, 0, nullptr});
    ComPtr<ID3D12Resource> r;
    // D3D12 requires buffers in a read-back heap to be made in the copy-destination state and to
    // stay in it.
    VARNEL_D3D_CHECK(device->CreateCommittedResource(&hp, D3D12_HEAP_FLAG_NONE, &rd, D3D12_RESOURCE_STATE_COPY_DEST,
                                                     nullptr, IID_PPV_ARGS(&r)));
    a.sizeRead = r;
    void* mapped = nullptr;
    VARNEL_D3D_CHECK(a.sizeRead->Map(0, nullptr, &mapped));
    // The mapping is kept for the buffer's whole life. The zero stored next makes
    // createCompactedBlas return null until a real size has arrived.
    a.sizeMapped = static_cast<const std::uint64_t*>(mapped);
    *static_cast<std::uint64_t*>(mapped) = 0;
}

} // namespace

// Returns null where ray tracing is missing, which callers must expect; a bad description is
// refused instead.
std::shared_ptr<AccelStruct> DeviceImpl::createBlas(const BlasDesc& desc) {
    if (!features_.rayTracing || device5_ == nullptr) return nullptr;
    auto a = std::make_shared<AccelImpl>();
    for (std::uint32_t i = 0; i < desc.geometryCount; ++i) {
        const BlasGeometry& g = desc.geometries[i];
        if (g.vertices == nullptr) refuse(VARNEL_RHI_HERE, "createBlas: geometry without a vertex buffer");
        a->keepAlive.push_back(g.vertices->shared_from_this());
        if (g.indices != nullptr) a->keepAlive.push_back(g.indices->shared_from_this());
        if (const char* problem =
                blasGeometryProblem(g, g.vertices->desc().size, g.indices != nullptr ? g.indices->desc().size : 0))
            refuse(VARNEL_RHI_HERE, "%s", problem);
        a->geometries.push_back(blasGeometryDesc(g, static_cast<BufferImpl*>(g.vertices)->gpu,
                                                 g.indices != nullptr ? static_cast<BufferImpl*>(g.indices)->gpu : 0));
    }
    a->allowUpdate = desc.allowUpdate != 0;
    // Made after the loop, since each push_back may move the array whose address is stored here.
    a->inputs = blasInputs(a->geometries.data(), desc.geometryCount, a->allowUpdate, desc.allowCompaction != 0);
    makeAccelBuffers(device5_.Get(), *a, desc.allowCompaction != 0);
    return a;
}

std::shared_ptr<AccelStruct> DeviceImpl::createTlas(const TlasDesc& desc) {
    if (!features_.rayTracing || device5_ == nullptr) return nullptr;
    if (desc.instances == nullptr) refuse(VARNEL_RHI_HERE, "createTlas: no instance buffer");
    auto a = std::make_shared<AccelImpl>();
    a->topLevel = true;
    a->keepAlive.push_back(desc.instances->shared_from_this());
    // The instance buffer names the bottom levels by GPU address, so the caller lists them here to
    // have them kept alive.
    for (std::uint32_t i = 0; i < desc.bottomLevelCount; ++i)
        a->keepAlive.push_back(desc.bottomLevels[i]->shared_from_this());
    a->allowUpdate = desc.allowUpdate != 0;
    a->inputs = tlasInputs(static_cast<BufferImpl*>(desc.instances)->gpu, desc.instanceCount, a->allowUpdate);
    // No compaction for a top level, so postBuild stays null and queryCompactedSize refuses it.
    makeAccelBuffers(device5_.Get(), *a, false);
    return a;
}

// Null while the source's size is still 0, so a caller can ask again later. The copy is empty
// until compactAccel has filled it.
std::shared_ptr<AccelStruct> DeviceImpl::createCompactedBlas(AccelStruct& source) {
    const std::uint64_t size = source.compactedSize();
    if (device5_ == nullptr || size == 0) return nullptr;
    auto a = std::make_shared<AccelImpl>();
    a->compacted = true;
    a->resultSize = size;
    a->result = makeAccelBuffer(dev(), size, D3D12_RESOURCE_STATE_RAYTRACING_ACCELERATION_STRUCTURE);
    return a;
}

// A transition that conflicts with one already batched must go into a later ResourceBarrier call,
// so the batch is recorded first.
void CommandListImpl::addBarrier(ID3D12Resource* resource, const Transition& transition) {
    if (batch_.conflicts(resource, transition)) flushBarriers();
    batch_.add(resource, transition);
}

// Records a full build or an in-place update. No barrier follows it: the caller records
// accelBarrier before the result is read or the scratch used again.
void CommandListImpl::buildAccel(AccelStruct& structure, bool update) {
    AccelImpl& a = static_cast<AccelImpl&>(structure);
    if (cl4_ == nullptr) refuse(VARNEL_RHI_HERE, "buildAccel without raytracing support");
    if (a.compacted) refuse(VARNEL_RHI_HERE, "buildAccel on a compacted structure");
    if (update && !a.allowUpdate) refuse(VARNEL_RHI_HERE, "buildAccel(update) on a structure made without allowUpdate");
    if (update && !a.built) refuse(VARNEL_RHI_HERE, "buildAccel(update) before a full build of the structure");
    if (!update) a.built = true;
    flushBarriers();
    D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC build{};
    build.DestAccelerationStructureData = a.result->GetGPUVirtualAddress();
    build.Inputs = a.inputs;
    // The geometry pointer shares a union with the top level's instance address, so setting it for
    // a top level would overwrite that address.
    if (!a.topLevel) build.Inputs.pGeometryDescs = a.geometries.data();
    build.ScratchAccelerationStructureData = a.scratch->GetGPUVirtualAddress();
    if (update) {
        build.Inputs.Flags |= D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_PERFORM_UPDATE;
        // Source and destination are the same, so the update overwrites the structure in place.
        build.SourceAccelerationStructureData = build.DestAccelerationStructureData;
    }
    // The compacted size is asked for on full builds; an update leaves the earlier value in
    // postBuild.
    if (!update && a.postBuild != nullptr) {
        D3D12_RAYTRACING_ACCELERATION_STRUCTURE_POSTBUILD_INFO_DESC info{};
        info.DestBuffer = a.postBuild->GetGPUVirtualAddress();
        info.InfoType = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_POSTBUILD_INFO_COMPACTED_SIZE;
        cl4_->BuildRaytracingAccelerationStructure(&build, 1, &info);
    } else {
        cl4_->BuildRaytracingAccelerationStructure(&build, 0, nullptr);
    }
}

void CommandListImpl::accelBarrier(AccelStruct& structure) {
    AccelImpl& a = static_cast<AccelImpl&>(structure);
    batch_.addUnordered(a.result.Get());
    batch_.addUnordered(a.scratch.Get()); // none for a compacted copy: all unordered-access work
}

void CommandListImpl::queryCompactedSize(AccelStruct& structure) {
    AccelImpl& a = static_cast<AccelImpl&>(structure);
    if (a.postBuild == nullptr)
        refuse(VARNEL_RHI_HERE, "queryCompactedSize on a structure made without allowCompaction");
    // Leaving the unordered-access state also makes the copy wait for the build's write of the
    // size.
    addBarrier(a.postBuild.Get(), {-1, kStateUnordered, kStateCopySource});
    flushBarriers();
    cl_->CopyBufferRegion(a.sizeRead.Get(), 0, a.postBuild.Get(), 0, 8);
    // Put back in the state the next full build writes it in.
    addBarrier(a.postBuild.Get(), {-1, kStateCopySource, kStateUnordered});
    flushBarriers();
}

// The destination must have been made from this source's size, as its buffer has just that room;
// the checks here cover the kinds of the two structures, not their sizes.
void CommandListImpl::compactAccel(AccelStruct& destination, AccelStruct& source) {
    if (cl4_ == nullptr) refuse(VARNEL_RHI_HERE, "compactAccel without raytracing support");
    AccelImpl& to = static_cast<AccelImpl&>(destination);
    AccelImpl& from = static_cast<AccelImpl&>(source);
    if (!to.compacted || from.topLevel || from.compacted || !from.built)
        refuse(VARNEL_RHI_HERE, "compactAccel needs a built bottom-level source and a createCompactedBlas destination");
    flushBarriers();
    cl4_->CopyRaytracingAccelerationStructure(to.result->GetGPUVirtualAddress(), from.result->GetGPUVirtualAddress(),
                                              D3D12_RAYTRACING_ACCELERATION_STRUCTURE_COPY_MODE_COMPACT);
}

} // namespace varnel::rhi::d3d12
