/*
 * Builds the lookup table for a Huffman code from code lengths that are themselves packed in a bit
 * stream. Either tree reader fills lengths_ and ends in buildFromLengths, which assigns the codes
 * and writes the table. Decoding may start only after one of them has returned true, and a failed
 * read can leave lengths_ partly overwritten.
 */
#include "assets/disc/chd_huffman.hpp"

#include <algorithm>
#include <array>

namespace varnel::assets::chd {

HuffmanDecoder::HuffmanDecoder(unsigned symbols, unsigned maxBits)
    : symbols_(symbols), maxBits_(maxBits), lengths_(symbols, 0), table_(std::size_t{1} << maxBits, 0) {}

bool HuffmanDecoder::buildFromLengths() {
    // Count the codes of each length; the longest codes take the lowest values.
    std::array<std::uint32_t, 33> firstCode{};
    std::array<std::uint32_t, 33> count{};
    for (const std::uint8_t length : lengths_) {
        if (length > maxBits_) {
            return false;
        }
        ++count[length];
    }
    std::uint32_t start = 0;
    // Each pair of codes shares one prefix that is a bit shorter, so the running total is halved
    // on the way down. Lengths 1, 2, 2 give firstCode[2] = 0 and firstCode[1] = (0 + 2) / 2 = 1,
    // so the codes are 1, 00 and 01.
    for (unsigned length = 32; length > 0; --length) {
        const std::uint32_t sum = start + count[length];
        if (length != 1 && (sum & 1u) != 0) {
            return false; // an odd number of codes cannot pair up into shorter ones
        }
        firstCode[length] = start;
        start = sum >> 1;
    }
    std::fill(table_.begin(), table_.end(), std::uint16_t{0});
    for (unsigned symbol = 0; symbol < symbols_; ++symbol) {
        const unsigned length = lengths_[symbol];
        if (length == 0) {
            continue;
        }
        const std::uint32_t code = firstCode[length]++;
        if (code >= (std::uint32_t{1} << length)) {
            return false; // more codes of this length than the length can hold
        }
        // A code owns every index that begins with it: with maxBits_ at 6, the one-bit code 1
        // fills 32 to 63. The low 5 bits hold the length, never 0 here, so an entry of 0 marks an
        // index without a code.
        const unsigned spare = maxBits_ - length;
        const std::uint32_t first = code << spare;
        const std::uint32_t end = (code + 1) << spare;
        const auto entry = static_cast<std::uint16_t>((symbol << 5) | length);
        for (std::uint32_t index = first; index < end; ++index) {
            table_[index] = entry;
        }
    }
    invalid_ = false;
    return true;
}

bool HuffmanDecoder::readRunLengthTree(BitReader& bits) {
    const unsigned fieldBits = maxBits_ >= 16 ? 5 : (maxBits_ >= 8 ? 4 : 3);
    unsigned symbol = 0;
    while (symbol < symbols_) {
        const unsigned length = bits.read(fieldBits);
        if (length != 1) {
            lengths_[symbol++] = static_cast<std::uint8_t>(length);
            continue;
        }
        // 1 escapes: 1 again is a literal length of 1, else a run follows.
        const unsigned repeated = bits.read(fieldBits);
        if (repeated == 1) {
            lengths_[symbol++] = 1;
            continue;
        }
        // Fields 1, 4, 2 stand for five lengths of 4.
        const unsigned run = bits.read(fieldBits) + 3;
        if (run > symbols_ - symbol) {
            return false;
        }
        for (unsigned i = 0; i < run; ++i) {
            lengths_[symbol++] = static_cast<std::uint8_t>(repeated);
        }
    }
    return !bits.overrun() && buildFromLengths();
}

bool HuffmanDecoder::readHuffmanTree(BitReader& bits) {
    // The lengths are themselves coded: 24 small symbols, 0 for a run of the
    // previous length, n for a length of n - 1.
    HuffmanDecoder small(24, 6);
    small.lengths_[0] = static_cast<std::uint8_t>(bits.read(3));
    const unsigned start = bits.read(3) + 1;
    unsigned last = 0;
    for (unsigned index = 1; index < 24; ++index) {
        // A field of 7 ends the list, and the symbols after it get length 0.
        if (index < start || last == 7) {
            small.lengths_[index] = 0;
        } else {
            last = bits.read(3);
            small.lengths_[index] = static_cast<std::uint8_t>(last == 7 ? 0 : last);
        }
    }
    if (!small.buildFromLengths()) {
        return false;
    }

    unsigned runBits = 0;
    // Counts the bits of symbols_ - 9, as a long run starts from 9: 256 symbols give 247, so 8
    // bits. A field of 7 followed by 20 is then a run of 9 + 20 = 29. symbols_ must be at least 9,
    // or the subtraction wraps.
    for (unsigned rest = symbols_ - 9; rest != 0; rest >>= 1) {
        ++runBits;
    }
    unsigned symbol = 0;
    std::uint8_t previous = 0;
    while (symbol < symbols_) {
        const unsigned value = small.decode(bits);
        if (small.sawInvalidCode() || bits.overrun()) {
            return false;
        }
        if (value != 0) {
            previous = static_cast<std::uint8_t>(value - 1);
            lengths_[symbol++] = previous;
            continue;
        }
        unsigned run = bits.read(3) + 2;
        if (run == 9) {
            run += bits.read(runBits);
        }
        for (; run != 0 && symbol < symbols_; --run) {
            lengths_[symbol++] = previous;
        }
    }
    return !bits.overrun() && buildFromLengths();
}

} // namespace varnel::assets::chd
