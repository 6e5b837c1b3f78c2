#include "assets/game/huffman_stream.hpp"

#include <string>

namespace varnel::assets {

using core::Outcome;

unsigned BitReader::readBits(unsigned count) {
    unsigned value = 0;
    for (unsigned i = 0; i < count; ++i) {
        unsigned bit = 0;
        if (position < std::uint64_t{bytes.size()} * 8) {
            bit = (bytes[position / 8] >> (7 - position % 8)) & 1;
            ++position;
        } else {
            ended = true;
        }
        value = value * 2 + bit;
    }
    return value;
}

int HuffmanTable::decode(BitReader& bits) const {
    if (single) return static_cast<int>(singleSymbol);
    std::uint32_t value = 0;
    for (unsigned length = 1; length <= 16; ++length) {
        value = value * 2 + bits.readBits(1);
        if (count[length] > 0 && value >= firstCode[length] && value < firstCode[length] + count[length]) {
            return symbols[firstSymbol[length] + (value - firstCode[length])];
        }
    }
    return -1;
}

bool buildHuffmanTable(HuffmanTable& table, std::span<const std::uint8_t> lengths, unsigned symbolCount) {
    table.single = false;
    table.singleSymbol = 0;
    table.count.fill(0);
    for (unsigned s = 0; s < symbolCount; ++s) {
        if (lengths[s] >= 1 && lengths[s] <= 16) ++table.count[lengths[s]];
    }
    std::uint32_t code = 0;
    std::uint32_t index = 0;
    for (unsigned length = 1; length <= 16; ++length) {
        code = (code + table.count[length - 1]) * 2;
        table.firstCode[length] = code;
        table.firstSymbol[length] = index;
        index += table.count[length];
        if (table.count[length] > 0 && std::uint64_t{code} + table.count[length] > (std::uint64_t{1} << length)) {
            return false;
        }
    }
    table.symbols.clear();
    for (unsigned length = 1; length <= 16; ++length) {
        for (unsigned s = 0; s < symbolCount; ++s) {
            if (lengths[s] == length) table.symbols.push_back(static_cast<std::uint16_t>(s));
        }
    }
    return true;
}

namespace {

HuffmanTable singleTable(std::uint32_t symbol) {
    HuffmanTable table;
    table.single = true;
    table.singleSymbol = symbol;
    return table;
}

} // namespace

bool readCodeLengths(BitReader& bits, unsigned symbolCount, unsigned countWidth, int zeroRunIndex,
                     HuffmanTable& table) {
    const unsigned n = bits.readBits(countWidth);
    if (n == 0) {
        table = singleTable(bits.readBits(countWidth));
        return !bits.ended;
    }
    std::vector<std::uint8_t> lengths(symbolCount, 0);
    unsigned set = 0;
    while (set < n && set < symbolCount) {
        unsigned c = bits.readBits(3);
        if (c == 7) {
            while (!bits.ended && bits.readBits(1) == 1) {
                ++c;
                if (c > 16) return false;
            }
        }
        if (c > 16) return false;
        lengths[set++] = static_cast<std::uint8_t>(c);
        if (zeroRunIndex >= 0 && set == static_cast<unsigned>(zeroRunIndex)) {
            unsigned zeros = bits.readBits(2);
            while (zeros-- > 0 && set < symbolCount) lengths[set++] = 0;
        }
    }
    if (bits.ended) return false;
    return buildHuffmanTable(table, lengths, symbolCount);
}

bool readLiteralLengths(BitReader& bits, const HuffmanTable& codeLengths, HuffmanTable& table) {
    constexpr unsigned kSymbols = 510;
    const unsigned n = bits.readBits(9);
    if (n == 0) {
        table = singleTable(bits.readBits(9));
        return !bits.ended;
    }
    std::vector<std::uint8_t> lengths(kSymbols, 0);
    unsigned set = 0;
    while (set < n && set < kSymbols) {
        const int c = codeLengths.decode(bits);
        if (c < 0 || bits.ended) return false;
        if (c >= 3 && c <= 18) {
            lengths[set++] = static_cast<std::uint8_t>(c - 2);
        } else if (c <= 2) {
            unsigned zeros = 1;
            if (c == 1) zeros = bits.readBits(4) + 3;
            if (c == 2) zeros = bits.readBits(9) + 20;
            while (zeros-- > 0 && set < kSymbols) lengths[set++] = 0;
        } else {
            return false;
        }
    }
    if (bits.ended) return false;
    return buildHuffmanTable(table, lengths, kSymbols);
}

Outcome<std::vector<std::uint8_t>> unpackHuffmanStream(std::span<const std::uint8_t> packed, std::uint64_t limit) {
    using Result = Outcome<std::vector<std::uint8_t>>;
    if (packed.empty()) return Result::failure("the packed stream is empty");
    const unsigned blocks = packed[0];
    BitReader bits(packed.subspan(1));
    std::vector<std::uint8_t> out;
    const std::string over = "the output is over " + std::to_string(limit) + " bytes";
    HuffmanTable codeLengths;
    HuffmanTable literals;
    HuffmanTable distances;
    for (unsigned block = 0; block < blocks; ++block) {
        const std::string prefix = "block " + std::to_string(block) + ": ";
        const unsigned codes = bits.readBits(16);
        if (bits.ended || !readCodeLengths(bits, 19, 5, 3, codeLengths)) {
            return Result::failure(prefix + "the table of code lengths is damaged or the stream ends");
        }
        if (!readLiteralLengths(bits, codeLengths, literals)) {
            return Result::failure(prefix + "the table of literals is damaged or the stream ends");
        }
        if (!readCodeLengths(bits, 16, 4, -1, distances)) {
            return Result::failure(prefix + "the table of distances is damaged or the stream ends");
        }
        for (unsigned i = 0; i < codes; ++i) {
            const int s = literals.decode(bits);
            if (s < 0 || bits.ended)
                return Result::failure(prefix + "a literal code does not match or the stream ends");
            if (s < 256) {
                if (out.size() >= limit) return Result::failure(std::string(over));
                out.push_back(static_cast<std::uint8_t>(s));
                continue;
            }
            const std::uint64_t length = static_cast<std::uint64_t>(s) - 253;
            const int p = distances.decode(bits);
            if (p < 0 || bits.ended)
                return Result::failure(prefix + "a distance code does not match or the stream ends");
            std::uint64_t distance = static_cast<std::uint64_t>(p) + 1;
            if (p >= 2) {
                const unsigned extra = bits.readBits(static_cast<unsigned>(p) - 1);
                if (bits.ended) return Result::failure(prefix + "the stream ends inside a distance");
                distance = (std::uint64_t{1} << (p - 1)) + extra + 1;
            }
            if (distance > out.size()) {
                return Result::failure(prefix + "a match reaches " + std::to_string(distance) + " bytes back with " +
                                       std::to_string(out.size()) + " written");
            }
            if (out.size() + length > limit) return Result::failure(std::string(over));
            const std::size_t from = out.size() - distance;
            for (std::uint64_t k = 0; k < length; ++k) out.push_back(out[from + k]);
        }
    }
    return out;
}

} // namespace varnel::assets
