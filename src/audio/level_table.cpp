#include "audio/level_table.hpp"

#include "core/text.hpp"

namespace varnel::audio {
namespace {

BigNumber fromU64(std::uint64_t x) {
    BigNumber n{};
    n[0] = static_cast<std::uint32_t>(x);
    n[1] = static_cast<std::uint32_t>(x >> 32);
    return n;
}

// a <= b, from the most significant word down.
bool notAbove(const BigNumber& a, const BigNumber& b) {
    for (int i = 31; i >= 0; --i) {
        if (a[i] != b[i]) return a[i] < b[i];
    }
    return true;
}

} // namespace

BigNumber bigMultiply(const BigNumber& a, const BigNumber& b) {
    BigNumber out{};
    for (int i = 0; i < 32; ++i) {
        if (a[i] == 0) continue;
        std::uint64_t carry = 0;
        for (int j = 0; i + j < 32; ++j) {
            const std::uint64_t t = std::uint64_t{a[i]} * b[j] + out[i + j] + carry;
            out[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
    }
    return out;
}

BigNumber power20(std::uint64_t x) {
    const BigNumber one = fromU64(x);
    BigNumber a = bigMultiply(one, one); // x^2
    a = bigMultiply(a, a);               // x^4
    BigNumber b = bigMultiply(a, one);   // x^5
    b = bigMultiply(b, b);               // x^10
    return bigMultiply(b, b);            // x^20
}

std::uint64_t scaledLevel(std::uint32_t base, std::uint32_t n, bool up) {
    std::uint64_t t = 1;
    for (std::uint32_t i = 0; i < n; ++i) t *= 10;
    const BigNumber ten = fromU64(t);
    BigNumber target = bigMultiply(power20(base), power20(std::uint64_t{1} << 30));
    if (up) target = bigMultiply(target, ten);
    std::uint64_t lo = 0;
    std::uint64_t hi = std::uint64_t{1} << 48;
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        BigNumber probe = power20(mid);
        if (!up) probe = bigMultiply(probe, ten);
        if (notAbove(probe, target)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

core::Outcome<std::uint16_t> decibelLevel(std::uint32_t base, std::uint32_t n, bool up) {
    const std::uint64_t x = scaledLevel(base, n, up);
    const std::uint64_t i = x >> 30;
    const std::uint64_t f = x & 0x3FFFFFFF;
    const std::uint64_t m = i + 1;
    if (!(f > m && (std::uint64_t{1} << 30) - f > m)) {
        return core::Outcome<std::uint16_t>::failure(core::formatText(
            "a sound level lies too near a whole number to be cut as the game's rounding would (base %u, %u "
            "decibels %s)",
            base, n, up ? "up" : "down"));
    }
    return static_cast<std::uint16_t>(i > 65535 ? 65535 : i);
}

core::Outcome<std::array<std::uint16_t, 16>> levelTable(std::uint32_t base) {
    using Result = core::Outcome<std::array<std::uint16_t, 16>>;
    if (base > 65535) return Result::failure(core::formatText("a sound level's base %u is not a halfword", base));
    std::array<std::uint16_t, 16> levels{};
    levels[12] = static_cast<std::uint16_t>(base);
    if (base == 0) return levels;
    for (std::uint32_t s = 1; s <= 11; ++s) {
        const auto level = decibelLevel(base, 12 - s, false);
        if (!level.ok) return Result::passOn(level);
        levels[s] = level.value;
    }
    for (std::uint32_t s = 13; s <= 15; ++s) {
        const auto level = decibelLevel(base, s - 12, true);
        if (!level.ok) return Result::passOn(level);
        levels[s] = level.value;
    }
    return levels;
}

} // namespace varnel::audio
