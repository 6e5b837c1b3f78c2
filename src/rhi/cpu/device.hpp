#pragma once
// The CPU reference device: the render interface run on the processor, with
// fixed raster rules, so the same commands give the same picture bits for any
// thread count and compiler. Validation is always on.

#include "rhi/device.hpp"

#include <memory>

namespace varnel::rhi::cpu {

inline constexpr unsigned kMaxDeviceThreads = 16;
inline constexpr const char* kAdapterName = "Varnel CPU reference device";

// A device running lists on `threads` workers (1 to 16; the calling thread
// is one of them).
std::unique_ptr<Device> makeDevice(const DeviceOptions& options, unsigned threads);
// An offscreen swap chain of 2 to 4 RGBA8 buffers; present hands each
// picture to the description's sink.
std::unique_ptr<Swapchain> makeSwapchain(Device& device, const SwapchainDesc& desc);
// True when `device` is a CPU reference device.
bool isCpuDevice(const Device& device);

} // namespace varnel::rhi::cpu
