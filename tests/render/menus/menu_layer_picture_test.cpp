// One menus frame's layer built from its call trace and drawn by the menus'
// recorder on the CPU reference device at a 16:9 size: the stretched bar
// reaches both edges and the texts inside it move with it as one centred
// block, the list moves to the middle, and the hint strip's left caption
// stays at the left edge while its right one moves to the right edge. And
// the main menu as it runs on the synthetic disc, drawn from the disc's art:
// its words, logo, marks and texts inked where the main menu places them,
// with the not-ported overlay's line over it.

#include "config/race_options.hpp"
#include "flow/menu_entry.hpp"
#include "flow/menu_screen.hpp"
#include "flow/menu_setup.hpp"
#include "render/menu/menu_art_set.hpp"
#include "render/menus/layer_pictures.hpp"
#include "render/menus/layer_record.hpp"
#include "render/menus/menu_recorder.hpp"

#include "flow/menu_figure.hpp"
#include "render/menu/course_card_fixture.hpp"
#include "render/pass_fixtures.hpp"
#include "support/character_builders.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/figure_setup.hpp"

#include <gtest/gtest.h>

#include "core/png.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace varnel::render {
namespace {

constexpr std::uint32_t kShotWidth = 1280, kShotHeight = 720;

// Three-by-five glyphs of the letters and digits, a row of three bits each.
constexpr std::array<std::array<std::uint8_t, 5>, 36> kGlyphRows = {{
    {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6}, {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7}, {7, 4, 6, 4, 4},
    {3, 4, 5, 5, 3}, {5, 5, 7, 5, 5}, {7, 2, 2, 2, 7}, {1, 1, 1, 5, 2}, {5, 5, 6, 5, 5}, {4, 4, 4, 4, 7},
    {5, 7, 7, 5, 5}, {6, 5, 5, 5, 5}, {2, 5, 5, 5, 2}, {6, 5, 6, 4, 4}, {2, 5, 5, 6, 3}, {6, 5, 6, 5, 5},
    {3, 4, 2, 1, 6}, {7, 2, 2, 2, 2}, {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 5, 7, 7, 5}, {5, 5, 2, 5, 5},
    {5, 5, 2, 2, 2}, {7, 1, 2, 4, 7}, {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {6, 1, 2, 4, 7}, {6, 1, 2, 1, 6},
    {5, 5, 7, 1, 1}, {7, 4, 6, 1, 6}, {3, 4, 6, 5, 2}, {7, 1, 2, 2, 2}, {2, 5, 2, 5, 2}, {2, 5, 3, 1, 6},
}};

// A font sheet of 16 columns of 16 x 20 cells for characters 32..127, the
// glyphs drawn three pixels to a bit, white on clear.
assets::RgbaSheet fontSheet() {
    assets::RgbaSheet s;
    s.width = 256;
    s.height = 120;
    s.rgba.assign(std::size_t{s.width} * s.height * 4, 0);
    for (int ch = 32; ch < 128; ++ch) {
        int glyph = -1;
        if (ch >= 'A' && ch <= 'Z') glyph = ch - 'A';
        if (ch >= '0' && ch <= '9') glyph = 26 + ch - '0';
        if (glyph < 0) continue;
        const int cx = (ch - 32) % 16 * 16 + 2;
        const int cy = (ch - 32) / 16 * 20 + 2;
        for (int row = 0; row < 5; ++row)
            for (int bit = 0; bit < 3; ++bit) {
                if ((kGlyphRows[static_cast<std::size_t>(glyph)][static_cast<std::size_t>(row)] >> (2 - bit) & 1) == 0)
                    continue;
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 3; ++x) {
                        const std::size_t at = (static_cast<std::size_t>(cy + row * 3 + y) * s.width +
                                                static_cast<std::size_t>(cx + bit * 3 + x)) *
                                               4;
                        s.rgba[at] = s.rgba[at + 1] = s.rgba[at + 2] = s.rgba[at + 3] = 255;
                    }
            }
    }
    return s;
}

// The race-side screens' lone sprite: 200 x 213 texels, the digits 0 to 9
// in cells of 20 x 16 from texel y 197, white on clear.
assets::RgbaSheet digitSheet() {
    assets::RgbaSheet s;
    s.width = 200;
    s.height = 213;
    s.rgba.assign(std::size_t{s.width} * s.height * 4, 0);
    for (int d = 0; d < 10; ++d)
        for (int row = 0; row < 5; ++row)
            for (int bit = 0; bit < 3; ++bit) {
                if ((kGlyphRows[static_cast<std::size_t>(26 + d)][static_cast<std::size_t>(row)] >> (2 - bit) & 1) == 0)
                    continue;
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 3; ++x) {
                        const std::size_t at = (static_cast<std::size_t>(197 + row * 3 + y) * s.width +
                                                static_cast<std::size_t>(20 * d + 5 + bit * 3 + x)) *
                                               4;
                        s.rgba[at] = s.rgba[at + 1] = s.rgba[at + 2] = s.rgba[at + 3] = 255;
                    }
            }
    return s;
}

ui::menu::kit::CallRecord& record(ui::menu::kit::CallTrace& trace, std::uint8_t kind, std::uint32_t site,
                                  std::initializer_list<std::int32_t> args) {
    ui::menu::kit::CallRecord c;
    c.kind = kind;
    c.site = site;
    std::size_t k = 0;
    for (const std::int32_t a : args) c.args[k++] = a;
    trace.calls.push_back(c);
    return trace.calls.back();
}

void text(ui::menu::kit::CallTrace& trace, std::uint32_t site, std::int32_t x, std::int32_t y, std::string_view s,
          std::uint32_t colour) {
    const auto handle = static_cast<std::int32_t>(trace.appendText(std::span<const char>(s.data(), s.size())));
    record(trace, ui::menu::kit::kinds::drawText, site, {3, x, y, handle, static_cast<std::int32_t>(colour)});
}

void quad(ui::menu::kit::CallTrace& trace, std::uint32_t site, std::int32_t x, std::int32_t y, std::int32_t w,
          std::int32_t h, std::uint32_t colour) {
    auto& c = record(trace, ui::menu::kit::kinds::drawQuad, site, {0, static_cast<std::int32_t>(colour), 0});
    c.args[16] = x;
    c.args[17] = y;
    c.args[18] = w;
    c.args[19] = h;
}

TEST(MenuLayerPicture, AWideMenusFrameKeepsItsBlocksTogether) {
    host::MenuArt art;
    art.fonts.resize(host::kArtFonts);
    host::ArtFont& font = art.fonts[3];
    font.cellW = 16;
    font.cellH = 20;
    font.columns = 16;
    font.advances.fill(12);
    font.picture = sheetPicture(0);

    ui::menu::kit::CallTrace trace;
    quad(trace, 0x10, 0, 20, 640, 50, 0x80602010u); // the title bar: a panel, stretched
    quad(trace, 0x11, 0, 400, 640, 2, 0x80A0A0A0u); // a rule across: stretched
    // Inside the bar the two texts are one block with it, spanning the middle.
    text(trace, 0x20, 40, 36, "MAIN MENU", 0x80808080u);
    text(trace, 0x21, 540, 36, "V 853", 0x80208080u);
    // The hint strip: a left and a right caption.
    text(trace, 0x22, 40, 420, "BACK", 0x80808080u);
    text(trace, 0x23, 540, 420, "SELECT", 0x80808080u);
    const char* entries[] = {"RACE", "GARAGE", "OPTIONS"};
    for (std::int32_t k = 0; k < 3; ++k)
        text(trace, 0x30, 270, 160 + 40 * k, entries[k], k == 1 ? 0x80108080u : 0x80808080u);
    // The cursor: an arrow pointing right at the second entry and a two-coloured line under it.
    record(trace, ui::menu::kit::kinds::drawArrow, 0x40, {256, 210, 12, 3, static_cast<std::int32_t>(0x8000C0FFu)});
    record(trace, ui::menu::kit::kinds::drawLine, 0x41,
           {270, 232, 370, 232, static_cast<std::int32_t>(0x800000FFu), static_cast<std::int32_t>(0x80FF0000u), 0});

    const float width = menu::menuLayerWidth(kShotWidth, kShotHeight);
    ASSERT_EQ(width, 853.0f);
    menu::MenuLayerResult layer;
    menu::buildMenuLayer(layer, trace, art, {}, width, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(layer.layer.fits());
    EXPECT_TRUE(layer.layer.trianglesInOrder());
    EXPECT_EQ(layer.unhandled[ui::menu::kit::kinds::drawText], 0u);

    auto device = fixtures::cpuDevice(2);
    const std::vector<assets::RgbaSheet> sheets = {fontSheet()};
    auto recorder = makeMenuRecorder(*device, sheets, 1);
    auto output = fixtures::makeTexture(*device, rhi::Format::RGBA8, kShotWidth, kShotHeight,
                                        rhi::UseRenderTarget | rhi::UseShaderRead | rhi::UseCopyDest, "output");
    const auto done = recorder->record(layer.layer, true, *output, rhi::UseShaderRead);
    ASSERT_TRUE(done.ok) << done.error;
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
    const auto bytes = fixtures::readBytes(*device, *output);
    const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        const std::size_t i = (std::size_t{y} * kShotWidth + x) * 4;
        return std::array<int, 3>{bytes[i], bytes[i + 1], bytes[i + 2]};
    };
    const float unitX = static_cast<float>(kShotWidth) / width;
    const float unitY = static_cast<float>(kShotHeight) / 448.0f;
    const auto at = [&](float layerX, float layerY) {
        return pixel(static_cast<std::uint32_t>(layerX * unitX), static_cast<std::uint32_t>(layerY * unitY));
    };
    // The bar reaches both edges of the picture.
    EXPECT_EQ(at(2, 24), at(850, 24));
    EXPECT_NE(at(2, 24), (std::array<int, 3>{0, 0, 0}));
    // The bar's texts moved by 106 with it: only the bar where the title was laid out.
    const auto bar = at(2, 24);
    bool titleMoved = true;
    for (float x = 40; x < 140; x += 1) titleMoved = titleMoved && at(x, 44) == bar;
    EXPECT_TRUE(titleMoved);
    const auto lit = [&](float from, float to, float y) {
        bool any = false;
        for (float x = from; x < to; x += 1) any = any || at(x, y) != std::array<int, 3>{0, 0, 0};
        return any;
    };
    EXPECT_TRUE(lit(146, 200, 44));
    // The hint strip: the left caption stays, the right one moved by 213.
    EXPECT_TRUE(lit(40, 90, 430));
    EXPECT_FALSE(lit(530, 620, 430));
    EXPECT_TRUE(lit(753, 820, 430));

    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        EXPECT_TRUE(
            core::writePng(std::filesystem::path(keep) / "menu-layer-853.png", kShotWidth, kShotHeight, bytes).ok);
    }
}

class MenuLayerPictureOfTheDisc : public test::DemoDiscSuite {};

// The main menu run on the disc's menus for `ticks` ticks (the boot's first),
// its shown frame's layer built at 640 and drawn at 640 x 448.
struct MainMenuShot {
    std::vector<std::uint8_t> rgba;
    menu::MenuLayerResult layer;
    std::string notPorted;
};

// The menus from the screen for the ticks; at tick `noRowAt` (when not 0)
// the menus are sent to a group and screen no row answers.
MainMenuShot shootMainMenu(const host::MenuSetup& setup, const std::string& screen, std::uint32_t ticks,
                           std::uint32_t noRowAt = 0) {
    MainMenuShot shot;
    host::MenuAssets& a = *setup.assets;
    host::MenuParts parts;
    parts.tables = a.tables.get();
    parts.art = a.art.get();
    parts.pauseArt = a.pauseArt.get();
    parts.colours = a.pictures.colours;
    parts.textBank = a.textBank.get();
    parts.turntableCounts = a.turntableCounts.get();
    parts.serviceWords = a.game->release->menuFlowWords;
    parts.record = setup.record;
    parts.screen = screen;
    host::MenuFlowScreen::Parts flowParts;
    flowParts.menus = &parts;
    flowParts.quiet = true;
    host::MenuFlowScreen menus(flowParts);
    std::uint32_t random = 5;
    ::testing::internal::CaptureStderr();
    for (std::uint32_t t = 0; t < ticks; ++t) {
        flow::ScreenContext context{&random, static_cast<std::uint8_t>(t == 0 ? 1 : 0), 500 + t, nullptr};
        if (noRowAt != 0 && t == noRowAt) {
            menus.work().word(0) = 3;
            menus.work().word(4) = 99;
        }
        menus.tick(host::FlowTickInput{}, context);
    }
    ::testing::internal::GetCapturedStderr();
    shot.notPorted = menus.notPortedText();
    a.art->buildLayer(shot.layer, menus.shownTrace(), 640.0f);
    shot.rgba = menu_pictures::drawLayerAlone(a.pictures.pictures, shot.layer);
    return shot;
}

// Pixels of the box near white: ink over the disc's grey scanlines.
std::uint32_t lit(const std::vector<std::uint8_t>& rgba, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                  std::uint32_t y1) {
    return menu_pictures::brighterThan(rgba, x0, y0, x1, y1, 200);
}

TEST_F(MenuLayerPictureOfTheDisc, TheMainMenuDrawsItsWordsAndTextsFromTheDisc) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    ::testing::internal::CaptureStderr();
    auto setup = host::loadMenusCareer(host::RaceOptions{}, (dir_->path() / "disc").string(), "", {});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(setup.ok) << setup.error;

    const MainMenuShot menu = shootMainMenu(*setup.value, "", 120);
    EXPECT_EQ(menu.notPorted, "");
    // Every text of the frame found its font and characters.
    EXPECT_EQ(menu.layer.unhandled[ui::menu::kit::kinds::drawText], 0u);
    EXPECT_EQ(menu.layer.badCharacters, 0u);
    EXPECT_EQ(menu.layer.emptyTexts, 0u);
    const auto& rgba = menu.rgba;
    // The fresh career is loaded: the cursor on entry 1, its word between
    // the column and the list at y 210; the other four's words on the right;
    // the logo above them.
    EXPECT_GT(lit(rgba, 272, 210, 488, 250), 400u) << "the selected entry";
    for (const std::uint32_t i : {0u, 2u, 3u, 4u}) {
        const std::uint32_t y = 153 + 60 * i;
        EXPECT_GT(lit(rgba, 480, y, 640, y + 24), 60u) << "entry " << i;
        EXPECT_EQ(lit(rgba, 272, y - 3, 488, y + 37), 0u) << "entry " << i << " is not selected";
    }
    EXPECT_GT(lit(rgba, 470, 62, 640, 110), 300u) << "the logo";
    EXPECT_GT(lit(rgba, 20, 13, 220, 37), 150u) << "the title in font 2";
    EXPECT_GT(lit(rgba, 90, 38, 300, 50), 40u) << "the subtitle in font 6";
    // The column's rows in font 105 scroll up from the bottom left, every
    // one ending before the selected entries' place.
    EXPECT_GT(lit(rgba, 14, 400, 270, 448), 100u) << "the column's rows in font 105";
    EXPECT_EQ(lit(rgba, 272, 328, 488, 448), 0u) << "the column stays left of the selected entries' place";

    // A screen no row answers is not ported: the menus start again with its line in
    // font 3 across the top-left corner, over the main menu.
    const MainMenuShot over = shootMainMenu(*setup.value, "", 30, 1);
    EXPECT_EQ(over.notPorted, "NOT PORTED: ? (group 3, screen 99)");
    EXPECT_EQ(over.layer.unhandled[ui::menu::kit::kinds::drawText], 0u);
    // (Above the title's cells, which start at y 13.)
    EXPECT_EQ(lit(menu.rgba, 4, 2, 340, 12), 0u) << "without the overlay";
    EXPECT_GT(lit(over.rgba, 4, 2, 340, 12), 80u) << "the overlay's line";

    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        EXPECT_TRUE(core::writePng(std::filesystem::path(keep) / "main-menu-disc.png", 640, 448, menu.rgba).ok);
        EXPECT_TRUE(core::writePng(std::filesystem::path(keep) / "main-menu-not-ported.png", 640, 448, over.rgba).ok);
    }
}

// The new entry's difficulty, still after its fade-in: the chosen word's
// letters stand over the carousel's arrows (x 320), though the carousel
// centres its word on x 350; the backdrop's tiles show on the band, a
// pattern over part of it, not a flat grey.
TEST_F(MenuLayerPictureOfTheDisc, TheDifficultysWordStandsOverItsArrowsOnTheBandsTiles) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    ::testing::internal::CaptureStderr();
    auto setup = host::loadMenusCareer(host::RaceOptions{}, (dir_->path() / "disc").string(), "", {});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(setup.ok) << setup.error;
    const MainMenuShot shot = shootMainMenu(*setup.value, "new_entry_difficulty", 100);
    const auto& rgba = shot.rgba;
    std::uint32_t left = 640, right = 0;
    for (std::uint32_t y = 195; y < 245; ++y)
        for (std::uint32_t x = 120; x < 520; ++x)
            if (menu_pictures::brighterThan(rgba, x, y, x + 1, y + 1, 150) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LT(left, right) << "the word's letters";
    EXPECT_GT(right - left, 40u);
    EXPECT_NEAR((left + right) / 2.0, 320.0, 6.0) << left << " to " << right;
    // The band's left end, away from the word and the arrows.
    const std::uint32_t box = 180 * 208, bright = menu_pictures::brighterThan(rgba, 20, 110, 200, 318, 80);
    EXPECT_GT(bright, box / 40) << "the tiles' pattern shows";
    EXPECT_LT(bright, box * 3 / 5) << "a pattern, not a flat band";
    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        EXPECT_TRUE(core::writePng(std::filesystem::path(keep) / "difficulty-disc.png", 640, 448, rgba).ok);
    }
}

// The grand prix's game over closing its two curtains: the upper one 164
// lines down from y 0, the lower one 164 lines up from y 448 (a quad of
// negative height); between them the picture stays clear.
TEST(MenuLayerPicture, AQuadOfNegativeHeightReachesUpFromItsCorner) {
    ui::menu::kit::CallTrace trace;
    quad(trace, 0x70, 0, 0, 640, 164, 0x80FFFFFFu);
    quad(trace, 0x71, 0, 448, 640, -164, 0x80FFFFFFu);
    menu::MenuLayerResult layer;
    // The layer the 640 x 448 picture needs (686 wide): the curtains stretch across it.
    menu::buildMenuLayer(layer, trace, host::MenuArt{}, {}, menu::menuLayerWidth(640, 448), nullptr, nullptr, nullptr,
                         nullptr);
    EXPECT_EQ(layer.emptyQuads, 0u);
    const std::vector<std::uint8_t> rgba = menu_pictures::drawLayerAlone({}, layer);
    EXPECT_EQ(menu_pictures::brighterThan(rgba, 0, 0, 640, 164, 250), 640u * 164u) << "the upper curtain";
    EXPECT_EQ(menu_pictures::brighterThan(rgba, 0, 164, 640, 284, 5), 0u) << "the middle stays clear";
    EXPECT_EQ(menu_pictures::brighterThan(rgba, 0, 284, 640, 448, 250), 640u * 164u) << "the lower curtain";
    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        EXPECT_TRUE(core::writePng(std::filesystem::path(keep) / "menu-layer-curtains.png", 640, 448, rgba).ok);
    }
}

// A race-side frame over a course card: the countdown ring, two digits from
// the lone sprite and a row of boxes (game calls drawn as panels), a
// gradient box and a disc (commands), and the course card's trail (its
// highlighted line drawn by the trail pass into the picture the layer lays
// over the whole width).
TEST(MenuLayerPicture, PanelsADiscDigitsAndTheTrail) {
    host::MenuArt art;
    art.hud.present = 1;
    art.hud.colours.assign(240, static_cast<std::int32_t>(0x8030C0F0u));
    for (int d = 0; d < 360; ++d)
        art.hud.sines.push_back(static_cast<std::int16_t>(std::lround(std::sin(d * 3.14159265358979 / 180.0) * 4096)));
    art.hud.lone.width = 200;
    art.hud.lone.height = 213;
    art.hud.lone.pictures.fill(sheetPicture(1));
    art.colours.assign(320, 0u);
    art.colours[94] = 0x40000000; // the trail's tints: black
    art.colours[92] = 0x40000000;
    art.colours[95] = 0x00402010;
    art.colours[93] = 0x00808080;
    const assets::CourseCards cards = test::menu::courseCardFixture();
    art.courseCards = &cards;

    ui::menu::kit::CallTrace trace;
    const auto call = [&](std::uint32_t site, std::initializer_list<std::int32_t> args) {
        auto& c = record(trace, ui::menu::kit::kinds::gameCall, site, args);
        c.intArgCount = static_cast<std::uint8_t>(args.size());
    };
    call(0x50, {0x25FFF0, 90, 40, 12});                                            // the ring, three quarters
    call(0x51, {0x25B588, 42});                                                    // the digits 4 and 2
    call(0x52, {0x25B730, 5, 0, static_cast<std::int32_t>(0x8000FF40u), 40, 400}); // five green boxes
    auto& box = ui::menu::kit::beginCommand(trace, 0xA01, 0x60);                   // a gradient box
    const std::int32_t boxWords[] = {
        20, 60, 200, 140, static_cast<std::int32_t>(0x80FF4000u), static_cast<std::int32_t>(0x80400010u)};
    std::copy(std::begin(boxWords), std::end(boxWords), box.words);
    auto& disc = ui::menu::kit::beginCommand(trace, 0xA02, 0x61); // a cyan disc at the right
    const std::int32_t discWords[] = {560, 300, 50, static_cast<std::int32_t>(0x80FFFF00u)};
    std::copy(std::begin(discWords), std::end(discWords), disc.words);
    auto& card = ui::menu::kit::beginCommand(trace, 0x401, 0x62); // the trail: near 900, alpha word 2
    const std::int32_t cardWords[] = {0, 0, 0, 0, 4 * 900, 8};
    std::copy(std::begin(cardWords), std::end(cardWords), card.words);

    const float width = menu::menuLayerWidth(kShotWidth, kShotHeight);
    menu::MenuLayerResult layer;
    menu::TrailWorkspace workspace;
    menu::buildMenuLayer(layer, trace, art, {}, width, nullptr, nullptr, &workspace, nullptr);
    EXPECT_TRUE(layer.layer.fits());
    EXPECT_TRUE(layer.layer.trianglesInOrder());
    EXPECT_EQ(layer.unhandled[ui::menu::kit::kinds::gameCall], 0u);
    EXPECT_EQ(layer.trailTrianglesA.size(), 1u);
    CourseCardTrail trail;
    menu::layerTrail(layer, trail);

    auto device = fixtures::cpuDevice(2);
    const std::vector<assets::RgbaSheet> sheets = {fontSheet(), digitSheet()};
    auto recorder = makeMenuRecorder(*device, sheets, 1);
    auto output = fixtures::makeTexture(*device, rhi::Format::RGBA8, kShotWidth, kShotHeight,
                                        rhi::UseRenderTarget | rhi::UseShaderRead | rhi::UseCopyDest, "output");
    const auto done = recorder->record(layer.layer, &trail, nullptr, true, true, *output, rhi::UseShaderRead);
    ASSERT_TRUE(done.ok) << done.error;
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
    const auto bytes = fixtures::readBytes(*device, *output);
    const auto at = [&](float layerX, float layerY) {
        const auto x = static_cast<std::uint32_t>(layerX * static_cast<float>(kShotWidth) / width);
        const auto y = static_cast<std::uint32_t>(layerY * static_cast<float>(kShotHeight) / 448.0f);
        const std::size_t i = (std::size_t{y} * kShotWidth + x) * 4;
        return std::array<int, 3>{bytes[i], bytes[i + 1], bytes[i + 2]};
    };
    // The trail pass's highlighted triangle, moved to the middle with the card (106 at 853).
    const auto trailColour = at(426, 120);
    EXPECT_GT(trailColour[0], 100);
    EXPECT_GT(trailColour[0], trailColour[2]);
    // The disc moved to the right edge with its block (213); the boxes stay at the left.
    EXPECT_EQ(at(773, 300), (std::array<int, 3>{0, 255, 255}));
    EXPECT_EQ(at(560, 300), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(at(45, 407), (std::array<int, 3>{64, 255, 0}));
    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        EXPECT_TRUE(
            core::writePng(std::filesystem::path(keep) / "menu-layer-panels-853.png", kShotWidth, kShotHeight, bytes)
                .ok);
    }
}

// The synthetic figure posed for a figure command and drawn as the
// silhouette pass's coverage under the layer's figure quad, in its set's
// colour at alpha 0.5625, behind a text; at 853 the figure is laid out for
// the whole width and moved to the middle.
TEST(MenuLayerPicture, TheFiguresSilhouetteBehindAText) {
    test::SyntheticDisc disc;
    test::figure::addFigureSetUp(disc);
    auto pack = assets::readFigurePack(test::character::figurePack());
    ASSERT_TRUE(pack.ok) << pack.error;
    auto figure = host::makeMenuFigure(std::move(pack.value), disc.executableImage(), disc.row());
    ASSERT_TRUE(figure.ok) << figure.error;

    host::MenuArt art;
    art.fonts.resize(host::kArtFonts);
    host::ArtFont& font = art.fonts[3];
    font.cellW = 16;
    font.cellH = 20;
    font.columns = 16;
    font.advances.fill(12);
    font.picture = sheetPicture(0);
    ui::menu::kit::CallTrace trace;
    text(trace, 0x20, 250, 200, "SILHOUETTE", 0x80808080u);
    auto& command = ui::menu::kit::beginCommand(trace, host::kFigureCommand, 0);
    command.words[0] = 1; // set 1, pose 1, frame 0
    command.words[1] = 1;
    command.words[3] = 60;
    const host::PosedFigure* posed = figure.value->poseFor(trace);
    ASSERT_NE(posed, nullptr);
    ASSERT_FALSE(posed->points.empty());

    const float width = menu::menuLayerWidth(kShotWidth, kShotHeight);
    menu::MenuLayerResult layer;
    menu::buildMenuLayer(layer, trace, art, {}, width, nullptr, nullptr, nullptr, posed);
    EXPECT_EQ(layer.figureEntries, posed->points.size());
    Silhouette silhouette;
    menu::layerSilhouette(layer, silhouette);

    auto device = fixtures::cpuDevice(2);
    const std::vector<assets::RgbaSheet> sheets = {fontSheet()};
    auto recorder = makeMenuRecorder(*device, sheets, 1);
    auto output = fixtures::makeTexture(*device, rhi::Format::RGBA8, kShotWidth, kShotHeight,
                                        rhi::UseRenderTarget | rhi::UseShaderRead | rhi::UseCopyDest, "output");
    const auto done = recorder->record(layer.layer, nullptr, &silhouette, true, true, *output, rhi::UseShaderRead);
    ASSERT_TRUE(done.ok) << done.error;
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
    const auto bytes = fixtures::readBytes(*device, *output);
    // Inside the figure's first triangle (its centroid, moved by 106) the set's colour shows.
    const ui::FigureTriangle& t = posed->points[0];
    const float cx = (t.x0 + t.x1 + t.x2) / 3.0f + layer.figureShift;
    const float cy = (t.y0 + t.y1 + t.y2) / 3.0f;
    if (cy < 448.0f) {
        const auto x = static_cast<std::uint32_t>(cx * static_cast<float>(kShotWidth) / width);
        const auto y = static_cast<std::uint32_t>(cy * static_cast<float>(kShotHeight) / 448.0f);
        const std::size_t i = (std::size_t{y} * kShotWidth + x) * 4;
        EXPECT_GT(bytes[i] + bytes[i + 1] + bytes[i + 2], 0) << cx << ", " << cy;
    }
    EXPECT_EQ(bytes[0] + bytes[1] + bytes[2], 0); // the corner: no figure there
    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        EXPECT_TRUE(
            core::writePng(std::filesystem::path(keep) / "menu-figure-853.png", kShotWidth, kShotHeight, bytes).ok);
    }
}

} // namespace
} // namespace varnel::render
