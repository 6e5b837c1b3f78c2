// The call trace: how records are numbered, the text entries' bytes, the
// commands' places among the calls, and the counters that number them.

#include "support/allocation_count.hpp"
#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace varnel::ui::menu::kit {
namespace {

using test::menu::MenuHarness;

// Pulling the numbers out lets a test compare the numbering of a whole frame at once.
std::vector<std::uint16_t> sequencesOf(const CallTrace& trace) {
    std::vector<std::uint16_t> out;
    for (const CallRecord& call : trace.calls) out.push_back(call.sequence);
    return out;
}

// The sequence counts earlier records of the same kind and site in this
// frame only: another site or another kind starts at 0, and so does the
// next frame.
TEST(CallTrace, SequencesCountTheSameKindAndSiteWithinOneFrame) {
    MenuHarness h;
    h.kit.recordCall(kinds::drawText, 0x250000, {0, 10, 20, 0x330000, 0x7FFFFFFF});
    h.kit.recordCall(kinds::drawText, 0x250000, {0, 10, 40, 0x330010, 0x7FFFFFFF});
    h.kit.recordCall(kinds::drawText, 0x250008, {0, 10, 60, 0x330020, 0x7FFFFFFF});
    h.kit.recordCall(kinds::drawSprite, 0x250000, {1, 2, 3, 4, 5, 6});
    // The fifth call returns to the first kind and site after two others and gets 2, so the count
    // does not need neighbouring calls. Its empty argument list does not matter either.
    h.kit.recordCall(kinds::drawText, 0x250000, {});
    EXPECT_EQ(sequencesOf(h.trace), (std::vector<std::uint16_t>{0, 1, 0, 0, 2}));
    const CallRecord& first = h.trace.calls[0];
    EXPECT_EQ(first.kind, kinds::drawText);
    EXPECT_EQ(first.site, 0x250000u);
    EXPECT_EQ(first.intArgCount, 5);
    EXPECT_EQ(first.floatArgCount, 0);
    EXPECT_EQ(first.args[3], 0x330000);
    EXPECT_EQ(first.args[5], 0) << "the words past the ints stay 0";

    // A new frame empties the list of calls as well as the counts, so the next record stands alone
    // with sequence 0.
    h.newFrame();
    h.kit.recordCall(kinds::drawText, 0x250000, {1});
    EXPECT_EQ(sequencesOf(h.trace), (std::vector<std::uint16_t>{0}));
}

TEST(CallTrace, TextEntriesAreLaidOutByteForByte) {
    CallTrace trace;
    EXPECT_EQ(trace.appendText(std::span<const char>()), 0x40000000u) << "an empty text is its terminator";
    CallTrace words;
    // The length 3 leaves the literal's own zero out of the span, and the trace adds the
    // terminator itself. The entry takes four bytes, so the next handle ends in 4.
    EXPECT_EQ(words.appendText(std::span<const char>("GO!", 3)), 0x40000000u);
    EXPECT_EQ(words.appendText(std::span<const char>("ab", 2)), 0x40000004u);
    EXPECT_EQ(words.text, (std::vector<std::uint8_t>{'G', 'O', '!', 0, 'a', 'b', 0}));

    // The format record: 1, the format, the count, then a tag and 4 bytes per argument, no terminator.
    CallTrace format;
    const float half = 0.5f;
    // The first flag marks a text and the last a float. The middle word is kept as raw bits, low
    // byte first, so 0.5f, 0x3F000000, is stored as 00 00 00 3F.
    const std::array<FormatArgument, 2> arguments = {FormatArgument{0, 5, 0},
                                                     FormatArgument{0, std::bit_cast<std::uint32_t>(half), 1}};
    EXPECT_EQ(format.appendFormat(0x330400, arguments), 0x40000000u);
    EXPECT_EQ(format.text,
              (std::vector<std::uint8_t>{1, 0x00, 0x04, 0x33, 0x00, 2, 'd', 5, 0, 0, 0, 'f', 0x00, 0x00, 0x00, 0x3F}));
    const std::array<FormatArgument, 1> text = {FormatArgument{1, 0x40000000, 1}};
    // The first record takes 1 + 4 + 1 + 2 x 5 = 16 bytes and has no terminator, so the second
    // starts at offset 0x10. Its tag follows six bytes of header.
    EXPECT_EQ(format.appendFormat(0x80330400, text), 0x40000010u);
    EXPECT_EQ(format.text[16 + 6], 's') << "a text argument is 's' even with its float flag";

    CallTrace joined;
    joined.appendText(std::span<const char>("x", 1));
    const std::array<std::uint32_t, 2> parts = {0x40000000, 0x332211};
    // The text x and its zero fill two bytes, so the joined entry starts at offset 2. It holds the
    // byte 2, the count, both words low byte first and, unlike a format record, a closing zero.
    EXPECT_EQ(joined.appendConcat(parts), 0x40000002u);
    EXPECT_EQ(joined.text, (std::vector<std::uint8_t>{'x', 0, 2, 2, 0, 0, 0, 0x40, 0x11, 0x22, 0x33, 0}));
}

TEST(CallTrace, TextValueFormsKeepTheirBits) {
    // The top two bits tell the forms apart: 01 for a text handle, 10 for a string reference and
    // 11 for a routine label. In the last two the first argument sits from bit 22 up, so 3 adds
    // 0xC00000 to 0x330400 and gives 0xF30400.
    EXPECT_EQ(routineLabel(0, 0x2A1234), 0xC02A1234u);
    EXPECT_EQ(routineLabel(255, 0x12A1234), 0xFFEA1234u) << "the address keeps its low 22 bits";
    EXPECT_EQ(stringReference(3, 0x330400), 0x80F30400u);
    EXPECT_EQ(textHandle(12), 0x4000000Cu);
}

TEST(CallTrace, ACommandIsPlacedAfterTheCallsBeforeIt) {
    MenuHarness h;
    // A command stores how many calls were recorded before it, so these three give the first
    // command place 3, and the one call after it gives the next command place 4. The commands' own
    // index runs 0, 1, 2 regardless of the calls.
    for (int i = 0; i < 3; ++i) h.kit.recordCall(kinds::drawQuad, 0x260000, {i});
    const std::array<std::int32_t, 10> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    h.kit.commandFloats(0x700, 0x1234, ten);
    h.kit.recordCall(kinds::drawQuad, 0x260000, {});
    h.kit.commandPair(0x200, -1, 13, 59);
    h.kit.beginCommand(0x201, 7);

    ASSERT_EQ(h.trace.commands.size(), 3u);
    const CommandRecord& floats = h.trace.commands[0];
    EXPECT_EQ(floats.callIndex, 3u);
    EXPECT_EQ(floats.index, 0);
    EXPECT_EQ(floats.value, 0x1234);
    EXPECT_EQ(std::vector<std::int32_t>(floats.words, floats.words + 8),
              (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8}))
        << "ten words keep the first eight";
    const CommandRecord& pair = h.trace.commands[1];
    EXPECT_EQ(pair.callIndex, 4u);
    EXPECT_EQ(pair.index, 1);
    EXPECT_EQ(pair.words[0], 13);
    EXPECT_EQ(pair.words[1], 59);
    EXPECT_EQ(pair.words[2], 0);
    EXPECT_EQ(h.trace.commands[2].index, 2);
    EXPECT_EQ(h.trace.commands[2].words[0], 0);
}

// The counters keep each key's count through the table's growth, wrap at
// 65,536, and forget every key at a frame's start without giving their
// storage back: a frame of the same calls allocates nothing once warm.
TEST(CallCounters, CountsSurviveGrowthWrapAndAFrameAllocatesNothingOnceWarm) {
    CallCounters counters;
    for (std::uint32_t site = 0; site < 500; ++site) {
        // take gives the count from before the call and then raises it, while count below reads it
        // without changing it. Five hundred keys make the table grow while earlier counts are
        // held.
        EXPECT_EQ(counters.take(callKey(2, site)), 0);
        EXPECT_EQ(counters.take(callKey(2, site)), 1);
    }
    EXPECT_EQ(counters.size(), 500u);
    for (std::uint32_t site = 0; site < 500; ++site) ASSERT_EQ(counters.count(callKey(2, site)), 2) << site;
    EXPECT_EQ(counters.count(callKey(3, 0)), 0) << "the kind is part of the key";

    CallCounters wrapping;
    for (int i = 0; i < 65536; ++i) wrapping.take(callKey(4, 9));
    EXPECT_EQ(wrapping.take(callKey(4, 9)), 0) << "the 65,537th call of a key";

    MenuHarness h;
    const auto frame = [&] {
        h.newFrame();
        for (std::uint32_t site = 0; site < 200; ++site) h.kit.recordCall(kinds::drawSprite, 0x240000 + 4 * site, {1});
        h.kit.commandPair(0x102, 0, 1, 2);
    };
    // Two frames run first so that the storage reaches its full size. The allocations they made
    // are then taken and dropped, so the counted frame starts from zero.
    frame();
    frame();
    test::takeAllocations();
    test::countAllocations(true);
    frame();
    // Counting stops before the checks, whose own allocations would otherwise be included.
    test::countAllocations(false);
    EXPECT_EQ(test::takeAllocations(), 0u);
    EXPECT_EQ(h.trace.calls.back().sequence, 0);
    // There are two hundred keys for two hundred sites: the frame's command takes no counter.
    EXPECT_EQ(h.counters.size(), 200u);
}

} // namespace
} // namespace varnel::ui::menu::kit
