#include "rhi/cpu/kernels.hpp"
#include "render/pass/pass.hpp"
