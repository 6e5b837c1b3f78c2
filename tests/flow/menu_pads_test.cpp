// The two pad records the menus' flow screen makes each tick, and the four
// screens that read them past the button words: the hint strip's pad flag,
// the time attack's password, the controller set-up's first page and the
// pause's sound page. Every pad kind 0..6 is tried for either player.

#include "career/career_rules.hpp"
#include "flow/menu_screen.hpp"
#include "support/menu_harness.hpp"
#include "ui/menu/screens/options/controller_setup.hpp"
#include "ui/menu/screens/pause_menu.hpp"
#include "ui/menu/screens/results/time_attack_results.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace varnel::host {
namespace menu_pads_test {

namespace menu = ui::menu;
namespace cp = ui::menu::screens::controller_pool;
using test::menu::MenuHarness;

constexpr std::uint32_t kNoPad = 0xFFFFFFFFu;

// The host's pads of a tick: the pad of `player` is of `kind` and the other
// one is the usual (a digital first pad, no second pad).
std::array<flow::PadWords, 2> hostPads(std::size_t player, std::uint32_t kind) {
    std::array<flow::PadWords, 2> host{};
    host[1].kind = kNoPad;
    host[player].kind = kind;
    return host;
}

menu::kit::Pads kitPads(const std::array<flow::PadWords, 2>& host) {
    return {kitPadOf(host[0], 0), kitPadOf(host[1], 1)};
}

// A complete time attack run on course 3: laps of 42, 41 and 40 seconds,
// 123 seconds in all.
void putRun(MenuHarness& h) {
    const auto fact = [&](std::size_t k) -> std::uint32_t& { return h.work.word(menu::MenuWork::kRaceFacts + k); };
    fact(0) = 3;
    fact(1) = fact(6) = 4;
    fact(4) = 3;
    fact(5) = 123000;
    for (std::size_t k = 0; k < 3; ++k) fact(9 + k) = static_cast<std::uint32_t>(42000 - 1000 * k);
}

// The password of that run with the pad field `padField`.
std::string passwordWith(std::uint32_t padField) {
    MenuHarness h;
    putRun(h);
    career::RecordPasswordFields fields;
    fields.course = 3;
    fields.time = 123000;
    fields.secondTime = 40000;
    fields.difficulty = padField;
    std::array<std::uint8_t, 43> table{};
    for (std::uint32_t i = 0; i < 32; ++i) table[i] = static_cast<std::uint8_t>('A' + i % 26);
    for (std::uint32_t i = 0; i < 11; ++i) table[32 + i] = static_cast<std::uint8_t>(i);
    const auto password = career::recordPassword(fields, table, 77);
    EXPECT_TRUE(password.ok) << password.error;
    return password.value;
}

std::string shownPassword(const MenuHarness& h) {
    std::string s;
    for (std::size_t i = 0; i < 12; ++i) s.push_back(static_cast<char>(h.work.word(120 + i / 4) >> (8 * (i % 4))));
    return s;
}

std::string timeAttackPassword(const menu::kit::Pads& pads) {
    MenuHarness h;
    h.pads = pads;
    h.services.random = 77;
    putRun(h);
    for (std::uint32_t i = 0; i < 32; ++i) h.exe.setByte(0x30C1B0 + i, static_cast<std::uint8_t>('A' + i % 26));
    for (std::uint32_t i = 0; i < 11; ++i) h.exe.setByte(0x30C1D8 + i, static_cast<std::uint8_t>(i));
    menu::screens::TimeAttackRun run;
    run.course = 3;
    run.complete = true;
    menu::screens::makeRecordPassword(h.kit, run);
    EXPECT_EQ(h.work.word(119), 0u) << "the password is made";
    return shownPassword(h);
}

// The controller set-up of `controller` from its first frame: the page it
// reaches first past the fade-in page, and whether that page is not ported
// (pages 10 and 19 answer so on their first frame).
std::pair<std::int32_t, bool> firstSetUpPage(const menu::kit::Pads& pads, std::int32_t controller) {
    MenuHarness h;
    h.pads = pads;
    std::array<std::uint8_t, 184> layouts{};
    h.kitServices.controllerLayouts = &layouts;
    const int row =
        static_cast<int>(menu::findScreenRowByName(controller == 0 ? "controller1_setup" : "controller2_setup"));
    h.kit.setScreen(0, 6 + controller, 2, 1);
    for (int frame = 0; frame < 80; ++frame) {
        h.newFrame();
        const menu::MenuResult r = menu::runMenuFrame(h.work, h.pads, h.kitServices);
        if (r.kind == 3) return {static_cast<std::int32_t>(r.word(4)), true};
        const auto page = static_cast<std::int32_t>(h.work.pool(row, cp::page));
        if (page != 0 && page != 10 && page != 19) return {page, false};
    }
    return {0, false};
}

// The pause's sound page of the pausing player, one frame with `pressed`:
// whether the settings opened, and, on the track page (nothing pressed), how
// the settings key is shown.
struct SoundPageFrame {
    bool opened = false;
    bool keyInWords = false;  // the text 0x333DB8 at (345, 372) in font 17
    bool keyAsButton = false; // the glyph 17 at (345, 370)
};

SoundPageFrame soundPage(const menu::kit::Pads& pads, std::int32_t player, std::uint16_t pressed) {
    MenuHarness h;
    h.pads = pads;
    h.pads[static_cast<std::size_t>(player)].pressed = pressed;
    const std::size_t row = menu::findScreenRowByName("pause_game");
    h.work.word(107) = static_cast<std::uint32_t>(player);
    h.work.pool(static_cast<int>(row), menu::screens::pause_pool::page) = menu::screens::pause_page::sound;
    menu::screens::PauseContext c(h.kit, row);
    c.player = player;
    h.newFrame();
    c.soundPageStep();
    SoundPageFrame f;
    f.opened = h.work.pool(static_cast<int>(row), menu::screens::pause_pool::settingsOpen) == 1;
    for (const auto& t : h.recordsOf(menu::kit::kinds::drawText))
        if (static_cast<std::uint32_t>(t.args[3]) == 0x333DB8 && t.args[0] == 17 && t.args[1] == 345 &&
            t.args[2] == 372)
            f.keyInWords = true;
    for (const auto& g : h.gameCallsOf(0x25B868))
        if (g.args[1] == 17 && g.args[2] == 345 && g.args[3] == 370) f.keyAsButton = true;
    return f;
}

TEST(MenuPads, EachPadKindOfEitherPlayerReadsAsItsScreensSayThroughTheFourScreens) {
    const std::array<std::string, 3> passwords = {passwordWith(0), passwordWith(1), passwordWith(2)};
    ASSERT_NE(passwords[0], passwords[1]);
    ASSERT_NE(passwords[0], passwords[2]);
    ASSERT_NE(passwords[1], passwords[2]);

    struct Case {
        std::size_t player;
        std::uint32_t kind;
        std::int32_t presence;       // byte 24
        std::int32_t setUp;          // byte 32
        bool stripFlag;              // the hint strip's pad flag (kind 3)
        std::uint32_t passwordField; // the first pad's kind: 3 gives 1, 4 gives 2
        std::int32_t page;           // the set-up's first page past the fade-in
        bool notPorted;
    };
    const Case cases[] = {
        // The first pad: presence 4 for kind 0, else 6; set up 110. The set-up
        // goes by the kind: 0 the presets, 1 and 2 the categories, 3 and 4
        // pages that are not ported, any other leaves.
        {0, 0, 4, 110, false, 0, 1, false},
        {0, 1, 6, 110, false, 0, 3, false},
        {0, 2, 6, 110, false, 0, 3, false},
        {0, 3, 6, 110, true, 1, 10, true},
        {0, 4, 6, 110, false, 2, 19, true},
        {0, 5, 6, 110, false, 0, 25, false},
        {0, 6, 6, 110, false, 0, 25, false},
        // The second pad always reads as absent (presence -1, set up 0): its
        // set-up sees a changed pad on its first frame and leaves; its kind
        // still flags the strip; the password reads only the first pad.
        {1, 0, -1, 0, false, 0, 25, false},
        {1, 1, -1, 0, false, 0, 25, false},
        {1, 2, -1, 0, false, 0, 25, false},
        {1, 3, -1, 0, true, 0, 25, false},
        {1, 4, -1, 0, false, 0, 25, false},
        {1, 5, -1, 0, false, 0, 25, false},
        {1, 6, -1, 0, false, 0, 25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("player " + std::to_string(c.player) + ", kind " + std::to_string(c.kind));
        auto host = hostPads(c.player, c.kind);
        host[c.player].pressed = 0x40;
        host[c.player].now = 0x1234;
        const menu::kit::Pads pads = kitPads(host);
        const flow::PadWords& pad = pads[c.player];
        EXPECT_EQ(pad.kind, c.kind);
        EXPECT_EQ(pad.presence, c.presence);
        EXPECT_EQ(pad.setUpWord, c.setUp);
        EXPECT_EQ(pad.pressed, 0x40) << "the button words are the tick's";
        EXPECT_EQ(pad.now, 0x1234);
        EXPECT_EQ(pad.stick, 0);
        EXPECT_EQ(pad.pressure, (std::array<std::uint8_t, 3>{}));

        MenuHarness strip;
        strip.pads = pads;
        strip.work.word(474) = static_cast<std::uint32_t>(c.player);
        strip.kit.drawPreludeOverlay();
        EXPECT_EQ(strip.work.word(476), c.stripFlag ? 1u : 0u) << "the hint strip's pad flag";

        EXPECT_EQ(timeAttackPassword(pads), passwords[c.passwordField]) << "the password's pad field";

        const auto [page, notPorted] = firstSetUpPage(pads, static_cast<std::int32_t>(c.player));
        EXPECT_EQ(page, c.page) << "the controller set-up";
        EXPECT_EQ(notPorted, c.notPorted);

        // No pad the host makes has the presence word 5: square opens the
        // sound settings, triangle does not, and the key is a button glyph.
        const auto p = static_cast<std::int32_t>(c.player);
        const SoundPageFrame still = soundPage(pads, p, 0);
        EXPECT_TRUE(still.keyAsButton);
        EXPECT_FALSE(still.keyInWords);
        EXPECT_TRUE(soundPage(pads, p, 0x80).opened);
        EXPECT_FALSE(soundPage(pads, p, 0x10).opened);
    }
}

TEST(MenuPads, APadWhosePresenceWordIsFiveOpensTheSoundSettingsWithTriangleAndNamesItsKey) {
    for (const std::int32_t player : {0, 1}) {
        menu::kit::Pads pads{};
        pads[static_cast<std::size_t>(player)].presence = 5;
        const SoundPageFrame still = soundPage(pads, player, 0);
        EXPECT_TRUE(still.keyInWords) << player;
        EXPECT_FALSE(still.keyAsButton) << player;
        EXPECT_TRUE(soundPage(pads, player, 0x10).opened) << player;
        EXPECT_FALSE(soundPage(pads, player, 0x80).opened) << player;
        // The other player's pad of presence 5 changes nothing for the one
        // who paused.
        const SoundPageFrame other = soundPage(pads, 1 - player, 0);
        EXPECT_TRUE(other.keyAsButton) << player;
        EXPECT_FALSE(other.keyInWords) << player;
        EXPECT_TRUE(soundPage(pads, 1 - player, 0x80).opened) << player;
    }
}

} // namespace menu_pads_test
} // namespace varnel::host
