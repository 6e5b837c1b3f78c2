/*
 * Checks bounds-checked reads of a file held in memory and the cutting of a pack into sections. A
 * FileView keeps the text of its first failure and answers 0 or an empty range after it, so a
 * reader can make many reads and check once. packCount and packSection keep no such state and
 * report through their own results.
 */
#include "assets/game/file_view.hpp"
#include "support/byte_writer.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes words(std::initializer_list<std::uint32_t> values) {
    Bytes bytes;
    for (std::uint32_t v : values) test::put32(bytes, v);
    return bytes;
}

TEST(FileView, KeepsTheFirstFailureAndReadsZeroAfterIt) {
    const Bytes bytes = words({0x03020100, 0x07060504, 0x3F800000, 0xDDCCBBAA});
    FileView view(bytes);
    EXPECT_EQ(view.readUnsigned(12, 4), 0xDDCCBBAAu);
    // Bytes 1 to 8 are 01 to 07 and then 00, the low byte of the third word, so a read may be
    // unaligned and cross words.
    EXPECT_EQ(view.readUnsigned(1, 8), 0x0007060504030201u);
    EXPECT_EQ(view.readFloat(8), 1.0f);
    // Offset 16 is the end of the file, where an empty read is allowed; the empty range at 17
    // below is a failure.
    EXPECT_EQ(view.readUnsigned(16, 0), 0u);
    EXPECT_EQ(view.range(16, 0).size(), 0u);
    EXPECT_EQ(view.range(4, 12).size(), 12u);
    EXPECT_FALSE(view.failed());

    EXPECT_EQ(view.readUnsigned(13, 4), 0u);
    EXPECT_EQ(view.error, "read of 4 bytes at offset 0xD is outside the file (16 bytes)");
    EXPECT_EQ(view.readUnsigned(0, 4), 0u);
    EXPECT_TRUE(view.range(0, 4).empty());
    EXPECT_EQ(view.readPointer(0, 0), 0u);
    view.fail("a finding of the reader");
    EXPECT_EQ(view.error, "read of 4 bytes at offset 0xD is outside the file (16 bytes)");

    FileView copy = view.fresh();
    EXPECT_FALSE(copy.failed());
    EXPECT_EQ(copy.readUnsigned(0, 1), 0u);
    EXPECT_EQ(copy.range(17, 0).size(), 0u);
    EXPECT_EQ(copy.error, "range of 0 bytes at offset 0x11 is outside the file (16 bytes)");

    FileView own(bytes);
    own.fail("");
    EXPECT_FALSE(own.failed());
    own.fail("the reader's own text");
    EXPECT_EQ(own.readUnsigned(0, 4), 0u);
    EXPECT_EQ(own.error, "the reader's own text");
}

TEST(FileView, ResolvesRelativeAndAbsolutePointers) {
    const Bytes bytes = words({0, 8, 0x100004, 0xFFFFC});
    FileView relative(bytes);
    // The target is the stored word plus the base, 0 + 8. At offset 4 it would be 8 + 8 = 16, the
    // end of the file, which is refused because a pointer must name a byte inside.
    EXPECT_EQ(relative.readPointer(0, 8), 8u);
    EXPECT_FALSE(relative.failed());
    EXPECT_EQ(relative.readPointer(4, 8), 0u);
    EXPECT_EQ(relative.error, "pointer 0x8 at offset 0x4 (relative to 0x8) names a place outside the file");

    FileView absolute(bytes, 1, 0x100000);
    // Here 0x100000 is taken off the stored word: 0x100004 becomes offset 4.
    EXPECT_EQ(absolute.readPointer(8, 0), 4u);
    EXPECT_EQ(absolute.readPointer(12, 0x20), 0u);
    EXPECT_EQ(absolute.error, "pointer 0xFFFFC at offset 0xC (relative to 0x20) names a place outside the file");

    FileView huge(bytes);
    // The sum of offset and size does not fit in 64 bits, and the range must still be refused.
    EXPECT_TRUE(huge.range(~std::uint64_t{0}, ~std::uint64_t{0}).empty());
    EXPECT_EQ(huge.error,
              "range of 18446744073709551615 bytes at offset 0xFFFFFFFFFFFFFFFF is outside the file (16 bytes)");
}

TEST(Packs, CutSectionsAndCheckEveryOffset) {
    struct Case {
        Bytes pack;
        std::uint32_t index;
        std::size_t size; // of the section when accepted
        std::string error;
    };
    // A pack is a count, one offset per section from the pack's start, then the data. A section
    // ends at the next offset, the last one at the pack's end.
    Bytes twoEmpty = words({2, 12, 12});
    // Section 1 alone would run from 8 to 12, yet asking for either section fails.
    Bytes falling = words({2, 12, 8});
    Bytes pastEnd = words({2, 12, 13});
    // The pack has 28 bytes, so its sections run 16 to 20, 20 to 20 and 20 to 28: sizes 4, 0 and
    // 8.
    Bytes sections = words({3, 16, 20, 20, 0x11111111, 0x22222222, 0x33});
    const Case cases[] = {
        {Bytes{1, 0, 0}, 0, 0, "a pack shorter than its count"},
        {words({0}), 0, 0, "section 0 of a pack of 0: past the count"},
        {twoEmpty, 0, 0, ""},
        {twoEmpty, 1, 0, ""},
        {twoEmpty, 2, 0, "section 2 of a pack of 2: past the count"},
        {falling, 0, 0, "section 0 of a pack of 2: the offsets fall or lie past the pack"},
        {falling, 1, 0, "section 1 of a pack of 2: the offsets fall or lie past the pack"},
        {pastEnd, 0, 0, "section 0 of a pack of 2: the offsets fall or lie past the pack"},
        {words({3, 12, 12}), 0, 0, "section 0 of a pack of 3: the offset table runs past the pack"},
        {sections, 0, 4, ""},
        {sections, 1, 0, ""},
        {sections, 2, 8, ""},
        {words({1, 0}), 0, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        auto section = packSection(c.pack, c.index);
        if (c.error.empty()) {
            ASSERT_TRUE(section.ok) << section.error;
            EXPECT_EQ(section.value.size(), c.size);
        } else {
            EXPECT_EQ(section.error, c.error);
        }
    }
    // Uses sections itself, since each case holds a copy at another address. No bytes are copied
    // out, so the pack must outlive its sections.
    auto last = packSection(sections, 2);
    EXPECT_EQ(last.value.data(), sections.data() + 20) << "sections point into the pack";
    EXPECT_EQ(packCount(Bytes{1, 0, 0}).error, "a pack shorter than its count");
    EXPECT_EQ(packCount(sections).value, 3u);
}

} // namespace
} // namespace varnel::assets
