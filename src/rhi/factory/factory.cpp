// The factories of the build's back end. On Linux that is the CPU reference
// device; Direct3D 12 and Metal are refused. The Windows build's factories
// are in windows/.
#ifndef _WIN32

#include "rhi/cpu/device.hpp"
#include "rhi/device.hpp"
#include "rhi/diagnostics.hpp"
#include "rhi/error.hpp"

#include <cstdlib>
#include <thread>

namespace varnel::rhi {

namespace {

static_assert(kMostDeviceThreads == cpu::kMaxDeviceThreads);

// VARNEL_DEVICE_THREADS (1 to 16) when set, else the processor count (at
// most 16).
unsigned deviceThreads() {
    const char* text = std::getenv("VARNEL_DEVICE_THREADS");
    const DeviceThreadsAsked asked = deviceThreadsAsked(text);
    if (!asked.valid)
        refuse(VARNEL_RHI_HERE, "Device::create: VARNEL_DEVICE_THREADS is '%s'; it is a count of 1 to 16", text);
    if (asked.count != 0) return asked.count;
    const unsigned processors = std::thread::hardware_concurrency();
    if (processors == 0) return 1;
    return processors < cpu::kMaxDeviceThreads ? processors : cpu::kMaxDeviceThreads;
}

} // namespace

Backend builtInBackend() { return Backend::Cpu; }

std::unique_ptr<Device> Device::create(Backend backend, const DeviceOptions& options) {
    if (backend != builtInBackend())
        refuseWith(kUnsupported, VARNEL_RHI_HERE, "Device::create: the %s backend is not built into this program",
                   backendName(backend));
    if (!options.adapter.empty()) chooseAdapter(options.adapter, listAdapters());
    return cpu::makeDevice(options, deviceThreads());
}

std::unique_ptr<Swapchain> Swapchain::create(Device& device, const SwapchainDesc& desc) {
    if (device.backend() != builtInBackend())
        refuseWith(kUnsupported, VARNEL_RHI_HERE,
                   "Swapchain::create: the device's backend has no swap chain built into this program");
    return cpu::makeSwapchain(device, desc);
}

std::vector<std::string> listAdapters() { return {cpu::kAdapterName}; }

} // namespace varnel::rhi
#endif
