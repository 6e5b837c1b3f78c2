#include "render/targets/target_checks.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <emmintrin.h>
#include <string>

namespace varnel::render {

namespace {

using core::Done;
using Checked = core::Outcome<Done>;

std::uint16_t halfAt(std::span<const std::uint8_t> bytes, std::uint64_t index) {
    return static_cast<std::uint16_t>(bytes[index * 2] | (bytes[index * 2 + 1] << 8));
}

bool notFinite(std::uint16_t half) { return (half & 0x7C00u) == 0x7C00u; }

// Four little-endian half floats from eight bytes.
static_assert(std::endian::native == std::endian::little, "the read-back halves are read as little-endian words");
[[gnu::always_inline]] inline std::uint64_t fourHalves(const std::uint8_t* bytes) {
    std::uint64_t w;
    std::memcpy(&w, bytes, sizeof w);
    return w;
}

constexpr std::uint64_t kExponents = 0x7C007C007C007C00ULL;
constexpr std::uint64_t kLaneOnes = 0x0001000100010001ULL;
constexpr std::uint64_t kLaneTops = 0x8000800080008000ULL;

// Whether any of the four halves has its exponent bits all ones: a lane of
// the masked exponents equal to the mask is a zero lane of their difference.
[[gnu::always_inline]] inline std::uint64_t zeroLanes(std::uint64_t w) {
    const std::uint64_t x = (w & kExponents) ^ kExponents;
    return (x - kLaneOnes) & ~x;
}

template <typename... Words> [[gnu::always_inline]] inline bool anyNotFinite(Words... words) {
    return ((zeroLanes(words) | ...) & kLaneTops) != 0;
}

} // namespace

Checked checkByteCount(std::string_view name, std::uint64_t actual, std::uint64_t expected) {
    if (actual == expected) return Done{};
    std::string text(name);
    text += " has " + std::to_string(actual) + " bytes, not " + std::to_string(expected) +
            ": the target is missing or of another size";
    return Checked::failure(std::move(text));
}

Checked checkUpscalerInputs(const UpscalerCheckInputs& in) {
    const std::uint64_t n = std::uint64_t{in.width} * in.height;
    if (n == 0) return Checked::failure("the render size is zero");
    for (const Checked& sized : {checkByteCount("the colour", in.colour.size(), 8 * n),
                                 checkByteCount("the motion vectors", in.motion.size(), 4 * n),
                                 checkByteCount("the reactive mask", in.reactive.size(), n)})
        if (!sized.ok) return sized;
    if (!in.depthSound)
        return Checked::failure("the depth target is missing, or not the size and format the passes need");
    // One pass over the colour, a pixel (four halves) to a word and four
    // pixels to a step; the pixels of a step one by one only to name the
    // first with a non-finite value.
    constexpr std::uint64_t kColourMagnitudes = 0x00007FFF7FFF7FFFULL; // red, green, blue less their signs
    const std::uint8_t* colour = in.colour.data();
    const std::uint64_t first = fourHalves(colour);
    std::uint64_t lit = 0;
    std::uint64_t difference = 0;
    const auto nonFinitePixel = [](std::uint64_t p) {
        return Checked::failure("the colour has a texel that is infinite or not a number (pixel " + std::to_string(p) +
                                ")");
    };
    std::uint64_t p = 0;
    {
        const __m128i exponents = _mm_set1_epi16(0x7C00);
        const __m128i magnitudes = _mm_set1_epi64x(static_cast<long long>(kColourMagnitudes));
        const __m128i zero = _mm_setzero_si128();
        const __m128i firstTwice = _mm_set1_epi64x(static_cast<long long>(first));
        __m128i difference2 = zero;
        // A pixel is unlit when its eight bytes of equal-to-zero marks are all set.
        const auto unlit = [](int marks) { return ((marks & 0xFF) == 0xFF ? 1 : 0) + ((marks >> 8) == 0xFF ? 1 : 0); };
        for (; p + 4 <= n; p += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + p * 8));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + p * 8 + 16));
            const __m128i bad = _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(a, exponents), exponents),
                                             _mm_cmpeq_epi16(_mm_and_si128(b, exponents), exponents));
            if (_mm_movemask_epi8(bad) != 0)
                for (std::uint64_t q = p;; ++q)
                    if (anyNotFinite(fourHalves(colour + q * 8))) return nonFinitePixel(q);
            lit += 4 - unlit(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(a, magnitudes), zero))) -
                   unlit(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(b, magnitudes), zero)));
            difference2 =
                _mm_or_si128(difference2, _mm_or_si128(_mm_xor_si128(a, firstTwice), _mm_xor_si128(b, firstTwice)));
        }
        difference = _mm_movemask_epi8(_mm_cmpeq_epi8(difference2, zero)) == 0xFFFF ? 0 : 1;
    }
    for (; p < n; ++p) {
        const std::uint64_t w = fourHalves(colour + p * 8);
        if (anyNotFinite(w)) return nonFinitePixel(p);
        lit += (w & kColourMagnitudes) != 0 ? 1 : 0;
        difference |= w ^ first;
    }
    const bool differs = difference != 0;
    if (lit * 100 < n) return Checked::failure("the colour is black: under 1 % of its pixels have any light");
    if (!differs && !in.opaqueFade) return Checked::failure("the colour is a single value over the whole picture");
    // The motion halves four to a word and four words to a step, one by one
    // only to name the first non-finite component.
    const std::uint8_t* motion = in.motion.data();
    const std::uint64_t halves = 2 * n;
    std::uint64_t i = 0;
    const auto blockFinite = [motion](std::uint64_t at) {
        const std::uint8_t* b = motion + at * 2;
        return !anyNotFinite(fourHalves(b), fourHalves(b + 8), fourHalves(b + 16), fourHalves(b + 24));
    };
    while (i + 16 <= halves && blockFinite(i)) i += 16;
    for (; i < halves; ++i)
        if (notFinite(halfAt(in.motion, i)))
            return Checked::failure("the motion vectors have a value that is infinite or not a number (component " +
                                    std::to_string(i) + ")");
    if (in.checkJitter) {
        if (in.jitterX == 0.0f && in.jitterY == 0.0f)
            return Checked::failure("the projection is not jittered: the offset of this frame is zero");
        const float halfX = 1.0f / static_cast<float>(in.width), halfY = 1.0f / static_cast<float>(in.height);
        const auto beyond = [](float v, float limit) { return !(v >= -limit && v <= limit); };
        if (beyond(in.jitterX, halfX) || beyond(in.jitterY, halfY))
            return Checked::failure("the jitter is beyond half a pixel");
    }
    return Done{};
}

HudCoverage hudCoverage(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    HudCoverage c;
    if (width == 0 || height == 0 || rgba.size() != std::uint64_t{width} * height * 4) return c;
    c.width = width;
    c.height = height;
    c.minX = width;
    c.minY = height;
    const std::uint32_t half = width / 2;
    // Row by row: the two halves' counts without branches, then the row's
    // first and last covered pixel only when it has one.
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* alpha = rgba.data() + std::size_t{y} * width * 4 + 3;
        std::uint64_t left = 0, right = 0, opaque = 0;
        const auto count = [alpha](std::uint32_t from, std::uint32_t to, std::uint64_t& covered,
                                   std::uint64_t& opaqueCount) {
            // Four pixels to a step: their alphas as four 32-bit lanes.
            const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255);
            __m128i empty4 = zero, opaque4 = zero;
            std::uint32_t x = from;
            for (; x + 4 <= to; x += 4) {
                const __m128i a = _mm_srli_epi32(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha - 3 + std::size_t{x} * 4)), 24);
                empty4 = _mm_sub_epi32(empty4, _mm_cmpeq_epi32(a, zero));
                opaque4 = _mm_sub_epi32(opaque4, _mm_cmpeq_epi32(a, full));
            }
            std::uint32_t lanes[4], opaqueLanes[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), empty4);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(opaqueLanes), opaque4);
            std::uint64_t emptyCount = std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
            opaqueCount += std::uint64_t{opaqueLanes[0]} + opaqueLanes[1] + opaqueLanes[2] + opaqueLanes[3];
            for (; x < to; ++x) {
                const std::uint8_t a = alpha[std::size_t{x} * 4];
                emptyCount += a == 0 ? 1 : 0;
                opaqueCount += a == 255 ? 1 : 0;
            }
            covered = (to - from) - emptyCount;
        };
        count(0, half, left, opaque);
        count(half, width, right, opaque);
        if (left + right == 0) continue;
        c.covered += left + right;
        c.coveredLeft += left;
        c.coveredRight += right;
        c.opaque += opaque;
        std::uint32_t lo = 0;
        while (alpha[std::size_t{lo} * 4] == 0) ++lo;
        std::uint32_t hi = width - 1;
        while (alpha[std::size_t{hi} * 4] == 0) --hi;
        c.minX = std::min(c.minX, lo);
        c.maxX = std::max(c.maxX, hi);
        c.minY = std::min(c.minY, y);
        c.maxY = std::max(c.maxY, y);
    }
    if (c.covered == 0) c.minX = c.minY = 0;
    return c;
}

Checked checkHudTarget(const HudCoverage& c) {
    const std::uint64_t total = std::uint64_t{c.width} * c.height;
    if (total == 0) return Checked::failure("the HUD target's bytes do not match its size");
    if (c.covered == 0)
        return Checked::failure("the HUD target is empty: no pixel has any alpha (the pass did not draw, or the "
                                "target was not the one drawn into)");
    const auto share = [&c, total](const char* rest) {
        return Checked::failure("the HUD covers " + std::to_string(c.covered) + " of " + std::to_string(total) +
                                " pixels" + rest);
    };
    if (c.covered * 1000 < total * 2) return share(", under 2 per mille");
    if (c.covered * 1000 > total * 400) return share(", over 400 per mille (a blend that went wrong)");
    if (c.coveredLeft == 0 || c.coveredRight == 0)
        return Checked::failure("the HUD covers only one half of the picture (the race HUD has panels on both sides)");
    if (c.opaque == 0) return Checked::failure("the HUD has no fully opaque pixel (the digits are opaque)");
    return Done{};
}

} // namespace varnel::render
