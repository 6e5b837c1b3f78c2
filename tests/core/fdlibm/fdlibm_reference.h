// The reference routines, under the names the test-only library gives them.
#pragma once

#include <cstdint>

extern "C" {
// These names must match the renames in the fdlibm.h beside this header. Under C linkage the
// linker compares names alone, so a parameter type that differs from the definition would still
// link.
float varnel_fdlibm_sinf(float x);
float varnel_fdlibm_cosf(float x);
float varnel_fdlibm_floorf(float x);
float varnel_fdlibm_scalbnf(float x, int n);
float varnel_fdlibm_atanf(float x);
float varnel_fdlibm_kernel_sinf(float x, float y, int iy);
float varnel_fdlibm_kernel_cosf(float x, float y);
int varnel_fdlibm_kernel_rem_pio2f(float* x, float* y, int e0, int nx, int prec, const std::int32_t* ipio2);
std::int32_t varnel_fdlibm_rem_pio2f(float x, float* y);
float varnel_fdlibm_atan2f(float y, float x);
float varnel_fdlibm_sqrtf(float x);
}
