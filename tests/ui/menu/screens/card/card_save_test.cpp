// The memory card screen's save flow on a career file of the test's own:
// the folder question and its making, the file list, the overwrite and
// leave questions, the write through the store, the waiting page, the way
// back and the pool the new entry shares.

#include "ui/menu/screens/card/card_save.hpp"
#include "ui/menu/screens/entry/new_entry_names.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "support/menu_harness.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens {
namespace card_save_test {

using test::menu::MenuHarness;

constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kLeft = 0x8000;
constexpr int kRow = static_cast<int>(kMemoryCardRow);

struct Input {
    std::uint16_t decide = 0;
    std::uint16_t cancel = 0;
    std::uint16_t repeat = 0;
};
constexpr Input kDecide{0x40, 0, 0};
constexpr Input kCancel{0, 0x10, 0};
constexpr Input kLeftPress{0, 0, kLeft};
constexpr Input kDownPress{0, 0, kDown};

career::CareerRecord namedRecord(const char* name) {
    career::CareerRecord record{};
    for (std::size_t i = 0; name[i] != 0; ++i) record.name[i] = name[i];
    record.distance = 5000;
    return record;
}

struct SaveScreen {
    MenuHarness h;
    test::TempDir dir;
    std::unique_ptr<host::FileSaveStore> file;
    MenuResult last;
    std::vector<std::uint32_t> visited;
    bool fromEntry = false;              // the new entry's save question runs the flow
    std::vector<std::int32_t> backdrops; // pictures of the backdrop's quads drawn
    // What each state's frames drew and set, by the state the frame began in.
    std::map<std::uint32_t, std::set<std::string>> pages;

    explicit SaveScreen(bool withStore = true) {
        file = std::make_unique<host::FileSaveStore>((dir / "career.vcar").string());
        h.kitServices.saveStore = withStore ? file.get() : nullptr;
        h.career = namedRecord("NEWCAR");
        h.work.word(69) = 69;
        h.kit.setScreen(0, 25, 3, 1);
    }
    CardSave save() const { return cardSaveFromPool(h.work, kRow); }
    void frame(Input in = {}) {
        const std::uint32_t from = save().state;
        h.newFrame();
        h.pads[0].decide = in.decide;
        h.pads[0].cancel = in.cancel;
        h.pads[0].repeat = in.repeat;
        last = fromEntry ? newEntryNames(h.kit, findScreenRowByName("new_entry_names"))
                         : memoryCard(h.kit, kMemoryCardRow);
        h.pads[0] = {};
        notePage(from);
        for (const auto& q : h.recordsOf(kit::kinds::drawQuad))
            if (static_cast<std::uint32_t>(q.args[1]) == 0x60010101u && q.args[18] == 640 && q.args[19] == 448)
                backdrops.push_back(q.args[0]);
        const std::uint32_t state = save().state;
        if (visited.empty() || visited.back() != state) visited.push_back(state);
    }
    // The frame's prompts, hint strips, message, texts at y 109 (by format),
    // the title and its rules, the growing rule, the file list, its details
    // and the backdrop.
    void notePage(std::uint32_t state) {
        std::set<std::string>& page = pages[state];
        const auto hex = [](std::uint32_t v) {
            char text[16];
            std::snprintf(text, sizeof text, "%X", v);
            return std::string(text);
        };
        for (const auto& r : h.recordsOf(kit::kinds::setPrompt)) page.insert("prompt " + std::to_string(r.args[0]));
        for (const auto& r : h.recordsOf(kit::kinds::selectHintStrip)) page.insert("hint " + std::to_string(r.args[0]));
        if (!h.recordsOf(kit::kinds::startMessage).empty()) page.insert("message");
        for (const auto& r : h.recordsOf(kit::kinds::drawText)) {
            const auto text = static_cast<std::uint32_t>(r.args[3]);
            if (text == 0x32FB50u && r.args[1] == 14 && r.args[2] == 39) page.insert("title");
            if (r.args[1] == 40 && r.args[2] == 90) page.insert("list");
            if (r.args[2] == 109 || r.args[2] == 89) {
                if (const auto format = h.formatOf(text))
                    page.insert((r.args[2] == 89 ? "text@89 " : "text ") + hex(format->format));
            }
            if (r.args[0] == 8 && r.args[1] == 200 && r.args[2] == 69) page.insert("spinner@69");
        }
        for (const auto& r : h.recordsOf(kit::kinds::drawLine)) {
            if (r.args[1] == 128 && r.args[3] == 128) page.insert("growing rule");
            if (r.args[0] == 8 && r.args[1] == 55 && r.args[2] == 210 && r.args[3] == 56) page.insert("rule 8-210");
            if (r.args[0] == 210 && r.args[1] == 55 && r.args[2] == 310 && r.args[3] == 56) page.insert("rule 210-310");
        }
        if (!h.commandsOf(0x600).empty()) page.insert("details");
        for (const auto& q : h.recordsOf(kit::kinds::drawQuad))
            if (static_cast<std::uint32_t>(q.args[1]) == 0x60010101u) page.insert("backdrop");
    }
    bool until(std::uint32_t state) {
        for (int i = 0; i < 400; ++i) {
            if (save().state == state) return true;
            frame();
        }
        return false;
    }
    bool saw(std::uint32_t state) const { return std::find(visited.begin(), visited.end(), state) != visited.end(); }
    career::CareerSlots slots() const { return file->readState().slots; }
    void writeSlots(const career::CareerSlots& slots) const {
        std::ofstream(dir / "career.vcar", std::ios::binary)
            << std::string(reinterpret_cast<const char*>(career::writeCareerFile(slots).data()),
                           career::writeCareerFile(slots).size());
    }
};

// Wait for the state, a few idle frames, then one press.
struct Step {
    std::uint32_t state;
    int idle;
    Input input;
};

TEST(CardSave, TheSaveFlowOnACareerFile) {
    career::CareerSlots oldCard{};
    oldCard.slots[0] = {namedRecord("OLDCAR"), true};
    struct Case {
        const char* what;
        bool withFile;
        bool withStore;
        std::vector<Step> steps;
        std::vector<std::uint32_t> seen;
        std::vector<std::uint32_t> notSeen;
        std::int32_t code;                    // the flow's end, 0 when it goes on
        std::optional<std::uint32_t> savedIn; // the slot NEWCAR is in afterwards
        bool oldKept;                         // OLDCAR still in slot 0
    };
    const std::vector<Case> cases = {
        {"a present file skips the folder question; an empty file is written without a question",
         true,
         true,
         {{5, 16, kDownPress}, {5, 0, kDecide}, {19, 0, kDecide}},
         {3, 4, 5, 7, 8, 19},
         {9, 10, 6},
         1,
         1,
         true},
        {"a used file asks before overwriting",
         true,
         true,
         {{5, 0, kDecide}, {6, 0, kLeftPress}, {6, 0, kDecide}, {19, 0, kDecide}},
         {5, 6, 7, 19},
         {9},
         1,
         0,
         false},
        {"overwrite then no goes through the leave question, and its no back to the folder check",
         true,
         true,
         {{5, 0, kDecide}, {6, 0, kDecide}, {17, 0, kDecide}, {3, 0, {}}},
         {6, 17, 3},
         {7},
         0,
         std::nullopt,
         true},
        {"no file: the folder question, the folder made, then the write",
         false,
         true,
         {{9, 0, kLeftPress}, {9, 0, kDecide}, {5, 0, kDecide}, {19, 0, kDecide}},
         {9, 10, 3, 4, 5, 7, 19},
         {6, 16},
         1,
         0,
         false},
        {"declining the folder shows the waiting page; decide there asks to leave",
         false,
         true,
         {{9, 0, kDecide}, {16, 0, kDecide}, {17, 0, kLeftPress}, {17, 0, kDecide}},
         {9, 16, 17, 18},
         {10},
         2,
         std::nullopt,
         false},
        {"leaving from the list",
         true,
         true,
         {{5, 0, kCancel}, {17, 0, kLeftPress}, {17, 0, kDecide}},
         {5, 17, 18},
         {7},
         2,
         std::nullopt,
         true},
        {"without a store the write still ends in state 8",
         false,
         false,
         {{9, 0, kLeftPress}, {9, 0, kDecide}, {5, 0, kDecide}, {19, 0, kDecide}},
         {10, 5, 7, 8, 19},
         {6},
         1,
         std::nullopt,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveScreen s(c.withStore);
        if (c.withFile) s.writeSlots(oldCard);
        std::int32_t code = 0;
        for (const Step& step : c.steps) {
            ASSERT_TRUE(s.until(step.state)) << "waiting for state " << step.state;
            for (int i = 0; i < step.idle; ++i) s.frame();
            s.frame(step.input);
            ASSERT_NE(s.last.kind, 3) << "not ported in state " << s.last.word(3);
        }
        // The end's frame: the flow answers and the screen changes.
        for (int i = 0; i < 3 && s.h.work.word(4) == 25; ++i) s.frame();
        if (s.h.work.word(4) != 25) code = s.saw(18) ? 2 : 1;
        std::string path;
        for (const std::uint32_t state : s.visited) path += std::to_string(state) + " ";
        SCOPED_TRACE(path);
        for (const std::uint32_t state : c.seen) EXPECT_TRUE(s.saw(state)) << "state " << state;
        for (const std::uint32_t state : c.notSeen) EXPECT_FALSE(s.saw(state)) << "state " << state;
        EXPECT_EQ(code, c.code);
        if (c.code != 0) {
            EXPECT_EQ(s.h.work.word(4), 21u) << "back to the carousel";
            EXPECT_EQ(s.h.work.word(3), 4u);
            EXPECT_EQ(s.h.work.word(11), 4u);
            EXPECT_EQ(s.save().state, 0u) << "the next visit starts again";
        }
        if (!c.withStore) {
            EXPECT_FALSE(std::filesystem::exists(s.dir / "career.vcar"));
            continue;
        }
        const career::CareerSlots after = s.slots();
        for (std::uint32_t k = 0; k < 3; ++k) {
            const bool newHere = c.savedIn && *c.savedIn == k;
            EXPECT_EQ(after.slots[k].used && after.slots[k].record.name == s.h.career.name, newHere) << "slot " << k;
        }
        EXPECT_EQ(after.slots[0].used && after.slots[0].record.name == namedRecord("OLDCAR").name, c.oldKept);
    }
}

// Each page of the save flow sets its prompt and hint strip and draws its
// pieces on every frame of it: the opening's message, prompt 62 and strip 0
// (states 0 to 4, with prompt 33 and strip 2 once the files are read); the
// list with its details (5); the questions' texts at y 109 with the growing
// rule, strip 7 and the timed prompt (6: 0x32FB30 and prompt 35, 17:
// 0x32F848 and prompt 21); the folder question (9: 0x32FA88 at y 89, 0x32FAB8
// and the timed prompt 28); prompt 38 while writing (7: 0x32F8B0 at y 109
// with the spinner) or making the folder (10: the spinner at (200, 69),
// 0x32FA30 at y 89 and 0x32FA50, strip 0); prompt 31 and strip 11 on the
// waiting page (16: 0x32FB08); prompt 39 and strip 11 when done (8, and 19
// with 0x32FB40); and the title 0x32FB50 at (14, 39) with its two rules once
// the card has a folder.
TEST(CardSave, EachPageSetsItsPromptAndDrawsItsPieces) {
    career::CareerSlots oldCard{};
    oldCard.slots[0] = {namedRecord("OLDCAR"), true};
    std::map<std::uint32_t, std::set<std::string>> pages;
    const auto run = [&](bool withFile, const std::vector<Step>& steps) {
        SaveScreen s;
        if (withFile) s.writeSlots(oldCard);
        for (const Step& step : steps) {
            ASSERT_TRUE(s.until(step.state)) << "waiting for state " << step.state;
            for (int i = 0; i < step.idle; ++i) s.frame();
            s.frame(step.input);
        }
        for (int i = 0; i < 3; ++i) s.frame();
        for (const auto& [state, page] : s.pages) pages[state].insert(page.begin(), page.end());
    };
    run(true, {{5, 0, kDecide}, {6, 2, kLeftPress}, {6, 0, kDecide}, {19, 2, kDecide}});
    run(true, {{5, 0, kDecide}, {6, 0, kDecide}, {17, 2, kDecide}, {3, 0, {}}});
    run(false, {{9, 2, kLeftPress}, {9, 0, kDecide}, {5, 0, kDecide}, {19, 0, kDecide}});
    run(false, {{9, 0, kDecide}, {16, 2, kDecide}, {17, 0, kLeftPress}, {17, 0, kDecide}});
    const std::set<std::string> framed{"title", "rule 8-210", "rule 210-310"};
    struct Page {
        std::uint32_t state;
        std::set<std::string> shows;
        bool framed; // the title and its rules
    };
    const Page expected[] = {
        {0, {"message", "prompt 62", "hint 0"}, false},
        {2, {"prompt 62", "hint 0"}, false},
        {3, {"prompt 62"}, true},
        {4, {"prompt 62", "prompt 33", "hint 2"}, true},
        {5, {"list", "details"}, true},
        {6, {"backdrop", "hint 7", "text 32FB30", "growing rule", "prompt 35"}, true},
        {7, {"backdrop", "prompt 38", "text 32F8B0", "growing rule", "hint 0"}, true},
        {8, {"backdrop", "prompt 39", "hint 11"}, true},
        {9, {"hint 7", "text@89 32FA88", "text 32FAB8", "growing rule", "prompt 28"}, false},
        {10, {"prompt 38", "spinner@69", "text@89 32FA30", "text 32FA50", "growing rule", "hint 0"}, false},
        {16, {"backdrop", "prompt 31", "hint 11", "text 32FB08", "growing rule"}, false},
        {17, {"hint 7", "text 32F848", "growing rule", "prompt 21"}, true},
        {19, {"prompt 39", "hint 11", "text 32FB40", "growing rule"}, true},
    };
    for (const Page& p : expected) {
        SCOPED_TRACE(testing::Message() << "state " << p.state);
        ASSERT_EQ(pages.count(p.state), 1u);
        const std::set<std::string>& seen = pages[p.state];
        std::string all;
        for (const std::string& piece : seen) all += piece + "; ";
        for (const std::string& piece : p.shows) EXPECT_EQ(seen.count(piece), 1u) << piece << " among " << all;
        if (p.framed) {
            for (const std::string& piece : framed) EXPECT_EQ(seen.count(piece), 1u) << piece << " among " << all;
        }
    }
}

// The leave and done pages turn a presence check that is off (checkMode 0)
// into its idle mode 3 before the frame's check could run; the other modes
// stay.
TEST(CardSave, TheLeaveAndDonePagesTurnAnOffCheckIdle) {
    struct Case {
        std::uint32_t state, checkMode, after;
    };
    const Case cases[] = {{18, 0, 3}, {18, 1, 1}, {18, 4, 4}, {19, 0, 3}, {19, 2, 2}, {19, 4, 4}};
    for (const Case& c : cases) {
        MenuHarness h;
        CardSave save;
        save.state = c.state;
        save.checkMode = c.checkMode;
        bool notPorted = false;
        std::int32_t result = 0;
        bool backdrop = false;
        EXPECT_TRUE(cardSaveStep(h.kit, save, notPorted, result, backdrop));
        EXPECT_EQ(save.checkMode, c.after) << c.state << " " << c.checkMode;
    }
}

// Cancel on the file list asks to leave with the presence check idle
// (checkMode 3): no poll of the card starts on the question's first frame.
TEST(CardSave, CancelOnTheListAsksToLeaveWithTheCheckIdle) {
    SaveScreen s;
    s.writeSlots(career::CareerSlots{});
    ASSERT_TRUE(s.until(5));
    CardSave save = s.save();
    save.checkMode = 0;
    cardSaveToPool(s.h.work, kRow, save);
    s.frame(kCancel);
    EXPECT_EQ(s.save().state, 17u);
    EXPECT_EQ(s.save().checkMode, 3u);
}

TEST(CardSave, TheWaitingPageRestartsTheCheckWhenACardComesBack) {
    struct Case {
        std::uint32_t removedSeen;
        std::uint32_t state;
    };
    // A request one poll from its answer: a formatted card, result 0.
    for (const Case c : {Case{1, 3}, Case{0, 16}}) {
        MenuHarness h;
        CardSave save;
        save.state = 16;
        save.removedSeen = c.removedSeen;
        save.infoRequest = {2, 3, 0, kCardType, kCardFreeSpace, 1};
        bool notPorted = false;
        cardCheckState(h.kit, save, notPorted);
        EXPECT_FALSE(notPorted);
        EXPECT_EQ(save.state, c.state) << c.removedSeen;
        EXPECT_EQ(save.checkMode, c.state == 3 ? 0u : 2u);
    }
}

// The presence check on the poll's completing call: the request one call
// from its answer with the card's result.
TEST(CardSave, ThePresenceCheckByTheCardsAnswer) {
    struct Case {
        std::uint32_t checkMode;
        std::int32_t result;
        bool notPorted;
        std::uint32_t presenceStep;
        std::uint32_t cardOk;
        std::uint32_t state;
        std::uint32_t checkModeAfter;
    };
    const Case cases[] = {
        {4, -2, false, 0, 1, 5, 0}, // after a question: on again, whatever the card says
        {0, 0, false, 0, 1, 5, 0},
        {0, -1, false, 0, 1, 3, 0}, // a new card: its folder is checked again
        {0, -2, true, 1, 0, 5, 1},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        CardSave save;
        save.state = 5;
        save.checkMode = c.checkMode;
        save.presenceStep = 1;
        save.infoRequest = {2, 3, c.result, kCardType, kCardFreeSpace, 1};
        bool notPorted = false;
        cardPresenceCheck(h.kit, save, notPorted);
        SCOPED_TRACE(testing::Message() << c.checkMode << " " << c.result);
        EXPECT_EQ(notPorted, c.notPorted);
        EXPECT_EQ(save.presenceStep, c.presenceStep);
        EXPECT_EQ(save.cardOk, c.cardOk);
        EXPECT_EQ(save.state, c.state);
        EXPECT_EQ(save.checkMode, c.checkModeAfter);
    }
}

TEST(CardSave, TheWayBackFollowsWord28) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::uint32_t word28;
    };
    const std::vector<Case> cases = {
        {"saved: back to the status report, word 28 cleared", {{5, 0, kDecide}, {19, 0, kDecide}}, 0},
        {"left: back to the status report, word 28 kept", {{5, 0, kCancel}, {17, 0, kLeftPress}, {17, 0, kDecide}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveScreen s;
        s.writeSlots(career::CareerSlots{});
        s.h.work.word(28) = 2;
        for (const Step& step : c.steps) {
            ASSERT_TRUE(s.until(step.state));
            s.frame(step.input);
        }
        for (int i = 0; i < 3 && s.h.work.word(4) == 25; ++i) s.frame();
        EXPECT_EQ(s.h.work.word(4), 20u);
        EXPECT_EQ(s.h.work.word(3), 2u);
        EXPECT_EQ(s.h.work.word(28), c.word28);
        EXPECT_EQ(s.h.recordsOf(kit::kinds::startMessage).back().args[0], 69);
    }
}

TEST(CardSave, TheNewEntrysSaveAndTheScreenShareOnePool) {
    SaveScreen s;
    s.writeSlots(career::CareerSlots{});
    // The new entry runs the flow on the memory card row's pool…
    for (int i = 0; i < 400 && s.save().state != 5; ++i) {
        s.h.newFrame();
        const CardRunResult r = runCardSave(s.h.kit, kMemoryCardRow, kCardBackdrop);
        ASSERT_FALSE(r.notPorted);
        EXPECT_EQ(r.state, s.save().state);
    }
    ASSERT_EQ(s.save().state, 5u);
    // …and the screen goes on from there.
    s.frame(kDecide);
    EXPECT_EQ(s.save().state, 7u);
}

// The new entry's save runs the flow itself with its own backdrop, and both
// ends lead to the status report's welcome card: none of the memory card
// screen's own ways out (the carousel's entry 4, word 28 cleared on a save,
// its own message) are taken on the way.
TEST(CardSave, TheNewEntrysSaveHasItsOwnBackdropAndWayOut) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool saved;
    };
    const std::vector<Case> cases = {
        {"saved", {{5, 0, kDecide}, {19, 0, kDecide}}, true},
        {"left", {{5, 0, kCancel}, {17, 0, kLeftPress}, {17, 0, kDecide}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveScreen s;
        s.writeSlots(career::CareerSlots{});
        s.fromEntry = true;
        s.h.kit.setScreen(0, 19, 3, 1);
        s.h.work.word(1) = 6;
        s.h.work.word(28) = 2;
        for (const Step& step : c.steps) {
            ASSERT_TRUE(s.until(step.state));
            s.frame(step.input);
        }
        for (int i = 0; i < 3 && s.h.work.word(4) == 19; ++i) s.frame();
        EXPECT_EQ(s.last.kind, 0);
        EXPECT_EQ(s.h.work.word(4), 20u);
        EXPECT_EQ(s.h.work.word(1), 10u) << "the welcome card";
        EXPECT_EQ(s.h.work.word(3), 2u);
        EXPECT_EQ(s.h.work.word(28), 2u) << "the memory card screen's word, left alone";
        EXPECT_NE(s.h.work.word(11), 4u);
        const auto messages = s.h.recordsOf(kit::kinds::startMessage);
        ASSERT_EQ(messages.size(), 1u) << "the new entry's message alone";
        EXPECT_EQ(messages[0].args[0], 69);
        ASSERT_FALSE(s.backdrops.empty());
        for (const std::int32_t picture : s.backdrops) EXPECT_EQ(picture, kEntryCardBackdrop);
        EXPECT_EQ(s.slots().slots[0].used, c.saved);
    }
}

// A career file that cannot be read, or a save the store cannot write, is
// told to the player with its reason and the flow leaves as its leave
// question does: the screen goes back, nothing is saved and the file stays
// as it was; never the not-ported result.
TEST(CardSave, ACareerFileThatCannotBeReadOrWrittenLeavesWithItsReason) {
    career::CareerSlots oldCard{};
    oldCard.slots[0] = {namedRecord("OLDCAR"), true};
    struct Case {
        const char* what;
        std::function<void(SaveScreen&)> make;
        std::vector<Step> steps;
        std::string says; // in the line on standard error
    };
    const Case cases[] = {
        {"a damaged file",
         [](SaveScreen& s) { test::writeFile(s.dir / "career.vcar", "VCAR, damaged"); },
         {},
         "career: the memory card did not save the career (career file is too short); the career "
         "file is kept as it is"},
        {"a folder in its place",
         [](SaveScreen& s) { std::filesystem::create_directory(s.dir / "career.vcar"); },
         {},
         " is a folder, not a regular file); the career file is kept as it is"},
        {"a backup that cannot be written",
         [&](SaveScreen& s) {
             s.writeSlots(oldCard);
             std::filesystem::create_directory(s.dir / "career.vcar.bak");
         },
         {{5, 16, kDownPress}, {5, 0, kDecide}},
         "career: the memory card did not save the career (the previous save could not be kept: cannot replace "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveScreen s;
        c.make(s);
        const std::string before = std::filesystem::is_regular_file(s.dir / "career.vcar")
                                       ? test::readFile(s.dir / "career.vcar")
                                       : std::string();
        ::testing::internal::CaptureStderr();
        for (const Step& step : c.steps) {
            ASSERT_TRUE(s.until(step.state)) << "waiting for state " << step.state;
            for (int i = 0; i < step.idle; ++i) s.frame();
            s.frame(step.input);
        }
        for (int i = 0; i < 400 && s.h.work.word(4) == 25 && s.last.kind != 3; ++i) s.frame();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(s.last.kind, 3) << "not ported in state " << s.last.word(3);
        EXPECT_TRUE(s.saw(18));
        EXPECT_EQ(s.h.work.word(4), 21u) << "back to the carousel";
        EXPECT_EQ(s.save().state, 0u) << "the next visit starts again";
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(err.find("career:", err.find("career:") + 1), std::string::npos) << "said once: " << err;
        if (!before.empty()) {
            EXPECT_EQ(test::readFile(s.dir / "career.vcar"), before);
        }
    }
}

TEST(CardSave, StatesTheFlowDoesNotKnowAreNotPorted) {
    for (const std::uint32_t state : {11u, 13u, 15u, 20u}) {
        SaveScreen s;
        CardSave save;
        save.started = 1;
        save.state = state;
        cardSaveToPool(s.h.work, kRow, save);
        s.frame();
        EXPECT_EQ(s.last.kind, 3) << state;
        EXPECT_EQ(s.last.word(1), 3u);
        EXPECT_EQ(s.last.word(2), 25u);
        EXPECT_EQ(s.last.word(3), state);
    }
}

// A card whose folder is already there refuses to have it made (-2, after
// ten polls of its information each time). The flow asks again after each of
// the first three refusals and stops at the fourth with the not-ported result
// of screen 25 in state 10.
TEST(CardSave, TheFourthRefusedFormatStopsTheFlow) {
    SaveScreen s;
    CardSave save;
    save.started = 1;
    save.state = 10;
    save.checkMode = 2;
    save.card.init(0, 0);
    save.card.folderFlags = kCardFolderFlags;
    cardSaveToPool(s.h.work, kRow, save);
    std::vector<std::uint32_t> refusals; // the count of refusals while the flow goes on
    int frames = 0;
    while (frames < 200) {
        s.frame();
        ++frames;
        if (s.last.kind == 3) break;
        ASSERT_EQ(s.save().state, 10u);
        const std::uint32_t refused = s.save().formatRetries;
        if (refusals.empty() || refusals.back() != refused) refusals.push_back(refused);
    }
    EXPECT_EQ(refusals, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    ASSERT_EQ(s.last.kind, 3) << "still asking after " << frames << " frames";
    EXPECT_EQ(frames, 44) << "four rounds of ten polls and a refusal";
    EXPECT_EQ(s.last.word(1), 3u);
    EXPECT_EQ(s.last.word(2), 25u);
    EXPECT_EQ(s.last.word(3), 10u);
}

// The list's last file is a file like the others: an empty one is written
// at once, a used one asks first; one Down past it comes back to the first.
TEST(CardSave, TheLastFileIsSavedAndTheCursorWrapsPastIt) {
    struct Case {
        const char* what;
        int downs;
        bool lastUsed;
        std::uint32_t asked; // the overwrite question's state, or 0
        std::optional<std::uint32_t> savedIn;
    };
    const Case cases[] = {
        {"the last file, empty", 2, false, 0, 2},
        {"the last file, used", 2, true, 6, 2},
        {"one past the last is the first", 3, false, 6, 0},
        {"the one before the last", 1, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveScreen s;
        career::CareerSlots card{};
        card.slots[0] = {namedRecord("OLDCAR"), true};
        if (c.lastUsed) card.slots[2] = {namedRecord("LASTCAR"), true};
        s.writeSlots(card);
        ASSERT_TRUE(s.until(5));
        for (int d = 0; d < c.downs; ++d) {
            for (int i = 0; i < 16; ++i) s.frame();
            s.frame(kDownPress);
        }
        EXPECT_EQ(s.save().listCursor, c.downs % 3);
        s.frame(kDecide);
        EXPECT_EQ(s.save().slot, c.downs % 3);
        if (c.asked != 0) {
            ASSERT_EQ(s.save().state, c.asked);
            s.frame(kLeftPress);
            s.frame(kDecide);
        } else {
            EXPECT_EQ(s.save().state, 7u);
        }
        ASSERT_TRUE(s.until(19));
        const career::CareerSlots after = s.slots();
        for (std::uint32_t k = 0; k < 3; ++k)
            EXPECT_EQ(after.slots[k].used && after.slots[k].record.name == s.h.career.name, c.savedIn == k)
                << "slot " << k;
    }
}

// A slot word outside the card's three files (a pool the flow never
// writes so) writes the first file, as the game's reads of it do.
TEST(CardSave, ASlotOutsideTheThreeFilesWritesTheFirst) {
    struct Case {
        std::int32_t slot;
        std::uint32_t file;
    };
    for (const Case c : {Case{2, 2}, Case{3, 0}, Case{-1, 0}, Case{0, 0}}) {
        MenuHarness h;
        h.career = namedRecord("NEWCAR");
        CardSave save;
        save.state = 7;
        save.slot = c.slot;
        bool notPorted = false;
        for (int i = 0; i < 60 && save.state == 7 && !notPorted; ++i) {
            h.newFrame();
            cardWriteState(h.kit, save, notPorted);
        }
        ASSERT_FALSE(notPorted) << c.slot;
        ASSERT_EQ(save.state, 8u) << c.slot;
        for (std::uint32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(h.store.slots[k].has_value(), k == c.file) << c.slot << " slot " << k;
            EXPECT_EQ(save.files[k].used, k == c.file ? 1u : 0u) << c.slot << " file " << k;
        }
    }
}

// The write's mark is the record of the game's write step, made before the
// step's own calls and filled in once the step has run: words 16..19 take
// the step's answer and the card's type, result and folder flags. On a
// formatted card with the folder (type 2, result 0, flags 7) the answers run
// 1 (the file opens), 0 on the frames between, and 1 on the frame the write
// ends. Each frame selects hint strip 0 with the mark and again after the
// spinner. While the presence check polls (checkMode 1) the step waits, opens
// nothing, and the mark holds 0 with the card's words.
TEST(CardSave, TheWriteMarkHoldsTheStepsAnswerAndTheCardsWords) {
    const auto markOf = [](const MenuHarness& h) {
        const auto marks = h.gameCallsOf(0x2ABC18);
        EXPECT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks.empty() ? 0u : marks[0].site, 0x2AE404u);
        return marks.empty() ? std::vector<std::int32_t>{}
                             : std::vector<std::int32_t>(marks[0].args + 16, marks[0].args + 20);
    };
    const auto formatted = [](CardSave& save) {
        save.card.init(0, 0);
        save.card.type = 2;
        save.card.result = 0;
        save.card.folderFlags = 7;
    };
    {
        MenuHarness h;
        h.career = namedRecord("NEWCAR");
        CardSave save;
        save.state = 7;
        save.subState = 1;
        save.checkMode = 1;
        formatted(save);
        bool notPorted = false;
        h.newFrame();
        cardWriteState(h.kit, save, notPorted);
        EXPECT_EQ(markOf(h), (std::vector<std::int32_t>{0, 2, 0, 7})) << "waiting on the presence check";
        EXPECT_TRUE(h.gameCallsOf(0x2A92E0).empty()) << "no open";
        EXPECT_EQ(save.subState, 1u);
    }
    MenuHarness h;
    h.career = namedRecord("NEWCAR");
    CardSave save;
    save.state = 7;
    formatted(save);
    bool notPorted = false;
    std::vector<std::int32_t> answers;
    for (int i = 0; i < 60 && save.state == 7 && !notPorted; ++i) {
        h.newFrame();
        cardWriteState(h.kit, save, notPorted);
        const std::vector<std::int32_t> mark = markOf(h);
        ASSERT_EQ(mark.size(), 4u);
        EXPECT_EQ((std::vector<std::int32_t>(mark.begin() + 1, mark.end())), (std::vector<std::int32_t>{2, 0, 7}))
            << "frame " << i;
        answers.push_back(mark[0]);
        // Hint strip 0 with the mark, and again after the spinner.
        std::vector<std::pair<std::size_t, std::int32_t>> strips;
        std::size_t spinner = 0;
        for (std::size_t k = 0; k < h.trace.calls.size(); ++k) {
            const auto& r = h.trace.calls[k];
            if (r.kind == kit::kinds::selectHintStrip) strips.emplace_back(k, r.args[0]);
            if (r.kind == kit::kinds::drawText && r.args[0] == 8 && r.args[1] == 200 && r.args[2] == 109) spinner = k;
        }
        ASSERT_EQ(strips.size(), 2u) << "frame " << i;
        EXPECT_EQ(strips[0].second, 0) << "frame " << i;
        EXPECT_EQ(strips[1].second, 0) << "frame " << i;
        EXPECT_GT(spinner, 0u) << "frame " << i;
        EXPECT_GT(strips[1].first, spinner) << "frame " << i;
    }
    ASSERT_FALSE(notPorted);
    ASSERT_EQ(save.state, 8u);
    ASSERT_GE(answers.size(), 3u);
    EXPECT_EQ(answers.front(), 1) << "the open";
    EXPECT_EQ(answers.back(), 1) << "the write's end";
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 1), 2) << "0 on every frame between";
}

// The write's extra rounds run when the store's byte disagrees with the
// record's progress being 5 or more, and then four rounds of a close.
TEST(CardSave, TheExtraRoundsRunWhenTheStoresByteDisagreesWithProgressFive) {
    struct Case {
        std::int8_t progress;
        std::uint8_t storeByte;
        std::uint32_t next;
    };
    for (const Case c : {Case{4, 1, 3}, Case{4, 0, 5}, Case{5, 0, 3}, Case{5, 1, 5}, Case{6, 0, 3}, Case{-1, 1, 3}}) {
        SCOPED_TRACE(testing::Message() << int(c.progress) << " " << int(c.storeByte));
        MenuHarness h;
        h.career = namedRecord("NEWCAR");
        h.career.progress = c.progress;
        h.store.extraByte = c.storeByte;
        CardSave save;
        save.state = 7;
        save.subState = 2;
        save.writeRounds = 9;
        bool notPorted = false;
        cardWriteState(h.kit, save, notPorted);
        EXPECT_EQ(save.subState, c.next);
        if (c.next == 5) continue;
        EXPECT_EQ(save.writeRounds, 0u);
        int closes = 0;
        for (int i = 0; i < 80 && save.subState != 5 && !notPorted; ++i) {
            h.newFrame();
            cardWriteState(h.kit, save, notPorted);
            if (!h.gameCallsOf(0x2A9030).empty() && h.gameCallsOf(0x2A9030)[0].args[16] == 1) ++closes;
        }
        EXPECT_EQ(save.subState, 5u);
        EXPECT_EQ(save.writeRounds, 4u);
        EXPECT_EQ(closes, 4) << "four closes answered";
    }
}

} // namespace card_save_test
} // namespace varnel::ui::menu::screens
