#include "core/maths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

// References come from the platform's double-precision library (or exact
// arithmetic); the routines under test never call it themselves.

namespace varnel::core {
namespace {

std::uint32_t bitsOf(float x) { return std::bit_cast<std::uint32_t>(x); }
float fromBits(std::uint32_t b) { return std::bit_cast<float>(b); }

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Distance of got from the exact value want, in units of the last place of a
// float of want's size.
double ulpsOff(float got, double want) {
    if (std::isnan(want)) return std::isnan(got) ? 0.0 : std::numeric_limits<double>::infinity();
    if (std::isinf(want)) return static_cast<double>(got) == want ? 0.0 : std::numeric_limits<double>::infinity();
    int exponent = 0;
    std::frexp(want, &exponent); // |want| in [2^(exponent-1), 2^exponent)
    const double ulp = std::ldexp(1.0, std::max(exponent - 24, -149));
    return std::fabs(static_cast<double>(got) - want) / ulp;
}

// A named range of positive floats [lo, hi] sampled evenly over bit patterns,
// so that every binade in it gets its share, both ends included.
struct Range {
    std::string name;
    float lo;
    float hi;
    int count;
};

std::vector<float> samples(const Range& range) {
    std::vector<float> out;
    const std::uint32_t lo = bitsOf(range.lo);
    const std::uint32_t hi = bitsOf(range.hi);
    std::mt19937 random(lo ^ (hi << 1) ^ static_cast<std::uint32_t>(range.count));
    std::uniform_int_distribution<std::uint32_t> pick(lo, hi);
    out.push_back(range.lo);
    out.push_back(range.hi);
    for (int i = 0; i < range.count; ++i) out.push_back(fromBits(pick(random)));
    return out;
}

// The float nearest n * pi/2 and its neighbours up to k places away: the
// arguments whose reduction loses the most bits to cancellation.
std::vector<float> nearMultiplesOfHalfPi(int from, int to, int k) {
    std::vector<float> out;
    for (int n = from; n <= to; ++n) {
        const float nearest = static_cast<float>(static_cast<long double>(n) * 1.5707963267948966192313216916397514L);
        for (int d = -k; d <= k; ++d) out.push_back(fromBits(bitsOf(nearest) + static_cast<std::uint32_t>(d)));
    }
    return out;
}

// ---- floorf ----------------------------------------------------------------

TEST(ConsoleFloor, KeepsSignsAndNegativeZero) {
    struct Case {
        float x;
        std::uint32_t want;
    };
    const Case cases[] = {
        {-0.5f, 0xbf800000u},   {-0.0f, 0x80000000u},  {0.0f, 0x00000000u},        {0.5f, 0x00000000u},
        {-1.5f, 0xc0000000u},   {3.0f, 0x40400000u},   {-3.0f, 0xc0400000u},       {2.75f, 0x40000000u},
        {-1e-40f, 0xbf800000u}, {1e-40f, 0x00000000u}, {-8388607.5f, 0xcb000000u}, {8388607.5f, 0x4afffffeu},
        {1e30f, bitsOf(1e30f)}, {-kInf, 0xff800000u},  {kInf, 0x7f800000u},
    };
    for (const Case& c : cases) EXPECT_EQ(bitsOf(floorf(c.x)), c.want) << c.x;
    EXPECT_TRUE(std::isnan(floorf(kNaN)));
    EXPECT_TRUE(std::isnan(floorf(-kNaN)));
}

TEST(ConsoleFloor, EqualsTheExactFloorOverSweeps) {
    const Range ranges[] = {{"below one", 1e-30f, 0.999f, 2000},
                            {"fractional bits", 1.0f, 8388608.0f, 20000},
                            {"integral only", 8388608.0f, 3e38f, 2000}};
    for (const Range& range : ranges) {
        for (float x : samples(range)) {
            for (float v : {x, -x}) {
                const float want = static_cast<float>(std::floor(static_cast<double>(v)));
                ASSERT_EQ(bitsOf(floorf(v)), bitsOf(want)) << range.name << " " << v;
            }
        }
    }
}

// ---- sinf and cosf -------------------------------------------------------

TEST(ConsoleSineCosine, ZerosInfinitiesAndNaN) {
    EXPECT_EQ(bitsOf(sinf(-0.0f)), 0x80000000u);
    EXPECT_EQ(bitsOf(sinf(0.0f)), 0x00000000u);
    EXPECT_EQ(bitsOf(cosf(0.0f)), 0x3f800000u);
    EXPECT_EQ(bitsOf(cosf(-0.0f)), 0x3f800000u);
    // Below 2^-27 the kernels answer x and 1 outright.
    EXPECT_EQ(bitsOf(sinf(-1e-10f)), bitsOf(-1e-10f));
    EXPECT_EQ(bitsOf(cosf(1e-10f)), 0x3f800000u);
    for (float x : {kInf, -kInf, kNaN}) {
        EXPECT_TRUE(std::isnan(sinf(x))) << x;
        EXPECT_TRUE(std::isnan(cosf(x))) << x;
    }
}

// The classic single-precision kernels are good to about 1.34 places of the
// last bit (their coefficients are double ones rounded to float), and right
// next to pi/2, just outside the window where the second part of pi/2 is
// subtracted, the cosine is off by up to about 2.9 places. The bounds below
// hold with a little room to spare.
constexpr double kSineCosineUlps = 1.5;
constexpr double kNextToHalfPiUlps = 3.0;

// The large-argument kernel leaves a fraction of a half or more of x / (pi/2)
// uncomplemented when x's chunks fall on a byte boundary (e0 a multiple of 8
// from 8 up: exponent fields 142, 150, ..., 254), as the console's routine
// does. The reduced argument then reaches pi/2 instead of pi/4, and the
// kernels, used beyond their interval, are good to about 2.1 units of 2^-24
// absolute (measured over 3 million such arguments) rather than relative.
bool keepsWholeFraction(float x) {
    const std::uint32_t ix = bitsOf(x) & 0x7fffffffu;
    const std::int32_t e0 = static_cast<std::int32_t>(ix >> 23) - 134;
    return ix > 0x43490f80u && ix < 0x7f800000u && e0 >= 8 && e0 % 8 == 0;
}
constexpr double kWholeFractionAbsolute = 3.0 * 0x1p-24;

void expectSineCosineWithin(double ulps, const std::string& name, const std::vector<float>& xs) {
    for (float x : xs) {
        for (float v : {x, -x}) {
            const double d = static_cast<double>(v);
            const double wantSine = std::sin(d), wantCosine = std::cos(d);
            if (keepsWholeFraction(v)) {
                const double sineOff = std::fabs(static_cast<double>(sinf(v)) - wantSine);
                const double cosineOff = std::fabs(static_cast<double>(cosf(v)) - wantCosine);
                ASSERT_TRUE(ulpsOff(sinf(v), wantSine) <= ulps || sineOff <= kWholeFractionAbsolute)
                    << name << ": sinf(" << v << ") = " << sinf(v);
                ASSERT_TRUE(ulpsOff(cosf(v), wantCosine) <= ulps || cosineOff <= kWholeFractionAbsolute)
                    << name << ": cosf(" << v << ") = " << cosf(v);
                continue;
            }
            ASSERT_LE(ulpsOff(sinf(v), wantSine), ulps) << name << ": sinf(" << v << ") = " << sinf(v);
            ASSERT_LE(ulpsOff(cosf(v), wantCosine), ulps) << name << ": cosf(" << v << ") = " << cosf(v);
        }
    }
}

TEST(ConsoleSineCosine, CloseToTheTrueValuesOnEveryReductionAndKernelPath) {
    const Range ranges[] = {
        {"tiny kernel argument", 1e-30f, fromBits(0x31ffffff), 500},
        {"cosine kernel below 0.3", fromBits(0x32000000), fromBits(0x3e999999), 5000},
        {"cosine kernel up to 0.78125", fromBits(0x3e99999a), fromBits(0x3f480000), 5000},
        {"cosine kernel above 0.78125", fromBits(0x3f480001), fromBits(0x3f490fd8), 2000},
        {"one step of pi/2", fromBits(0x3f490fd9), fromBits(0x3fc90fbf), 5000},
        {"one step of pi/2", fromBits(0x3fc91000), fromBits(0x4016cbe3), 5000},
        {"medium, table of multiples", fromBits(0x4016cbe4), 49.0f, 20000},
        {"medium, beyond 32 multiples", 51.0f, fromBits(0x43490f80), 10000},
        {"large, 8-bit chunk kernel", fromBits(0x43490f81), 3.4028235e38f, 40000},
    };
    for (const Range& range : ranges) expectSineCosineWithin(kSineCosineUlps, range.name, samples(range));
    // Every float from 64 places below pi/2 to 36 above, the window of the
    // second part of pi/2 (0x3fc90fd0 to 0x3fc90fdf) included.
    std::vector<float> nextToHalfPi;
    for (std::uint32_t b = 0x3fc90fc0; b <= 0x3fc91000; ++b) nextToHalfPi.push_back(fromBits(b));
    expectSineCosineWithin(kNextToHalfPiUlps, "next to pi/2", nextToHalfPi);
    expectSineCosineWithin(kSineCosineUlps, "near multiples of pi/2, medium", nearMultiplesOfHalfPi(2, 128, 3));
    expectSineCosineWithin(kSineCosineUlps, "near multiples of pi/2, large", nearMultiplesOfHalfPi(129, 5000, 1));
}

TEST(ConsoleSineCosine, LargeArgumentsAtEveryExponent) {
    // cosf(1e30) reduces through the 8-bit chunk kernel; so does every
    // exponent from 2^8 to the largest float, each with several mantissas.
    std::vector<float> xs = {1e30f, 3.4028235e38f, fromBits(0x43490f81), 1e10f, 12345678.0f};
    std::mt19937 random(7);
    for (std::uint32_t exponent = 0x87; exponent <= 0xfe; ++exponent) {
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t mantissa = (i == 0) ? 0u : (random() & 0x7fffffu);
            xs.push_back(fromBits((exponent << 23) | mantissa));
        }
    }
    expectSineCosineWithin(kSineCosineUlps, "large exponents", xs);
}

// The floats closest to a multiple of pi/2 (26 to 29 zero or one bits after
// the point of x / (pi/2)), found by exact search over every float beyond
// 2^7 * pi/2: their reduction needs the kernel's extra chunks of 2/pi.
const std::vector<float> kHardestToReduce = {fromBits(0x6f79be45), fromBits(0x50a3e87f), fromBits(0x437ce5f1),
                                             fromBits(0x6ff9be45), fromBits(0x5123e87f), fromBits(0x6a1976f1),
                                             fromBits(0x65898498), fromBits(0x53b146a6), fromBits(0x77584625),
                                             fromBits(0x7ebdcda0), fromBits(0x723fa09a), fromBits(0x6c55da58)};

TEST(ConsoleSineCosine, HardestArgumentsToReduce) {
    expectSineCosineWithin(kSineCosineUlps, "hardest to reduce", kHardestToReduce);
}

// ---- reduction by pi/2 ---------------------------------------------------

// Checks x = n * pi/2 + y0 + y1 through the double-precision sine, which
// reduces exactly; the pair must be better than a float's precision.
void expectPreciseReduction(const std::string& name, const std::vector<float>& xs) {
    for (float x : xs) {
        for (float v : {x, -x}) {
            const PiOver2Reduction r = remPio2f(v);
            const double y = static_cast<double>(r.y0) + static_cast<double>(r.y1);
            ASSERT_LE(std::fabs(y), (keepsWholeFraction(v) ? 1.5707964 : 0.7853982) + 1e-6) << name << " " << v;
            ASSERT_LE(std::fabs(r.y1), std::fabs(r.y0) * 1.2e-7) << name << " " << v;
            double s = 0.0;
            switch (r.n & 3) {
                case 0:
                    s = std::sin(y);
                    break;
                case 1:
                    s = std::cos(y);
                    break;
                case 2:
                    s = -std::sin(y);
                    break;
                default:
                    s = -std::cos(y);
                    break;
            }
            // About a float's last place of y, and never worse than the
            // rounding of the 24-bit tail of pi/2 used next to pi/2.
            ASSERT_NEAR(s, std::sin(static_cast<double>(v)), std::fabs(y) * 0x1p-23 + 1e-12)
                << name << " " << v << " n " << r.n;
        }
    }
}

TEST(ConsoleReduction, RemainderPairMatchesTheTruePeriod) {
    const Range ranges[] = {
        {"one step of pi/2", fromBits(0x3f490fd9), fromBits(0x4016cbe3), 5000},
        {"medium", fromBits(0x4016cbe4), fromBits(0x43490f80), 20000},
        {"large", fromBits(0x43490f81), 3.4028235e38f, 20000},
    };
    for (const Range& range : ranges) expectPreciseReduction(range.name, samples(range));
    expectPreciseReduction("near multiples", nearMultiplesOfHalfPi(1, 3000, 2));
    expectPreciseReduction("hardest to reduce", kHardestToReduce);

    const PiOver2Reduction small = remPio2f(-0.5f);
    EXPECT_EQ(small.n, 0);
    EXPECT_EQ(bitsOf(small.y0), bitsOf(-0.5f));
    EXPECT_EQ(bitsOf(small.y1), 0u);
    for (float v : {kInf, -kInf, kNaN}) {
        const PiOver2Reduction r = remPio2f(v);
        EXPECT_EQ(r.n, 0);
        EXPECT_TRUE(std::isnan(r.y0));
        EXPECT_TRUE(std::isnan(r.y1));
    }
}

TEST(ConsoleReduction, KernelAtLowerPrecisionsStaysCloseToTheFullPair) {
    // 1e30 = 2^e0 times the pieces (8-bit chunks of its 24-bit mantissa).
    const float x = 1e30f;
    const std::int32_t e0 = static_cast<std::int32_t>((bitsOf(x) >> 23) & 0xff) - 134;
    float z = fromBits(bitsOf(x) - (static_cast<std::uint32_t>(e0) << 23));
    float pieces[3];
    pieces[0] = std::trunc(z);
    z = (z - pieces[0]) * 256.0f;
    pieces[1] = std::trunc(z);
    pieces[2] = (z - pieces[1]) * 256.0f;
    ASSERT_EQ(static_cast<double>(pieces[0]) * 0x1p16 + pieces[1] * 0x1p8 + pieces[2],
              std::ldexp(static_cast<double>(x), -e0 + 16));

    const PiOver2Reduction full = kernelRemPio2f(pieces, 3, e0, 2, kTwoOverPiChunks.data());
    const PiOver2Reduction viaRem = remPio2f(x);
    EXPECT_EQ(full.n, viaRem.n & 7);
    EXPECT_EQ(bitsOf(full.y0), bitsOf(viaRem.y0));
    EXPECT_EQ(bitsOf(full.y1), bitsOf(viaRem.y1));
    for (std::int32_t precision : {0, 1}) {
        const PiOver2Reduction lower = kernelRemPio2f(pieces, 3, e0, precision, kTwoOverPiChunks.data());
        EXPECT_EQ(lower.n, full.n) << precision;
        EXPECT_NEAR(lower.y0, full.y0, 1e-6) << precision;
    }
    EXPECT_EQ(bitsOf(kernelRemPio2f(pieces, 3, e0, 0, kTwoOverPiChunks.data()).y1), 0u);
}

// ---- scalbnf --------------------------------------------------------------

TEST(ConsoleScalbn, SubnormalsOverflowAndExtremeCounts) {
    struct Case {
        float x;
        std::int32_t n;
        std::uint32_t want;
    };
    const Case cases[] = {
        {1.0f, -149, 0x00000001u},  // smallest subnormal
        {1.0f, -150, 0x00000000u},  // half of it rounds to even: zero
        {1.5f, -149, 0x00000002u},  // 1.5 places rounds to 2
        {1.25f, -148, 0x00000002u}, // 2.5 places rounds to even 2
        {1.75f, -149, 0x00000002u},
        {1.5f, -130, 0x000c0000u},
        {-1.0f, -126, 0x80800000u},      // smallest normal, sign kept
        {fromBits(1), 149, 0x3f800000u}, // a subnormal scaled back up
        {fromBits(0x00400000), 1, 0x00800000u},
        {1.0f, 127, 0x7f000000u},
        {1.0f, 128, 0x7f800000u}, // huge * huge
        {-1.0f, 128, 0xff800000u},
        {fromBits(0x00000003), -60000, 0x00000000u}, // subnormal: tiny * x
        {-fromBits(0x00000003), -60000, 0x80000000u},
        {1.0f, -200, 0x00000000u}, // tiny * tiny
        {-1.0f, -200, 0x80000000u},
        {0.0f, 100, 0x00000000u},
        {-0.0f, -100, 0x80000000u},
        {kInf, -5, 0x7f800000u},
        {-kInf, 5, 0xff800000u},
        // Counts at the ends of the range: the exponent sum must not wrap.
        {1.0f, std::numeric_limits<std::int32_t>::max(), 0x7f800000u},
        {-3.0f, std::numeric_limits<std::int32_t>::max(), 0xff800000u},
        {fromBits(5), std::numeric_limits<std::int32_t>::max(), 0x7f800000u},
        {1.0f, std::numeric_limits<std::int32_t>::min(), 0x00000000u},
        {-2.0f, std::numeric_limits<std::int32_t>::min(), 0x80000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bitsOf(scalbnf(c.x, c.n)), c.want) << c.x << " * 2^" << c.n;
    }
    EXPECT_TRUE(std::isnan(scalbnf(kNaN, 3)));
}

TEST(ConsoleScalbn, EqualsTheRoundedExactProduct) {
    const Range ranges[] = {{"subnormal", fromBits(1), fromBits(0x007fffff), 3000},
                            {"normal", fromBits(0x00800000), 3.4028235e38f, 10000}};
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int32_t> count(-300, 300);
    for (const Range& range : ranges) {
        for (float x : samples(range)) {
            for (float v : {x, -x}) {
                const std::int32_t n = count(random);
                const float want = static_cast<float>(std::ldexp(static_cast<double>(v), n));
                ASSERT_EQ(bitsOf(scalbnf(v, n)), bitsOf(want)) << range.name << " " << v << " * 2^" << n;
            }
        }
    }
}

// ---- atanFloat ------------------------------------------------------------

TEST(ConsoleArctangent, LimitsTinyArgumentsAndNaN) {
    EXPECT_EQ(bitsOf(atanFloat(0x1p40f)), 0x3fc90fdbu);
    EXPECT_EQ(bitsOf(atanFloat(-0x1p40f)), 0xbfc90fdbu);
    EXPECT_EQ(bitsOf(atanFloat(kInf)), 0x3fc90fdbu);
    EXPECT_EQ(bitsOf(atanFloat(-kInf)), 0xbfc90fdbu);
    EXPECT_EQ(bitsOf(atanFloat(1e-30f)), bitsOf(1e-30f));
    EXPECT_EQ(bitsOf(atanFloat(-0.0f)), 0x80000000u);
    EXPECT_TRUE(std::isnan(atanFloat(kNaN)));
}

TEST(ConsoleArctangent, WithinOneUlpOnEveryRange) {
    const Range ranges[] = {
        {"below 2^-29", 1e-38f, fromBits(0x30ffffff), 500},
        {"below 0.4375", fromBits(0x31000000), fromBits(0x3edfffff), 10000},
        {"0.4375 to 0.6875", fromBits(0x3ee00000), fromBits(0x3f2fffff), 5000},
        {"0.6875 to 1.1875", fromBits(0x3f300000), fromBits(0x3f97ffff), 5000},
        {"1.1875 to 2.4375", fromBits(0x3f980000), fromBits(0x401bffff), 5000},
        {"2.4375 to 2^34", fromBits(0x401c0000), fromBits(0x507fffff), 10000},
        {"beyond 2^34", fromBits(0x50800000), 3.4028235e38f, 500},
    };
    for (const Range& range : ranges) {
        for (float x : samples(range)) {
            for (float v : {x, -x}) {
                ASSERT_LE(ulpsOff(atanFloat(v), std::atan(static_cast<double>(v))), 1.0)
                    << range.name << ": atanFloat(" << v << ") = " << atanFloat(v);
            }
        }
    }
}

// ---- atan2f ---------------------------------------------------------------

TEST(ConsoleAtan2, ZerosInfinitiesAndFarQuotients) {
    struct Case {
        float y;
        float x;
        std::uint32_t want;
    };
    constexpr std::uint32_t pi = 0x40490fdau, halfPi = 0x3fc90fdbu, quarterPi = 0x3f490fdbu;
    const Case cases[] = {
        {0.0f, -0.0f, pi},
        {-0.0f, -1.0f, pi | 0x80000000u},
        {0.0f, 5.0f, 0x00000000u},
        {-0.0f, 5.0f, 0x80000000u},
        {0.0f, -5.0f, pi},
        {-0.0f, 0.0f, 0x80000000u},
        {3.0f, 0.0f, halfPi},
        {-3.0f, -0.0f, halfPi | 0x80000000u},
        {kInf, kInf, quarterPi},
        {-kInf, kInf, quarterPi | 0x80000000u},
        {kInf, -kInf, 0x4016cbe4u},
        {-kInf, -kInf, 0xc016cbe4u},
        {1.0f, kInf, 0x00000000u},
        {-1.0f, kInf, 0x80000000u},
        {1.0f, -kInf, pi},
        {-1.0f, -kInf, pi | 0x80000000u},
        {kInf, 5.0f, halfPi},
        {-kInf, -5.0f, halfPi | 0x80000000u},
        // Quotient beyond 2^60: pi/2 + pi_lo/2, rounded up one place.
        {0x1p64f, 2.0f, 0x3fc90fdcu},
        {-0x1p64f, 2.0f, 0xbfc90fdcu},
        // Quotient below 2^-60 with x negative: pi - (0 - pi_lo), which rounds
        // up to the float nearest pi.
        {1.0f, -0x1p64f, 0x40490fdbu},
        {-1.0f, -0x1p64f, 0xc0490fdbu},
        // ... and with x positive the tiny quotient itself.
        {1.0f, 0x1p64f, 0x1f800000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bitsOf(atan2fCore(c.y, c.x)), c.want) << c.y << ", " << c.x;
        EXPECT_EQ(bitsOf(atan2f(c.y, c.x, kIeeeLibraryMode).value), c.want) << c.y << ", " << c.x;
    }
    EXPECT_TRUE(std::isnan(atan2fCore(kNaN, 1.0f)));
    EXPECT_TRUE(std::isnan(atan2fCore(1.0f, kNaN)));
    EXPECT_TRUE(std::isnan(atan2fCore(0.0f, kNaN)));
    // Two NaNs: y + x in that order, so y's NaN comes out (quieted).
    EXPECT_EQ(bitsOf(atan2fCore(fromBits(0xffa00002), fromBits(0x7fc00003))), 0xffe00002u);
    EXPECT_EQ(bitsOf(atan2fCore(fromBits(0x7fc00003), fromBits(0xffc00002))), 0x7fc00003u);
}

TEST(ConsoleAtan2, XOfOneIsThePlainArctangent) {
    for (float y : samples({"y", 1e-20f, 1e20f, 2000})) {
        for (float v : {y, -y}) EXPECT_EQ(bitsOf(atan2fCore(v, 1.0f)), bitsOf(atanFloat(v))) << v;
    }
}

TEST(ConsoleAtan2, TwoZerosGiveErrorNumber33OutsideThePlainMode) {
    struct Case {
        float y;
        float x;
        std::int32_t mode;
        std::uint32_t want;
        std::int32_t errorNumber;
    };
    const Case cases[] = {
        {0.0f, -0.0f, 1, 0x00000000u, 33},  {-0.0f, -0.0f, 1, 0x00000000u, 33}, {-0.0f, 0.0f, 0, 0x00000000u, 33},
        {0.0f, 0.0f, 2, 0x00000000u, 33},   {0.0f, -0.0f, -1, 0x40490fdau, 0},  {-0.0f, -0.0f, -1, 0xc0490fdau, 0},
        {-0.0f, 1e-45f, 1, 0x80000000u, 0}, // a subnormal x is not zero
        {1.0f, 0.0f, 1, 0x3fc90fdbu, 0},
    };
    for (const Case& c : cases) {
        const Atan2Result r = atan2f(c.y, c.x, c.mode);
        EXPECT_EQ(bitsOf(r.value), c.want) << c.y << ", " << c.x << " mode " << c.mode;
        EXPECT_EQ(r.errorNumber, c.errorNumber) << c.y << ", " << c.x << " mode " << c.mode;
    }
    for (const auto& [y, x] : {std::pair{kNaN, 0.0f}, std::pair{0.0f, kNaN}}) {
        const Atan2Result nan = atan2f(y, x, 1);
        EXPECT_TRUE(std::isnan(nan.value));
        EXPECT_EQ(nan.errorNumber, 0);
    }

    // The callers' two-argument form is mode 1's float.
    EXPECT_EQ(bitsOf(atan2f(0.0f, -0.0f)), 0x00000000u);
    EXPECT_EQ(bitsOf(atan2f(-0.0f, 0.0f)), 0x00000000u);
    EXPECT_EQ(bitsOf(atan2f(-0.0f, -2.0f)), 0xc0490fdau);
    EXPECT_EQ(bitsOf(atan2f(3.0f, -4.0f)), bitsOf(atan2fCore(3.0f, -4.0f)));
}

TEST(ConsoleAtan2, CloseToTheTrueAngleInEveryQuadrant) {
    // The quotient y / x is rounded first (half a place, a whole one when the
    // angle falls into the binade below), then the arctangent adds its own
    // error (under one place): two places bound the sum.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    std::uniform_int_distribution<int> exponent(-29, 29);
    std::uniform_int_distribution<int> near(-3, 3);
    for (int i = 0; i < 40000; ++i) {
        float y = std::ldexp(mantissa(random), exponent(random));
        // Every other pair keeps y and x within a few binades of each other;
        // quotients beyond 2^60 (exact cases above) stay out of reach.
        float x = (i % 2 == 0) ? std::ldexp(mantissa(random), exponent(random))
                               : std::ldexp(mantissa(random), std::ilogb(y) + near(random));
        for (float sy : {y, -y}) {
            for (float sx : {x, -x}) {
                if (sx == 1.0f) continue;
                const double want = std::atan2(static_cast<double>(sy), static_cast<double>(sx));
                const double off = ulpsOff(atan2f(sy, sx), want);
                ASSERT_LE(off, 2.0) << "atan2f(" << sy << ", " << sx << ") = " << atan2f(sy, sx);
            }
        }
    }
}

// ---- the game's sinCos, transformPoint and rotationY --------------------

TEST(GameSinCos, ExactValuesAtZeroQuarterTurnAndHalfTurn) {
    const SineCosine zero = sinCos(0.0f);
    EXPECT_EQ(bitsOf(zero.sine), 0x00000000u);
    EXPECT_EQ(bitsOf(zero.cosine), 0x3f800000u);

    const SineCosine quarter = sinCos(fromBits(0x3fc90fdb));
    EXPECT_EQ(bitsOf(quarter.sine), 0x3f800000u);
    EXPECT_EQ(bitsOf(quarter.cosine), 0x00000000u);

    // The most negative angle: the sine comes out +0, never -0.
    const SineCosine half = sinCos(fromBits(0xc0490fdb));
    EXPECT_EQ(bitsOf(half.sine), 0x00000000u);
    EXPECT_EQ(bitsOf(half.cosine), 0xbf800000u);

    const SineCosine negativeZero = sinCos(-0.0f);
    EXPECT_EQ(bitsOf(negativeZero.sine), 0x00000000u);
    EXPECT_EQ(bitsOf(negativeZero.cosine), 0x3f800000u);

    const SineCosine nan = sinCos(kNaN);
    EXPECT_TRUE(std::isnan(nan.sine));
    EXPECT_TRUE(std::isnan(nan.cosine));
}

TEST(GameSinCos, FollowsTheTrueSineAndCosineOverAHalfTurnEachWay) {
    // The polynomial is the game's, not a correctly rounded one: the cosine
    // is good to a few places, the sine (a square root of 1 - c^2) loses
    // precision where the cosine is close to 1.
    for (float x : samples({"angle", 1e-6f, fromBits(0x40490fdb), 20000})) {
        for (float v : {x, -x}) {
            const SineCosine sc = sinCos(v);
            const double s = std::sin(static_cast<double>(v));
            const double c = std::cos(static_cast<double>(v));
            ASSERT_NEAR(sc.cosine, c, 5e-7) << v;
            ASSERT_NEAR(sc.sine, s, std::fabs(s) > 0.05 ? 1e-5 : 6e-4) << v;
            ASSERT_FALSE(std::signbit(sc.sine) && v > 0.0f) << v;
            ASSERT_FALSE(sc.sine > 0.0f && v < 0.0f) << v;
        }
    }
}

TEST(GameVectors, TransformPointSumsTheRowsInOrder) {
    // Column j of rows 0..3: 1e8, -1e8, 1, 0.5. Summed in row order the
    // large terms cancel first; any other order loses the 1.
    Matrix4 m{};
    for (std::size_t j = 0; j < 4; ++j) {
        m[j] = 1e8f;
        m[4 + j] = -1e8f;
        m[8 + j] = 1.0f;
        m[12 + j] = 0.5f;
    }
    const Vector4 out = transformPoint(m, {1.0f, 1.0f, 1.0f, 1.0f});
    for (float lane : out) EXPECT_EQ(lane, 1.5f);

    // Rows are scaled by the matching component: (1,2,3,4) times a small
    // integer matrix, worked out by hand.
    const Matrix4 small = {1, 0, 2, 0, 0, 1, 0, 3, 4, 0, 1, 0, 0, 5, 0, 1};
    const Vector4 product = transformPoint(small, {1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(product, (Vector4{13.0f, 22.0f, 5.0f, 10.0f}));

    // The identity keeps finite components but not a -0 among non-negatives.
    const Matrix4 identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Vector4 kept = transformPoint(identity, {2.5f, -0.0f, -7.0f, 1.0f});
    EXPECT_EQ(bitsOf(kept[0]), bitsOf(2.5f));
    EXPECT_EQ(bitsOf(kept[1]), 0x00000000u);
    EXPECT_EQ(bitsOf(kept[2]), bitsOf(-7.0f));
    EXPECT_EQ(bitsOf(kept[3]), bitsOf(1.0f));
}

TEST(GameVectors, RotationYIsBuiltFromSinCosWithPositiveZeros) {
    const Matrix4 identity = rotationY(0.0f);
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint32_t want = (i % 5 == 0) ? 0x3f800000u : 0x00000000u;
        EXPECT_EQ(bitsOf(identity[i]), want) << "element " << i;
    }

    for (float angle : {0.7f, -2.0f, fromBits(0xc0490fdb), 3.0f, -0.0f}) {
        const SineCosine sc = sinCos(angle);
        const Matrix4 m = rotationY(angle);
        const float want[16] = {sc.cosine, 0, -sc.sine, 0, 0, 1, 0, 0, sc.sine, 0, sc.cosine, 0, 0, 0, 0, 1};
        for (std::size_t i = 0; i < 16; ++i) {
            const float w = (want[i] == 0.0f) ? 0.0f : want[i]; // every zero positive
            EXPECT_EQ(bitsOf(m[i]), bitsOf(w)) << "angle " << angle << " element " << i;
        }
    }

    // A NaN angle reaches every element that involves s or c, the zero
    // terms included; the constant elements stay.
    const Matrix4 nan = rotationY(kNaN);
    for (std::size_t i : {0u, 2u, 4u, 6u, 8u, 10u, 12u, 14u}) EXPECT_TRUE(std::isnan(nan[i])) << i;
    for (std::size_t i : {1u, 3u, 7u, 9u, 11u, 13u}) EXPECT_EQ(bitsOf(nan[i]), 0u) << i;
    EXPECT_EQ(nan[5], 1.0f);
    EXPECT_EQ(nan[15], 1.0f);
}

// ---- exact bits ----------------------------------------------------------

// Expected patterns worked out apart from these routines: each operation of
// their algorithms done in double precision and rounded to single on its own
// (exact for +, -, *, / and the square root), so any other order, fused
// operation or constant shows up as a changed bit.
TEST(ConsoleMathsBits, EveryKernelAndReductionPathGivesTheExpectedBits) {
    struct One {
        std::uint32_t x, want;
    };
    struct Two {
        std::uint32_t x, first, second;
    };
    // x, sinf(x), cosf(x): both kernels' branches, one step of pi/2 with and
    // without its second part, and the medium reduction with and without its
    // extra rounds.
    const Two sineCosine[] = {
        {0x3e4ccccdu, 0x3e4b6ff9u, 0x3f7ae5a5u}, {0x3f000000u, 0x3ef57744u, 0x3f60a940u},
        {0x3f48f5c3u, 0x3f34f27fu, 0x3f351765u}, {0xbf47ae14u, 0xbf340a1eu, 0x3f35fe6eu},
        {0x3f800000u, 0x3f576aa5u, 0x3f0a5140u}, {0xbf99999au, 0xbf6e9a1eu, 0x3eb986f3u},
        {0x3fc90fdbu, 0x3f800000u, 0xb33bbd2eu}, {0x40000000u, 0x3f68c7b7u, 0xbed51133u},
        {0xc0200000u, 0xbf193578u, 0xbf4d17bfu}, {0x41200000u, 0xbf0b44f8u, 0xbf56cd64u},
        {0x42c80000u, 0xbf01a12eu, 0x3f5cc0eeu}, {0xc3310000u, 0xbf60a9b9u, 0x3ef57588u},
        {0x43480000u, 0xbf5f9069u, 0x3ef970aau}, {0x3fc90fd5u, 0x3f800000u, 0x3534442du},
        {0x40c90fdbu, 0x343bbd2eu, 0x3f800000u}, {0x42c90fdbu, 0x363bbd2eu, 0x3f800000u},
    };
    for (const Two& c : sineCosine) {
        EXPECT_EQ(bitsOf(sinf(fromBits(c.x))), c.first) << std::hex << c.x;
        EXPECT_EQ(bitsOf(cosf(fromBits(c.x))), c.second) << std::hex << c.x;
    }
    const One arctangent[] = {
        {0x3dcccccdu, 0x3dcc1f14u}, {0x3e99999au, 0x3e9539d4u}, {0xbf000000u, 0xbeed6338u},
        {0x3f666666u, 0x3f3b99c5u}, {0xbfd9999au, 0xbf850052u}, {0x4019999au, 0x3f968757u},
        {0x40400000u, 0x3f9fe0bbu}, {0xc47a0000u, 0xbfc8ef16u}, {0x3727c5acu, 0x3727c5acu},
    };
    for (const One& c : arctangent) EXPECT_EQ(bitsOf(atanFloat(fromBits(c.x))), c.want) << std::hex << c.x;
    // y, x, atan2f(y, x) in every quadrant.
    const Two twoArgument[] = {
        {0x3f800000u, 0x40000000u, 0x3eed6338u}, {0xc0400000u, 0xc0800000u, 0xc01fe0bcu},
        {0x40a00000u, 0xbf800000u, 0x3fe2541cu}, {0xbe800000u, 0x40e00000u, 0xbd12393cu},
        {0x3b03126fu, 0x3b449ba6u, 0x3f168757u},
    };
    for (const Two& c : twoArgument)
        EXPECT_EQ(bitsOf(atan2f(fromBits(c.x), fromBits(c.first))), c.second) << std::hex << c.x << " " << c.first;
    // x, and the game's sine and cosine of it.
    const Two game[] = {
        {0x3e99999au, 0x3e974e70u, 0x3f7490eeu}, {0xbf99999au, 0xbf6e9a1du, 0x3eb986f5u},
        {0x4039999au, 0x3e74fdd8u, 0xbf7890b6u}, {0xc0400000u, 0xbe1081c6u, 0xbf7d7026u},
        {0x3a83126fu, 0x3a87c3b6u, 0x3f7ffff7u}, {0xbf333333u, 0xbf24eb73u, 0x3f43ccb3u},
        {0x40490fdau, 0x00000000u, 0xbf800000u},
    };
    for (const Two& c : game) {
        const SineCosine sc = sinCos(fromBits(c.x));
        EXPECT_EQ(bitsOf(sc.sine), c.first) << std::hex << c.x;
        EXPECT_EQ(bitsOf(sc.cosine), c.second) << std::hex << c.x;
    }
}

// The same reference over sweeps of evenly spaced bit patterns (both signs),
// folded into FNV-1a 64 of the result patterns in order.
std::uint64_t foldBits(std::uint64_t hash, float x) {
    const std::uint32_t b = bitsOf(x);
    for (int k = 0; k < 4; ++k) {
        hash ^= (b >> (8 * k)) & 0xffu;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::vector<std::uint32_t> evenPatterns(std::uint32_t lo, std::uint32_t hi, int count) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<std::uint32_t>(lo + std::uint64_t{hi - lo} * static_cast<std::uint64_t>(i) /
                                                          static_cast<std::uint64_t>(count - 1)));
    return out;
}

TEST(ConsoleMathsBits, SweepsGiveTheExpectedBitsEverywhere) {
    constexpr std::uint64_t basis = 0xcbf29ce484222325ULL;
    constexpr int count = 20000;
    std::uint64_t sineCosine = basis, arctangent = basis, game = basis, twoArgument = basis;
    // Up to the end of the medium reduction.
    for (std::uint32_t b : evenPatterns(0x32000000u, 0x43490f80u, count)) {
        for (std::uint32_t sign : {0u, 0x80000000u}) {
            sineCosine = foldBits(sineCosine, sinf(fromBits(b | sign)));
            sineCosine = foldBits(sineCosine, cosf(fromBits(b | sign)));
        }
    }
    for (std::uint32_t b : evenPatterns(0x31000000u, 0x50800000u, count))
        for (std::uint32_t sign : {0u, 0x80000000u}) arctangent = foldBits(arctangent, atanFloat(fromBits(b | sign)));
    for (std::uint32_t b : evenPatterns(0x30000000u, 0x40490fdbu, count)) {
        for (std::uint32_t sign : {0u, 0x80000000u}) {
            const SineCosine sc = sinCos(fromBits(b | sign));
            game = foldBits(game, sc.sine);
            game = foldBits(game, sc.cosine);
        }
    }
    // Beyond it, through the 8-bit chunk kernel, the hardest arguments last.
    std::uint64_t large = basis;
    std::vector<std::uint32_t> largePatterns = evenPatterns(0x43490f81u, 0x7f7fffffu, count);
    for (float x : kHardestToReduce) largePatterns.push_back(bitsOf(x));
    for (std::uint32_t b : largePatterns) {
        for (std::uint32_t sign : {0u, 0x80000000u}) {
            large = foldBits(large, sinf(fromBits(b | sign)));
            large = foldBits(large, cosf(fromBits(b | sign)));
        }
    }
    // Pairs from the game's linear congruential generator, within 2^12 of
    // each other, in all four quadrants.
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = (state * 1103515245u + 12345u) & 0x7fffffffu;
        return 0x3c000000u + state % 0x06000000u;
    };
    for (int i = 0; i < count; ++i) {
        const std::uint32_t y = next();
        const std::uint32_t x = next();
        for (std::uint32_t signY : {0u, 0x80000000u})
            for (std::uint32_t signX : {0u, 0x80000000u})
                twoArgument = foldBits(twoArgument, atan2f(fromBits(y | signY), fromBits(x | signX)));
    }
    EXPECT_EQ(sineCosine, 0x99202f893f170781ULL);
    EXPECT_EQ(large, 0x862db1d880af8f21ULL);
    EXPECT_EQ(arctangent, 0xad9ce9b64a8213ddULL);
    EXPECT_EQ(game, 0x23fac08df1f3ce19ULL);
    EXPECT_EQ(twoArgument, 0x6c9e22522a9514c9ULL);
}

TEST(ConsoleReduction, MediumReductionTakesItsWholeRange) {
    // The medium reduction serves 3pi/4 up to 2^7 * pi/2, the top of it
    // included (remPio2f hands it only up to 0x43490f80).
    for (std::uint32_t b : {0x4016cbe4u, 0x43490f80u, 0x43490f81u, 0x43490fdau}) {
        for (float v : {fromBits(b), -fromBits(b)}) {
            const PiOver2Reduction r = remPio2fFast(v);
            const double y = static_cast<double>(r.y0) + static_cast<double>(r.y1);
            const double exact = static_cast<double>(v) - r.n * 1.5707963267948966;
            EXPECT_NEAR(y, exact, 1e-12) << v;
            EXPECT_LE(std::fabs(y), 0.7853982 + 1e-6) << v;
        }
    }
}

TEST(ConsoleWordTest, TruncatesTowardZeroAndSaturatesBySignBit) {
    struct Case {
        std::uint32_t bits;
        std::int32_t want;
        const char* what;
    };
    const Case cases[] = {
        {0x00000000u, 0, "+0"},
        {0x80000000u, 0, "-0"},
        {0x3FFFFFFFu, 1, "just below 2"},
        {0xBFFFFFFFu, -1, "just above -2"},
        {0x3F7FFFFFu, 0, "just below 1"},
        {0x00000001u, 0, "smallest subnormal"},
        {0x4EFFFFFFu, 2147483520, "largest float below 2^31"},
        {0xCEFFFFFFu, -2147483520, "largest negative above -2^31"},
        {0x4F000000u, 2147483647, "2^31 saturates"},
        {0xCF000000u, -2147483647 - 1, "-2^31"},
        {0x7F800000u, 2147483647, "+infinity"},
        {0xFF800000u, -2147483647 - 1, "-infinity"},
        {0x7FC00000u, 2147483647, "quiet NaN, sign clear"},
        {0xFFC00000u, -2147483647 - 1, "NaN with the sign bit set"},
        {0x7F800001u, 2147483647, "signalling NaN"},
        {0x4E800000u, 1073741824, "2^30 converts"},
        {0x42C80000u, 100, "100.0"},
        {0xC2C9999Au, -100, "-100.8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(consoleWord(fromBits(c.bits)), c.want) << c.what;
    }
}

} // namespace
} // namespace varnel::core
