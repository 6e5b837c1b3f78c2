#pragma once
// The Direct3D 12 back end's objects. Shared logic (heap runs, index pools,
// layout checks, transition planning and batching, footprints, the retire
// list, the report text, the debug sink, scope times, adapter matching) is
// src/rhi's; this is the native half.

#include "rhi/d3d12/translate/native.hpp"

#include "rhi/d3d12/translate/decisions.hpp"
#include "rhi/d3d12/translate/struct_call.hpp"
#include "rhi/d3d12/translate/translate.hpp"
#include "rhi/device.hpp"
#include "rhi/diagnostics.hpp"
#include "rhi/heap.hpp"
#include "rhi/layout.hpp"
#include "rhi/retire.hpp"
#include "rhi/usage.hpp"

#include <d3d12sdklayers.h>
#include <dxgi1_6.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace varnel::rhi::upscale {
class ViewUpscaler;
class DlssUpscaler;
} // namespace varnel::rhi::upscale

namespace varnel::rhi::d3d12 {

using Microsoft::WRL::ComPtr;

// Every failing native call: a lost device's code carries the report.
void checkHr(HRESULT hr, const char* call, const char* file, int line);
[[noreturn]] void raiseDeviceLost(HRESULT hr, const char* call, const char* file, int line);
#define VARNEL_D3D_CHECK(call) ::varnel::rhi::d3d12::checkHr((call), #call, VARNEL_RHI_HERE)

// The device-lost report of the process's watched device.
std::shared_ptr<const std::string> deviceLostReport(HRESULT code);
void enableDred(bool crashReport);
void watchDevice(ID3D12Device* device);
void forgetDevice(ID3D12Device* device);

class DeviceImpl;

// A pool of CPU-only descriptors of one type: indices heap by heap.
class CpuDescriptorPool {
public:
    CpuDescriptorPool(ID3D12Device* device, D3D12_DESCRIPTOR_HEAP_TYPE type, std::uint32_t perHeap);
    std::uint32_t allocate();
    void free(std::uint32_t index) { indices_.free(index); }
    D3D12_CPU_DESCRIPTOR_HANDLE handle(std::uint32_t index) const;

private:
    static constexpr std::uint32_t kMaxHeaps = 512;
    ID3D12Device* device_;
    D3D12_DESCRIPTOR_HEAP_TYPE type_;
    std::uint32_t perHeap_;
    std::uint32_t increment_;
    std::mutex mutex_;
    IndexPool indices_;
    std::vector<ComPtr<ID3D12DescriptorHeap>> heaps_;
    D3D12_CPU_DESCRIPTOR_HANDLE starts_[kMaxHeaps]{};
};

// The one shader-visible heap and its runs.
class ShaderHeap {
public:
    explicit ShaderHeap(ID3D12Device* device);
    std::uint32_t allocate(std::uint32_t count) { return runs_.allocate(count); }
    void free(std::uint32_t start, std::uint32_t count) { runs_.free(start, count); }
    D3D12_CPU_DESCRIPTOR_HANDLE cpuHandle(std::uint32_t index) const;
    D3D12_GPU_DESCRIPTOR_HANDLE gpuStart() const { return gpuStart_; }
    ID3D12DescriptorHeap* heap() const { return heap_.Get(); }

private:
    ComPtr<ID3D12DescriptorHeap> heap_;
    std::uint32_t increment_ = 0;
    D3D12_CPU_DESCRIPTOR_HANDLE cpuStart_{};
    D3D12_GPU_DESCRIPTOR_HANDLE gpuStart_{};
    HeapRuns runs_;
};

// One cached root signature over the shared layout record.
struct RootSignature {
    const LayoutInfo* info = nullptr;
    ComPtr<ID3D12RootSignature> sig;
};

class RootSignatureCache {
public:
    RootSignatureCache(ID3D12Device* device, std::uint32_t anisotropy) : device_(device), anisotropy_(anisotropy) {}
    const RootSignature& get(const LayoutDesc& desc);

private:
    ID3D12Device* device_;
    std::uint32_t anisotropy_;
    std::mutex mutex_;
    LayoutCache layouts_;
    std::deque<RootSignature> records_;
};

struct QuerySet {
    ComPtr<ID3D12QueryHeap> heap;
    ComPtr<ID3D12Resource> readback;
};

class ScopeTimer {
public:
    ScopeTimer(ID3D12Device* device, ID3D12CommandQueue* queue, std::uint64_t frequency)
        : device_(device), queue_(queue), frequency_(frequency) {}
    QuerySet* acquireSet();
    void releaseSet(QuerySet* set);
    void submitted(QuerySet* set, const ScopeStack& scopes, std::uint64_t value);
    void collect(std::uint64_t completed, std::vector<ScopeTime>& out);

private:
    struct Pending {
        QuerySet* set;
        const char* names[kMaxScopesPerList];
        std::uint32_t count;
        std::uint64_t value;
    };
    ID3D12Device* device_;
    ID3D12CommandQueue* queue_;
    std::uint64_t frequency_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<QuerySet>> sets_;
    std::vector<QuerySet*> free_;
    std::deque<Pending> pending_;
};

// The debug layer's messages into the shared sink.
class NativeDebugSink {
public:
    NativeDebugSink(ID3D12Device* device, bool debugLayer, bool reportOnly);
    void collect();
    void throwOnErrors();
    std::vector<DebugMessage> take();
    bool hasQueue() const { return queue_ != nullptr; }

private:
    ComPtr<ID3D12InfoQueue> queue_;
    std::uint64_t read_ = 0, discardedNoted_ = 0;
    DebugSink sink_;
};

class Queue {
public:
    explicit Queue(ID3D12Device* device);
    std::uint64_t signal();
    std::uint64_t execute(ID3D12CommandList* list, std::size_t allocator);
    std::uint64_t completed() const { return fence_->GetCompletedValue(); }
    void wait(std::uint64_t value);
    std::pair<std::size_t, ID3D12CommandAllocator*> acquireAllocator();
    void releaseAllocator(std::size_t which);
    ID3D12CommandQueue* queue() const { return queue_.Get(); }

private:
    ID3D12Device* device_;
    ComPtr<ID3D12CommandQueue> queue_;
    ComPtr<ID3D12Fence> fence_;
    std::atomic<std::uint64_t> last_{0};
    std::mutex submitMutex_, allocatorMutex_;
    std::vector<std::pair<ComPtr<ID3D12CommandAllocator>, std::uint64_t>> allocators_;
};

class BufferImpl final : public Buffer {
public:
    BufferImpl(const BufferDesc& desc, ComPtr<ID3D12Resource> resource, D3D12_RESOURCE_STATES state);
    void setMapped(std::uint8_t* pointer) { mapped_ = pointer; }
    ComPtr<ID3D12Resource> res;
    std::uint64_t gpu = 0;
    std::int32_t state = 0;
};

class TextureImpl final : public Texture {
public:
    TextureImpl(DeviceImpl& device, const TextureDesc& desc, ComPtr<ID3D12Resource> resource,
                D3D12_RESOURCE_STATES state, bool borrowed);
    ~TextureImpl() override;
    bool isBorrowed() const override { return borrowed_; }
    std::uint64_t textureBytes() override;
    D3D12_CPU_DESCRIPTOR_HANDLE view(std::int8_t mip, bool storage);
    D3D12_CPU_DESCRIPTOR_HANDLE renderTargetView();
    D3D12_CPU_DESCRIPTOR_HANDLE depthStencilView();
    ComPtr<ID3D12Resource> res;
    std::vector<std::int32_t> states;

private:
    struct CachedView {
        std::int8_t mip;
        std::uint8_t storage;
        std::int32_t index;
    };
    DeviceImpl& device_;
    std::vector<CachedView> views_;
    std::int32_t rtv_ = -1, dsv_ = -1;
    std::uint64_t bytes_ = 0;
    bool borrowed_;
};

class DescriptorSetImpl final : public DescriptorSet {
public:
    DescriptorSetImpl(DeviceImpl& device, std::uint32_t entries, std::uint32_t base)
        : device_(device), entries_(entries), base_(base) {}
    ~DescriptorSetImpl() override;
    void set(std::uint32_t index, Texture* texture, const std::int8_t& mip, bool storage) override;
    void setBuffer(std::uint32_t index, Buffer* buffer, std::uint32_t elements, std::uint32_t stride,
                   bool unordered) override;
    void setAccel(std::uint32_t index, AccelStruct* structure) override;
    std::uint32_t baseIndex() const override { return base_; }

private:
    void check(const char* operation, std::uint32_t index) const;
    DeviceImpl& device_;
    std::uint32_t entries_, base_;
};

class TimestampImpl final : public TimestampSet {
public:
    std::uint32_t count = 0;
    ComPtr<ID3D12QueryHeap> heap;
    ComPtr<ID3D12Resource> readback;
};

class PipelineImpl final : public Pipeline {
public:
    const RootSignature* root = nullptr;
    ComPtr<ID3D12PipelineState> state;
};

class IndirectImpl final : public IndirectSignature {
public:
    const RootSignature* root = nullptr;
    ComPtr<ID3D12CommandSignature> signature;
    std::uint32_t constantCount = 0;
    std::uint8_t reg = 0;
};

class CommandListImpl final : public CommandList {
public:
    explicit CommandListImpl(DeviceImpl& device) : device_(device) {}
    void reset(ID3D12Device* device, ID3D12CommandAllocator* allocator, std::size_t position);
    void close();
    void abandon();
    void flushBarriers();
    ID3D12GraphicsCommandList* native();
    void restoreBindings();
    void addAbandonCallback(std::function<void()> callback) { abandonCallbacks_.push_back(std::move(callback)); }
    std::size_t allocator() const { return allocator_; }
    bool scopeOpen() const { return scopes_.depth() != 0; }
    QuerySet* querySet() const { return querySet_; }
    const ScopeStack& scopes() const { return scopes_; }
    void forgetQuerySet() { querySet_ = nullptr; }
    void addBarrier(ID3D12Resource* resource, const Transition& transition);
    void addUnorderedBarrier(ID3D12Resource* resource) { batch_.addUnordered(resource); }

    void use(Texture& texture, std::uint32_t bits, std::int32_t subresource) override;
    void useBuffer(Buffer& buffer, std::uint32_t bits) override;
    void uavBarrier(Buffer* buffer) override;
    void setLayout(const LayoutDesc& layout) override;
    void setPipeline(Pipeline& pipeline) override;
    void setConstants(std::uint8_t reg, const std::uint32_t* values, std::uint32_t count,
                      std::uint32_t offset) override;
    void setBuffer(std::uint8_t reg, Buffer* buffer, std::uint64_t offset, std::uint8_t viewKind) override;
    void setTargets(const Targets& targets) override;
    void endTargets() override {}
    void clearColour(Texture& texture, const float components[4]) override;
    void clearDepth(Texture& texture, float depth, std::uint8_t stencil) override;
    void setViewport(float x, float y, float width, float height, float minDepth, float maxDepth) override;
    void setScissor(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override;
    void setStencilRef(std::uint8_t value) override;
    void setBlendFactor(float factor) override;
    void setVertexBuffers(std::uint32_t first, const VertexBufferBinding* bindings, std::uint32_t count) override;
    void setIndexBuffer(Buffer& buffer, std::uint64_t offset, std::uint32_t size) override;
    void drawIndexed(std::uint32_t indexCount, std::uint32_t firstIndex, std::int32_t baseVertex,
                     std::uint32_t instanceCount, std::uint32_t firstInstance) override;
    void draw(std::uint32_t vertexCount, std::uint32_t firstVertex, std::uint32_t instanceCount,
              std::uint32_t firstInstance) override;
    void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) override;
    void buildAccel(AccelStruct& structure, bool update) override;
    void accelBarrier(AccelStruct& structure) override;
    void queryCompactedSize(AccelStruct& structure) override;
    void compactAccel(AccelStruct& destination, AccelStruct& source) override;
    void executeIndirect(IndirectSignature& signature, std::uint32_t maxCount, Buffer& arguments,
                         std::uint64_t offset) override;
    void copyBuffer(Buffer& destination, std::uint64_t destinationOffset, Buffer& source, std::uint64_t sourceOffset,
                    std::uint64_t bytes) override;
    void copyBufferToTexture(Texture& destination, std::uint32_t mip, Buffer& source, const CopyLayout& layout,
                             std::uint32_t x, std::uint32_t y) override;
    void copyTexture(Texture& destination, std::uint32_t x, std::uint32_t y, Texture& source,
                     const CopyRect* rect) override;
    void copyTextureToBuffer(Buffer& destination, const CopyLayout& layout, Texture& source,
                             std::uint32_t mip) override;
    void writeTimestamp(TimestampSet& set, std::uint32_t index) override;
    void resolveTimestamps(TimestampSet& set, std::uint32_t first, std::uint32_t count) override;
    void beginScope(const char* name) override;
    void endScope() override;

private:
    void commit(ID3D12Resource* resource, const std::vector<Transition>& transitions);
    void bindLayout(const RootSignature& root);
    void triangleList();
    DeviceImpl& device_;
    ComPtr<ID3D12GraphicsCommandList> cl_;
    ComPtr<ID3D12GraphicsCommandList4> cl4_;
    std::size_t allocator_ = 0;
    BarrierBatch batch_;
    std::vector<D3D12_RESOURCE_BARRIER> barriers_;
    std::vector<Transition> pending_;
    const RootSignature* graphicsLayout_ = nullptr;
    const RootSignature* computeLayout_ = nullptr;
    const RootSignature* current_ = nullptr;
    bool currentGraphics_ = false;
    bool topologySet_ = false;
    QuerySet* querySet_ = nullptr;
    ScopeStack scopes_;
    std::vector<std::function<void()>> abandonCallbacks_;
};

// The hooks around every present (the DLSS upscaler's).
class PresentHooks {
public:
    virtual ~PresentHooks() = default;
    virtual void beforePresent(IDXGISwapChain* chain, std::uint32_t syncInterval, std::uint32_t flags) = 0;
    virtual void afterPresent(std::uint32_t flags) = 0;
};

class DeviceImpl final : public Device {
public:
    explicit DeviceImpl(const DeviceOptions& options);
    ~DeviceImpl() override;

    Backend backend() const override { return Backend::D3D12; }
    const DeviceFeatures& features() const override { return features_; }
    std::string adapterName() override;
    MemoryInfo memoryInfo() override;
    bool supportsFormat(Format format, std::uint32_t bits) override;
    std::shared_ptr<Buffer> createBuffer(const BufferDesc& desc, const void* data, std::uint64_t bytes) override;
    std::shared_ptr<Texture> createTexture(const TextureDesc& desc) override;
    std::uint64_t textureBytes(const TextureDesc& desc) override;
    std::shared_ptr<DescriptorSet> createDescriptorSet(std::uint32_t entries, const char* label) override;
    std::shared_ptr<TimestampSet> createTimestamps(std::uint32_t queries) override;
    std::shared_ptr<AccelStruct> createBlas(const BlasDesc& desc) override;
    std::shared_ptr<AccelStruct> createTlas(const TlasDesc& desc) override;
    std::shared_ptr<AccelStruct> createCompactedBlas(AccelStruct& source) override;
    TemporalUpscaler* createUpscaler(bool dlss, std::string& note) override;
    void readTimestamps(TimestampSet& set, std::uint32_t first, std::uint32_t count, std::uint64_t* out) override;
    CopyLayout copyLayout(Format format, std::uint32_t width, std::uint32_t height, std::uint64_t offset) override;
    void copyLayoutChain(Format format, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                         std::uint64_t offset, CopyLayout* out) override;
    std::shared_ptr<Pipeline> computePipeline(const LayoutDesc& layout, const ShaderCode& code) override;
    std::shared_ptr<Pipeline> graphicsPipeline(const GraphicsPipelineDesc& desc) override;
    std::shared_ptr<IndirectSignature> indirectSignature(const LayoutDesc& layout, std::uint8_t reg,
                                                         std::uint32_t constantCount) override;
    CommandList* createCommandList() override;
    std::uint64_t submit(CommandList* list) override;
    std::uint64_t signal() override { return queue_->signal(); }
    std::uint64_t completedValue() override { return queue_->completed(); }
    double waitIdle(std::uint64_t value) override;
    void collectScopeTimes(std::vector<ScopeTime>& out) override;
    void retire(std::shared_ptr<Object> object, std::uint64_t value) override;
    RetireStats retireStats() override { return retire_->stats(); }
    bool hasDebugLayer() override { return sink_->hasQueue(); }
    std::vector<DebugMessage> debugMessages() override { return sink_->take(); }
    std::int32_t removedReason() override { return device_->GetDeviceRemovedReason(); }
    bool removeDevice() override;

    // Around IDXGISwapChain::Present (the registered hooks, if any).
    void beforePresent(IDXGISwapChain* chain, std::uint32_t syncInterval, std::uint32_t flags);
    void afterPresent(std::uint32_t flags);
    void throwOnErrors() { sink_->throwOnErrors(); }

    ID3D12Device* dev() const { return device_.Get(); }
    ID3D12Device5* dev5() const { return device5_.Get(); }
    Queue& queue() { return *queue_; }
    ShaderHeap& shaderHeap() { return *shaderHeap_; }
    CpuDescriptorPool& viewPool() { return *viewPool_; }
    CpuDescriptorPool& targetPool() { return *targetPool_; }
    CpuDescriptorPool& depthPool() { return *depthPool_; }
    D3D12_CPU_DESCRIPTOR_HANDLE nullView(int kind) const { return viewPool_->handle(nullViews_[kind]); }
    RootSignatureCache& roots() { return *roots_; }
    ScopeTimer& scopeTimer() { return *scopeTimer_; }
    bool debugNames() const { return options_.debugLayer; }
    void setDebugName(ID3D12Object* object, const char* name) const;
    std::uint64_t adapterLuid();

private:
    void makeDevice();
    void pickAdapter();
    void checkBindlessAccess();
    void readFeatures();

    DeviceOptions options_;
    ComPtr<ID3D12Device> device_;
    ComPtr<ID3D12Device5> device5_;
    std::unique_ptr<NativeDebugSink> sink_;
    std::unique_ptr<Queue> queue_;
    std::unique_ptr<ShaderHeap> shaderHeap_;
    std::unique_ptr<CpuDescriptorPool> viewPool_, targetPool_, depthPool_;
    std::uint32_t nullViews_[2]{};
    std::unique_ptr<RootSignatureCache> roots_;
    DeviceFeatures features_{};
    std::unique_ptr<ScopeTimer> scopeTimer_;
    std::unique_ptr<RetireList> retire_;
    std::unique_ptr<upscale::ViewUpscaler> fsr_;
    std::unique_ptr<upscale::DlssUpscaler> dlss_;
    std::shared_ptr<void> upscaleSeam_;
    bool fsrMade_ = false, dlssMade_ = false;
    std::string fsrNote_, dlssNote_;
    PresentHooks* hooks_ = nullptr;
    std::unique_ptr<PresentHooks> dlssHooks_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<CommandListImpl>> lists_;
    std::vector<CommandListImpl*> freeLists_;
    std::once_flag adapterOnce_;
    ComPtr<IDXGIAdapter3> adapter_;
};

// A swap chain buffer as a borrowed texture.
std::shared_ptr<Texture> wrapBackBuffer(DeviceImpl& device, const TextureDesc& desc, ComPtr<ID3D12Resource> resource,
                                        D3D12_RESOURCE_STATES state);

std::unique_ptr<Device> makeDevice(const DeviceOptions& options);
std::unique_ptr<Swapchain> makeSwapchain(Device& device, const SwapchainDesc& desc);
std::vector<std::string> enumerateAdapterNames();

// The upscalers' seams over this device (fsr/ and dlss/).
std::shared_ptr<void> makeUpscaleDevice(DeviceImpl& device);
std::unique_ptr<upscale::ViewUpscaler> makeFsr(DeviceImpl& device, std::shared_ptr<void> seam, std::string& note);
// DLSS over the folder's Streamline, whose interposer loads only when the
// signer check (the device options') accepts it.
std::unique_ptr<upscale::DlssUpscaler> makeDlss(DeviceImpl& device, std::shared_ptr<void> seam,
                                                const std::string& folder, const SignerCheck& signerCheck,
                                                std::string& note, std::unique_ptr<PresentHooks>& hooks);

} // namespace varnel::rhi::d3d12
