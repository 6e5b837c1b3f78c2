#include "support/cpu_device.hpp"

#include "rhi/cpu/device.hpp"
#include "shaders/cpu_kernels.hpp"

namespace varnel::test {

std::unique_ptr<rhi::Device> cpuDevice(const rhi::DeviceOptions& options, unsigned threads) {
    shaders::registerCpuKernels();
    return rhi::cpu::makeDevice(options, threads);
}

} // namespace varnel::test
