// The race side's drawings as pictures of the synthetic disc's menus: the
// replay's overlay with its dark bands, lap counter, title and caption,
// and the quit notice over the pause's art, whose heading and lines are
// drawn and whose typed letters wait for a drawing command the pause alone
// gives and so are counted, not drawn.

#include "flow/menu_setup.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "render/menu/menu_art_set.hpp"
#include "render/menus/layer_pictures.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/menu_harness.hpp"
#include "ui/menu/screens/car_panels.hpp"
#include "ui/menu/screens/pause_menu.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <gtest/gtest.h>

#include "core/png.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace varnel::render {
namespace race_side_picture_test {

class RaceSidePictureOfTheDisc : public test::DemoDiscSuite {};

// One kit frame over the disc's tables, every colour word a mid grey.
struct DiscFrame {
    ui::menu::MenuWork work;
    ui::menu::kit::Pads pads{};
    ui::menu::kit::CallTrace trace;
    ui::menu::CallCounters counters;
    career::CareerRecord career{};
    test::menu::FakeMenuServices services;
    ui::menu::kit::KitServices kitServices;
    ui::menu::kit::Kit kit;
    explicit DiscFrame(host::MenuTables& tables)
        : kitServices{&trace, &services, &tables.kit(), &counters, &career}, kit{&work, &pads, &kitServices, 0} {
        for (std::int32_t w = 0; w < 320; ++w) *kit.colourWord(w) = 0x80808080u;
    }
};

struct Shot {
    std::vector<std::uint8_t> rgba;
    menu::MenuLayerResult layer;
};

Shot shoot(host::MenuAssets& a, host::MenuArtSet& art, const ui::menu::kit::CallTrace& trace) {
    Shot shot;
    art.buildLayer(shot.layer, trace, 640.0f);
    shot.rgba = menu_pictures::drawLayerAlone(a.pictures.pictures, shot.layer);
    return shot;
}

// Pixels of the box brighter than mid grey in every channel.
std::uint32_t lit(const std::vector<std::uint8_t>& rgba, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                  std::uint32_t y1) {
    return menu_pictures::brighterThan(rgba, x0, y0, x1, y1, 100);
}

// A harness for the grand prix's pause over the disc's tables and colour
// words: three retries, the first series, the music left alone.
std::size_t pauseInTheGrandPrix(test::menu::MenuHarness& h, host::MenuAssets& a) {
    h.kitServices.tables = &a.tables->kit();
    const std::size_t n = std::min<std::size_t>(a.pictures.colours.size(), 256);
    for (std::size_t i = 0; i < n; ++i) h.work.word(138 + i) = a.pictures.colours[i];
    h.work.word(88) = 3;
    h.work.word(106) = 0;
    h.work.word(107) = 0;
    h.work.word(109) = 1;
    const std::size_t row = ui::menu::findScreenRowByName("pause_game");
    h.work.pool(static_cast<int>(row), ui::menu::screens::pause_pool::music) = static_cast<std::uint32_t>(-1);
    return row;
}

TEST_F(RaceSidePictureOfTheDisc, TheReplayOverlayAndTheQuitNoticeDrawTheirTexts) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    ::testing::internal::CaptureStderr();
    auto loaded = host::loadMenuAssets((dir_->path() / "disc").string(), 2, {});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded.ok) << loaded.error;
    host::MenuAssets& a = *loaded.value;
    ASSERT_NE(a.art, nullptr);
    ASSERT_NE(a.pauseArt, nullptr);

    DiscFrame offer(*a.tables);
    offer.work.word(ui::menu::MenuWork::kRaceFacts + 0) = 3;
    offer.work.word(ui::menu::MenuWork::kRaceFacts + 1) = 2;
    const unsigned row = ui::menu::findScreenRowByName("replay_offer");
    offer.work.pool(static_cast<int>(row), 0) = 80;
    a.tables->setFrameText(&offer.trace.text);
    ui::menu::screenRows()[row].handler(offer.kit, row);
    a.tables->setFrameText(nullptr);
    const Shot replay = shoot(a, *a.art, offer.trace);

    DiscFrame quit(*a.tables);
    a.tables->setFrameText(&quit.trace.text);
    ui::menu::screens::drawQuitNotice(quit.kit, 0x25C800, 300, 1, 0x1FFFB00);
    a.tables->setFrameText(nullptr);
    const Shot notice = shoot(a, *a.pauseArt, quit.trace);

    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        EXPECT_TRUE(core::writePng(std::filesystem::path(keep) / "replay-overlay-disc.png", 640, 448, replay.rgba).ok);
        EXPECT_TRUE(core::writePng(std::filesystem::path(keep) / "quit-notice-disc.png", 640, 448, notice.rgba).ok);
    }
    // The synthetic disc's art letters every font the two draw, the race
    // HUD's 18 and the results' 19 among them: no text is left undrawn.
    const auto texts = [](const ui::menu::kit::CallTrace& t, bool inFonts18And19) {
        return static_cast<std::uint64_t>(std::count_if(t.calls.begin(), t.calls.end(), [&](const auto& c) {
            const std::int32_t font = c.args[0] > 100 ? c.args[0] - 100 : c.args[0];
            return c.kind == ui::menu::kit::kinds::drawText && (font == 18 || font == 19) == inFonts18And19;
        }));
    };
    EXPECT_EQ(replay.layer.unhandled[ui::menu::kit::kinds::drawText], 0u);
    EXPECT_GT(texts(offer.trace, true), 0u);
    EXPECT_GT(texts(offer.trace, false), 0u);
    EXPECT_EQ(notice.layer.unhandled[ui::menu::kit::kinds::drawText], 0u);
    EXPECT_GT(texts(quit.trace, false), 0u);
    // The overlay's words in its bands: the title, place and lap above, the
    // buttons' captions below.
    EXPECT_GT(lit(replay.rgba, 0, 30, 640, 46), 100u);
    EXPECT_GT(lit(replay.rgba, 0, 410, 640, 430), 50u);
    // The overlay's two rules where its bands end, at y 48 and 398 (the
    // layer's 640 units over the picture's middle 600 pixels), and nothing
    // lit between them: the bands are dark.
    EXPECT_GT(lit(replay.rgba, 40, 47, 600, 50), 500u);
    EXPECT_GT(lit(replay.rgba, 40, 397, 600, 400), 500u);
    EXPECT_EQ(lit(replay.rgba, 0, 52, 640, 394), 0u);
    // The notice's rule grown from the centre at y 226, its heading in font
    // 17 at y 178 and nothing else above the rule: the typed letters of "THE
    // END", two records of each of its six letters, which only the pause's
    // main page answers, are counted and not drawn.
    EXPECT_GT(lit(notice.rgba, 200, 225, 440, 228), 200u);
    EXPECT_GT(lit(notice.rgba, 200, 176, 440, 194), 100u);
    EXPECT_EQ(lit(notice.rgba, 0, 0, 640, 174), 0u);
    EXPECT_EQ(lit(notice.rgba, 0, 196, 640, 220), 0u);
    EXPECT_EQ(notice.layer.unhandled[ui::menu::kit::kinds::gameCall], 12u);
}

// The pause's main page in the grand prix with three retries, drawn alone
// over the pause's art once its rows are in (frame 121): every sprite drawn,
// each row's label lit where its row stands (x 254, y 130, 170 to 250 and
// 310),
// the retries digit beside the last (x 344) and the marker on the cursor's
// row (centred on (244, 176)).
TEST_F(RaceSidePictureOfTheDisc, ThePausesMainPageDrawsItsLabelsDigitAndMarkerOnItsRows) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    ::testing::internal::CaptureStderr();
    auto loaded = host::loadMenuAssets((dir_->path() / "disc").string(), 2, {});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded.ok) << loaded.error;
    host::MenuAssets& a = *loaded.value;
    ASSERT_NE(a.pauseArt, nullptr);

    test::menu::MenuHarness h;
    const std::size_t row = pauseInTheGrandPrix(h, a);
    a.tables->setFrameText(&h.trace.text);
    for (int f = 0; f <= 121; ++f) {
        h.newFrame();
        ASSERT_EQ(ui::menu::screens::pauseGame(h.kit, row).kind, 0) << f;
    }
    a.tables->setFrameText(nullptr);
    const Shot page = shoot(a, *a.pauseArt, h.trace);
    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        EXPECT_TRUE(core::writePng(std::filesystem::path(keep) / "pause-main-disc.png", 640, 448, page.rgba).ok);
    }
    // Every sprite is drawn: the one call counted is the closing 0x8004
    // record, which no command of the page answers.
    EXPECT_EQ(page.layer.unhandled[ui::menu::kit::kinds::gameCall], 1u);
    EXPECT_EQ(page.layer.unhandled[ui::menu::kit::kinds::drawText], 0u);
    for (const std::uint32_t y : {130u, 170u, 210u, 250u, 310u}) {
        EXPECT_GT(lit(page.rgba, 252, y, 342, y + 16), 40u) << "the label at y " << y;
        EXPECT_EQ(lit(page.rgba, 252, y + 22, 342, y + 34), 0u) << "the gap under the label at y " << y;
    }
    // The digit is in colour word 232, the disc's amber: bright red and green.
    std::uint32_t digit = 0;
    for (std::uint32_t y = 310; y < 326; ++y)
        for (std::uint32_t x = 344; x < 360; ++x) {
            const std::uint8_t* p = &page.rgba[(std::size_t{y} * 640 + x) * 4];
            if (p[0] > 100 && p[1] > 100) ++digit;
        }
    EXPECT_GT(digit, 10u) << "the retries digit";
    EXPECT_GT(lit(page.rgba, 236, 168, 252, 184), 30u) << "the marker";
}

// The grand prix's retire page drawn alone over the pause's art, its
// title in: the mode's plate (class 3 of the first series, plate 2) stands
// at y 175 to 199 across the middle, x 121 to 519 (133 to 507 of the
// picture): a deep blue band with its name lettered in white.
TEST_F(RaceSidePictureOfTheDisc, TheRetirePageShowsItsModesPlate) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    ::testing::internal::CaptureStderr();
    auto loaded = host::loadMenuAssets((dir_->path() / "disc").string(), 2, {});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded.ok) << loaded.error;
    host::MenuAssets& a = *loaded.value;
    ASSERT_NE(a.pauseArt, nullptr);

    test::menu::MenuHarness h;
    const std::size_t row = pauseInTheGrandPrix(h, a);
    h.kit.writeHalfAt(0x1E2D14A, 2);
    // Down to RETIRE and decide; then 100 frames of the retire page, its
    // title faded in after 60.
    a.tables->setFrameText(&h.trace.text);
    int onThePage = 0;
    for (int f = 0; f < 1200 && onThePage < 100; ++f) {
        h.newFrame();
        h.pads[0] = {};
        if (f == 110 || f == 112) h.pads[0].repeat = 0x4000;
        if (f == 120) h.pads[0].decide = 0x40;
        ASSERT_EQ(ui::menu::screens::pauseGame(h.kit, row).kind, 0) << f;
        onThePage += h.work.pool(static_cast<int>(row), ui::menu::screens::pause_pool::page) ==
                     ui::menu::screens::pause_page::retire;
    }
    a.tables->setFrameText(nullptr);
    ASSERT_EQ(onThePage, 100);
    const Shot page = shoot(a, *a.pauseArt, h.trace);
    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        EXPECT_TRUE(core::writePng(std::filesystem::path(keep) / "retire-page-disc.png", 640, 448, page.rgba).ok);
    }
    std::uint32_t blue = 0;
    for (std::uint32_t y = 176; y < 199; ++y)
        for (std::uint32_t x = 140; x < 500; ++x) {
            const std::uint8_t* p = &page.rgba[(std::size_t{y} * 640 + x) * 4];
            blue += p[2] > p[0] + 40;
        }
    EXPECT_GT(blue, 4000u) << "the plate's band";
    EXPECT_GT(lit(page.rgba, 140, 178, 500, 197), 100u) << "the plate's name";
    EXPECT_EQ(lit(page.rgba, 0, 178, 125, 197), 0u) << "left of the plate";
}

} // namespace race_side_picture_test
} // namespace varnel::render
