/* newlib's fdlibm.h asks its machine header for the byte order. */
#pragma once
#define __IEEE_LITTLE_ENDIAN 1
