// The kit's game routine calls and executable reads, the game steps several
// screens share, and the animators.

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace varnel::ui::menu::kit {
namespace {

using test::menu::MenuHarness;

TEST(KitCalls, AGameCallRecordKeepsSevenIntsAndFourFloats) {
    MenuHarness h;
    // Both lists are longer than a record holds. Word 0 takes the routine, words 1 to 7 the ints
    // and words 8 to 11 the floats, so the int count of 8 includes the routine.
    const std::array<std::int32_t, 9> ints = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::array<float, 5> floats = {0.5f, -1.0f, 2.25f, 3.0f, 4.0f};
    const CallRecord* record = h.kit.recordGameCall(0x26A000, 0x2A5F00, ints, floats);
    EXPECT_EQ(record->kind, kinds::gameCall);
    EXPECT_EQ(record->intArgCount, 8);
    EXPECT_EQ(record->floatArgCount, 4);
    EXPECT_EQ(std::vector<std::int32_t>(record->args, record->args + 8),
              (std::vector<std::int32_t>{0x2A5F00, 1, 2, 3, 4, 5, 6, 7}));
    // Floats are kept as their bits in int words, so they are cast back bit for bit and not
    // converted.
    EXPECT_EQ(std::bit_cast<float>(record->args[8]), 0.5f);
    EXPECT_EQ(std::bit_cast<float>(record->args[11]), 3.0f);
    EXPECT_EQ(record->args[12], 0) << "the fifth float is dropped";
    EXPECT_TRUE(h.services.calls.empty()) << "recorded, not carried out";

    // This form puts its words at 16 and up, outside the ints and floats, and leaves the int count
    // at 1 for the routine alone.
    const CallRecord* words = h.kit.recordGameCallWords(0x26A010, 0x2A6000, {9, 8, 7, 6});
    EXPECT_EQ(words->intArgCount, 1);
    EXPECT_EQ(words->args[0], 0x2A6000);
    EXPECT_EQ(words->args[1], 0);
    EXPECT_EQ(std::vector<std::int32_t>(words->args + 16, words->args + 20), (std::vector<std::int32_t>{9, 8, 7, 6}));
}

TEST(KitCalls, CallsAndQueriesGoToTheHostWithTheirSites) {
    MenuHarness h;
    // One answer of 0 is queued for the routine behind the query. The first query uses it up, so
    // the second gets 1.
    h.services.queued[0x274120] = {0};
    EXPECT_EQ(h.kit.queryAndRecord(0x27DC68, 780, 1, 1), 0);
    ASSERT_EQ(h.recordsOf(kinds::queryAndRecord).size(), 1u) << "recorded although the host said not ready";
    EXPECT_EQ(h.trace.calls[0].args[0], 780);
    ASSERT_EQ(h.services.calls.size(), 1u);
    EXPECT_TRUE(h.services.calls[0].query);
    EXPECT_EQ(h.services.calls[0].site, 0x27DC68u);
    EXPECT_EQ(h.services.calls[0].args, (std::vector<std::int32_t>{780, 1, 1}));
    EXPECT_EQ(h.kit.queryAndRecord(0x27DC68, 780, 1, 1), 1);

    // The standing answer 4 is the number of the menus' music, the same 4 that the start call
    // passes below. The first site belongs to the question and the second to the start, which is
    // made only if the answer differs.
    h.services.standing[0x2A1008] = 4;
    h.kit.ensureMenuMusic(0x250010, 0x250014);
    EXPECT_EQ(h.services.of(0x2A1008).size(), 1u);
    EXPECT_TRUE(h.services.of(0x2A1118).empty()) << "the menus' music already plays";
    h.services.standing[0x2A1008] = -1;
    h.kit.ensureMenuMusic(0x250010, 0x250014);
    const auto started = h.services.of(0x2A1118);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].site, 0x250014u);
    EXPECT_EQ(started[0].args, (std::vector<std::int32_t>{4, 0}));

    // Clearing the list leaves only the calls of the two music steps, so their order can be
    // compared as a whole.
    h.services.calls.clear();
    h.kit.prepareMusicPlayer();
    EXPECT_TRUE(h.kit.releaseMusicBanks());
    std::vector<std::uint32_t> routines;
    for (const auto& call : h.services.calls) routines.push_back(call.routine);
    EXPECT_EQ(routines, (std::vector<std::uint32_t>{0x2A06B8, 0x2A13A0, 0x29A508, 0x298C38, 0x29FE60}));
    EXPECT_TRUE(h.services.calls[2].query);
    EXPECT_EQ(h.services.calls[3].args, (std::vector<std::int32_t>{255}));
    EXPECT_EQ(h.services.calls[4].args, (std::vector<std::int32_t>{3}));
    // Both records come from the two picture queries at the top. The music calls reach the host
    // without leaving a record.
    EXPECT_TRUE(h.trace.calls.size() == 2u) << "the music steps record nothing";
}

// The intro voice plays on the call that makes the count equal its frame, and
// only while the state is below the limit then.
TEST(KitCalls, TheIntroVoicePlaysOnItsFrameOnly) {
    for (const std::uint32_t state : {0u, 3u}) {
        SCOPED_TRACE(state);
        MenuHarness h;
        // Word 1 holds the state that is compared with the limit 3, so state 0 plays the voice and
        // state 3 does not.
        h.work.word(1) = state;
        std::vector<std::uint32_t> playedAt;
        for (std::uint32_t call = 1; call <= 40; ++call) {
            const std::size_t before = h.services.calls.size();
            // Voice 705 is due when the count in word 22 reaches 30. A longer list of host calls
            // is the sign that it played.
            h.kit.introVoice({0x251000, 0x251008}, 705, 30, 3);
            if (h.services.calls.size() != before) playedAt.push_back(call);
        }
        // The count goes on in both cases, also while the state holds the voice back. A voice
        // missed on frame 30 is therefore skipped and not put off.
        EXPECT_EQ(h.work.word(22), 40u);
        EXPECT_EQ(playedAt, state < 3 ? std::vector<std::uint32_t>{30} : std::vector<std::uint32_t>{});
        if (state < 3) {
            ASSERT_EQ(h.services.calls.size(), 2u);
            EXPECT_EQ(h.services.calls[0].routine, 0x2A0898u);
            EXPECT_EQ(h.services.calls[1].site, 0x251008u);
            EXPECT_EQ(h.services.calls[1].args, (std::vector<std::int32_t>{705, 0xFFFF, 3}));
        }
    }
}

// After the car choice the runner types the message its word names and
// starts its states again.
TEST(KitCalls, AfterTheCarChoiceTheMessageOfItsWordStarts) {
    MenuHarness h;
    // Word 66 names the message, 23 here. It must show up both in the recorded call and in word
    // 488.
    h.work.word(66) = 23;
    // These words start with values other than 0, so the resets can be seen. Word 13 is not
    // cleared but takes the 4 from word 11.
    h.work.word(2) = 11;
    h.work.word(7) = 5;
    h.work.word(11) = 4;
    h.work.word(13) = 9;
    const std::size_t before = h.trace.calls.size();
    h.kit.afterCarChoice(0x252000, 2);
    ASSERT_EQ(h.trace.calls.size(), before + 1);
    EXPECT_EQ(h.trace.calls.back().site, 0x252000u);
    EXPECT_EQ(h.trace.calls.back().args[0], 23);
    EXPECT_EQ(h.work.word(488), 23u);
    EXPECT_EQ(h.work.word(2), 0u);
    EXPECT_EQ(h.work.word(7), 0u);
    EXPECT_EQ(h.work.word(13), 4u);
}

// The type count reads the career's image: the byte at 0x1E2D17E (image 30,
// the record's byte 27) and the eight signed bytes from 0x1E2D1DA (image
// 122..129, the record's bytes 111..118).
TEST(KitCalls, CareerTypeCountReadsTheCareersImage) {
    struct Case {
        std::int8_t progress;
        int markedCar; // a car byte among the eight, -1 for none
        std::uint8_t value;
        std::int32_t count;
    };
    // Progress 0 or 1 counts as 1, while 2 and -1 count as 2. A positive car byte gives 3 whatever
    // the progress: it does not add to it, as progress 2 with a marked car still gives 3.
    const Case cases[] = {
        {0, -1, 0, 1}, {1, -1, 0, 1},   {2, -1, 0, 2},   {-1, -1, 0, 2},
        {0, 5, 1, 3},  {2, 0, 0x7F, 3}, {1, 7, 0x80, 1}, // a negative byte counts for nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.progress) + " " + std::to_string(c.markedCar));
        MenuHarness h;
        h.career.progress = c.progress;
        // Entries 18 to 25 of the car states are the eight bytes of the image. Cars 0 and 7 test
        // both ends of that range.
        if (c.markedCar >= 0) h.career.carState[18 + static_cast<std::size_t>(c.markedCar)] = c.value;
        // The raw byte comes back unsigned, so progress -1 reads as 255 here. This check also
        // shows that the address really meets the progress field before the count is tested.
        ASSERT_EQ(h.kit.careerByte(0x1E2D17E), static_cast<std::uint8_t>(c.progress));
        EXPECT_EQ(h.kit.careerTypeCount(), c.count);
    }
}

TEST(KitCalls, ExecutableReadsGoThroughTheReaderOrGiveZero) {
    MenuHarness h;
    // The word is stored low byte first as 10 20 40 80, so the byte at offset 1 is 0x20 and the
    // half at offset 2 is 0x8040. The high bit of the half is not spread into the upper bits.
    h.exe.setWord(0x330000, 0x80402010);
    h.exe.setFloat(0x330010, 1.5f);
    EXPECT_EQ(h.kit.exeByte(0x330001), 0x20u);
    EXPECT_EQ(h.kit.exeHalf(0x330002), 0x8040u);
    EXPECT_EQ(h.kit.exeWord(0x330000), 0x80402010u);
    EXPECT_EQ(h.kit.exeFloat(0x330010), 1.5f);
    EXPECT_EQ(h.exe.misses, 0u);
    // The same two addresses gave other values a moment ago, so the zeros come from the missing
    // reader and not from the data.
    h.withoutExecutable();
    EXPECT_EQ(h.kit.exeWord(0x330000), 0u);
    EXPECT_EQ(h.kit.exeFloat(0x330010), 0.0f);
}

TEST(KitCalls, TheModesTitlePicture) {
    struct Case {
        std::uint32_t mode;
        std::uint32_t value; // the half at 0x1E2D14A
        std::uint32_t expected;
    };
    // The half matters in some modes: mode 6 gives 22 with 0 and 23 with 1. Mode 8 has no title
    // picture and gives 0.
    const Case cases[] = {{0, 3, 13}, {1, 3, 16}, {2, 0, 17}, {3, 0, 20}, {4, 0, 19},
                          {5, 0, 21}, {6, 0, 22}, {6, 1, 23}, {7, 0, 18}, {8, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MenuHarness h;
        h.career.difficulty = 2;
        h.work.word(106) = c.mode;
        h.kit.writeHalfAt(0x1E2D14A, c.value);
        EXPECT_EQ(h.kit.modeTitleIndex(), c.expected);
    }
    EXPECT_EQ(modeTitleIndexOf(0, 2, 4), 14u);
    // The third argument stands for the half: with 0 there mode 6 gives 22, and the 9 before it
    // changes nothing.
    EXPECT_EQ(modeTitleIndexOf(6, 9, 0), 22u);
}

// The course data loader: a poll of the executable's request word until the
// host answers 1, then one flag a frame, then the title picture's query;
// seven frames at the least, and the done flag before the end.
TEST(KitCalls, TheCourseDataLoaderAdvancesOneStepAFrame) {
    MenuHarness h;
    // The loader's last argument picks a row of 56 bytes and the one before it an entry of 8
    // bytes. Row 2, entry 3 is at offset 136, so only the right sum finds 0x4455.
    h.exe.setWord(0x30C068 + 56 * 2 + 8 * 3, 0x4455);
    // Two refusals here and one in the next line add three frames to the shortest run of seven, so
    // the loader ends on its tenth call.
    h.services.queued[0x2937C0] = {0, 0, 1};
    h.services.queued[0x274120] = {0, 1};
    h.work.word(106) = 6;
    std::int32_t done = 0;
    CourseLoad load{0, 0, 0, &done};
    std::vector<std::int32_t> steps;
    int frames = 0;
    while (!h.kit.courseLoadStep(load, 6, 3, 2)) {
        steps.push_back(load.step);
        // The limit ends the loop if the loader never finishes, so the test fails instead of
        // hanging.
        if (++frames == 20) break;
    }
    // The steps are noted after each call that is not the last. Step 0 appears twice for the two
    // refused polls, and step 5 twice because the picture was not ready at once.
    EXPECT_EQ(steps, (std::vector<std::int32_t>{0, 0, 1, 2, 3, 4, 5, 5, 6}));
    // The last call puts the step back to 0, so the same load can start again from its beginning.
    EXPECT_EQ(load.step, 0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(h.work.word(34), 1u);
    EXPECT_EQ(h.work.word(43), 1u);
    EXPECT_EQ(h.work.word(44), 1u);
    const auto polls = h.services.of(0x2937C0);
    ASSERT_EQ(polls.size(), 3u);
    EXPECT_EQ(polls[0].args, (std::vector<std::int32_t>{0, 0x4455, 0}));
    EXPECT_EQ(load.request, -1) << "answered";
    EXPECT_EQ(load.counter, 0);
    const auto pictures = h.recordsOf(kinds::queryAndRecord);
    ASSERT_EQ(pictures.size(), 2u);
    // The picture number is 775 plus the title index 23, which makes 798. The refused query is
    // recorded too, hence two records.
    EXPECT_EQ(pictures[0].args[0], 23 + 775) << "type 6 with b set";
    EXPECT_EQ(pictures[0].site, 0x27DC68u);
}

TEST(KitCalls, APollNotesItsRequestAndCountsItsFrames) {
    MenuHarness h;
    h.services.queued[0x2937C0] = {0, 0, 1};
    std::int32_t counter = 0, request = 0;
    // True means still waiting. The first poll finds the counter at 0, notes its request and
    // counts one frame.
    EXPECT_TRUE(h.kit.pollGameCall(counter, request, 12));
    EXPECT_EQ(request, 12);
    EXPECT_EQ(counter, 1);
    EXPECT_TRUE(h.kit.pollGameCall(counter, request, 13));
    EXPECT_EQ(request, 12) << "set only when the counter is 0";
    // The answer 1 ends the wait. The counter returns to 0 and the request to -1, so the next poll
    // can note a new request.
    EXPECT_FALSE(h.kit.pollGameCall(counter, request, 14));
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(request, -1);
}

TEST(KitCallsDeathTest, TheCourseDataLoaderStopsOnAStepItDoesNotHave) {
    MenuHarness h;
    // Step 7 is one past the last step the loader reaches. A death test runs the call in a child
    // process, so the stop does not end the other tests.
    CourseLoad load{7, 0, 0, nullptr};
    EXPECT_DEATH(h.kit.courseLoadStep(load, 0, 0, 0), "the course data loader has no step 7");
}

TEST(KitCalls, TheRaceChoiceCarriesTheRunnersWordsAndTheCareersCar) {
    MenuHarness h;
    h.career.lastCar = 0xFFF2; // -14 as the game's signed half
    h.career.countdown = -2;
    // The first six numbers follow a leading 5. The career's car and countdown come next, widened
    // with their signs, so 0xFFF2 becomes -14. The last two numbers follow them, and the final
    // word stays 0.
    const MenuResult result = buildRaceChoice(h.kit, {10, 11, 12, 13, 14, 15, 6, 17});
    EXPECT_EQ(result.kind, 1);
    EXPECT_EQ(std::vector<std::uint32_t>(result.words.begin(), result.words.end()),
              (std::vector<std::uint32_t>{5, 10, 11, 12, 13, 14, 15, static_cast<std::uint32_t>(-14),
                                          static_cast<std::uint32_t>(-2), 6, 17, 0}));
}

// ---- animators ----------------------------------------------------------------------------

std::vector<std::int32_t> runFor(Kit& kit, Animator& a, int frames) {
    // The list holds the value after each advance, so the value before the first one is not in it.
    std::vector<std::int32_t> values;
    for (int i = 0; i < frames; ++i) {
        a.advance();
        values.push_back(a.value);
    }
    (void)kit;
    return values;
}

TEST(Animators, SetUpOnceWithinItsRange) {
    MenuHarness h;
    Animator a;
    // The arguments after the animator are origin, low end, high end and step. Origin 11 lies
    // outside 0 to 10, so the call is refused and the animator stays as it was.
    EXPECT_EQ(h.kit.animatorSetup(0x2B0000, 3, a, 11, 0, 10, 1), -1) << "origin outside the range";
    EXPECT_EQ(a, Animator{});
    EXPECT_EQ(h.kit.animatorState(0x2B0004, 3, a), -1) << "never set up";
    EXPECT_EQ(h.kit.animatorRelease(0x2B0008, 3, a), -1);
    EXPECT_EQ(h.kit.animatorRestart(0x2B000C, 3, a), -1);
    EXPECT_EQ(h.kit.animatorSetup(0x2B0000, 3, a, 0, 0, 10, 4), 0);
    const Animator armed = a;
    EXPECT_EQ(h.kit.animatorSetup(0x2B0000, 3, a, 5, 0, 20, 2), -1) << "set up already";
    EXPECT_EQ(a, armed);
    EXPECT_EQ(h.kit.animatorState(0x2B0004, 3, a), 0);

    // All three setups are recorded, also the two that were refused, so the record does not show
    // whether a call succeeded. The second is the one that worked.
    const auto setups = h.gameCallsOf(0x2B6678);
    ASSERT_EQ(setups.size(), 3u);
    EXPECT_EQ(setups[1].intArgCount, 6);
    EXPECT_EQ(std::vector<std::int32_t>(setups[1].args, setups[1].args + 6),
              (std::vector<std::int32_t>{0x2B6678, 3, 0, 0, 10, 4}));
    EXPECT_EQ(h.gameCallsOf(0x2B69E8)[0].intArgCount, 2);
    EXPECT_EQ(h.gameCallsOf(0x2B69E8)[0].args[1], 3);
}

// Origin 0, step 4, range 0..10: forward it runs 4, 8, 12 and finishes;
// reversed from rest it runs from 10 by -4 to 6, 2, -2 and comes back to its
// own direction without finishing.
TEST(Animators, ForwardFinishesAndReversedComesBack) {
    MenuHarness h;
    Animator forward;
    h.kit.animatorSetup(0x2B0000, 1, forward, 0, 0, 10, 4);
    // The copy is taken while the animator is armed but at rest, so both directions start from the
    // same state.
    Animator reversed = forward;
    EXPECT_EQ(h.kit.animatorRestart(0x2B0010, 1, forward), 0);
    EXPECT_EQ(h.kit.animatorState(0x2B0014, 1, forward), 1);
    // The run ends once the value has passed the high end, and the value is not cut back: it stays
    // at 12 although the range ends at 10.
    EXPECT_EQ(runFor(h.kit, forward, 3), (std::vector<std::int32_t>{4, 8, 12}));
    EXPECT_EQ(h.kit.animatorState(0x2B0014, 1, forward), 2);
    EXPECT_EQ(runFor(h.kit, forward, 1), (std::vector<std::int32_t>{12})) << "a finished run stays";
    EXPECT_EQ(h.kit.animatorValue(0x2B0018, 1, forward), 12);

    // Reversing at rest moves origin and value to the far end, 10, and turns the step around.
    EXPECT_EQ(h.kit.animatorReverse(0x2B001C, 1, reversed), 0);
    EXPECT_EQ(reversed.origin, 10);
    EXPECT_EQ(reversed.step, -4);
    EXPECT_EQ(reversed.value, 10);
    EXPECT_EQ(runFor(h.kit, reversed, 3), (std::vector<std::int32_t>{6, 2, -2}));
    // Only the armed bit is left: the running and reversed bits are gone, and origin and step are
    // back at 0 and 4 for the next forward run.
    EXPECT_EQ(reversed.flags, Animator::kArmed);
    EXPECT_EQ(reversed.origin, 0);
    EXPECT_EQ(reversed.step, 4);
    EXPECT_EQ(h.kit.animatorState(0x2B0014, 1, reversed), 0);

    // Forward after a reversal mirrors the run back first.
    Animator again = reversed;
    h.kit.animatorReverse(0x2B001C, 1, again);
    // One step takes the value from 10 to 6 and leaves the animator running, which is why the
    // forward call below keeps it.
    runFor(h.kit, again, 1);
    EXPECT_EQ(h.kit.animatorForward(0x2B0020, 1, again), 0);
    EXPECT_EQ(again.step, 4);
    EXPECT_EQ(again.origin, 0);
    EXPECT_EQ(again.value, 6) << "a running animator keeps its value";
}

TEST(Animators, StopReleaseAndTheTickOfTheHintStripsSlide) {
    MenuHarness h;
    Animator a;
    h.kit.animatorSetup(0x2B0000, 2, a, 0, 0, 10, 4);
    h.kit.animatorReverse(0x2B001C, 2, a);
    // Stopping turns origin and step back to their own direction but leaves the reversed bit set.
    // The setup below still works, since it is the armed bit that blocks a second one.
    h.kit.animatorStop(0x2B0024, 2, a);
    EXPECT_EQ(a.flags, Animator::kReversed) << "a stopped reversed animator is no longer armed";
    EXPECT_EQ(a.step, 4);
    EXPECT_EQ(a.origin, 0);
    EXPECT_EQ(h.kit.animatorState(0x2B0014, 2, a), -1);
    EXPECT_EQ(h.kit.animatorSetup(0x2B0000, 2, a, 2, 0, 10, 1), 0) << "and may be set up again";

    EXPECT_EQ(h.kit.animatorRelease(0x2B0008, 2, a), 0);
    EXPECT_EQ(a.flags, 0u);
    h.kit.animatorSetup(0x2B0000, 2, a, 2, 0, 10, 1);
    // Clearing takes no animator number, so its record holds the routine alone.
    EXPECT_EQ(h.kit.animatorClear(0x2B0028, a), 0);
    EXPECT_EQ(h.gameCallsOf(0x2C2FF8)[0].intArgCount, 1);

    // The tick moves the screen's animator and the hint strip's slide, which
    // a new image keeps armed but at rest.
    h.kit.animatorSetup(0x2B0000, 2, a, 0, 0, 10, 1);
    h.kit.animatorRestart(0x2B0010, 2, a);
    // One tick advances two animators. The slide lies in the work words from 482 on, and its value
    // stays 0 because it is armed but not running.
    h.kit.animatorTick(0x2B002C, a);
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(Animator::at(&h.work.word(482)), (Animator{1, 0, -8, 1, -8, 8}));
    // Setting the running bit by hand lets the next tick move the slide too: its value in word 483
    // goes from 0 to 1 while the screen's animator goes from 1 to 2.
    h.work.word(482) = Animator::kArmed | Animator::kRunning;
    h.kit.animatorTick(0x2B002C, a);
    EXPECT_EQ(a.value, 2);
    EXPECT_EQ(static_cast<std::int32_t>(h.work.word(483)), 1);
    // Each tick leaves one record, although it handles two animators.
    EXPECT_EQ(h.gameCallsOf(0x2B6AC0).size(), 2u);
    EXPECT_EQ(h.gameCallsOf(0x2B6AC0)[0].intArgCount, 1);
}

} // namespace
} // namespace varnel::ui::menu::kit
