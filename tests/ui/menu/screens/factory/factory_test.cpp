// The factory: its menu read from the executable, the name, scheme and
// number states, and the car customisation with its colours and revert.

#include "ui/menu/screens/factory/factory.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "career/career_record.hpp"
#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens {
namespace factory_test {

using test::menu::MenuHarness;
namespace kinds = kit::kinds;

constexpr std::uint16_t kCross = 0x0040;
constexpr std::uint16_t kTriangle = 0x0010;
constexpr std::uint16_t kUp = 0x1000;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kLeft = 0x8000;
constexpr std::size_t kFadeInWord = 469;

void press(MenuHarness& h, std::uint16_t buttons, std::uint16_t held = 0) {
    flow::PadWords pad{};
    pad.now = static_cast<std::uint16_t>(buttons | held);
    pad.pressed = pad.repeat = buttons;
    pad.decide = buttons & 0x0840;
    pad.cancel = buttons & kTriangle;
    h.pads[0] = pad;
}

std::size_t factoryRow() { return findScreenRowByName("factory"); }

MenuResult frame(MenuHarness& h, std::uint16_t buttons = 0, std::uint16_t held = 0) {
    press(h, buttons, held);
    h.newFrame();
    return factory(h.kit, factoryRow());
}

// The menu of ids 0..3 with the targets name 1, scheme 3, number 4, back 0;
// the career has the number entry open.
void setMenu(MenuHarness& h, std::uint32_t count = 4) {
    for (std::uint32_t i = 0; i < 4; ++i) h.exe.setWord(0x32ED10 + 4 * i, i);
    h.exe.setWord(0x32ED20, count);
    const std::uint32_t targets[5] = {1, 3, 4, 0, 0};
    for (std::uint32_t id = 0; id < 5; ++id) h.exe.setWord(0x32F058 + 4 * id, targets[id]);
    h.career.countdownDone = 1;
    h.work.word(kFadeInWord) = 128;
    h.work.word(0) = 3;
    h.work.word(4) = 22;
}

// Runs frames until the state word or the screen changes (at most 80).
void runUntilLeft(MenuHarness& h) {
    for (int i = 0; i < 80 && h.work.word(1) == 0 && h.work.word(4) == 22; ++i) frame(h);
}

std::int32_t fadeOf(const MenuHarness& h) {
    for (const auto& r : h.recordsOf(kinds::drawFadedText)) return r.args[4];
    return -1000;
}

TEST(FactoryMenu, ReadsItsEntriesFromTheExecutable) {
    struct Case {
        const char* what;
        std::uint8_t byte121;
        std::uint32_t count;
        std::vector<std::int32_t> ids;
        std::int32_t shownCount;
    };
    const std::vector<Case> cases = {
        {"all four", 1, 4, {0, 1, 2, 3}, 4},
        {"byte 121 of 0 puts id 3 at position 2", 0, 4, {0, 1, 3}, 3},
        {"a count of 0", 1, 0, {}, 0},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        setMenu(h, c.count);
        h.career.countdownDone = c.byte121;
        const FactoryEntries e = factoryEntryList(h.kit);
        EXPECT_EQ(e.count, c.shownCount) << c.what;
        EXPECT_EQ(std::vector<std::int32_t>(e.ids.begin(), e.ids.begin() + std::max(e.count, 0)), c.ids) << c.what;
        // The menu draws one row per entry, placed by id (ids 3 and 4 lower).
        h.work.word(10) = 1;
        frame(h);
        const auto rows = h.recordsOf(kinds::drawTextTwice);
        ASSERT_EQ(rows.size(), c.ids.size()) << c.what;
        if (c.ids.size() == 3) {
            EXPECT_EQ(rows[2].args[2], 121 + 28 * 3 + 18) << "id 3 sits by its id, not its position";
        }
    }
}

TEST(FactoryMenu, TheSelectionPicksTheEntryAndItsState) {
    struct Case {
        const char* what;
        std::uint8_t byte121;
        std::int8_t byte123;
        std::uint32_t count;
        std::uint32_t selection;
        std::uint32_t state;      // the state reached after the fade
        std::int32_t phase;       // the phase it starts with
        std::uint32_t screen;     // 22 stays, 21 the carousel
        std::uint32_t carouselAt; // work word 11 on the carousel
    };
    const std::vector<Case> cases = {
        {"id 0 opens its target", 1, 0, 4, 0, 1, 0, 22, 0},
        {"id 1 without extra variants opens its target", 1, 0, 4, 1, 3, -2, 22, 0},
        {"id 1 with extra variants opens the customisation", 1, 2, 4, 1, 6, -2, 22, 0},
        {"id 2 opens the number", 1, 0, 4, 2, 4, -2, 22, 0},
        {"position 3 goes back", 1, 0, 4, 3, 0, 0, 21, 1},
        {"byte 121 of 0: position 2 is id 3, whose target is the carousel", 0, 0, 4, 2, 0, 0, 21, 1},
        {"a selection of 5 reads position 0", 1, 0, 4, 5, 1, 0, 22, 0},
        {"a count of 0 keeps position 0", 1, 0, 0, 0, 1, 0, 22, 0},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        setMenu(h, c.count);
        h.career.countdownDone = c.byte121;
        h.career.carWonKind = static_cast<std::uint8_t>(c.byte123);
        h.work.word(10) = 1;
        h.work.word(12) = c.selection;
        h.work.word(23) = 9;
        h.work.word(24) = 9;
        frame(h, kCross);
        runUntilLeft(h);
        EXPECT_EQ(h.work.word(4), c.screen) << c.what;
        EXPECT_EQ(h.work.word(1), c.state) << c.what;
        EXPECT_EQ(static_cast<std::int32_t>(h.work.word(10)), c.phase) << c.what;
        if (c.screen == 21) {
            EXPECT_EQ(h.work.word(11), c.carouselAt) << c.what;
        }
        if (c.state == 6) {
            EXPECT_EQ(h.work.word(3), 2u) << c.what;
            EXPECT_EQ(h.work.word(24), 0u) << c.what;
        }
        if (c.state == 3) {
            EXPECT_EQ(h.work.word(23), 0u) << "byte 123 below 1 clears word 23";
        }
    }
}

TEST(FactoryMenu, MovesAndPromptsAndLeaves) {
    {
        // A count of 0: the cursor is asked about no items and stays.
        MenuHarness h;
        setMenu(h, 0);
        h.work.word(10) = 1;
        frame(h, kDown);
        const auto moves = h.recordsOf(kinds::moveCursor);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0].args[0], 0);
        EXPECT_EQ(h.work.word(12), 0u);
    }
    {
        // The prompt switches to the entry's own after 81 frames, also while
        // the menu fades out.
        MenuHarness h;
        setMenu(h);
        h.work.word(10) = 1;
        h.work.word(12) = 2;
        h.work.word(15) = 1;
        h.work.word(8) = 80;
        frame(h);
        EXPECT_EQ(h.work.word(15), 1u) << "80 frames keep prompt 1";
        h.work.word(10) = 2; // fading out
        frame(h);
        EXPECT_EQ(h.work.word(15), 16u) << "id 2's prompt";
        EXPECT_EQ(h.work.word(10), 2u);
    }
    {
        // Decide and cancel in one frame: the decide wins.
        MenuHarness h;
        setMenu(h);
        h.work.word(10) = 1;
        frame(h, static_cast<std::uint16_t>(kCross | kTriangle));
        EXPECT_EQ(h.work.word(10), 2u);
        EXPECT_TRUE(h.recordsOf(kinds::cancelPressed).empty());
    }
    {
        // Cancel fades out and leaves for the carousel on its second item.
        MenuHarness h;
        setMenu(h);
        h.work.word(10) = 1;
        h.work.word(69) = 5;
        frame(h, kTriangle);
        EXPECT_EQ(h.work.word(10), 3u);
        runUntilLeft(h);
        EXPECT_EQ(h.work.word(4), 21u);
        EXPECT_EQ(h.work.word(11), 1u);
        EXPECT_EQ(h.work.word(10), 0u);
    }
    {
        // The first fade-in step starts the message and prompt 1.
        MenuHarness h;
        setMenu(h);
        h.work.word(113) = 7;
        h.work.word(12) = 2;
        frame(h);
        EXPECT_EQ(h.work.word(15), 1u);
        EXPECT_EQ(h.work.word(12), 0u);
        ASSERT_EQ(h.recordsOf(kinds::startMessage).size(), 1u);
    }
}

TEST(FactoryMenu, TheNoteFadesInAfterTheCursorRests) {
    struct Case {
        std::uint32_t timer; // work word 8 before the frame
        std::int32_t fade;
    };
    for (const Case& c : {Case{17, 127}, Case{41, 0}}) {
        MenuHarness h;
        h.setEvenEaseCurve();
        setMenu(h);
        h.work.word(10) = 1;
        h.work.word(8) = c.timer;
        frame(h);
        EXPECT_EQ(fadeOf(h), c.fade) << "drawn at frame " << c.timer + 1;
    }
}

TEST(FactoryMenu, StatesItDoesNotKnowAreNotPorted) {
    for (const std::uint32_t state : {5u, 7u, 12u, 0xFFFFFFFFu}) {
        MenuHarness h;
        setMenu(h);
        h.work.word(1) = state;
        const MenuResult r = frame(h);
        EXPECT_EQ(r.kind, 3) << state;
        EXPECT_EQ(r.word(1), 3u);
        EXPECT_EQ(r.word(2), 22u);
        EXPECT_EQ(r.word(3), 0u);
        EXPECT_EQ(r.word(4), state);
    }
    for (const std::uint32_t state : {1u, 2u, 3u}) {
        MenuHarness h;
        setMenu(h);
        h.withoutExecutable();
        h.work.word(1) = state;
        const MenuResult r = frame(h);
        EXPECT_EQ(r.kind, 3) << "without the executable, state " << state;
        EXPECT_EQ(r.word(4), state);
        EXPECT_EQ(h.work.word(1), state);
        EXPECT_TRUE(h.trace.calls.empty());
    }
}

// ---- the names and the scheme

void setName(char* field, std::size_t size, const char* text) {
    std::memset(field, 0, size);
    std::memcpy(field, text, std::strlen(text));
}

TEST(FactoryNames, AbandoningRestoresTheNameUpToItsZero) {
    MenuHarness h;
    setMenu(h);
    h.work.word(1) = 1;
    setName(h.career.name.data(), 17, "ACE");
    h.career.name[5] = 'Q'; // a byte past the zero
    for (int i = 0; i < 40 && h.work.word(10) != 1; ++i) frame(h);
    ASSERT_EQ(h.work.word(10), 1u);
    EXPECT_EQ(h.work.word(15), 8u);
    setName(h.career.name.data(), 17, "LONGER NAME");
    h.work.word(10) = 3; // backing out
    for (int i = 0; i < 40 && h.work.word(1) == 1; ++i) frame(h);
    EXPECT_EQ(h.work.word(1), 0u);
    EXPECT_EQ(std::string(h.career.name.data(), 4), std::string("ACE\0", 4));
    EXPECT_EQ(h.career.name[4], 'E') << "bytes after the zero keep the edited name";
    EXPECT_EQ(h.career.name[5], 'R');
}

TEST(FactoryNames, EnteredWithPhaseMinusTwoTheEntryRunsAtOnce) {
    MenuHarness h;
    setMenu(h);
    h.work.word(1) = 1;
    h.work.word(10) = static_cast<std::uint32_t>(-2);
    frame(h);
    EXPECT_TRUE(h.recordsOf(kinds::fadeInStep).empty());
    EXPECT_TRUE(h.recordsOf(kinds::startMessage).empty());
    EXPECT_EQ(h.work.word(15), 8u) << "the entry step ran";
    EXPECT_FALSE(h.recordsOf(kinds::drawLetters).empty()) << "the field page is drawn";
}

TEST(FactoryNames, TheSecondNameBacksOutToTheFirstWithItsOwnRestored) {
    MenuHarness h;
    setMenu(h);
    setName(h.career.shortName.data(), 9, "TEAM");
    // The saved copies are taken on the first state's set-up.
    h.work.word(1) = 1;
    frame(h);
    h.work.word(1) = 2;
    h.work.word(10) = 1;
    setName(h.career.shortName.data(), 9, "OTHER");
    h.work.word(8) = 5;
    // Cancel on the grid's back command row: column 14, row 3.
    h.work.pool(static_cast<int>(factoryRow()), 0) = 14;
    h.work.pool(static_cast<int>(factoryRow()), 1) = 3;
    frame(h, kTriangle);
    EXPECT_EQ(h.work.word(1), 1u);
    EXPECT_EQ(std::string(h.career.shortName.data()), "TEAM");
}

// A name state entered without its set-up (phase -2, or the second name at
// once) keeps the names it was entered with: backing out never writes bytes
// an earlier visit left in the pool, nor a fresh pool's zeros.
TEST(FactoryNames, BackingOutOfAnEntryWithoutItsSetUpKeepsTheNamesItFound) {
    struct Case {
        std::uint32_t state, phase;
        bool stalePool;
        const char* what;
    };
    const std::vector<Case> cases = {
        {1, static_cast<std::uint32_t>(-2), true, "the first name at phase -2 over an earlier visit's copies"},
        {1, static_cast<std::uint32_t>(-2), false, "the first name at phase -2 over a fresh pool"},
        {2, 1, true, "the second name at once over an earlier visit's copies"},
        {2, 1, false, "the second name at once over a fresh pool"},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        setMenu(h);
        const int row = static_cast<int>(factoryRow());
        if (c.stalePool) {
            const char stale[] = "STALE\0\0\0";
            std::uint32_t words[2];
            std::memcpy(words, stale, 8);
            for (std::size_t k = 0; k < 2; ++k) {
                h.work.pool(row, 3 + k) = words[k]; // the first name's copy, byte 12
                h.work.pool(row, 9 + k) = words[k]; // the second name's copy, byte 36
            }
        }
        setName(h.career.name.data(), 17, "ACE");
        setName(h.career.shortName.data(), 9, "TEAM");
        h.work.word(1) = c.state;
        h.work.word(10) = c.phase;
        frame(h);
        if (c.state == 1) {
            h.work.word(10) = 3; // backing out
            for (int i = 0; i < 40 && h.work.word(1) == 1; ++i) frame(h);
            EXPECT_EQ(h.work.word(1), 0u) << c.what;
        } else {
            // Cancel on the grid's back command row: column 14, row 3.
            h.work.pool(row, 0) = 14;
            h.work.pool(row, 1) = 3;
            frame(h, kTriangle);
            EXPECT_EQ(h.work.word(1), 1u) << c.what;
        }
        EXPECT_EQ(std::string(h.career.name.data()), "ACE") << c.what;
        EXPECT_EQ(std::string(h.career.shortName.data()), "TEAM") << c.what;
    }
}

// The same with a career file's own name: a first visit (with its set-up)
// leaves its copy of "ACE" in the pool; another career is loaded; a visit
// entered at phase -2 that backs out must leave that career's name, where
// copies not taken on this visit would turn it back into the first one's.
TEST(FactoryNames, BackingOutAfterAnotherCareerWasLoadedKeepsThatCareersName) {
    MenuHarness h;
    setMenu(h);
    setName(h.career.name.data(), 17, "ACE");
    h.work.word(1) = 1;
    for (int i = 0; i < 40 && h.work.word(10) != 1; ++i) frame(h);
    ASSERT_EQ(h.work.word(10), 1u);
    h.work.word(10) = 3;
    for (int i = 0; i < 40 && h.work.word(1) == 1; ++i) frame(h);
    ASSERT_EQ(h.work.word(1), 0u);

    setName(h.career.name.data(), 17, "BOB"); // the loaded career's
    h.work.word(1) = 1;
    h.work.word(10) = static_cast<std::uint32_t>(-2);
    frame(h);
    h.work.word(10) = 3;
    for (int i = 0; i < 40 && h.work.word(1) == 1; ++i) frame(h);
    ASSERT_EQ(h.work.word(1), 0u);
    EXPECT_EQ(std::string(h.career.name.data()), "BOB");
}

TEST(FactoryScheme, ActiveOnceTheQueryAndTheFadeAreBothDone) {
    struct Case {
        const char* what;
        std::int32_t queryFrames; // frames the query answers 0 first
    };
    for (const Case& c : {Case{"query done first", 0}, Case{"fade done first", 40}}) {
        MenuHarness h;
        setMenu(h);
        h.career.miscC = 2;
        h.work.word(1) = 3;
        h.work.word(10) = static_cast<std::uint32_t>(-2);
        for (int i = 0; i < c.queryFrames; ++i) h.services.queued[0x274120].push_back(0);
        int frames = 0;
        while (h.work.word(10) != 1 && frames < 100) {
            frame(h);
            ++frames;
        }
        EXPECT_EQ(h.work.word(10), 1u) << c.what;
        EXPECT_EQ(frames, std::max(32, c.queryFrames + 1)) << c.what;
        EXPECT_EQ(h.work.word(11), 2u) << "the scheme in use is the cursor's";
    }
}

TEST(FactoryScheme, DecideStoresTheSchemeAndCancelKeepsIt) {
    for (const bool decide : {true, false}) {
        MenuHarness h;
        setMenu(h);
        h.ext.byteRows[3] = {9, 9, 9, 8, 8, 8, 7, 7, 7, 6, 6, 6};
        h.work.word(1) = 3;
        h.work.word(10) = 1;
        h.work.word(11) = 3;
        frame(h, decide ? kCross : kTriangle);
        for (int i = 0; i < 40 && h.work.word(1) == 3; ++i) frame(h);
        EXPECT_EQ(h.work.word(1), 0u);
        EXPECT_EQ(h.career.miscC, decide ? 3 : 0);
        EXPECT_EQ(h.career.colourSets[0][0][0], decide ? 9 : 0) << "the scheme's colours only on decide";
    }
}

// ---- the number

struct NumberCase {
    const char* what;
    std::int32_t value;
    std::int32_t cursor;
    std::uint16_t buttons;
    std::int32_t value2;
    std::int32_t cursor2;
    bool done;
};

TEST(FactoryNumber, TheInputMovesTheDigitsAndTheCursor) {
    const std::vector<NumberCase> cases = {
        {"tens up from 95", 95, 1, kUp, 5, 1, false},
        {"tens down from 5", 5, 1, kDown, 95, 1, false},
        {"units up from 39", 39, 2, kUp, 30, 2, false},
        {"units down from 30", 30, 2, kDown, 39, 2, false},
        {"tens up from 127", 127, 1, kUp, 7, 1, false},
        {"tens up from 100", 100, 1, kUp, 0, 1, false},
        {"up with no digit does nothing", 40, 0, kUp, 40, 0, false},
        {"right from the units to none", 40, 2, kRight, 40, 0, false},
        {"left from none to the units", 40, 0, kLeft, 40, 2, false},
        {"left wins over up", 40, 1, static_cast<std::uint16_t>(kLeft | kUp), 40, 0, false},
        {"decide on a digit deselects", 40, 1, kCross, 40, 0, false},
        {"decide with none stores", 40, 0, kCross, 40, 0, true},
        {"cancel leaves", 40, 2, kTriangle, 40, 2, true},
    };
    for (const NumberCase& c : cases) {
        MenuHarness h;
        h.career.countdown = 3;
        NumberRecord n;
        n.value = c.value;
        n.cursor = c.cursor;
        press(h, c.buttons);
        h.newFrame();
        EXPECT_EQ(numberInput(h.kit, n), c.done) << c.what;
        EXPECT_EQ(n.value, c.value2) << c.what;
        EXPECT_EQ(n.cursor, c.cursor2) << c.what;
        const bool stored = c.done && c.buttons == kCross;
        EXPECT_EQ(h.career.countdown, stored ? c.value : 3) << c.what;
    }
}

TEST(FactoryNumber, RunsFromItsSetUpToItsLeaving) {
    MenuHarness h;
    setMenu(h);
    h.work.word(1) = 4;
    h.career.countdown = 100;
    frame(h);
    EXPECT_TRUE(h.recordsOf(kinds::fadeInStep).empty()) << "the set-up frame does nothing else";
    for (int i = 0; i < 40 && h.work.word(10) != 1; ++i) frame(h);
    ASSERT_EQ(h.work.word(10), 1u);
    // The tens, up: 100 becomes 0; then deselect and store.
    frame(h, kRight);
    frame(h, kUp);
    frame(h, kCross);
    frame(h, kCross);
    EXPECT_EQ(h.career.countdown, 0);
    for (int i = 0; i < 40 && h.work.word(1) == 4; ++i) frame(h);
    EXPECT_EQ(h.work.word(1), 0u);
    EXPECT_EQ(h.work.word(10), 0u);
    EXPECT_EQ(h.work.pool(static_cast<int>(factoryRow()), 16), 0u) << "the stage is ready for the next entry";
}

// ---- the customisation

// A career owning cars 0, 1 and 3 (2 is a third version, 4 not won), on the
// customisation's main menu.
void setCustomisation(MenuHarness& h) {
    setMenu(h);
    h.career.carState[0] = 2;
    h.career.carState[1] = 2;
    h.career.carState[2] = 2;
    h.career.carState[3] = 3;
    h.career.carState[4] = 1;
    h.ext.halfRows[0][0] = 5;
    h.ext.halfRows[1][0] = 6;
    h.ext.halfRows[3][0] = 7;
    h.career.carWonKind = 2;
    h.work.word(1) = 6;
    h.work.word(10) = 1;
}
CustomisePage pageOf(MenuHarness& h) {
    std::array<std::uint32_t, 34> words{};
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = h.work.pool(static_cast<int>(factoryRow()), 64 + i);
    return std::bit_cast<CustomisePage>(words);
}
void putPage(MenuHarness& h, const CustomisePage& page) {
    const auto words = std::bit_cast<std::array<std::uint32_t, 34>>(page);
    for (std::size_t i = 0; i < words.size(); ++i) h.work.pool(static_cast<int>(factoryRow()), 64 + i) = words[i];
}

TEST(FactoryCustomise, TheOwnedCarsAndTheChosenOne) {
    MenuHarness h;
    setCustomisation(h);
    const OwnedCars owned = ownedCarList(h.kit);
    ASSERT_EQ(owned.count, 3);
    EXPECT_EQ(owned.cars[2], 3);
    EXPECT_EQ(owned.codes[2], 7);
    struct Case {
        std::uint32_t chosen;
        bool shown;
        std::int32_t code;
    };
    for (const Case& c : {Case{2, true, 7}, Case{3, false, 0}, Case{0xFFFFFFFFu, false, 0}}) {
        h.work.word(27) = c.chosen;
        frame(h);
        EXPECT_EQ(h.commandsOf(0x904).size(), c.shown ? 1u : 0u) << c.chosen;
        EXPECT_EQ(h.commandsOf(0x707).size(), c.shown ? 1u : 0u) << c.chosen;
        EXPECT_EQ(h.commandsOf(0x903).size(), c.shown ? 1u : 0u) << c.chosen;
        const auto names = h.formatOf(static_cast<std::uint32_t>(h.recordsOf(kinds::drawText)[0].args[3]));
        ASSERT_TRUE(names.has_value());
        EXPECT_EQ(names->values[0], 0x304B90u + 24u * static_cast<std::uint32_t>(c.code)) << "the header's car name";
    }
}

TEST(FactoryCustomise, TheFineAdjustStopsAtItsEdgesAndWrapsOutsideThem) {
    struct Case {
        const char* what;
        std::int32_t component;
        std::array<std::uint8_t, 3> from;
        std::uint16_t buttons;
        std::array<std::uint8_t, 3> to;
    };
    const std::vector<Case> cases = {
        {"20 does not go lower", 0, {20, 50, 50}, kLeft, {20, 50, 50}},
        {"200 does not go higher", 1, {50, 200, 50}, kRight, {50, 200, 50}},
        {"below 20 keeps going down", 2, {50, 50, 10}, kLeft, {50, 50, 9}},
        {"0 wraps within its byte", 2, {50, 50, 0}, kLeft, {50, 50, 255}},
        {"above 200 keeps going up", 0, {255, 50, 50}, kRight, {0, 50, 50}},
        {"all three lower together", 3, {21, 100, 150}, kLeft, {20, 99, 149}},
        {"all three stay when one is at 20", 3, {20, 100, 150}, kLeft, {20, 100, 150}},
        {"all three raise only below 200", 3, {199, 200, 10}, kRight, {199, 200, 10}},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        setCustomisation(h);
        CustomisePage page;
        page.type = 2;
        page.part = 1;
        page.row = c.component;
        putPage(h, page);
        h.work.word(2) = 3;
        h.work.word(5) = 1; // an odd frame: only the press counts
        h.career.colourSets[0][1] = c.from;
        frame(h, c.buttons);
        EXPECT_EQ(h.career.colourSets[0][1], c.to) << c.what;
    }
    {
        // Held on an even frame it moves too.
        MenuHarness h;
        setCustomisation(h);
        CustomisePage page;
        page.type = 2;
        putPage(h, page);
        h.work.word(2) = 3;
        h.work.word(5) = 2;
        h.career.colourSets[0][0] = {100, 100, 100};
        frame(h, 0, kRight);
        EXPECT_EQ(h.career.colourSets[0][0][0], 101);
    }
}

TEST(FactoryCustomise, ThePaletteCancelRestoresThePartsColour) {
    for (const bool decide : {true, false}) {
        MenuHarness h;
        setCustomisation(h);
        for (std::uint32_t k = 0; k < 3; ++k) h.exe.setWord(0x30C0E0 + 48 + 12 + 4 * k, 60 + k);
        h.career.colourSets[0][2] = {11, 12, 13};
        CustomisePage page;
        page.type = 2;
        page.part = 2;
        putPage(h, page);
        h.work.word(2) = 1; // the part choice after the palette mode
        h.work.word(12) = 1;
        frame(h, kCross);
        ASSERT_EQ(h.work.word(2), 4u);
        frame(h, static_cast<std::uint16_t>(kRight | kDown)); // column 1, row 1 from the next frame
        frame(h);
        EXPECT_EQ(h.career.colourSets[0][2], (std::array<std::uint8_t, 3>{60, 61, 62})) << "the live preview";
        frame(h, decide ? kCross : kTriangle);
        EXPECT_EQ(h.work.word(2), 2u);
        EXPECT_EQ(h.career.colourSets[0][2],
                  decide ? (std::array<std::uint8_t, 3>{60, 61, 62}) : (std::array<std::uint8_t, 3>{11, 12, 13}));
    }
}

// The palette keeps each component in its own word; the grid cell shows the
// colour the live preview gives the car, even where a word holds more than
// its byte (no bleeding into the next channel or the alpha).
TEST(FactoryCustomise, ThePaletteGridShowsTheColourThePartGets) {
    struct Case {
        std::array<std::uint32_t, 3> words;
        std::array<std::uint8_t, 3> colour;
    };
    const std::vector<Case> cases = {
        {{60, 61, 62}, {60, 61, 62}},
        {{0x1FF, 0x2A0, 0xFFFFFF80}, {0xFF, 0xA0, 0x80}},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        setCustomisation(h);
        for (std::uint32_t k = 0; k < 3; ++k) h.exe.setWord(0x30C0E0 + 48 + 12 + 4 * k, c.words[k]);
        CustomisePage page;
        page.type = 2;
        page.part = 2;
        page.column = 1;
        page.row = 1;
        putPage(h, page);
        h.work.word(2) = 4; // the palette
        h.work.word(12) = 1;
        frame(h);
        EXPECT_EQ(h.career.colourSets[0][2], c.colour) << "the live preview";
        bool drawn = false;
        for (const auto& q : h.recordsOf(kinds::drawQuad)) {
            if (q.args[16] != 193 || q.args[17] != 172) continue; // column 1, row 1's cell
            drawn = true;
            const auto colour = static_cast<std::uint32_t>(q.args[1]);
            EXPECT_EQ(colour & 0xFFFFFFu, c.colour[0] | c.colour[1] << 8 | c.colour[2] << 16) << std::hex << colour;
            EXPECT_LE(colour >> 24, 128u) << "the cell's alpha is its ease alone";
        }
        EXPECT_TRUE(drawn);
    }
}

// Each of the grid's sixteen cells eases its own alpha from the slide
// counter just before its colour quad, then draws its shadow quad: the
// trace holds one ease a cell, in the cells' order, columns outside.
TEST(FactoryCustomise, EachPaletteCellEasesItsOwnAlpha) {
    MenuHarness h;
    h.setEvenEaseCurve();
    setCustomisation(h);
    h.work.word(9) = 9;
    h.newFrame();
    drawPaletteGrid(h.kit, 0x2C5400, 0, 0);
    std::vector<std::string> cells;
    const auto& calls = h.trace.calls;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind != kinds::ease || calls[i].args[2] != 128) continue;
        EXPECT_EQ(calls[i].args[0], 9);
        EXPECT_EQ(calls[i].args[1], 18);
        ASSERT_LT(i + 2, calls.size());
        ASSERT_EQ(calls[i + 1].kind, kinds::drawQuad) << "the cell's colour quad follows its ease";
        ASSERT_EQ(calls[i + 2].kind, kinds::drawQuad) << "then its shadow";
        const auto colour = static_cast<std::uint32_t>(calls[i + 1].args[1]);
        EXPECT_EQ(colour >> 24, 63u) << "the even curve at half the slide";
        cells.push_back(std::to_string(calls[i + 1].args[16]) + "," + std::to_string(calls[i + 1].args[17]));
    }
    const std::vector<std::string> expected = {"161,142", "161,172", "161,202", "161,232", "193,142", "193,172",
                                               "193,202", "193,232", "225,142", "225,172", "225,202", "225,232",
                                               "257,142", "257,172", "257,202", "257,232"};
    EXPECT_EQ(cells, expected);
}

// The fine-adjust panel likewise: each of its four rows eases the alpha of
// its colour quad just before it, and the preview eases its own just before
// its game call.
TEST(FactoryCustomise, EachAdjustRowAndThePreviewEaseTheirOwnAlpha) {
    MenuHarness h;
    h.setEvenEaseCurve();
    setCustomisation(h);
    h.work.word(9) = 9;
    h.career.colourSets[0][0] = {20, 200, 110};
    h.newFrame();
    drawAdjustPanel(h.kit, 0, 1);
    std::vector<std::string> followers;
    const auto& calls = h.trace.calls;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        if (calls[i].kind != kinds::ease || calls[i].args[2] != 128) continue;
        EXPECT_EQ(calls[i].args[0], 9);
        const auto& next = calls[i + 1];
        if (next.kind == kinds::drawQuad) {
            EXPECT_EQ(static_cast<std::uint32_t>(next.args[1]) >> 24, 63u);
            followers.push_back("quad " + std::to_string(next.args[16]) + "," + std::to_string(next.args[17]));
        } else if (next.kind == kinds::gameCall) {
            EXPECT_EQ(static_cast<std::uint32_t>(next.args[4]) >> 24, 63u);
            followers.push_back("call " + std::to_string(next.args[0]));
        } else {
            followers.push_back("kind " + std::to_string(next.kind));
        }
    }
    const std::vector<std::string> expected = {"quad 171,142", "quad 171,172", "quad 171,202", "quad 171,232",
                                               "call " + std::to_string(0x259B18)};
    EXPECT_EQ(followers, expected);
}

// The part list fades each row but the chosen one, and its footer, by one
// ease for the pair of colour words: each ease is followed by the two
// words' fades.
TEST(FactoryCustomise, ThePartListFadesEachPairOfWordsByOneEase) {
    MenuHarness h;
    h.setEvenEaseCurve();
    setCustomisation(h);
    h.newFrame();
    drawPartList(h.kit, 0x2C5400, 1, 9);
    std::size_t eases = 0;
    const auto& calls = h.trace.calls;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind != kinds::ease || calls[i].args[2] != 127) continue;
        ++eases;
        ASSERT_LT(i + 2, calls.size());
        EXPECT_EQ(calls[i + 1].kind, kinds::fadeWord);
        EXPECT_EQ(calls[i + 2].kind, kinds::fadeWord) << "both words by the one ease";
    }
    EXPECT_EQ(eases, 4u) << "three rows not chosen and the footer";
}

TEST(FactoryCustomise, TheColourSetMovesOnlyWithTwoExtraVariants) {
    for (const std::uint8_t extra : {1, 2}) {
        MenuHarness h;
        setCustomisation(h);
        h.career.carWonKind = extra;
        CustomisePage page;
        page.type = 3;
        putPage(h, page);
        frame(h, kDown);
        EXPECT_EQ(h.career.colourSet, extra == 2 ? 1 : 0) << static_cast<int>(extra);
        if (extra == 1) {
            // The sets after the first are shown as unavailable.
            const auto rows = h.recordsOf(kinds::drawTextTwice); // the title, then the three sets
            ASSERT_EQ(rows.size(), 4u);
            EXPECT_EQ(static_cast<std::uint32_t>(rows[1].args[4]), h.colour(248)) << "the selected first set";
            EXPECT_EQ(static_cast<std::uint32_t>(rows[2].args[4]), h.colour(247));
        }
    }
}

// A career file may hold a set byte above 2. The page's saved copy has room
// for the three sets only (the page's bytes 100..135, pool bytes 356..391): a
// copy at the byte's own index would land past it, and from index 56 on past
// the row's 1,024-byte pool, in the next screen's; a byte of 0xFF read signed
// would land on the snapshot's last colours, which a revert then writes back. The copy goes to
// the set the byte names when read (the byte mod 3), where cancel finds it.
TEST(FactoryCustomise, ASetByteAboveTwoIsReadAsItsSetAndItsCopyStaysInThePage) {
    struct Case {
        std::int8_t setByte;
        std::size_t set;
    };
    for (const Case c : {Case{4, 1}, Case{100, 1}, Case{-1, 0}}) {
        MenuHarness h;
        setCustomisation(h);
        h.career.colourSet = c.setByte;
        h.career.colourSets[c.set][0] = {30, 31, 32};
        for (std::size_t i = 100; i < 256; ++i) h.work.pool(static_cast<int>(factoryRow()), i) = 0xA5A5A5A5u;
        const std::array<std::uint8_t, 76> snapshotBefore = pageOf(h).snapshot;
        h.work.word(12) = 3; // the scheme page saves the set
        frame(h, kCross);
        ASSERT_EQ(pageOf(h).type, 4);
        EXPECT_EQ(pageOf(h).savedSets[c.set][0], (std::array<std::uint8_t, 3>{30, 31, 32})) << int{c.setByte};
        EXPECT_EQ(pageOf(h).snapshot, snapshotBefore) << int{c.setByte};
        for (std::size_t i = 100; i < 256; ++i)
            ASSERT_EQ(h.work.pool(static_cast<int>(factoryRow()), i), 0xA5A5A5A5u)
                << "pool word " << i << ", set byte " << int{c.setByte};
        for (const std::size_t other : {factoryRow() + 1, factoryRow() - 1})
            for (std::size_t i = 0; i < 256; ++i)
                ASSERT_EQ(h.work.pool(static_cast<int>(other), i), 0u) << "row " << other << " word " << i;
        frame(h, kTriangle);
        EXPECT_EQ(h.career.colourSets[c.set][0], (std::array<std::uint8_t, 3>{30, 31, 32}))
            << "cancel puts the set back, set byte " << int{c.setByte};
    }
}

TEST(FactoryCustomise, UndoThenDoneLeavesTheRecordAsOnEntry) {
    MenuHarness h;
    setCustomisation(h);
    h.work.word(10) = 0;
    h.career.countdown = 12;
    h.career.colourSets[2][3] = {1, 2, 3};
    for (int i = 0; i < 40 && h.work.word(10) != 1; ++i) frame(h);
    ASSERT_EQ(h.work.word(10), 1u);
    h.career.colourSets[2][3] = {9, 9, 9};
    h.career.colourMode = 2;
    h.career.name[0] = 'Z'; // outside the snapshot: kept
    h.work.word(12) = 6;
    frame(h, kCross);
    EXPECT_EQ(h.career.colourSets[2][3], (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(h.career.colourMode, 0);
    EXPECT_EQ(h.career.name[0], 'Z');
    h.career.colourMode = 1;
    h.work.word(12) = 8;
    frame(h, kCross);
    for (int i = 0; i < 40 && h.work.word(1) == 6; ++i) frame(h);
    EXPECT_EQ(h.work.word(1), 0u);
    EXPECT_EQ(h.work.word(3), 4u);
    EXPECT_EQ(h.career.colourMode, 1) << "done keeps the changes after the undo";
    EXPECT_EQ(h.career.countdown, 12);
}

TEST(FactoryCustomise, TheLoadingWaitsForTheNextStepOnly) {
    MenuHarness h;
    setCustomisation(h);
    h.work.word(10) = static_cast<std::uint32_t>(-1);
    h.services.queued[0x274240] = {1, 5, 2};
    frame(h);
    EXPECT_EQ(h.work.word(26), 1u);
    frame(h);
    EXPECT_EQ(h.work.word(26), 1u) << "an answer other than the next step repeats the query";
    frame(h);
    EXPECT_EQ(h.work.word(26), 2u);
    h.work.word(26) = 8;
    h.services.queued[0x274240] = {9};
    frame(h);
    EXPECT_EQ(h.work.word(10), 0u) << "the ninth step ends the loading and the fade-in starts";
    EXPECT_EQ(h.recordsOf(kinds::fadeInStep).size(), 1u);
}

TEST(FactoryCustomiseDrawing, PanelsFadeWithTheSlideAndShowPercentages) {
    struct Case {
        std::uint32_t slide;
        std::int32_t fade;
    };
    for (const Case& c : {Case{0, 127}, Case{18, 0}}) {
        MenuHarness h;
        h.setEvenEaseCurve();
        setCustomisation(h);
        CustomisePage page;
        page.type = 2;
        putPage(h, page);
        h.work.word(2) = 3;
        h.work.word(9) = c.slide == 18 ? 17 : 0; // the fine adjust counts up to 18
        if (c.slide == 0) h.work.word(9) = static_cast<std::uint32_t>(-1);
        h.career.colourSets[0][0] = {20, 200, 110};
        frame(h);
        const auto fades = h.recordsOf(kinds::fadeWord);
        ASSERT_FALSE(fades.empty());
        bool seen = false;
        for (const auto& f : fades)
            if (f.args[0] == 243) {
                EXPECT_EQ(f.args[1], c.fade) << c.slide;
                seen = true;
            }
        EXPECT_TRUE(seen);
    }
    EXPECT_EQ(componentPercent(20), 0);
    EXPECT_EQ(componentPercent(200), 100);
    EXPECT_EQ(componentPercent(110), 50);
    EXPECT_LT(componentPercent(0), 0);
    EXPECT_GT(componentPercent(255), 100);
}

TEST(FactoryCustomiseDrawing, TheTurntableAngleWrapsByWholeTurnsAndAZeroTurnStopsNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float period;
        std::uint32_t counter; // work word 8 before the page counts its frame
        float angle;
    };
    // A turn below half the float spacing at 10 no longer lowers the angle;
    // a NaN turn gives NaN after one subtraction.
    for (const Case& c : {Case{4.0f, 19, 2.0f}, Case{4.0f, 3, 2.0f}, Case{0.0f, 19, 10.0f}, Case{-2.0f, 19, 10.0f},
                          Case{1e-7f, 19, 10.0f}, Case{nan, 19, nan}, Case{nan, 3, 2.0f}}) {
        MenuHarness h;
        setCustomisation(h);
        h.exe.setFloat(0x333830, 1.0f);
        h.exe.setFloat(0x333834, 3.0f);
        h.exe.setFloat(0x333838, c.period);
        CustomisePage page;
        page.type = 1;
        putPage(h, page);
        h.work.word(8) = c.counter;
        frame(h);
        const float angle = std::bit_cast<float>(h.work.word(19));
        if (std::isnan(c.angle)) {
            EXPECT_TRUE(std::isnan(angle)) << c.counter;
        } else {
            EXPECT_EQ(angle, c.angle) << c.period << " " << c.counter;
        }
    }
}

// ---- the lists at their ends -----------------------------------------------------------------

// The entry list's last position and the wrap: four entries wrap from 3 to
// 0 and back; with byte 121 at 0 the list is one shorter and wraps at 2.
TEST(FactoryMenu, TheCursorWrapsAtTheLastEntry) {
    struct Case {
        std::uint8_t byte121;
        std::uint32_t from;
        std::uint16_t button;
        std::uint32_t to;
        std::uint32_t prompt;
    };
    const std::vector<Case> cases = {
        {1, 3, kDown, 0, 0 + 14}, {1, 0, kUp, 3, 3 + 14}, {1, 2, kDown, 3, 3 + 14},
        {0, 2, kDown, 0, 0 + 14}, {0, 0, kUp, 2, 3 + 14}, // position 2 holds id 3
    };
    for (const Case& c : cases) {
        MenuHarness h;
        setMenu(h);
        h.career.countdownDone = c.byte121;
        h.work.word(10) = 1;
        h.work.word(12) = c.from;
        frame(h, c.button);
        EXPECT_EQ(h.work.word(12), c.to) << "byte 121 " << int{c.byte121} << " from " << c.from;
        EXPECT_EQ(h.work.word(15), c.prompt) << "byte 121 " << int{c.byte121} << " from " << c.from;
    }
}

// A count above four draws the four ids the list holds; the fifth position
// reads the count itself as its id, as the game's table of five words does.
TEST(FactoryMenu, AFifthPositionReadsTheCountAsItsId) {
    MenuHarness h;
    setMenu(h, 5);
    h.work.word(10) = 1;
    h.work.word(12) = 3;
    frame(h, kDown);
    EXPECT_EQ(h.work.word(12), 4u) << "five entries";
    EXPECT_EQ(h.work.word(15), 5u + 14) << "the prompt of id 5, the count";
    EXPECT_EQ(h.recordsOf(kinds::drawTextTwice).size(), 4u) << "four rows at most";
    h.work.word(12) = 4;
    EXPECT_EQ(factorySelectedId(h.kit, factoryEntryList(h.kit)), 5);
    h.work.word(12) = 5;
    EXPECT_EQ(factorySelectedId(h.kit, factoryEntryList(h.kit)), 0) << "past the five words: position 0";
}

// Every car of the first eighteen owned, and car 18 too: the list holds the
// twelve cars that are not third versions, ending on car 16, and no more.
void ownEveryCar(MenuHarness& h) {
    h.career.carState.fill(2);
    for (std::size_t j = 0; j < 32; ++j) h.ext.halfRows[j][0] = static_cast<std::uint16_t>(100 + j);
}

TEST(FactoryCustomise, AFullOwnedListEndsOnCarSixteen) {
    MenuHarness h;
    setCustomisation(h);
    ownEveryCar(h);
    const OwnedCars owned = ownedCarList(h.kit);
    ASSERT_EQ(owned.count, 12);
    EXPECT_EQ(std::vector<std::int32_t>(owned.cars.begin(), owned.cars.begin() + owned.count),
              (std::vector<std::int32_t>{0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16}));
    EXPECT_EQ(owned.codes[11], 116);
    struct Case {
        std::int32_t position;
        bool found;
        std::int32_t car;
    };
    for (const Case c : {Case{11, true, 16}, Case{12, false, 0}, Case{0, true, 0}, Case{-1, false, 0}}) {
        const OwnedCar at = ownedCarAt(h.kit, c.position);
        EXPECT_EQ(at.found, c.found) << "position " << c.position;
        if (c.found) {
            EXPECT_EQ(at.car, c.car) << "position " << c.position;
        }
    }
}

// The car choice's list: the cursor wraps at its last car, and choosing
// the last car loads it by its own code.
TEST(FactoryCustomise, TheCarChoiceWrapsAtTheLastCarAndLoadsIt) {
    struct Case {
        std::uint32_t from;
        std::uint16_t button;
        std::uint32_t to;
    };
    for (const Case c : {Case{11, kDown, 0}, Case{0, kUp, 11}, Case{10, kDown, 11}}) {
        MenuHarness h;
        setCustomisation(h);
        ownEveryCar(h);
        CustomisePage page;
        page.type = 5;
        putPage(h, page);
        h.work.word(12) = c.from;
        h.work.word(7) = 9;
        h.work.word(24) = 9; // only word 25 holds the cursor
        h.work.word(26) = 9;
        frame(h, c.button);
        EXPECT_EQ(h.work.word(12), c.to) << "from " << c.from;
        EXPECT_EQ(h.work.word(7), 0u) << "a move restarts the slide; from " << c.from;
        const auto moves = h.recordsOf(kinds::moveCursor);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(std::vector<std::int32_t>(moves[0].args, moves[0].args + 4), (std::vector<std::int32_t>{12, 0, 0, 0}))
            << "vertical, wrapping, the first pad, sound 0";
    }
    MenuHarness h;
    setCustomisation(h);
    ownEveryCar(h);
    CustomisePage page;
    page.type = 5;
    putPage(h, page);
    h.work.word(27) = 0;
    h.work.word(12) = 11;
    frame(h, kCross);
    EXPECT_EQ(h.work.word(27), 11u);
    EXPECT_EQ(h.work.word(25), 1u) << "loading the chosen car";
    const auto asked = h.services.of(0x274240);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().args, (std::vector<std::int32_t>{116, 0, 0, 0})) << "car 16's code, step 0";
}

// Each of the four id words is read, the first as well as the last.
TEST(FactoryMenu, EachOfTheFourIdWordsIsRead) {
    MenuHarness h;
    setMenu(h);
    const std::uint32_t ids[4] = {2, 0, 3, 1};
    for (std::uint32_t i = 0; i < 4; ++i) h.exe.setWord(0x32ED10 + 4 * i, ids[i]);
    const FactoryEntries e = factoryEntryList(h.kit);
    EXPECT_EQ(std::vector<std::int32_t>(e.ids.begin(), e.ids.end()), (std::vector<std::int32_t>{2, 0, 3, 1}));
    EXPECT_EQ(e.count, 4);
}

// Without the kit's car table the full list keeps its cars, each of code 0.
TEST(FactoryCustomise, WithoutTheCarTableEveryCodeIsZero) {
    MenuHarness h;
    setCustomisation(h);
    ownEveryCar(h);
    h.tables.ext = nullptr;
    const OwnedCars owned = ownedCarList(h.kit);
    ASSERT_EQ(owned.count, 12);
    EXPECT_EQ(owned.cars[11], 16);
    for (std::int32_t i = 0; i < owned.count; ++i) EXPECT_EQ(owned.codes[static_cast<std::size_t>(i)], 0) << i;
}

} // namespace factory_test
} // namespace varnel::ui::menu::screens
