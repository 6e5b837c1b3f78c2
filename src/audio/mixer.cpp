#include "audio/mixer.hpp"

#include <algorithm>
#include <cstring>

#include <immintrin.h>

namespace varnel::audio {
namespace {

constexpr std::uint32_t kLimit = 1073741824; // 2^30, the longest phase in frames

// floor(32768 x 2^(k/12)), the semitones of an octave.
constexpr std::uint32_t kSemitones[12] = {32768, 34716, 36780, 38967, 41285, 43740,
                                          46340, 49096, 52015, 55108, 58385, 61857};
// floor(32768 x 2^(k/1536)), the 128 fine steps of a semitone.
constexpr std::uint32_t kFineSteps[128] = {
    32768, 32782, 32797, 32812, 32827, 32842, 32856, 32871, 32886, 32901, 32916, 32931, 32945, 32960, 32975, 32990,
    33005, 33020, 33035, 33050, 33065, 33080, 33094, 33109, 33124, 33139, 33154, 33169, 33184, 33199, 33214, 33229,
    33244, 33259, 33274, 33289, 33304, 33319, 33334, 33349, 33364, 33379, 33394, 33410, 33425, 33440, 33455, 33470,
    33485, 33500, 33515, 33530, 33546, 33561, 33576, 33591, 33606, 33621, 33636, 33652, 33667, 33682, 33697, 33712,
    33728, 33743, 33758, 33773, 33789, 33804, 33819, 33834, 33850, 33865, 33880, 33896, 33911, 33926, 33941, 33957,
    33972, 33987, 34003, 34018, 34033, 34049, 34064, 34080, 34095, 34110, 34126, 34141, 34157, 34172, 34187, 34203,
    34218, 34234, 34249, 34265, 34280, 34296, 34311, 34327, 34342, 34358, 34373, 34389, 34404, 34420, 34435, 34451,
    34466, 34482, 34497, 34513, 34528, 34544, 34560, 34575, 34591, 34606, 34622, 34638, 34653, 34669, 34685, 34700};
// The four rates between doublings of an envelope's speed.
constexpr std::uint64_t kRates[4] = {4096, 4871, 5793, 6889};

std::int32_t vol(std::int16_t x) { return std::clamp<std::int32_t>(x, -16383, 16383); }
std::int16_t clamp16(std::int64_t x) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(x, -32768, 32767)); }
std::uint32_t limited(std::uint64_t x) { return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(x, 1, kLimit)); }
// (d x m) >> 16 in 64 bits, at least 1.
std::uint32_t stepsFor(std::uint64_t d, std::uint64_t m) {
    const std::uint64_t s = (d * m) >> 16;
    return s <= 1 ? 1u : static_cast<std::uint32_t>(s);
}
std::uint64_t distance(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; }

// A voice mixes its frames in blocks; the dry and reverb input buffers hold
// whole lanes, so that the last block's frames are summed in whole lanes too.
constexpr std::uint32_t kVoiceBlock = 160;
constexpr std::uint32_t kLanes = 16;
static_assert(kVoiceBlock % kLanes == 0);

std::uint32_t wholeLanes(std::uint32_t frames) { return (frames + kLanes - 1) & ~(kLanes - 1); }

// One block of a voice: each frame's two samples s0 and s1 (as 16-bit
// halves of one word, s0 in the low half), the position's fraction f with
// 4096 - f (4096 - f in the low half), and the envelope level.
struct VoiceFrames {
    // (Runs of frames are written four or eight at a time, up to seven past their end.)
    std::array<std::uint32_t, kVoiceBlock + 7> samples;
    std::array<std::uint32_t, kVoiceBlock + 7> weights;

    std::array<std::int32_t, kVoiceBlock> e;
};

// f and 4096 - f of a position, as VoiceFrames holds them.
std::uint32_t weightsOf(std::uint64_t position) {
    const auto f = static_cast<std::uint32_t>(position & 4095);
    return (4096 - f) | (f << 16);
}

// The weights of `frames` frames from `position` on, a step apart, into
// `to`, four at a time (up to three past the last are written too).
void weightsFrom(std::uint32_t* to, std::uint64_t position, std::uint64_t step, std::uint32_t frames) {
    // Only the fraction counts: the low 32 bits of the positions will do.
    const auto p = static_cast<std::uint32_t>(position);
    const auto s = static_cast<std::uint32_t>(step);
    __m128i at = _mm_add_epi32(_mm_set1_epi32(static_cast<std::int32_t>(p)),
                               _mm_set_epi32(static_cast<std::int32_t>(3 * s), static_cast<std::int32_t>(2 * s),
                                             static_cast<std::int32_t>(s), 0));
    const __m128i four = _mm_set1_epi32(static_cast<std::int32_t>(4 * s));
    const __m128i whole = _mm_set1_epi32(4096);
    const __m128i fraction = _mm_set1_epi32(4095);
    for (std::uint32_t k = 0; k < frames; k += 4) {
        const __m128i f = _mm_and_si128(at, fraction);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k),
                         _mm_or_si128(_mm_sub_epi32(whole, f), _mm_slli_epi32(f, 16)));
        at = _mm_add_epi32(at, four);
    }
}

// The level h = trunc(e x / 65536) of eight frames' samples x at their
// envelope levels e (0 to 65536, as 32-bit lanes elo and ehi). Below 65536,
// e x / 65536 lies within a 16-bit lane: its floor is the signed high half
// of e's low 16 bits times x, plus x where those bits read as negative, and
// truncation adds one where x is negative and the low half is not zero. At
// 65536 the level is x itself.
inline __m128i envelopeLevel(__m128i x, __m128i elo, __m128i ehi) {
    const __m128i e =
        _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(elo, 16), 16), _mm_srai_epi32(_mm_slli_epi32(ehi, 16), 16));
    const __m128i full = _mm_set1_epi32(65536);
    const __m128i whole = _mm_packs_epi32(_mm_cmpeq_epi32(elo, full), _mm_cmpeq_epi32(ehi, full));
    const __m128i floor = _mm_add_epi16(_mm_mulhi_epi16(e, x), _mm_and_si128(x, _mm_srai_epi16(e, 15)));
    const __m128i low = _mm_mullo_epi16(e, x);
    const __m128i up = _mm_andnot_si128(_mm_cmpeq_epi16(low, _mm_setzero_si128()), _mm_srai_epi16(x, 15));
    const __m128i h = _mm_sub_epi16(floor, up);
    return _mm_or_si128(_mm_and_si128(whole, x), _mm_andnot_si128(whole, h));
}

// trunc(v h / 16383) for eight magnitudes b = |h| (0 to 32768, unsigned
// lanes) at a volume of magnitude a (0 to 16383), with the sign s (all ones
// where negative), as two sets of four 32-bit lanes. With a b = 16384 c + r,
// a b / 16383 = c + (c + r) / 16383, and t = c + r stays below 49152, where
// floor(t / 16383) = (t + (t >> 14) + 1) >> 14.
inline void scaledByVolume(__m128i b, __m128i a, __m128i s, __m128i& low, __m128i& high) {
    const __m128i productLow = _mm_mullo_epi16(b, a);
    const __m128i c = _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epu16(b, a), 2), _mm_srli_epi16(productLow, 14));
    const __m128i t = _mm_add_epi16(c, _mm_and_si128(productLow, _mm_set1_epi16(16383)));
    const __m128i q =
        _mm_add_epi16(c, _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 14)), _mm_set1_epi16(1)), 14));
    const __m128i zero = _mm_setzero_si128();
    const __m128i qLow = _mm_unpacklo_epi16(q, zero);
    const __m128i qHigh = _mm_unpackhi_epi16(q, zero);
    const __m128i sLow = _mm_unpacklo_epi16(s, s);
    const __m128i sHigh = _mm_unpackhi_epi16(s, s);
    low = _mm_sub_epi32(_mm_xor_si128(qLow, sLow), sLow);
    high = _mm_sub_epi32(_mm_xor_si128(qHigh, sHigh), sHigh);
}

inline void addTo(std::int32_t* to, __m128i low, __m128i high) {
    auto* at = reinterpret_cast<__m128i*>(to);
    _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), low));
    _mm_storeu_si128(at + 1, _mm_add_epi32(_mm_loadu_si128(at + 1), high));
}

// The block's first `groups` x kLanes frames at the voice's levels, added to
// `toLeft` and `toRight`, eight frames at a time in SSE2's 16-bit lanes (every x86-64 has them). Frame by frame
// this is: the sample between s0 and s1, ((s1 - s0) f >> 12) + s0, the same
// as x = (s0 (4096 - f) + s1 f) >> 12; h = trunc(e x / 65536); then
// trunc(left h / 16383) and trunc(right h / 16383). x lies between its two
// samples, and |left h| is at most 16383 x 32768.
void mixFrames(const VoiceFrames& w, std::uint32_t groups, std::int32_t left, std::int32_t right,
               std::int32_t* __restrict toLeft, std::int32_t* __restrict toRight) {
    const __m128i leftSize = _mm_set1_epi16(static_cast<std::int16_t>(left < 0 ? -left : left));
    const __m128i rightSize = _mm_set1_epi16(static_cast<std::int16_t>(right < 0 ? -right : right));
    const __m128i leftSign = _mm_set1_epi16(static_cast<std::int16_t>(left < 0 ? -1 : 0));
    const __m128i rightSign = _mm_set1_epi16(static_cast<std::int16_t>(right < 0 ? -1 : 0));
    const auto load = [](const auto* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); };
    for (std::uint32_t k = 0; k < groups * kLanes; k += 8) {
        const __m128i xLow = _mm_srai_epi32(_mm_madd_epi16(load(&w.samples[k]), load(&w.weights[k])), 12);
        const __m128i xHigh = _mm_srai_epi32(_mm_madd_epi16(load(&w.samples[k + 4]), load(&w.weights[k + 4])), 12);
        const __m128i x = _mm_packs_epi32(xLow, xHigh);
        const __m128i h = envelopeLevel(x, load(&w.e[k]), load(&w.e[k + 4]));
        const __m128i hSign = _mm_srai_epi16(h, 15);
        const __m128i b = _mm_sub_epi16(_mm_xor_si128(h, hSign), hSign);
        __m128i lLow, lHigh, rLow, rHigh;
        scaledByVolume(b, leftSize, _mm_xor_si128(hSign, leftSign), lLow, lHigh);
        scaledByVolume(b, rightSize, _mm_xor_si128(hSign, rightSign), rLow, rHigh);
        addTo(toLeft + k, lLow, lHigh);
        addTo(toRight + k, rLow, rHigh);
    }
}

// The same steps in AVX2's 256-bit registers, sixteen frames at a time,
// where the processor has them. A pack of two registers of 32-bit lanes
// orders the frames 0-3, 8-11 | 4-7, 12-15, the lanes of each 128-bit half
// apart; the samples, weights and levels are packed alike, and the unpacks
// into 32-bit lanes put the frames back in order, 0-7 and 8-15.
[[gnu::target("avx2")]] inline __m256i envelopeLevel(__m256i x, __m256i elo, __m256i ehi) {
    const __m256i e = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(elo, 16), 16),
                                         _mm256_srai_epi32(_mm256_slli_epi32(ehi, 16), 16));
    const __m256i full = _mm256_set1_epi32(65536);
    const __m256i whole = _mm256_packs_epi32(_mm256_cmpeq_epi32(elo, full), _mm256_cmpeq_epi32(ehi, full));
    const __m256i floor = _mm256_add_epi16(_mm256_mulhi_epi16(e, x), _mm256_and_si256(x, _mm256_srai_epi16(e, 15)));
    const __m256i low = _mm256_mullo_epi16(e, x);
    const __m256i up = _mm256_andnot_si256(_mm256_cmpeq_epi16(low, _mm256_setzero_si256()), _mm256_srai_epi16(x, 15));
    const __m256i h = _mm256_sub_epi16(floor, up);
    return _mm256_blendv_epi8(h, x, whole);
}

[[gnu::target("avx2")]] inline void scaledByVolume(__m256i b, __m256i a, __m256i s, __m256i& low, __m256i& high) {
    const __m256i productLow = _mm256_mullo_epi16(b, a);
    const __m256i c =
        _mm256_or_si256(_mm256_slli_epi16(_mm256_mulhi_epu16(b, a), 2), _mm256_srli_epi16(productLow, 14));
    const __m256i t = _mm256_add_epi16(c, _mm256_and_si256(productLow, _mm256_set1_epi16(16383)));
    const __m256i q = _mm256_add_epi16(
        c,
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 14)), _mm256_set1_epi16(1)), 14));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sLow = _mm256_unpacklo_epi16(s, s);
    const __m256i sHigh = _mm256_unpackhi_epi16(s, s);
    low = _mm256_sub_epi32(_mm256_xor_si256(_mm256_unpacklo_epi16(q, zero), sLow), sLow);
    high = _mm256_sub_epi32(_mm256_xor_si256(_mm256_unpackhi_epi16(q, zero), sHigh), sHigh);
}

[[gnu::target("avx2")]] inline void addTo(std::int32_t* to, __m256i low, __m256i high) {
    auto* at = reinterpret_cast<__m256i*>(to);
    _mm256_storeu_si256(at, _mm256_add_epi32(_mm256_loadu_si256(at), low));
    _mm256_storeu_si256(at + 1, _mm256_add_epi32(_mm256_loadu_si256(at + 1), high));
}

template <class T> [[gnu::target("avx2")]] inline __m256i load(const T* from) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

[[gnu::target("avx2")]] void mixFramesWide(const VoiceFrames& w, std::uint32_t groups, std::int32_t left,
                                           std::int32_t right, std::int32_t* __restrict toLeft,
                                           std::int32_t* __restrict toRight) {
    static_assert(kLanes == 16);
    const __m256i leftSize = _mm256_set1_epi16(static_cast<std::int16_t>(left < 0 ? -left : left));
    const __m256i rightSize = _mm256_set1_epi16(static_cast<std::int16_t>(right < 0 ? -right : right));
    const __m256i leftSign = _mm256_set1_epi16(static_cast<std::int16_t>(left < 0 ? -1 : 0));
    const __m256i rightSign = _mm256_set1_epi16(static_cast<std::int16_t>(right < 0 ? -1 : 0));
    for (std::uint32_t k = 0; k < groups * kLanes; k += 16) {
        const __m256i xLow = _mm256_srai_epi32(_mm256_madd_epi16(load(&w.samples[k]), load(&w.weights[k])), 12);
        const __m256i xHigh =
            _mm256_srai_epi32(_mm256_madd_epi16(load(&w.samples[k + 8]), load(&w.weights[k + 8])), 12);
        const __m256i x = _mm256_packs_epi32(xLow, xHigh);
        const __m256i h = envelopeLevel(x, load(&w.e[k]), load(&w.e[k + 8]));
        const __m256i hSign = _mm256_srai_epi16(h, 15);
        const __m256i b = _mm256_sub_epi16(_mm256_xor_si256(h, hSign), hSign);
        __m256i lLow, lHigh, rLow, rHigh;
        scaledByVolume(b, leftSize, _mm256_xor_si256(hSign, leftSign), lLow, lHigh);
        scaledByVolume(b, rightSize, _mm256_xor_si256(hSign, rightSign), rLow, rHigh);
        addTo(toLeft + k, lLow, lHigh);
        addTo(toRight + k, rLow, rHigh);
    }
}

// A run's sample pairs and weights, eight frames at a time: the pairs
// fetched by a gather of 32-bit words at 16-bit steps from the run's first
// sample, the frames past the run masked off, so that none reads past it.
[[gnu::target("avx2")]] void runFramesWide(std::uint32_t* samples, std::uint32_t* weights, const std::int16_t* pcm,
                                           std::uint64_t position, std::uint64_t step, std::uint32_t frames) {
    const auto* first = reinterpret_cast<const int*>(pcm + (position >> 12));
    const auto s = static_cast<std::int32_t>(step);
    // Each frame's position from the first sample on; below 2^22 in a block.
    __m256i at = _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(position & 4095)),
                                  _mm256_mullo_epi32(_mm256_set1_epi32(s), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    const __m256i eight = _mm256_set1_epi32(8 * s);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i whole = _mm256_set1_epi32(4096);
    const __m256i fraction = _mm256_set1_epi32(4095);
    for (std::uint32_t k = 0; k < frames; k += 8) {
        const __m256i inRun = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(frames - k)), lane);
        const __m256i pairs =
            _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), first, _mm256_srli_epi32(at, 12), inRun, 2);
        const __m256i f = _mm256_and_si256(at, fraction);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + k), pairs);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(weights + k),
                            _mm256_or_si256(_mm256_sub_epi32(whole, f), _mm256_slli_epi32(f, 16)));
        at = _mm256_add_epi32(at, eight);
    }
}

bool haveWideLanes() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

} // namespace

std::uint16_t pitchValue(const Pitch& pitch) {
    if (const auto* raw = std::get_if<RawStep>(&pitch)) return raw->step;
    const auto& p = std::get<NotePitch>(pitch);
    const std::int32_t s = p.fine + p.centreFine;
    const std::int32_t d = (s >> 7) + p.note - p.centre;
    const std::int32_t q = d >= 0 ? d / 12 : -((-d + 11) / 12);
    const std::int32_t r = d - 12 * q;
    const std::int32_t e = 2 - q;
    if (e <= 0) return 16383;
    if (e > 31) return 0;
    std::uint64_t v = ((std::uint64_t{kSemitones[r]} * kFineSteps[s & 127]) >> 16) + (std::uint64_t{1} << (e - 1));
    v >>= e;
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(v, 16383));
}

void Envelope::enter(std::uint8_t next) {
    phase = next;
    count = 0;
    start = level;
    switch (next) {
        case 0: {
            level = 0;
            start = 0;
            target = 65536;
            curve = params[0];
            const std::uint32_t a = std::min<std::uint32_t>(params[1], 127);
            steps = (a >> 2) <= 24 ? limited((kRates[a & 3] << (a >> 2)) >> 12) : kLimit;
            break;
        }
        case 1: {
            target = std::min<std::uint32_t>((std::min<std::uint32_t>(params[3], 15) + 1) * 4096, 65536);
            curve = 1;
            const std::uint64_t m = limited(std::uint64_t{8} << std::min<std::uint32_t>(params[2], 15));
            const std::uint64_t d = distance(level, target);
            if (d == 0) {
                steps = 0;
                enter(2);
                return;
            }
            steps = stepsFor(d, m);
            break;
        }
        case 2: {
            const std::uint32_t a = std::min<std::uint32_t>(params[6], 127);
            const std::uint64_t m = (a >> 2) <= 24 ? limited(((kRates[a & 3] * 8) << (a >> 2)) >> 12) : kLimit;
            curve = params[4];
            target = params[5] == 0 ? 65536 : 0;
            const std::uint64_t d = distance(level, target);
            steps = d == 0 ? 0 : stepsFor(d, m);
            break;
        }
        case 3: {
            const std::uint32_t a = std::min<std::uint32_t>(params[8], 31);
            const std::uint64_t m = a <= 24 ? limited(std::uint64_t{2} << a) : kLimit;
            target = 0;
            curve = params[7];
            if (level == 0) {
                steps = 0;
                phase = 4;
                return;
            }
            steps = stepsFor(level, m);
            break;
        }
        default:
            break;
    }
}

std::uint32_t Envelope::next() {
    if (phase == 4) return 0;
    if (count < steps) ++count;
    if (steps != 0 && count < steps) {
        std::uint64_t t = (std::uint64_t{count} * 65536) / steps;
        if (curve) t = 65536 - (((65536 - t) * (65536 - t)) >> 16);
        const std::int64_t diff = std::int64_t{target} - std::int64_t{start};
        level = static_cast<std::uint32_t>(std::int64_t{start} + static_cast<std::int64_t>(t) * diff / 65536);
        return level;
    }
    level = target;
    if (phase == 0) {
        enter(1);
    } else if (phase == 1) {
        enter(2);
    } else if (phase == 3) {
        phase = 4;
    }
    return level;
}

void Envelope::ramp(std::int32_t* out, std::uint32_t frames) {
    // t = (count x 65536) / steps for each next count, kept as a quotient and
    // remainder that grow by 65536 / steps and 65536 % steps a frame. The
    // level start + trunc(t (target - start) / 65536) moves one way in a
    // ramp: start plus or minus (t |target - start|) >> 16.
    // (The members in locals: a store to `out` could change them, as far
    // as the compiler knows.)
    const std::uint64_t n = steps;
    const auto from = static_cast<std::int32_t>(start);
    const std::uint64_t first = (std::uint64_t{count} + 1) * 65536;
    std::uint64_t t = first / n;
    std::uint64_t rest = first % n;
    const std::uint64_t stepT = 65536 / n;
    const std::uint64_t stepRest = 65536 % n;
    const std::uint64_t span = distance(start, target);
    const auto levels = [&](auto shape, auto sign) {
        for (std::uint32_t k = 0; k < frames; ++k) {
            out[k] = from + sign(static_cast<std::int32_t>((shape(t) * span) >> 16));
            t += stepT;
            rest += stepRest;
            if (rest >= n) {
                rest -= n;
                ++t;
            }
        }
    };
    const auto straight = [](std::uint64_t u) { return u; };
    const auto curved = [](std::uint64_t u) { return 65536 - (((65536 - u) * (65536 - u)) >> 16); };
    const auto up = [](std::int32_t d) { return d; };
    const auto down = [](std::int32_t d) { return -d; };
    if (target >= start) {
        curve ? levels(curved, up) : levels(straight, up);
    } else {
        curve ? levels(curved, down) : levels(straight, down);
    }
    count += frames;
    level = static_cast<std::uint32_t>(out[frames - 1]);
}

std::uint32_t Envelope::run(std::int32_t* out, std::uint32_t frames) {
    std::uint32_t k = 0;
    while (k < frames) {
        if (phase == 4) {
            out[k] = 0;
            return k + 1;
        }
        if (steps != 0 && count + 1 < steps) {
            // Frames of the ramp before the one that reaches the target.
            const std::uint32_t n = std::min(frames - k, steps - 1 - count);
            ramp(out + k, n);
            k += n;
            continue;
        }
        if (phase == 2) {
            // The sustain at its target: the level stays there.
            if (count < steps) ++count;
            level = target;
            std::fill(out + k, out + frames, static_cast<std::int32_t>(target));
            return frames;
        }
        out[k++] = static_cast<std::int32_t>(next());
        if (phase == 4) return k;
    }
    return frames;
}

std::int32_t Mixer::Filter::run(std::int32_t x) {
    if (!primed) {
        x1 = x2 = x;
        primed = 1;
    }
    const std::int64_t filtered = (x1 * 26674 + 16384 + (x2 + x) * 3047) >> 15;
    x2 = x1;
    x1 = x;
    const std::int64_t low = std::clamp<std::int64_t>(static_cast<std::int32_t>(filtered), -4194304, 4194304);
    acc = ((acc * 16693096 + 8388608) >> 24) + ((low - y) * 4096);
    y = low;
    return static_cast<std::int32_t>((acc + 2048) >> 12);
}

Mixer::Mixer(const SampleSource* samples, const StreamSource* streams, const std::vector<ReverbMode>* reverbModes)
    : samples_(samples), streams_(streams), reverbModes_(reverbModes),
      lanes_(haveWideLanes() ? MixLanes::sixteen : MixLanes::eight) {
    // A player holds at most a refill past its next sample; room for a few
    // keeps refills from growing the buffers while a stream plays.
    for (auto& player : players_) {
        player.left.reserve(4096);
        player.right.reserve(4096);
    }
}

void Mixer::resetPlayer(StreamPlayer& player) {
    if (player.feed) spentFeeds_[static_cast<std::size_t>(&player - players_.data())] = std::move(player.feed);
    player.firstChannel = 0;
    player.mono = 0;
    player.left.clear();
    player.right.clear();
    player.dropped = 0;
    player.position = 0;
    player.step = 0;
    player.failed = 0;
    player.leftLevel = player.rightLevel = 0;
    player.send = 0;
    player.state = 0;
}

void Mixer::apply(const MixerCommand& command) {
    std::visit([this](const auto& c) { apply(c); }, command);
}

void Mixer::apply(const MixVoiceStart& c) {
    if (c.voice >= kMixerVoices) return count(kBadVoice);
    MixerVoice& v = voices_[c.voice];
    v.active = 0;
    const BankSample* sample = samples_ ? samples_->sample(c.sampleId) : nullptr;
    if (!sample) return count(kMissingSample);
    v.sample = sample;
    v.send = c.send;
    v.position = 0;
    v.step = pitchValue(c.pitch);
    v.left = vol(c.left);
    v.right = vol(c.right);
    v.envelope.params = c.envelope;
    v.envelope.level = 0;
    v.envelope.enter(0);
    v.active = 1;
    if (v.send) units_[c.voice / 24].putInUse();
}

void Mixer::apply(const MixVoiceChange& c) {
    if (c.voice >= kMixerVoices) return count(kBadVoice);
    MixerVoice& v = voices_[c.voice];
    if (!v.active) return;
    if (c.pitch) v.step = pitchValue(*c.pitch);
    if (c.left) v.left = vol(*c.left);
    if (c.right) v.right = vol(*c.right);
}

void Mixer::apply(const MixVoiceRelease& c) {
    if (c.voice >= kMixerVoices) return count(kBadVoice);
    MixerVoice& v = voices_[c.voice];
    if (!v.active) return;
    if (v.envelope.phase != 3 && v.envelope.phase != 4) v.envelope.enter(3);
    v.active = v.envelope.phase == 4 ? 0 : 2;
}

void Mixer::apply(const MixVoiceStop& c) {
    if (c.voice >= kMixerVoices) return count(kBadVoice);
    voices_[c.voice].active = 0;
}

void Mixer::apply(const MixMaster& c) {
    masterLeft_ = vol(c.left);
    masterRight_ = vol(c.right);
}

void Mixer::apply(const MixVoiceSend& c) {
    if (c.voice >= kMixerVoices) return count(kBadVoice);
    voices_[c.voice].send = c.on;
    if (c.on) units_[c.voice / 24].putInUse();
}

void Mixer::apply(const MixReverb& c) {
    if (c.half > 1) return count(kBadHalf);
    const bool depthGiven = c.left != 0 || c.right != 0;
    const bool haveModes = reverbModes_ && !reverbModes_->empty();
    if (!haveModes && depthGiven) return count(kUnknownReverbMode);
    ReverbUnit& unit = units_[c.half];
    if (c.hasMode) {
        if (!haveModes || c.mode >= reverbModes_->size() || !unit.load((*reverbModes_)[c.mode])) {
            return count(kUnknownReverbMode);
        }
    }
    unit.setDepths(c.left, c.right);
    if (depthGiven) unit.putInUse();
}

void Mixer::apply(const MixStreamStart& c) {
    if (c.slot >= kMixerStreams) return count(kBadStream);
    StreamPlayer& player = players_[c.slot];
    resetPlayer(player);
    // In 64 bits: pair 0x80000000 must not wrap to channel 1.
    const std::uint64_t rightChannel = 2 * std::uint64_t{c.pair} + 1;
    const bool shape = c.channelCount == 1 ? c.pair == 0 : (c.channelCount >= 2 && rightChannel < c.channelCount);
    if (!shape) return count(kBadStream);
    if (!streams_) return count(kMissingStream);
    auto feed = streams_->reopenStream(std::move(spentFeeds_[c.slot]), c.streamId, c.channelCount);
    if (!feed || feed->channelCount() != c.channelCount) return count(kMissingStream);
    player.feed = std::move(feed);
    player.mono = c.channelCount == 1 ? 1 : 0;
    player.firstChannel = 2 * c.pair;
    player.step = pitchValue(c.pitch);
    player.leftLevel = vol(c.left);
    player.rightLevel = vol(c.right);
    player.send = c.send;
    player.state = 1;
    if (c.send) units_[1].putInUse();
}

void Mixer::apply(const MixStreamStop& c) {
    if (c.slot >= kMixerStreams) return count(kBadStream);
    resetPlayer(players_[c.slot]);
}

void Mixer::apply(const MixStreamLevel& c) {
    if (c.slot >= kMixerStreams) return count(kBadStream);
    StreamPlayer& player = players_[c.slot];
    if (player.state != 1) return;
    player.leftLevel = vol(c.left);
    player.rightLevel = vol(c.right);
}

void Mixer::apply(const MixStreamPair& c) {
    if (c.slot >= kMixerStreams) return count(kBadStream);
    StreamPlayer& player = players_[c.slot];
    if (player.state != 1 || !player.feed) return;
    const std::uint64_t rightChannel = 2 * std::uint64_t{c.pair} + 1;
    if (player.mono || rightChannel >= player.feed->channelCount()) return count(kBadStream);
    player.firstChannel = 2 * c.pair;
}

bool Mixer::refill(StreamPlayer& player) {
    if (player.failed || !player.feed) return false;
    DecodedBlocks& blocks = refillBlocks_[static_cast<std::size_t>(&player - players_.data())];
    const auto decoded = player.feed->blockInto(16, blocks);
    if (!decoded.ok) {
        count(kStreamFailed);
        player.failed = 1;
        return false;
    }
    const auto& pcm = blocks.pcm;
    const std::uint32_t second = player.mono ? player.firstChannel : player.firstChannel + 1;
    if (pcm.empty() || pcm[0].empty() || second >= pcm.size()) {
        player.failed = 1;
        return false;
    }
    player.left.insert(player.left.end(), pcm[player.firstChannel].begin(), pcm[player.firstChannel].end());
    player.right.insert(player.right.end(), pcm[second].begin(), pcm[second].end());
    return true;
}

void Mixer::mixVoice(MixerVoice& v, std::uint32_t half, std::uint32_t frames) {
    const std::int16_t* pcm = v.sample->pcm.data();
    const std::uint64_t n = v.sample->pcm.size();
    const std::uint64_t loopStart = v.sample->loopStart;
    const bool loop = v.sample->loops && loopStart < n;
    const std::int16_t tail = loop ? pcm[loopStart] : std::int16_t{0};
    const std::uint64_t step = v.step;
    // Past the sample's end, the loop or the end; false when the sample ended.
    const auto wrap = [&](std::uint64_t& position) {
        if ((position >> 12) < n) return true;
        if (!loop) return false;
        position = loopStart * 4096 + (position - n * 4096) % ((n - loopStart) * 4096);
        return true;
    };
    VoiceFrames w;
    ReverbUnit& unit = units_[half];
    for (std::uint32_t j = 0; j < frames && v.active; j += kVoiceBlock) {
        const std::uint32_t m = std::min(kVoiceBlock, frames - j);
        // The block's samples and fractions, up to the frame that ends the sample.
        const std::uint64_t first = v.position;
        std::uint64_t position = first;
        std::uint32_t played = 0;
        while (played < m) {
            const std::uint64_t i = position >> 12;
            if (i >= n) {
                v.active = 0;
                break;
            }
            // The frames whose right neighbour lies in the sample too (i + 1
            // < n while the position is below n - 1 samples) need no check
            // on the way: only the last of them can step past the end.
            std::uint32_t run = 1;
            if (i + 1 < n) {
                const std::uint64_t below = ((n - 1) << 12) - position;
                run = m - played;
                if (step != 0)
                    run = static_cast<std::uint32_t>(std::min<std::uint64_t>(run, (below + step - 1) / step));
                if (lanes_ == MixLanes::sixteen) {
                    runFramesWide(&w.samples[played], &w.weights[played], pcm, position, step, run);
                    position += run * step;
                } else {
                    weightsFrom(&w.weights[played], position, step, run);
                    for (std::uint32_t k = played; k < played + run; ++k) {
                        std::memcpy(&w.samples[k], pcm + (position >> 12), 4);
                        position += step;
                    }
                }
            } else {
                w.samples[played] = static_cast<std::uint16_t>(pcm[i]) | std::uint32_t{static_cast<std::uint16_t>(tail)}
                                                                             << 16;
                w.weights[played] = weightsOf(position);
                position += step;
            }
            played += run;
            if (!wrap(position)) {
                v.active = 0;
                break;
            }
        }
        // Their envelope levels, up to the frame that ends the envelope.
        const std::uint32_t sounded = v.envelope.run(w.e.data(), played);
        if (sounded < played) {
            position = first;
            for (std::uint32_t k = 0; k < sounded; ++k) {
                position += step;
                wrap(position);
            }
        }
        v.position = position;
        if (v.envelope.phase == 4) v.active = 0;
        // Whole lanes; the frames past the last one sounded add zero.
        const std::uint32_t groups = (sounded + kLanes - 1) / kLanes;
        for (std::uint32_t k = sounded; k < groups * kLanes; ++k) {
            w.samples[k] = w.weights[k] = 0;
            w.e[k] = 0;
        }
        // A voice with the send on goes to the reverb input, which the dry
        // sum takes in after the voices (see `render`).
        std::int32_t* toLeft = v.send ? unit.inputLeft.data() : dryLeft_.data();
        std::int32_t* toRight = v.send ? unit.inputRight.data() : dryRight_.data();
        if (lanes_ == MixLanes::sixteen) {
            mixFramesWide(w, groups, v.left, v.right, toLeft + j, toRight + j);
        } else {
            mixFrames(w, groups, v.left, v.right, toLeft + j, toRight + j);
        }
    }
}

void Mixer::mixStream(StreamPlayer& p, std::uint32_t frames) {
    const std::uint64_t k = (p.position >> 12) / 28;
    if (k > 0) {
        const std::uint64_t drop = std::min<std::uint64_t>(28 * k, p.left.size());
        p.left.erase(p.left.begin(), p.left.begin() + static_cast<std::ptrdiff_t>(drop));
        p.right.erase(p.right.begin(), p.right.begin() + static_cast<std::ptrdiff_t>(std::min(drop, p.right.size())));
        p.dropped += 28 * k;
        p.position -= k * 114688;
    }
    ReverbUnit& unit = units_[1];
    for (std::uint32_t j = 0; j < frames && p.state == 1; ++j) {
        const std::uint64_t i = p.position >> 12;
        while (p.left.size() < i + 2 && refill(p)) {}
        if (i >= p.left.size()) {
            p.state = 2;
            break;
        }
        const std::int32_t f = static_cast<std::int32_t>(p.position & 4095);
        const std::int32_t a = p.left[i];
        const std::int32_t b = i + 1 < p.left.size() ? p.left[i + 1] : 0;
        const std::int32_t lv = (((b - a) * f) >> 12) + a;
        const std::int32_t c = i < p.right.size() ? p.right[i] : 0;
        const std::int32_t d = i + 1 < p.right.size() ? p.right[i + 1] : 0;
        const std::int32_t rv = (((d - c) * f) >> 12) + c;
        const std::int32_t l = static_cast<std::int32_t>(std::int64_t{lv} * p.leftLevel / 16383);
        const std::int32_t r = static_cast<std::int32_t>(std::int64_t{rv} * p.rightLevel / 16383);
        (p.send ? unit.inputLeft : dryLeft_)[j] += l;
        (p.send ? unit.inputRight : dryRight_)[j] += r;
        p.position += p.step;
        while (p.left.size() <= (p.position >> 12) && refill(p)) {}
        if (p.left.size() <= (p.position >> 12)) p.state = 2;
    }
}

std::span<const std::int16_t> Mixer::render(std::span<const MixerCommand> commands, std::uint32_t frames) {
    for (const auto& command : commands) apply(command);
    const std::uint32_t padded = wholeLanes(frames);
    dryLeft_.assign(padded, 0);
    dryRight_.assign(padded, 0);
    for (auto& unit : units_) {
        unit.inputLeft.assign(padded, 0);
        unit.inputRight.assign(padded, 0);
    }
    for (std::uint32_t v = 0; v < kMixerVoices; ++v) {
        if (voices_[v].active) mixVoice(voices_[v], v / 24, frames);
    }
    for (auto& player : players_) {
        if (player.state == 1) mixStream(player, frames);
    }
    // The sources with the send on were summed into the reverb inputs only:
    // the dry sum is every source's, and integer sums in any order are the same.
    for (std::uint32_t j = 0; j < frames; ++j) {
        dryLeft_[j] += units_[0].inputLeft[j] + units_[1].inputLeft[j];
        dryRight_[j] += units_[0].inputRight[j] + units_[1].inputRight[j];
    }
    for (auto& unit : units_) {
        if (unit.inUse())
            unit.run(unit.inputLeft.data(), unit.inputRight.data(), frames, dryLeft_.data(), dryRight_.data());
    }
    output_.resize(2 * std::size_t{frames});
    for (std::uint32_t j = 0; j < frames; ++j) {
        const auto m = [](std::int32_t dry, std::int32_t master) {
            return static_cast<std::int32_t>(std::int64_t{dry} * master / 16383);
        };
        const std::int32_t left = filters_[0].run(m(dryLeft_[j], masterLeft_));
        const std::int32_t right = filters_[1].run(m(dryRight_[j], masterRight_));
        output_[2 * j] = clamp16(left);
        output_[2 * j + 1] = clamp16(right);
    }
    return output_;
}

void Mixer::setLanes(MixLanes lanes) {
    lanes_ = lanes == MixLanes::sixteen && !haveWideLanes() ? MixLanes::eight : lanes;
}

std::array<std::uint8_t, kMixerVoices> Mixer::voiceActivity() const {
    std::array<std::uint8_t, kMixerVoices> out{};
    for (std::size_t v = 0; v < kMixerVoices; ++v) out[v] = voices_[v].active;
    return out;
}

std::array<StreamStatus, kMixerStreams> Mixer::streamStatus() const {
    std::array<StreamStatus, kMixerStreams> out{};
    for (std::size_t s = 0; s < kMixerStreams; ++s) {
        const StreamPlayer& p = players_[s];
        out[s].state = p.state;
        if (p.state != 0) out[s].blocksPlayed = (p.dropped + (p.position >> 12)) / 28;
    }
    return out;
}

} // namespace varnel::audio
