// The main menu's art as the menus' load reads it from the synthetic disc:
// the entries' words, the logo and the marks as sprite pictures, the fonts
// the main menu and the not-ported overlay write with, every character of
// them inked, the typed messages' glyphs under every code of the text
// banks and a prompt typed from them, and the slideshow's durations from the
// figure's pose counts.
#include "flow/menu_figure.hpp"
#include "flow/menu_setup.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "host/menu_tables/menu_text_bank.hpp"
#include "loaded_menus_suite.hpp"
#include "support/character_builders.hpp"
#include "support/menu_harness.hpp"
#include "support/menu_text_builders.hpp"
#include "ui/menu/kit/call_trace.hpp"
#include "ui/menu/screens/select_backdrop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace varnel::host {
namespace {

class MainMenuArtOnTheDisc : public test_suites::LoadedMenusSuite {
protected:
    static const assets::RgbaSheet& sheetOf(std::int32_t reference) {
        return assets_->pictures.pictures.at(static_cast<std::uint32_t>(reference) - 0x80000000u);
    }
    // Texels of the rectangle whose alpha is not zero.
    static std::uint32_t ink(const assets::RgbaSheet& s, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                             std::uint32_t h) {
        std::uint32_t n = 0;
        for (std::uint32_t j = y; j < y + h && j < s.height; ++j)
            for (std::uint32_t i = x; i < x + w && i < s.width; ++i)
                if (s.rgba[(std::size_t{j} * s.width + i) * 4 + 3] != 0) ++n;
        return n;
    }
    static std::uint32_t ink(const assets::RgbaSheet& s) { return ink(s, 0, 0, s.width, s.height); }
};

// The printable characters every font carries, space aside.
const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:;!?'\"-+()/&%#*=<>[]_";

TEST_F(MainMenuArtOnTheDisc, EveryEntryTheLogoAndTheMarksHaveAPictureOfTheirOwn) {
    const MenuArt& art = assets_->art->art();
    struct Case {
        std::uint32_t sprite;
        const char* what;
        bool solid = false; // a bar of full ink
    };
    const Case cases[] = {
        {151, "entry 0 selected"},          {152, "entry 1 selected"},
        {153, "entry 2 selected"},          {154, "entry 3 selected"},
        {155, "entry 4 selected"},          {157, "entry 0 not selected"},
        {158, "entry 1 not selected"},      {159, "entry 2 not selected"},
        {160, "entry 3 not selected"},      {161, "entry 4 not selected"},
        {162, "the corner mark"},           {163, "the rule", true},
        {164, "the cursor mark"},           {165, "the logo"},
        {85, "the title's plate", true},    {89, "the title plate's end"},
        {83, "the subtitle's plate", true}, {87, "the subtitle plate's end"},
    };
    std::set<std::vector<std::uint8_t>> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.sprite, art.sprites.size());
        const ArtSprite& s = art.sprites[c.sprite];
        ASSERT_NE(s.primary, -1);
        const assets::RgbaSheet& sheet = sheetOf(s.primary);
        EXPECT_EQ(static_cast<std::int32_t>(sheet.width), s.r2);
        EXPECT_EQ(static_cast<std::int32_t>(sheet.height), s.r3);
        // Drawn where the main menu places it: the rectangle's corner words
        // are 1 (a selected entry's first word, below, moves it right).
        if (c.sprite < 151 || c.sprite > 155) {
            EXPECT_EQ(s.r0, 1);
        }
        EXPECT_EQ(s.r1, 1);
        EXPECT_GT(ink(sheet), sheet.width * sheet.height / 40) << "inked";
        if (c.solid) {
            EXPECT_EQ(ink(sheet), sheet.width * sheet.height) << "a bar";
        } else {
            EXPECT_LT(ink(sheet), sheet.width * sheet.height * 3 / 4) << "a word or a mark, not a block";
        }
        EXPECT_TRUE(seen.insert(sheet.rgba).second) << "a picture of its own";
    }
    // A selected entry, drawn at (0, y - 3), stands between the scrolling
    // column (from x 14, its widest line ending before x 270; the fourth and
    // fifth entries' rows lie in its rows) and the list at x 500; one not
    // selected fits between x 500 and the right edge.
    for (std::uint32_t i = 0; i < 5; ++i) {
        const ArtSprite& selected = art.sprites[151 + i];
        EXPECT_GE(selected.r0 - 1, 270) << i;
        EXPECT_LE(selected.r0 - 1 + selected.r2, 500) << i;
        EXPECT_GE(selected.r2, 150) << i;
        EXPECT_LE(art.sprites[157 + i].r2, 140) << i;
    }
}

// The scrolling column draws its twenty rows in font 105, font 5 at x 224
// sixteenths (14): every row ends before x 270, where the selected entry's
// word stands beside it.
TEST_F(MainMenuArtOnTheDisc, TheColumnsRowsEndBeforeTheSelectedEntry) {
    MenuTables& tables = *assets_->tables;
    for (std::uint32_t i = 0; i < 20; ++i) {
        const std::int32_t width = tables.textWidth(5, 0x80000000u | (0x32D478u + 56u * i));
        EXPECT_GT(width, 0) << "row " << i;
        EXPECT_LE(14 + width, 270) << "row " << i;
    }
}

TEST_F(MainMenuArtOnTheDisc, TheMenusFontsCarryEveryCharacterInked) {
    const MenuArt& art = assets_->art->art();
    MenuTables& tables = *assets_->tables;
    // 2: the title; 3: the hint strip and the not-ported overlay; 5: the
    // column (drawn as font 105); 6: the subtitle; 1 and 7: the mode
    // screens' and the course card's texts; 0: the option screens' and the
    // course list's headings, in the title's cells; 8 and 20: the pages'
    // names, rows and questions and the results' lines; 10: the typed
    // captions; 11: the pages' small lines; 13: the information panel's
    // and the saving mark's; 14 and 17: the results' headings and lines;
    // 19: the results' titles and menu lines; 13, 14, 17 and 19 in the
    // cells of 1, 2, 5 and 7.
    for (const std::int32_t number : {0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 13, 14, 17, 19, 20}) {
        SCOPED_TRACE("font " + std::to_string(number));
        const ArtFont& f = art.fonts.at(static_cast<std::size_t>(number));
        ASSERT_NE(f.picture, -1);
        ASSERT_GT(f.columns, 0);
        const assets::RgbaSheet& sheet = sheetOf(f.picture);
        const auto cellW = static_cast<std::uint32_t>(f.cellW), cellH = static_cast<std::uint32_t>(f.cellH);
        const auto columns = static_cast<std::uint32_t>(f.columns);
        ASSERT_EQ(sheet.width, columns * cellW);
        ASSERT_EQ(sheet.height, (columns + 95) / columns * cellH);
        for (const char c : kAlphabet) {
            const std::uint32_t k = static_cast<std::uint32_t>(c) - 32;
            EXPECT_GE(ink(sheet, k % columns * cellW, k / columns * cellH, cellW, cellH), 3u) << "'" << c << "'";
            EXPECT_GT(f.advances[k], 1) << "'" << c << "'";
            EXPECT_LE(f.advances[k], f.cellW) << "'" << c << "'";
        }
        EXPECT_EQ(ink(sheet, 0, 0, cellW, cellH), 0u) << "the space is blank";
        EXPECT_GT(f.advances[0], 1) << "the space advances";
        // The menus' text routine measures with the same advances.
        const std::string word = "Main Menu 2";
        std::int32_t sum = 0;
        // Font 11's row is the routine's last: a code of 96 or more is
        // past the table and adds nothing.
        for (const char c : word)
            if (number % 12 != 11 || c < 96) sum += f.advances[static_cast<std::size_t>(c - 32)];
        const std::vector<std::uint8_t> text(word.c_str(), word.c_str() + word.size() + 1);
        tables.setFrameText(&text);
        EXPECT_EQ(tables.textWidth(static_cast<std::uint32_t>(number), 0x40000000u), sum);
        tables.setFrameText(nullptr);
    }
}

TEST_F(MainMenuArtOnTheDisc, TheTextBanksTypeWordsFromTheGlyphSheet) {
    ASSERT_NE(assets_->textBank, nullptr);
    MenuTextBank& bank = *assets_->textBank;
    const MenuArt& art = assets_->art->art();
    // Sprite 0 is the glyph sheet: 32 columns of 16 x 16 cells.
    const ArtSprite& sheetSprite = art.sprites.at(0);
    ASSERT_NE(sheetSprite.primary, -1);
    const assets::RgbaSheet& sheet = sheetOf(sheetSprite.primary);
    ASSERT_EQ(sheet.width, 512u);
    ASSERT_GE(sheet.height, 16u * ((test::menu::kMessageGlyphs + 31) / 32));
    for (const char c : kAlphabet) {
        const std::uint32_t g = static_cast<std::uint32_t>(c) - 32;
        EXPECT_GE(ink(sheet, 16 * (g % 32), 16 * (g / 32), 16, 16), 3u) << "'" << c << "'";
    }
    auto glyphs = assets::readInformationLineGlyphs(assets_->exe);
    ASSERT_TRUE(glyphs.ok) << glyphs.error;
    for (std::uint32_t k = 0; k < test::menu::kMessageGlyphs; ++k) {
        // A character's glyph (the career name's too) is its number less 32,
        // and every glyph advances the pen within its cell.
        EXPECT_EQ(glyphs.value.glyphOfCharacter[k], k);
        ASSERT_LT(k, glyphs.value.advances.size());
        EXPECT_GE(glyphs.value.advances[k], 2u) << k;
        EXPECT_LE(glyphs.value.advances[k], 16u) << k;
    }

    // Every entry of every bank: glyph codes, page ends and line breaks
    // only, reading as the words the disc's description gives.
    const auto entryText = [&](std::uint32_t k) {
        std::vector<std::uint16_t> codes;
        for (std::uint32_t i = 0; bank.charAt(k, i) != 0 && i < 4096; ++i)
            codes.push_back(static_cast<std::uint16_t>(bank.charAt(k, i)));
        return test::menu::messageText(codes);
    };
    std::int32_t word = 0;
    bank.messageWord = &word;
    const auto layout = test::menu::syntheticLayoutTexts();
    for (std::uint32_t b = 0; b < layout.size(); ++b) {
        word = b == 0 ? 0 : static_cast<std::int32_t>(MenuTextBank::kMessageBase + b);
        ASSERT_EQ(bank.entryCount(), static_cast<std::int32_t>(layout[b].size())) << "bank " << b;
        for (std::uint32_t e = 0; e < layout[b].size(); ++e) EXPECT_EQ(entryText(e), layout[b][e]);
    }
    for (std::uint32_t m = 0; m < bank.modeBanks.size(); ++m) {
        bank.forcedBank = m;
        const auto texts = test::menu::syntheticModeTexts(m);
        ASSERT_EQ(bank.entryCount(), static_cast<std::int32_t>(texts.size())) << "mode " << m;
        for (std::uint32_t e = 0; e < texts.size(); ++e) EXPECT_EQ(entryText(e), texts[e]);
    }
    bank.forcedBank = MenuTextBank::kNoForcedBank;
    bank.messageWord = nullptr;
}

// The selection backdrop's side pictures, 108 for the class choice and 109
// for the runners' pages, stand on the disc: the backdrop leaves no sprite
// without a picture.
TEST_F(MainMenuArtOnTheDisc, TheSelectionBackdropsSidePicturesAreOnTheDisc) {
    for (const std::int32_t picture : {0, 1}) {
        SCOPED_TRACE(picture);
        test::menu::MenuHarness h;
        h.kitServices.tables = &assets_->tables->kit();
        h.newFrame();
        ui::menu::screens::drawSelectBackdrop(h.kit, picture, 0);
        render::menu::MenuLayerResult layer;
        assets_->art->buildLayer(layer, h.trace, 640.0f);
        EXPECT_EQ(layer.missingSprites, 0u);
        const ArtSprite& side = assets_->art->art().sprites.at(static_cast<std::size_t>(108 + picture));
        ASSERT_NE(side.primary, -1);
        EXPECT_GT(ink(sheetOf(side.primary)), 100u) << "the picture is inked";
    }
}

// The VS course page's pictures, sprites 211 to 217 (one a course), stand
// on the disc, each inked and each a picture of its own.
TEST_F(MainMenuArtOnTheDisc, TheVsCoursePagesPicturesAreOnTheDisc) {
    const MenuArt& art = assets_->art->art();
    std::vector<std::vector<std::uint8_t>> seen;
    for (std::size_t sprite = 211; sprite <= 217; ++sprite) {
        SCOPED_TRACE(sprite);
        const ArtSprite& s = art.sprites.at(sprite);
        ASSERT_NE(s.primary, -1);
        const assets::RgbaSheet& sheet = sheetOf(s.primary);
        EXPECT_EQ(sheet.width, 160u);
        EXPECT_EQ(sheet.height, 64u);
        EXPECT_GT(ink(sheet), 500u);
        for (const std::vector<std::uint8_t>& other : seen) EXPECT_NE(sheet.rgba, other);
        seen.push_back(sheet.rgba);
    }
}

// A prompt typed by the kit from the disc's bank: each character a glyph of
// the sheet, the pen moved by the disc's advances, and the layer drawing
// every one of them.
TEST_F(MainMenuArtOnTheDisc, APromptTypesItsWordsAcrossTheLine) {
    test::menu::MenuHarness h;
    h.kitServices.tables = &assets_->tables->kit();
    const std::string prompt = test::menu::syntheticLayoutTexts()[0][3];
    // Eleven sixteenths of a character a frame: the whole line by frame 40.
    for (int frame = 0; frame < 48; ++frame) {
        h.newFrame();
        h.kit.showMessage(0x24EFAC, 3);
    }
    auto glyphs = assets::readInformationLineGlyphs(assets_->exe);
    ASSERT_TRUE(glyphs.ok) << glyphs.error;
    const auto typed = h.recordsOf(ui::menu::kit::kinds::typedCharacter);
    std::string shown;
    std::int32_t pen = 30;
    for (const ui::menu::kit::CallRecord& r : typed) {
        shown.push_back(static_cast<char>(32 + r.args[0]));
        EXPECT_EQ(r.args[1], pen) << shown;
        EXPECT_EQ(r.args[2], 374);
        pen += glyphs.value.advances.at(static_cast<std::size_t>(r.args[0]));
    }
    EXPECT_EQ(shown, prompt);
    EXPECT_LT(pen, 607) << "one line";

    render::menu::MenuLayerResult layer;
    assets_->art->buildLayer(layer, h.trace, 640.0f);
    EXPECT_EQ(layer.badCharacters, 0u);
    EXPECT_EQ(layer.unhandled[ui::menu::kit::kinds::typedCharacter], 0u);
    EXPECT_GE(layer.layer.quads.size(), typed.size());
}

// The ease between two steps of the curve sums the hundredths of both: with
// the disc's divisor every value lies between its two steps' values, so a
// fade runs smoothly instead of jumping at each step.
TEST_F(MainMenuArtOnTheDisc, TheEaseCurveRunsBetweenItsSteps) {
    const ui::menu::kit::KitTables& tables = assets_->tables->kit();
    EXPECT_EQ(std::bit_cast<float>(tables.gauge[20]), 20000.0f);
    test::menu::MenuHarness h;
    h.kitServices.tables = &tables;
    // Duration 1900 and scale 200: t = 100 i + m is step i mixed with m
    // hundredths of step i + 1, a step's value is the step itself.
    for (std::int32_t t = 0; t < 1900; ++t) {
        const std::int32_t i = t / 100;
        const float value = h.kit.ease(0, t, 1900, 200);
        const auto low = static_cast<float>(std::min(tables.gauge[i], tables.gauge[i + 1]));
        const auto high = static_cast<float>(std::max(tables.gauge[i], tables.gauge[i + 1]));
        ASSERT_GE(value, low) << "t " << t;
        ASSERT_LE(value, high) << "t " << t;
    }
    EXPECT_EQ(h.kit.ease(0, 1900, 1900, 200), static_cast<float>(tables.gauge[19])) << "the end";
}

// The scanlines' colour words let the menu show through: light and dark
// lines at a low alpha, the words beside them opaque greys.
TEST_F(MainMenuArtOnTheDisc, TheScanlinesAreFaint) {
    const std::vector<std::uint32_t>& colours = assets_->pictures.colours;
    ASSERT_EQ(colours.size(), 256u);
    EXPECT_EQ(colours[126], 0x20000000u) << "dark";
    EXPECT_EQ(colours[127], 0x10C0C0C0u) << "light";
    EXPECT_EQ(colours[125], 0x807D7D7Du);
}

// The backdrops' band of scan lines and the veil over it (the records, the
// garage, the new entry, the options' pages, the results; the status
// report's own three words): dark lines under a translucent veil, so the
// near-white texts over them read (a grey band under a grey veil left them
// grey on grey).
TEST_F(MainMenuArtOnTheDisc, TheBackdropsBandIsDarkUnderATranslucentVeil) {
    const std::vector<std::uint32_t>& colours = assets_->pictures.colours;
    ASSERT_EQ(colours.size(), 256u);
    for (const auto& [lines, veils] : {std::pair{128, std::vector{129}}, std::pair{159, std::vector{158, 156}}}) {
        SCOPED_TRACE(lines);
        const std::uint32_t l = colours[static_cast<std::size_t>(lines)];
        EXPECT_EQ(l >> 24, 0x80u) << "opaque lines";
        for (int shift = 0; shift < 24; shift += 8) EXPECT_LE((l >> shift) & 0xFF, 0x60u) << std::hex << l;
        for (const int v : veils) {
            const std::uint32_t c = colours[static_cast<std::size_t>(v)];
            EXPECT_LT(c >> 24, 0x60u) << v << " lets the lines show through";
            for (int shift = 0; shift < 24; shift += 8) EXPECT_LE((c >> shift) & 0xFF, 0x40u) << v;
        }
    }
}

// The screens mark the chosen line or answer by its colour word alone (the
// card's questions, the no-folder question) or beside a cursor: each chosen
// word must stand out from the word of the lines not chosen, both opaque.
TEST_F(MainMenuArtOnTheDisc, AChosenLinesColourStandsOutFromTheOthers) {
    const std::vector<std::uint32_t>& colours = assets_->pictures.colours;
    ASSERT_EQ(colours.size(), 256u);
    const struct {
        const char* where;
        std::size_t chosen, other;
    } pairs[] = {
        {"the results' menu lines, the pause's sound rows", 232, 235},
        {"the gearbox's AT and MT", 240, 251},
        {"the yes and no answers, the card's dialog choices", 248, 251},
        {"the main menu's entry rules", 248, 246},
        {"a near-white text and its second copy two lines right and below it", 251, 246},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.where);
        const std::uint32_t a = colours[p.chosen], b = colours[p.other];
        EXPECT_EQ(a >> 24, 0x80u);
        EXPECT_EQ(b >> 24, 0x80u);
        std::int32_t apart = 0;
        for (int shift = 0; shift < 24; shift += 8)
            apart = std::max(apart, std::abs(static_cast<std::int32_t>((a >> shift) & 0xFF) -
                                             static_cast<std::int32_t>((b >> shift) & 0xFF)));
        EXPECT_GE(apart, 96) << std::hex << a << " beside " << b;
    }
}

TEST_F(MainMenuArtOnTheDisc, TheSlideshowShowsEachPictureForItsSetsPoses) {
    ASSERT_NE(assets_->figure, nullptr);
    EXPECT_EQ(assets_->figure->setPoseCounts, test::character::kMenuFigurePoseCounts);
    EXPECT_EQ(assets_->tables->kit().figurePoseCounts, assets_->figure->setPoseCounts);
    for (const std::uint32_t d : assets_->figure->setPoseCounts) {
        // Long enough to fade in over 48 frames and out over 48; never 0,
        // which would advance the picture every frame.
        EXPECT_GE(d, 100u);
        EXPECT_LE(d, 300u);
    }
}

} // namespace
} // namespace varnel::host
