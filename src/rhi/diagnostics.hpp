#pragma once
// Device diagnostics over plain records: the device-lost report, the debug
// sink, timing scopes' clock conversion, adapter matching and the swap
// chain's description checks.

#include "rhi/types.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varnel::rhi {

// The name of a result code in the device-lost report.
const char* lostCodeName(std::int32_t code);
bool isDeviceLostCode(std::int32_t code);

struct BreadcrumbNode {
    std::string name; // empty: "(unnamed)"
    std::uint32_t last = 0;
    std::uint32_t count = 0;
    std::vector<std::uint32_t> history; // operation values
};

struct FaultAllocation {
    std::uint32_t type = 0;
    std::string name;
};

// What a device knows when it is lost.
struct LostDeviceFacts {
    std::int32_t code = 0;   // the failing call's code
    std::int32_t reason = 0; // the device's removal reason (0: the code is the reason)
    bool watched = false;    // a device is watched: the extended-data lines follow
    bool extendedData = false;
    bool crashReport = false;
    bool breadcrumbsRead = false;
    std::vector<BreadcrumbNode> nodes;
    std::uint64_t faultAddress = 0;
    std::vector<FaultAllocation> liveAtFault, freedAtFault;
};

std::string deviceLostReportText(const LostDeviceFacts& facts);

// The device's messages. Errors are thrown by throwOnErrors unless the sink
// only reports.
class DebugSink {
public:
    explicit DebugSink(bool reportOnly) : reportOnly_(reportOnly) {}
    void add(DebugMessage message) { messages_.push_back(std::move(message)); }
    bool hasErrors() const;
    // E_ABORT "the debug layer: %lld error(s), the first is %.300s"; the
    // thrown errors leave the list, the warnings stay.
    void throwOnErrors();
    std::vector<DebugMessage> take();

private:
    bool reportOnly_;
    std::vector<DebugMessage> messages_;
};

// Ticks at `frequency` to nanoseconds, exact and without overflow.
std::uint64_t ticksToNanoseconds(std::uint64_t ticks, std::uint64_t frequency);

// One moment read on both clocks: the GPU's timestamps and the CPU's
// counter, each in nanoseconds.
struct ClockCalibration {
    std::uint64_t gpuNanoseconds = 0;
    std::uint64_t cpuNanoseconds = 0;
};

// The record of one timed scope's two timestamps, converted. Frequency 0
// gives no record (false). With a calibration the scope's end is also put on
// the CPU's clock (0 when that falls before the clock's start); without one
// `cpuEndNanoseconds` is 0.
bool scopeTime(const char* name, std::uint64_t fence, std::uint64_t begin, std::uint64_t end, std::uint64_t frequency,
               ScopeTime& out, const ClockCalibration* calibration = nullptr);

// The adapter an option names: a decimal number is a position (a number past
// 32 bits matches nothing), other text a part of a name regardless of ASCII
// case. Refused: "adapter '%s': no hardware adapter matches".
std::size_t chooseAdapter(const std::string& option, const std::vector<std::string>& names);

// Swap-chain checks shared by the back ends.
void checkSwapchainCounts(const SwapchainDesc& desc);
void checkPresent(PresentMode mode, bool tearingAvailable, bool backBufferPresentable);
void checkResize(std::uint32_t width, std::uint32_t height);

} // namespace varnel::rhi
