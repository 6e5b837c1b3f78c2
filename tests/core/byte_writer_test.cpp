/*
 * Checks the bytes ByteWriter produces and how the read functions take them back, for varints,
 * texts with a length in front and little-endian numbers. Failures show in flags and return
 * values: the writer clears ok, and a failed reader stays failed and gives 0.
 */
#include "core/byte_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace varnel::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Seven bits a byte, lowest first, with the top bit set while more follow. 300 is 2 * 128 + 44: 44
// with the top bit set is 0xAC, then comes 0x02. The largest value fills nine bytes with 63 bits
// and needs a tenth for the last one.
TEST(ByteWriter, VarintsAsTheTableGivesThem) {
    const struct {
        std::uint64_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {~std::uint64_t{0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const auto& c : cases) {
        ByteWriter writer;
        writer.putVarint(c.value);
        EXPECT_EQ(writer.bytes, c.bytes) << c.value;
        ByteReader reader(writer.bytes);
        std::uint64_t value = 1;
        EXPECT_TRUE(readVarint(reader, value));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(reader.remaining(), 0u);
    }
}

// Nine bytes of 0x80 carry 63 zero bits, so a tenth can add just bit 63: 0x01 gives 1 << 63, 0x02
// would be bit 64, and 0x81 asks for an eleventh byte.
TEST(ByteWriter, VarintReaderRefusesTooLongAndCutValues) {
    Bytes nine(9, 0x80);
    const struct {
        Bytes bytes;
        bool ok;
        std::uint64_t value;
    } cases[] = {
        {[&] {
             Bytes b = nine;
             b.push_back(0x01);
             return b;
         }(),
         true, std::uint64_t{1} << 63},
        {[&] {
             Bytes b = nine;
             b.push_back(0x02);
             return b;
         }(),
         false, 0},
        {[&] {
             Bytes b = nine;
             b.push_back(0x81);
             return b;
         }(),
         false, 0},
        {{0x80, 0x00}, true, 0}, // a redundant form
        {{0x80}, false, 0},      // cut before its last byte
        {{}, false, 0},
    };
    for (const auto& c : cases) {
        ByteReader reader(c.bytes);
        // Starts at 7 to show that a refused read sets the value to 0.
        std::uint64_t value = 7;
        EXPECT_EQ(readVarint(reader, value), c.ok) << c.bytes.size();
        EXPECT_EQ(value, c.value);
    }
}

TEST(ByteWriter, TextsCarryA16BitLength) {
    ByteWriter writer;
    writer.putText("ab");
    EXPECT_EQ(writer.bytes, (Bytes{2, 0, 'a', 'b'}));
    writer.putText(std::string(65535, 'x'));
    EXPECT_TRUE(writer.ok);
    const auto size = writer.bytes.size();
    writer.putText(std::string(65536, 'x'));
    EXPECT_FALSE(writer.ok);
    EXPECT_EQ(writer.bytes.size(), size) << "a text too long appends nothing";
    // Appends the low three bytes, 08 07 06, although ok is already false; a count of 0 appends
    // nothing.
    writer.putLe(0x0102030405060708ull, 3);
    writer.putLe(9, 0);
    EXPECT_EQ(writer.bytes.size(), size + 3);
    EXPECT_EQ(writer.bytes.back(), 0x06);
}

TEST(ByteReader, ACutTextIsEmptyAndTheFailureSticks) {
    const Bytes bytes{0x05, 0x00, 0x61, 0x62};
    ByteReader reader(bytes);
    // The length says 5 but two bytes follow, so the text is refused whole.
    EXPECT_EQ(readText(reader), "");
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.offset(), 2u) << "the position is past the length";
    EXPECT_EQ(readLe(reader, 1), 0u);
    EXPECT_EQ(reader.offset(), 2u);

    const Bytes good{0x02, 0x00, 0x61, 0x62, 0x11};
    ByteReader whole(good);
    EXPECT_EQ(readText(whole), "ab");
    EXPECT_EQ(readLe(whole, 1), 0x11u);
    EXPECT_FALSE(whole.failed());
    EXPECT_EQ(readLe(whole, -1), 0u);
    EXPECT_TRUE(whole.failed());
}

} // namespace
} // namespace varnel::core
