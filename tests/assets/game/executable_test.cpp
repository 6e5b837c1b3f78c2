/*
 * Checks how an ELF executable is parsed into segments and how values are then read by memory
 * address. parseExecutable turns the file's bytes into an image, ExeCursor reads numbers from that
 * image, and readExeString reads text through a cursor. Bad headers are refused by the parse. A
 * bad address is recorded by the cursor, which gives 0 from then on, so a caller can read many
 * values and look at outcome once at the end.
 */
#include "assets/game/executable.hpp"
#include "support/byte_writer.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace varnel::assets {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ElfProgramHeader;
using test::makeElf;
using test::setLe;

// A header lists type, file offset, address, size in the file and size in memory. The first one
// starts at byte 52 of the result, so tests patch its fields at 52 plus 4 for the offset, 8 for
// the address, 16 for the file size and 20 for the memory size.
Bytes elf(std::initializer_list<ElfProgramHeader> headers, std::size_t size = 0x4000) {
    return makeElf(std::vector<ElfProgramHeader>(headers), size);
}

TEST(ParseExecutable, AcceptsAHandWrittenHeader) {
    // An ELF header and one program header typed byte by byte, apart from the fixture writer.
    Bytes file = {
        0x7F, 'E',  'L',  'F',  1,    1,    1,    0,    0, 0, 0, 0, 0, 0, 0, 0, // identification
        2,    0,    8,    0,    1,    0,    0,    0,                            // type 2, machine 8, version
        0x00, 0x10, 0x00, 0x00,                                                 // entry
        52,   0,    0,    0,                                                    // program headers at 52
        0,    0,    0,    0,    0,    0,    0,    0,                            // section headers, flags
        52,   0,    32,   0,    1,    0,    40,   0,    0, 0, 0, 0,             // sizes and counts
        1,    0,    0,    0,                                                    // loadable
        0x60, 0,    0,    0,                                                    // file offset 0x60
        0x00, 0x00, 0x10, 0x00,                                                 // address 0x100000
        0x00, 0x00, 0x10, 0x00,                                                 // physical
        8,    0,    0,    0,    16,   0,    0,    0,                            // 8 bytes in the file, 16 mapped
        7,    0,    0,    0,    16,   0,    0,    0,                            // flags, alignment
        0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0,             // padding to 0x60
        0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F,                         // the segment's bytes
    };
    // The two headers take 52 + 32 = 84 bytes (0x54), and 12 bytes of padding bring the segment to
    // 0x60. With its 8 bytes the file is 104 bytes long, just enough for what the header claims.
    auto image = parseExecutable(file);
    ASSERT_TRUE(image.ok) << image.error;
    ASSERT_EQ(image.value.segments.size(), 1u);
    EXPECT_EQ(image.value.segments[0].address, 0x100000u);
    EXPECT_EQ(image.value.segments[0].fileOffset, 0x60u);
    EXPECT_EQ(image.value.segments[0].memorySize, 16u);
    ExeCursor cursor(image.value);
    EXPECT_EQ(cursor.readUnsigned(0x100000, 4), 0x12345678u);
    // Bytes 0x56 and 0x34, lowest first. The address is odd, so reads need no alignment.
    EXPECT_EQ(cursor.readUnsigned(0x100001, 2), 0x3456u);
    EXPECT_EQ(cursor.readFloat(0x100004), 1.0f);
    EXPECT_TRUE(cursor.outcome().ok);
    EXPECT_EQ(cursor.readUnsigned(0x100008, 1), 0u); // memory-only tail: no file bytes
    // The 0 above was the answer to a miss and not memory filled with zeros: mapped addresses
    // without file bytes cannot be read.
    EXPECT_EQ(cursor.outcome().error, "executable: a read of 1 bytes at 0x100008 is not in the bytes the file holds");
}

TEST(ParseExecutable, ChecksTheHeaderInOrder) {
    // The valid header that the cases damage: 0x100 bytes at offset 0x1000, well inside the file
    // of 0x4000 bytes.
    const ElfProgramHeader one{1, 0x1000, 0x100000, 0x100, 0x100};
    struct Case {
        // Each lambda has a type of its own; std::function lets them share one array.
        std::function<void(Bytes&)> change;
        std::string error;
    };
    // Boundary rows go one step too far. A 32-byte header at 0x4000 - 31 ends at 0x4001, as do
    // 0x100 bytes from 0x3F01, and 0xFFFFFF01 + 0x100 no longer fits in 32 bits. A table of 65
    // headers would end at 52 + 65 * 32 = 2132, inside the file, so it is the count itself that is
    // refused.
    const Case cases[] = {
        {[](Bytes& b) { b.resize(51); }, "executable: 51 bytes, less than an ELF header"},
        {[](Bytes& b) { b[1] = 'e'; }, "executable: not an ELF file"},
        {[](Bytes& b) { b[4] = 2; }, "executable: not a 32-bit little-endian ELF file"},
        {[](Bytes& b) { b[5] = 2; }, "executable: not a 32-bit little-endian ELF file"},
        {[](Bytes& b) { setLe(b, 16, 3, 2); }, "executable: ELF type 3, not an executable (2)"},
        {[](Bytes& b) { setLe(b, 18, 20, 2); }, "executable: machine 20, not MIPS (8)"},
        {[](Bytes& b) { setLe(b, 42, 56, 2); }, "executable: program headers of 56 bytes, not 32"},
        {[](Bytes& b) { setLe(b, 44, 65, 2); }, "executable: 65 program headers"},
        {[](Bytes& b) { setLe(b, 28, 0x4001, 4); }, "executable: the program headers lie past the end of the file"},
        {[](Bytes& b) { setLe(b, 28, 0x4000 - 31, 4); },
         "executable: the program headers lie past the end of the file"},
        {[](Bytes& b) { setLe(b, 52 + 20, 0xFF, 4); },
         "executable: segment 0 (0x100000) holds more bytes in the file than it maps"},
        {[](Bytes& b) { setLe(b, 52 + 4, 0x3F01, 4); },
         "executable: segment 0 (0x100000) reaches past the end of the file"},
        {[](Bytes& b) { setLe(b, 52 + 8, 0xFFFFFF01, 4); },
         "executable: segment 0 (0xffffff01) wraps the address space"},
        {[](Bytes& b) { setLe(b, 52, 4, 4); }, "executable: no loadable segment holds bytes of the file"},
        {[](Bytes& b) { setLe(b, 52 + 16, 0, 4); }, "executable: no loadable segment holds bytes of the file"},
        {[](Bytes& b) {
             b.resize(52);
             setLe(b, 44, 0, 2);
         },
         "executable: no loadable segment holds bytes of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Built anew for each case, because change works in place and the parser takes the bytes
        // by move.
        Bytes file = elf({one});
        c.change(file);
        EXPECT_EQ(parseExecutable(std::move(file)).error, c.error);
    }

    Bytes ends = elf({ElfProgramHeader{1, 0x1000, 0xFFFFFF00, 0x100, 0x100 - 1}});
    // Both sizes are now 0xFF, so the end is 0xFFFFFF00 + 0xFF = 0xFFFFFFFF, which still fits in
    // 32 bits.
    setLe(ends, 52 + 16, 0xFF, 4);
    EXPECT_TRUE(parseExecutable(std::move(ends)).ok) << "a segment may end at 0xFFFFFFFF";

    // One header fewer than the count refused above. Type 0 headers are skipped, so header 0 is
    // made loadable below, as a file without a loadable segment would be refused. The table ends
    // at 52 + 64 * 32 = 2100, before the data at 0x1000.
    Bytes sixtyFour = makeElf(std::vector<ElfProgramHeader>(64, ElfProgramHeader{0, 0, 0, 0, 0}), 0x4000);
    setLe(sixtyFour, 52, 1, 4);
    setLe(sixtyFour, 52 + 4, 0x1000, 4);
    setLe(sixtyFour, 52 + 16, 0x10, 4);
    setLe(sixtyFour, 52 + 20, 0x10, 4);
    EXPECT_TRUE(parseExecutable(std::move(sixtyFour)).ok);
}

TEST(ParseExecutable, RefusesOverlappingSegmentsWhateverTheirOrder) {
    // The file bytes of this segment end at 0x100800, just where high starts, but it maps memory
    // up to 0x101000. Overlap is judged by mapped memory, so the pair is refused.
    const ElfProgramHeader low{1, 0x1000, 0x100000, 0x800, 0x1000};
    const ElfProgramHeader high{1, 0x2000, 0x100800, 0x100, 0x100};
    const ElfProgramHeader touching{1, 0x2000, 0x101000, 0x100, 0x100};
    // Lies inside low, but holds no bytes of the file, so it is left out of the image and not
    // reported as an overlap.
    const ElfProgramHeader memoryOnly{1, 0x3000, 0x100400, 0, 0x100};
    EXPECT_EQ(parseExecutable(elf({low, high})).error, "executable: the segments at 0x100000 and 0x100800 overlap");
    EXPECT_EQ(parseExecutable(elf({high, low})).error, "executable: the segments at 0x100000 and 0x100800 overlap");
    // Given out of address order, the segments come back sorted. One that starts at 0x101000,
    // exactly where low ends, does not overlap it.
    auto image = parseExecutable(elf({touching, memoryOnly, low}));
    ASSERT_TRUE(image.ok) << image.error;
    ASSERT_EQ(image.value.segments.size(), 2u);
    EXPECT_EQ(image.value.segments[0].address, 0x100000u);
    EXPECT_EQ(image.value.segments[1].address, 0x101000u);
}

TEST(ExeCursor, AReadAcrossASegmentsEndMissesAndTheFirstMissSticks) {
    // Two segments that touch in memory: a read may not run from one into the next.
    Bytes file =
        elf({ElfProgramHeader{1, 0x1000, 0x100000, 0x10, 0x10}, ElfProgramHeader{1, 0x1010, 0x100010, 0x10, 0x10}});
    // Address 0x100000 + i now holds i + 1 across both segments. The read at 0x10000C below
    // therefore sees 0D 0E 0F 10 and gives 0x100F0E0D.
    for (int i = 0; i < 0x20; ++i) file[0x1000 + i] = static_cast<std::uint8_t>(i + 1);
    auto image = parseExecutable(std::move(file));
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_EQ(image.value.span(0x10000E, 2).size(), 2u);
    EXPECT_TRUE(image.value.span(0x10000E, 4).empty());
    EXPECT_TRUE(image.value.span(0xFFFFF, 1).empty());

    ExeCursor cursor(image.value);
    EXPECT_EQ(cursor.readUnsigned(0x200000, 0), 0u);
    EXPECT_TRUE(cursor.outcome().ok) << "a read of 0 bytes never misses";
    EXPECT_EQ(cursor.readUnsigned(0x10000C, 4), 0x100F0E0Du);
    EXPECT_EQ(cursor.readUnsigned(0x10000E, 4), 0u);
    EXPECT_EQ(cursor.readUnsigned(0x100010, 4), 0u) << "reads after a miss give 0";
    // This address is readable as well; the zeros come from the earlier miss.
    const auto vec = cursor.readVec4(0x100000);
    EXPECT_EQ(vec[0], 0.0f);
    EXPECT_EQ(cursor.outcome().error, "executable: a read of 4 bytes at 0x10000e is not in the bytes the file holds");
    // Asked a second time because reading the outcome must not clear the recorded miss.
    EXPECT_EQ(cursor.outcome().error, "executable: a read of 4 bytes at 0x10000e is not in the bytes the file holds");

    ExeCursor floats(image.value);
    floats.readFloat(0x2F5570);
    // The cursor's texts print addresses in lower case, as addressText does, while hexText prints
    // upper case.
    EXPECT_EQ(floats.outcome().error, "executable: a read of 4 bytes at 0x2f5570 is not in the bytes the file holds");
}

TEST(ReadExeString, StopsAtTheTerminatorWithinTheLimit) {
    test::SyntheticDisc disc;
    disc.putString(0x200000, "ABCD");
    disc.putString(0x200010, "");
    disc.putBytes(0x200020, Bytes{'W', 'X', 'Y', 'Z'});
    auto image = parseExecutable(disc.executableBytes());
    ASSERT_TRUE(image.ok) << image.error;

    ExeCursor cursor(image.value);
    // The limit counts the terminator, so the four letters of "ABCD" need 5; with 4 the next call
    // fails.
    EXPECT_EQ(readExeString(cursor, 0x200000, 5).value, "ABCD");
    EXPECT_EQ(readExeString(cursor, 0x200000, 4).error, "the string at 0x200000 has no end within 4 bytes");
    // The cursor still works after the failure above: running out of the limit is not recorded in
    // it, unlike a miss.
    auto empty = readExeString(cursor, 0x200010, 4);
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.value, "");
    EXPECT_EQ(readExeString(cursor, 0x200010, 0).error, "the string at 0x200010 has no end within 0 bytes");

    // The first address past the file bytes of the last segment. The two letters fill the last two
    // bytes, so the third read, at end, misses long before the limit of 8.
    const std::uint32_t end = image.value.segments.back().address + image.value.segments.back().fileSize;
    disc.putBytes(end - 2, Bytes{'e', 'f'});
    image = parseExecutable(disc.executableBytes());
    ExeCursor atEnd(image.value);
    EXPECT_EQ(readExeString(atEnd, end - 2, 8).error, "the string at " + hexText(end - 2) +
                                                          ": executable: a read of 1 bytes at " + addressText(end) +
                                                          " is not in the bytes the file holds");

    // The string at 0x200000 is readable, but a cursor that has already missed reports that old
    // miss as the string's failure. The address after the colon may thus have nothing to do with
    // the string.
    ExeCursor failedEarlier(image.value);
    failedEarlier.readUnsigned(0xABC, 4);
    EXPECT_EQ(readExeString(failedEarlier, 0x200000, 8).error,
              "the string at 0x200000: executable: a read of 4 bytes at 0xabc is not in the bytes the file holds");
    EXPECT_EQ(hexText(0x2fab50), "0x2FAB50");
    EXPECT_EQ(addressText(0x2FAB50), "0x2fab50");
}

} // namespace
} // namespace varnel::assets
