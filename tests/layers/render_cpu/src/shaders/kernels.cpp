#include "render/pass/pass.hpp"
#include "rhi/cpu/kernels.hpp"
