#include "core/bytes.hpp"
#include "core/copy_bytes.hpp"
#include "support/byte_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace varnel::core {
namespace {

// Eight bytes whose high bits are set, so a load that sign-extends a byte or
// mixes up the order shows.
constexpr std::array<std::uint8_t, 8> kBytes{0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8};

TEST(ByteLoads, ReadEachOrderAndWidth) {
    const std::uint8_t* p = kBytes.data();
    EXPECT_EQ(loadLe16(p), 0x9281u);
    EXPECT_EQ(loadLe32(p), 0xB4A39281u);
    EXPECT_EQ(loadLe64(p), 0xF8E7D6C5B4A39281ull);
    EXPECT_EQ(loadLeI16(p), -0x6D7F);
    EXPECT_EQ(loadLeI32(p), -0x4B5C6D7F);
    EXPECT_EQ(loadBe16(p), 0x8192u);
    EXPECT_EQ(loadBe32(p), 0x8192A3B4u);
    EXPECT_EQ(loadBe48(p), 0x8192A3B4C5D6ull);
    EXPECT_EQ(loadBe64(p), 0x8192A3B4C5D6E7F8ull);

    const std::array<std::uint8_t, 4> one{0x00, 0x00, 0x80, 0x3F};  // 1.0f
    const std::array<std::uint8_t, 4> tiny{0x01, 0x00, 0x00, 0x80}; // the negative subnormal -0x1p-149
    EXPECT_EQ(loadLeF32(one.data()), 1.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(loadLeF32(tiny.data())), 0x80000001u);

    EXPECT_EQ(loadLeN(p, 0), 0u);
    EXPECT_EQ(loadLeN(p, 3), 0xA39281u);
    EXPECT_EQ(loadLeN(p, 8), loadLe64(p));
}

// The test-file writers put each value's bytes in the order the loads read.
TEST(ByteWriters, AppendAndPatchInEachOrder) {
    using Bytes = std::vector<std::uint8_t>;
    Bytes out;
    test::put8(out, 0x81);
    test::put16(out, 0x9392);
    test::put32(out, 0x97969594);
    test::put64(out, 0x9F9E9D9C9B9A9998ull);
    test::putF32(out, -2.0f);
    test::putBe16(out, 0xA1A2);
    test::putBe32(out, 0xA3A4A5A6);
    test::putBe(out, 0xA7A8A9, 3);
    test::putBe64(out, 0xB1B2B3B4B5B6B7B8ull);
    EXPECT_EQ(out, (Bytes{0x81, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C,
                          0x9D, 0x9E, 0x9F, 0x00, 0x00, 0x00, 0xC0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5,
                          0xA6, 0xA7, 0xA8, 0xA9, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8}));

    Bytes patched(12, 0);
    test::set16(patched, 0, 0x0201);
    test::setBe32(patched, 2, 0x03040506);
    test::setF32(patched, 6, 1.0f);
    test::setBe16(patched, 10, 0x0708);
    EXPECT_EQ(patched, (Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x00, 0x00, 0x80, 0x3F, 0x07, 0x08}));
    EXPECT_THROW(test::set32(patched, 9, 0), std::out_of_range);
}

TEST(ByteCursor, ReadsInOrderAndMovesPastEachValue) {
    const std::array<std::uint8_t, 31> bytes{0x7F,                                           // u8
                                             0x34, 0x12,                                     // u16
                                             0x78, 0x56, 0x34, 0x12,                         // u32
                                             0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, // u64
                                             0xFE, 0xFF,                                     // i16 -2
                                             0x00, 0x00, 0xC0, 0xBF,                         // f32 -1.5
                                             0x12, 0x34,                                     // be16
                                             0x01, 0x02, 0x03, 0x04, 0x05, 0x06,             // be48
                                             0xAA, 0xBB};                                    // bytes(2)
    ByteCursor c(bytes);
    EXPECT_EQ(c.u8(), 0x7F);
    EXPECT_EQ(c.u16(), 0x1234);
    EXPECT_EQ(c.u32(), 0x12345678u);
    EXPECT_EQ(c.u64(), 0x0102030405060708ull);
    EXPECT_EQ(c.i16(), -2);
    EXPECT_EQ(c.f32(), -1.5f);
    EXPECT_EQ(c.be16(), 0x1234);
    EXPECT_EQ(c.be48(), 0x010203040506ull);
    const auto tail = c.bytes(2);
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[1], 0xBB);
    EXPECT_EQ(c.offset(), bytes.size());
    EXPECT_EQ(c.remaining(), 0u);
    EXPECT_FALSE(c.failed());
    EXPECT_EQ(c.error(), "");
}

TEST(ByteCursor, ReadsAtAnOffsetLeaveTheCursorWhereItWas) {
    const std::array<std::uint8_t, 8> bytes{1, 0, 0, 0, 0xFF, 0xFF, 0x80, 0x3F};
    ByteCursor c(bytes, 2);
    EXPECT_EQ(c.u32At(0), 1u);
    EXPECT_EQ(c.i16At(4), -1);
    EXPECT_EQ(c.u16At(6), 0x3F80);
    EXPECT_EQ(c.u8At(7), 0x3F);
    EXPECT_EQ(c.u64At(0), 0x3F80FFFF00000001ull);
    EXPECT_EQ(c.bytesAt(4, 4).size(), 4u);
    EXPECT_EQ(c.offset(), 2u);
    EXPECT_EQ(c.remaining(), 6u);
    EXPECT_FALSE(c.failed());
}

// A read that ends exactly at the end succeeds; one byte more fails, reads
// nothing and leaves the cursor where it was.
TEST(ByteCursor, ReadsUpToTheEndAndNotOneBytePast) {
    const std::array<std::uint8_t, 6> bytes{1, 2, 3, 4, 5, 6};
    ByteCursor fits(bytes, 2);
    EXPECT_EQ(fits.u32(), 0x06050403u);
    EXPECT_FALSE(fits.failed());

    ByteCursor over(bytes, 3);
    EXPECT_EQ(over.u32(), 0u);
    EXPECT_TRUE(over.failed());
    EXPECT_EQ(over.offset(), 3u);
    EXPECT_EQ(over.error(), "read of 4 bytes at offset 0x3 is outside the data (6 bytes)");

    ByteCursor at(bytes);
    EXPECT_EQ(at.u16At(4), 0x0605);
    EXPECT_EQ(at.u16At(5), 0);
    EXPECT_EQ(at.error(), "read of 2 bytes at offset 0x5 is outside the data (6 bytes)");
}

TEST(ByteCursor, KeepsTheFirstFailureAndReadsNothingAfterIt) {
    const std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
    ByteCursor c(bytes);
    c.skip(3);
    EXPECT_EQ(c.u16(), 0);
    const std::string first = c.error();
    EXPECT_EQ(first, "read of 2 bytes at offset 0x3 is outside the data (4 bytes)");
    // Every later read gives 0 or nothing, even one the bytes would hold, and
    // the first text stays.
    EXPECT_EQ(c.u8At(0), 0);
    EXPECT_EQ(c.u8(), 0);
    EXPECT_TRUE(c.bytes(0).empty());
    c.seek(0);
    EXPECT_EQ(c.offset(), 3u);
    EXPECT_EQ(c.remaining(), 0u);
    c.fail("a later fault");
    EXPECT_EQ(c.error(), first);

    ByteCursor own(bytes);
    own.fail("the magic is wrong");
    EXPECT_EQ(own.u32(), 0u);
    EXPECT_EQ(own.error(), "the magic is wrong");
    ByteCursor unnamed(bytes);
    unnamed.fail("");
    EXPECT_TRUE(unnamed.failed());
}

// Offsets and counts near the top of size_t must not wrap into the span.
TEST(ByteCursor, HugeOffsetsAndCountsFailWithoutWrapping) {
    const std::array<std::uint8_t, 16> bytes{};
    constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();
    struct Case {
        const char* name;
        std::size_t start;
        void (*read)(ByteCursor&);
    };
    const Case cases[] = {
        {"bytes of a huge count", 8, [](ByteCursor& c) { (void)c.bytes(kHuge); }},
        {"skip of a huge count", 8, [](ByteCursor& c) { c.skip(kHuge - 4); }},
        {"seek past the end", 0, [](ByteCursor& c) { c.seek(17); }},
        {"u32At at a huge offset", 0, [](ByteCursor& c) { (void)c.u32At(kHuge - 1); }},
        {"bytesAt wrapping to the start", 0, [](ByteCursor& c) { (void)c.bytesAt(4, kHuge - 2); }},
        {"a start past the end", 17, [](ByteCursor&) {}},
    };
    for (const Case& k : cases) {
        ByteCursor c(bytes, k.start);
        k.read(c);
        EXPECT_TRUE(c.failed()) << k.name;
        EXPECT_EQ(c.u8(), 0) << k.name;
    }

    ByteCursor end(bytes);
    end.seek(16);
    EXPECT_FALSE(end.failed());
    EXPECT_TRUE(end.bytes(0).empty());
    EXPECT_FALSE(end.failed());

    ByteCursor empty;
    EXPECT_EQ(empty.u8(), 0);
    EXPECT_EQ(empty.error(), "read of 1 bytes at offset 0x0 is outside the data (0 bytes)");
}

// Every gap between destination and source modulo 4,096 from 0 to 127 (the
// slow window of `rep movsb` and either side of it), for lengths below,
// at and past the 2,048 bytes where the own path may start, and with a
// tail that is not a whole 64 bytes: the bytes land where memcpy puts them
// and the bytes either side stay.
TEST(CopyBytes, CopiesEveryGapAndLength) {
    std::vector<std::uint8_t> source(80'000);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    std::vector<std::uint8_t> block(2 * source.size() + 8192);
    const auto sourceAt = reinterpret_cast<std::uintptr_t>(source.data());
    for (std::size_t bytes :
         {std::size_t{100}, std::size_t{2047}, std::size_t{2048}, std::size_t{4096 + 17}, std::size_t{70'001}}) {
        for (std::uintptr_t gap = 0; gap < 128; ++gap) {
            std::fill(block.begin(), block.end(), std::uint8_t{0x5A});
            // The first place in the block whose distance from the source is
            // `gap` modulo 4,096, past a guard byte.
            const auto blockAt = reinterpret_cast<std::uintptr_t>(block.data()) + 1;
            const std::uintptr_t skip = (sourceAt + gap - blockAt) & 4095u;
            std::uint8_t* destination = block.data() + 1 + skip;
            copyBytes(destination, source.data(), bytes);
            ASSERT_EQ(std::memcmp(destination, source.data(), bytes), 0) << bytes << " bytes, gap " << gap;
            ASSERT_EQ(destination[-1], 0x5A) << bytes << " bytes, gap " << gap;
            ASSERT_EQ(destination[bytes], 0x5A) << bytes << " bytes, gap " << gap;
        }
    }
}

} // namespace
} // namespace varnel::core
