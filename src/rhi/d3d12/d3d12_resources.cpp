// Buffers, textures and their views, timestamp sets and copy layouts.
#include "rhi/d3d12/d3d12_internal.hpp"

#include "rhi/error.hpp"
#include "rhi/formats.hpp"

#include <algorithm>
#include <cstring>

#include <dxguids.h>

namespace varnel::rhi::d3d12 {

// Creates buffers and textures as committed resources and wraps them in objects that hold the
// reference and the starting state. A texture makes its views on first use, keeps their pool
// indices and gives them back when destroyed, so the device must outlive it. CPU-visible buffers
// are mapped at creation and keep the pointer, while timestamp results are mapped for each read.
// Swap chain buffers come in through wrapBackBuffer and use the same texture type.
BufferImpl::BufferImpl(const BufferDesc& desc, ComPtr<ID3D12Resource> resource, D3D12_RESOURCE_STATES created)
    : res(std::move(resource)), gpu(res->GetGPUVirtualAddress()), state(static_cast<std::int32_t>(created)) {
    desc_ = desc;
}

TextureImpl::TextureImpl(DeviceImpl& device, const TextureDesc& desc, ComPtr<ID3D12Resource> resource,
                         D3D12_RESOURCE_STATES created, bool borrowed)
    : res(std::move(resource)), device_(device), borrowed_(borrowed) {
    desc_ = desc;
    // One state per mip, all starting as created: 5 mips give five entries, while a borrowed
    // texture or a mip count of 0 gives one.
    states.assign(borrowed ? 1 : (desc.mips == 0 ? 1 : desc.mips), static_cast<std::int32_t>(created));
}

TextureImpl::~TextureImpl() {
    // Only slots that were handed out go back: views_ lists its own, and rtv_ and dsv_ stay
    // negative until their view is made.
    for (const CachedView& v : views_) device_.viewPool().free(static_cast<std::uint32_t>(v.index));
    if (rtv_ >= 0) device_.targetPool().free(static_cast<std::uint32_t>(rtv_));
    if (dsv_ >= 0) device_.depthPool().free(static_cast<std::uint32_t>(dsv_));
}

std::uint64_t TextureImpl::textureBytes() {
    // Zero means the device has not been asked yet; its answer is kept for later calls.
    if (bytes_ == 0) {
        const D3D12_RESOURCE_DESC rd = structCall(res.Get(), &ID3D12Resource::GetDesc);
        bytes_ = structCall(device_.dev(), &ID3D12Device::GetResourceAllocationInfo, 0u, 1u, &rd).SizeInBytes;
    }
    return bytes_;
}

D3D12_CPU_DESCRIPTOR_HANDLE TextureImpl::view(std::int8_t mip, bool storage) {
    // A view is identified by mip and storage together, so reading mip 0 and storing to mip 0 take
    // two slots.
    for (const CachedView& v : views_)
        if (v.mip == mip && (v.storage != 0) == storage)
            return device_.viewPool().handle(static_cast<std::uint32_t>(v.index));
    const std::uint32_t index = device_.viewPool().allocate();
    const D3D12_CPU_DESCRIPTOR_HANDLE at = device_.viewPool().handle(index);
    if (storage) {
        const D3D12_UNORDERED_ACCESS_VIEW_DESC v = textureStorageView(desc_, mip);
        device_.dev()->CreateUnorderedAccessView(res.Get(), nullptr, &v, at);
    } else {
        const D3D12_SHADER_RESOURCE_VIEW_DESC v = textureReadView(desc_, mip);
        device_.dev()->CreateShaderResourceView(res.Get(), &v, at);
    }
    // This entry is what lets later calls reuse the slot and the destructor free it.
    views_.push_back({mip, static_cast<std::uint8_t>(storage ? 1 : 0), static_cast<std::int32_t>(index)});
    return at;
}

D3D12_CPU_DESCRIPTOR_HANDLE TextureImpl::renderTargetView() {
    if (rtv_ < 0) {
        const std::uint32_t index = device_.targetPool().allocate();
        // With no view description D3D12 takes the resource's own format and its first mip.
        device_.dev()->CreateRenderTargetView(res.Get(), nullptr, device_.targetPool().handle(index));
        rtv_ = static_cast<std::int32_t>(index);
    }
    return device_.targetPool().handle(static_cast<std::uint32_t>(rtv_));
}

D3D12_CPU_DESCRIPTOR_HANDLE TextureImpl::depthStencilView() {
    if (dsv_ < 0) {
        const std::uint32_t index = device_.depthPool().allocate();
        const D3D12_DEPTH_STENCIL_VIEW_DESC v = depthStencilViewOf(desc_);
        device_.dev()->CreateDepthStencilView(res.Get(), &v, device_.depthPool().handle(index));
        dsv_ = static_cast<std::int32_t>(index);
    }
    return device_.depthPool().handle(static_cast<std::uint32_t>(dsv_));
}

std::shared_ptr<Texture> wrapBackBuffer(DeviceImpl& device, const TextureDesc& desc, ComPtr<ID3D12Resource> resource,
                                        D3D12_RESOURCE_STATES state) {
    return std::make_shared<TextureImpl>(device, desc, std::move(resource), state, true);
}

void DeviceImpl::setDebugName(ID3D12Object* object, const char* name) const {
    if (!debugNames() || name == nullptr) return;
    wchar_t wide[128];
    std::size_t n = 0;
    // Stops at 127 characters to leave room for the terminator, so a 200-byte name keeps its first
    // 127. Going through unsigned char turns byte 0xE9 into 0x00E9, where a signed char would be
    // extended to 0xFFE9.
    for (; name[n] != 0 && n < 127; ++n) wide[n] = static_cast<wchar_t>(static_cast<unsigned char>(name[n]));
    wide[n] = 0;
    object->SetName(wide);
}

// Initial data goes in through the mapping alone, so for Gpu memory data and bytes are not used.
std::shared_ptr<Buffer> DeviceImpl::createBuffer(const BufferDesc& desc, const void* data, std::uint64_t bytes) {
    D3D12_HEAP_PROPERTIES hp{};
    hp.Type = heapTypeOf(desc.memory);
    const D3D12_RESOURCE_DESC rd = bufferResourceDesc(desc);
    const D3D12_RESOURCE_STATES state = bufferStateOf(desc);
    ComPtr<ID3D12Resource> r;
    const HRESULT hr = dev()->CreateCommittedResource(&hp, D3D12_HEAP_FLAG_NONE, &rd, state, nullptr, IID_PPV_ARGS(&r));
    // Out of memory is handled first so that the error can carry the name and the size asked for;
    // other failures go to checkHr.
    if (hr == E_OUTOFMEMORY)
        raiseOutOfMemory(hr, desc.name != nullptr ? desc.name : "a buffer", desc.size, VARNEL_RHI_HERE);
    checkHr(hr, "dev()->CreateCommittedResource(&hp, D3D12_HEAP_FLAG_NONE, &rd, state, nullptr, IID_PPV_ARGS(&r))",
            VARNEL_RHI_HERE);
    setDebugName(r.Get(), desc.name);
    auto b = std::make_shared<BufferImpl>(desc, r, state);
    if (desc.memory != MemoryKind::Gpu) {
        void* p = nullptr;
        // The null range tells D3D12 that the CPU may read the whole buffer. The buffer is not
        // unmapped here, so the stored pointer can be used without another Map.
        VARNEL_D3D_CHECK(b->res->Map(0, nullptr, &p));
        b->setMapped(static_cast<std::uint8_t*>(p));
        // The smaller size wins: 1024 bytes offered to a 256-byte buffer copy 256, and 100 bytes
        // copy 100 and leave the rest unwritten.
        if (data != nullptr && bytes != 0) std::memcpy(p, data, static_cast<std::size_t>(std::min(desc.size, bytes)));
    }
    return b;
}

std::shared_ptr<Texture> DeviceImpl::createTexture(const TextureDesc& d) {
    if (d.format == Format::D32S8 && d.mips > 1)
        refuse(VARNEL_RHI_HERE, "createTexture '%s': a D32S8 texture has one mip, %u asked",
               d.name != nullptr ? d.name : "?", d.mips);
    const D3D12_RESOURCE_DESC rd = textureResourceDesc(d);
    const D3D12_RESOURCE_STATES state = textureStateOf(d);
    D3D12_HEAP_PROPERTIES hp{};
    hp.Type = D3D12_HEAP_TYPE_DEFAULT;
    D3D12_CLEAR_VALUE cv{};
    // D3D12 accepts a clear value only for render target and depth-stencil resources, so cv is
    // passed just when clearValueOf reports one.
    const bool hasClear = clearValueOf(d, cv);
    ComPtr<ID3D12Resource> r;
    const HRESULT hr = dev()->CreateCommittedResource(&hp, D3D12_HEAP_FLAG_NONE, &rd, state, hasClear ? &cv : nullptr,
                                                      IID_PPV_ARGS(&r));
    if (hr == E_OUTOFMEMORY)
        raiseOutOfMemory(hr, d.name != nullptr ? d.name : "a texture", textureBytes(d), VARNEL_RHI_HERE);
    checkHr(hr,
            "dev()->CreateCommittedResource(&hp, D3D12_HEAP_FLAG_NONE, &rd, state, clearValue(d, cv), "
            "IID_PPV_ARGS(&r))",
            VARNEL_RHI_HERE);
    setDebugName(r.Get(), d.name);
    return std::make_shared<TextureImpl>(*this, d, std::move(r), state, false);
}

// Asks the device what the texture would occupy, alignment included, without creating it.
// createTexture uses this to report the size when memory runs out.
std::uint64_t DeviceImpl::textureBytes(const TextureDesc& desc) {
    const D3D12_RESOURCE_DESC rd = textureResourceDesc(desc);
    return structCall(dev(), &ID3D12Device::GetResourceAllocationInfo, 0u, 1u, &rd).SizeInBytes;
}

std::shared_ptr<TimestampSet> DeviceImpl::createTimestamps(std::uint32_t queries) {
    auto t = std::make_shared<TimestampImpl>();
    t->count = queries;
    ID3D12Device* device = dev();
    D3D12_QUERY_HEAP_DESC qh{};
    qh.Type = D3D12_QUERY_HEAP_TYPE_TIMESTAMP;
    qh.Count = queries;
    ComPtr<ID3D12QueryHeap> heap;
    VARNEL_D3D_CHECK(device->CreateQueryHeap(&qh, IID_PPV_ARGS(&heap)));
    D3D12_HEAP_PROPERTIES hp{};
    hp.Type = D3D12_HEAP_TYPE_READBACK;
    // A timestamp takes 8 bytes, and widening queries before the multiplication keeps the size
    // from wrapping in 32 bits.
    const D3D12_RESOURCE_DESC rd =
        bufferResourceDesc({std::uint64_t{queries} * 8, MemoryKind::Readback, 0, 0, nullptr});
    ComPtr<ID3D12Resource> readback;
    // D3D12 requires a resource in a readback heap to start in the COPY_DEST state and to stay in
    // it.
    VARNEL_D3D_CHECK(device->CreateCommittedResource(&hp, D3D12_HEAP_FLAG_NONE, &rd, D3D12_RESOURCE_STATE_COPY_DEST,
                                                     nullptr, IID_PPV_ARGS(&readback)));
    t->heap = std::move(heap);
    t->readback = std::move(readback);
    return t;
}

// Copies the raw ticks without converting them. It does not wait, so the GPU must already have
// finished writing these results to the readback buffer.
void DeviceImpl::readTimestamps(TimestampSet& set, std::uint32_t first, std::uint32_t count, std::uint64_t* out) {
    TimestampImpl& t = static_cast<TimestampImpl&>(set);
    // The sum is 64-bit: first 4294967295 with count 2 gives 4294967297 and is refused, where 32
    // bits would wrap to 1. A first past the end is refused even when count is 0.
    if (std::uint64_t{first} + count > t.count)
        refuse(VARNEL_RHI_HERE, "readTimestamps: queries %u+%u are past the set's %u", first, count, t.count);
    if (count == 0) return;
    // For first 4 and count 2 the CPU reads bytes 32 up to 48. The check above also guarantees
    // that first + count fits in 32 bits here.
    const D3D12_RANGE range{static_cast<SIZE_T>(first) * 8, static_cast<SIZE_T>(first + count) * 8};
    void* mapped = nullptr;
    VARNEL_D3D_CHECK(t.readback->Map(0, &range, &mapped));
    // Map returns the start of the buffer whatever range it is given, so the offset is added by
    // hand.
    std::memcpy(out, static_cast<const std::uint8_t*>(mapped) + std::size_t{first} * 8, std::size_t{count} * 8);
    // The empty range tells D3D12 that the CPU wrote nothing.
    const D3D12_RANGE written{0, 0};
    t.readback->Unmap(0, &written);
}

CopyLayout DeviceImpl::copyLayout(Format format, std::uint32_t width, std::uint32_t height, std::uint64_t offset) {
    return copyLayoutOf(format, width, height, offset);
}

void DeviceImpl::copyLayoutChain(Format format, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                 std::uint64_t offset, CopyLayout* out) {
    copyLayoutChainOf(format, width, height, levels, offset, out);
}

std::shared_ptr<DescriptorSet> DeviceImpl::createDescriptorSet(std::uint32_t entries, const char*) {
    // One allocation covers all the entries, and the set keeps its base; the string argument is
    // ignored.
    const std::uint32_t base = shaderHeap_->allocate(entries);
    return std::make_shared<DescriptorSetImpl>(*this, entries, base);
}

} // namespace varnel::rhi::d3d12
