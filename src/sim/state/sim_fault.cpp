/*
 * Turns raw words and references from the race records into checked values, and supplies the table
 * arctangent and a ring crossing test. The reference lookups are one-based: they reject a bad
 * reference with a fault before subtracting one to index. tableAtan2 runs its ratio through
 * arctangentIndex and then arctangentEntry, so a table too short for the index faults instead of
 * being read past its end. Nothing here keeps state between calls.
 */
#include "sim/state/sim_fault.hpp"

#include <bit>
#include <cmath>
#include <cstdlib>

namespace varnel::sim {

std::optional<int> raceModeOf(std::int64_t word) {
    if ((word >= 0 && word <= 6) || word == 8) return static_cast<int>(word);
    return std::nullopt;
}

std::string modeWordText(std::int32_t word) {
    return "the race's mode word is " + std::to_string(word) +
           ", which no writer of the hub's first word produces (docs/research/q6-modes.md 2)";
}

int raceModeFromHub(const RaceState& state) {
    const auto word = static_cast<std::int32_t>(state.hub[hub::modeWord]);
    if (const auto mode = raceModeOf(word)) return *mode;
    throw SimFault(modeWordText(word));
}

CarRecord& carRef(RaceState& state, std::uint32_t reference) {
    // Reference 0 wraps to 0xFFFFFFFF in unsigned arithmetic, so this one comparison rejects both
    // 0 and anything above 14.
    if (reference - 1u >= 14u) raiseSimFault("a ref", "names no car of the pool");
    return state.cars[reference - 1];
}

const CarRecord& carRef(const RaceState& state, std::uint32_t reference) {
    if (reference - 1u >= 14u) raiseSimFault("a ref", "names no car of the pool");
    return state.cars[reference - 1];
}

const BodyRecord& bodyRef(std::span<const BodyRecord> bodies, std::uint32_t reference) {
    // The span may hold fewer than 14 bodies, so its size is checked as well.
    if (reference - 1u >= 14u || reference > bodies.size()) raiseSimFault("a ref", "names no body of the pool");
    return bodies[reference - 1];
}

std::size_t engineDataIndex(std::uint32_t reference) {
    if (reference < 0x201u || reference > 0x211u) raiseSimFault("a ref", "names no engine data");
    return (reference & 0xFFu) - 1;
}

std::size_t handlingIndex(std::uint32_t reference) {
    if (reference < 0x101u || reference > 0x111u) raiseSimFault("a ref", "names no handling record");
    return (reference & 0xFFu) - 1;
}

std::size_t specRecordIndex(std::uint32_t reference) {
    // The upper bytes are ignored, unlike in the two functions above: 0x105 and 0x205 both give
    // index 4.
    const std::uint32_t low = reference & 0xFFu;
    if (low == 0 || low > 17) raiseSimFault("a ref", "names no car sheet");
    return low - 1;
}

RaceState& carCountGuard(RaceState& state, const char* step) {
    if (state.hub[hub::carCount] > 14u) raiseSimFault(step, "more cars than the race's arrays hold");
    return state;
}

std::uint32_t arctangentIndex(float ratio) {
    const float product = ratio * 16383.0f;
    // Anything outside the 32-bit range (and NaN) takes the last entry.
    if (!(product > -2147483648.0f && product < 2147483648.0f)) return 16383;
    // The sign is dropped: a ratio of -0.5 gives -8191.5, truncates to -8191 and returns 8191.
    const auto truncated = static_cast<std::int64_t>(product);
    const std::int64_t magnitude = truncated < 0 ? -truncated : truncated;
    return static_cast<std::uint32_t>(magnitude > 16383 ? 16383 : magnitude);
}

float arctangentEntry(std::span<const float> table, std::uint32_t index) {
    if (index >= table.size()) raiseSimFault("the arctangent table", "an index outside the table");
    return table[index];
}

float tableAtan2(std::span<const float> table, float y, float x) {
    const float halfPi = std::bit_cast<float>(0x3FC90FDBu);
    const float pi = std::bit_cast<float>(0x40490FDBu);
    if (x == 0.0f) return y > 0.0f ? halfPi : (y < 0.0f ? -halfPi : 0.0f);
    if (y == 0.0f) return x > 0.0f ? 0.0f : pi;
    float c;
    // Dividing by the larger magnitude keeps the ratio within -1 to 1. The entry is an unsigned
    // angle, so the signs of x and then y place it in its quadrant.
    if (std::fabs(x) > std::fabs(y)) {
        c = arctangentEntry(table, arctangentIndex(y / x));
        if (!(x > 0.0f)) c = pi - c;
    } else {
        c = arctangentEntry(table, arctangentIndex(x / y));
        c = x > 0.0f ? halfPi - c : c + halfPi;
    }
    return y < 0.0f ? -c : c;
}

namespace {
// Wraps only once, so d must lie within one ring length of zero.
std::int64_t intoHalfRing(std::int64_t d, std::int64_t n) {
    if (d > n / 2) return d - n;
    if (d < -(n / 2)) return d + n;
    return d;
}
} // namespace

bool onRingBetween(std::int32_t reference, std::int32_t a, std::int32_t b, bool reverse, std::int32_t ringLength) {
    const std::int64_t n = ringLength;
    const std::int64_t d1 = intoHalfRing(std::int64_t{a} - reference, n);
    const std::int64_t d2 = intoHalfRing(std::int64_t{b} - reference, n);
    const std::int64_t quarter = n / 4;
    // Far from the reference the wrapped distance also flips sign, at half a ring; the quarter
    // limit keeps that from counting as a crossing.
    if (!(std::llabs(d1) < quarter && std::llabs(d2) < quarter)) return false;
    // Forward travel lowers the distance: with 100 nodes, reference 98, a 1 and b 97, d1 is 3 and
    // d2 is -1, a crossing.
    return reverse ? (d1 < 0 && d2 >= 0) : (d1 >= 0 && d2 < 0);
}

} // namespace varnel::sim
