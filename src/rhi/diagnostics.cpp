/*
 * Writes the lost-device report, holds debug messages until they are thrown or taken, converts GPU
 * ticks to time and checks adapter and swap-chain arguments. The report is built line by line from
 * facts gathered beforehand, with small helpers that turn raw values into names. The checks throw
 * through refuse or refuseWith, so a normal return means the arguments passed. Only DebugSink
 * keeps state between calls; the other functions work from their arguments.
 */
#include "rhi/diagnostics.hpp"

#include "rhi/device.hpp"
#include "rhi/error.hpp"

#include <cctype>
#include <cstdarg>
#include <cstdio>

namespace varnel::rhi {

const char* lostCodeName(std::int32_t code) {
    // These codes have the top bit set and are negative as int32_t, so the unsigned case labels
    // need the cast.
    switch (static_cast<std::uint32_t>(code)) {
        case 0x887A0005u:
            return "DXGI_ERROR_DEVICE_REMOVED";
        case 0x887A0006u:
            return "DXGI_ERROR_DEVICE_HUNG (the GPU stopped answering: a timeout)";
        case 0x887A0007u:
            return "DXGI_ERROR_DEVICE_RESET";
        case 0x887A0020u:
            return "DXGI_ERROR_DRIVER_INTERNAL_ERROR (the driver failed)";
        case 0x887A0001u:
            return "DXGI_ERROR_INVALID_CALL (an invalid call made the device be removed)";
        case 0x8007000Eu:
            return "E_OUTOFMEMORY (the memory ran out)";
        default:
            return "an unknown reason";
    }
}

// Narrower than lostCodeName, which also names codes such as E_OUTOFMEMORY that do not count as a
// loss here.
bool isDeviceLostCode(std::int32_t code) {
    return code == kDeviceRemoved || code == kDeviceHung || code == kDeviceReset;
}

namespace {

void line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void line(std::string& out, const char* format, ...) {
    char text[400];
    va_list args;
    va_start(args, format);
    // A longer text is cut at 398 characters; the newline is added afterwards, so a cut line still
    // ends properly.
    std::vsnprintf(text, sizeof text - 1, format, args);
    va_end(args);
    out += text;
    out += '\n';
}

// The operation's value is the index, so the order of the names matters: 3 gives "DrawInstanced",
// 6 "Dispatch". A value without a name gives null, and the report then prints the position alone.
const char* operationName(std::uint32_t op) {
    static const char* const names[] = {"SetMarker",
                                        "BeginEvent",
                                        "EndEvent",
                                        "DrawInstanced",
                                        "DrawIndexedInstanced",
                                        "ExecuteIndirect",
                                        "Dispatch",
                                        "CopyBufferRegion",
                                        "CopyTextureRegion",
                                        "CopyResource",
                                        "CopyTiles",
                                        "ResolveSubresource",
                                        "ClearRenderTargetView",
                                        "ClearUnorderedAccessView",
                                        "ClearDepthStencilView",
                                        "ResourceBarrier",
                                        "ExecuteBundle",
                                        "Present",
                                        "ResolveQueryData"};
    if (op < sizeof names / sizeof names[0]) return names[op];
    switch (op) {
        case 31:
            return "BuildRaytracingAccelerationStructure";
        case 32:
            return "EmitRaytracingAccelerationStructurePostbuildInfo";
        case 33:
            return "CopyRaytracingAccelerationStructure";
        case 34:
            return "DispatchRays";
        default:
            return nullptr;
    }
}

const char* allocationName(std::uint32_t type) {
    switch (type) {
        case 19:
            return "command queue";
        case 20:
            return "command allocator";
        case 21:
            return "pipeline state";
        case 22:
            return "command list";
        case 23:
            return "fence";
        case 24:
            return "descriptor heap";
        case 25:
            return "heap";
        case 34:
            return "resource";
        default:
            return "object";
    }
}

// The pointer may belong to `name`, so it is good only while that string lives unchanged.
const char* orUnnamed(const std::string& name) { return name.empty() ? "(unnamed)" : name.c_str(); }

} // namespace

std::string deviceLostReportText(const LostDeviceFacts& facts) {
    std::string out;
    // The device's own reason leads the report. Without one the call's code stands in, and the
    // test below then adds no second line.
    const std::int32_t reason = facts.reason != 0 ? facts.reason : facts.code;
    line(out, "the device was lost: %s (0x%08lX)", lostCodeName(reason),
         static_cast<unsigned long>(static_cast<std::uint32_t>(reason)));
    if (facts.code != reason)
        line(out, "the failing call returned %s (0x%08lX)", lostCodeName(facts.code),
             static_cast<unsigned long>(static_cast<std::uint32_t>(facts.code)));
    if (!facts.watched) return out;
    if (!facts.extendedData) {
        line(out, "DRED: not available on this system");
        return out;
    }
    if (!facts.breadcrumbsRead || facts.nodes.empty()) {
        if (facts.crashReport)
            line(out, "DRED breadcrumbs: no command list was recorded");
        else
            line(out, "DRED breadcrumbs: off (start with --gpu-crash-report to record the command lists' last "
                      "operations)");
    } else {
        int lines = 0;
        for (const BreadcrumbNode& node : facts.nodes) {
            // A list whose last equals its count ran to its end and is skipped: 7 of 7 prints
            // nothing, 3 of 7 is reported as stopped at operation 3.
            if (node.last >= node.count) continue;
            // The history can be shorter than the count, so the index is checked against its real
            // size.
            const char* op = node.last < node.history.size() ? operationName(node.history[node.last]) : nullptr;
            if (op != nullptr)
                line(out, "DRED breadcrumbs: command list %s stopped at operation %u of %u (%s)", orUnnamed(node.name),
                     node.last, node.count, op);
            else
                line(out, "DRED breadcrumbs: command list %s stopped at operation %u of %u", orUnnamed(node.name),
                     node.last, node.count);
            // At most eight unfinished lists are printed. The counter stays 0 only when every node
            // was skipped, which the line after the loop relies on.
            if (++lines == 8) break;
        }
        if (lines == 0) line(out, "DRED breadcrumbs: every recorded command list had finished");
    }
    // Does not depend on the breadcrumbs: a fault is reported even when none were read. Address 0
    // means no fault to report, and each list is cut to four entries.
    if (facts.faultAddress != 0) {
        line(out, "DRED page fault at GPU address 0x%llX", static_cast<unsigned long long>(facts.faultAddress));
        for (std::size_t i = 0; i < facts.liveAtFault.size() && i < 4; ++i)
            line(out, "  live at that address: %s %s", allocationName(facts.liveAtFault[i].type),
                 orUnnamed(facts.liveAtFault[i].name));
        for (std::size_t i = 0; i < facts.freedAtFault.size() && i < 4; ++i)
            line(out, "  freed recently at that address: %s %s", allocationName(facts.freedAtFault[i].type),
                 orUnnamed(facts.freedAtFault[i].name));
    }
    return out;
}

bool DebugSink::hasErrors() const {
    for (const auto& m : messages_)
        if (m.isError) return true;
    return false;
}

void DebugSink::throwOnErrors() {
    // Past this return at least one error exists, so `first` is sure to be filled. A sink that
    // only reports keeps its messages for take().
    if (reportOnly_ || !hasErrors()) return;
    long long errors = 0;
    std::string first;
    std::vector<DebugMessage> kept;
    for (auto& m : messages_) {
        if (!m.isError) {
            kept.push_back(std::move(m));
            continue;
        }
        if (errors++ == 0) first = m.text;
    }
    // Must come before refuseWith, which does not return: otherwise the same errors would be
    // thrown again by the next call. From a warning and two errors, the throw counts 2 and the
    // warning stays.
    messages_ = std::move(kept);
    refuseWith(kAbort, VARNEL_RHI_HERE, "the debug layer: %lld error(s), the first is %.300s", errors, first.c_str());
}

std::vector<DebugMessage> DebugSink::take() {
    std::vector<DebugMessage> out;
    // The swap hands the messages over without copying and leaves the sink empty, so a message is
    // taken once.
    out.swap(messages_);
    return out;
}

std::uint64_t ticksToNanoseconds(std::uint64_t ticks, std::uint64_t frequency) {
    if (frequency == 0) return 0;
    // Whole seconds and the remainder are scaled apart, because ticks * 1000000000 would overflow
    // from about 18 billion ticks. For 25 ticks at frequency 10, the remainder 5 gives 500000000
    // and the 2 seconds 2000000000, together 2500000000.
    return (ticks % frequency) * 1000000000ull / frequency + (ticks / frequency) * 1000000000ull;
}

bool scopeTime(const char* name, std::uint64_t fence, std::uint64_t begin, std::uint64_t end, std::uint64_t frequency,
               ScopeTime& out, const ClockCalibration* calibration) {
    if (frequency == 0) return false;
    out.name = name;
    out.fenceValue = fence;
    out.beginNanoseconds = ticksToNanoseconds(begin, frequency);
    out.endNanoseconds = ticksToNanoseconds(end, frequency);
    // Subtracts in ticks and converts once, so rounding can make this differ by a nanosecond from
    // the two converted times' difference. An end before the begin gives 0 instead of wrapping
    // round.
    out.durationNanoseconds = end > begin ? ticksToNanoseconds(end - begin, frequency) : 0;
    out.cpuEndNanoseconds = 0;
    if (calibration != nullptr) {
        const std::uint64_t gpu = calibration->gpuNanoseconds;
        const std::uint64_t cpu = calibration->cpuNanoseconds;
        // The values are unsigned, so the distance is taken in the direction that is not negative.
        // With gpu 1000 and cpu 5000, an end at 1200 becomes 5200 and one at 700 becomes 4700;
        // with cpu 200 the latter stays 0.
        if (out.endNanoseconds >= gpu) {
            out.cpuEndNanoseconds = cpu + (out.endNanoseconds - gpu);
        } else if (gpu - out.endNanoseconds <= cpu) {
            out.cpuEndNanoseconds = cpu - (gpu - out.endNanoseconds);
        }
    }
    return true;
}

std::size_t chooseAdapter(const std::string& option, const std::vector<std::string>& names) {
    // An empty option counts as text, and since it is found in any name it picks the first
    // adapter.
    bool digits = !option.empty();
    for (const char c : option) digits = digits && c >= '0' && c <= '9';
    if (digits) {
        std::uint64_t value = 0;
        bool fits = true;
        for (const char c : option) {
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            // Tested after each digit, so value stays far below the 64-bit limit however long the
            // option is.
            if (value > 0xFFFFFFFFull) {
                fits = false;
                break;
            }
        }
        // A number out of range is not tried as a name: "7" with two adapters is refused even if a
        // name contains a 7.
        if (fits && value < names.size()) return static_cast<std::size_t>(value);
    } else {
        std::string wanted = option;
        // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
        // char.
        for (auto& c : wanted) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string name = names[i];
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The first match in list order wins when several names contain the text.
            if (name.find(wanted) != std::string::npos) return i;
        }
    }
    refuse(VARNEL_RHI_HERE, "adapter '%s': no hardware adapter matches", option.c_str());
}

void checkSwapchainCounts(const SwapchainDesc& desc) {
    if (desc.bufferCount < 2 || desc.bufferCount > 4)
        refuse(VARNEL_RHI_HERE, "Swapchain::create: bufferCount is 2 to 4");
    // Relies on the bufferCount check above: with 3 buffers, maxLatency may be 1 to 3.
    if (desc.maxLatency < 1 || desc.maxLatency > desc.bufferCount)
        refuse(VARNEL_RHI_HERE, "Swapchain::create: maxLatency is 1 to bufferCount");
}

void checkPresent(PresentMode mode, bool tearingAvailable, bool backBufferPresentable) {
    if (mode == PresentMode::Tearing && !tearingAvailable)
        refuse(VARNEL_RHI_HERE, "Swapchain::present: Tearing needs tearingAvailable()");
    // Applies in every mode, not just to Tearing.
    if (!backBufferPresentable)
        refuse(VARNEL_RHI_HERE,
               "Swapchain::present: the back buffer is not in the present state (use(UsePresent) is its last use)");
}

void checkResize(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) refuse(VARNEL_RHI_HERE, "Swapchain::resize: the size is 0");
}

} // namespace varnel::rhi

namespace varnel::render {
// The signal is made first, and its fence value is the one waited for.
double waitDeviceIdle(rhi::Device& device) { return device.waitIdle(device.signal()); }
} // namespace varnel::render
