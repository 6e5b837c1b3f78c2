// The load game screen and the card's load flow: the way to the file list,
// empty and used files, the no-data question, giving up, the landing on the
// status report and the not-ported paths.

#include "ui/menu/screens/card/card_load.hpp"

#include "career/career_file.hpp"
#include "support/menu_harness.hpp"
#include "support/temp_dir.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens {
namespace card_load_test {

using test::menu::MenuHarness;
namespace kinds = kit::kinds;

constexpr std::size_t kLoadRow = 8;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kLeft = 0x8000;

struct Input {
    std::uint16_t decide = 0;
    std::uint16_t cancel = 0;
    std::uint16_t repeat = 0;
};

struct LoadScreen {
    MenuHarness h;
    MenuResult last;

    LoadScreen() {
        h.work.word(68) = 68;
        h.work.word(69) = 69;
        h.kit.setScreen(0, 12, 2, 1);
    }
    CardLoad load() const { return cardLoadFromPool(h.work, static_cast<int>(kLoadRow)); }
    void frame(Input in = {}) {
        const std::uint32_t from = load().state;
        h.newFrame();
        h.pads[0].decide = in.decide;
        h.pads[0].cancel = in.cancel;
        h.pads[0].repeat = in.repeat;
        last = loadGame(h.kit, kLoadRow);
        h.pads[0] = {};
        notePage(from);
    }
    // What each state's frames set and drew, by the state the frame began
    // in: prompts, hint strips, the message, texts at y 109 (a format's
    // number or the text word), the title 0x32FCF8 and its rules, the growing
    // rule, the file list, its details and the backdrop.
    std::map<std::uint32_t, std::set<std::string>> pages;
    void notePage(std::uint32_t state) {
        std::set<std::string>& page = pages[state];
        const auto hex = [](std::uint32_t v) {
            char text[16];
            std::snprintf(text, sizeof text, "%X", v);
            return std::string(text);
        };
        for (const auto& r : h.recordsOf(kinds::setPrompt)) page.insert("prompt " + std::to_string(r.args[0]));
        for (const auto& r : h.recordsOf(kinds::selectHintStrip)) page.insert("hint " + std::to_string(r.args[0]));
        if (!h.recordsOf(kinds::startMessage).empty()) page.insert("message");
        for (const auto& r : h.recordsOf(kinds::drawText)) {
            const auto text = static_cast<std::uint32_t>(r.args[3]);
            if (text == 0x32FCF8u && r.args[1] == 14 && r.args[2] == 39) page.insert("title");
            if (r.args[1] == 40 && r.args[2] == 90) page.insert("list");
            if (r.args[2] == 109) {
                const auto format = h.formatOf(text);
                page.insert("text " + hex(format ? format->format : text));
            }
        }
        for (const auto& r : h.recordsOf(kinds::drawLine)) {
            if (r.args[1] == 128 && r.args[3] == 128) page.insert("growing rule");
            if (r.args[0] == 8 && r.args[1] == 55 && r.args[2] == 210 && r.args[3] == 56) page.insert("rule 8-210");
            if (r.args[0] == 210 && r.args[1] == 55 && r.args[2] == 310 && r.args[3] == 56) page.insert("rule 210-310");
        }
        if (!h.commandsOf(0x600).empty()) page.insert("details");
        for (const auto& q : h.recordsOf(kinds::drawQuad))
            if (static_cast<std::uint32_t>(q.args[1]) == 0x60010101u && q.args[0] == 0x1FFFE40) page.insert("backdrop");
    }
    // Idle frames until the flow is in the state; false after 200.
    bool until(std::uint32_t state) {
        for (int i = 0; i < 200; ++i) {
            if (load().state == state) return true;
            frame();
        }
        return load().state == state;
    }
    std::vector<std::int32_t> prompts() const {
        std::vector<std::int32_t> found;
        for (const auto& r : h.recordsOf(kinds::setPrompt)) found.push_back(r.args[0]);
        return found;
    }
};

career::CareerRecord namedRecord(const char* name, std::int8_t difficulty) {
    career::CareerRecord record{};
    for (std::size_t i = 0; name[i] != 0; ++i) record.name[i] = name[i];
    record.difficulty = difficulty;
    record.distance = 42000;
    return record;
}

TEST(CardLoad, AnEmptyFileKeepsTheListWithItsPrompt) {
    LoadScreen s;
    s.h.store.slots[0] = namedRecord("ONE", 1);
    ASSERT_TRUE(s.until(4));
    for (int i = 0; i < 16; ++i) s.frame();
    s.frame({0, 0, kDown});
    EXPECT_EQ(s.load().listCursor[0], 1);
    s.frame({0x40});
    EXPECT_EQ(s.load().state, 4u);
    EXPECT_EQ(s.load().listShown, 1u);
    EXPECT_EQ(s.prompts().back(), 32);
    EXPECT_EQ(s.last, MenuResult{});
    EXPECT_EQ(s.h.career.name[0], 0) << "nothing loaded";
}

TEST(CardLoad, TheBlinkRestartsWhenTheCursorMoves) {
    LoadScreen s;
    s.h.store.slots[0] = namedRecord("ONE", 1);
    ASSERT_TRUE(s.until(4));
    for (int i = 0; i < 20; ++i) s.frame();
    const std::int32_t before = s.load().blink;
    EXPECT_GT(before, 15);
    s.frame({0, 0, kDown});
    EXPECT_EQ(s.load().blink, 0);
    s.frame();
    EXPECT_EQ(s.load().blink, 1);
    // The list is drawn with the cursor's line highlighted.
    const auto texts = s.h.recordsOf(kinds::drawText);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(s.h.gameCallsOf(0x2AAA60).size(), 1u) << "the list's note for the scene";
    ASSERT_EQ(s.h.commandsOf(0x600).size(), 1u);
    EXPECT_EQ(s.h.commandsOf(0x600)[0].words[2], 1) << "slot 0 used";
}

TEST(CardLoad, AnsweringZeroOnTheNoDataQuestionChecksTheCardAgain) {
    LoadScreen s; // an empty store: no folder
    ASSERT_TRUE(s.until(9));
    s.frame({0x40});
    EXPECT_EQ(s.load().state, 10u);
    s.frame({0x40}); // the right answer, the selector's start
    EXPECT_EQ(s.load().state, 2u);
    EXPECT_EQ(s.load().card[0].type, -1);
    // The poll starts over from that card: the check waits for its answer.
    int frames = 0;
    while (s.h.gameCallsOf(0x2A89A8).empty() && frames < 30) {
        s.frame();
        ++frames;
    }
    EXPECT_GT(frames, 5) << "the check waits for the poll";
    EXPECT_LE(frames, 10);
    const auto checks = s.h.gameCallsOf(0x2A89A8);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].args[17], kCardType) << "the poll put the card's type back";
    EXPECT_EQ(s.load().state, 9u) << "still no data";
}

TEST(CardLoad, ALoadedFileLandsOnTheStatusReport) {
    LoadScreen s;
    const career::CareerRecord stored = namedRecord("TWO", 2);
    s.h.store.slots[0] = stored;
    ASSERT_TRUE(s.until(4));
    s.frame({0x40});
    EXPECT_EQ(s.load().state, 12u);
    EXPECT_EQ(s.h.career.name, stored.name);
    EXPECT_EQ(s.h.career.difficulty, 2);
    s.frame();
    EXPECT_EQ(s.load().state, 12u) << "the confirmation waits for decide";
    s.frame({0x40});
    EXPECT_EQ(s.last, MenuResult{});
    EXPECT_EQ(s.h.work.word(0), 3u);
    EXPECT_EQ(s.h.work.word(4), 20u);
    EXPECT_EQ(s.h.work.word(3), 2u) << "prelude mode 2";
    const auto messages = s.h.recordsOf(kinds::startMessage);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().args[0], 68);
    EXPECT_EQ(s.load().state, 0u) << "the next visit starts again";
    EXPECT_EQ(s.load().blink, 0) << "-1 after the result, then the frame's step";
}

TEST(CardLoad, GivingUpLandsOnTheMainMenu) {
    for (const bool named : {true, false}) {
        LoadScreen s;
        s.h.store.slots[2] = namedRecord("THREE", 0);
        if (named) s.h.career.name[0] = 'X';
        ASSERT_TRUE(s.until(4));
        s.frame({0, 0x10});
        EXPECT_EQ(s.load().state, 10u);
        s.frame({0, 0, kLeft});
        s.frame({0x40});
        EXPECT_EQ(s.load().state, 11u);
        s.frame();
        SCOPED_TRACE(named);
        EXPECT_EQ(s.h.work.word(0), 2u);
        EXPECT_EQ(s.h.work.word(4), 4u);
        EXPECT_EQ(s.h.work.word(3), 0u);
        EXPECT_EQ(s.h.work.word(12), named ? 1u : 0u);
        EXPECT_EQ(s.h.recordsOf(kinds::startMessage).back().args[0], 69);
        EXPECT_EQ(s.h.career.name[0], named ? 'X' : 0) << "the record stays";
    }
}

// Each page of the load flow sets its prompt and hint strip and draws its
// pieces on every frame of it: the opening's message, prompt 62 and strip 0
// (states 0 to 3, with prompt 48 and strip 2 once the files are read), the
// list with its details (4), the no-data page (9: prompt 27, strip 11, text
// 0x32FCA8), its question (10: strip 7, text 0x32FC08, the timed prompt 24),
// the loaded page (12: prompt 49, strip 11, text word 0xE06B0A24, prompt 0
// once decided), each with
// the growing rule, and the title 0x32FCF8 at (14, 39) with its two rules
// once the card has a career folder.
TEST(CardLoad, EachPageSetsItsPromptAndDrawsItsPieces) {
    std::map<std::uint32_t, std::set<std::string>> pages;
    const auto keep = [&](const LoadScreen& s) {
        for (const auto& [state, page] : s.pages) pages[state].insert(page.begin(), page.end());
    };
    {
        LoadScreen s;
        s.h.store.slots[0] = namedRecord("ONE", 1);
        ASSERT_TRUE(s.until(4));
        s.frame();
        s.frame({0x40});
        s.frame();
        s.frame({0x40});
        keep(s);
    }
    {
        LoadScreen s; // an empty store: no folder
        ASSERT_TRUE(s.until(9));
        s.frame();
        s.frame({0x40});
        s.frame();
        s.frame();
        keep(s);
    }
    const std::set<std::string> framed{"title", "rule 8-210", "rule 210-310"};
    struct Page {
        std::uint32_t state;
        std::set<std::string> shows;
        bool framed; // the title and its rules
    };
    const Page expected[] = {
        {0, {"message", "prompt 62", "hint 0"}, false},
        {1, {"prompt 62", "hint 0"}, false},
        {2, {"prompt 62", "hint 0", "backdrop"}, true},
        {3, {"prompt 62", "hint 0", "backdrop", "prompt 48", "hint 2"}, true},
        {4, {"list", "details"}, true},
        {9, {"backdrop", "prompt 27", "hint 11", "text 32FCA8", "growing rule"}, false},
        {10, {"hint 7", "text 32FC08", "growing rule", "prompt 24"}, false},
        {12, {"backdrop", "list", "prompt 49", "hint 11", "text E06B0A24", "growing rule", "prompt 0"}, true},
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

// A card result of -1 or -2 at the load's presence poll is not ported (the
// save's check takes -1 as a new card); 0 is a card.
TEST(CardLoad, ThePresencePollByTheCardsAnswer) {
    for (const std::int32_t result : {0, -1, -2}) {
        LoadScreen s;
        CardLoad load;
        load.started = 1;
        load.state = 1;
        load.checkMode = 1;
        load.pollStep = 1;
        load.infoRequest = {2, 3, result, kCardType, kCardFreeSpace, 1};
        cardLoadToPool(s.h.work, static_cast<int>(kLoadRow), load);
        s.frame();
        SCOPED_TRACE(result);
        EXPECT_EQ(s.last.kind, result == 0 ? 0 : 3);
        EXPECT_EQ(s.load().cardPresent, result == 0 ? 1u : 0u);
    }
}

// A file the store cannot load, or a career file it cannot read, is told to
// the player with its reason and the flow gives up as the no-data
// question's yes does (the main menu, the record as it was); never the
// not-ported result.
// Each way off the file list with the presence check off (checkMode 0) turns
// it idle (3): the frame starts no poll of the card. Cancel on the list (to
// the no-data question), a file the store cannot load (giving up), the give-up
// page and the loaded page. A check already polling (1) goes on polling.
TEST(CardLoad, LeavingTheListTurnsAnOffCheckIdle) {
    struct Case {
        const char* what;
        std::uint32_t state; // the page the frame starts on; 4 the list
        std::uint32_t checkMode;
        Input input;
        bool unloadable; // the first file goes before it is chosen
        std::uint32_t after, afterMode;
        std::size_t polls;
    };
    const Case cases[] = {
        {"cancel on the list", 4, 0, {0, 0x10, 0}, false, 10, 3, 0},
        {"a file the store cannot load", 4, 0, {0x40, 0, 0}, true, 11, 3, 0},
        {"the give-up page", 11, 0, {}, false, 0, 3, 0},
        {"the loaded page", 12, 0, {0x40, 0, 0}, false, 0, 3, 0},
        {"the give-up page, polling", 11, 1, {}, false, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadScreen s;
        s.h.store.slots[0] = namedRecord("GONE", 0);
        CardLoad load;
        if (c.state == 4) {
            ASSERT_TRUE(s.until(4));
            load = s.load();
        } else {
            load.started = 1;
            load.state = c.state;
        }
        if (c.unloadable) s.h.store.slots[0].reset();
        load.checkMode = c.checkMode;
        load.pollStep = 1;
        cardLoadToPool(s.h.work, static_cast<int>(kLoadRow), load);
        ::testing::internal::CaptureStderr();
        s.frame(c.input);
        (void)::testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.load().state, c.after);
        EXPECT_EQ(s.load().checkMode, c.afterMode);
        std::size_t polls = 0;
        for (const auto& call : s.h.gameCallsOf(0x2A87A8))
            if (call.site == 0x2AF0A0u) ++polls;
        EXPECT_EQ(polls, c.polls);
    }
}

TEST(CardLoad, AFileThatCannotBeLoadedGivesUpWithItsReason) {
    struct Case {
        const char* what;
        std::function<void(LoadScreen&, const std::filesystem::path&)> steps; // with a folder of its own
        std::string says;
        bool refused; // the files' reads failed four times
    };
    const std::vector<Case> cases = {
        {"a file the store cannot load",
         [](LoadScreen& s, const std::filesystem::path&) {
             s.h.store.slots[0] = namedRecord("GONE", 0);
             ASSERT_TRUE(s.until(4));
             s.h.store.slots[0].reset();
             s.frame({0x40});
         },
         "career: the memory card did not load the career (the slot is empty); the career file is kept as it is",
         false},
        {"a career file that cannot be read",
         [](LoadScreen& s, const std::filesystem::path& folder) {
             test::writeFile(folder / "career.vcar", "VCAR, damaged");
             host::FileSaveStore file((folder / "career.vcar").string());
             s.h.kitServices.saveStore = &file;
             for (int i = 0; i < 400 && s.h.work.word(4) == 12 && s.last.kind != 3; ++i) s.frame();
             s.h.kitServices.saveStore = &s.h.store;
         },
         "career: the memory card did not load the career (career file is too short); the career file is kept as "
         "it is",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadScreen s;
        s.h.career.name[0] = 'X';
        test::TempDir folder;
        ::testing::internal::CaptureStderr();
        c.steps(s, folder.path());
        for (int i = 0; i < 3 && s.h.work.word(4) == 12 && s.last.kind != 3; ++i) s.frame();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(s.last.kind, 3) << "not ported in state " << s.last.word(3);
        EXPECT_EQ(s.h.work.word(4), 4u) << "the main menu";
        EXPECT_EQ(s.load().state, 0u) << "the next visit starts again";
        EXPECT_EQ(s.h.career.name[0], 'X') << "the record stays";
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        // The fourth failed read of the files plays the refusal cue (565).
        using Cues = std::vector<std::vector<std::int32_t>>;
        Cues cues;
        for (const auto& call : s.h.services.of(kCue))
            if (call.args.at(0) == 565) cues.push_back(call.args);
        const Cues refusal{{565, 0xFFFF, 3}};
        EXPECT_EQ(cues, c.refused ? refusal : Cues{});
    }
}

TEST(CardLoad, NotPortedPathsKeepTheirStateInThePool) {
    struct Case {
        const char* what;
        std::function<void(LoadScreen&)> setUp;
        std::uint32_t state;
    };
    const std::vector<Case> cases = {
        {"a state the flow does not know",
         [](LoadScreen& s) {
             CardLoad load;
             load.state = 7;
             cardLoadToPool(s.h.work, static_cast<int>(kLoadRow), load);
         },
         7},
    };
    for (const Case& c : cases) {
        LoadScreen s;
        c.setUp(s);
        if (c.state == 7) s.frame();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s.last.kind, 3);
        EXPECT_EQ(s.last.word(1), 2u);
        EXPECT_EQ(s.last.word(2), 12u);
        EXPECT_EQ(s.last.word(3), c.state);
        EXPECT_EQ(s.load().started, 1u) << "the pool was written back";
        EXPECT_EQ(s.load().state, c.state);
    }
}

// Each of the three files loads, the last too; one Down past the last
// comes back to the first.
TEST(CardLoad, EachFileLoadsTheLastToo) {
    for (const int downs : {0, 1, 2, 3}) {
        SCOPED_TRACE(downs);
        LoadScreen s;
        const char* names[] = {"ONE", "TWO", "THREE"};
        for (std::size_t k = 0; k < 3; ++k) s.h.store.slots[k] = namedRecord(names[k], 1);
        ASSERT_TRUE(s.until(4));
        for (int d = 0; d < downs; ++d) {
            for (int i = 0; i < 16; ++i) s.frame();
            s.frame({0, 0, kDown});
        }
        EXPECT_EQ(s.load().listCursor[0], downs % 3);
        s.frame({0x40});
        EXPECT_EQ(s.load().state, 12u);
        EXPECT_EQ(s.load().cursor[0], downs % 3);
        EXPECT_EQ(s.h.career.name, namedRecord(names[downs % 3], 1).name);
    }
}

// A list cursor outside the three files (a pool the flow never writes so)
// stops the program rather than reading a fourth file.
TEST(CardLoadDeathTest, ACursorOutsideTheThreeFilesStopsTheProgram) {
    for (const std::int32_t cursor : {3, -1}) {
        LoadScreen s;
        for (std::size_t k = 0; k < 3; ++k) s.h.store.slots[k] = namedRecord("ONE", 1);
        ASSERT_TRUE(s.until(4));
        CardLoad load = s.load();
        load.listCursor[0] = cursor;
        load.previousCursor[0] = cursor;
        cardLoadToPool(s.h.work, static_cast<int>(kLoadRow), load);
        EXPECT_DEATH(s.frame({0x40}), "the card load's cursor is outside the card's three files") << cursor;
    }
}

} // namespace card_load_test
} // namespace varnel::ui::menu::screens
