// The device: adapters, creation, queries, command lists, submission, waits,
// retirement, the upscalers and destruction.
#include "rhi/d3d12/d3d12_internal.hpp"

#include "rhi/error.hpp"
#include "rhi/formats.hpp"
#include "rhi/upscale/dlss_upscaler.hpp"

#include <chrono>
#include <cstring>

#include <dxguids.h>

namespace varnel::rhi::d3d12 {

namespace {

struct Adapter {
    ComPtr<IDXGIAdapter1> adapter;
    std::string name;
};

std::string nameOf(const DXGI_ADAPTER_DESC1& desc) {
    static_assert(sizeof(desc.Description[0]) == 2);
    return utf8Name(reinterpret_cast<const std::uint16_t*>(desc.Description), 128);
}

// The hardware adapters in enumeration order.
std::vector<Adapter> enumerateAdapters() {
    ComPtr<IDXGIFactory4> dxgi;
    VARNEL_D3D_CHECK(CreateDXGIFactory1(IID_PPV_ARGS(&dxgi)));
    std::vector<Adapter> out;
    ComPtr<IDXGIAdapter1> adapter;
    for (UINT i = 0; dxgi->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
        DXGI_ADAPTER_DESC1 desc{};
        if (FAILED(adapter->GetDesc1(&desc)) || (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0) continue;
        out.push_back({adapter, nameOf(desc)});
    }
    return out;
}

ComPtr<IDXGIAdapter1> chooseAdapter(const std::string& option) {
    std::vector<Adapter> adapters = enumerateAdapters();
    std::vector<std::string> names;
    for (const Adapter& a : adapters) names.push_back(a.name);
    return adapters[rhi::chooseAdapter(option, names)].adapter;
}

std::int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::vector<std::string> enumerateAdapterNames() {
    std::vector<std::string> names;
    for (const Adapter& a : enumerateAdapters()) names.push_back(a.name);
    return names;
}

void DeviceImpl::checkBindlessAccess() {
    D3D12_FEATURE_DATA_D3D12_OPTIONS options{};
    const bool optionsRead =
        SUCCEEDED(device_->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof options));
    const std::uint32_t model = highestShaderModel([&](std::uint32_t asked) {
        D3D12_FEATURE_DATA_SHADER_MODEL sm{static_cast<D3D_SHADER_MODEL>(asked)};
        return SUCCEEDED(device_->CheckFeatureSupport(D3D12_FEATURE_SHADER_MODEL, &sm, sizeof sm));
    });
    std::string text;
    if (!checkBindless(optionsRead, static_cast<std::int32_t>(options.ResourceBindingTier), model, text))
        refuseWith(kUnsupported, VARNEL_RHI_HERE, "%s", text.c_str());
}

void DeviceImpl::pickAdapter() {
    ComPtr<IDXGIFactory1> factory;
    ComPtr<IDXGIFactory6> factory6;
    if (SUCCEEDED(CreateDXGIFactory1(IID_PPV_ARGS(&factory))) && SUCCEEDED(factory.As(&factory6))) {
        std::string notes;
        ComPtr<IDXGIAdapter1> adapter;
        for (UINT i = 0; factory6->EnumAdapterByGpuPreference(i, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE,
                                                              IID_PPV_ARGS(&adapter)) != DXGI_ERROR_NOT_FOUND;
             ++i) {
            DXGI_ADAPTER_DESC1 desc{};
            if (FAILED(adapter->GetDesc1(&desc)) || (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0) continue;
            const HRESULT hr = D3D12CreateDevice(adapter.Get(), D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device_));
            if (SUCCEEDED(hr)) {
                checkBindlessAccess();
                return;
            }
            addAdapterNote(notes, nameOf(desc), hr);
        }
        refuseWith(kUnsupported, VARNEL_RHI_HERE, "%s", noAdapterText(notes).c_str());
    }
    ComPtr<ID3D12Device>& device = device_;
    VARNEL_D3D_CHECK(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)));
    checkBindlessAccess();
}

void DeviceImpl::readFeatures() {
    FeatureAnswers answers;
    answers.hasDevice5 = device5_ != nullptr;
    D3D12_FEATURE_DATA_D3D12_OPTIONS5 options5{};
    answers.options5Read =
        SUCCEEDED(device_->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS5, &options5, sizeof options5));
    answers.raytracingTier = static_cast<std::int32_t>(options5.RaytracingTier);
    D3D12_FEATURE_DATA_D3D12_OPTIONS options{};
    answers.optionsRead =
        SUCCEEDED(device_->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof options));
    answers.stencilRefSupported = options.PSSpecifiedStencilRefSupported != FALSE;
    UINT64 frequency = 0;
    if (SUCCEEDED(queue_->queue()->GetTimestampFrequency(&frequency))) answers.timestampFrequency = frequency;
    features_ = featuresFrom(answers, options_);
}

DeviceImpl::DeviceImpl(const DeviceOptions& options) : options_(options) {
    if (options_.debugLayer) {
        ComPtr<ID3D12Debug> debug;
        if (SUCCEEDED(D3D12GetDebugInterface(IID_PPV_ARGS(&debug)))) {
            debug->EnableDebugLayer();
            ComPtr<ID3D12Debug1> debug1;
            if (options_.gpuValidation && SUCCEEDED(debug.As(&debug1))) debug1->SetEnableGPUBasedValidation(TRUE);
        }
    }
    enableDred(options_.gpuCrashReport);
    if (!options_.adapter.empty()) {
        const DeviceOptions& o = options_;
        ComPtr<ID3D12Device>& device = device_;
        VARNEL_D3D_CHECK(
            D3D12CreateDevice(chooseAdapter(o.adapter).Get(), D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)));
        checkBindlessAccess();
    } else {
        pickAdapter();
    }
    if (FAILED(device_.As(&device5_))) device5_.Reset();
    sink_ = std::make_unique<NativeDebugSink>(device_.Get(), options_.debugLayer, options_.debugReportOnly);
    queue_ = std::make_unique<Queue>(device_.Get());
    shaderHeap_ = std::make_unique<ShaderHeap>(device_.Get());
    viewPool_ = std::make_unique<CpuDescriptorPool>(device_.Get(), D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4096);
    targetPool_ = std::make_unique<CpuDescriptorPool>(device_.Get(), D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 64);
    depthPool_ = std::make_unique<CpuDescriptorPool>(device_.Get(), D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 16);
    nullViews_[0] = viewPool_->allocate();
    const D3D12_SHADER_RESOURCE_VIEW_DESC nullRead = nullReadView();
    device_->CreateShaderResourceView(nullptr, &nullRead, viewPool_->handle(nullViews_[0]));
    nullViews_[1] = viewPool_->allocate();
    const D3D12_UNORDERED_ACCESS_VIEW_DESC nullStorage = nullStorageView();
    device_->CreateUnorderedAccessView(nullptr, nullptr, &nullStorage, viewPool_->handle(nullViews_[1]));
    roots_ = std::make_unique<RootSignatureCache>(device_.Get(), clampAnisotropy(options_.anisotropy));
    readFeatures();
    scopeTimer_ = std::make_unique<ScopeTimer>(device_.Get(), queue_->queue(), features_.timestampFrequency);
    retire_ = std::make_unique<RetireList>(options_.retireBudgetMs,
                                           [] { return static_cast<std::uint64_t>(nowNanoseconds()); });
    watchDevice(device_.Get());
}

DeviceImpl::~DeviceImpl() {
    try {
        render::waitDeviceIdle(*this);
    } catch (const Error&) {
        // A lost device has nothing left to wait for.
    }
    if (fsr_ != nullptr) fsr_->applyReleases();
    if (dlss_ != nullptr) dlss_->applyReleases();
    fsr_.reset();
    retire_->clear();
    hooks_ = nullptr;
    dlssHooks_.reset();
    dlss_.reset();
    upscaleSeam_.reset();
    lists_.clear();
    forgetDevice(device_.Get());
}

std::string DeviceImpl::adapterName() {
    ComPtr<IDXGIFactory4> dxgi;
    if (FAILED(CreateDXGIFactory1(IID_PPV_ARGS(&dxgi)))) return {};
    const LUID luid = structCall(device_.Get(), &ID3D12Device::GetAdapterLuid);
    ComPtr<IDXGIAdapter1> adapter;
    for (UINT i = 0; SUCCEEDED(dxgi->EnumAdapters1(i, &adapter)); ++i) {
        DXGI_ADAPTER_DESC1 desc{};
        if (FAILED(adapter->GetDesc1(&desc))) continue;
        if (desc.AdapterLuid.LowPart == luid.LowPart && desc.AdapterLuid.HighPart == luid.HighPart) return nameOf(desc);
    }
    return {};
}

std::uint64_t DeviceImpl::adapterLuid() {
    const LUID luid = structCall(device_.Get(), &ID3D12Device::GetAdapterLuid);
    return std::uint64_t{luid.LowPart} | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(luid.HighPart)) << 32);
}

MemoryInfo DeviceImpl::memoryInfo() {
    std::call_once(adapterOnce_, [this] {
        ComPtr<IDXGIFactory4> dxgi;
        if (FAILED(CreateDXGIFactory1(IID_PPV_ARGS(&dxgi)))) return;
        const LUID luid = structCall(device_.Get(), &ID3D12Device::GetAdapterLuid);
        if (FAILED(dxgi->EnumAdapterByLuid(luid, IID_PPV_ARGS(&adapter_)))) adapter_.Reset();
    });
    MemoryInfo info;
    DXGI_QUERY_VIDEO_MEMORY_INFO local{}, shared{};
    if (adapter_ == nullptr || FAILED(adapter_->QueryVideoMemoryInfo(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, &local)) ||
        FAILED(adapter_->QueryVideoMemoryInfo(0, DXGI_MEMORY_SEGMENT_GROUP_NON_LOCAL, &shared)))
        return info;
    info.valid = true;
    info.localUsed = local.CurrentUsage;
    info.localBudget = local.Budget;
    info.sharedUsed = shared.CurrentUsage;
    info.sharedBudget = shared.Budget;
    return info;
}

bool DeviceImpl::supportsFormat(Format format, std::uint32_t bits) {
    D3D12_FEATURE_DATA_FORMAT_SUPPORT support{};
    support.Format = static_cast<DXGI_FORMAT>(dxgiFormat(format));
    if (FAILED(device_->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &support, sizeof support))) return false;
    return formatSupports(static_cast<std::uint32_t>(support.Support1), static_cast<std::uint32_t>(support.Support2),
                          bits);
}

bool DeviceImpl::removeDevice() {
    if (device5_ == nullptr) return false;
    device5_->RemoveDevice();
    return true;
}

CommandList* DeviceImpl::createCommandList() {
    retire_->drain(queue_->completed());
    const auto [position, allocator] = queue_->acquireAllocator();
    CommandListImpl* list = nullptr;
    {
        std::lock_guard lock(poolMutex_);
        if (!freeLists_.empty()) {
            list = freeLists_.back();
            freeLists_.pop_back();
        } else {
            lists_.push_back(std::make_unique<CommandListImpl>(*this));
            list = lists_.back().get();
        }
    }
    try {
        list->reset(device_.Get(), allocator, position);
    } catch (...) {
        {
            std::lock_guard lock(poolMutex_);
            freeLists_.push_back(list);
        }
        queue_->releaseAllocator(position);
        throw;
    }
    return list;
}

std::uint64_t DeviceImpl::submit(CommandList* commandList) {
    auto* list = static_cast<CommandListImpl*>(commandList);
    if (list->scopeOpen()) {
        list->abandon();
        queue_->releaseAllocator(list->allocator());
        {
            std::lock_guard lock(poolMutex_);
            freeLists_.push_back(list);
        }
        refuse(VARNEL_RHI_HERE,
               "submit: a scope is still open (every beginScope needs its endScope); the list was not submitted");
    }
    list->close();
    ID3D12GraphicsCommandList* native = list->native();
    const std::uint64_t value = queue_->execute(native, list->allocator());
    if (list->querySet() != nullptr) {
        scopeTimer_->submitted(list->querySet(), list->scopes(), value);
        list->forgetQuerySet();
    }
    {
        std::lock_guard lock(poolMutex_);
        freeLists_.push_back(list);
    }
    sink_->throwOnErrors();
    return value;
}

double DeviceImpl::waitIdle(std::uint64_t value) {
    if (const HRESULT reason = device_->GetDeviceRemovedReason(); FAILED(reason))
        raiseDeviceLost(reason, "the wait for the GPU (the device was lost)", VARNEL_RHI_HERE);
    if (queue_->completed() >= value) return 0.0;
    const std::int64_t start = nowNanoseconds();
    retire_->drainWhileWaiting([&] { return queue_->completed() < value; });
    queue_->wait(value);
    if (const HRESULT reason = device_->GetDeviceRemovedReason(); FAILED(reason))
        raiseDeviceLost(reason, "the wait for the GPU (the device was lost)", VARNEL_RHI_HERE);
    sink_->throwOnErrors();
    return static_cast<double>(nowNanoseconds() - start) / 1e6;
}

void DeviceImpl::collectScopeTimes(std::vector<ScopeTime>& out) { scopeTimer_->collect(queue_->completed(), out); }

void DeviceImpl::retire(std::shared_ptr<Object> object, std::uint64_t value) {
    retire_->push(std::move(object), value);
}

TemporalUpscaler* DeviceImpl::createUpscaler(bool dlss, std::string& note) {
    if (upscaleSeam_ == nullptr) upscaleSeam_ = makeUpscaleDevice(*this);
    if (dlss) {
        if (!dlssMade_) {
            dlssMade_ = true;
            dlss_ = makeDlss(*this, upscaleSeam_, options_.dlssFolder, options_.dlssSignerCheck, dlssNote_, dlssHooks_);
            hooks_ = dlssHooks_.get();
        }
        note = dlssNote_;
        return dlss_.get();
    }
    if (!fsrMade_) {
        fsrMade_ = true;
        fsr_ = makeFsr(*this, upscaleSeam_, fsrNote_);
    }
    note = fsrNote_;
    return dynamic_cast<TemporalUpscaler*>(fsr_.get());
}

void DeviceImpl::beforePresent(IDXGISwapChain* chain, std::uint32_t syncInterval, std::uint32_t flags) {
    if (hooks_ != nullptr) hooks_->beforePresent(chain, syncInterval, flags);
}

void DeviceImpl::afterPresent(std::uint32_t flags) {
    if (hooks_ != nullptr) hooks_->afterPresent(flags);
}

std::unique_ptr<Device> makeDevice(const DeviceOptions& options) { return std::make_unique<DeviceImpl>(options); }

} // namespace varnel::rhi::d3d12
