// CPU descriptor pools, the shader-visible heap and descriptor sets.
#include "rhi/d3d12/d3d12_internal.hpp"

#include "rhi/error.hpp"

#include <dxguids.h>

namespace varnel::rhi::d3d12 {

// Makes no heap yet: allocate makes each one when an index first falls in it.
CpuDescriptorPool::CpuDescriptorPool(ID3D12Device* device, D3D12_DESCRIPTOR_HEAP_TYPE type, std::uint32_t perHeap)
    : device_(device), type_(type), perHeap_(perHeap), increment_(device->GetDescriptorHandleIncrementSize(type)),
      indices_(perHeap, kMaxHeaps) {}

// Hands out an index that stands for a heap and a slot in it: with perHeap_ 64, index 130 is slot
// 2 of heap 2. The lock covers the indices and the making of heaps.
std::uint32_t CpuDescriptorPool::allocate() {
    std::lock_guard lock(mutex_);
    const std::uint32_t index = indices_.allocate(); // refuses a 513th heap
    const std::uint32_t heap = index / perHeap_;
    if (heap >= heaps_.size()) {
        D3D12_DESCRIPTOR_HEAP_DESC hd{};
        hd.Type = type_;
        hd.NumDescriptors = perHeap_;
        // Not shader-visible, so its descriptors can be the source of copies into the shader heap,
        // as DescriptorSetImpl::set needs.
        hd.Flags = D3D12_DESCRIPTOR_HEAP_FLAG_NONE;
        ComPtr<ID3D12DescriptorHeap> h;
        const HRESULT hr = device_->CreateDescriptorHeap(&hd, IID_PPV_ARGS(&h));
        if (FAILED(hr)) {
            // Given back before the error is raised, or the index would be lost for good.
            indices_.free(index);
            checkHr(hr, "device_->CreateDescriptorHeap(&hd, IID_PPV_ARGS(&h))", VARNEL_RHI_HERE);
        }
        // The start goes to place heap and push_back takes the next free place, so the two must
        // agree: new heaps have to be opened in order.
        starts_[heap] = structCall(h.Get(), &ID3D12DescriptorHeap::GetCPUDescriptorHandleForHeapStart);
        heaps_.push_back(std::move(h));
    }
    return index;
}

// Takes no lock: a heap's start is written before allocate returns an index in it.
D3D12_CPU_DESCRIPTOR_HANDLE CpuDescriptorPool::handle(std::uint32_t index) const {
    D3D12_CPU_DESCRIPTOR_HANDLE h = starts_[index / perHeap_];
    h.ptr += static_cast<SIZE_T>(index % perHeap_) * increment_;
    return h;
}

ShaderHeap::ShaderHeap(ID3D12Device* device) {
    D3D12_DESCRIPTOR_HEAP_DESC hd{};
    hd.Type = D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
    hd.NumDescriptors = kShaderHeapSize;
    hd.Flags = D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE;
    VARNEL_D3D_CHECK(device->CreateDescriptorHeap(&hd, IID_PPV_ARGS(&heap_)));
    // The step between descriptors is set by the device for each heap type and must be asked for.
    increment_ = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    cpuStart_ = structCall(heap_.Get(), &ID3D12DescriptorHeap::GetCPUDescriptorHandleForHeapStart);
    gpuStart_ = structCall(heap_.Get(), &ID3D12DescriptorHeap::GetGPUDescriptorHandleForHeapStart);
}

// The index is not checked here; descriptor sets check theirs before adding base_.
D3D12_CPU_DESCRIPTOR_HANDLE ShaderHeap::cpuHandle(std::uint32_t index) const {
    D3D12_CPU_DESCRIPTOR_HANDLE h = cpuStart_;
    h.ptr += static_cast<SIZE_T>(index) * increment_;
    return h;
}

DescriptorSetImpl::~DescriptorSetImpl() { device_.shaderHeap().free(base_, entries_); }

// Sets share one heap, so an index past entries_ would overwrite another set's descriptors: with
// base_ 100 and 8 entries, index 8 is slot 108, outside the set.
void DescriptorSetImpl::check(const char* operation, std::uint32_t index) const {
    if (index >= entries_)
        refuse(VARNEL_RHI_HERE, "DescriptorSet::%s: index %u is past the %u entries of the set", operation, index,
               entries_);
}

void DescriptorSetImpl::set(std::uint32_t index, Texture* texture, const std::int8_t& mip, bool storage) {
    check("set", index);
    // A null texture gets a null view of the matching kind, so the slot does not keep its old
    // descriptor.
    const D3D12_CPU_DESCRIPTOR_HANDLE source =
        texture != nullptr ? static_cast<TextureImpl*>(texture)->view(mip, storage) : device_.nullView(storage ? 1 : 0);
    device_.dev()->CopyDescriptorsSimple(1, device_.shaderHeap().cpuHandle(base_ + index), source,
                                         D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
}

void DescriptorSetImpl::setBuffer(std::uint32_t index, Buffer* buffer, std::uint32_t elements, std::uint32_t stride,
                                  bool unordered) {
    check("setBuffer", index);
    // With a null resource D3D12 writes a null descriptor, which still needs the view description
    // for its kind.
    ID3D12Resource* resource = buffer != nullptr ? static_cast<BufferImpl*>(buffer)->res.Get() : nullptr;
    const D3D12_CPU_DESCRIPTOR_HANDLE at = device_.shaderHeap().cpuHandle(base_ + index);
    if (unordered) {
        const D3D12_UNORDERED_ACCESS_VIEW_DESC v = bufferStorageView(elements, stride);
        device_.dev()->CreateUnorderedAccessView(resource, nullptr, &v, at);
    } else {
        const D3D12_SHADER_RESOURCE_VIEW_DESC v = bufferReadView(elements, stride);
        device_.dev()->CreateShaderResourceView(resource, &v, at);
    }
}

void DescriptorSetImpl::setAccel(std::uint32_t index, AccelStruct* structure) {
    check("setAccel", index);
    const D3D12_SHADER_RESOURCE_VIEW_DESC v = accelView(structure != nullptr ? structure->gpuAddress() : 0);
    // D3D12 wants a null resource for this kind of view: the structure is named by the address in
    // the description, 0 for none.
    device_.dev()->CreateShaderResourceView(nullptr, &v, device_.shaderHeap().cpuHandle(base_ + index));
}

} // namespace varnel::rhi::d3d12
