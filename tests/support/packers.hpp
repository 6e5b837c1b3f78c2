#pragma once
// Encoders for the game's packings, written apart from the program's decoders
// so that each checks the other.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::test {

// An archive entry's LZ stream: the 10-byte header (distance bits, flag bytes
// per group, unpacked size, packed size), then groups of flags and items.
std::vector<std::uint8_t> packEntry(std::span<const std::uint8_t> data, unsigned distanceBits = 12,
                                    unsigned flagBytes = 1);

// A Huffman-LZ stream: a block count, then blocks of at most codesPerBlock
// codes, each with its own code-length, literal and distance tables.
std::vector<std::uint8_t> packHuffmanStream(std::span<const std::uint8_t> data, std::size_t codesPerBlock = 65535);

// Bits most significant first, as the Huffman-LZ stream takes them.
class BitWriter {
public:
    void put(std::uint32_t value, unsigned count);
    void putOnes(unsigned count);
    std::vector<std::uint8_t> bytes() const { return bytes_; }
    std::uint64_t bitCount() const { return bits_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t bits_ = 0;
};

} // namespace varnel::test
