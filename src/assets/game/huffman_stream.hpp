#pragma once
// The game's Huffman-LZ packing: blocks of LZ codes whose literals, match
// lengths and distances use canonical Huffman codes carried by each block.

#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::assets {

// Bits most significant first; a bit past the end reads 0 and marks the end.
struct BitReader {
    explicit BitReader(std::span<const std::uint8_t> bytesIn) : bytes(bytesIn) {}
    unsigned readBits(unsigned count);

    std::span<const std::uint8_t> bytes;
    std::uint64_t position = 0;
    bool ended = false;
};

struct HuffmanTable {
    bool single = false;
    std::uint32_t singleSymbol = 0;
    std::array<std::uint32_t, 17> count{}; // by code length 1 to 16
    std::array<std::uint32_t, 17> firstCode{};
    std::array<std::uint32_t, 17> firstSymbol{}; // index into symbols
    std::vector<std::uint16_t> symbols;          // by length, then value

    // The symbol, or -1 when no code matches within 16 bits.
    int decode(BitReader& bits) const;
};

// False when the lengths are over-subscribed.
bool buildHuffmanTable(HuffmanTable& table, std::span<const std::uint8_t> lengths, unsigned symbolCount);
// The small-table rule (code lengths and distances); false when damaged.
bool readCodeLengths(BitReader& bits, unsigned symbolCount, unsigned countWidth, int zeroRunIndex, HuffmanTable& table);
// The literal table's rule; false when damaged.
bool readLiteralLengths(BitReader& bits, const HuffmanTable& codeLengths, HuffmanTable& table);

core::Outcome<std::vector<std::uint8_t>> unpackHuffmanStream(std::span<const std::uint8_t> packed, std::uint64_t limit);

} // namespace varnel::assets
