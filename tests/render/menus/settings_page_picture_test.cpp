// The settings page drawn as a picture with the overlay's art of the
// synthetic disc: the Graphics page with the cursor on Lighting, on a device
// without ray queries. Its title and rows show.
// VARNEL_KEEP_PICTURES=folder writes settings-page.png there.

#include "core/png.hpp"
#include "flow/overlay_assets.hpp"
#include "host/settings_menu.hpp"
#include "render/menus/layer_pictures.hpp"
#include "support/demo_disc_suite.hpp"
#include "ui/settings_page_painter.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace varnel::render {
namespace settings_page_picture_test {

class SettingsPagePictureOfTheDisc : public test::DemoDiscSuite {};

TEST_F(SettingsPagePictureOfTheDisc, TheGraphicsPageShowsItsTextsAndButtons) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    auto loaded = host::loadOverlayAssets(dir_->path() / "disc", 2, {});
    ASSERT_TRUE(loaded.ok) << loaded.error;
    host::OverlayArt& art = *loaded.value;
    host::SettingsMenu menu{host::SettingsMenuInputs{}};
    menu.open();
    menu.press(host::settings_key::nextPage);
    for (int i = 0; i < 3; ++i) menu.press(host::settings_key::down);
    ui::menu::kit::CallTrace trace;
    host::SettingsPagePainter painter(trace);
    host::paintSettingsPage(painter, menu.view(), art.page);
    menu::MenuLayerResult layer;
    art.art->buildLayer(layer, trace, 640.0f);
    const std::vector<std::uint8_t> rgba = menu_pictures::drawLayerAlone(art.pictures.pictures, layer);
    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        EXPECT_TRUE(core::writePng(std::filesystem::path(keep) / "settings-page.png", 640, 448, rgba).ok);
    }
    const auto lit = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
        return menu_pictures::brighterThan(rgba, x0, y0, x1, y1, 100);
    };
    EXPECT_GT(lit(14, 15, 200, 40), 0u) << "the title";
    EXPECT_GT(lit(48, 46, 230, 70), 0u) << "the first row's label";
}

} // namespace settings_page_picture_test
} // namespace varnel::render
