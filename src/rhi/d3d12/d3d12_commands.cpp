// Command lists: declared uses become batched transitions; layouts, root
// arguments, targets, draws, dispatches, copies, timestamps and scopes.
#include "rhi/d3d12/d3d12_internal.hpp"

#include "rhi/error.hpp"

#include <dxguids.h>

namespace varnel::rhi::d3d12 {

namespace {

// These casts are unchecked: an object passed to a command list must come from this backend.
ID3D12Resource* resourceOf(Texture& t) { return static_cast<TextureImpl&>(t).res.Get(); }
ID3D12Resource* resourceOf(Buffer& b) { return static_cast<BufferImpl&>(b).res.Get(); }
std::uint64_t addressOf(Buffer* b) { return b != nullptr ? static_cast<BufferImpl*>(b)->gpu : 0; }

} // namespace

// Opens the list for recording, making it on first use and reusing it afterwards. The allocator
// must not be in use by the GPU, as D3D12 requires; position is kept in allocator_ to tell which
// one this recording took.
void CommandListImpl::reset(ID3D12Device* device, ID3D12CommandAllocator* allocator, std::size_t position) {
    if (cl_ == nullptr) {
        VARNEL_D3D_CHECK(
            device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator, nullptr, IID_PPV_ARGS(&cl_)));
        // Without this interface cl4_ stays null, and buildAccel and compactAccel refuse.
        if (FAILED(cl_.As(&cl4_))) cl4_.Reset();
    } else {
        VARNEL_D3D_CHECK(cl_->Reset(allocator, nullptr));
    }
    allocator_ = position;
    batch_.clear();
    pending_.clear();
    querySet_ = nullptr;
    scopes_.reset();
    // A fresh list has no root signature or topology, so what was remembered of the last recording
    // must go, or bindLayout and triangleList would skip calls that are needed.
    graphicsLayout_ = computeLayout_ = current_ = nullptr;
    currentGraphics_ = false;
    topologySet_ = false;
    abandonCallbacks_.clear();
    ID3D12DescriptorHeap* heaps[] = {device_.shaderHeap().heap()};
    // Bound before any layout, because bindLayout points a root table at the start of this heap.
    cl_->SetDescriptorHeaps(1, heaps);
}

// Records the batched barriers in one call. Draws, dispatches, copies and clears call this first,
// so that resources are in their declared states when the command runs. An empty batch returns
// early, as ResourceBarrier takes no empty list.
void CommandListImpl::flushBarriers() {
    if (batch_.empty()) return;
    barriers_.clear();
    for (const BarrierBatch::Item& item : batch_.items()) {
        auto* resource = static_cast<ID3D12Resource*>(const_cast<void*>(item.resource));
        barriers_.push_back(item.unordered ? unorderedBarrier(resource) : transitionBarrier(resource, item.transition));
    }
    cl_->ResourceBarrier(static_cast<UINT>(barriers_.size()), barriers_.data());
    batch_.clear();
}

// Barriers still batched are recorded too, since the tracked states already count them as done.
void CommandListImpl::close() {
    flushBarriers();
    if (querySet_ != nullptr)
        cl_->ResolveQueryData(querySet_->heap.Get(), D3D12_QUERY_TYPE_TIMESTAMP, 0, scopes_.count() * 2,
                              querySet_->readback.Get(), 0);
    VARNEL_D3D_CHECK(cl_->Close());
}

// Ends a recording that is to be dropped: runs the callbacks, returns the query set, forgets the
// batched barriers and closes the list, as a list must be closed before reset can reopen it.
void CommandListImpl::abandon() {
    for (auto& callback : abandonCallbacks_) callback();
    abandonCallbacks_.clear();
    if (querySet_ != nullptr) device_.scopeTimer().releaseSet(querySet_);
    querySet_ = nullptr;
    scopes_.reset();
    batch_.clear();
    cl_->Close();
}

// For recording directly on the D3D12 list. The batch goes first so that the caller's commands
// come after it; a caller that changes the heaps, root signatures or topology must call
// restoreBindings afterwards.
ID3D12GraphicsCommandList* CommandListImpl::native() {
    flushBarriers();
    return cl_.Get();
}

void CommandListImpl::restoreBindings() {
    // Forgetting the layouts makes the next setLayout or setPipeline bind again. Root arguments
    // set earlier are lost, so constants and buffers must be set anew.
    graphicsLayout_ = computeLayout_ = current_ = nullptr;
    topologySet_ = false;
    ID3D12DescriptorHeap* heaps[] = {device_.shaderHeap().heap()};
    cl_->SetDescriptorHeaps(1, heaps);
}

// Moves planned transitions into the batch. Both callers pass pending_ itself, so it is cleared
// after the loop, ready for the next use.
void CommandListImpl::commit(ID3D12Resource* resource, const std::vector<Transition>& transitions) {
    for (const Transition& t : transitions) {
        if (batch_.conflicts(resource, t)) flushBarriers();
        batch_.add(resource, t);
    }
    pending_.clear();
}

// Declares how the next commands use a texture. The plan works from the states kept in the
// texture, which follow the order of recording, so lists that share a texture must run in the
// order they were recorded.
void CommandListImpl::use(Texture& texture, std::uint32_t bits, std::int32_t subresource) {
    TextureImpl& t = static_cast<TextureImpl&>(texture);
    planTextureUse(t.states, resourceState(bits), subresource, pending_);
    commit(t.res.Get(), pending_);
}

void CommandListImpl::useBuffer(Buffer& buffer, std::uint32_t bits) {
    BufferImpl& b = static_cast<BufferImpl&>(buffer);
    // D3D12 fixes the state of upload and read-back buffers, so they get no transitions.
    if (b.desc().memory != MemoryKind::Gpu) return; // fixed states
    const std::int32_t after = resourceState(bits);
    // No barrier when the state stays the same, even for unordered access: a dispatch that reads
    // what another wrote needs uavBarrier between them.
    if (b.state == after) return;
    pending_.push_back({-1, b.state, after});
    b.state = after;
    commit(b.res.Get(), pending_);
}

void CommandListImpl::uavBarrier(Buffer* buffer) {
    // A null resource makes the barrier cover all unordered-access work.
    batch_.addUnordered(buffer != nullptr ? resourceOf(*buffer) : nullptr);
}

// Binds a root signature unless it is already bound on its side. D3D12 keeps graphics and compute
// signatures apart, so each has its own remembered pointer, and switching between draws and
// dispatches loses neither side's arguments.
void CommandListImpl::bindLayout(const RootSignature& root) {
    const bool graphics = root.info->desc.inputAssembler != 0;
    const RootSignature*& bound = graphics ? graphicsLayout_ : computeLayout_;
    if (bound != &root) {
        // The descriptor table is the root parameter after the layout's entries: with 3 entries at
        // parameters 0 to 2, the table is parameter 3.
        const UINT table = root.info->desc.count;
        if (graphics) {
            cl_->SetGraphicsRootSignature(root.sig.Get());
            cl_->SetGraphicsRootDescriptorTable(table, device_.shaderHeap().gpuStart());
        } else {
            cl_->SetComputeRootSignature(root.sig.Get());
            cl_->SetComputeRootDescriptorTable(table, device_.shaderHeap().gpuStart());
        }
        bound = &root;
    }
    current_ = &root;
    currentGraphics_ = graphics;
}

// Compares with the bound layout by value first, which saves the lookup in the device's roots when
// the same layout is set again.
void CommandListImpl::setLayout(const LayoutDesc& layout) {
    const RootSignature* bound = layout.inputAssembler != 0 ? graphicsLayout_ : computeLayout_;
    if (bound != nullptr && sameLayout(bound->info->desc, layout)) {
        bindLayout(*bound);
        return;
    }
    bindLayout(device_.roots().get(layout));
}

void CommandListImpl::setPipeline(Pipeline& pipeline) {
    PipelineImpl& p = static_cast<PipelineImpl&>(pipeline);
    bindLayout(*p.root);
    cl_->SetPipelineState(p.state.Get());
}

void CommandListImpl::setConstants(std::uint8_t reg, const std::uint32_t* values, std::uint32_t count,
                                   std::uint32_t offset) {
    // info is null before any layout is set. It is dereferenced below, so registerParameter must
    // refuse a null one.
    const LayoutInfo* info = current_ != nullptr ? current_->info : nullptr;
    const std::uint32_t parameter = registerParameter("setConstants", info, LayoutEntryKind::Constants, reg);
    checkConstantsRange(*info, parameter, reg, count, offset);
    // The offset counts 32-bit values, not bytes: offset 4 starts at byte 16.
    if (currentGraphics_)
        cl_->SetGraphicsRoot32BitConstants(parameter, count, values, offset);
    else
        cl_->SetComputeRoot32BitConstants(parameter, count, values, offset);
}

void CommandListImpl::setBuffer(std::uint8_t reg, Buffer* buffer, std::uint64_t offset, std::uint8_t viewKind) {
    const LayoutInfo* info = current_ != nullptr ? current_->info : nullptr;
    const LayoutEntryKind kind = viewKind == 0 ? LayoutEntryKind::ReadBuffer : LayoutEntryKind::StorageBuffer;
    const std::uint32_t parameter = registerParameter("setBuffer", info, kind, reg);
    // A null buffer binds address 0 and ignores the offset.
    const D3D12_GPU_VIRTUAL_ADDRESS address = buffer != nullptr ? addressOf(buffer) + offset : 0;
    if (currentGraphics_) {
        if (viewKind == 0)
            cl_->SetGraphicsRootShaderResourceView(parameter, address);
        else
            cl_->SetGraphicsRootUnorderedAccessView(parameter, address);
    } else {
        if (viewKind == 0)
            cl_->SetComputeRootShaderResourceView(parameter, address);
        else
            cl_->SetComputeRootUnorderedAccessView(parameter, address);
    }
}

// Binds the targets, then clears those whose load is 1. The flush comes first because clears need
// the textures in their target states already.
void CommandListImpl::setTargets(const Targets& targets) {
    flushBarriers();
    D3D12_CPU_DESCRIPTOR_HANDLE colour[4]{};
    UINT count = 0;
    // Stops at the first empty slot: with slots 0 and 2 filled, slot 0 alone is bound.
    while (count < 4 && targets.colour[count].texture != nullptr) {
        colour[count] = static_cast<TextureImpl*>(targets.colour[count].texture)->renderTargetView();
        ++count;
    }
    D3D12_CPU_DESCRIPTOR_HANDLE depth{};
    TextureImpl* depthTexture = static_cast<TextureImpl*>(targets.depth.texture);
    if (depthTexture != nullptr) depth = depthTexture->depthStencilView();
    cl_->OMSetRenderTargets(count, count != 0 ? colour : nullptr, FALSE, depthTexture != nullptr ? &depth : nullptr);
    for (UINT i = 0; i < count; ++i)
        if (targets.colour[i].load == 1) cl_->ClearRenderTargetView(colour[i], targets.colour[i].clear, 0, nullptr);
    if (depthTexture != nullptr && targets.depth.load == 1) {
        int flags = D3D12_CLEAR_FLAG_DEPTH;
        // The stencil is cleared for the format that has one; the other depth formats have no
        // stencil plane to clear.
        if (depthTexture->desc().format == Format::D32S8) flags |= D3D12_CLEAR_FLAG_STENCIL;
        cl_->ClearDepthStencilView(depth, static_cast<D3D12_CLEAR_FLAGS>(flags), targets.depth.clearDepth,
                                   targets.depth.clearStencil, 0, nullptr);
    }
}

void CommandListImpl::clearColour(Texture& texture, const float components[4]) {
    flushBarriers();
    cl_->ClearRenderTargetView(static_cast<TextureImpl&>(texture).renderTargetView(), components, 0, nullptr);
}

void CommandListImpl::clearDepth(Texture& texture, float depth, std::uint8_t stencil) {
    flushBarriers();
    TextureImpl& t = static_cast<TextureImpl&>(texture);
    int flags = D3D12_CLEAR_FLAG_DEPTH;
    if (t.desc().format == Format::D32S8) flags |= D3D12_CLEAR_FLAG_STENCIL;
    cl_->ClearDepthStencilView(t.depthStencilView(), static_cast<D3D12_CLEAR_FLAGS>(flags), depth, stencil, 0, nullptr);
}

void CommandListImpl::setViewport(float x, float y, float width, float height, float minDepth, float maxDepth) {
    const D3D12_VIEWPORT v{x, y, width, height, minDepth, maxDepth};
    cl_->RSSetViewports(1, &v);
}

void CommandListImpl::setScissor(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    const D3D12_RECT r{left, top, right, bottom};
    cl_->RSSetScissorRects(1, &r);
}

void CommandListImpl::setStencilRef(std::uint8_t value) { cl_->OMSetStencilRef(value); }

void CommandListImpl::setBlendFactor(float factor) {
    const float f[4] = {factor, factor, factor, factor};
    cl_->OMSetBlendFactor(f);
}

void CommandListImpl::setVertexBuffers(std::uint32_t first, const VertexBufferBinding* bindings, std::uint32_t count) {
    // Must come before the loop, which writes count entries into an array of kMaxVertexBuffers.
    checkVertexBufferRange(first, count);
    D3D12_VERTEX_BUFFER_VIEW views[kMaxVertexBuffers]{};
    for (std::uint32_t i = 0; i < count; ++i)
        views[i] = {addressOf(bindings[i].buffer) + bindings[i].offset, bindings[i].size, bindings[i].stride};
    cl_->IASetVertexBuffers(first, count, count != 0 ? views : nullptr);
}

void CommandListImpl::setIndexBuffer(Buffer& buffer, std::uint64_t offset, std::uint32_t size) {
    // Indices are 32-bit; size is in bytes, so 300 indices need 1200.
    const D3D12_INDEX_BUFFER_VIEW v{addressOf(&buffer) + offset, size, DXGI_FORMAT_R32_UINT};
    cl_->IASetIndexBuffer(&v);
}

// Topology holds for the whole list, so it is set once and again after reset or restoreBindings.
void CommandListImpl::triangleList() {
    if (topologySet_) return;
    cl_->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    topologySet_ = true;
}

void CommandListImpl::drawIndexed(std::uint32_t indexCount, std::uint32_t firstIndex, std::int32_t baseVertex,
                                  std::uint32_t instanceCount, std::uint32_t firstInstance) {
    flushBarriers();
    triangleList();
    // D3D12 takes the instance count second and firstIndex before baseVertex, unlike this method's
    // own order.
    cl_->DrawIndexedInstanced(indexCount, instanceCount, firstIndex, baseVertex, firstInstance);
}

void CommandListImpl::draw(std::uint32_t vertexCount, std::uint32_t firstVertex, std::uint32_t instanceCount,
                           std::uint32_t firstInstance) {
    flushBarriers();
    triangleList();
    cl_->DrawInstanced(vertexCount, instanceCount, firstVertex, firstInstance);
}

void CommandListImpl::dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    flushBarriers();
    cl_->Dispatch(x, y, z);
}

void CommandListImpl::executeIndirect(IndirectSignature& signature, std::uint32_t maxCount, Buffer& arguments,
                                      std::uint64_t offset) {
    flushBarriers();
    // The signature may hold draws, which need the topology; for dispatches it has no effect.
    triangleList();
    cl_->ExecuteIndirect(static_cast<IndirectImpl&>(signature).signature.Get(), maxCount, resourceOf(arguments), offset,
                         nullptr, 0);
}

void CommandListImpl::copyBuffer(Buffer& destination, std::uint64_t destinationOffset, Buffer& source,
                                 std::uint64_t sourceOffset, std::uint64_t bytes) {
    flushBarriers();
    cl_->CopyBufferRegion(resourceOf(destination), destinationOffset, resourceOf(source), sourceOffset, bytes);
}

void CommandListImpl::copyBufferToTexture(Texture& destination, std::uint32_t mip, Buffer& source,
                                          const CopyLayout& layout, std::uint32_t x, std::uint32_t y) {
    flushBarriers();
    const D3D12_TEXTURE_COPY_LOCATION to = subresourceLocation(resourceOf(destination), mip);
    const D3D12_TEXTURE_COPY_LOCATION from =
        footprintLocation(resourceOf(source), layout, destination.desc().width, destination.desc().height, mip);
    cl_->CopyTextureRegion(&to, x, y, 0, &from, nullptr);
}

void CommandListImpl::copyTextureToBuffer(Buffer& destination, const CopyLayout& layout, Texture& source,
                                          std::uint32_t mip) {
    flushBarriers();
    const D3D12_TEXTURE_COPY_LOCATION to =
        footprintLocation(resourceOf(destination), layout, source.desc().width, source.desc().height, mip);
    const D3D12_TEXTURE_COPY_LOCATION from = subresourceLocation(resourceOf(source), mip);
    cl_->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
}

void CommandListImpl::copyTexture(Texture& destination, std::uint32_t x, std::uint32_t y, Texture& source,
                                  const CopyRect* rect) {
    flushBarriers();
    const D3D12_TEXTURE_COPY_LOCATION to = subresourceLocation(resourceOf(destination), 0);
    const D3D12_TEXTURE_COPY_LOCATION from = subresourceLocation(resourceOf(source), 0);
    if (rect != nullptr) {
        // A box has a depth range too: 0 to 1 takes the single slice. Right and bottom are
        // exclusive, so left 8 and right 24 copy 16 texels.
        const D3D12_BOX box{rect->left, rect->top, 0, rect->right, rect->bottom, 1};
        cl_->CopyTextureRegion(&to, x, y, 0, &from, &box);
    } else {
        cl_->CopyTextureRegion(&to, x, y, 0, &from, nullptr);
    }
}

void CommandListImpl::writeTimestamp(TimestampSet& set, std::uint32_t index) {
    if (index >= static_cast<TimestampImpl&>(set).count)
        refuse(VARNEL_RHI_HERE, "writeTimestamp: query %u is past the set's %u", index,
               static_cast<TimestampImpl&>(set).count);
    // Batched barriers are recorded before the timestamp, so they are not counted in the work that
    // follows it.
    flushBarriers();
    cl_->EndQuery(static_cast<TimestampImpl&>(set).heap.Get(), D3D12_QUERY_TYPE_TIMESTAMP, index);
}

void CommandListImpl::resolveTimestamps(TimestampSet& set, std::uint32_t first, std::uint32_t count) {
    TimestampImpl& t = static_cast<TimestampImpl&>(set);
    // Added in 64 bits: in 32 bits, first 4294967295 with count 1 would wrap to 0 and pass.
    if (std::uint64_t{first} + count > t.count)
        refuse(VARNEL_RHI_HERE, "resolveTimestamps: queries %u+%u are past the set's %u", first, count, t.count);
    // Each result is 8 bytes and keeps its query's place: query 4 lands at byte 32, whichever
    // range is resolved.
    cl_->ResolveQueryData(t.heap.Get(), D3D12_QUERY_TYPE_TIMESTAMP, first, count, t.readback.Get(),
                          std::uint64_t{first} * 8);
}

void CommandListImpl::beginScope(const char* name) {
    flushBarriers();
    // Checked before a query set is acquired, so a scope past the limits does not take one.
    if (scopes_.depth() >= kMaxScopeDepth || scopes_.count() >= kMaxScopesPerList) {
        scopes_.begin(name); // refuses with the limit's text
    }
    // Acquired with the first scope, so a list without scopes holds no set and close resolves
    // nothing.
    if (querySet_ == nullptr) querySet_ = device_.scopeTimer().acquireSet();
    const std::uint32_t s = scopes_.begin(name);
    // Scope s has queries 2s and 2s + 1 for its begin and end: scope 3 uses 6 and 7. Nested scopes
    // may end in another order than they began, and the pairs still match.
    cl_->EndQuery(querySet_->heap.Get(), D3D12_QUERY_TYPE_TIMESTAMP, 2 * s);
}

void CommandListImpl::endScope() {
    flushBarriers();
    const std::uint32_t s = scopes_.end();
    cl_->EndQuery(querySet_->heap.Get(), D3D12_QUERY_TYPE_TIMESTAMP, 2 * s + 1);
}

} // namespace varnel::rhi::d3d12
