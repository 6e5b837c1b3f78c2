#pragma once
// Replay files laid out by hand from the format's tables with the test
// appender, never through the program's own writers: the fixed header, the
// three texts, the start block, the controls block, the tick records and the
// FNV-1a 64 of everything before it.

#include "core/hash.hpp"
#include "support/byte_writer.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace varnel::test {

using ReplayBytes = std::vector<std::uint8_t>;

// A start block of a new race: the count word, 69 words all 0 but the three
// best-section words, then the volume steps word (71 or 72 words) and the
// camera options word 1 (72 words). `frameWordStart` and `seed` are words 69
// and 67 of the table.
inline ReplayBytes handStartBlock(std::uint32_t count = 70, std::uint32_t stepsWord = 0x0D0D0D, std::uint32_t seed = 0,
                                  std::uint32_t frameWordStart = 0) {
    ReplayBytes b;
    put32(b, count);
    for (std::uint32_t word = 1; word <= 69; ++word) {
        std::uint32_t value = 0;
        if (word >= 61 && word <= 63) value = 0x7FFFFFFF;
        if (word == 67) value = seed;
        if (word == 69) value = frameWordStart;
        put32(b, value);
    }
    if (count >= 71) put32(b, stepsWord);
    if (count >= 72) put32(b, 1);
    return b;
}

struct HandReplay {
    std::uint32_t version = 3;
    std::uint64_t seed = 0;
    std::uint8_t portCount = 2;
    std::uint16_t recordSize = 20;
    std::uint8_t extraSize = 1;
    std::string buildId = "hand";
    ReplayBytes start = handStartBlock();
    ReplayBytes controls = ReplayBytes(184, 0);
    ReplayBytes inputs;
    // The tick count the header promises; by default the records that are there.
    long long promisedTicks = -1;

    ReplayBytes bytes() const {
        ReplayBytes b{'V', 'R', 'P', 'L'};
        put32(b, version);
        put64(b, seed);
        put64(b, 0); // fingerprint
        for (int k = 0; k < 3; ++k) put64(b, 0);
        put8(b, portCount);
        put16(b, recordSize);
        put8(b, extraSize);
        const std::uint64_t length = extraSize + std::uint64_t{portCount} * recordSize;
        put32(b, static_cast<std::uint32_t>(promisedTicks >= 0 ? static_cast<std::uint64_t>(promisedTicks)
                                                               : inputs.size() / length));
        put16(b, static_cast<std::uint16_t>(buildId.size()));
        b.insert(b.end(), buildId.begin(), buildId.end());
        put16(b, 0);
        put16(b, 0);
        put16(b, static_cast<std::uint16_t>(start.size()));
        b.insert(b.end(), start.begin(), start.end());
        put16(b, static_cast<std::uint16_t>(controls.size()));
        b.insert(b.end(), controls.begin(), controls.end());
        b.insert(b.end(), inputs.begin(), inputs.end());
        put64(b, core::fnv1a64(b, core::kFnv1a64Basis));
        return b;
    }
};

// One tick record: the own bytes, then two 20-byte samples.
inline ReplayBytes handTick(const ReplayBytes& own, const ReplayBytes& first, const ReplayBytes& second) {
    ReplayBytes b = own;
    ReplayBytes one = first, two = second;
    one.resize(20, 0);
    two.resize(20, 0);
    b.insert(b.end(), one.begin(), one.end());
    b.insert(b.end(), two.begin(), two.end());
    return b;
}

} // namespace varnel::test
