#include "core/maths.hpp"

#include "core/contract.hpp"
#include "core/outcome.hpp"

#include <bit>
#include <limits>
#include <xmmintrin.h>

namespace varnel::core {
namespace {

// Every operation below is one single-precision operation in source order;
// the build keeps it so (no contraction, no fast-math). Bit patterns are read
// as in the classic routines: hx the signed pattern, ix without its sign.

std::int32_t wordOf(float x) { return std::bit_cast<std::int32_t>(x); }
float floatOf(std::int32_t w) { return std::bit_cast<float>(w); }
float floatOf(std::uint32_t w) { return std::bit_cast<float>(w); }
float copySign(float x, float y) {
    return floatOf((std::bit_cast<std::uint32_t>(x) & 0x7fffffffu) | (std::bit_cast<std::uint32_t>(y) & 0x80000000u));
}
float flipSign(float x) { return floatOf(std::bit_cast<std::uint32_t>(x) ^ 0x80000000u); }
float absolute(float x) { return floatOf(std::bit_cast<std::uint32_t>(x) & 0x7fffffffu); }
// The truncating conversion the routines use; their arguments are in range.
float truncated(float x) { return static_cast<float>(static_cast<std::int32_t>(x)); }
float squareRoot(float x) { return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x))); }
// a + b with a as the first operand whatever the optimiser prefers: when both
// are NaN the result is a's, quieted. (The compiler may swap the operands of
// a plain addition, which changes only which NaN comes out.)
float addKeepingOrder(float a, float b) {
    asm("addss %1, %0" : "+x"(a) : "x"(b));
    return a;
}

constexpr float kHuge = 1.0e30f;
constexpr float kTiny = 1.0e-30f;
constexpr float kTwo8 = 256.0f;
constexpr float kTwoN8 = 0.00390625f;
constexpr float kTwo25 = 33554432.0f;
constexpr float kTwoM25 = 2.9802322388e-08f;

constexpr float kS1 = -1.6666667163e-01f;
constexpr float kS2 = 8.3333337680e-03f;
constexpr float kS3 = -1.9841270114e-04f;
constexpr float kS4 = 2.7557314297e-06f;
constexpr float kS5 = -2.5050759689e-08f;
constexpr float kS6 = 1.5896910177e-10f;

constexpr float kC1 = 4.1666667908e-02f;
constexpr float kC2 = -1.3888889225e-03f;
constexpr float kC3 = 2.4801587642e-05f;
constexpr float kC4 = -2.7557314297e-07f;
constexpr float kC5 = 2.0875723372e-09f;
constexpr float kC6 = -1.1359647598e-11f;

constexpr float kInvPio2 = 6.3661980629e-01f;
constexpr float kPio2_1 = 1.5707855225e+00f;
constexpr float kPio2_1t = 1.0804334124e-05f;
constexpr float kPio2_2 = 1.0804273188e-05f;
constexpr float kPio2_2t = 6.0770999344e-11f;
constexpr float kPio2_3 = 6.0770943833e-11f;
constexpr float kPio2_3t = 6.1232342629e-17f;

// pi/2 in 8-bit pieces for the large-argument kernel.
constexpr std::array<float, 11> kPio2Pieces = {
    1.5703125000e+00f, 4.5776367188e-04f, 2.5987625122e-05f, 7.5437128544e-08f, 6.0026650317e-11f, 7.3896444519e-13f,
    5.3845816694e-15f, 5.6378512969e-18f, 8.3009228831e-20f, 3.2756352257e-22f, 6.3331015649e-25f};
// Terms of the kernel's sum per precision.
constexpr std::array<std::int32_t, 3> kInitJk = {4, 7, 9};

// High words of n * pi/2 (n = 1 to 32), low 8 bits cleared: an argument
// close to one of them needs the extra reduction rounds.
constexpr std::array<std::int32_t, 32> kNpio2High = {
    0x3fc90f00, 0x40490f00, 0x4096cb00, 0x40c90f00, 0x40fb5300, 0x4116cb00, 0x412fed00, 0x41490f00,
    0x41623100, 0x417b5300, 0x418a3a00, 0x4196cb00, 0x41a35c00, 0x41afed00, 0x41bc7e00, 0x41c90f00,
    0x41d5a000, 0x41e23100, 0x41eec200, 0x41fb5300, 0x4203f200, 0x420a3a00, 0x42108300, 0x4216cb00,
    0x421d1400, 0x42235c00, 0x4229a500, 0x422fed00, 0x42363600, 0x423c7e00, 0x4242c700, 0x42490f00};

constexpr std::array<float, 4> kAtanHi = {4.6364760399e-01f, 7.8539812565e-01f, 9.8279368877e-01f, 1.5707962513e+00f};
constexpr std::array<float, 4> kAtanLo = {5.0121582440e-09f, 3.7748947079e-08f, 3.4473217170e-08f, 7.5497894159e-08f};
constexpr std::array<float, 11> kAT = {3.3333334327e-01f, -2.0000000298e-01f, 1.4285714924e-01f, -1.1111110449e-01f,
                                       9.0908870101e-02f, -7.6918758452e-02f, 6.6610731184e-02f, -5.8335702866e-02f,
                                       4.9768779427e-02f, -3.6531571299e-02f, 1.6285819933e-02f};
constexpr float kAtanLimit = 1.5707963705e+00f;

constexpr float kPiO4 = 7.8539818525e-01f;
constexpr float kPiO2 = 1.5707963705e+00f;
constexpr float kPi = 3.1415925026e+00f;
constexpr float kPiLo = 1.5099578832e-07f;
// pi/2 + pi_lo/2, the answer for a quotient beyond 2^60.
constexpr float kFarQuotient = 1.5707964897e+00f;

constexpr float kSinCosP = 1.5707963705e+00f;
constexpr float kA1 = -0.16666657f;
constexpr float kA2 = 0.0083330255f;
constexpr float kA3 = -0.00019807414f;
constexpr float kA4 = 2.601887e-06f;

// Working space of the large-argument kernel in chunks; single-precision
// arguments stay far below it.
constexpr int kKernelSpace = 20;

} // namespace

const std::array<std::int32_t, 198> kTwoOverPiChunks = {
    0xA2, 0xF9, 0x83, 0x6E, 0x4E, 0x44, 0x15, 0x29, 0xFC, 0x27, 0x57, 0xD1, 0xF5, 0x34, 0xDD, 0xC0, 0xDB, 0x62,
    0x95, 0x99, 0x3C, 0x43, 0x90, 0x41, 0xFE, 0x51, 0x63, 0xAB, 0xDE, 0xBB, 0xC5, 0x61, 0xB7, 0x24, 0x6E, 0x3A,
    0x42, 0x4D, 0xD2, 0xE0, 0x06, 0x49, 0x2E, 0xEA, 0x09, 0xD1, 0x92, 0x1C, 0xFE, 0x1D, 0xEB, 0x1C, 0xB1, 0x29,
    0xA7, 0x3E, 0xE8, 0x82, 0x35, 0xF5, 0x2E, 0xBB, 0x44, 0x84, 0xE9, 0x9C, 0x70, 0x26, 0xB4, 0x5F, 0x7E, 0x41,
    0x39, 0x91, 0xD6, 0x39, 0x83, 0x53, 0x39, 0xF4, 0x9C, 0x84, 0x5F, 0x8B, 0xBD, 0xF9, 0x28, 0x3B, 0x1F, 0xF8,
    0x97, 0xFF, 0xDE, 0x05, 0x98, 0x0F, 0xEF, 0x2F, 0x11, 0x8B, 0x5A, 0x0A, 0x6D, 0x1F, 0x6D, 0x36, 0x7E, 0xCF,
    0x27, 0xCB, 0x09, 0xB7, 0x4F, 0x46, 0x3F, 0x66, 0x9E, 0x5F, 0xEA, 0x2D, 0x75, 0x27, 0xBA, 0xC7, 0xEB, 0xE5,
    0xF1, 0x7B, 0x3D, 0x07, 0x39, 0xF7, 0x8A, 0x52, 0x92, 0xEA, 0x6B, 0xFB, 0x5F, 0xB1, 0x1F, 0x8D, 0x5D, 0x08,
    0x56, 0x03, 0x30, 0x46, 0xFC, 0x7B, 0x6B, 0xAB, 0xF0, 0xCF, 0xBC, 0x20, 0x9A, 0xF4, 0x36, 0x1D, 0xA9, 0xE3,
    0x91, 0x61, 0x5E, 0xE6, 0x1B, 0x08, 0x65, 0x99, 0x85, 0x5F, 0x14, 0xA0, 0x68, 0x40, 0x8D, 0xFF, 0xD8, 0x80,
    0x4D, 0x73, 0x27, 0x31, 0x06, 0x06, 0x15, 0x56, 0xCA, 0x73, 0xA8, 0xC9, 0x60, 0xE2, 0x7B, 0xC0, 0x8C, 0x6B};

float floorf(float x) {
    const std::int32_t hx = wordOf(x);
    const std::int32_t ix = hx & 0x7fffffff;
    const std::int32_t j0 = (ix >> 23) - 127;
    if (j0 < 0) {
        if (hx >= 0) return floatOf(std::int32_t{0});
        if (ix != 0) return -1.0f;
        return x; // -0
    }
    if (j0 < 23) {
        const std::uint32_t mask = 0x007fffffu >> j0;
        std::uint32_t bits = static_cast<std::uint32_t>(hx);
        if ((bits & mask) == 0) return x;
        if (hx < 0) bits += 0x00800000u >> j0;
        bits &= ~mask;
        return floatOf(bits);
    }
    if (j0 == 128) return x + x; // infinity or NaN
    return x;
}

float kernelSinf(float x, float y, std::int32_t iy) {
    const std::int32_t ix = wordOf(x) & 0x7fffffff;
    if (ix < 0x32000000) return x;
    const float z = x * x;
    const float v = z * x;
    const float r = kS2 + z * (kS3 + z * (kS4 + z * (kS5 + z * kS6)));
    if (iy == 0) return x + v * (kS1 + z * r);
    return x - ((z * (0.5f * y - v * r) - y) - v * kS1);
}

float kernelCosf(float x, float y) {
    const std::int32_t ix = wordOf(x) & 0x7fffffff;
    if (ix < 0x32000000) return 1.0f;
    const float z = x * x;
    const float r = z * (kC1 + z * (kC2 + z * (kC3 + z * (kC4 + z * (kC5 + z * kC6)))));
    if (ix < 0x3e99999a) return 1.0f - (0.5f * z - (z * r - x * y));
    const float qx = ix > 0x3f480000 ? 0.28125f : floatOf(ix - 0x01000000);
    const float hz = 0.5f * z - qx;
    const float a = 1.0f - qx;
    return a - (hz - (z * r - x * y));
}

PiOver2Reduction remPio2fFast(float x) {
    const std::int32_t hx = wordOf(x);
    const std::int32_t ix = hx & 0x7fffffff;
    // 0x43490fda is the largest float not above 2^7 * pi/2.
    if (ix > 0x43490fda) contractViolated("remPio2fFast takes |x| from 3pi/4 to 2^7 * pi/2");
    const float t = absolute(x);
    const std::int32_t n = static_cast<std::int32_t>(t * kInvPio2 + 0.5f);
    if (n < 1) contractViolated("remPio2fFast takes |x| from 3pi/4 to 2^7 * pi/2");
    const float fn = static_cast<float>(n);
    float r = t - fn * kPio2_1;
    float w = fn * kPio2_1t;
    PiOver2Reduction out;
    out.y0 = r - w;
    const bool nearMultiple = n >= 32 || (ix & 0x7fffff00) == kNpio2High[static_cast<std::size_t>(n - 1)];
    if (nearMultiple) {
        // Cancellation ate bits: take more of pi/2 in one or two more rounds.
        const std::int32_t j = ix >> 23;
        std::int32_t i = j - ((wordOf(out.y0) >> 23) & 0xff);
        if (i > 8) {
            float t2 = r;
            w = fn * kPio2_2;
            r = t2 - w;
            w = fn * kPio2_2t - ((t2 - r) - w);
            out.y0 = r - w;
            i = j - ((wordOf(out.y0) >> 23) & 0xff);
            if (i > 25) {
                t2 = r;
                w = fn * kPio2_3;
                r = t2 - w;
                w = fn * kPio2_3t - ((t2 - r) - w);
                out.y0 = r - w;
            }
        }
    }
    out.y1 = (r - out.y0) - w;
    out.n = n;
    if (hx < 0) {
        out.y0 = -out.y0;
        out.y1 = -out.y1;
        out.n = -n;
    }
    return out;
}

PiOver2Reduction kernelRemPio2f(const float* pieces, std::int32_t count, std::int32_t e0, std::int32_t precision,
                                const std::int32_t* twoOverPi) {
    if (count < 1 || count > 3 || precision < 0 || precision > 2 || e0 < 0 || e0 > 127) {
        contractViolated("kernelRemPio2f takes 1 to 3 pieces, precision 0 to 2 and e0 0 to 127");
    }
    const std::int32_t jk = kInitJk[static_cast<std::size_t>(precision)];
    const std::int32_t jp = jk;
    const std::int32_t jx = count - 1;
    std::int32_t jv = (e0 - 3) / 8;
    if (jv < 0) jv = 0;
    std::int32_t q0 = e0 - 8 * (jv + 1);

    std::int32_t iq[kKernelSpace] = {};
    float f[kKernelSpace + 3] = {};
    float fq[kKernelSpace] = {};
    float q[kKernelSpace] = {};

    // f holds the chunks of 2/pi that meet the pieces; q their products.
    for (std::int32_t i = 0, j = jv - jx; i <= jx + jk; ++i, ++j) {
        f[i] = j < 0 ? 0.0f : static_cast<float>(twoOverPi[j]);
    }
    for (std::int32_t i = 0; i <= jk; ++i) {
        float fw = 0.0f;
        for (std::int32_t j = 0; j <= jx; ++j) fw = fw + pieces[j] * f[jx + i - j];
        q[i] = fw;
    }

    std::int32_t jz = jk;
    std::int32_t n = 0;
    std::int32_t ih = 0;
    float z = 0.0f;
    for (;;) {
        // Distil q into 8-bit integer chunks iq, most significant last.
        z = q[jz];
        for (std::int32_t i = 0, j = jz; j > 0; ++i, --j) {
            const float fw = truncated(kTwoN8 * z);
            iq[i] = static_cast<std::int32_t>(z - kTwo8 * fw);
            z = q[j - 1] + fw;
        }
        z = scalbnf(z, q0);
        z = z - 8.0f * floorf(z * 0.125f);
        n = static_cast<std::int32_t>(z);
        z = z - static_cast<float>(n);
        ih = 0;
        if (q0 > 0) {
            const std::int32_t i = iq[jz - 1] >> (8 - q0);
            n += i;
            iq[jz - 1] -= i << (8 - q0);
            ih = iq[jz - 1] >> (7 - q0);
        } else if (q0 == 0) {
            // With eight-bit chunks this is always zero, so a fraction of a
            // half or more is not complemented when q0 is 0. The console's
            // routine tests it so and its results depend on it.
            ih = iq[jz - 1] >> 8;
        } else if (z >= 0.5f) {
            ih = 2;
        }

        if (ih > 0) {
            // The fraction is at least a half: take 1 - fraction.
            n += 1;
            std::int32_t carry = 0;
            for (std::int32_t i = 0; i < jz; ++i) {
                const std::int32_t j = iq[i];
                if (carry == 0) {
                    if (j != 0) {
                        carry = 1;
                        iq[i] = 0x100 - j;
                    }
                } else {
                    iq[i] = 0xff - j;
                }
            }
            if (q0 == 1)
                iq[jz - 1] &= 0x7f;
            else if (q0 == 2)
                iq[jz - 1] &= 0x3f;
            if (ih == 2) {
                z = 1.0f - z;
                if (carry != 0) z = z - scalbnf(1.0f, q0);
            }
        }

        // A zero fraction over every chunk beyond jk: bring in more of 2/pi.
        if (z == 0.0f) {
            std::int32_t any = 0;
            for (std::int32_t i = jz - 1; i >= jk; --i) any |= iq[i];
            if (any == 0) {
                std::int32_t k = 1;
                while (k < jk && iq[jk - k] == 0) ++k;
                if (jz + k + 1 >= kKernelSpace) {
                    contractViolated("kernelRemPio2f needs more than 20 chunks");
                }
                for (std::int32_t i = jz + 1; i <= jz + k; ++i) {
                    f[jx + i] = static_cast<float>(twoOverPi[jv + i]);
                    float fw = 0.0f;
                    for (std::int32_t j = 0; j <= jx; ++j) fw = fw + pieces[j] * f[jx + i - j];
                    q[i] = fw;
                }
                jz += k;
                continue;
            }
        }
        break;
    }

    // Drop zero chunks, or split the remaining fraction into chunks.
    if (z == 0.0f) {
        jz -= 1;
        q0 -= 8;
        while (iq[jz] == 0) {
            jz -= 1;
            q0 -= 8;
        }
    } else {
        z = scalbnf(z, -q0);
        if (z >= kTwo8) {
            const float fw = truncated(kTwoN8 * z);
            iq[jz] = static_cast<std::int32_t>(z - kTwo8 * fw);
            jz += 1;
            q0 += 8;
            iq[jz] = static_cast<std::int32_t>(fw);
        } else {
            iq[jz] = static_cast<std::int32_t>(z);
        }
    }

    float fw = scalbnf(1.0f, q0);
    for (std::int32_t i = jz; i >= 0; --i) {
        q[i] = fw * static_cast<float>(iq[i]);
        fw = fw * kTwoN8;
    }
    for (std::int32_t i = jz; i >= 0; --i) {
        fw = 0.0f;
        for (std::int32_t k = 0; k <= jp && k <= jz - i; ++k)
            fw = fw + kPio2Pieces[static_cast<std::size_t>(k)] * q[i + k];
        fq[jz - i] = fw;
    }

    PiOver2Reduction out;
    fw = 0.0f;
    for (std::int32_t i = jz; i >= 0; --i) fw = fw + fq[i];
    out.y0 = ih == 0 ? fw : -fw;
    if (precision > 0) {
        fw = fq[0] - fw;
        for (std::int32_t i = 1; i <= jz; ++i) fw = fw + fq[i];
        out.y1 = ih == 0 ? fw : -fw;
    }
    out.n = n & 7;
    return out;
}

PiOver2Reduction remPio2f(float x) {
    const std::int32_t hx = wordOf(x);
    const std::int32_t ix = hx & 0x7fffffff;
    PiOver2Reduction out;
    if (ix <= 0x3f490fd8) {
        out.y0 = x;
        out.y1 = 0.0f;
        return out;
    }
    if (ix < 0x4016cbe4) {
        // |x| < 3pi/4: one step of pi/2, with a second part of pi/2 when x
        // is close to it.
        const bool close = (ix & 0x7ffffff0) == 0x3fc90fd0;
        if (hx > 0) {
            float z = x - kPio2_1;
            if (!close) {
                out.y0 = z - kPio2_1t;
                out.y1 = (z - out.y0) - kPio2_1t;
            } else {
                z = z - kPio2_2;
                out.y0 = z - kPio2_2t;
                out.y1 = (z - out.y0) - kPio2_2t;
            }
            out.n = 1;
        } else {
            float z = x + kPio2_1;
            if (!close) {
                out.y0 = z + kPio2_1t;
                out.y1 = (z - out.y0) + kPio2_1t;
            } else {
                z = z + kPio2_2;
                out.y0 = z + kPio2_2t;
                out.y1 = (z - out.y0) + kPio2_2t;
            }
            out.n = -1;
        }
        return out;
    }
    if (ix <= 0x43490f80) return remPio2fFast(x);
    if (ix > 0x7f7fffff) {
        out.y0 = x - x;
        out.y1 = out.y0;
        return out;
    }
    // Large: |x| as three 8-bit pieces scaled by 2^-e0.
    const std::int32_t e0 = (ix >> 23) - 134;
    float z = floatOf(ix - (e0 << 23));
    float pieces[3];
    for (int i = 0; i < 2; ++i) {
        pieces[i] = truncated(z);
        z = (z - pieces[i]) * kTwo8;
    }
    pieces[2] = z;
    std::int32_t count = 3;
    while (count > 1 && pieces[count - 1] == 0.0f) --count;
    out = kernelRemPio2f(pieces, count, e0, 2, kTwoOverPiChunks.data());
    if (hx < 0) {
        out.y0 = -out.y0;
        out.y1 = -out.y1;
        out.n = -out.n;
    }
    return out;
}

float sinf(float x) {
    const std::int32_t ix = wordOf(x) & 0x7fffffff;
    if (ix <= 0x3f490fd8) return kernelSinf(x, 0.0f, 0);
    if (ix > 0x7f7fffff) return x - x;
    const PiOver2Reduction r = remPio2f(x);
    switch (r.n & 3) {
        case 0:
            return kernelSinf(r.y0, r.y1, 1);
        case 1:
            return kernelCosf(r.y0, r.y1);
        case 2:
            return -kernelSinf(r.y0, r.y1, 1);
        default:
            return -kernelCosf(r.y0, r.y1);
    }
}

float cosf(float x) {
    const std::int32_t ix = wordOf(x) & 0x7fffffff;
    if (ix <= 0x3f490fd8) return kernelCosf(x, 0.0f);
    if (ix > 0x7f7fffff) return x - x;
    const PiOver2Reduction r = remPio2f(x);
    switch (r.n & 3) {
        case 0:
            return kernelCosf(r.y0, r.y1);
        case 1:
            return -kernelSinf(r.y0, r.y1, 1);
        case 2:
            return -kernelCosf(r.y0, r.y1);
        default:
            return kernelSinf(r.y0, r.y1, 1);
    }
}

float scalbnf(float x, std::int32_t n) {
    std::uint32_t hx = std::bit_cast<std::uint32_t>(x);
    // The exponent sum is taken in 64 bits so that every n is defined; the
    // results are those of the 32-bit routine, whose wrapped sums fall into
    // its n > 50000 overflow branch.
    std::int64_t k = (hx & 0x7f800000u) >> 23;
    if (k == 0) {
        if ((hx & 0x7fffffffu) == 0) return x;
        x = x * kTwo25;
        hx = std::bit_cast<std::uint32_t>(x);
        k = static_cast<std::int64_t>((hx & 0x7f800000u) >> 23) - 25;
        if (n < -50000) return kTiny * x;
    }
    if (k == 0xff) return x + x;
    k = k + n;
    if (k > 0xfe) return kHuge * copySign(kHuge, x);
    if (k > 0) return floatOf((hx & 0x807fffffu) | (static_cast<std::uint32_t>(k) << 23));
    if (k <= -25) {
        if (n > 50000) return kHuge * copySign(kHuge, x);
        return kTiny * copySign(kTiny, x);
    }
    k += 25;
    const float scaled = floatOf((hx & 0x807fffffu) | (static_cast<std::uint32_t>(k) << 23));
    return scaled * kTwoM25;
}

float atanFloat(float x) {
    const std::int32_t hx = wordOf(x);
    const std::int32_t ix = hx & 0x7fffffff;
    if (ix >= 0x50800000) {
        if (ix > 0x7f800000) return x + x;
        return hx > 0 ? kAtanLimit : -kAtanLimit;
    }
    std::int32_t id = 0;
    if (ix < 0x3ee00000) {
        if (ix < 0x31000000) {
            if (kHuge + x > 1.0f) return x;
        }
        id = -1;
    } else {
        x = absolute(x);
        if (ix < 0x3f980000) {
            if (ix < 0x3f300000) {
                id = 0;
                x = ((x + x) - 1.0f) / (2.0f + x);
            } else {
                id = 1;
                x = (x - 1.0f) / (x + 1.0f);
            }
        } else if (ix < 0x401c0000) {
            id = 2;
            x = (x - 1.5f) / (1.0f + 1.5f * x);
        } else {
            id = 3;
            x = -1.0f / x;
        }
    }
    const float z = x * x;
    const float w = z * z;
    const float s1 = z * (kAT[0] + w * (kAT[2] + w * (kAT[4] + w * (kAT[6] + w * (kAT[8] + w * kAT[10])))));
    const float s2 = w * (kAT[1] + w * (kAT[3] + w * (kAT[5] + w * (kAT[7] + w * kAT[9]))));
    if (id < 0) return x - x * (s1 + s2);
    const auto at = static_cast<std::size_t>(id);
    const float result = kAtanHi[at] - ((x * (s1 + s2) - kAtanLo[at]) - x);
    return hx < 0 ? -result : result;
}

float atan2fCore(float y, float x) {
    const std::int32_t hx = wordOf(x);
    const std::int32_t ix = hx & 0x7fffffff;
    const std::int32_t hy = wordOf(y);
    const std::int32_t iy = hy & 0x7fffffff;
    if (ix > 0x7f800000 || iy > 0x7f800000) return addKeepingOrder(y, x);
    if (hx == 0x3f800000) return atanFloat(y);
    const std::int32_t m = ((hy >> 31) & 1) | ((hx >> 30) & 2);

    if (iy == 0) {
        switch (m) {
            case 0:
            case 1:
                return y;
            case 2:
                return kPi;
            default:
                return -kPi;
        }
    }
    if (ix == 0) return hy < 0 ? -kPiO2 : kPiO2;
    if (ix == 0x7f800000) {
        if (iy == 0x7f800000) {
            switch (m) {
                case 0:
                    return kPiO4;
                case 1:
                    return -kPiO4;
                case 2:
                    return 3.0f * kPiO4;
                default:
                    return -3.0f * kPiO4;
            }
        }
        switch (m) {
            case 0:
                return 0.0f;
            case 1:
                return -0.0f;
            case 2:
                return kPi;
            default:
                return -kPi;
        }
    }
    if (iy == 0x7f800000) return hy < 0 ? -kPiO2 : kPiO2;

    const std::int32_t k = (iy - ix) >> 23;
    float z = 0.0f;
    if (k > 60)
        z = kFarQuotient;
    else if (hx < 0 && k < -60)
        z = 0.0f;
    else
        z = atanFloat(absolute(y / x));
    switch (m) {
        case 0:
            return z;
        case 1:
            return flipSign(z);
        case 2:
            return kPi - (z - kPiLo);
        default:
            return (z - kPiLo) - kPi;
    }
}

Atan2Result atan2f(float y, float x, std::int32_t libraryMode) {
    Atan2Result out;
    out.value = atan2fCore(y, x);
    const bool nan = (wordOf(x) & 0x7fffffff) > 0x7f800000 || (wordOf(y) & 0x7fffffff) > 0x7f800000;
    if (libraryMode != kIeeeLibraryMode && !nan && x == 0.0f && y == 0.0f) {
        out.value = 0.0f;
        out.errorNumber = kDomainErrorNumber;
    }
    return out;
}

float atan2f(float y, float x) { return atan2f(y, x, 1).value; }

SineCosine sinCos(float x) {
    const bool negative = x < 0.0f;
    const float t = negative ? x + kSinCosP : kSinCosP - x;
    const float z = t * t;
    const float c =
        ((((t * kA1) * z + t) + ((t * kA2) * z) * z) + (((t * kA3) * z) * z) * z) + ((((t * kA4) * z) * z) * z) * z;
    const float s = squareRoot(absolute(1.0f - c * c));
    SineCosine out;
    out.sine = negative ? 0.0f - s : s + 0.0f;
    out.cosine = c + 0.0f;
    return out;
}

Vector4 transformPoint(const Matrix4& m, const Vector4& v) {
    Vector4 out{};
    for (std::size_t j = 0; j < 4; ++j) {
        out[j] = ((v[0] * m[j] + v[1] * m[4 + j]) + v[2] * m[8 + j]) + v[3] * m[12 + j];
    }
    return out;
}

Matrix4 rotationY(float x) {
    const SineCosine sc = sinCos(x);
    const float s = sc.sine;
    const float c = sc.cosine;
    const float zero = 0.0f;
    Matrix4 m{};
    m[0] = ((c + zero) + s * zero) + zero;
    m[2] = (((zero - s) + zero) + c * zero) + zero;
    m[4] = ((c * zero + zero) + s * zero) + zero;
    m[12] = m[4];
    m[6] = (((zero - s) * zero + zero) + c * zero) + zero;
    m[14] = m[6];
    m[8] = ((c * zero + zero) + s) + zero;
    m[10] = (((zero - s) * zero + zero) + c) + zero;
    m[5] = 1.0f;
    m[15] = 1.0f;
    return m;
}

std::int32_t consoleWord(float x) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    if ((bits & 0x7F800000u) > 0x4E800000u) {
        return (bits & 0x80000000u) != 0 ? std::numeric_limits<std::int32_t>::min()
                                         : std::numeric_limits<std::int32_t>::max();
    }
    // Below 2^31 in magnitude (the exponent of 2^30 holds up to 2^31 - 128):
    // the host's truncation is exact and defined.
    return static_cast<std::int32_t>(x);
}

} // namespace varnel::core
