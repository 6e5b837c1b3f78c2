/*
 * Tests the unpacker of Huffman-coded streams with blocks written bit by bit and with data packed
 * by the test encoder. A stream is one byte with the number of blocks; each block then holds a
 * 16-bit count of codes, a table of code lengths, a table of literals, a table of distances and
 * the codes themselves. Fields have to be written in exactly that order, highest bit first, since
 * nothing marks where one ends. Literal symbols below 256 are bytes, and 256 is a match of 3 bytes
 * whose distance comes from the third table.
 */
#include "assets/game/huffman_stream.hpp"
#include "support/packers.hpp"

#include <gtest/gtest.h>

#include <random>

namespace varnel::assets {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::BitWriter;

// The largest output allowed, 1,048,576 bytes. It limits the unpacked size, not the packed one.
constexpr std::uint64_t kCardLimit = 0x100000;

// Puts the block count in front of the bits. The count is a single byte, so a stream can hold at
// most 255 blocks.
Bytes finish(unsigned blocks, const BitWriter& bits) {
    Bytes out{static_cast<std::uint8_t>(blocks)};
    const auto body = bits.bytes();
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A table whose count is 0 is followed by one symbol in a field of the same width, and that
// symbol's code then takes no bits at all. The three helpers differ only in that width: 5 bits for
// code lengths, 9 for literals, 4 for distances.
void singleCodeLengths(BitWriter& w, unsigned symbol) { w.put(0, 5), w.put(symbol, 5); }
void singleLiteral(BitWriter& w, unsigned symbol) { w.put(0, 9), w.put(symbol, 9); }
void singleDistance(BitWriter& w, unsigned symbol) { w.put(0, 4), w.put(symbol, 4); }

// Code-length codes: symbol 2 is "0", 3 is "10", 4 is "11".
void codeLengthsTwoThreeFour(BitWriter& w) {
    // The five lengths are 0, 0, 1, 2, 2 for symbols 0 to 4. After the third one comes a 2-bit
    // field giving the number of further zeros; it has to be written even when there are none, or
    // the bits after it shift.
    w.put(5, 5); // five lengths
    w.put(0, 3), w.put(0, 3), w.put(1, 3);
    w.put(0, 2); // no zero run after the third
    w.put(2, 3), w.put(2, 3);
}

// Literal lengths: 97 zeros, then 'a' and 'b' with the given code-length symbols.
void literalsAB(BitWriter& w, unsigned count, unsigned aSymbol, unsigned bSymbol) {
    // The count covers the zeros too: 97 + 2 = 99 when the table ends at 'b'. A caller that passes
    // more has to write the remaining lengths itself.
    w.put(count, 9);
    // Code-length symbol 2 takes 9 more bits and stands for that number plus 20 zeros. 'a' is 97,
    // so 77 puts the next length on it.
    w.put(0b0, 1), w.put(77, 9); // 77 + 20 zeros
    // A code-length symbol from 3 up means a length of the symbol minus 2: 3 gives a 1-bit code
    // and 4 a 2-bit code. Any value other than 3 is written as 4 here.
    w.put(aSymbol == 3 ? 0b10 : 0b11, 2);
    w.put(bSymbol == 3 ? 0b10 : 0b11, 2);
}

TEST(UnpackHuffmanStream, DecodesHandAssembledBlocks) {
    EXPECT_TRUE(unpackHuffmanStream(Bytes{0}, kCardLimit).value.empty());

    // A single-symbol literal table: three codes of 0x41 read no bits.
    BitWriter single;
    single.put(3, 16);
    singleCodeLengths(single, 0);
    singleLiteral(single, 0x41);
    singleDistance(single, 0);
    auto three = unpackHuffmanStream(finish(1, single), kCardLimit);
    ASSERT_TRUE(three.ok) << three.error;
    EXPECT_EQ(three.value, Bytes(3, 0x41));

    // A block of no codes still carries its tables; the next block follows them at once.
    BitWriter two;
    two.put(0, 16);
    singleCodeLengths(two, 7);
    singleLiteral(two, 0x99);
    singleDistance(two, 3);
    // The first block took 16 + 10 + 18 + 8 = 52 bits, so this count starts in the middle of a
    // byte. Blocks are not aligned.
    two.put(2, 16);
    singleCodeLengths(two, 0);
    singleLiteral(two, 'Z');
    singleDistance(two, 0);
    EXPECT_EQ(unpackHuffmanStream(finish(2, two), kCardLimit).value, (Bytes{'Z', 'Z'}));
}

TEST(UnpackHuffmanStream, ZeroRunsInBothTables) {
    BitWriter w;
    w.put(3, 16);
    // Code lengths: symbols 0 and 1 of length 2, symbol 2 of length 0, then a run of two zeros
    // (symbols 3 and 4) after the third length, then symbols 5 and 6 of length 2: seven lengths set.
    // Codes: 0 is 00, 1 is 01, 5 is 10, 6 is 11.
    w.put(7, 5);
    w.put(2, 3), w.put(2, 3), w.put(0, 3);
    w.put(2, 2);
    w.put(2, 3), w.put(2, 3);
    // Literal lengths, 21 set: one zero (symbol 0), length 3 for byte 1, a run of 15 + 3 zeros,
    // length 4 for byte 20. Canonical codes: byte 1 is 000, byte 20 is 0010.
    w.put(21, 9);
    // The four steps cover 1 + 1 + 18 + 1 = 21 symbols, matching the count. Code-length symbols 5
    // and 6 stand for the lengths 3 and 4, and symbol 1 takes 4 more bits and adds 3 to them.
    w.put(0b00, 2);
    w.put(0b10, 2);
    w.put(0b01, 2), w.put(15, 4);
    w.put(0b11, 2);
    singleDistance(w, 0);
    // The two literal codes leave most bit patterns unused. Such a table is accepted, and it
    // matters only if the data holds a pattern without a code.
    w.put(0b000, 3), w.put(0b0010, 4), w.put(0b000, 3);
    auto out = unpackHuffmanStream(finish(1, w), kCardLimit);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.value, (Bytes{0x01, 0x14, 0x01}));
}

TEST(UnpackHuffmanStream, DistanceSymbolsAndExtraBits) {
    // Literals 'a' and 'b' (codes 10 and 11) and a match of length 3 (code 0), then "abba" and the match.
    struct Case {
        unsigned symbol;
        int extraBit; // -1: none
        std::string expected;
    };
    // A match may be longer than its distance: from distance 1 the copy rereads the byte it has
    // just written, so the last 'a' becomes three more. The copy therefore has to go byte by byte
    // from the front.
    const Case cases[] = {
        {0, -1, "abbaaaa"}, // distance 1
        {1, -1, "abbabab"}, // distance 2
        {2, 1, "abbaabb"},  // distance 2 + 1 + 1 = 4
        {2, 0, "abbabba"},  // distance 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        BitWriter w;
        // Five codes: four literals and the match, which counts as one code however many bytes it
        // writes.
        w.put(5, 16);
        codeLengthsTwoThreeFour(w);
        literalsAB(w, 257, 4, 4);
        w.put(0b0, 1), w.put(137, 9); // 157 zeros up to symbol 256
        w.put(0b10, 2);               // symbol 256 has length 1
        singleDistance(w, c.symbol);
        w.put(0b10, 2), w.put(0b11, 2), w.put(0b11, 2), w.put(0b10, 2);
        w.put(0b0, 1);
        // The single distance symbol took no bits, so its extra bit comes straight after the match
        // code. Symbols 0 and 1 have no extra bits.
        if (c.extraBit >= 0) w.put(static_cast<std::uint32_t>(c.extraBit), 1);
        auto out = unpackHuffmanStream(finish(1, w), kCardLimit);
        ASSERT_TRUE(out.ok) << out.error;
        EXPECT_EQ(std::string(out.value.begin(), out.value.end()), c.expected);
    }
}

TEST(UnpackHuffmanStream, FailsWithTheBlocksTexts) {
    EXPECT_EQ(unpackHuffmanStream(Bytes{}, kCardLimit).error, "the packed stream is empty");
    EXPECT_EQ(unpackHuffmanStream(Bytes{1}, kCardLimit).error,
              "block 0: the table of code lengths is damaged or the stream ends");

    BitWriter over19;
    over19.put(1, 16);
    // Symbol 19 would stand for a length of 17. It passes as the only code-length symbol and fails
    // once the table of literals uses it. That use reads no bits, so the end of the stream cannot
    // be the cause.
    singleCodeLengths(over19, 19);
    over19.put(1, 9);
    EXPECT_EQ(unpackHuffmanStream(finish(1, over19), kCardLimit).error,
              "block 0: the table of literals is damaged or the stream ends");

    BitWriter overSubscribed;
    overSubscribed.put(1, 16);
    singleCodeLengths(overSubscribed, 0);
    singleLiteral(overSubscribed, 'q');
    // Three distance codes of 1 bit each, where only two can exist.
    overSubscribed.put(3, 4), overSubscribed.put(1, 3), overSubscribed.put(1, 3), overSubscribed.put(1, 3);
    // Spare bits, so that the failure comes from the table and not from the stream ending. The
    // zeros added to the two blocks below do the same.
    overSubscribed.put(0, 8);
    EXPECT_EQ(unpackHuffmanStream(finish(1, overSubscribed), kCardLimit).error,
              "block 0: the table of distances is damaged or the stream ends");

    // 'a' has code 0 and 'b' code 10: the pattern 11 matches nothing.
    BitWriter incomplete;
    incomplete.put(1, 16);
    codeLengthsTwoThreeFour(incomplete);
    literalsAB(incomplete, 99, 3, 4);
    singleDistance(incomplete, 0);
    incomplete.put(0b11, 2);
    incomplete.put(0, 16);
    EXPECT_EQ(unpackHuffmanStream(finish(1, incomplete), kCardLimit).error,
              "block 0: a literal code does not match or the stream ends");

    BitWriter badDistance;
    badDistance.put(1, 16);
    singleCodeLengths(badDistance, 0);
    singleLiteral(badDistance, 256);
    badDistance.put(2, 4), badDistance.put(1, 3), badDistance.put(2, 3); // codes 0 and 10
    badDistance.put(0b11, 2);
    badDistance.put(0, 16);
    EXPECT_EQ(unpackHuffmanStream(finish(1, badDistance), kCardLimit).error,
              "block 0: a distance code does not match or the stream ends");

    // Blocks whose three tables are single symbols.
    struct Case {
        unsigned blocks, codes, literal, distance;
        std::uint64_t limit;
        std::string error;
    };
    // The single-symbol tables take 52 bits, which leaves 4 padding bits. A second block therefore
    // finds no room even for its count, and the error names its first table. In the last case the
    // literal needs no bits, so the count of 5 alone drives the output over the limit of 4.
    const Case cases[] = {
        {1, 1, 256, 0, kCardLimit, "block 0: a match reaches 1 bytes back with 0 written"},
        // Distance symbol 15 needs 14 extra bits; 4 are left in the last byte.
        {1, 1, 256, 15, kCardLimit, "block 0: the stream ends inside a distance"},
        {2, 1, 'k', 0, kCardLimit, "block 1: the table of code lengths is damaged or the stream ends"},
        {1, 5, 'k', 0, 4, "the output is over 4 bytes"},
    };
    for (const Case& c : cases) {
        BitWriter w;
        w.put(c.codes, 16);
        singleCodeLengths(w, 0);
        singleLiteral(w, c.literal);
        singleDistance(w, c.distance);
        EXPECT_EQ(unpackHuffmanStream(finish(c.blocks, w), c.limit).error, c.error);
    }
    BitWriter overLimit;
    overLimit.put(5, 16);
    singleCodeLengths(overLimit, 0);
    singleLiteral(overLimit, 'k');
    singleDistance(overLimit, 0);
    // The limit is inclusive: five bytes fit a limit of 5.
    EXPECT_EQ(unpackHuffmanStream(finish(1, overLimit), 5).value, Bytes(5, 'k'));
}

TEST(HuffmanTables, ReadLengthsAndBuildCanonicalCodes) {
    BitWriter nine;
    // One length of 9: a 3-bit field of 7 is followed by one bits that each add 1, and a zero bit
    // ends them, so 110 gives 7 + 2.
    nine.put(1, 4), nine.put(7, 3), nine.put(0b110, 3);
    const Bytes nineBytes = nine.bytes();
    BitReader reader(nineBytes);
    HuffmanTable table;
    ASSERT_TRUE(readCodeLengths(reader, 16, 4, -1, table));
    EXPECT_EQ(table.count[9], 1u);

    BitWriter endless;
    // 4 + 3 + 9 = 16 bits fill two bytes exactly. With padding, a zero bit would end the length
    // and the read could succeed.
    endless.put(1, 4), endless.put(7, 3), endless.putOnes(9); // ones up to the last bit
    const Bytes endlessBytes = endless.bytes();
    BitReader endlessReader(endlessBytes);
    EXPECT_FALSE(readCodeLengths(endlessReader, 16, 4, -1, table));

    const std::uint8_t threeOnes[] = {1, 1, 1};
    EXPECT_FALSE(buildHuffmanTable(table, threeOnes, 3));
    const std::uint8_t oneTwo[] = {1, 2};
    // Reuses the table that has just failed to build, so building has to clear what an earlier
    // attempt left behind.
    ASSERT_TRUE(buildHuffmanTable(table, oneTwo, 2));
    // Lengths 1 and 2 give the codes 0 and 10. From the highest bit the byte reads 0, 10, 11...,
    // which is symbol 0, symbol 1 and then no code.
    const Bytes codes{0b01011000};
    BitReader codeBits(codes);
    EXPECT_EQ(table.decode(codeBits), 0);
    EXPECT_EQ(table.decode(codeBits), 1);
    EXPECT_EQ(table.decode(codeBits), -1); // 11...
}

// Mixes text, runs of one byte, random bytes and copies from far back, so that literals, near
// matches and distant matches all have a chance to occur. The same seed repeats the generator's
// sequence, which lets a failure be reproduced.
Bytes sample(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes data;
    const char* text = "a square of red, a circle of blue, a counter at 0042; ";
    while (data.size() < size) {
        switch (random() % 4) {
            case 0:
                for (const char* p = text; *p; ++p) data.push_back(static_cast<std::uint8_t>(*p));
                break;
            case 1:
                data.insert(data.end(), 1 + random() % 400, static_cast<std::uint8_t>(random()));
                break;
            case 2:
                for (int i = 0; i < 64; ++i) data.push_back(static_cast<std::uint8_t>(random()));
                break;
            default:
                // Without this check, data.size() - 16000 would wrap around while the data is
                // short. When it fails, the pass adds nothing and the loop draws again.
                if (data.size() > 20000) {
                    const std::size_t from = data.size() - 16000;
                    for (int i = 0; i < 300; ++i) data.push_back(data[from + i]);
                }
        }
    }
    // A step can overshoot the wanted size, so the surplus is cut off.
    data.resize(size);
    return data;
}

TEST(UnpackHuffmanStream, RoundTripsThroughOurEncoder) {
    const Bytes data = sample(120000, 3);
    for (std::size_t codesPerBlock : {std::size_t{65535}, std::size_t{1000}, std::size_t{7}}) {
        // The block count is one byte. At 7 codes per block 1500 bytes need at most 215 blocks,
        // while 120000 bytes could need far more than 255.
        if (codesPerBlock == 7) {
            const Bytes small(data.begin(), data.begin() + 1500);
            auto out = unpackHuffmanStream(test::packHuffmanStream(small, 7), kCardLimit);
            ASSERT_TRUE(out.ok) << out.error;
            EXPECT_EQ(out.value, small);
            continue;
        }
        SCOPED_TRACE(codesPerBlock);
        auto out = unpackHuffmanStream(test::packHuffmanStream(data, codesPerBlock), kCardLimit);
        ASSERT_TRUE(out.ok) << out.error;
        EXPECT_EQ(out.value, data);
    }
    // The small shapes: no data, a single byte, one long run, and a period of two bytes.
    for (const Bytes& edge : {Bytes{}, Bytes{7}, Bytes(5000, 9), Bytes{1, 2, 1, 2, 1, 2, 1}}) {
        auto out = unpackHuffmanStream(test::packHuffmanStream(edge), kCardLimit);
        ASSERT_TRUE(out.ok) << out.error;
        EXPECT_EQ(out.value, edge);
    }
}

TEST(UnpackHuffmanStream, StopsAtTheCardLimit) {
    Bytes data(kCardLimit, 'x');
    auto exact = unpackHuffmanStream(test::packHuffmanStream(data), kCardLimit);
    ASSERT_TRUE(exact.ok) << exact.error;
    EXPECT_EQ(exact.value.size(), kCardLimit);
    data.push_back('y'); // a literal that would be byte 1,048,577
    EXPECT_EQ(unpackHuffmanStream(test::packHuffmanStream(data), kCardLimit).error, "the output is over 1048576 bytes");
}

} // namespace
} // namespace varnel::assets
