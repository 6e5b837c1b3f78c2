// The result check of every native call, the device-lost report with the
// device-removed data, the debug layer's sink and the scope timer.
#include "rhi/d3d12/d3d12_internal.hpp"

#include "rhi/error.hpp"

#include <chrono>
#include <cstring>

#include <dxguids.h>

namespace varnel::rhi::d3d12 {

namespace {

struct ReportState {
    std::mutex mutex;
    ID3D12Device* watched = nullptr;
    ID3D12Device* reportedFor = nullptr;
    std::shared_ptr<const std::string> report;
    bool crashReport = false;
};

ReportState& reportState() {
    static ReportState state;
    return state;
}

} // namespace

void enableDred(bool crashReport) {
    ReportState& s = reportState();
    {
        std::lock_guard lock(s.mutex);
        s.crashReport = crashReport;
    }
    ComPtr<ID3D12DeviceRemovedExtendedDataSettings> settings;
    if (FAILED(D3D12GetDebugInterface(IID_PPV_ARGS(&settings)))) return;
    settings->SetAutoBreadcrumbsEnablement(crashReport ? D3D12_DRED_ENABLEMENT_FORCED_ON
                                                       : D3D12_DRED_ENABLEMENT_FORCED_OFF);
    settings->SetPageFaultEnablement(D3D12_DRED_ENABLEMENT_FORCED_ON);
}

void watchDevice(ID3D12Device* device) {
    ReportState& s = reportState();
    std::lock_guard lock(s.mutex);
    s.watched = device;
    s.report.reset();
    s.reportedFor = nullptr;
}

void forgetDevice(ID3D12Device* device) {
    ReportState& s = reportState();
    std::lock_guard lock(s.mutex);
    if (s.watched == device) s.watched = nullptr;
    if (s.reportedFor == device) s.reportedFor = nullptr;
}

std::shared_ptr<const std::string> deviceLostReport(HRESULT code) {
    ReportState& s = reportState();
    std::lock_guard lock(s.mutex);
    if (s.report != nullptr && (s.watched == nullptr || s.reportedFor == s.watched)) return s.report;
    LostDeviceFacts facts;
    facts.code = code;
    facts.crashReport = s.crashReport;
    if (s.watched != nullptr) {
        const HRESULT reason = s.watched->GetDeviceRemovedReason();
        if (FAILED(reason)) facts.reason = reason;
        facts.watched = true;
        ComPtr<ID3D12DeviceRemovedExtendedData> dred;
        if (SUCCEEDED(s.watched->QueryInterface(IID_PPV_ARGS(&dred)))) {
            facts.extendedData = true;
            D3D12_DRED_AUTO_BREADCRUMBS_OUTPUT crumbs{};
            readBreadcrumbs(
                SUCCEEDED(dred->GetAutoBreadcrumbsOutput(&crumbs)) ? crumbs.pHeadAutoBreadcrumbNode : nullptr, facts);
            D3D12_DRED_PAGE_FAULT_OUTPUT fault{};
            readPageFault(SUCCEEDED(dred->GetPageFaultAllocationOutput(&fault)) ? &fault : nullptr, facts);
        }
        s.reportedFor = s.watched;
    }
    s.report = std::make_shared<const std::string>(deviceLostReportText(facts));
    return s.report;
}

void checkHr(HRESULT hr, const char* call, const char* file, int line) {
    if (SUCCEEDED(hr)) return;
    if (isDeviceLostCode(hr)) raiseRhiError(hr, call, file, line, true, deviceLostReport(hr));
    raiseRhiError(hr, call, file, line, false, nullptr);
}

void raiseDeviceLost(HRESULT hr, const char* call, const char* file, int line) {
    raiseRhiError(hr, call, file, line, true, deviceLostReport(hr));
}

// The debug sink.

namespace {
constexpr UINT64 kMessageLimit = 100000;
} // namespace

NativeDebugSink::NativeDebugSink(ID3D12Device* device, bool debugLayer, bool reportOnly) : sink_(reportOnly) {
    if (!debugLayer || FAILED(device->QueryInterface(IID_PPV_ARGS(&queue_)))) {
        queue_.Reset();
        return;
    }
    D3D12_MESSAGE_SEVERITY denied[] = {D3D12_MESSAGE_SEVERITY_INFO, D3D12_MESSAGE_SEVERITY_MESSAGE};
    D3D12_INFO_QUEUE_FILTER filter{};
    filter.DenyList.NumSeverities = 2;
    filter.DenyList.pSeverityList = denied;
    VARNEL_D3D_CHECK(queue_->PushStorageFilter(&filter));
    VARNEL_D3D_CHECK(queue_->SetMessageCountLimit(kMessageLimit));
}

void NativeDebugSink::collect() {
    if (queue_ == nullptr) return;
    const UINT64 stored = queue_->GetNumStoredMessages();
    std::vector<std::uint8_t> bytes;
    for (; read_ < stored; ++read_) {
        SIZE_T size = 0;
        DebugMessage m;
        bool readable = SUCCEEDED(queue_->GetMessage(read_, nullptr, &size)) && size >= 32;
        if (readable) {
            bytes.assign(size, 0);
            auto* message = reinterpret_cast<D3D12_MESSAGE*>(bytes.data());
            readable = SUCCEEDED(queue_->GetMessage(read_, message, &size));
            if (readable) {
                const bool error = message->Severity == D3D12_MESSAGE_SEVERITY_CORRUPTION ||
                                   message->Severity == D3D12_MESSAGE_SEVERITY_ERROR;
                const char* word = message->Severity == D3D12_MESSAGE_SEVERITY_CORRUPTION ? "corruption"
                                   : error                                                ? "error"
                                                                                          : "warning";
                m.isError = error;
                m.id = message->ID;
                m.text = std::string(word) + " " + std::to_string(static_cast<int>(message->ID)) + ": " +
                         std::string(message->pDescription != nullptr ? message->pDescription : "");
            }
        }
        if (!readable) {
            m.isError = true;
            m.id = 0;
            m.text = "the debug layer's message could not be read";
        }
        sink_.add(std::move(m));
    }
    const UINT64 discarded = queue_->GetNumMessagesDiscardedByMessageCountLimit();
    if (discarded > discardedNoted_) {
        sink_.add({true, 0, "the debug layer's message limit was reached and messages were discarded"});
        discardedNoted_ = discarded;
    }
}

void NativeDebugSink::throwOnErrors() {
    collect();
    sink_.throwOnErrors();
}

std::vector<DebugMessage> NativeDebugSink::take() {
    collect();
    return sink_.take();
}

// The scope timer.

QuerySet* ScopeTimer::acquireSet() {
    std::lock_guard lock(mutex_);
    if (!free_.empty()) {
        QuerySet* set = free_.back();
        free_.pop_back();
        return set;
    }
    auto set = std::make_unique<QuerySet>();
    D3D12_QUERY_HEAP_DESC qh{};
    qh.Type = D3D12_QUERY_HEAP_TYPE_TIMESTAMP;
    qh.Count = kMaxScopesPerList * 2;
    VARNEL_D3D_CHECK(device_->CreateQueryHeap(&qh, IID_PPV_ARGS(&set->heap)));
    D3D12_HEAP_PROPERTIES hp{};
    hp.Type = D3D12_HEAP_TYPE_READBACK;
    const D3D12_RESOURCE_DESC rd = bufferResourceDesc({kMaxScopesPerList * 2 * 8, MemoryKind::Readback, 0, 0, nullptr});
    VARNEL_D3D_CHECK(device_->CreateCommittedResource(&hp, D3D12_HEAP_FLAG_NONE, &rd, D3D12_RESOURCE_STATE_COPY_DEST,
                                                      nullptr, IID_PPV_ARGS(&set->readback)));
    sets_.push_back(std::move(set));
    return sets_.back().get();
}

void ScopeTimer::releaseSet(QuerySet* set) {
    std::lock_guard lock(mutex_);
    free_.push_back(set);
}

void ScopeTimer::submitted(QuerySet* set, const ScopeStack& scopes, std::uint64_t value) {
    Pending p{set, {}, scopes.count(), value};
    for (std::uint32_t i = 0; i < scopes.count(); ++i) p.names[i] = scopes.name(i);
    std::lock_guard lock(mutex_);
    pending_.push_back(p);
}

void ScopeTimer::collect(std::uint64_t completed, std::vector<ScopeTime>& out) {
    std::lock_guard lock(mutex_);
    bool calibrated = false, tried = false;
    std::uint64_t gpuCalibration = 0, cpuCalibration = 0;
    while (!pending_.empty() && pending_.front().value <= completed) {
        Pending& list = pending_.front();
        if (!tried) {
            tried = true;
            LARGE_INTEGER qpf{};
            UINT64 gpu = 0, cpu = 0;
            if (queue_ != nullptr && QueryPerformanceFrequency(&qpf) && qpf.QuadPart > 0 && frequency_ != 0 &&
                SUCCEEDED(queue_->GetClockCalibration(&gpu, &cpu))) {
                gpuCalibration = ticksToNanoseconds(gpu, frequency_);
                cpuCalibration = ticksToNanoseconds(cpu, static_cast<std::uint64_t>(qpf.QuadPart));
                calibrated = true;
            }
        }
        std::uint64_t stamps[kMaxScopesPerList * 2]{};
        const D3D12_RANGE range{0, static_cast<SIZE_T>(list.count) * 16};
        void* mapped = nullptr;
        VARNEL_D3D_CHECK(list.set->readback->Map(0, &range, &mapped));
        std::memcpy(stamps, mapped, static_cast<std::size_t>(list.count) * 16);
        const D3D12_RANGE written{0, 0};
        list.set->readback->Unmap(0, &written);
        for (std::uint32_t i = 0; i < list.count; ++i) {
            ScopeTime t;
            if (!scopeTime(list.names[i], list.value, stamps[2 * i], stamps[2 * i + 1], frequency_, t)) continue;
            if (calibrated) {
                const std::int64_t cpuEnd =
                    static_cast<std::int64_t>(cpuCalibration) +
                    (static_cast<std::int64_t>(t.endNanoseconds) - static_cast<std::int64_t>(gpuCalibration));
                t.cpuEndNanoseconds = cpuEnd < 0 ? 0 : static_cast<std::uint64_t>(cpuEnd);
            }
            out.push_back(t);
        }
        free_.push_back(list.set);
        pending_.pop_front();
    }
}

} // namespace varnel::rhi::d3d12
