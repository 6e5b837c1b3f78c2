// The console maths against an independent implementation of the same
// single-precision fdlibm routines (newlib's, built by tests/core/fdlibm with
// the alignments listed there), bit for bit, over millions of arguments that
// cover every exponent of both signs.

#include "core/maths.hpp"

#include "fdlibm_reference.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace varnel::core {
namespace {

std::uint32_t bitsOf(float x) { return std::bit_cast<std::uint32_t>(x); }
float fromBits(std::uint32_t b) { return std::bit_cast<float>(b); }
bool isNaN(float x) { return (bitsOf(x) & 0x7fffffffu) > 0x7f800000u; }

std::string hex(std::uint32_t b) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) out += digits[(b >> shift) & 0xfu];
    return out;
}

// Counts the arguments whose results differ and keeps the first few.
class Mismatches {
public:
    void check(bool same, const std::function<std::string()>& describe) {
        ++compared_;
        if (same) return;
        if (count_ < 8) examples_ += "\n  " + describe();
        ++count_;
    }
    std::uint64_t count() const { return count_; }
    std::uint64_t compared() const { return compared_; }
    const std::string& examples() const { return examples_; }

private:
    std::uint64_t count_ = 0;
    std::uint64_t compared_ = 0;
    std::string examples_;
};

#define EXPECT_NO_MISMATCHES(m)                                                                                        \
    EXPECT_EQ((m).count(), 0u) << "of " << (m).compared() << " arguments, first ones:" << (m).examples()

// For both signs and each of the 256 exponent fields (subnormals, zeros,
// infinities and NaNs included): the mantissas 0, 1, the middle and the
// largest, then perExponent random ones.
std::vector<std::uint32_t> everyExponent(int perExponent, std::uint32_t seed) {
    std::vector<std::uint32_t> out;
    out.reserve(512u * static_cast<std::size_t>(perExponent + 4));
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::uint32_t> mantissa(0, 0x7fffff);
    for (std::uint32_t sign : {0u, 0x80000000u}) {
        for (std::uint32_t exponent = 0; exponent < 256; ++exponent) {
            const std::uint32_t top = sign | (exponent << 23);
            for (std::uint32_t m : {0u, 1u, 0x400000u, 0x7fffffu}) out.push_back(top | m);
            for (int i = 0; i < perExponent; ++i) out.push_back(top | mantissa(random));
        }
    }
    return out;
}

// Patterns from lo to hi, both signs, evenly random.
std::vector<std::uint32_t> between(std::uint32_t lo, std::uint32_t hi, int count, std::uint32_t seed) {
    std::vector<std::uint32_t> out;
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::uint32_t> pick(lo, hi);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t b = pick(random);
        out.push_back(b);
        out.push_back(b | 0x80000000u);
    }
    return out;
}

TEST(ConsoleMathsReference, FloorAtEveryExponent) {
    Mismatches m;
    for (std::uint32_t b : everyExponent(2000, 1)) {
        const std::uint32_t got = bitsOf(floorf(fromBits(b))), want = bitsOf(varnel_fdlibm_floorf(fromBits(b)));
        m.check(got == want, [&] { return "floorf(" + hex(b) + ") = " + hex(got) + ", reference " + hex(want); });
    }
    EXPECT_NO_MISMATCHES(m);
}

TEST(ConsoleMathsReference, SineAndCosineAtEveryExponent) {
    Mismatches sine, cosine;
    for (std::uint32_t b : everyExponent(2000, 15)) {
        const float x = fromBits(b);
        const std::uint32_t s = bitsOf(sinf(x)), wantS = bitsOf(varnel_fdlibm_sinf(x));
        sine.check(s == wantS, [&] { return "sinf(" + hex(b) + ") = " + hex(s) + ", reference " + hex(wantS); });
        const std::uint32_t c = bitsOf(cosf(x)), wantC = bitsOf(varnel_fdlibm_cosf(x));
        cosine.check(c == wantC, [&] { return "cosf(" + hex(b) + ") = " + hex(c) + ", reference " + hex(wantC); });
    }
    EXPECT_NO_MISMATCHES(sine);
    EXPECT_NO_MISMATCHES(cosine);
}

// The reduction's three answers; for large arguments n is taken mod 8 by
// both (and negated with x).
void checkReduction(Mismatches& m, std::uint32_t b, const PiOver2Reduction& got) {
    float want[2] = {0.0f, 0.0f};
    const std::int32_t n = varnel_fdlibm_rem_pio2f(fromBits(b), want);
    m.check(got.n == n && bitsOf(got.y0) == bitsOf(want[0]) && bitsOf(got.y1) == bitsOf(want[1]), [&] {
        return hex(b) + ": n " + std::to_string(got.n) + " y " + hex(bitsOf(got.y0)) + " " + hex(bitsOf(got.y1)) +
               ", reference n " + std::to_string(n) + " y " + hex(bitsOf(want[0])) + " " + hex(bitsOf(want[1]));
    });
}

TEST(ConsoleMathsReference, ReductionsByPiOver2) {
    Mismatches whole, medium;
    for (std::uint32_t b : everyExponent(2000, 2)) checkReduction(whole, b, remPio2f(fromBits(b)));
    // The medium reduction on its own, over its range and at the multiples
    // of pi/2 where its extra rounds run (the nearest floats and 64 more on
    // each side).
    std::vector<std::uint32_t> args = between(0x4016cbe4u, 0x43490f80u, 200000, 3);
    for (int n = 2; n <= 162; ++n) {
        const std::uint32_t nearest = bitsOf(static_cast<float>(n * 1.5707963267948966));
        for (std::uint32_t k = nearest - 64; k <= nearest + 64; ++k) {
            if (k < 0x4016cbe4u || k > 0x43490f80u) continue;
            args.push_back(k);
            args.push_back(k | 0x80000000u);
        }
    }
    for (std::uint32_t b : args) checkReduction(medium, b, remPio2fFast(fromBits(b)));
    EXPECT_NO_MISMATCHES(whole);
    EXPECT_NO_MISMATCHES(medium);
}

TEST(ConsoleMathsReference, LargeArgumentKernelAtEveryPrecision) {
    // Pieces as the reduction makes them (a leading chunk of 128 to 255, then
    // two more, trailing zeros dropped) at every exponent offset it uses.
    Mismatches m;
    std::mt19937 random(4);
    std::uniform_int_distribution<int> chunk(0, 255), lead(128, 255), zeroOften(0, 3);
    for (std::int32_t e0 = 0; e0 <= 120; ++e0) {
        for (int i = 0; i < 2000; ++i) {
            float pieces[3] = {static_cast<float>(lead(random)), static_cast<float>(chunk(random)),
                               static_cast<float>(chunk(random))};
            if (zeroOften(random) == 0) pieces[2] = 0.0f;
            if (zeroOften(random) == 0 && pieces[2] == 0.0f) pieces[1] = 0.0f;
            std::int32_t count = 3;
            while (count > 1 && pieces[count - 1] == 0.0f) --count;
            for (std::int32_t precision = 0; precision <= 2; ++precision) {
                const PiOver2Reduction got = kernelRemPio2f(pieces, count, e0, precision, kTwoOverPiChunks.data());
                float copy[3] = {pieces[0], pieces[1], pieces[2]};
                float want[2] = {0.0f, 0.0f};
                const int n = varnel_fdlibm_kernel_rem_pio2f(copy, want, e0, count, precision, kTwoOverPiChunks.data());
                m.check(got.n == n && bitsOf(got.y0) == bitsOf(want[0]) && bitsOf(got.y1) == bitsOf(want[1]), [&] {
                    return "pieces " + std::to_string(pieces[0]) + " " + std::to_string(pieces[1]) + " " +
                           std::to_string(pieces[2]) + " e0 " + std::to_string(e0) + " precision " +
                           std::to_string(precision) + ": n " + std::to_string(got.n) + " y0 " + hex(bitsOf(got.y0)) +
                           ", reference n " + std::to_string(n) + " y0 " + hex(bitsOf(want[0]));
                });
            }
        }
    }
    EXPECT_NO_MISMATCHES(m);
}

TEST(ConsoleMathsReference, KernelsOnTheirInterval) {
    // x up to pi/4 at every exponent below it; tails of zero and tails up to
    // half an ulp of x, as a reduction leaves them.
    Mismatches sine, cosine;
    std::mt19937 random(5);
    std::uniform_int_distribution<std::uint32_t> mantissa(0, 0x7fffff);
    for (std::uint32_t b : everyExponent(3000, 6)) {
        if ((b & 0x7fffffffu) > 0x3f490fd8u) continue;
        const float x = fromBits(b);
        const std::uint32_t exponent = (b >> 23) & 0xffu;
        const std::uint32_t tailExponent = exponent > 25 ? exponent - 25 : 0;
        const float y = fromBits((random() & 0x80000000u) | (tailExponent << 23) | mantissa(random));
        for (const float tail : {0.0f, y}) {
            const std::int32_t iy = tail == 0.0f ? 0 : 1;
            const std::uint32_t s = bitsOf(kernelSinf(x, tail, iy));
            const std::uint32_t wantS = bitsOf(varnel_fdlibm_kernel_sinf(x, tail, iy));
            sine.check(s == wantS, [&] {
                return "kernelSinf(" + hex(b) + ", " + hex(bitsOf(tail)) + ") = " + hex(s) + ", reference " +
                       hex(wantS);
            });
            const std::uint32_t c = bitsOf(kernelCosf(x, tail));
            const std::uint32_t wantC = bitsOf(varnel_fdlibm_kernel_cosf(x, tail));
            cosine.check(c == wantC, [&] {
                return "kernelCosf(" + hex(b) + ", " + hex(bitsOf(tail)) + ") = " + hex(c) + ", reference " +
                       hex(wantC);
            });
        }
    }
    EXPECT_NO_MISMATCHES(sine);
    EXPECT_NO_MISMATCHES(cosine);
}

TEST(ConsoleMathsReference, ScalbnAtEveryExponentAndCount) {
    // Counts that keep, move across the subnormal edge, overflow and
    // underflow, and the far counts of the n > 50000 branches (within the
    // reference's int range).
    Mismatches m;
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> near(-300, 300);
    const std::int32_t fixed[] = {0,    1,     -1,     23,    -23,    24,    -24,    25,      -25,
                                  126,  -126,  127,    -127,  149,    -149,  150,    -150,    254,
                                  -254, 50000, -50000, 50001, -50001, 60000, -60000, 1 << 30, -(1 << 30)};
    for (std::uint32_t b : everyExponent(300, 8)) {
        const float x = fromBits(b);
        auto one = [&](std::int32_t n) {
            const std::uint32_t got = bitsOf(scalbnf(x, n)), want = bitsOf(varnel_fdlibm_scalbnf(x, n));
            m.check(got == want, [&] {
                return "scalbnf(" + hex(b) + ", " + std::to_string(n) + ") = " + hex(got) + ", reference " + hex(want);
            });
        };
        for (std::int32_t n : fixed) one(n);
        one(near(random));
        one(near(random));
    }
    EXPECT_NO_MISMATCHES(m);
}

TEST(ConsoleMathsReference, ArctangentAtEveryExponent) {
    Mismatches m;
    for (std::uint32_t b : everyExponent(8000, 9)) {
        const std::uint32_t got = bitsOf(atanFloat(fromBits(b))), want = bitsOf(varnel_fdlibm_atanf(fromBits(b)));
        m.check(got == want, [&] { return "atanFloat(" + hex(b) + ") = " + hex(got) + ", reference " + hex(want); });
    }
    EXPECT_NO_MISMATCHES(m);
}

TEST(ConsoleMathsReference, TwoArgumentArctangent) {
    // y and x each at every exponent; then pairs whose exponents lie within
    // 64 of each other (the quotient's path and both far-quotient bounds);
    // then zeros, infinities, NaNs and 1.0 against everything.
    Mismatches m;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    const std::vector<std::uint32_t> ys = everyExponent(1000, 10);
    const std::vector<std::uint32_t> xs = everyExponent(1000, 11);
    for (std::size_t i = 0; i < ys.size(); ++i) pairs.emplace_back(ys[i], xs[(i * 7919) % xs.size()]);
    std::mt19937 random(12);
    std::uniform_int_distribution<std::uint32_t> pattern(0, 0xffffffffu);
    std::uniform_int_distribution<std::int32_t> step(-64, 64);
    for (int i = 0; i < 1000000; ++i) {
        const std::uint32_t y = pattern(random);
        const std::int32_t exponent = static_cast<std::int32_t>((y >> 23) & 0xffu) + step(random);
        if (exponent < 0 || exponent > 255) continue;
        const std::uint32_t x = (pattern(random) & 0x807fffffu) | (static_cast<std::uint32_t>(exponent) << 23);
        pairs.emplace_back(y, x);
    }
    const std::uint32_t specials[] = {0x00000000u, 0x80000000u, 0x7f800000u, 0xff800000u, 0x7fc00000u,
                                      0xffc00001u, 0x7f800001u, 0x3f800000u, 0xbf800000u, 0x00000001u};
    for (std::uint32_t s : specials) {
        for (std::uint32_t other : everyExponent(20, 13)) {
            pairs.emplace_back(s, other);
            pairs.emplace_back(other, s);
        }
    }
    for (const auto& [yb, xb] : pairs) {
        const float y = fromBits(yb), x = fromBits(xb);
        const std::uint32_t got = bitsOf(atan2fCore(y, x));
        const std::uint32_t plain = bitsOf(atan2f(y, x, kIeeeLibraryMode).value);
        std::uint32_t want = bitsOf(varnel_fdlibm_atan2f(y, x));
        // Two NaNs: which one comes out depends on the order of the final
        // addition, which newlib writes x + y and the console takes y + x:
        // the answer is y's NaN, quieted.
        if (isNaN(y) && isNaN(x)) want = yb | 0x00400000u;
        m.check(got == want && plain == want, [&] {
            return "atan2fCore(" + hex(yb) + ", " + hex(xb) + ") = " + hex(got) + " (plain mode " + hex(plain) +
                   "), reference " + hex(want);
        });
    }
    EXPECT_NO_MISMATCHES(m);
}

TEST(ConsoleMathsReference, GameSineTakesACorrectlyRoundedSquareRoot) {
    // sinCos's own polynomial has no outside reference, but its square root
    // must be the correctly rounded one that fdlibm's bitwise sqrtf gives.
    Mismatches m;
    for (std::uint32_t b : between(0x00000000u, 0x40490fdbu, 1000000, 14)) {
        const SineCosine sc = sinCos(fromBits(b));
        const float c = sc.cosine;
        const float square = fromBits(bitsOf(1.0f - c * c) & 0x7fffffffu);
        const std::uint32_t got = bitsOf(sc.sine) & 0x7fffffffu;
        const std::uint32_t want = bitsOf(varnel_fdlibm_sqrtf(square));
        m.check(got == want, [&] { return "sinCos(" + hex(b) + ").sine = " + hex(got) + ", reference " + hex(want); });
    }
    EXPECT_NO_MISMATCHES(m);
}

} // namespace
} // namespace varnel::core
