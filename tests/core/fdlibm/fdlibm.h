/* The fdlibm.h that the reference's sources see. The platform's math.h comes
   first under its own names; then the reference's public names are renamed,
   so that nothing built here stands in for the platform's library; then
   newlib's fdlibm.h, and the one bound that newlib moved: fdlibm's scalbnf
   underflows at k <= -25, that is k < -24 (newlib has k < -22). */
#include <math.h>

#define sinf varnel_fdlibm_sinf
#define cosf varnel_fdlibm_cosf
#define floorf varnel_fdlibm_floorf
#define scalbnf varnel_fdlibm_scalbnf
#define atanf varnel_fdlibm_atanf
#define __kernel_sinf varnel_fdlibm_kernel_sinf
#define __kernel_cosf varnel_fdlibm_kernel_cosf
#define __kernel_rem_pio2f varnel_fdlibm_kernel_rem_pio2f
#define __ieee754_rem_pio2f varnel_fdlibm_rem_pio2f
#define __ieee754_atan2f varnel_fdlibm_atan2f
#define __ieee754_sqrtf varnel_fdlibm_sqrtf

float sinf(float);
float cosf(float);
float floorf(float);
float scalbnf(float, int);
float atanf(float);

#include_next <fdlibm.h>

#undef FLT_SMALLEST_EXP
#define FLT_SMALLEST_EXP -24
