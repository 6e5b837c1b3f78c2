#include "assets/game/archive.hpp"
#include "assets/game/unpack_entry.hpp"
#include "support/byte_writer.hpp"
#include "support/packers.hpp"

#include <gtest/gtest.h>

#include <random>

namespace varnel::assets {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A stream from its header fields and body, assembled by hand.
Bytes stream(unsigned distanceBits, unsigned flagBytes, std::uint32_t unpacked, const Bytes& body) {
    Bytes out{static_cast<std::uint8_t>(distanceBits), static_cast<std::uint8_t>(flagBytes)};
    test::put32(out, unpacked);
    test::put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TEST(UnpackEntry, DecodesHandAssembledStreams) {
    // A literal 0x41, then a reference of distance 1 and length 4 (d = 12: word 0x4001).
    auto five = unpackEntry(stream(12, 1, 5, {0x01, 0x41, 0x40, 0x01}), 5);
    ASSERT_TRUE(five.ok) << five.error;
    EXPECT_EQ(five.value, Bytes(5, 0x41));

    // d = 15: a length field of 0 means 2 and a distance field of 0 means 32768 (not reachable here);
    // word 0x8002 is length 1, distance 2.
    auto shortRefs = unpackEntry(stream(15, 1, 5, {0x03, 'a', 'b', 0x00, 0x02, 0x80, 0x02}), 5);
    ASSERT_TRUE(shortRefs.ok) << shortRefs.error;
    EXPECT_EQ(shortRefs.value, (Bytes{'a', 'b', 'a', 'b', 'a'}));

    // d = 1: distance field 0 means 2; length field 3 with distance 2 repeats "xy".
    auto wide = unpackEntry(stream(1, 1, 5, {0x03, 'x', 'y', 0x00, 0x06}), 5);
    ASSERT_TRUE(wide.ok) << wide.error;
    EXPECT_EQ(wide.value, (Bytes{'x', 'y', 'x', 'y', 'x'}));

    // g = 2: sixteen flags per group; the output fills at the ninth item and the other set flags are ignored.
    Bytes body{0xFF, 0xFF};
    for (int i = 0; i < 9; ++i) body.push_back(static_cast<std::uint8_t>('0' + i));
    auto nine = unpackEntry(stream(12, 2, 9, body), 9);
    ASSERT_TRUE(nine.ok) << nine.error;
    EXPECT_EQ(nine.value, (Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8'}));

    // g = 2: the first flag byte holds the flags of items 0 to 7, the second those of items 8 to 15;
    // eight literals, then a reference of distance 8 and length 8 (d = 12: word 0x8008).
    Bytes ordered{0xFF, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x80, 0x08};
    auto sixteen = unpackEntry(stream(12, 2, 16, ordered), 16);
    ASSERT_TRUE(sixteen.ok) << sixteen.error;
    EXPECT_EQ(std::string(sixteen.value.begin(), sixteen.value.end()), "abcdefghabcdefgh");
}

TEST(UnpackEntry, FailsWithTheFormatsTexts) {
    struct Case {
        Bytes stored;
        std::uint32_t unpacked;
        std::string error;
    };
    const Case cases[] = {
        {Bytes(9, 1), 1, "compressed entry: 9 bytes cannot hold the 10-byte header"},
        {stream(0, 1, 1, {0x01, 1}), 1, "compressed entry: 0 distance bits, the format means 1 to 15"},
        {stream(16, 1, 1, {0x01, 1}), 1, "compressed entry: 16 distance bits, the format means 1 to 15"},
        {stream(12, 0, 1, {0x01, 1}), 1, "compressed entry: 0 flag bytes per group, the format means 1 to 8"},
        {stream(12, 9, 1, {0x01, 1}), 1, "compressed entry: 9 flag bytes per group, the format means 1 to 8"},
        {stream(12, 1, 2, {0x01, 1}), 1, "compressed entry: the header says 2 unpacked bytes, the table 1"},
        {[] {
             auto s = stream(12, 1, 1, {0x01, 1});
             s.push_back(0);
             return s;
         }(),
         1, "compressed entry: 13 bytes stored, but the header's packed size is 2 after the 10-byte header"},
        {stream(12, 1, 33, {0x01, 1}), 33, "compressed entry: 2 packed bytes cannot unpack to 33"},
        {stream(12, 1, 0, {0, 0, 0}), 0, "compressed entry: the output is complete but 3 of 3 packed bytes are unused"},
        {stream(12, 1, 1, {0x01, 1, 0}), 1,
         "compressed entry: the output is complete but 1 of 3 packed bytes are unused"},
        {stream(12, 1, 4, {0x00, 0x40, 0x01}), 4,
         "compressed entry: a reference at output byte 0 reaches 1 bytes back"},
        {stream(12, 1, 5, {0x01, 'a', 0x40, 0x02}), 5,
         "compressed entry: a reference at output byte 1 reaches 2 bytes back"},
        {stream(12, 1, 4, {0x01, 'a', 0x40, 0x01}), 4,
         "compressed entry: a reference at output byte 1 of length 4 passes the end of the output"},
        {stream(12, 2, 3, {0x01}), 3, "compressed entry: the stream ends inside a group's flags at output byte 0"},
        {stream(12, 1, 3, {0x01}), 3,
         "compressed entry: the stream ends where a literal byte belongs, at output byte 0"},
        {stream(12, 1, 3, {0x01, 'a', 0x10}), 3,
         "compressed entry: the stream ends inside a reference, at output byte 1"},
        {stream(12, 1, 10, {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}), 10,
         "compressed entry: the stream ends inside a group's flags at output byte 8"},
        {stream(12, 1, 10, {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x01}), 10,
         "compressed entry: the stream ends where a literal byte belongs, at output byte 8"},
        {stream(12, 1, 10, {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x00}), 10,
         "compressed entry: the stream ends inside a reference, at output byte 8"},
        {stream(1, 1, 0x40000000, Bytes(32768, 0)), 0x40000000,
         "compressed entry: 1073741824 unpacked bytes are more than the 268435456 an entry may hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        auto out = unpackEntry(c.stored, c.unpacked);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.error, c.error);
        EXPECT_TRUE(out.value.empty());
    }
    auto empty = unpackEntry(stream(12, 1, 0, {}), 0);
    ASSERT_TRUE(empty.ok);
    EXPECT_TRUE(empty.value.empty());
}

TEST(UnpackEntry, ReachingBackToTheFirstByteIsAccepted) {
    // Three literals, then distance 3 (equal to the output so far) and length 6: overlapping.
    auto out = unpackEntry(stream(12, 1, 9, {0x07, 'p', 'q', 'r', 0x60, 0x03}), 9);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.value, (Bytes{'p', 'q', 'r', 'p', 'q', 'r', 'p', 'q', 'r'}));
}

TEST(UnpackEntry, RoundTripsThroughOurEncoderForEverySplit) {
    std::mt19937 random(7);
    Bytes data;
    // Runs, repeats from far back and noise: every kind of reference appears.
    for (int block = 0; block < 40; ++block) {
        const int kind = block % 4;
        const std::size_t length = 20 + random() % 300;
        for (std::size_t i = 0; i < length; ++i) {
            if (kind == 0) data.push_back(static_cast<std::uint8_t>(block));
            if (kind == 1) data.push_back(static_cast<std::uint8_t>(random()));
            if (kind == 2 && data.size() > 1000) data.push_back(data[data.size() - 1000]);
            if (kind == 3) data.push_back(static_cast<std::uint8_t>(i % 5));
        }
    }
    for (unsigned distanceBits : {1u, 2u, 4u, 8u, 12u, 15u}) {
        for (unsigned flagBytes : {1u, 3u, 8u}) {
            SCOPED_TRACE(testing::Message() << "d " << distanceBits << " g " << flagBytes);
            const Bytes packed = test::packEntry(data, distanceBits, flagBytes);
            auto out = unpackEntry(packed, static_cast<std::uint32_t>(data.size()));
            ASSERT_TRUE(out.ok) << out.error;
            EXPECT_EQ(out.value, data);
        }
    }
    const Bytes tiny{42};
    EXPECT_EQ(unpackEntry(test::packEntry(tiny), 1).value, tiny);
}

TEST(UnpackEntry, LongestReferencesUseTheZeroFields) {
    // d = 4: distance 16 and length 4096 are both written as zero fields.
    Bytes data(16);
    for (int i = 0; i < 16; ++i) data[i] = static_cast<std::uint8_t>(i * 3);
    for (int i = 0; i < 4096; ++i) data.push_back(data[data.size() - 16]);
    const Bytes packed = test::packEntry(data, 4, 1);
    EXPECT_EQ(packed.size(), 10u + 2 + 16 + 1 + 2); // two groups: 16 literals, then one reference
    EXPECT_EQ(packed[10 + 2 + 16 + 1], 0x00);
    EXPECT_EQ(packed[10 + 2 + 16 + 2], 0x00);
    EXPECT_EQ(unpackEntry(packed, static_cast<std::uint32_t>(data.size())).value, data);
}

} // namespace
} // namespace varnel::assets
