// The trials' results drawn from their traces over the synthetic disc's
// menus' art: the time attack's summary with its password panel open and
// closed, and the 99 trial's name entry, each built into the menus' layer
// and drawn by the menus' recorder on the CPU reference device, their texts
// in the disc's fonts 17 to 19 among them. VARNEL_KEEP_PICTURES=DIR keeps the
// pictures.

#include "flow/menu_setup.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "render/menu/menu_art_set.hpp"
#include "render/menus/layer_pictures.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/menu_harness.hpp"
#include "ui/menu/screens/results_dispatch.hpp"

#include "core/png.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace varnel::render {
namespace trials_results_picture_test {

constexpr std::size_t kFacts = ui::menu::MenuWork::kRaceFacts;

class TrialsResultsPicture : public test::DemoDiscSuite {
protected:
    // The harness over the disc's tables and colour words, in state 11 of the
    // mode's results; three laps of course 2.
    static void setUp(test::menu::MenuHarness& h, host::MenuAssets& a, std::uint32_t mode) {
        h.kitServices.tables = &a.tables->kit();
        a.tables->setFrameText(&h.trace.text);
        for (std::size_t i = 0; i < std::min<std::size_t>(a.pictures.colours.size(), 256); ++i)
            h.work.word(138 + i) = a.pictures.colours[i];
        h.work.word(1) = 11;
        h.work.word(106) = mode;
        h.work.word(kFacts + 0) = 3;
        h.work.word(kFacts + 4) = 2;
        h.work.word(kFacts + 9) = 41200;
        h.work.word(kFacts + 10) = 40500;
        h.work.word(kFacts + 11) = 42300;
    }
    static ui::menu::MenuResult frame(test::menu::MenuHarness& h, std::uint16_t held = 0, std::uint16_t decide = 0) {
        h.newFrame();
        h.pads[0].now = held;
        h.pads[0].decide = decide;
        h.work.word(109) = 1;
        return ui::menu::screens::resultsDispatch(h.kit, 48);
    }
    static std::vector<std::uint8_t> draw(host::MenuAssets& a, const ui::menu::kit::CallTrace& trace,
                                          const char* name) {
        menu::MenuLayerResult layer;
        a.art->buildLayer(layer, trace, 640.0f);
        EXPECT_TRUE(layer.layer.fits());
        EXPECT_EQ(layer.badGlyphs, 0u) << name;
        EXPECT_EQ(layer.emptyTexts, 0u) << name;
        const std::vector<std::uint8_t> bytes = menu_pictures::drawLayerAlone(a.pictures.pictures, layer);
        if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
            EXPECT_TRUE(core::writePng(std::filesystem::path(keep) / name, 640, 448, bytes).ok);
        }
        return bytes;
    }
};

TEST_F(TrialsResultsPicture, TheTimeAttacksPasswordPanelAndTheTrialsNameEntry) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    ::testing::internal::CaptureStderr();
    auto loaded = host::loadMenuAssets((dir_->path() / "disc").string(), 2, {});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded.ok) << loaded.error;
    host::MenuAssets& a = *loaded.value;
    {
        test::menu::MenuHarness h;
        setUp(h, a, 2);
        h.work.word(kFacts + 1) = 4;
        h.work.word(kFacts + 6) = 4;
        h.work.word(kFacts + 5) = 124000;
        for (int f = 0; f < 70; ++f) frame(h, f >= 35 ? 0x88 : 0);
        const auto bytes = draw(a, h.trace, "time-attack-password.png");
        // The password under its caption, both in the panel's rules; nothing
        // of it once the buttons are let go and the panel has closed.
        EXPECT_GT(menu_pictures::brighterThan(bytes, 250, 340, 390, 360, 150), 30u) << "the password";
        EXPECT_GT(menu_pictures::brighterThan(bytes, 60, 313, 580, 316, 40), 100u) << "the panel's rule";
        for (int f = 0; f < 30; ++f) frame(h);
        const auto closed = draw(a, h.trace, "time-attack-summary.png");
        EXPECT_EQ(menu_pictures::brighterThan(closed, 250, 340, 390, 360, 150), 0u) << "the panel closed";
        EXPECT_GT(menu_pictures::brighterThan(closed, 210, 97, 580, 100, 150), 300u) << "the header's rule stays";
    }
    {
        test::menu::MenuHarness h;
        setUp(h, a, 4);
        h.work.word(kFacts + 6) = 37;
        h.work.word(kFacts + 5) = 2974500;
        h.work.word(kFacts + 75) = 12600000;
        const std::string name = "JOANNA";
        std::copy(name.begin(), name.end(), h.career.shortName.begin());
        for (int f = 0; f < 40; ++f) frame(h);
        frame(h, 0, 0x40); // on to the name entry: the run has a place
        for (int f = 0; f < 40; ++f) frame(h);
        ASSERT_EQ(h.work.word(1), 14u);
        const auto bytes = draw(a, h.trace, "trial99-name-entry.png");
        // The character's two arrows left of the page; the hint strip's four
        // directions.
        EXPECT_GT(menu_pictures::brighterThan(bytes, 88, 96, 108, 112, 150), 10u) << "the arrow up";
        EXPECT_GT(menu_pictures::brighterThan(bytes, 88, 266, 108, 280, 150), 10u) << "the arrow down";
    }
    a.tables->setFrameText(nullptr);
}

} // namespace trials_results_picture_test
} // namespace varnel::render
