// The game's options over the synthetic disc's executable and the menus'
// art: one pinned trace per screen at a frame where everything is in, each
// drawn by the menus' layer with every text and letter answered.

#include "flow/menu_setup.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "host/menu_tables/menu_text_bank.hpp"
#include "load/pad_data.hpp"
#include "loaded_menus_suite.hpp"
#include "render/frame/frame_facts_check.hpp"
#include "render/menu/menu_art_set.hpp"
#include "support/call_trace_print.hpp"
#include "support/menu_harness.hpp"
#include "support/menu_text_builders.hpp"
#include "support/race_load_builders.hpp"
#include "ui/menu/screens/options/controller_setup.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::host {
namespace options_disc_test {

class OptionsOnTheDisc : public test_suites::LoadedMenusSuite {
protected:
    // The harness over the disc's tables with the menus' colour words, the
    // first pad there, the options list opened from the main menu.
    struct Options {
        test::menu::MenuHarness h;
        MenuTables& tables;

        explicit Options(MenuAssets& a) : tables(*a.tables) {
            h.kitServices.tables = &a.tables->kit();
            tables.setFrameText(&h.trace.text);
            const std::size_t n = std::min<std::size_t>(a.pictures.colours.size(), 256);
            for (std::size_t i = 0; i < n; ++i) h.work.word(138 + i) = a.pictures.colours[i];
            h.pads[0].presence = 4;
            h.pads[0].setUpWord = 110;
            h.career.optionBytes = {0, 12, 12, 12};
            h.kit.setScreen(0, 5, 2, 1);
            h.work.word(26) = 2;
        }
        Options(const Options&) = delete;
        Options& operator=(const Options&) = delete;
        ~Options() { tables.setFrameText(nullptr); }

        // One frame with the first pad's edges and repeat word.
        ui::menu::MenuResult frame(std::uint16_t decide = 0, std::uint16_t repeat = 0) {
            h.pads[0].decide = decide;
            h.pads[0].pressed = decide;
            h.pads[0].repeat = repeat;
            const ui::menu::MenuResult r = ui::menu::runMenuFrame(h.work, h.pads, h.kitServices);
            h.pads[0].decide = h.pads[0].pressed = h.pads[0].repeat = 0;
            return r;
        }
        void frames(int n) {
            for (int i = 0; i < n; ++i) frame();
        }
        // The list's arrival and the header's rise to rest, then the entry
        // chosen and its screen faded in.
        void open(std::uint32_t entry) {
            frames(70);
            h.work.word(12) = entry;
            frame(0x40);
            frames(40);
        }
    };

    void expectDrawn(const Options& o) {
        render::menu::MenuLayerResult result;
        assets_->art->buildLayer(result, o.h.trace, 640.0f);
        EXPECT_GT(result.layer.quads.size() + result.layer.triangles.size(), 0u);
        EXPECT_EQ(result.badGlyphs, 0u);
        EXPECT_EQ(result.badGlyphTexts, 0u);
        EXPECT_EQ(result.emptyTexts, 0u) << "every text is the disc's";
    }
    void pin(const char* title, const Options& o, std::uint64_t hash) {
        test::menu::printCallTraceIfAsked(
            title, o.h.trace, [&](std::uint32_t value) { return assets_->tables->resolveText(value, o.h.trace.text); });
        EXPECT_EQ(render::hashCallTrace(o.h.trace), hash) << title;
    }
};

// The option screens type their prompts from the options' own bank (the
// list's message, work word 110): each screen's prompt is the bank's entry,
// typed in full once its line has had the frames to type it, in words (the
// first pad's set-up on its preset list's first prompt too).
TEST_F(OptionsOnTheDisc, TheOptionScreensTypeTheirPromptsFromTheOptionsBank) {
    ASSERT_NE(assets_->textBank, nullptr);
    const auto options = test::menu::syntheticLayoutTexts()[test::menu::kOptionsBank];
    struct Case {
        std::uint32_t entry;
        std::uint32_t prompt;
    };
    for (const Case& c : {Case{0, 10}, Case{2, 120}, Case{3, 128}, Case{4, 129}, Case{5, 134}}) {
        SCOPED_TRACE(c.entry);
        Options o(*assets_);
        o.h.work.word(110) = MenuTextBank::kMessageBase + test::menu::kOptionsBank;
        assets_->textBank->messageWord = reinterpret_cast<const std::int32_t*>(&o.h.work.word(488));
        o.open(c.entry);
        o.frames(60);
        assets_->textBank->messageWord = nullptr;
        EXPECT_EQ(o.h.work.word(15), c.prompt);
        std::string typed;
        for (const ui::menu::kit::CallRecord& r : o.h.trace.calls)
            if (r.kind == ui::menu::kit::kinds::typedCharacter) typed.push_back(static_cast<char>(32 + r.args[0]));
        EXPECT_EQ(typed, options[c.prompt]);
        const std::string number = "8." + std::to_string(c.prompt) + " ";
        EXPECT_GT(typed.size(), number.size()) << "words after the entry's number " << typed;
    }
}

// Frame 71 after the list opened, the cursor moved down once to the second
// pad's entry: the list active since frame 33 (the fade-in's 32 steps), so
// the header's counter reads 39, drawn with the cursor still on the first
// entry: the seven entries in their rows unfaded, the second dimmed for its
// absent pad, the title rules at full width, the underline not yet grown.
TEST_F(OptionsOnTheDisc, TheListWithItsCursorOnTheSecondPadIsPinned) {
    Options o(*assets_);
    o.frames(70);
    ASSERT_EQ(o.h.work.word(1), 2u);
    o.frame(0, 0x4000);
    ASSERT_EQ(o.h.work.word(12), 1u);
    expectDrawn(o);
    pin("options_menu, entry 1, frame 71", o, 0x36D679EA5FFD5A73ull);
}

// The sound set-up 41 frames after it opened, then one level up on its first
// row: the three rows with their bars (14, 13, 13), the first one lit, the
// output row with STEREO chosen, the scale and the rules.
TEST_F(OptionsOnTheDisc, TheSoundSetUpAfterALevelUpIsPinned) {
    Options o(*assets_);
    o.open(2);
    ASSERT_EQ(o.h.work.word(4), 8u);
    o.frame(0, 0x2000);
    ASSERT_EQ(o.h.career.optionBytes[1], 13u);
    expectDrawn(o);
    pin("sound_setup, row 0 up, frame 42", o, 0x70CC51049FD93B8Aull);
}

// The screen position two frames after a move right: the cross and the
// diamond, the right arrow lit while its animator runs, the corner marks.
TEST_F(OptionsOnTheDisc, TheScreenPositionAfterAMoveRightIsPinned) {
    Options o(*assets_);
    o.open(3);
    ASSERT_EQ(o.h.work.word(4), 9u);
    o.frame(0, 0x2000);
    o.frame();
    ASSERT_EQ(o.h.work.pool(5, 5), 2u);
    expectDrawn(o);
    pin("screen_position, x 2, frame 43", o, 0x552E4B81269ABFBBull);
}

// The brightness pattern 41 frames after it opened.
TEST_F(OptionsOnTheDisc, TheBrightnessPatternIsPinned) {
    Options o(*assets_);
    o.open(4);
    ASSERT_EQ(o.h.work.word(4), 10u);
    expectDrawn(o);
    pin("brightness, frame 41", o, 0x274066BCCFB107CEull);
}

// The music player's choice moved right once: the title, the second entry's
// letters, the right arrow lit.
TEST_F(OptionsOnTheDisc, TheMusicPlayersSecondEntryIsPinned) {
    Options o(*assets_);
    o.open(5);
    ASSERT_EQ(o.h.work.word(4), 11u);
    o.frame(0, 0x2000);
    ASSERT_EQ(o.h.work.word(11), 1u);
    expectDrawn(o);
    pin("music_player, entry 1, frame 42", o, 0xB1A6F20E5E9BD03Aull);
}

// The music room 90 frames after its restart on the disc's words, the
// intro's voice pair answered at once, the cursor moved to the second track
// on frame 80: its panel ("THE SECOND" over "TRACK OF THE DISC", "TRACK 2",
// the title line), the arrows, the four light strips and the two of the
// panel, the curtain's lines and quad, the backdrop's tiles.
TEST_F(OptionsOnTheDisc, TheMusicRoomOnItsSecondTrackIsPinned) {
    Options o(*assets_);
    const std::size_t row = ui::menu::findScreenRowByName("music_room");
    ui::menu::restartMusicRoom(o.h.work, static_cast<int>(row), *assets_->tables->kit().ext->reader);
    o.h.services.standing[0x2A0580] = 0;
    const auto roomFrame = [&](std::uint16_t pressed) {
        o.h.newFrame();
        o.h.pads[0].pressed = pressed;
        const ui::menu::MenuResult r = ui::menu::screenRows()[row].handler(o.h.kit, row);
        o.h.pads[0].pressed = 0;
        return r;
    };
    // -1 while no track plays yet (the intro), then 1: the room stays.
    for (int f = 0; f < 90; ++f) ASSERT_GE(static_cast<std::int32_t>(roomFrame(f == 80 ? 0x2000 : 0).word(1)), -1) << f;
    ASSERT_EQ(o.h.work.pool(static_cast<int>(row), 2), 1u) << "on the second track";
    expectDrawn(o);
    pin("music_room, track 1, frame 90", o, 0xD41B3AFDBAB36FC5ull);
}

// The first pad's set-up 40 frames after it opened, then the preset list's
// cursor moved right and one more frame: the header, the cursor's text and
// the pad kind's caption, the leader lines growing toward their labels, the
// list's arrows with the right one lit, the pad picture over the scanlines.
TEST_F(OptionsOnTheDisc, TheFirstPadsPresetListIsPinned) {
    Options o(*assets_);
    o.h.pads[0].setUpWord = 110;
    o.open(0);
    ASSERT_EQ(o.h.work.word(4), 6u);
    const std::size_t row = ui::menu::findScreenRowByName("controller1_setup");
    ASSERT_EQ(o.h.work.pool(static_cast<int>(row), 1), 1u) << "on the preset list";
    o.h.pads[0].pressed = 0x2000;
    ui::menu::runMenuFrame(o.h.work, o.h.pads, o.h.kitServices);
    o.h.pads[0].pressed = 0;
    o.frame();
    ASSERT_EQ(o.h.work.pool(static_cast<int>(row), 59), 1u) << "the cursor on the second preset";
    expectDrawn(o);
    pin("controller1_setup, preset 1, frame 43", o, 0xA518F8C668BD25AEull);
}

// The race loader's pad tables and the controller set-up's presets lie side
// by side in the executable (the vibration patterns' table just below the
// presets, the driver rows just above them): on one disc each reader gets
// its own bytes, the patterns as the race tables write them and each
// preset table's row 0 the default set-up's row of its pad kind.
TEST_F(OptionsOnTheDisc, ThePadPresetsAndThePadDriversTablesEachReadTheirOwnBytes) {
    const auto pad = load::readPadTables(assets_->exe);
    ASSERT_TRUE(pad.ok) << pad.error;
    const test::PadTablesSpec written = test::defaultPadTables();
    for (std::size_t k = 0; k < 4; ++k) {
        const auto& read = pad.value.vibrationPatterns[k];
        ASSERT_EQ(read.size(), written.patterns[k].size()) << k;
        for (std::size_t s = 0; s < read.size(); ++s) {
            const test::PatternStep& step = written.patterns[k][s];
            EXPECT_EQ(read[s], (sim::VibrationStep{step.firstMotor, step.secondMotor, step.ticks})) << k << " " << s;
        }
    }
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(pad.value.pressureRows[r], written.rows[r]) << r;
        EXPECT_EQ(pad.value.steeringRows[r], written.rows[r + 3]) << r;
    }

    struct Case {
        std::int32_t field, row;
        std::array<std::uint8_t, 8> sources;
    };
    const Case cases[] = {
        {0, 0, {0x06, 0x0D, 0x0E, 0x0A, 0x09, 0x0B, 0x07, 0x08}},
        {1, 0, {0x11, 0x0D, 0x0E, 0x0A, 0x09, 0x0B, 0x07, 0x08}}, // 0x22 and 0x23 moved down by 21
        {2, 0, {0x11, 0x22, 0x23, 0x0A, 0x09, 0x0B, 0x07, 0x08}},
        {3, 0, {0x13, 0x14, 0x15, 0x05, 0x03, 0x0B, 0x09, 0x0A}},
        {4, 0, {0x17, 0x0A, 0x09, 0x05, 0x03, 0x0B, 0x07, 0x08}},
        {0, 1, {0x06, 0x0E, 0x0A, 0x09, 0x0D, 0x0B, 0x07, 0x08}},
        {2, 17, {0x11, 0x23, 0x0A, 0x09, 0x22, 0x0B, 0x07, 0x08}},
        {4, 7, {0x17, 0x03, 0x0A, 0x09, 0x05, 0x0B, 0x07, 0x08}},
    };
    for (const Case& c : cases) {
        Options o(*assets_);
        std::array<std::uint8_t, 184> layouts{};
        o.h.kitServices.controllerLayouts = &layouts;
        const std::int32_t misses = assets_->tables->reader().misses();
        ui::menu::screens::applyPadPreset(o.h.kit, 0, 1, c.field, c.row);
        const auto at = layouts.begin() + 92 + 8 * c.field;
        EXPECT_EQ(std::vector<std::uint8_t>(at, at + 8), std::vector<std::uint8_t>(c.sources.begin(), c.sources.end()))
            << "field " << c.field << " row " << c.row;
        EXPECT_EQ(assets_->tables->reader().misses(), misses) << "every byte on the disc";
    }
}

} // namespace options_disc_test
} // namespace varnel::host
