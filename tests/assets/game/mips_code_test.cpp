/*
 * Tests reading constants and short texts out of the machine code of an executable.
 * MipsConstantReader rebuilds a number from the instructions that load it, given their addresses,
 * and readFrameLabels follows the start of a function and gathers the bytes it stores into its
 * stack frame. Both check the instructions instead of assuming them, and an unexpected word gives
 * an error with an address. A reader keeps its first failure and returns 0 from then on, so a
 * caller can do many reads and check once, and the tests take a fresh reader for each failing
 * case.
 */
#include "assets/game/mips_code.hpp"
#include "support/mips_words.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

namespace m = test::mips;

TEST(MipsConstantReader, ReadsPairsAndSingleInstructions) {
    test::SyntheticDisc disc;
    // Hand-assembled words: lui $2, 0x1234; ori $2, $2, 0x5678; ori $3, $2, 0x5678.
    disc.putWords(0x200000, {0x3C021234, 0x00000000, 0x34425678, 0x34435678});
    // An addiu immediate is sign-extended, so -1 reads as 0xFFFFFFFF, while an ori immediate is
    // not, so 0x8000 stays as it is. The ori is accepted although its source is register 9.
    disc.putWords(0x200010, {m::addiu(4, 0, -1), m::ori(5, 9, 0x8000), m::addi(6, 0, 1), m::lui(7, 0xBEEF)});
    auto image = disc.executableImage();
    ExeCursor cursor(image);
    MipsConstantReader reader(cursor);
    // The two halves need not be neighbours: a nop lies between them. A site whose second address
    // is 0 means a single instruction.
    EXPECT_EQ(reader.read32({0x200000, 0x200008}), 0x12345678u);
    EXPECT_EQ(reader.read32({0x200010, 0}), 0xFFFFFFFFu);
    EXPECT_EQ(reader.read32({0x200014, 0}), 0x8000u);
    EXPECT_TRUE(reader.failure.empty());

    // The ori at 0x20000C writes register 3 while the lui loaded register 2, so they are no pair.
    // The error gives the address of the lui.
    EXPECT_EQ(reader.read32({0x200000, 0x20000C}), 0u);
    EXPECT_EQ(reader.failure, "the word at 0x200000 is not a `lui` and its `ori`");
    EXPECT_EQ(reader.read32({0x200010, 0}), 0u) << "every read after a failure gives 0";
    // Later failures, even one reported through fail, do not replace the first text.
    EXPECT_EQ(reader.read64({0x200000, 0x200014}), 0u);
    EXPECT_EQ(reader.failure, "the word at 0x200000 is not a `lui` and its `ori`");
    EXPECT_EQ(reader.fail(0x1, "anything"), 0u);
    EXPECT_EQ(reader.failure, "the word at 0x200000 is not a `lui` and its `ori`");

    const ConstantSite singles[] = {{0x200018, 0}, {0x20001C, 0}};
    for (const ConstantSite& site : singles) {
        ExeCursor c(image);
        MipsConstantReader r(c);
        EXPECT_EQ(r.read32(site), 0u);
        EXPECT_EQ(r.failure, "the word at " + hexText(site.first) + " is not an `addiu` or `ori`");
    }

    // The address lies outside the image. The cursor records its own failure, while the reader
    // reports the word as a wrong instruction.
    ExeCursor outside(image);
    MipsConstantReader missing(outside);
    EXPECT_EQ(missing.read32({0x50, 0}), 0u);
    EXPECT_EQ(missing.failure, "the word at 0x50 is not an `addiu` or `ori`");
    EXPECT_FALSE(outside.outcome().ok);
}

TEST(MipsConstantReader, Reads64BitConstantsAndRefusesOtherShifts) {
    test::SyntheticDisc disc;
    const std::uint32_t good = 0x2B0000;
    // The value grows by 16 bits at a time: 0x01020304, then 0x010203040506, then the full eight
    // bytes. From the first instruction to the last is 5 * 4 = 20 bytes.
    disc.putWords(good, {m::lui(8, 0x0102), m::ori(8, 8, 0x0304), m::dsll(8, 8, 16), m::ori(8, 8, 0x0506),
                         m::dsll(8, 8, 16), m::ori(8, 8, 0x0708)});
    const std::uint32_t byEight = 0x2B0100;
    disc.putWords(byEight, {m::lui(8, 0x0102), m::ori(8, 8, 0x0304), m::dsll(8, 8, 8), m::ori(8, 8, 0x0506),
                            m::dsll(8, 8, 16), m::ori(8, 8, 0x0708)});
    const std::uint32_t otherRegister = 0x2B0200;
    disc.putWords(otherRegister, {m::lui(8, 1), m::ori(8, 8, 2), m::dsll(8, 8, 16), m::ori(9, 8, 3), m::dsll(8, 8, 16),
                                  m::ori(8, 8, 4)});
    const std::uint32_t luiWithSource = 0x2B0300;
    // Opcode 15 is lui, but a real lui has 0 in its source field, so this word is refused.
    disc.putWords(luiWithSource, {m::itype(15, 3, 8, 1)});
    auto image = disc.executableImage();

    ExeCursor cursor(image);
    MipsConstantReader reader(cursor);
    EXPECT_EQ(reader.read64({good, good + 20}), 0x0102030405060708u);
    EXPECT_TRUE(reader.failure.empty()) << reader.failure;

    struct Case {
        ConstantSite site;
        std::string error;
    };
    // The error points at the exact word at fault: the shift by 8 is the third instruction, at +8,
    // and the ori on register 9 is the fourth, at +12.
    const Case cases[] = {
        {{good, good + 16}, "the word at 0x2B0000 is not a 64-bit constant's `lui` 20 bytes before its last `ori`"},
        {{byEight, byEight + 20}, "the word at 0x2B0108 is not the 64-bit constant's `dsll 16` on its register"},
        {{otherRegister, otherRegister + 20},
         "the word at 0x2B020C is not the 64-bit constant's `ori` on its register"},
        {{luiWithSource, luiWithSource + 20}, "the word at 0x2B0300 is not a `lui`"},
    };
    for (const Case& c : cases) {
        ExeCursor fresh(image);
        MipsConstantReader r(fresh);
        EXPECT_EQ(r.read64(c.site), 0u);
        EXPECT_EQ(r.failure, c.error);
    }
}

TEST(ReadFrameLabels, CollectsTheBytesStoredIntoTheFrameBeforeTheFirstBranch) {
    test::SyntheticDisc disc;
    const std::uint32_t function = 0x220000;
    // "Yes" and "No" with their zeros at stack offsets 16 to 22, built three ways.
    disc.putWords(
        function,
        {
            m::addiu(29, 29, -64), m::addiu(2, 0, 'Y'),    m::sb(2, 16, m::kSp), m::lui(3, 0x0073),
            m::ori(3, 3, 0x0065),  m::dsll(3, 3, 0), // "e", "s" as bytes 0x65 0x00 0x73 ...
            m::addiu(4, 0, 'e'),   m::sb(4, 17, m::kSp),   m::addiu(4, 0, 's'),  m::sb(4, 18, m::kSp),
            m::sb(0, 19, m::kSp),  m::addiu(5, 0, 0x6F4E), m::sh(5, 20, m::kSp), // "No"
            m::sb(0, 22, m::kSp),  m::sw(6, 24, m::kSp),                         // an unknown register: ignored
            m::sb(2, 40, 4),                                                     // another base register: ignored
            m::jr(m::kRa),         m::addiu(2, 0, 'Z'),    m::sb(2, 30, m::kSp), // after the branch: never seen
        });
    auto image = disc.executableImage();
    // Slots count from 1 in the order of the stack offsets, and a zero byte ends a label. The
    // halfword 0x6F4E is little-endian, so 'N' lands at 20 and 'o' at 21.
    EXPECT_EQ(readFrameLabels(image, function, 1).value, "Yes");
    EXPECT_EQ(readFrameLabels(image, function, 2).value, "No");
    EXPECT_EQ(readFrameLabels(image, function, 3).error, "slot 3 of the function at 0x220000 is past its 2 labels");
    EXPECT_EQ(readFrameLabels(image, function, 0).error,
              "slot 0 is the unwritten slot before the first: it names no text");

    const std::uint32_t loads = 0x221000;
    disc.putString(0x230000, "Lo");
    // The doubleword is 0x6968 shifted up by 48 bits. Stored little-endian at offset 0, it puts
    // six zeros first, then 'h' at 6 and 'i' at 7. The zeros before a label form no empty labels,
    // and "hi" counts even though no zero is written after it. Offsets below the stack pointer's
    // value are followed as well.
    disc.putWords(loads, {
                             m::lui(8, 0x23),
                             m::lw(9, 0, 8), // a word of the image: "Lo\0\0"
                             m::sw(9, -8, m::kSp),
                             m::lw(10, 0x7FF0, 0), // outside the image: the register becomes unknown
                             m::sw(10, -4, m::kSp),
                             m::lui(11, 0x6968),
                             m::dsll32(11, 11, 0),
                             m::sd(11, 0, m::kSp), // "hi" in the upper half of a doubleword
                             m::beq(0, 0, 4),
                         });
    // The image is taken again so that it holds the words just put on the disc.
    image = disc.executableImage();
    EXPECT_EQ(readFrameLabels(image, loads, 1).value, "Lo");
    EXPECT_EQ(readFrameLabels(image, loads, 2).value, "hi");
    EXPECT_EQ(readFrameLabels(image, loads, 3).error, "slot 3 of the function at 0x221000 is past its 2 labels");

    const std::uint32_t returns = 0x222000;
    disc.putWords(returns, {m::jr(m::kRa), m::sb(2, 0, m::kSp)});
    image = disc.executableImage();
    EXPECT_EQ(readFrameLabels(image, returns, 1).error,
              "the function at 0x222000 stores no constant into its stack frame");

    // The function starts at the last word the file holds, so the scan reads that one and fails on
    // the next, at end. The cursor's text is passed on with the function's address in front.
    const std::uint32_t end = image.segments.back().address + image.segments.back().fileSize;
    EXPECT_EQ(readFrameLabels(image, end - 4, 1).error, "the function at " + hexText(end - 4) +
                                                            ": executable: a read of 4 bytes at " + addressText(end) +
                                                            " is not in the bytes the file holds");
}

} // namespace
} // namespace varnel::assets
