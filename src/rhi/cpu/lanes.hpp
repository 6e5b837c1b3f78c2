#pragma once
// Whole-batch lane work of the raster and the samplers: kPixelBatch lanes at
// once, in SSE2 where the processor has it (every x86-64 does), else in plain
// loops. Both give the same bits: each lane's operations are the scalar ones
// (IEEE multiply, add and divide, truncating conversion, the same selects).

#include "rhi/cpu/kernels.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <cpuid.h>
#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>
#endif

#include <atomic>

namespace varnel::rhi::cpu::lanes {

#if defined(__SSE2__)
// Whether the processor converts between floats and halves itself (F16C,
// whose VEX-coded instructions need the system to keep the AVX state): CPUID
// leaf 1's OSXSAVE, AVX and F16C bits, and XCR0's SSE and AVX state bits.
inline bool processorHasF16c() {
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
        const unsigned needed = 1u << 27 | 1u << 28 | 1u << 29;
        if ((c & needed) != needed) return false;
        unsigned low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        return (low & 6u) == 6u;
    }();
    return has;
}

// Whether the processor has AVX2 and the system keeps the AVX state: CPUID
// leaf 1's OSXSAVE and AVX bits, leaf 7's AVX2 bit, and XCR0's SSE and AVX
// state bits.
inline bool processorHasAvx2() {
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
        const unsigned needed = 1u << 27 | 1u << 28;
        if ((c & needed) != needed) return false;
        if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0 || (b & 1u << 5) == 0) return false;
        unsigned low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        return (low & 6u) == 6u;
    }();
    return has;
}
#else
inline bool processorHasF16c() { return false; }
inline bool processorHasAvx2() { return false; }
#endif

// Whether the conversions between floats and halves below take the
// processor's own conversion where it has one: on unless set off (the tests
// compare both). Either way gives the same bits.
inline std::atomic<bool>& processorHalvesSetting() {
    static std::atomic<bool> on{true};
    return on;
}
inline void setProcessorHalves(bool on) { processorHalvesSetting().store(on, std::memory_order_relaxed); }
inline bool processorHalvesOn() {
    return processorHalvesSetting().load(std::memory_order_relaxed) && processorHasF16c();
}

// Whether the work that has an AVX2 form takes it where the processor has
// AVX2: on unless set off (the tests compare both). Either way gives the
// same bits.
inline std::atomic<bool>& processorAvx2Setting() {
    static std::atomic<bool> on{true};
    return on;
}
inline void setProcessorAvx2(bool on) { processorAvx2Setting().store(on, std::memory_order_relaxed); }
inline bool processorAvx2On() { return processorAvx2Setting().load(std::memory_order_relaxed) && processorHasAvx2(); }

#if defined(__SSE2__)
// Bytes n (whole floats 0 to 255) as n / 255 without a division: 1 / 255 is
// 2^-8 (1 + 2^-8 + 2^-16 + ...), and n x 0x1.01p-8 (exact: n x 257 has at
// most 17 bits) plus n x 0x1.010102p-24 rounds once to the quotient's own
// bits for every byte (the lanes tests check all 256). A division is
// several times the cost of a multiply and an add.
[[gnu::always_inline]] inline __m128 byteUnits(__m128 n) {
    return _mm_add_ps(_mm_mul_ps(n, _mm_set1_ps(0x1.01p-8f)), _mm_mul_ps(n, _mm_set1_ps(0x1.010102p-24f)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256 byteUnits8(__m256 n) {
    return _mm256_add_ps(_mm256_mul_ps(n, _mm256_set1_ps(0x1.01p-8f)),
                         _mm256_mul_ps(n, _mm256_set1_ps(0x1.010102p-24f)));
}
#endif

// A float to UNORM8 (NaN 0, clamped, x 255 + 0.5 truncated), as a word.
inline std::uint32_t unorm8Bits(float v) {
    v = v > 0.0f ? v : 0.0f; // NaN to 0 as well
    v = v < 1.0f ? v : 1.0f;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 255.0f + 0.5f));
}

// A screen coordinate in 1/256 pixels: v x 256 (exact in double) rounded to
// an integer in the current rounding mode, as std::nearbyint then a
// conversion. On x86-64 one cvtsd2si: it rounds by the same MXCSR mode as
// nearbyint, an integral double converts exactly either way, and a value
// out of int64's range or NaN gives 0x8000000000000000 as the truncating
// conversion of the plain form does there.
inline std::int64_t snapFixed(float v) {
    const double scaled = static_cast<double>(v) * 256.0;
#if defined(__SSE2__) && defined(__x86_64__)
    return _mm_cvtsd_si64(_mm_set_sd(scaled));
#else
    return static_cast<std::int64_t>(std::nearbyint(scaled));
#endif
}

// Four component planes of a batch to RGBA8 texels (R the lowest byte).
[[gnu::always_inline]] inline void packUnorm8(const float (*colour)[kPixelBatch], std::uint32_t* texels) {
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(255.0f),
                 half = _mm_set1_ps(0.5f);
    const auto component = [&](const float* at) {
        __m128 v = _mm_loadu_ps(at);
        v = _mm_max_ps(v, zero); // v > 0 ? v : 0 (NaN gives 0)
        v = _mm_min_ps(v, one);  // v < 1 ? v : 1
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, scale), half));
    };
    for (std::uint32_t j = 0; j < kPixelBatch; j += 4) {
        const __m128i r = component(colour[0] + j), g = component(colour[1] + j), b = component(colour[2] + j),
                      a = component(colour[3] + j);
        const __m128i word = _mm_or_si128(_mm_or_si128(r, _mm_slli_epi32(g, 8)),
                                          _mm_or_si128(_mm_slli_epi32(b, 16), _mm_slli_epi32(a, 24)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + j), word);
    }
#else
    for (std::uint32_t j = 0; j < kPixelBatch; ++j)
        texels[j] = unorm8Bits(colour[0][j]) | unorm8Bits(colour[1][j]) << 8 | unorm8Bits(colour[2][j]) << 16 |
                    unorm8Bits(colour[3][j]) << 24;
#endif
}

// floor(coordinate x size) as an integer clamped to +-10^9 (NaN gives
// -10^9), then to [0, size): the texel index of point sampling with clamp.
inline std::int32_t clampedTexel(float coordinate, float size, std::int32_t count) {
    float x = coordinate * size;
    x = x > -1.0e9f ? x : -1.0e9f; // NaN too
    x = x < 1.0e9f ? x : 1.0e9f;
    auto i = static_cast<std::int32_t>(x);
    i = static_cast<float>(i) > x ? i - 1 : i;
    i = i > 0 ? i : 0;
    return i < count - 1 ? i : count - 1;
}

// clampedTexel for a batch of coordinates. Clamped to [0, size), a floor
// and a truncation give one index (a negative value gives 0 either way), and
// the clamp can come first, in float (NaN gives 0, as -10^9 does).
inline void clampedTexels(const float* coordinate, float size, std::int32_t count, std::int32_t* out) {
#if defined(__SSE2__)
    const __m128 s = _mm_set1_ps(size), zero = _mm_setzero_ps(),
                 last = _mm_set1_ps(static_cast<float>(count - 1)); // exact: count <= 16384
    for (std::uint32_t i = 0; i < kPixelBatch; i += 4) {
        __m128 x = _mm_mul_ps(_mm_loadu_ps(coordinate + i), s);
        x = _mm_max_ps(x, zero); // x > 0 ? x : 0 (NaN gives 0)
        x = _mm_min_ps(x, last); // x < last ? x : last
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_cvttps_epi32(x));
    }
#else
    for (std::uint32_t i = 0; i < kPixelBatch; ++i) out[i] = clampedTexel(coordinate[i], size, count);
#endif
}

// f(0) to f(3), written out: the four registers of a batch stay in
// registers (a loop over them is kept as one over memory).
template <typename F> [[gnu::always_inline]] inline void quarters(const F& f) {
    f(0);
    f(1);
    f(2);
    f(3);
}

// The pixel centres' x offsets of a batch from `x0`: (bx + j) + 0.5 - x0.
inline void centres(std::int32_t bx, float x0, float* fx) {
#if defined(__SSE2__)
    const __m128 half = _mm_set1_ps(0.5f), origin = _mm_set1_ps(x0);
    const __m128i x = _mm_add_epi32(_mm_set1_epi32(bx), _mm_setr_epi32(0, 1, 2, 3));
    quarters([&](std::int32_t i) {
        const __m128i at = _mm_add_epi32(x, _mm_set1_epi32(4 * i));
        _mm_storeu_ps(fx + 4 * i, _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(at), half), origin));
    });
#else
    for (std::uint32_t j = 0; j < kPixelBatch; ++j)
        fx[j] = static_cast<float>(bx + static_cast<std::int32_t>(j)) + 0.5f - x0;
#endif
}

// A varying across a batch: (a0 + ax x fx) x iq.
inline void plane(float a0, float ax, const float* fx, const float* iq, float* out) {
#if defined(__SSE2__)
    const __m128 base = _mm_set1_ps(a0), step = _mm_set1_ps(ax);
    for (std::uint32_t j = 0; j < kPixelBatch; j += 4)
        _mm_storeu_ps(out + j,
                      _mm_mul_ps(_mm_add_ps(base, _mm_mul_ps(step, _mm_loadu_ps(fx + j))), _mm_loadu_ps(iq + j)));
#else
    for (std::uint32_t j = 0; j < kPixelBatch; ++j) out[j] = (a0 + ax * fx[j]) * iq[j];
#endif
}

// A batch's depths: z0 + zx x fx + zy x fy in that order, clamped to
// [low, high] by z < low ? low : (z > high ? high : z) (NaN stays NaN).
inline void depths(float z0, float zx, float zy, float fy, float low, float high, const float* fx, float* out) {
    const float row = zy * fy;
#if defined(__SSE2__)
    const __m128 base = _mm_set1_ps(z0), step = _mm_set1_ps(zx), down = _mm_set1_ps(row);
    const __m128 lo = _mm_set1_ps(low), hi = _mm_set1_ps(high);
    quarters([&](std::uint32_t i) {
        const __m128 z = _mm_add_ps(_mm_add_ps(base, _mm_mul_ps(step, _mm_loadu_ps(fx + 4 * i))), down);
        const __m128 above = _mm_cmpgt_ps(z, hi), below = _mm_cmplt_ps(z, lo);
        const __m128 capped = _mm_or_ps(_mm_and_ps(above, hi), _mm_andnot_ps(above, z));
        _mm_storeu_ps(out + 4 * i, _mm_or_ps(_mm_and_ps(below, lo), _mm_andnot_ps(below, capped)));
    });
#else
    for (std::uint32_t j = 0; j < kPixelBatch; ++j) {
        const float z = z0 + zx * fx[j] + row;
        out[j] = z < low ? low : (z > high ? high : z);
    }
#endif
}

// A batch's 1 / (1/w): 1 / (q0 + qx x fx + qy x fy), the sums in that order.
inline void reciprocals(float q0, float qx, float qy, float fy, const float* fx, float* out) {
    const float row = qy * fy;
#if defined(__SSE2__)
    const __m128 base = _mm_set1_ps(q0), step = _mm_set1_ps(qx), down = _mm_set1_ps(row), one = _mm_set1_ps(1.0f);
    quarters([&](std::uint32_t i) {
        const __m128 q = _mm_add_ps(_mm_add_ps(base, _mm_mul_ps(step, _mm_loadu_ps(fx + 4 * i))), down);
        _mm_storeu_ps(out + 4 * i, _mm_div_ps(one, q));
    });
#else
    for (std::uint32_t j = 0; j < kPixelBatch; ++j) out[j] = 1.0f / (q0 + qx * fx[j] + row);
#endif
}

// A batch's centre offsets and 1 / (1/w), held (in registers where there
// are lanes) across the batch's varyings.
struct BatchLanes {
#if defined(__SSE2__)
    __m128 fx[4], iq[4];
#else
    const float* fx;
    const float* iq;
#endif
};

[[gnu::always_inline]] inline BatchLanes batchLanes(const float* fx, const float* iq) {
    BatchLanes l;
#if defined(__SSE2__)
    quarters([&](std::uint32_t i) {
        l.fx[i] = _mm_loadu_ps(fx + 4 * i);
        l.iq[i] = _mm_loadu_ps(iq + 4 * i);
    });
#else
    l.fx = fx;
    l.iq = iq;
#endif
    return l;
}

// plane() over held lanes: (a0 + ax x fx) x iq.
[[gnu::always_inline]] inline void plane(float a0, float ax, const BatchLanes& l, float* out) {
#if defined(__SSE2__)
    const __m128 base = _mm_set1_ps(a0), step = _mm_set1_ps(ax);
    quarters([&](std::uint32_t i) {
        _mm_storeu_ps(out + 4 * i, _mm_mul_ps(_mm_add_ps(base, _mm_mul_ps(step, l.fx[i])), l.iq[i]));
    });
#else
    for (std::uint32_t j = 0; j < kPixelBatch; ++j) out[j] = (a0 + ax * l.fx[j]) * l.iq[j];
#endif
}

// planeOnce() over held lanes: (a0 + ax x fx) x iq, one iq for the batch.
[[gnu::always_inline]] inline void planeOnce(float a0, float ax, const BatchLanes& l, float iq, float* out) {
#if defined(__SSE2__)
    const __m128 base = _mm_set1_ps(a0), step = _mm_set1_ps(ax), q = _mm_set1_ps(iq);
    quarters([&](std::uint32_t i) {
        _mm_storeu_ps(out + 4 * i, _mm_mul_ps(_mm_add_ps(base, _mm_mul_ps(step, l.fx[i])), q));
    });
#else
    for (std::uint32_t j = 0; j < kPixelBatch; ++j) out[j] = (a0 + ax * l.fx[j]) * iq;
#endif
}

// A varying with its screen derivatives over held lanes: v = (a0 + ax x
// fx) x iq, ddx = (ax - v x qx) x iq, ddy = (ay - v x qy) x iq.
[[gnu::always_inline]] inline void planeDerivatives(float a0, float ax, float ay, float qx, float qy,
                                                    const BatchLanes& l, float* value, float* dx, float* dy) {
#if defined(__SSE2__)
    const __m128 base = _mm_set1_ps(a0), step = _mm_set1_ps(ax), down = _mm_set1_ps(ay);
    const __m128 across = _mm_set1_ps(qx), along = _mm_set1_ps(qy);
    quarters([&](std::uint32_t i) {
        const __m128 v = _mm_mul_ps(_mm_add_ps(base, _mm_mul_ps(step, l.fx[i])), l.iq[i]);
        _mm_storeu_ps(value + 4 * i, v);
        _mm_storeu_ps(dx + 4 * i, _mm_mul_ps(_mm_sub_ps(step, _mm_mul_ps(v, across)), l.iq[i]));
        _mm_storeu_ps(dy + 4 * i, _mm_mul_ps(_mm_sub_ps(down, _mm_mul_ps(v, along)), l.iq[i]));
    });
#else
    for (std::uint32_t j = 0; j < kPixelBatch; ++j) {
        const float v = (a0 + ax * l.fx[j]) * l.iq[j];
        value[j] = v;
        dx[j] = (ax - v * qx) * l.iq[j];
        dy[j] = (ay - v * qy) * l.iq[j];
    }
#endif
}

inline std::uint32_t loadTexel(const std::uint8_t* at) {
    std::uint32_t texel;
    std::memcpy(&texel, at, 4);
    if constexpr (std::endian::native != std::endian::little)
        texel = (texel >> 24) | ((texel >> 8) & 0xFF00u) | ((texel << 8) & 0xFF0000u) | (texel << 24);
    return texel;
}

// True when the batch's values are all equal (none NaN).
inline bool allEqual(const float* v) {
#if defined(__SSE2__)
    const __m128 first = _mm_set1_ps(v[0]);
    __m128 same = _mm_cmpeq_ps(_mm_loadu_ps(v), first);
    for (std::uint32_t i = 4; i < kPixelBatch; i += 4)
        same = _mm_and_ps(same, _mm_cmpeq_ps(_mm_loadu_ps(v + i), first));
    return _mm_movemask_ps(same) == 0xF;
#else
    bool same = true;
    for (std::uint32_t i = 0; i < kPixelBatch; ++i) same &= v[i] == v[0];
    return same;
#endif
}

// The texels at(0) .. at(kPixelBatch - 1) as component planes, each byte n
// as n / 255 (the bits of kUnormToFloat).
template <typename At> [[gnu::always_inline]] inline void texelsToPlanes(const At& at, float (*out)[kPixelBatch]) {
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(0xFF);
    const __m128 scale = _mm_set1_ps(255.0f);
    const auto planes = [&](__m128i n) { return _mm_div_ps(_mm_cvtepi32_ps(n), scale); };
    for (std::uint32_t i = 0; i < kPixelBatch; i += 4) {
        // Built in registers: a vector load of four word stores would wait.
        const __m128i t = _mm_setr_epi32(
            static_cast<std::int32_t>(loadTexel(at(i))), static_cast<std::int32_t>(loadTexel(at(i + 1))),
            static_cast<std::int32_t>(loadTexel(at(i + 2))), static_cast<std::int32_t>(loadTexel(at(i + 3))));
        _mm_storeu_ps(out[0] + i, planes(_mm_and_si128(t, mask)));
        _mm_storeu_ps(out[1] + i, planes(_mm_and_si128(_mm_srli_epi32(t, 8), mask)));
        _mm_storeu_ps(out[2] + i, planes(_mm_and_si128(_mm_srli_epi32(t, 16), mask)));
        _mm_storeu_ps(out[3] + i, planes(_mm_srli_epi32(t, 24)));
    }
#else
    for (std::uint32_t i = 0; i < kPixelBatch; ++i) {
        const std::uint32_t texel = loadTexel(at(i));
        for (std::uint32_t c = 0; c < 4; ++c) out[c][i] = static_cast<float>((texel >> (8 * c)) & 0xFFu) / 255.0f;
    }
#endif
}

#if defined(__SSE2__)
// Eight halves to floats, exactly (floatFromHalf's bits): the low four and
// the high four. Each half's exponent and mantissa, placed 13 bits up, read
// as a float 2^112 too small: the multiply by 2^112 is exact, for subnormal
// halves too (their floats are subnormal, which SSE keeps). An infinity or
// NaN gets the all-ones exponent over its mantissa.
inline void floatsOfHalves8(__m128i h, __m128& low, __m128& high) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i sign = _mm_and_si128(h, _mm_set1_epi16(static_cast<short>(0x8000)));
    const __m128i em = _mm_and_si128(h, _mm_set1_epi16(0x7FFF));
    const __m128i special = _mm_cmpeq_epi16(_mm_and_si128(h, _mm_set1_epi16(0x7C00)), _mm_set1_epi16(0x7C00));
    const __m128 scale = _mm_castsi128_ps(_mm_set1_epi32(0x77800000)); // 2^112
    const __m128i ones = _mm_set1_epi32(0x7F800000);
    const auto widen = [&](__m128i m, __m128i s, __m128i x) {
        const __m128 f = _mm_mul_ps(_mm_castsi128_ps(_mm_srli_epi32(m, 3)), scale);
        return _mm_castsi128_ps(_mm_or_si128(_mm_or_si128(_mm_castps_si128(f), s), _mm_and_si128(x, ones)));
    };
    low = widen(_mm_unpacklo_epi16(zero, em), _mm_unpacklo_epi16(zero, sign), _mm_unpacklo_epi16(special, special));
    high = widen(_mm_unpackhi_epi16(zero, em), _mm_unpackhi_epi16(zero, sign), _mm_unpackhi_epi16(special, special));
}

// Four RGBA16F texels (two registers of two) to four component planes.
inline void halfTexelsToPlanes(__m128i t01, __m128i t23, __m128& r, __m128& g, __m128& b, __m128& a) {
    // The halves in component order first: r0-3 g0-3, b0-3 a0-3.
    const __m128i even = _mm_unpacklo_epi16(t01, t23), odd = _mm_unpackhi_epi16(t01, t23);
    floatsOfHalves8(_mm_unpacklo_epi16(even, odd), r, g);
    floatsOfHalves8(_mm_unpackhi_epi16(even, odd), b, a);
}

// Four RG16F texels to the red and green planes.
inline void halfPairsToPlanes(__m128i t, __m128& r, __m128& g) {
    // r0 g0 r1 g1 r2 g2 r3 g3 to r0-3 g0-3.
    const __m128i pairs = _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
    floatsOfHalves8(_mm_shuffle_epi32(pairs, _MM_SHUFFLE(3, 1, 2, 0)), r, g);
}

// Floats to halves rounding toward zero (halfFromFloat's bits), in the low
// 16 bits of each lane. Past the largest half: 0x7BFF; NaN: quiet, the top
// of its mantissa kept; below the smallest normal half: |v| x 2^24 truncated,
// which is the shifted mantissa exactly (the multiply is exact).
inline __m128i halvesOfFloats(__m128 v) {
    const auto select = [](__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    const __m128i b = _mm_castps_si128(v);
    const __m128i sign = _mm_and_si128(_mm_srli_epi32(b, 16), _mm_set1_epi32(0x8000));
    const __m128i magnitude = _mm_and_si128(b, _mm_set1_epi32(0x7FFFFFFF));
    const __m128i top = _mm_srli_epi32(magnitude, 13);
    // The common case first: every lane a zero or a float whose half is
    // normal (magnitude 2^-14 up to 0x477FFFFF, whose half is 0x7BFF), the
    // exponent rebased under the mantissa's top, zeros kept.
    const __m128i offset = _mm_sub_epi32(magnitude, _mm_set1_epi32(0x38800000));
    const __m128i zero = _mm_cmpeq_epi32(magnitude, _mm_setzero_si128());
    const __m128i normal =
        _mm_and_si128(_mm_cmpgt_epi32(offset, _mm_set1_epi32(-1)), _mm_cmplt_epi32(offset, _mm_set1_epi32(0x0F000000)));
    if (_mm_movemask_epi8(_mm_or_si128(zero, normal)) == 0xFFFF)
        return _mm_or_si128(_mm_andnot_si128(zero, _mm_sub_epi32(top, _mm_set1_epi32(112 << 10))), sign);
    const __m128i small = _mm_cvttps_epi32(_mm_mul_ps(_mm_castsi128_ps(magnitude), _mm_set1_ps(16777216.0f)));
    // Below 2^-14 the subnormal; above, the exponent rebased under the
    // mantissa's top, which past the largest half is 0x7C00 or more.
    __m128i h = select(_mm_cmplt_epi32(magnitude, _mm_set1_epi32(0x38800000)), small,
                       _mm_sub_epi32(top, _mm_set1_epi32(112 << 10)));
    h = select(_mm_cmpgt_epi32(h, _mm_set1_epi32(0x7BFF)), _mm_set1_epi32(0x7BFF), h);
    // An infinity or NaN: the all-ones exponent over the mantissa's top, a
    // NaN's quiet bit set.
    const __m128i isNan = _mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x7F800000));
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(top, _mm_set1_epi32(0x3FF)), _mm_set1_epi32(0x7C00)),
                     _mm_and_si128(isNan, _mm_set1_epi32(0x200)));
    h = select(_mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x7F7FFFFF)), special, h);
    return _mm_or_si128(h, sign);
}

// halvesOfFloats where every lane is a zero or its magnitude lies in
// [2^-14, 2^16) (a normal half or past the largest below 2^16, which
// truncates to 0x7BFF): the magnitude times 2^-112 is exact and a normal
// float, whose exponent is the half's and whose mantissa's top ten bits are
// the half's; zeros stay zeros. Lanes outside that range are not this.
inline __m128i normalHalvesOfFloats(__m128 v) {
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128i scaled = _mm_castps_si128(_mm_mul_ps(_mm_andnot_ps(signBit, v), _mm_set1_ps(0x1p-112f)));
    const __m128i sign = _mm_srli_epi32(_mm_castps_si128(_mm_and_ps(signBit, v)), 16);
    return _mm_or_si128(_mm_srli_epi32(scaled, 13), sign);
}

// All-ones lanes where v is a zero or its magnitude lies in [2^-14, 2^16)
// (NaN is not).
inline __m128 normalHalfLanes(__m128 v) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    return _mm_and_ps(
        _mm_cmplt_ps(magnitude, _mm_set1_ps(65536.0f)),
        _mm_or_ps(_mm_cmpge_ps(magnitude, _mm_set1_ps(0x1p-14f)), _mm_cmpeq_ps(magnitude, _mm_setzero_ps())));
}

// Four texels' component planes to RGBA16F texels (two registers of two).
inline void planesToHalfTexels(__m128 r, __m128 g, __m128 b, __m128 a, __m128i& t01, __m128i& t23) {
    // Each half in the low 16 bits of its lane, the high 16 clear: red and
    // green share a word, blue and alpha the next, and the words interleave.
    __m128i hr, hg, hb, ha;
    const __m128 normal = _mm_and_ps(_mm_and_ps(normalHalfLanes(r), normalHalfLanes(g)),
                                     _mm_and_ps(normalHalfLanes(b), normalHalfLanes(a)));
    if (_mm_movemask_ps(normal) == 0xF) {
        hr = normalHalvesOfFloats(r);
        hg = normalHalvesOfFloats(g);
        hb = normalHalvesOfFloats(b);
        ha = normalHalvesOfFloats(a);
    } else {
        hr = halvesOfFloats(r);
        hg = halvesOfFloats(g);
        hb = halvesOfFloats(b);
        ha = halvesOfFloats(a);
    }
    const __m128i rg = _mm_or_si128(hr, _mm_slli_epi32(hg, 16)), ba = _mm_or_si128(hb, _mm_slli_epi32(ha, 16));
    t01 = _mm_unpacklo_epi32(rg, ba);
    t23 = _mm_unpackhi_epi32(rg, ba);
}
#endif

#if defined(__SSE2__)
// std::floor for four lanes: by truncation where that is exact (|x| below
// 2^23, not zero), x itself elsewhere (larger values, zeros, infinities, NaN).
inline __m128 floors(__m128 x) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
    const __m128 exact =
        _mm_and_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(8388608.0f)), _mm_cmpneq_ps(x, _mm_setzero_ps()));
    const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    const __m128 down = _mm_cmpgt_ps(t, x);
    const __m128 floored = _mm_or_ps(_mm_and_ps(down, _mm_sub_ps(t, _mm_set1_ps(1.0f))), _mm_andnot_ps(down, t));
    return _mm_or_ps(_mm_and_ps(exact, floored), _mm_andnot_ps(exact, x));
}

// The floor as an integer clamped to +-10^9 (NaN gives -10^9), four lanes:
// maxps gives its second operand for a NaN.
inline __m128i floorsToInts(__m128 v) {
    __m128 c = _mm_max_ps(v, _mm_set1_ps(-1.0e9f));
    c = _mm_min_ps(c, _mm_set1_ps(1.0e9f));
    const __m128i i = _mm_cvttps_epi32(c);
    // A truncation above the value steps down one (the mask is -1).
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), c)));
}

// Integers clamped to [0, last], four lanes.
inline __m128i clampInts(__m128i i, std::int32_t last) {
    i = _mm_andnot_si128(_mm_cmplt_epi32(i, _mm_setzero_si128()), i);
    const __m128i top = _mm_set1_epi32(last);
    const __m128i over = _mm_cmpgt_epi32(i, top);
    return _mm_or_si128(_mm_and_si128(over, top), _mm_andnot_si128(over, i));
}
#endif

#if defined(__SSE2__)
// rgba16fToPlanes eight texels at a time through the processor's own
// conversion, as far as no half of the eight has the top exponent (an
// infinity or a NaN, left to the SSE2 way, which keeps a signalling NaN's
// bits): every other half's float is its exact value, the bits
// floatsOfHalves8 gives. Returns the texels done.
[[gnu::target("avx,f16c")]] inline std::uint32_t rgba16fToPlanes8(const std::uint8_t* row, std::uint32_t count,
                                                                  float* r, float* g, float* b, float* a) {
    const __m128i exponent = _mm_set1_epi16(0x7C00);
    const auto top = [&](__m128i t) { return _mm_cmpeq_epi16(_mm_and_si128(t, exponent), exponent); };
    std::uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const auto* at = reinterpret_cast<const __m128i*>(row + std::size_t{i} * 8);
        const __m128i t01 = _mm_loadu_si128(at), t23 = _mm_loadu_si128(at + 1), t45 = _mm_loadu_si128(at + 2),
                      t67 = _mm_loadu_si128(at + 3);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(top(t01), top(t23)), _mm_or_si128(top(t45), top(t67)))) != 0)
            break;
        // The halves in component order: r0-3 g0-3 and b0-3 a0-3, then 4-7.
        const __m128i even0 = _mm_unpacklo_epi16(t01, t23), odd0 = _mm_unpackhi_epi16(t01, t23);
        const __m128i even1 = _mm_unpacklo_epi16(t45, t67), odd1 = _mm_unpackhi_epi16(t45, t67);
        const __m128i rg0 = _mm_unpacklo_epi16(even0, odd0), ba0 = _mm_unpackhi_epi16(even0, odd0);
        const __m128i rg1 = _mm_unpacklo_epi16(even1, odd1), ba1 = _mm_unpackhi_epi16(even1, odd1);
        _mm256_storeu_ps(r + i, _mm256_cvtph_ps(_mm_unpacklo_epi64(rg0, rg1)));
        _mm256_storeu_ps(g + i, _mm256_cvtph_ps(_mm_unpackhi_epi64(rg0, rg1)));
        _mm256_storeu_ps(b + i, _mm256_cvtph_ps(_mm_unpacklo_epi64(ba0, ba1)));
        _mm256_storeu_ps(a + i, _mm256_cvtph_ps(_mm_unpackhi_epi64(ba0, ba1)));
    }
    return i;
}
#endif

// `count` RGBA16F texels from `row` into four component planes.
inline void rgba16fToPlanes(const std::uint8_t* row, std::uint32_t count, float* r, float* g, float* b, float* a) {
    std::uint32_t i = 0;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        if (count >= 8 && processorHalvesOn()) i = rgba16fToPlanes8(row, count, r, g, b, a);
        for (; i + 4 <= count; i += 4) {
            const __m128i t01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + std::size_t{i} * 8));
            const __m128i t23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + std::size_t{i} * 8 + 16));
            __m128 t0, t1, t2, t3;
            halfTexelsToPlanes(t01, t23, t0, t1, t2, t3);
            _mm_storeu_ps(r + i, t0);
            _mm_storeu_ps(g + i, t1);
            _mm_storeu_ps(b + i, t2);
            _mm_storeu_ps(a + i, t3);
        }
        if (i < count) {
            // The last one to three texels, padded with zeros to four.
            alignas(16) std::uint8_t rest[32] = {};
            std::memcpy(rest, row + std::size_t{i} * 8, std::size_t{count - i} * 8);
            const __m128i t01 = _mm_load_si128(reinterpret_cast<const __m128i*>(rest));
            const __m128i t23 = _mm_load_si128(reinterpret_cast<const __m128i*>(rest + 16));
            __m128 t0, t1, t2, t3;
            halfTexelsToPlanes(t01, t23, t0, t1, t2, t3);
            alignas(16) float planes[4][4];
            _mm_store_ps(planes[0], t0);
            _mm_store_ps(planes[1], t1);
            _mm_store_ps(planes[2], t2);
            _mm_store_ps(planes[3], t3);
            const std::size_t n = count - i;
            std::memcpy(r + i, planes[0], n * 4);
            std::memcpy(g + i, planes[1], n * 4);
            std::memcpy(b + i, planes[2], n * 4);
            std::memcpy(a + i, planes[3], n * 4);
            return;
        }
    }
#endif
    for (; i < count; ++i) {
        std::uint16_t h[4];
        std::memcpy(h, row + std::size_t{i} * 8, 8);
        r[i] = floatFromHalf(h[0]);
        g[i] = floatFromHalf(h[1]);
        b[i] = floatFromHalf(h[2]);
        a[i] = floatFromHalf(h[3]);
    }
}

#if defined(__SSE2__)
// Four floats to halves in the low 64 bits by the processor's conversion
// rounding toward zero: halfFromFloat's bits for every float (past the
// largest half 0x7BFF, the subnormal halves truncated, float subnormals to
// zeros, a NaN quiet with the top of its mantissa kept).
[[gnu::target("f16c"), gnu::always_inline]] inline __m128i processorHalves(__m128 v) {
    return _mm_cvtps_ph(v, _MM_FROUND_TO_ZERO);
}

// planesToHalfTexels through processorHalves.
[[gnu::target("f16c"), gnu::always_inline]] inline void halfTexelsF16c(__m128 r, __m128 g, __m128 b, __m128 a,
                                                                       __m128i& t01, __m128i& t23) {
    const __m128i rg = _mm_unpacklo_epi16(processorHalves(r), processorHalves(g));
    const __m128i ba = _mm_unpacklo_epi16(processorHalves(b), processorHalves(a));
    t01 = _mm_unpacklo_epi32(rg, ba);
    t23 = _mm_unpackhi_epi32(rg, ba);
}

// planesToRgba16f's whole groups of four through processorHalves.
[[gnu::target("f16c")]] inline void planesToRgba16fF16c(const float* r, const float* g, const float* b, const float* a,
                                                        std::uint32_t count, std::uint8_t* row) {
    for (std::uint32_t i = 0; i + 4 <= count; i += 4) {
        __m128i t01, t23;
        halfTexelsF16c(_mm_loadu_ps(r + i), _mm_loadu_ps(g + i), _mm_loadu_ps(b + i), _mm_loadu_ps(a + i), t01, t23);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + std::size_t{i} * 8), t01);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + std::size_t{i} * 8 + 16), t23);
    }
}

// packRg16f through processorHalves.
[[gnu::target("f16c")]] inline void packRg16fF16c(const float* r, const float* g, std::uint32_t* texels) {
    for (std::uint32_t j = 0; j < kPixelBatch; j += 4) {
        const __m128i pairs =
            _mm_unpacklo_epi16(processorHalves(_mm_loadu_ps(r + j)), processorHalves(_mm_loadu_ps(g + j)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + j), pairs);
    }
}

// Eight floats to halves by the same conversion eight lanes wide (each
// lane's bits are processorHalves'), for processors with AVX2.
[[gnu::target("avx2,f16c"), gnu::always_inline]] inline __m128i processorHalves8(const float* v) {
    return _mm256_cvtps_ph(_mm256_loadu_ps(v), _MM_FROUND_TO_ZERO);
}

// planesToRgba16f's whole groups of eight through processorHalves8, and a
// group of four left through planesToRgba16fF16c.
[[gnu::target("avx2,f16c")]] inline void planesToRgba16fAvx2(const float* r, const float* g, const float* b,
                                                             const float* a, std::uint32_t count, std::uint8_t* row) {
    std::uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i hr = processorHalves8(r + i), hg = processorHalves8(g + i), hb = processorHalves8(b + i),
                      ha = processorHalves8(a + i);
        const __m128i rgLow = _mm_unpacklo_epi16(hr, hg), rgHigh = _mm_unpackhi_epi16(hr, hg);
        const __m128i baLow = _mm_unpacklo_epi16(hb, ha), baHigh = _mm_unpackhi_epi16(hb, ha);
        std::uint8_t* out = row + std::size_t{i} * 8;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(rgLow, baLow));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi32(rgLow, baLow));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_unpacklo_epi32(rgHigh, baHigh));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_unpackhi_epi32(rgHigh, baHigh));
    }
    if (i < count) planesToRgba16fF16c(r + i, g + i, b + i, a + i, count - i, row + std::size_t{i} * 8);
}

// packRg16f through processorHalves8.
[[gnu::target("avx2,f16c")]] inline void packRg16fAvx2(const float* r, const float* g, std::uint32_t* texels) {
    for (std::uint32_t j = 0; j < kPixelBatch; j += 8) {
        const __m128i red = processorHalves8(r + j), green = processorHalves8(g + j);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + j), _mm_unpacklo_epi16(red, green));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + j + 4), _mm_unpackhi_epi16(red, green));
    }
}
#endif

#if defined(__SSE2__)
// planesToRgba16f's whole groups of four, the SSE2 way.
inline void planesToRgba16fSse2(const float* r, const float* g, const float* b, const float* a, std::uint32_t count,
                                std::uint8_t* row) {
    for (std::uint32_t i = 0; i + 4 <= count; i += 4) {
        __m128i t01, t23;
        planesToHalfTexels(_mm_loadu_ps(r + i), _mm_loadu_ps(g + i), _mm_loadu_ps(b + i), _mm_loadu_ps(a + i), t01,
                           t23);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + std::size_t{i} * 8), t01);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + std::size_t{i} * 8 + 16), t23);
    }
}
#endif

// `count` texels from four component planes into RGBA16F (halfFromFloat).
inline void planesToRgba16f(const float* r, const float* g, const float* b, const float* a, std::uint32_t count,
                            std::uint8_t* row) {
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        const auto groups = !processorHalvesOn() ? planesToRgba16fSse2
                            : processorAvx2On()  ? planesToRgba16fAvx2
                                                 : planesToRgba16fF16c;
        const std::uint32_t whole = count & ~3u;
        groups(r, g, b, a, whole, row);
        if (whole < count) {
            // The last one to three texels, padded with zeros to four.
            alignas(16) float planes[4][4] = {};
            const std::size_t n = count - whole;
            std::memcpy(planes[0], r + whole, n * 4);
            std::memcpy(planes[1], g + whole, n * 4);
            std::memcpy(planes[2], b + whole, n * 4);
            std::memcpy(planes[3], a + whole, n * 4);
            alignas(16) std::uint8_t rest[32];
            groups(planes[0], planes[1], planes[2], planes[3], 4, rest);
            std::memcpy(row + std::size_t{whole} * 8, rest, n * 8);
        }
        return;
    }
#endif
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t h[4] = {halfFromFloat(r[i]), halfFromFloat(g[i]), halfFromFloat(b[i]), halfFromFloat(a[i])};
        std::memcpy(row + std::size_t{i} * 8, h, 8);
    }
}

// A half through a float and back: itself, but that a NaN comes back quiet.
inline std::uint16_t roundTripHalf(std::uint16_t h) {
    const bool nan = (h & 0x7C00u) == 0x7C00u && (h & 0x03FFu) != 0;
    return nan ? static_cast<std::uint16_t>(h | 0x0200u) : h;
}

// `count` RGBA16F texels of `from` over those of `row`, the components of
// `mask` (bit c for component c) taken from `from` and the others kept:
// each half as it comes back through a float (roundTripHalf; a half made
// from a float is its own round trip).
inline void maskRgba16f(const std::uint8_t* from, std::uint32_t count, std::uint32_t mask, std::uint8_t* row) {
    std::uint32_t i = 0;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        const auto lane = [&](std::uint32_t c) { return (mask >> c) & 1u ? -1 : 0; };
        const __m128i take =
            _mm_setr_epi16(static_cast<short>(lane(0)), static_cast<short>(lane(1)), static_cast<short>(lane(2)),
                           static_cast<short>(lane(3)), static_cast<short>(lane(0)), static_cast<short>(lane(1)),
                           static_cast<short>(lane(2)), static_cast<short>(lane(3)));
        const __m128i exponent = _mm_set1_epi16(0x7C00), mantissa = _mm_set1_epi16(0x03FF),
                      quiet = _mm_set1_epi16(0x0200), zero = _mm_setzero_si128();
        for (; i + 2 <= count; i += 2) {
            const __m128i fresh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + std::size_t{i} * 8));
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + std::size_t{i} * 8));
            const __m128i h = _mm_or_si128(_mm_and_si128(take, fresh), _mm_andnot_si128(take, old));
            const __m128i nan = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_and_si128(h, mantissa), zero),
                                                 _mm_cmpeq_epi16(_mm_and_si128(h, exponent), exponent));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + std::size_t{i} * 8),
                             _mm_or_si128(h, _mm_and_si128(nan, quiet)));
        }
    }
#endif
    for (; i < count; ++i)
        for (std::uint32_t c = 0; c < 4; ++c) {
            std::uint16_t h;
            std::memcpy(&h, ((mask >> c) & 1u ? from : row) + std::size_t{i} * 8 + c * 2, 2);
            h = roundTripHalf(h);
            std::memcpy(row + std::size_t{i} * 8 + c * 2, &h, 2);
        }
}

#if defined(__SSE2__)
// rg16fToPlanes eight texels at a time through the processor's own
// conversion, as far as no half of the eight has the top exponent (left to
// the SSE2 way, as rgba16fToPlanes8 leaves them). Returns the texels done.
[[gnu::target("avx,f16c")]] inline std::uint32_t rg16fToPlanes8(const std::uint8_t* row, std::uint32_t count, float* r,
                                                                float* g) {
    const __m128i exponent = _mm_set1_epi16(0x7C00);
    const auto top = [&](__m128i t) { return _mm_cmpeq_epi16(_mm_and_si128(t, exponent), exponent); };
    // r0 g0 r1 g1 r2 g2 r3 g3 to r0-3 g0-3.
    const auto pairs = [](__m128i t) {
        return _mm_shuffle_epi32(
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0)),
            _MM_SHUFFLE(3, 1, 2, 0));
    };
    std::uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const auto* at = reinterpret_cast<const __m128i*>(row + std::size_t{i} * 4);
        const __m128i t0 = _mm_loadu_si128(at), t1 = _mm_loadu_si128(at + 1);
        if (_mm_movemask_epi8(_mm_or_si128(top(t0), top(t1))) != 0) break;
        const __m128i p0 = pairs(t0), p1 = pairs(t1);
        _mm256_storeu_ps(r + i, _mm256_cvtph_ps(_mm_unpacklo_epi64(p0, p1)));
        _mm256_storeu_ps(g + i, _mm256_cvtph_ps(_mm_unpackhi_epi64(p0, p1)));
    }
    return i;
}
#endif

// `count` RG16F texels from `row` into the red and green planes.
inline void rg16fToPlanes(const std::uint8_t* row, std::uint32_t count, float* r, float* g) {
    std::uint32_t i = 0;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        if (count >= 8 && processorHalvesOn()) i = rg16fToPlanes8(row, count, r, g);
        for (; i + 4 <= count; i += 4) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + std::size_t{i} * 4));
            __m128 red, green;
            halfPairsToPlanes(t, red, green);
            _mm_storeu_ps(r + i, red);
            _mm_storeu_ps(g + i, green);
        }
        if (i < count) {
            alignas(16) std::uint8_t rest[16] = {};
            std::memcpy(rest, row + std::size_t{i} * 4, std::size_t{count - i} * 4);
            const __m128i t = _mm_load_si128(reinterpret_cast<const __m128i*>(rest));
            __m128 red, green;
            halfPairsToPlanes(t, red, green);
            alignas(16) float planes[2][4];
            _mm_store_ps(planes[0], red);
            _mm_store_ps(planes[1], green);
            std::memcpy(r + i, planes[0], std::size_t{count - i} * 4);
            std::memcpy(g + i, planes[1], std::size_t{count - i} * 4);
            return;
        }
    }
#endif
    for (; i < count; ++i) {
        std::uint16_t h[2];
        std::memcpy(h, row + std::size_t{i} * 4, 4);
        r[i] = floatFromHalf(h[0]);
        g[i] = floatFromHalf(h[1]);
    }
}

// `count` R8 texels from `row` into a plane (n / 255, kUnormToFloat's bits).
inline void r8ToPlane(const std::uint8_t* row, std::uint32_t count, float* r) {
    std::uint32_t i = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(255.0f);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i low = _mm_unpacklo_epi8(t, zero), high = _mm_unpackhi_epi8(t, zero);
        _mm_storeu_ps(r + i, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)), scale));
        _mm_storeu_ps(r + i + 4, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)), scale));
        _mm_storeu_ps(r + i + 8, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)), scale));
        _mm_storeu_ps(r + i + 12, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)), scale));
    }
#endif
    for (; i < count; ++i) r[i] = static_cast<float>(row[i]) / 255.0f;
}

// `count` RGBA8 texels from `row` into four component planes (n / 255).
inline void rgba8ToPlanes(const std::uint8_t* row, std::uint32_t count, float* r, float* g, float* b, float* a) {
    std::uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(0xFF);
    const __m128 scale = _mm_set1_ps(255.0f);
    const auto plane = [&](__m128i n) { return _mm_div_ps(_mm_cvtepi32_ps(n), scale); };
    for (; i + 4 <= count; i += 4) {
        // Four neighbouring texels: one load where words are little-endian.
        const __m128i t = std::endian::native == std::endian::little
                              ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + std::size_t{i} * 4))
                              : _mm_setr_epi32(static_cast<std::int32_t>(loadTexel(row + std::size_t{i} * 4)),
                                               static_cast<std::int32_t>(loadTexel(row + std::size_t{i} * 4 + 4)),
                                               static_cast<std::int32_t>(loadTexel(row + std::size_t{i} * 4 + 8)),
                                               static_cast<std::int32_t>(loadTexel(row + std::size_t{i} * 4 + 12)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(t, _mm_setzero_si128())) == 0xFFFF) {
            // Four clear texels (a HUD layer is mostly clear): 0 / 255 is +0.
            const __m128 zero = _mm_setzero_ps();
            _mm_storeu_ps(r + i, zero);
            _mm_storeu_ps(g + i, zero);
            _mm_storeu_ps(b + i, zero);
            _mm_storeu_ps(a + i, zero);
            continue;
        }
        _mm_storeu_ps(r + i, plane(_mm_and_si128(t, mask)));
        _mm_storeu_ps(g + i, plane(_mm_and_si128(_mm_srli_epi32(t, 8), mask)));
        _mm_storeu_ps(b + i, plane(_mm_and_si128(_mm_srli_epi32(t, 16), mask)));
        _mm_storeu_ps(a + i, plane(_mm_srli_epi32(t, 24)));
    }
#endif
    for (; i < count; ++i) {
        const std::uint8_t* q = row + std::size_t{i} * 4;
        r[i] = static_cast<float>(q[0]) / 255.0f;
        g[i] = static_cast<float>(q[1]) / 255.0f;
        b[i] = static_cast<float>(q[2]) / 255.0f;
        a[i] = static_cast<float>(q[3]) / 255.0f;
    }
}

// Point sampling with clamp of an RGBA8 level (`data`, `pitch`, w x h) at a
// batch of coordinates, into component planes (each byte n as n / 255, the
// bits of kUnormToFloat). A batch of one v finds its row once.
inline void pointClampRgba8(const std::uint8_t* data, std::size_t pitch, std::int32_t w, std::int32_t h, const float* u,
                            const float* v, float (*out)[kPixelBatch]) {
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    std::int32_t x[kPixelBatch], y[kPixelBatch];
    clampedTexels(u, fw, w, x);
    if (allEqual(v)) {
        const std::uint8_t* row = data + static_cast<std::size_t>(clampedTexel(v[0], fh, h)) * pitch;
        texelsToPlanes([&](std::uint32_t i) { return row + static_cast<std::size_t>(x[i]) * 4; }, out);
        return;
    }
    clampedTexels(v, fh, h, y);
    texelsToPlanes(
        [&](std::uint32_t i) {
            return data + static_cast<std::size_t>(y[i]) * pitch + static_cast<std::size_t>(x[i]) * 4;
        },
        out);
}

// Where the lanes of a batch sample bilinearly: the four texels' columns
// and rows, the fractions across and down.
struct BilinearPlaces {
    alignas(16) std::int32_t ax[kPixelBatch], bx[kPixelBatch], ay[kPixelBatch], by[kPixelBatch];
    alignas(16) float fx[kPixelBatch], fy[kPixelBatch];
};

// Bilinear places in a w x h level with clamp or wrap, for each lane the
// operations of the reference's bilinear(): x = u x w - 0.5, its floor, the
// fraction cut to 1/256, the two addresses a side. The floors are exact for
// |x| below 2^22; false, with nothing written, when a lane's x or y is not
// (NaN, far off the level) or without SSE2, for the caller's lane-by-lane
// path.
inline bool bilinearPlaces(std::int32_t w, std::int32_t h, bool wrap, const float* u, const float* v,
                           BilinearPlaces& out) {
#if defined(__SSE2__)
    const __m128 fw = _mm_set1_ps(static_cast<float>(w)), fh = _mm_set1_ps(static_cast<float>(h)),
                 half = _mm_set1_ps(0.5f), limit = _mm_set1_ps(4194304.0f), steps = _mm_set1_ps(256.0f),
                 stepSize = _mm_set1_ps(1.0f / 256.0f);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 x[kPixelBatch / 4], y[kPixelBatch / 4];
    __m128 inside = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (std::uint32_t g = 0; g < kPixelBatch / 4; ++g) {
        x[g] = _mm_sub_ps(_mm_mul_ps(_mm_loadu_ps(u + 4 * g), fw), half);
        y[g] = _mm_sub_ps(_mm_mul_ps(_mm_loadu_ps(v + 4 * g), fh), half);
        inside = _mm_and_ps(inside, _mm_cmplt_ps(_mm_and_ps(x[g], magnitude), limit));
        inside = _mm_and_ps(inside, _mm_cmplt_ps(_mm_and_ps(y[g], magnitude), limit));
    }
    if (_mm_movemask_ps(inside) != 0xF) return false;
    // floor(a) as an integer and the fraction a - floor(a) cut to 1/256.
    const auto split = [&](__m128 a, __m128i& whole, float* fraction) {
        __m128i i = _mm_cvttps_epi32(a);
        i = _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), a))); // -1 where truncation rose
        whole = i;
        const __m128 f = _mm_mul_ps(_mm_sub_ps(a, _mm_cvtepi32_ps(i)), steps); // 0 to 256: truncation is floor
        // A whole number of steps over 256: times 2^-8 is the division, exactly.
        _mm_store_ps(fraction, _mm_mul_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(f)), stepSize));
    };
    const bool pow2w = (w & (w - 1)) == 0, pow2h = (h & (h - 1)) == 0;
    const auto place = [&](__m128i i, std::int32_t size, bool pow2, std::int32_t* at) {
        if (wrap && pow2) {
            _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_and_si128(i, _mm_set1_epi32(size - 1)));
        } else if (wrap) {
            _mm_store_si128(reinterpret_cast<__m128i*>(at), i);
            for (int k = 0; k < 4; ++k) {
                const std::int32_t m = at[k] % size;
                at[k] = m < 0 ? m + size : m;
            }
        } else {
            const __m128i last = _mm_set1_epi32(size - 1), zero = _mm_setzero_si128();
            i = _mm_and_si128(i, _mm_cmpgt_epi32(i, zero)); // i > 0 ? i : 0
            const __m128i over = _mm_cmpgt_epi32(i, last);
            i = _mm_or_si128(_mm_and_si128(over, last), _mm_andnot_si128(over, i));
            _mm_store_si128(reinterpret_cast<__m128i*>(at), i);
        }
    };
    const __m128i one = _mm_set1_epi32(1);
    // A batch of one v (a row across a picture drawn upright) has one y: its
    // rows and fraction are worked out once. Equal v give equal y, bit for
    // bit (+0 and -0 both give -0.5).
    const bool oneRow = allEqual(v);
    for (std::uint32_t g = 0; g < kPixelBatch / 4; ++g) {
        __m128i ix, iy;
        split(x[g], ix, out.fx + 4 * g);
        place(ix, w, pow2w, out.ax + 4 * g);
        place(_mm_add_epi32(ix, one), w, pow2w, out.bx + 4 * g);
        if (oneRow && g > 0) {
            _mm_store_ps(out.fy + 4 * g, _mm_load_ps(out.fy));
            _mm_store_si128(reinterpret_cast<__m128i*>(out.ay + 4 * g),
                            _mm_load_si128(reinterpret_cast<const __m128i*>(out.ay)));
            _mm_store_si128(reinterpret_cast<__m128i*>(out.by + 4 * g),
                            _mm_load_si128(reinterpret_cast<const __m128i*>(out.by)));
            continue;
        }
        split(y[g], iy, out.fy + 4 * g);
        place(iy, h, pow2h, out.ay + 4 * g);
        place(_mm_add_epi32(iy, one), h, pow2h, out.by + 4 * g);
    }
    return true;
#else
    (void)w, (void)h, (void)wrap, (void)u, (void)v, (void)out;
    return false;
#endif
}

// Bilinear samples of an RGBA8 level (`data`, `pitch`) at their places, into
// component planes: texels as n / 255, a + (b - a) x f across then down.
inline void bilinearRgba8(const std::uint8_t* data, std::size_t pitch, const BilinearPlaces& at,
                          float (*out)[kPixelBatch]) {
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(0xFF);
    for (std::uint32_t g = 0; g < kPixelBatch; g += 4) {
        const auto texels = [&](const std::int32_t* col, const std::int32_t* row) {
            const auto one = [&](std::uint32_t k) {
                return static_cast<std::int32_t>(loadTexel(data + static_cast<std::size_t>(row[g + k]) * pitch +
                                                           static_cast<std::size_t>(col[g + k]) * 4));
            };
            return _mm_setr_epi32(one(0), one(1), one(2), one(3));
        };
        const __m128i ta = texels(at.ax, at.ay), tb = texels(at.bx, at.ay), tc = texels(at.ax, at.by),
                      td = texels(at.bx, at.by);
        const __m128 fx = _mm_load_ps(at.fx + g), fy = _mm_load_ps(at.fy + g);
        for (std::uint32_t c = 0; c < 4; ++c) {
            const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(8 * c));
            const auto plane = [&](__m128i t) {
                return byteUnits(_mm_cvtepi32_ps(_mm_and_si128(_mm_srl_epi32(t, shift), mask)));
            };
            const __m128 a = plane(ta), b = plane(tb), cc = plane(tc), d = plane(td);
            const __m128 top = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), fx));
            const __m128 bottom = _mm_add_ps(cc, _mm_mul_ps(_mm_sub_ps(d, cc), fx));
            _mm_storeu_ps(out[c] + g, _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), fy)));
        }
    }
#else
    for (std::uint32_t j = 0; j < kPixelBatch; ++j) {
        const auto texel = [&](std::int32_t x, std::int32_t y, std::uint32_t c) {
            return static_cast<float>(data[static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * 4 + c]) /
                   255.0f;
        };
        for (std::uint32_t c = 0; c < 4; ++c) {
            const float a = texel(at.ax[j], at.ay[j], c), b = texel(at.bx[j], at.ay[j], c);
            const float cc = texel(at.ax[j], at.by[j], c), d = texel(at.bx[j], at.by[j], c);
            const float top = a + (b - a) * at.fx[j], bottom = cc + (d - cc) * at.fx[j];
            out[c][j] = top + (bottom - top) * at.fy[j];
        }
    }
#endif
}

// Bilinear samples of a level already unpacked to four floats a texel
// (`texels`, rows of w texels) at their places: the same operations per
// component as bilinearRgba8, a texel's four components in one register.
inline void bilinearUnpacked(const float* texels, std::int32_t w, const BilinearPlaces& at, float (*out)[kPixelBatch]) {
    const auto texel = [&](std::int32_t x, std::int32_t y) {
        return texels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
    };
#if defined(__SSE2__)
    // A batch inside one square of four texels (a picture drawn larger than
    // it is): each component's two differences across are the same for
    // every lane, taken once.
    __m128i same = _mm_set1_epi32(-1);
    const __m128i ax0 = _mm_set1_epi32(at.ax[0]), bx0 = _mm_set1_epi32(at.bx[0]), ay0 = _mm_set1_epi32(at.ay[0]),
                  by0 = _mm_set1_epi32(at.by[0]);
    for (std::uint32_t g = 0; g < kPixelBatch; g += 4) {
        same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(at.ax + g)), ax0));
        same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(at.bx + g)), bx0));
        same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(at.ay + g)), ay0));
        same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(at.by + g)), by0));
    }
    if (_mm_movemask_epi8(same) == 0xFFFF) {
        const float* a = texel(at.ax[0], at.ay[0]);
        const float* b = texel(at.bx[0], at.ay[0]);
        const float* c = texel(at.ax[0], at.by[0]);
        const float* d = texel(at.bx[0], at.by[0]);
        for (std::uint32_t k = 0; k < 4; ++k) {
            const __m128 ta = _mm_set1_ps(a[k]), tc = _mm_set1_ps(c[k]);
            const __m128 across = _mm_set1_ps(b[k] - a[k]), below = _mm_set1_ps(d[k] - c[k]);
            for (std::uint32_t g = 0; g < kPixelBatch; g += 4) {
                const __m128 fx = _mm_load_ps(at.fx + g), fy = _mm_load_ps(at.fy + g);
                const __m128 top = _mm_add_ps(ta, _mm_mul_ps(across, fx));
                const __m128 bottom = _mm_add_ps(tc, _mm_mul_ps(below, fx));
                _mm_storeu_ps(out[k] + g, _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), fy)));
            }
        }
        return;
    }
    for (std::uint32_t g = 0; g < kPixelBatch; g += 4) {
        __m128 r[4];
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t j = g + k;
            const __m128 a = _mm_loadu_ps(texel(at.ax[j], at.ay[j])), b = _mm_loadu_ps(texel(at.bx[j], at.ay[j]));
            const __m128 c = _mm_loadu_ps(texel(at.ax[j], at.by[j])), d = _mm_loadu_ps(texel(at.bx[j], at.by[j]));
            const __m128 fx = _mm_set1_ps(at.fx[j]), fy = _mm_set1_ps(at.fy[j]);
            const __m128 top = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), fx));
            const __m128 bottom = _mm_add_ps(c, _mm_mul_ps(_mm_sub_ps(d, c), fx));
            r[k] = _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), fy));
        }
        _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
        for (std::uint32_t c = 0; c < 4; ++c) _mm_storeu_ps(out[c] + g, r[c]);
    }
#else
    for (std::uint32_t j = 0; j < kPixelBatch; ++j)
        for (std::uint32_t c = 0; c < 4; ++c) {
            const float a = texel(at.ax[j], at.ay[j])[c], b = texel(at.bx[j], at.ay[j])[c];
            const float cc = texel(at.ax[j], at.by[j])[c], d = texel(at.bx[j], at.by[j])[c];
            const float top = a + (b - a) * at.fx[j], bottom = cc + (d - cc) * at.fx[j];
            out[c][j] = top + (bottom - top) * at.fy[j];
        }
#endif
}

// v > 0 ? (v < 1 ? v : 1) : 0 for each lane of a batch (NaN gives 0).
inline void clamp01(const float* in, float* out) {
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    for (std::uint32_t j = 0; j < kPixelBatch; j += 4)
        _mm_storeu_ps(out + j, _mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + j), zero), one));
#else
    for (std::uint32_t j = 0; j < kPixelBatch; ++j) {
        const float v = in[j];
        out[j] = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    }
#endif
}

#if defined(__SSE2__)
// blendLanes' loop with each product's kind fixed: a multiply, or a known
// factor's operand masked to itself (factor 1) or to +0 (factor 0).
template <bool SrcProduct, bool DstProduct>
[[gnu::always_inline]] inline void blendLoop(BlendOp op, bool unorm, const float* src, const float* sf, __m128 srcKeep,
                                             const float* dst, const float* df, __m128 dstKeep, float* out) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    for (std::uint32_t j = 0; j < kPixelBatch; j += 4) {
        __m128 a = _mm_loadu_ps(src + j), b = _mm_loadu_ps(dst + j);
        if constexpr (SrcProduct)
            a = _mm_mul_ps(a, _mm_loadu_ps(sf + j));
        else
            a = _mm_and_ps(a, srcKeep);
        if constexpr (DstProduct)
            b = _mm_mul_ps(b, _mm_loadu_ps(df + j));
        else
            b = _mm_and_ps(b, dstKeep);
        __m128 r = op == BlendOp::Subtract ? _mm_sub_ps(a, b)
                                           : (op == BlendOp::RevSubtract ? _mm_sub_ps(b, a) : _mm_add_ps(a, b));
        if (unorm) r = _mm_min_ps(_mm_max_ps(r, zero), one);
        _mm_storeu_ps(out + j, r);
    }
}
#endif

// One component's blend for a batch: a = src x sf, b = dst x df, then a + b,
// a - b or b - a by `op`, clamped to [0, 1] when `unorm`. A null factor is
// `whole` 1 or else 0, and its product is the operand itself or +0, which
// is the product's value when the operand is finite and not below +0 (UNORM
// sources after their clamp, UNORM destinations): the caller's to know.
[[gnu::always_inline]] inline void blendLanes(BlendOp op, bool unorm, const float* src, const float* sf, bool srcWhole,
                                              const float* dst, const float* df, bool dstWhole, float* out) {
#if defined(__SSE2__)
    const __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1)), none = _mm_setzero_ps();
    const __m128 srcKeep = srcWhole ? all : none, dstKeep = dstWhole ? all : none;
    if (sf != nullptr && df != nullptr)
        blendLoop<true, true>(op, unorm, src, sf, srcKeep, dst, df, dstKeep, out);
    else if (sf != nullptr)
        blendLoop<true, false>(op, unorm, src, sf, srcKeep, dst, df, dstKeep, out);
    else if (df != nullptr)
        blendLoop<false, true>(op, unorm, src, sf, srcKeep, dst, df, dstKeep, out);
    else
        blendLoop<false, false>(op, unorm, src, sf, srcKeep, dst, df, dstKeep, out);
#else
    for (std::uint32_t j = 0; j < kPixelBatch; ++j) {
        const float a = sf != nullptr ? src[j] * sf[j] : (srcWhole ? src[j] : 0.0f);
        const float b = df != nullptr ? dst[j] * df[j] : (dstWhole ? dst[j] : 0.0f);
        const float r = op == BlendOp::Subtract ? a - b : (op == BlendOp::RevSubtract ? b - a : a + b);
        out[j] = unorm ? (r > 0.0f ? (r < 1.0f ? r : 1.0f) : 0.0f) : r;
    }
#endif
}

// A blend resolved once a draw: for each component its source and
// destination factors as an operand (0-3 the source's components, 4-7 the
// destination's, 8 the constant, 9 zero, 10 one), all ones where the factor
// is 1 minus that operand; the operation as a swap of the products (b - a)
// and a subtraction; all ones where the component is written, else the
// destination kept. `unorm`: sources clamped to [0, 1] and results too.
struct BlendPlan {
    std::uint8_t srcOperand[4]{}, dstOperand[4]{};
    std::uint32_t srcInverse[4]{}, dstInverse[4]{}, swap[4]{}, subtract[4]{}, written[4]{};
    float constant = 0.0f;
    bool unorm = false;
};

// The operand a factor reads for component c and whether it is 1 minus it.
inline void blendOperandOf(BlendFactor f, std::uint32_t c, std::uint8_t& operand, std::uint32_t& inverse) {
    const auto at = [](std::uint32_t k) { return static_cast<std::uint8_t>(k); };
    inverse = 0;
    switch (f) {
        case BlendFactor::One:
            operand = 10;
            return;
        case BlendFactor::InvSrcColour:
            inverse = ~0u;
            [[fallthrough]];
        case BlendFactor::SrcColour:
            operand = at(c);
            return;
        case BlendFactor::InvDstColour:
            inverse = ~0u;
            [[fallthrough]];
        case BlendFactor::DstColour:
            operand = at(4 + c);
            return;
        case BlendFactor::InvSrcAlpha:
            inverse = ~0u;
            [[fallthrough]];
        case BlendFactor::SrcAlpha:
            operand = 3;
            return;
        case BlendFactor::InvDstAlpha:
            inverse = ~0u;
            [[fallthrough]];
        case BlendFactor::DstAlpha:
            operand = 7;
            return;
        case BlendFactor::InvConstant:
            inverse = ~0u;
            [[fallthrough]];
        case BlendFactor::Constant:
            operand = 8;
            return;
        default: // Zero
            operand = 9;
            return;
    }
}

// The plan of a target's blend (none enabled: the source times 1 plus the
// destination times 0, which is the source for UNORM targets, whose
// operands are finite and not below +0). `constant` as given: UNORM clamps it.
inline BlendPlan blendPlanOf(const TargetBlend& blend, bool unorm, float constant) {
    BlendPlan p;
    p.unorm = unorm;
    p.constant = unorm ? (constant > 0.0f ? (constant < 1.0f ? constant : 1.0f) : 0.0f) : constant;
    for (std::uint32_t c = 0; c < 4; ++c) {
        const bool alpha = c == 3;
        const BlendFactor sf = blend.enable != 0 ? (alpha ? blend.srcAlpha : blend.srcColour) : BlendFactor::One;
        const BlendFactor df = blend.enable != 0 ? (alpha ? blend.dstAlpha : blend.dstColour) : BlendFactor::Zero;
        const BlendOp op = blend.enable != 0 ? (alpha ? blend.alphaOp : blend.colourOp) : BlendOp::Add;
        blendOperandOf(sf, c, p.srcOperand[c], p.srcInverse[c]);
        blendOperandOf(df, c, p.dstOperand[c], p.dstInverse[c]);
        p.swap[c] = op == BlendOp::RevSubtract ? ~0u : 0u;
        p.subtract[c] = op == BlendOp::Subtract || op == BlendOp::RevSubtract ? ~0u : 0u;
        p.written[c] = (blend.writeMask & (1u << c)) != 0 ? ~0u : 0u;
    }
    return p;
}

#if defined(__SSE2__)
// A plan's blend of four lanes: `operands` 0-3 the source's components
// (clamped where UNORM), 4-7 the destination's, 8-10 set here. For each
// component, in the per-texel order: each factor, the products, the
// operation, the clamp, the write mask.
[[gnu::always_inline]] inline void blendFour(const BlendPlan& p, __m128 (&operands)[11], __m128 (&out)[4]) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const auto pick = [](__m128 mask, __m128 no, __m128 yes) {
        return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
    };
    const auto maskOf = [](std::uint32_t m) { return _mm_castsi128_ps(_mm_set1_epi32(static_cast<std::int32_t>(m))); };
    operands[8] = _mm_set1_ps(p.constant);
    operands[9] = zero;
    operands[10] = one;
    for (std::uint32_t c = 0; c < 4; ++c) {
        __m128 sf = operands[p.srcOperand[c]], df = operands[p.dstOperand[c]];
        sf = pick(maskOf(p.srcInverse[c]), sf, _mm_sub_ps(one, sf));
        df = pick(maskOf(p.dstInverse[c]), df, _mm_sub_ps(one, df));
        const __m128 a = _mm_mul_ps(operands[c], sf), b = _mm_mul_ps(operands[4 + c], df);
        const __m128 swap = maskOf(p.swap[c]);
        const __m128 x = pick(swap, a, b), y = pick(swap, b, a);
        __m128 r = pick(maskOf(p.subtract[c]), _mm_add_ps(x, y), _mm_sub_ps(x, y));
        if (p.unorm) r = _mm_min_ps(_mm_max_ps(r, zero), one);
        out[c] = pick(maskOf(p.written[c]), operands[4 + c], r);
    }
}

// A mask of eight lanes, each the word m.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 laneMask8(std::uint32_t m) {
    return _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<std::int32_t>(m)));
}

// blendFour in eight lanes.
[[gnu::target("avx2"), gnu::always_inline]] inline void blendEight(const BlendPlan& p, __m256 (&operands)[11],
                                                                   __m256 (&out)[4]) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    operands[8] = _mm256_set1_ps(p.constant);
    operands[9] = zero;
    operands[10] = one;
    for (std::uint32_t c = 0; c < 4; ++c) {
        __m256 sf = operands[p.srcOperand[c]], df = operands[p.dstOperand[c]];
        sf = _mm256_blendv_ps(sf, _mm256_sub_ps(one, sf), laneMask8(p.srcInverse[c]));
        df = _mm256_blendv_ps(df, _mm256_sub_ps(one, df), laneMask8(p.dstInverse[c]));
        const __m256 a = _mm256_mul_ps(operands[c], sf), b = _mm256_mul_ps(operands[4 + c], df);
        const __m256 swap = laneMask8(p.swap[c]);
        const __m256 x = _mm256_blendv_ps(a, b, swap), y = _mm256_blendv_ps(b, a, swap);
        __m256 r = _mm256_blendv_ps(_mm256_add_ps(x, y), _mm256_sub_ps(x, y), laneMask8(p.subtract[c]));
        if (p.unorm) r = _mm256_min_ps(_mm256_max_ps(r, zero), one);
        out[c] = _mm256_blendv_ps(operands[4 + c], r, laneMask8(p.written[c]));
    }
}

// A batch's RGBA8 blend by a UNORM plan: the `count` texels of `row` (the
// lanes past them +0), the source planes clamped, blended, and the result
// packed as packUnorm8 does into `texels`, every lane.
inline void blendRgba8Four(const BlendPlan& p, const std::uint8_t* row, std::uint32_t count,
                           const float (*colour)[kPixelBatch], std::uint32_t* texels) {
    std::uint32_t words[kPixelBatch] = {};
    std::memcpy(words, row, std::size_t{count} * 4);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(255.0f),
                 half = _mm_set1_ps(0.5f);
    const __m128i low = _mm_set1_epi32(0xFF);
    for (std::uint32_t j = 0; j < kPixelBatch; j += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + j));
        __m128 operands[11], out[4];
        for (std::uint32_t c = 0; c < 4; ++c) {
            operands[c] = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(colour[c] + j), zero), one);
            const __m128i n =
                c == 3 ? _mm_srli_epi32(t, 24) : _mm_and_si128(_mm_srli_epi32(t, static_cast<int>(8 * c)), low);
            operands[4 + c] = _mm_div_ps(_mm_cvtepi32_ps(n), scale);
        }
        blendFour(p, operands, out);
        __m128i word = _mm_setzero_si128();
        for (std::uint32_t c = 0; c < 4; ++c) {
            const __m128 v = _mm_min_ps(_mm_max_ps(out[c], zero), one);
            word = _mm_or_si128(word, _mm_slli_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, scale), half)),
                                                     static_cast<int>(8 * c)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + j), word);
    }
}

// blendRgba8Four in eight lanes.
[[gnu::target("avx2")]] inline void blendRgba8Eight(const BlendPlan& p, const std::uint8_t* row, std::uint32_t count,
                                                    const float (*colour)[kPixelBatch], std::uint32_t* texels) {
    std::uint32_t words[kPixelBatch] = {};
    std::memcpy(words, row, std::size_t{count} * 4);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), scale = _mm256_set1_ps(255.0f),
                 half = _mm256_set1_ps(0.5f);
    const __m256i low = _mm256_set1_epi32(0xFF);
    for (std::uint32_t j = 0; j < kPixelBatch; j += 8) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + j));
        __m256 operands[11], out[4];
        for (std::uint32_t c = 0; c < 4; ++c) {
            operands[c] = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(colour[c] + j), zero), one);
            const __m256i n = c == 3 ? _mm256_srli_epi32(t, 24)
                                     : _mm256_and_si256(_mm256_srli_epi32(t, static_cast<int>(8 * c)), low);
            operands[4 + c] = _mm256_div_ps(_mm256_cvtepi32_ps(n), scale);
        }
        blendEight(p, operands, out);
        __m256i word = _mm256_setzero_si256();
        for (std::uint32_t c = 0; c < 4; ++c) {
            const __m256 v = _mm256_min_ps(_mm256_max_ps(out[c], zero), one);
            word = _mm256_or_si256(word,
                                   _mm256_slli_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, scale), half)),
                                                     static_cast<int>(8 * c)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(texels + j), word);
    }
}

// A batch's blend of float planes by a plan that is not UNORM (no clamps):
// `src` and `dst` planes into `out`, every lane.
inline void blendPlanesFour(const BlendPlan& p, const float (*src)[kPixelBatch], const float (*dst)[kPixelBatch],
                            float (*out)[kPixelBatch]) {
    for (std::uint32_t j = 0; j < kPixelBatch; j += 4) {
        __m128 operands[11], result[4];
        for (std::uint32_t c = 0; c < 4; ++c) {
            operands[c] = _mm_loadu_ps(src[c] + j);
            operands[4 + c] = _mm_loadu_ps(dst[c] + j);
        }
        blendFour(p, operands, result);
        for (std::uint32_t c = 0; c < 4; ++c) _mm_storeu_ps(out[c] + j, result[c]);
    }
}

// blendPlanesFour in eight lanes.
[[gnu::target("avx2")]] inline void blendPlanesEight(const BlendPlan& p, const float (*src)[kPixelBatch],
                                                     const float (*dst)[kPixelBatch], float (*out)[kPixelBatch]) {
    for (std::uint32_t j = 0; j < kPixelBatch; j += 8) {
        __m256 operands[11], result[4];
        for (std::uint32_t c = 0; c < 4; ++c) {
            operands[c] = _mm256_loadu_ps(src[c] + j);
            operands[4 + c] = _mm256_loadu_ps(dst[c] + j);
        }
        blendEight(p, operands, result);
        for (std::uint32_t c = 0; c < 4; ++c) _mm256_storeu_ps(out[c] + j, result[c]);
    }
}
#endif

// A batch's red and green planes to RG16F texels (halfFromFloat), red the
// low half of each word.
inline void packRg16f(const float* r, const float* g, std::uint32_t* texels) {
#if defined(__SSE2__)
    if (std::endian::native == std::endian::little && processorHalvesOn()) {
        if (processorAvx2On())
            packRg16fAvx2(r, g, texels);
        else
            packRg16fF16c(r, g, texels);
        return;
    }
    for (std::uint32_t j = 0; j < kPixelBatch; j += 4) {
        // halvesOfFloats leaves the upper 16 bits of each lane zero.
        const __m128i red = halvesOfFloats(_mm_loadu_ps(r + j)), green = halvesOfFloats(_mm_loadu_ps(g + j));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + j), _mm_or_si128(red, _mm_slli_epi32(green, 16)));
    }
#else
    for (std::uint32_t j = 0; j < kPixelBatch; ++j)
        texels[j] = std::uint32_t{halfFromFloat(r[j])} | std::uint32_t{halfFromFloat(g[j])} << 16;
#endif
}

// A batch's plane to UNORM8 bytes (unorm8FromFloat's bits).
inline void packR8(const float* v, std::uint8_t* bytes) {
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(255.0f),
                 half = _mm_set1_ps(0.5f);
    __m128i words[4];
    for (std::uint32_t j = 0; j < kPixelBatch; j += 4) {
        __m128 x = _mm_max_ps(_mm_loadu_ps(v + j), zero); // NaN gives 0
        x = _mm_min_ps(x, one);
        words[j / 4] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(x, scale), half));
    }
    // Each word is 0 to 255: the saturating packs keep it.
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(words[0], words[1]), _mm_packs_epi32(words[2], words[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), packed);
#else
    for (std::uint32_t j = 0; j < kPixelBatch; ++j) bytes[j] = static_cast<std::uint8_t>(unorm8Bits(v[j]));
#endif
}

// Whether any of `count` halves at `at` is a signalling NaN (all-ones
// exponent, a mantissa, its top bit clear).
inline bool anySignallingHalf(const std::uint8_t* at, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i exponent = _mm_set1_epi16(0x7C00), mantissa = _mm_set1_epi16(0x3FF), quiet = _mm_set1_epi16(0x200),
                  zero = _mm_setzero_si128();
    __m128i any = zero;
    for (; i + 8 <= count; i += 8) {
        const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i * 2));
        const __m128i special = _mm_cmpeq_epi16(_mm_and_si128(h, exponent), exponent);
        const __m128i noMantissa = _mm_cmpeq_epi16(_mm_and_si128(h, mantissa), zero);
        const __m128i notQuiet = _mm_cmpeq_epi16(_mm_and_si128(h, quiet), zero);
        any = _mm_or_si128(any, _mm_andnot_si128(noMantissa, _mm_and_si128(special, notQuiet)));
    }
    if (_mm_movemask_epi8(any) != 0) return true;
#endif
    for (; i < count; ++i) {
        std::uint16_t h;
        std::memcpy(&h, at + i * 2, 2);
        if ((h & 0x7C00u) == 0x7C00u && (h & 0x03FFu) != 0 && (h & 0x0200u) == 0) return true;
    }
    return false;
}

#if defined(__SSE2__)
// 0xFF in byte j of the register where bit j of `mask` is set (j < 16).
inline __m128i byteLanes(std::uint32_t mask) {
    const __m128i bits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const auto low = static_cast<long long>(0x0101010101010101ull * (mask & 0xFFu));
    const auto high = static_cast<long long>(0x0101010101010101ull * ((mask >> 8) & 0xFFu));
    const __m128i spread = _mm_set_epi64x(high, low);
    return _mm_cmpeq_epi8(_mm_and_si128(spread, bits), bits);
}

// (b & m) | (a & ~m), byte by byte.
inline __m128i selectBytes(__m128i a, __m128i b, __m128i m) {
    return _mm_or_si128(_mm_and_si128(m, b), _mm_andnot_si128(m, a));
}

// A stencil operation on sixteen texels (the reference's bytes in `ref`).
inline __m128i stencilOpBytes(StencilOp op, __m128i value, __m128i ref) {
    switch (op) {
        case StencilOp::Zero:
            return _mm_setzero_si128();
        case StencilOp::Replace:
            return ref;
        case StencilOp::IncrementSaturate:
            return _mm_adds_epu8(value, _mm_set1_epi8(1));
        case StencilOp::DecrementSaturate:
            return _mm_subs_epu8(value, _mm_set1_epi8(1));
        case StencilOp::Invert:
            return _mm_xor_si128(value, _mm_set1_epi8(-1));
        default:
            return value;
    }
}
#endif

// A run's stencil references: refs' first n, or `ref` in each (refs null).
struct StencilRefs {
    const std::uint8_t* refs;
    std::uint8_t ref;
    std::uint8_t at(std::uint32_t j) const { return refs != nullptr ? refs[j] : ref; }
};

// The stencil test of the live pixels of a run of n (at most kPixelBatch)
// texels at `st`: those whose reference, masked by `readMask`, compares
// (op) with their texel, masked too, as unsigned numbers.
inline std::uint32_t stencilPasses(CompareOp op, const std::uint8_t* st, std::uint32_t n, std::uint32_t live,
                                   StencilRefs refs, std::uint8_t readMask) {
    if (op == CompareOp::Always) return live;
    if (op == CompareOp::Never) return 0;
#if defined(__SSE2__)
    alignas(16) std::uint8_t texels[kPixelBatch] = {}, references[kPixelBatch] = {};
    std::memcpy(texels, st, n);
    if (refs.refs != nullptr)
        std::memcpy(references, refs.refs, n);
    else
        std::memset(references, refs.ref, kPixelBatch);
    const __m128i mask = _mm_set1_epi8(static_cast<char>(readMask));
    const __m128i a = _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(references)), mask);
    const __m128i b = _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(texels)), mask);
    const __m128i equal = _mm_cmpeq_epi8(a, b), top = _mm_max_epu8(a, b);
    const __m128i atLeast = _mm_cmpeq_epi8(top, a), atMost = _mm_cmpeq_epi8(top, b); // a >= b, a <= b
    __m128i holds;
    switch (op) {
        case CompareOp::Less:
            holds = _mm_andnot_si128(atLeast, _mm_set1_epi8(-1));
            break;
        case CompareOp::Equal:
            holds = equal;
            break;
        case CompareOp::LessEqual:
            holds = atMost;
            break;
        case CompareOp::Greater:
            holds = _mm_andnot_si128(atMost, _mm_set1_epi8(-1));
            break;
        case CompareOp::NotEqual:
            holds = _mm_andnot_si128(equal, _mm_set1_epi8(-1));
            break;
        default: // GreaterEqual
            holds = atLeast;
            break;
    }
    return live & static_cast<std::uint32_t>(_mm_movemask_epi8(holds));
#else
    std::uint32_t pass = 0;
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint32_t a = refs.at(j) & readMask, b = st[j] & readMask;
        bool holds = false;
        switch (op) {
            case CompareOp::Less:
                holds = a < b;
                break;
            case CompareOp::Equal:
                holds = a == b;
                break;
            case CompareOp::LessEqual:
                holds = a <= b;
                break;
            case CompareOp::Greater:
                holds = a > b;
                break;
            case CompareOp::NotEqual:
                holds = a != b;
                break;
            default:
                holds = a >= b;
                break;
        }
        pass |= static_cast<std::uint32_t>(holds) << j;
    }
    return live & pass;
#endif
}

// The stencil writes of the live pixels of a run of n texels at `st`: a
// pixel failing the stencil test (not in `stencilPass`) takes `fail`, one
// passing it but failing the depth test (not in `pass`) `depthFail`, the
// others `passOp`; the bits of `writeMask` of each result replace the
// texel's.
inline void stencilWrites(StencilOp fail, StencilOp depthFail, StencilOp passOp, std::uint8_t* st, std::uint32_t n,
                          std::uint32_t live, std::uint32_t stencilPass, std::uint32_t pass, StencilRefs refs,
                          std::uint8_t writeMask) {
#if defined(__SSE2__)
    alignas(16) std::uint8_t texels[kPixelBatch] = {}, references[kPixelBatch] = {};
    std::memcpy(texels, st, n);
    if (refs.refs != nullptr)
        std::memcpy(references, refs.refs, n);
    else
        std::memset(references, refs.ref, kPixelBatch);
    const __m128i value = _mm_load_si128(reinterpret_cast<const __m128i*>(texels));
    const __m128i ref = _mm_load_si128(reinterpret_cast<const __m128i*>(references));
    const __m128i next = selectBytes(
        stencilOpBytes(fail, value, ref),
        selectBytes(stencilOpBytes(depthFail, value, ref), stencilOpBytes(passOp, value, ref), byteLanes(pass)),
        byteLanes(stencilPass));
    const __m128i written = selectBytes(value, next, _mm_set1_epi8(static_cast<char>(writeMask)));
    _mm_store_si128(reinterpret_cast<__m128i*>(texels), selectBytes(value, written, byteLanes(live)));
    std::memcpy(st, texels, n);
#else
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint32_t bit = 1u << j;
        if ((live & bit) == 0) continue;
        const StencilOp op = (stencilPass & bit) == 0 ? fail : (pass & bit) == 0 ? depthFail : passOp;
        const std::uint8_t value = st[j], r = refs.at(j);
        std::uint8_t next = value;
        switch (op) {
            case StencilOp::Zero:
                next = 0;
                break;
            case StencilOp::Replace:
                next = r;
                break;
            case StencilOp::IncrementSaturate:
                next = value == 255 ? 255 : static_cast<std::uint8_t>(value + 1);
                break;
            case StencilOp::DecrementSaturate:
                next = value == 0 ? 0 : static_cast<std::uint8_t>(value - 1);
                break;
            case StencilOp::Invert:
                next = static_cast<std::uint8_t>(~value);
                break;
            default:
                break;
        }
        st[j] = static_cast<std::uint8_t>((value & ~writeMask) | (next & writeMask));
    }
#endif
}

// One value in every lane of a batch.
inline void splat(float value, float* out) {
#if defined(__SSE2__)
    const __m128 v = _mm_set1_ps(value);
    for (std::uint32_t j = 0; j < kPixelBatch; j += 4) _mm_storeu_ps(out + j, v);
#else
    for (std::uint32_t j = 0; j < kPixelBatch; ++j) out[j] = value;
#endif
}

// plane with one iq for the batch: (a0 + ax x fx) x iq.
inline void planeOnce(float a0, float ax, const float* fx, float iq, float* out) {
#if defined(__SSE2__)
    const __m128 base = _mm_set1_ps(a0), step = _mm_set1_ps(ax), q = _mm_set1_ps(iq);
    for (std::uint32_t j = 0; j < kPixelBatch; j += 4)
        _mm_storeu_ps(out + j, _mm_mul_ps(_mm_add_ps(base, _mm_mul_ps(step, _mm_loadu_ps(fx + j))), q));
#else
    for (std::uint32_t j = 0; j < kPixelBatch; ++j) out[j] = (a0 + ax * fx[j]) * iq;
#endif
}

} // namespace varnel::rhi::cpu::lanes
