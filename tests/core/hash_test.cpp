#include "core/hash.hpp"
#include "core/number_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace varnel::core {
namespace {

std::uint64_t fnvOf(std::string_view text, std::uint64_t start = kFnv1a64Basis) {
    return fnv1a64(text.data(), text.size(), start);
}

TEST(Fnv1a64, PublishedValuesAndChaining) {
    EXPECT_EQ(fnvOf(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnvOf("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnvOf("abc"), 0xe71fa2190541574bULL);
    EXPECT_EQ(fnvOf("bc", fnvOf("a")), fnvOf("abc"));
    EXPECT_EQ(fnvOf("", 0x1234), 0x1234u); // no bytes: the start value unchanged
}

TEST(MixHash64, KnownValues) {
    struct Case {
        std::string_view bytes;
        std::uint64_t seed;
        std::uint64_t expected;
    };
    static const char kTwelve[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Case cases[] = {
        {"", 0, 0},                                     // nothing to mix: zero stays zero
        {"", 5, 0x1715609f6b610cf6ULL},                 // the seed alone still goes through the final step
        {"01234567", 0, 0xe6cf9a080e1ce21bULL},         // one whole word, then a zero tail
        {"abc", 0, 0xc375c0f2471a9d44ULL},              // a tail only
        {{kTwelve, 12}, 0x1234, 0x55f3651b9cc44d99ULL}, // a word and a four-byte tail
    };
    for (const Case& c : cases)
        EXPECT_EQ(mixHash64(c.bytes.data(), c.bytes.size(), c.seed), c.expected) << "bytes " << c.bytes.size();
}

TEST(MixHash64, EveryByteAndTheLengthCount) {
    // The tail is zero-padded, so a trailing zero byte must still change the
    // hash through the byte count.
    const char withZero[] = {'a', 'b', 'c', 0};
    EXPECT_NE(mixHash64(withZero, 3, 0), mixHash64(withZero, 4, 0));
    const char a[] = "0123456789abcdef";
    char b[sizeof a];
    for (std::size_t i = 0; i + 1 < sizeof a; ++i) {
        std::copy(a, a + sizeof a, b);
        b[i] ^= 1;
        EXPECT_NE(mixHash64(a, 16, 7), mixHash64(b, 16, 7)) << "byte " << i;
    }
}

TEST(NumberText, HexAndDecimal) {
    EXPECT_EQ(hex16(0), "0000000000000000");
    EXPECT_EQ(hex16(0xe71fa2190541574bULL), "e71fa2190541574b");
    EXPECT_EQ(hex16(0xABC), "0000000000000abc");
    EXPECT_EQ(hex(0), "0");
    EXPECT_EQ(hex(255), "ff");
    EXPECT_EQ(hex(std::numeric_limits<std::uint64_t>::max()), "ffffffffffffffff");
    EXPECT_EQ(formatSigned(0), "0");
    EXPECT_EQ(formatSigned(-1), "-1");
    EXPECT_EQ(formatSigned(1234567890123LL), "1234567890123");
    EXPECT_EQ(formatSigned(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(formatSigned(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
}

} // namespace
} // namespace varnel::core
