#pragma once
// The CPU reference device's kernels of every pass, registered by the names
// the passes give their shaders (rhi::shaderByName). Whoever makes a CPU
// device for the passes registers them first; a second call does nothing.

namespace varnel::shaders {

void registerCpuKernels();

} // namespace varnel::shaders
