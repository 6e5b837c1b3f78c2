#pragma once
// A CPU reference device for tests that draw the passes: the passes' kernels
// registered first (once a process), as the program does before it makes a
// device.

#include "rhi/device.hpp"

#include <memory>

namespace varnel::test {

std::unique_ptr<rhi::Device> cpuDevice(const rhi::DeviceOptions& options = {}, unsigned threads = 1);

} // namespace varnel::test
