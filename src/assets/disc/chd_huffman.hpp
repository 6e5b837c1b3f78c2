#pragma once
// Bit reading and the canonical Huffman codes of CHD images: the code of the
// compressed hunk map and the code of the "huff" hunk codec.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::assets::chd {

// Reads bits most significant first. Reading past the end yields zero bits
// and marks the reader as overrun, which callers treat as damage.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : data_(bytes) {}

    // The next count bits (count at most 32) without consuming them.
    std::uint32_t peek(unsigned count) {
        while (held_ < count) {
            const std::uint8_t next = next_ < data_.size() ? data_[next_] : 0;
            ++next_;
            store_ = (store_ << 8) | next;
            held_ += 8;
        }
        if (count == 0) {
            return 0;
        }
        return static_cast<std::uint32_t>((store_ >> (held_ - count)) & ((std::uint64_t{1} << count) - 1));
    }
    void skip(unsigned count) { held_ -= count; }
    std::uint32_t read(unsigned count) {
        const std::uint32_t value = peek(count);
        skip(count);
        return value;
    }
    // True once more bits were consumed than the bytes hold.
    bool overrun() const { return next_ * 8 - held_ > data_.size() * 8; }
    // Whole bytes consumed, counting a partly read byte as consumed.
    std::size_t bytesUsed() const { return (next_ * 8 - held_ + 7) / 8; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t next_ = 0;    // index of the next byte to load
    std::uint64_t store_ = 0; // loaded bits, the newest in the low end
    unsigned held_ = 0;       // how many loaded bits are not consumed yet
};

// A canonical Huffman decoder over up to 256 symbols with codes of at most
// 16 bits. Codes are assigned longest first, in symbol order within a length.
class HuffmanDecoder {
public:
    HuffmanDecoder(unsigned symbols, unsigned maxBits);

    // Reads the code lengths in the compact form of the hunk map (runs of
    // equal lengths), then builds the table. False on damage.
    bool readRunLengthTree(BitReader& bits);
    // Reads the code lengths coded with a small Huffman code of their own,
    // the form of the "huff" codec. False on damage.
    bool readHuffmanTree(BitReader& bits);

    // Decodes one symbol; a bit pattern that is no code sets the error flag
    // and yields 0.
    unsigned decode(BitReader& bits) {
        const std::uint16_t entry = table_[bits.peek(maxBits_)];
        const unsigned length = entry & 31u;
        if (length == 0) {
            invalid_ = true;
            return 0;
        }
        bits.skip(length);
        return entry >> 5;
    }
    bool sawInvalidCode() const { return invalid_; }

    // Sets lengths directly (used by the tree readers). False when a length
    // is longer than the decoder allows or the lengths form no prefix code.
    bool buildFromLengths();
    std::vector<std::uint8_t>& lengths() { return lengths_; }

private:
    unsigned symbols_;
    unsigned maxBits_;
    std::vector<std::uint8_t> lengths_;
    std::vector<std::uint16_t> table_; // (symbol << 5) | length by the next maxBits bits; 0 = no code
    bool invalid_ = false;
};

} // namespace varnel::assets::chd
