#include "rhi/cpu/kernels.hpp"
