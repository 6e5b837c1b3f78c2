// The memory card's simulated calls and the pieces its screens share: the
// information poll, the folder's making, the files' read, the write, the
// opening steps, the two dialogs and grouped numbers.

#include "ui/menu/screens/card/card_calls.hpp"
#include "ui/menu/screens/card/card_dialogs.hpp"

#include "support/menu_harness.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens {
namespace card_calls_test {

using test::menu::MenuHarness;
namespace kinds = kit::kinds;

// Drives the card's simulated calls one frame at a time and checks their answers, the step words
// they advance and the records the harness traced. A card call answers 0 while it is busy and
// something else on the call that ends it, so the tests loop or compare whole runs of answers.
// CardInfo carries the port, free space, folder flags and result from call to call, while the step
// words belong to the caller, who must hand back the same ones until the end. The dialog tests set
// pad bits, make a call and read what was drawn; newFrame drops the earlier draw records. The last
// test asks a scripted store why a read failed.
constexpr std::uint16_t kLeft = 0x8000;

// Copying stops at the terminator or after 16 characters, so a longer name is cut rather than
// written on past that point.
career::CareerRecord namedRecord(const char* name) {
    career::CareerRecord record{};
    for (std::size_t i = 0; name[i] != 0 && i < 16; ++i) record.name[i] = name[i];
    return record;
}

TEST(CardCalls, AFreshPollAnswersOnItsTenthCallWithAFormattedCard) {
    CardInfo info;
    info.init(0, 0);
    // -11 is the result a fresh init leaves; the poll's last call replaces it with 0.
    EXPECT_EQ(info.result, -11);
    CardInfoRequest request;
    for (int call = 1; call <= 9; ++call) EXPECT_EQ(info.poll(request), 0) << "call " << call;
    EXPECT_EQ(info.poll(request), 1);
    EXPECT_EQ(info.type, kCardType);
    EXPECT_EQ(info.freeSpace, kCardFreeSpace);
    EXPECT_EQ(info.result, 0);
    EXPECT_EQ(info.folderFlags, 0) << "the poll leaves the folder to the folder check";
    // The phase is back at 0 with the answer, so the same request can start another poll.
    EXPECT_EQ(request.phase, 0);
}

TEST(CardCalls, TheFolderIsRefusedWhenPresentBeforeAnySync) {
    MenuHarness h;
    CardInfo info;
    info.init(0, 0);
    // Set by hand, because the poll does not fill the folder flags and the refusal depends on
    // them.
    info.folderFlags = kCardFolderFlags;
    CardInfoRequest request;
    std::array<std::uint32_t, 2> steps{};
    std::uint32_t sync = 0;
    std::int32_t answer = 0;
    int calls = 0;
    // The cap of 50 turns a call that never answers into a failed check instead of an endless
    // loop.
    while (answer == 0 && calls < 50) {
        answer = cardFormatCall(h.kit, 1, info, steps, request, sync);
        ++calls;
    }
    EXPECT_EQ(answer, -2);
    EXPECT_EQ(calls, 11) << "ten polls, then the refusal";
    EXPECT_EQ(sync, 0u);
    EXPECT_TRUE(h.gameCallsOf(0x2A9030).empty()) << "no sync was started";
    // The refusal leaves the first step word at 0, so a later call begins again from the poll.
    EXPECT_EQ(steps[0], 0u);
}

TEST(CardCalls, AFolderIsMadeAfterFourSyncsAndRefusedWithoutSpace) {
    struct Case {
        std::int32_t freeSpace;
        std::int32_t answer;
    };
    // The two cases sit on either side of the limit: 420 free is just enough, 419 is one short and
    // ends with -4.
    for (const Case c : {Case{420, 1}, Case{419, -4}}) {
        MenuHarness h;
        CardInfo info;
        info.init(0, 0);
        CardInfoRequest request;
        std::array<std::uint32_t, 2> steps{};
        std::uint32_t sync = 0;
        // The tenth call ends the poll but still answers 0, because the format call itself has
        // more steps to go.
        for (int i = 0; i < 10; ++i) ASSERT_EQ(cardFormatCall(h.kit, 1, info, steps, request, sync), 0);
        ASSERT_EQ(steps[0], 1u) << "the card's information is in";
        // The value has to be set after the poll, which writes its own free space and would
        // overwrite an earlier one.
        info.freeSpace = c.freeSpace;
        std::int32_t answer = 0;
        for (int i = 0; i < 100 && answer == 0; ++i) answer = cardFormatCall(h.kit, 1, info, steps, request, sync);
        SCOPED_TRACE(c.freeSpace);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(steps[0], 0u);
        if (c.answer == 1) {
            // The count of syncs outlasts the end of the call, though the first step word is
            // cleared. Four rounds of three sync steps give the 12 records checked below.
            EXPECT_EQ(steps[1], 4u) << "four completed syncs";
            EXPECT_EQ(h.gameCallsOf(0x2A8F40).size(), 1u) << "the folder made once";
            EXPECT_EQ(h.gameCallsOf(0x2A9030).size(), 12u) << "three sync steps a round";
        }
    }
}

TEST(CardCalls, TheFilesReadFromTheStoreOfThePort) {
    MenuHarness h;
    career::CareerRecord record = namedRecord("MARA");
    record.difficulty = 2;
    record.distance = 1234567;
    record.carState[0] = 2;
    record.carState[26] = 1;
    // The store's slot number is also the index of the file entry, so this record must turn up in
    // files[1] and nowhere else.
    h.store.slots[1] = record;
    struct Case {
        std::int32_t port;
        std::uint32_t usedSlot1;
    };
    // Port 1 has no store: three empty entries, a good read.
    for (const Case c : {Case{0, 1}, Case{1, 0}}) {
        CardInfo info;
        info.init(c.port, 0);
        std::array<std::uint32_t, 2> steps{};
        CardFiles files{};
        // A stale mark on a file the store does not have: it can only vanish if the read clears
        // the entries.
        files[2].used = 1;
        std::vector<std::int32_t> answers;
        for (int i = 0; i < 6; ++i) answers.push_back(cardReadFiles(h.kit, 1, 2, info, steps, files));
        SCOPED_TRACE(c.port);
        EXPECT_EQ(answers, (std::vector<std::int32_t>{0, 0, 0, 0, 0, 1})) << "one sync of six steps";
        EXPECT_EQ(info.size, kCardFileSize);
        EXPECT_EQ(files[0].used, 0u);
        EXPECT_EQ(files[1].used, c.usedSlot1);
        EXPECT_EQ(files[2].used, 0u) << "the entries are cleared first";
        if (c.usedSlot1 != 0) {
            // Building the string from a pointer reads up to the first zero, so this also shows
            // that the name is terminated after its four letters.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(files[1].name.data())), "MARA");
            EXPECT_EQ(files[1].difficulty, 2);
            EXPECT_EQ(files[1].distance, 1234567u);
            EXPECT_EQ(files[1].cars[0], 2);
            EXPECT_EQ(files[1].cars[26], 1);
        }
    }
}

TEST(CardCalls, ADamagedCareerFileFailsTheWholeReadWithTheEntriesCleared) {
    test::TempDir dir;
    const auto path = dir / "career.vcar";
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the store is made.
    std::ofstream(path, std::ios::binary) << "VCAR but not a career file";
    host::FileSaveStore store(path.string());
    MenuHarness h;
    // The harness keeps a bare pointer to the store. The store is declared before the harness and
    // so is destroyed after it.
    h.kitServices.saveStore = &store;
    CardInfo info;
    info.init(0, 0);
    // The check still answers 1 for a damaged file; the damage shows only as the answer of the
    // read that follows.
    EXPECT_EQ(cardLoadCheck(h.kit, 1, info), 1);
    EXPECT_EQ(info.folderFlags, kCardFolderFlags) << "a file that cannot be read counts as the folder";
    std::array<std::uint32_t, 2> steps{};
    CardFiles files{};
    std::int32_t answer = 0;
    // A failing read takes the same six calls as a good one, and only the last answer is kept.
    for (int i = 0; i < 6; ++i) answer = cardReadFiles(h.kit, 1, 2, info, steps, files);
    EXPECT_EQ(answer, -10);
    for (const CardFileEntry& entry : files) EXPECT_EQ(entry.used, 0u);
    const auto reads = h.gameCallsOf(0x2A94B8);
    // Stops the test here when there is no record, since back() on an empty list is undefined.
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.back().args[16], -10) << "the record carries the answer";
}

TEST(CardCalls, TheWriteEndsOnceAfterTheSyncAndTheReadBack) {
    MenuHarness h;
    CardInfo info;
    info.init(0, 0);
    std::array<std::uint32_t, 2> steps{};
    // The read back has its own step words, apart from those of the write, and both pairs must
    // last across the calls.
    std::array<std::uint32_t, 2> readSteps{};
    std::uint32_t sync = 0;
    std::vector<std::int32_t> answers;
    for (int i = 0; i < 12; ++i) answers.push_back(cardWriteCall(h.kit, 1, info, steps, sync, readSteps));
    // Three sync steps, one step, six read steps, the end; then it starts over.
    const std::vector<std::int32_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(info.size, kCardFileSize);
    std::uint32_t closing = 0;
    std::vector<std::int32_t> closes;
    for (int i = 0; i < 4; ++i) closes.push_back(cardCloseCall(h.kit, 1, info, closing));
    // The close ends on its third call; the 0 after it shows that a further call starts a new
    // close.
    EXPECT_EQ(closes, (std::vector<std::int32_t>{0, 0, 1, 0}));
}

TEST(CardCalls, TheMarkedRecordTakesTheAnswerLater) {
    MenuHarness h;
    CardInfo info;
    info.init(0, 0);
    const std::size_t mark = cardMarker(h.kit, 5, 0x2ABC18);
    // A later record, so the patch must find its target by the mark and not by taking the last
    // one.
    h.kit.drawText(6, 0, 0, 0, 0, 0);
    patchCardRecord(h.kit, mark, 1, info);
    patchCardRecord(h.kit, 99, 1, info); // past the trace: nothing
    const auto marked = h.gameCallsOf(0x2ABC18);
    ASSERT_EQ(marked.size(), 1u);
    // The first of the four words is the patched answer, 1; the -11 is the result init left in the
    // card's information.
    EXPECT_EQ((std::vector<std::int32_t>(marked[0].args + 16, marked[0].args + 20)),
              (std::vector<std::int32_t>{1, 0, -11, 0}));
}

TEST(CardDialogs, TheOpeningIsImmediateOrTakesFiveCalls) {
    MenuHarness h;
    CardInfo a;
    CardInfo b;
    // Results that init would not leave, so the -11 found below proves that the opening set the
    // card up anew.
    a.result = 5;
    b.result = 5;
    CardFiles files{};
    files[0].used = 1;
    std::array<std::uint32_t, 2> state{};
    // With the last argument true the opening ends in one call. It leaves the state at 0, which
    // lets the five-call opening below use the same words.
    EXPECT_EQ(cardPrepareTwo(h.kit, state, a, b, files, true), 1);
    EXPECT_EQ(state[0], 0u);
    EXPECT_EQ(b.port, 1);
    EXPECT_EQ(b.result, -11);
    EXPECT_EQ(files[0].used, 0u);
    std::vector<std::int32_t> answers;
    for (int i = 0; i < 5; ++i) answers.push_back(cardPrepareOne(h.kit, state, a, files));
    EXPECT_EQ(answers, (std::vector<std::int32_t>{0, 0, 0, 0, 1}));
    EXPECT_EQ(state, (std::array<std::uint32_t, 2>{0, 0}));
    const auto asked = h.recordsOf(kinds::queryAndRecord);
    ASSERT_EQ(asked.size(), 2u);
    // The first question comes from the opening of two cards, the second from the opening of one.
    EXPECT_EQ((std::vector<std::int32_t>(asked[0].args, asked[0].args + 3)), (std::vector<std::int32_t>{672, 2, 2}));
    EXPECT_EQ((std::vector<std::int32_t>(asked[1].args, asked[1].args + 3)), (std::vector<std::int32_t>{746, 1, 2}));
}

TEST(CardDialogs, TheListDialogWithACardErrorAnswersOnlyToCancel) {
    MenuHarness h;
    CardInfo info;
    info.result = 1;
    std::array<std::uint32_t, 2> state{};
    std::int32_t out = 0;
    // Frame 30 is well past the frame from which the list takes input, so the ignored decide is
    // due to the card's error alone.
    const ConfirmParams params{30, 0, 0, true};
    h.pads[0].decide = 0x40;
    EXPECT_EQ(confirmDialog(h.kit, state, info, params, out), 0);
    EXPECT_TRUE(h.recordsOf(kinds::drawText).empty());
    EXPECT_TRUE(h.recordsOf(kinds::decidePressed).empty());
    // Clears decide, so that the answer below can come only from cancel.
    h.pads[0] = {};
    h.pads[0].cancel = 0x10;
    EXPECT_EQ(confirmDialog(h.kit, state, info, params, out), -2);
    EXPECT_EQ(state[0], 0u);
}

TEST(CardDialogs, TheListDialogsChoicesAndItsCursor) {
    MenuHarness h;
    CardInfo info;
    info.result = 0;
    std::array<std::uint32_t, 2> state{};
    std::int32_t out = -1;
    // A vertical move after frame 15 moves the cursor and sets the prompt.
    h.pads[0].repeat = 0x4000;
    // Frame 16 is the first on which the cursor moves: from 0 the press takes it to 1, which comes
    // back through out.
    EXPECT_EQ(confirmDialog(h.kit, state, info, ConfirmParams{16, 0, 0, false}, out), 0);
    EXPECT_EQ(out, 1);
    const auto prompts = h.recordsOf(kinds::setPrompt);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].args[0], 48);
    // Before frame 16 it does not move.
    h.newFrame();
    EXPECT_EQ(confirmDialog(h.kit, state, info, ConfirmParams{15, 0, 0, false}, out), 0);
    // The 1 is left from the call before. The cursor passed in was 0, so out was not written on
    // this early frame.
    EXPECT_EQ(out, 1);
    // With choices: Right picks the second, decide answers it.
    h.newFrame();
    h.pads[0].repeat = 0x2000;
    EXPECT_EQ(confirmDialog(h.kit, state, info, ConfirmParams{0, 0, 0, true}, out), 0);
    EXPECT_EQ(state[1], 1u);
    h.pads[0] = {};
    h.pads[0].decide = 0x40;
    // Deciding on the second choice gives -2, the same answer as cancel, so the caller cannot tell
    // the two apart.
    EXPECT_EQ(confirmDialog(h.kit, state, info, ConfirmParams{0, 0, 0, true}, out), -2);
    EXPECT_EQ(state[0], 0u);
}

TEST(CardDialogs, TheListsHighlightMeasuresItsLineOnceTheWhiteIsFaded) {
    MenuHarness h;
    CardInfo info;
    info.folderFlags = 7;
    info.result = 0;
    CardFiles files{};
    drawSlotList(h.kit, info, files, 1, 40, false);
    // From the saved white to its restoring: the fade's ease and the fade,
    // then the width of the last line for the bar's ease, then the bar.
    std::vector<std::uint8_t> order;
    bool inside = false;
    for (const auto& r : h.trace.calls) {
        if (r.kind == kinds::saveWord) inside = true;
        // The kind is stored before the test for the end, so the restoring itself is the last
        // entry compared.
        if (inside) order.push_back(r.kind);
        if (r.kind == kinds::restoreWord) break;
    }
    EXPECT_EQ(order, (std::vector<std::uint8_t>{kinds::saveWord, kinds::ease, kinds::fadeWord, kinds::textWidth,
                                                kinds::ease, kinds::drawSpriteVariant, kinds::drawSprite,
                                                kinds::drawSprite, kinds::restoreWord}));
}

TEST(CardDialogs, LeftThenDecideAnswersTheLeftOption) {
    MenuHarness h;
    std::array<std::uint32_t, 2> state{};
    h.pads[0].repeat = kLeft;
    // -1 means that the question is still open. This one call both opens it and takes the move to
    // the left.
    EXPECT_EQ(yesNoSelector(h.kit, state, 0), -1);
    EXPECT_EQ(state[1], 1u);
    const auto letters = h.recordsOf(kinds::drawLettersAt);
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_EQ(letters[0].args[1], 0xB000) << "the left option highlighted";
    EXPECT_EQ(letters[1].args[1], 0xB500);
    h.newFrame();
    h.pads[0] = {};
    h.pads[0].decide = 0x40;
    // The left option answers 1. The choice was held in state[1] between the frames, and state[0]
    // goes back to 0 to close the question.
    EXPECT_EQ(yesNoSelector(h.kit, state, 0), 1);
    EXPECT_EQ(state[0], 0u);
    // A fresh question starts on the right option.
    h.newFrame();
    // The pad has not been changed since the decide above, so the new question is answered at
    // once, with 0 for the right option.
    EXPECT_EQ(yesNoSelector(h.kit, state, 0), 0);
}

TEST(CardDialogs, GroupedNumbers) {
    struct Case {
        std::int32_t n;
        std::uint32_t format;
        std::vector<std::uint32_t> values;
    };
    // A number below 1000, negative ones too, stays one value. From 1000 it splits into thousands
    // and rest, and from 1000000 into three groups: 1234567 gives 1, 234 and 567. The groups are
    // plain numbers, so 1000 gives 1 and 0, not 000.
    const std::vector<Case> cases = {
        {999, 0x334550, {999}},         {-5, 0x334550, {static_cast<std::uint32_t>(-5)}},
        {1000, 0x334558, {1, 0}},       {999999, 0x334558, {999, 999}},
        {1000000, 0x32F808, {1, 0, 0}}, {1234567, 0x32F808, {1, 234, 567}},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        const auto text = h.formatOf(formatGroupedNumber(h.kit, c.n));
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->format, c.format) << c.n;
        EXPECT_EQ(text->values, c.values) << c.n;
    }
}

TEST(CardDialogs, TheDetailsCountOwnedCarsLeavingOutTheListedOnes) {
    MenuHarness h;
    // Cars 3 and 5 are left out of the first count; the list ends where it
    // stops rising.
    h.exe.setByte(0x3344E8, 3);
    h.exe.setByte(0x3344E9, 5);
    h.exe.setByte(0x3344EA, 1);
    h.exe.setByte(0x3344EB, 9);
    CardFileEntry entry = makeCardFileEntry(namedRecord("KEI"));
    entry.difficulty = -3;
    // A 2 marks an owned car. Of cars 0, 3, 5 and 9 the first count leaves out 3 and 5 and gives
    // 2, while the second takes them all and gives 4.
    for (const int car : {0, 3, 5, 9}) entry.cars[static_cast<std::size_t>(car)] = 2;
    // A state of 1 must not count as owned; if it did, the counts would be 3 and 5.
    entry.cars[1] = 1;
    drawCardFileDetails(h.kit, entry);
    const auto texts = h.recordsOf(kinds::drawText);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(h.formatOf(static_cast<std::uint32_t>(texts[1].args[3]))->values, (std::vector<std::uint32_t>{0x3344F8}))
        << "a negative difficulty names the first";
    EXPECT_EQ(h.formatOf(static_cast<std::uint32_t>(texts[3].args[3]))->values, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(h.formatOf(static_cast<std::uint32_t>(texts[4].args[3]))->values, (std::vector<std::uint32_t>{4}));
    h.newFrame();
    drawCardFileDetails(h.kit, CardFileEntry{});
    ASSERT_EQ(h.recordsOf(kinds::drawText).size(), 1u);
    // An unused entry draws one fixed text in place of the five lines.
    EXPECT_EQ(h.recordsOf(kinds::drawText)[0].args[3], 0x32F748);
}

// The list highlights the selected line, its cursor beside it and the
// selected file's details; the last line like the others, and a selection
// past the last (or below the first) shows the first.
TEST(CardDialogs, TheListShowsTheLastFileAndASelectionOutsideAsTheFirst) {
    struct Case {
        std::int32_t selected;
        std::int32_t line;
    };
    for (const Case c : {Case{2, 2}, Case{1, 1}, Case{3, 0}, Case{-1, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.selected);
        MenuHarness h;
        *h.kit.colourWord(248) = 0x80AA0000u;
        *h.kit.colourWord(251) = 0x800000BBu;
        CardInfo info;
        info.folderFlags = 7;
        info.result = 0;
        CardFiles files{};
        // Only the last file is used, so the number of detail lines tells which file the details
        // came from.
        files[2] = makeCardFileEntry(namedRecord("LAST"));
        drawSlotList(h.kit, info, files, c.selected, 40, false);
        std::vector<std::int32_t> highlighted;
        std::vector<std::int32_t> lines;
        std::size_t details = 0;
        // Texts are sorted by their x: 40 is the column passed to the list, 360 that of the
        // details. The highlighted line is known by the distinct colour put into word 248 above.
        for (const auto& t : h.recordsOf(kinds::drawText)) {
            if (t.args[1] == 40) lines.push_back(t.args[2]);
            if (t.args[1] == 40 && static_cast<std::uint32_t>(t.args[4]) == 0x80AA0000u)
                highlighted.push_back(t.args[2]);
            if (t.args[1] == 360) ++details;
        }
        EXPECT_EQ(lines, (std::vector<std::int32_t>{90, 110, 130})) << "the three files' lines";
        EXPECT_EQ(highlighted, (std::vector<std::int32_t>{90 + 20 * c.line}));
        const auto sprites = h.recordsOf(kinds::drawSprite);
        ASSERT_FALSE(sprites.empty());
        EXPECT_EQ(sprites[0].args[1], 10);
        EXPECT_EQ(sprites[0].args[2], 90 + 20 * c.line) << "the cursor";
        EXPECT_EQ(details, c.line == 2 ? 5u : 1u) << "the used last file's five lines, an empty file's one";
    }
}

// A store whose used slots answer as given: 0 empty, 1 a record, 2 the file
// cannot be read, 3 used but its load fails.
class SlotsStore final : public career::SaveStore {
public:
    explicit SlotsStore(std::array<int, 3> slots) : slots_(slots) {}
    std::uint8_t slotState(std::uint32_t slot) override {
        if (slot > 2) return 0;
        // State 3 is reported as 1, an ordinary used slot, so its fault comes to light only when
        // the slot is loaded.
        return static_cast<std::uint8_t>(slots_[slot] == 3 ? 1 : slots_[slot]);
    }
    core::Outcome<career::CareerRecord> load(std::uint32_t slot) override {
        // The range is tested first, so a slot above 2 never indexes the array.
        if (slot > 2 || slots_[slot] != 1)
            return core::Outcome<career::CareerRecord>::failure("slot " + std::to_string(slot) + " fails");
        return namedRecord("GOOD");
    }
    core::Outcome<core::Done> store(std::uint32_t, const career::CareerRecord&) override { return core::Done{}; }
    std::uint8_t storeByte() override { return 0; }
    // The same answer for every set of slots, so it cannot be what separates the cases with a
    // fault from the one without.
    bool cannotRead() override { return true; }
    core::Outcome<core::Done> keepFolder() override { return core::Done{}; }

private:
    std::array<int, 3> slots_;
};

// The reason a card read failed is found in the first file and in the last
// as in the middle one.
TEST(CardCalls, TheFaultOfTheFirstOrTheLastFileIsFound) {
    struct Case {
        std::array<int, 3> slots;
        std::string fault;
    };
    const Case cases[] = {
        {{3, 1, 1}, "slot 0 fails"},
        {{1, 0, 3}, "slot 2 fails"},
        {{0, 3, 0}, "slot 1 fails"},
        {{0, 0, 2}, "slot 2 fails"},
        {{1, 0, 1}, ""},
    };
    // The expected text is the failure message of the slot's own load. For {1, 0, 3} the good slot
    // 0 and the empty slot 1 must be passed over to reach slot 2.
    for (const Case& c : cases) {
        SlotsStore store(c.slots);
        EXPECT_EQ(careerFileFault(&store), c.fault) << c.slots[0] << c.slots[1] << c.slots[2];
    }
    // No store at all is no fault: the answer is empty, as it is when the used slots load.
    EXPECT_EQ(careerFileFault(nullptr), "");
}

} // namespace card_calls_test
} // namespace varnel::ui::menu::screens
