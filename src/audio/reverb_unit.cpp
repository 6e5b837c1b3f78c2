#include "audio/reverb_unit.hpp"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varnel::audio {
namespace {

std::int16_t clamp16(std::int64_t x) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(x, -32768, 32767)); }

// Half-band taps around the centre, from the nearest outwards.
constexpr std::int16_t kTaps[10] = {10246, -2960, 1332, -616, 266, -103, 35, -10, 2, -1};

// The up filter as a tap for every entry of its ring, one row for each place
// of the newest entry (count & 31): its sum is then one product of two rows
// of whole 16-bit lanes, exact in 32 bits in any order. (The down filter
// reads its history right after a store into it, which a whole-row read
// would wait for; it reads its taps one by one.)
template <std::size_t N> using TapRows = std::array<std::array<std::int16_t, N>, N>;

constexpr TapRows<32> upRows() {
    TapRows<32> rows{};
    for (std::uint32_t c = 0; c < 32; ++c) {
        const auto at = [c](std::int32_t k) { return (c - 11 + static_cast<std::uint32_t>(k)) & 31; };
        for (int t = 0; t < 10; ++t) {
            rows[c][at(-t)] = kTaps[t];
            rows[c][at(1 + t)] = kTaps[t];
        }
    }
    return rows;
}

constexpr TapRows<32> kUpRows = upRows();

template <std::size_t N>
std::int32_t tapSum(const std::array<std::int16_t, N>& taps, const std::array<std::int16_t, N>& values) {
    std::int32_t s = 0;
    for (std::size_t i = 0; i < N; ++i) s += std::int32_t{taps[i]} * values[i];
    return s;
}

// The down filter's sum, h(k) the input k from the newest (k = 0).
template <class H> std::int16_t downSum(const H& h) {
    std::int32_t s = 16384 * h(-19);
    for (int t = 0; t < 10; ++t) s += kTaps[t] * (h(-18 + 2 * t) + h(-20 - 2 * t));
    return clamp16(s >> 15);
}

// The filters as rows of taps over a run of values in a row, the newest
// last: the down filter's 39 inputs in a row of 40, and the up filter's 20
// ring entries (the eleventh newest at the centre) in a row of 24 that ends
// at the newest.
template <std::size_t N> using TapRow = std::array<std::int16_t, N>;

constexpr TapRow<40> downRow() {
    TapRow<40> row{};
    const auto at = [](int k) { return static_cast<std::size_t>(39 + k); };
    row[at(-19)] = 16384;
    for (int t = 0; t < 10; ++t) row[at(-18 + 2 * t)] = row[at(-20 - 2 * t)] = kTaps[t];
    return row;
}

constexpr TapRow<24> upRow() {
    TapRow<24> row{};
    const auto at = [](int k) { return static_cast<std::size_t>(23 + k); };
    for (int t = 0; t < 10; ++t) row[at(-11 - t)] = row[at(-10 + t)] = kTaps[t];
    return row;
}

alignas(16) constexpr TapRow<40> kDownRow = downRow();
alignas(16) constexpr TapRow<24> kUpRow = upRow();

// The sum of a row's taps times the N values from `values` on. Each
// product and each sum stays within 32 bits (the taps' magnitudes sum to
// less than 65536), so any order gives the same sum.
template <std::size_t N> std::int32_t rowSum(const TapRow<N>& taps, const std::int16_t* values) {
#if defined(__SSE2__)
    static_assert(N % 8 == 0);
    __m128i sum = _mm_setzero_si128();
#pragma GCC unroll 8
    for (std::size_t i = 0; i < N; i += 8) {
        const __m128i t = _mm_load_si128(reinterpret_cast<const __m128i*>(taps.data() + i));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(t, v));
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(sum);
#else
    std::int32_t s = 0;
    for (std::size_t i = 0; i < N; ++i) s += std::int32_t{taps[i]} * values[i];
    return s;
#endif
}

} // namespace

// Down to half rate from the last 39 inputs.
std::int16_t reverbDown(const std::array<std::int16_t, 64>& history, std::uint32_t count) {
    return downSum(
        [&](std::int32_t k) -> std::int32_t { return history[(count + static_cast<std::uint32_t>(k)) & 63]; });
}

namespace {

// A unit keeps each input history twice over, entry i at i and i + 64, so
// the 39 inputs up to the newest lie in a row before the newest's second
// place, read without wrapping.
void pushHistory(std::array<std::int16_t, 128>& history, std::uint32_t count, std::int16_t value) {
    history[count & 63] = value;
    history[(count & 63) + 64] = value;
}

std::int16_t downFrom(const std::array<std::int16_t, 128>& history, std::uint32_t count) {
    const std::int16_t* newest = history.data() + (count & 63) + 64;
    return downSum([newest](std::int32_t k) -> std::int32_t { return newest[k]; });
}

} // namespace

// Back up to the full rate: the value between two half-rate outputs, the
// taps on g(-t) + g(1 + t), g(k) the entry k from the eleventh newest.
std::int16_t reverbUp(const std::array<std::int16_t, 32>& ring, std::uint32_t count) {
    return clamp16(tapSum(kUpRows[count & 31], ring) >> 14);
}

ReverbUnit::ReverbUnit() : work_(kReverbWorkSamples, 0) {}

bool ReverbUnit::load(const ReverbMode& mode) {
    if (mode.workAreaSize == 0 || mode.workAreaSize > kReverbMaxUnits) return false;
    registers_ = mode.registers;
    size_ = mode.workAreaSize * 4;
    for (std::size_t k = 0; k < registers_.size(); ++k) offsets_[k] = wrap(4 * std::int64_t{registers_[k]});
    current_ = 0;
    std::fill(work_.begin(), work_.end(), std::int16_t{0});
    depthLeft_ = depthRight_ = 0;
    historyLeft_.fill(0);
    historyRight_.fill(0);
    historyLeftCount_ = historyRightCount_ = 0;
    ringLeft_.fill(0);
    ringRight_.fill(0);
    ringLeftCount_ = ringRightCount_ = 0;
    savedLeft_ = 0;
    phase_ = 0;
    return true;
}

std::uint32_t ReverbUnit::wrap(std::int64_t address) const {
    const std::int64_t n = size_;
    std::int64_t r = address % n;
    if (r < 0) r += n;
    return static_cast<std::uint32_t>(r);
}

std::int16_t ReverbUnit::allPass(std::int16_t in, int m, int d, int v) {
    const std::uint32_t z = at(m, size_ - offsets_[d]);
    const std::uint32_t to = at(m);
    const std::int64_t gain = volume(v);
    std::int16_t* const work = work_.data();
    const std::int16_t before = work[z];
    const std::int16_t w = clamp16(std::int64_t{in} - ((std::int64_t{before} * gain) >> 15));
    work[to] = w;
    // The delayed value after the store: w itself where the delay is zero
    // (chosen, not read back, so the next step need not wait for the store).
    const std::int64_t u = z == to ? w : before;
    return clamp16(u + ((std::int64_t{w} * gain) >> 15));
}

std::pair<std::int16_t, std::int16_t> ReverbUnit::step(std::int16_t x, std::int16_t y) {
    // The registers' volumes and the step's addresses are read before the
    // work area is written: the stores cannot change them, and the compiler
    // cannot know that of a store of 16 bits.
    const std::int64_t inLeft = volume(30), inRight = volume(31), reflection = volume(2), feedback = volume(7);
    const std::int64_t comb1 = volume(6), comb2 = volume(5), comb3 = volume(4), comb4 = volume(3);
    const std::int16_t li = clamp16((inLeft * x) >> 15);
    const std::int16_t ri = clamp16((inRight * y) >> 15);
    struct Reflection {
        std::uint32_t before, from, to;
        std::int16_t in;
    };
    const Reflection reflections[4] = {{at(10, size_ - 1), at(16), at(10), li},
                                       {at(11, size_ - 1), at(17), at(11), ri},
                                       {at(18, size_ - 1), at(25), at(18), li},
                                       {at(19, size_ - 1), at(24), at(19), ri}};
    std::int16_t* const work = work_.data();
#pragma GCC unroll 4
    for (const auto& r : reflections) {
        const std::int32_t p = work[r.before];
        const std::int32_t v = static_cast<std::int32_t>((std::int64_t{work[r.from]} * feedback) >> 15) - p + r.in;
        work[r.to] = clamp16(((std::int64_t{v} * reflection) >> 15) + p);
    }
    const auto combs = [&](int a, int b, int c, int d) {
        // The four products are summed first and shifted once.
        const std::int64_t sum = std::int64_t{work[at(a)]} * comb1 + std::int64_t{work[at(b)]} * comb2 +
                                 std::int64_t{work[at(c)]} * comb3 + std::int64_t{work[at(d)]} * comb4;
        return clamp16(sum >> 15);
    };
    const std::int16_t cl = combs(22, 20, 14, 12);
    const std::int16_t ol = allPass(allPass(cl, 26, 0, 8), 28, 1, 9);
    const std::int16_t cr = combs(23, 21, 15, 13);
    const std::int16_t orr = allPass(allPass(cr, 27, 0, 8), 29, 1, 9);
    const std::int16_t outLeft = clamp16((std::int64_t{depthLeft_} * ol) >> 15);
    const std::int16_t outRight = clamp16((std::int64_t{depthRight_} * orr) >> 15);
    if (++current_ == size_) current_ = 0;
    return {outLeft, outRight};
}

std::pair<std::int16_t, std::int16_t> ReverbUnit::frame(std::int32_t a, std::int32_t b) {
    pushHistory(historyLeft_, ++historyLeftCount_, clamp16(a));
    pushHistory(historyRight_, ++historyRightCount_, clamp16(b));
    const std::uint8_t phase = phase_;
    if (phase == 0) {
        savedLeft_ = downFrom(historyLeft_, historyLeftCount_);
    } else {
        const std::int16_t r = downFrom(historyRight_, historyRightCount_);
        const auto [l, r2] = step(savedLeft_, r);
        ringLeft_[++ringLeftCount_ & 31] = l;
        ringRight_[++ringRightCount_ & 31] = r2;
    }
    std::int16_t left;
    std::int16_t right;
    if (phase == 1) {
        left = reverbUp(ringLeft_, ringLeftCount_);
        right = ringRight_[(ringRightCount_ - 11) & 31];
    } else {
        left = ringLeft_[(ringLeftCount_ - 10) & 31];
        right = reverbUp(ringRight_, ringRightCount_);
    }
    phase_ = static_cast<std::uint8_t>(1 - phase);
    return {left, right};
}

void ReverbUnit::run(const std::int32_t* a, const std::int32_t* b, std::uint32_t frames, std::int32_t* left,
                     std::int32_t* right) {
    constexpr std::uint32_t kPart = 256;
    for (std::uint32_t j = 0; j < frames; j += kPart) {
        const std::uint32_t n = std::min(kPart, frames - j);
        runPart(a + j, b + j, n, left + j, right + j);
    }
}

// Up to 256 frames as `frame` runs them, in three passes: every frame's
// down filter (its inputs are known before any step), the network's steps
// in order, then every frame's output. The histories and the rings are laid
// out in a row, oldest first, for the part and put back after it.
void ReverbUnit::runPart(const std::int32_t* a, const std::int32_t* b, std::uint32_t frames, std::int32_t* left,
                         std::int32_t* right) {
    constexpr std::uint32_t kMost = 256;
    const std::uint32_t phase = phase_;
    std::array<std::int16_t, 64 + kMost> historyLeft, historyRight;
    std::array<std::int16_t, kMost> down;
    std::array<std::int16_t, 32 + kMost / 2> ringLeft, ringRight;
    std::copy_n(historyLeft_.data() + (historyLeftCount_ & 63) + 1, 64, historyLeft.data());
    std::copy_n(historyRight_.data() + (historyRightCount_ & 63) + 1, 64, historyRight.data());
    for (std::uint32_t i = 0; i < 32; ++i) {
        ringLeft[i] = ringLeft_[(ringLeftCount_ - 31 + i) & 31];
        ringRight[i] = ringRight_[(ringRightCount_ - 31 + i) & 31];
    }

    // Each frame's inputs pushed into both histories, then the down filter
    // of the history its phase reads, the newest input at 64 + k. (Apart:
    // a row read right after a store into it would wait for the store.)
    for (std::uint32_t k = 0; k < frames; ++k) {
        historyLeft[64 + k] = clamp16(a[k]);
        historyRight[64 + k] = clamp16(b[k]);
    }
    for (std::uint32_t k = 0; k < frames; ++k) {
        const auto& history = ((phase + k) & 1) == 0 ? historyLeft : historyRight;
        down[k] = clamp16(rowSum(kDownRow, history.data() + 25 + k) >> 15);
    }

    // A step at each odd phase, with the left input of the even one before.
    std::int16_t saved = savedLeft_;
    std::uint32_t steps = 0;
    for (std::uint32_t k = 0; k < frames; ++k) {
        if (((phase + k) & 1) == 0) {
            saved = down[k];
            continue;
        }
        const auto [l, r] = step(saved, down[k]);
        ringLeft[32 + steps] = l;
        ringRight[32 + steps] = r;
        ++steps;
    }
    savedLeft_ = saved;

    // The outputs, the newest ring entry at c.
    std::uint32_t c = 31;
    for (std::uint32_t k = 0; k < frames; ++k) {
        if (((phase + k) & 1) != 0) {
            ++c;
            left[k] += clamp16(rowSum(kUpRow, ringLeft.data() + c - 23) >> 14);
            right[k] += ringRight[c - 11];
        } else {
            left[k] += ringLeft[c - 10];
            right[k] += clamp16(rowSum(kUpRow, ringRight.data() + c - 23) >> 14);
        }
    }

    // The histories and rings put back where `frame` keeps them.
    historyLeftCount_ += frames;
    historyRightCount_ += frames;
    for (std::uint32_t i = 0; i < 64; ++i) {
        pushHistory(historyLeft_, historyLeftCount_ - 63 + i, historyLeft[frames + i]);
        pushHistory(historyRight_, historyRightCount_ - 63 + i, historyRight[frames + i]);
    }
    ringLeftCount_ += steps;
    ringRightCount_ += steps;
    for (std::uint32_t i = 0; i < 32; ++i) {
        ringLeft_[(ringLeftCount_ - 31 + i) & 31] = ringLeft[steps + i];
        ringRight_[(ringRightCount_ - 31 + i) & 31] = ringRight[steps + i];
    }
    phase_ = static_cast<std::uint8_t>((phase + frames) & 1);
}

} // namespace varnel::audio
