// The factories of the Windows build: Direct3D 12 is its back end.
#include "rhi/d3d12/d3d12_internal.hpp"
#include "rhi/error.hpp"

namespace varnel::rhi {

Backend builtInBackend() { return Backend::D3D12; }

std::unique_ptr<Device> Device::create(Backend backend, const DeviceOptions& options) {
    // Tested before the device is made, so asking for Metal or the CPU reference is refused with
    // kUnsupported instead of yielding a Direct3D 12 device.
    if (backend != Backend::D3D12)
        refuseWith(kUnsupported, VARNEL_RHI_HERE, "Device::create: the %s backend is not built into this program",
                   backendName(backend));
    return d3d12::makeDevice(options);
}

std::unique_ptr<Swapchain> Swapchain::create(Device& device, const SwapchainDesc& desc) {
    // A Device reference can stand for another back end's device, so its own answer is tested
    // before makeSwapchain receives it.
    if (device.backend() != Backend::D3D12)
        refuseWith(kUnsupported, VARNEL_RHI_HERE,
                   "Swapchain::create: the device's backend has no swap chain built into this program");
    return d3d12::makeSwapchain(device, desc);
}

std::vector<std::string> listAdapters() { return d3d12::enumerateAdapterNames(); }

} // namespace varnel::rhi
