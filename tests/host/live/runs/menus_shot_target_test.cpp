// The menus shot target: one menus picture built from its call trace, drawn
// on the run's device, read back and written; the pixel hash is of the
// rows read back (libpng reads the file back to the same rows, whose file
// bytes hash otherwise), and a write that fails fails the shot after the
// picture was drawn.
#include "host/live/runs/menus_shot_target.hpp"

#include "assets/game/game_files.hpp"
#include "core/hash.hpp"
#include "flow/menu_setup.hpp"
#include "render/execute/read_back.hpp"
#include "render/menu/menu_art_set.hpp"
#include "support/menu_exe_scene.hpp"
#include "support/synthetic_disc.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

namespace varnel::host::live {
namespace {

struct ShotRig {
    test::SyntheticDisc disc;
    MenuAssets assets;
    MenuArtSet art{nullptr, nullptr};
    ui::menu::kit::CallTrace trace;
    std::unique_ptr<MenusShotTarget> target;

    ShotRig() {
        // The painter reads the scene's constants from the game's executable.
        test::menu::addSyntheticSceneExe(disc);
        auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
        EXPECT_TRUE(game.ok) << game.error;
        assets.game = std::move(game.value);
        assets.exe = disc.executableImage();
        RaceOptions options;
        options.width = 64;
        options.height = 48;
        options.threads = 1;
        auto made = menusShotTarget(options, assets, true, false);
        EXPECT_TRUE(made.ok) << made.error;
        target = std::move(made.value);
        // One quad of the menus: (100, 100) 200 x 100 in a console colour.
        ui::menu::kit::CallRecord quad;
        quad.kind = ui::menu::kit::kinds::drawQuad;
        quad.site = 0x10;
        quad.args[1] = static_cast<std::int32_t>(0x80206080u);
        quad.args[16] = 100;
        quad.args[17] = 100;
        quad.args[18] = 200;
        quad.args[19] = 100;
        trace.calls.push_back(quad);
    }
    MenuScenePicture picture() { return MenuScenePicture{&trace, &art, false}; }
};

std::vector<std::uint8_t> pngRows(const std::string& file) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rows(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rows.data(), 0, nullptr)) return {};
    return rows;
}

TEST(MenusShotTarget, ThePixelHashIsOfTheRowsReadBack) {
    ShotRig rig;
    ASSERT_NE(rig.target, nullptr);
    test::TempDir dir;
    const std::string path = (dir / "menu.png").string();
    const auto shot = rig.target->shoot(rig.picture(), path);
    ASSERT_TRUE(shot.ok) << shot.error;
    ASSERT_NE(shot.value.layer, nullptr);
    EXPECT_EQ(shot.value.layer->layer.quads.size(), 1u);
    EXPECT_EQ(shot.value.layer->layer.width, 640.0f);

    render::TextureReadBack readBack;
    const auto rgba = readBack.read(rig.target->device(), rig.target->target());
    ASSERT_EQ(rgba.size(), 64u * 48 * 4);
    EXPECT_EQ(shot.value.pixelHash, core::fnv1a64(rgba, core::kFnv1a64Basis));
    const std::string file = test::readFile(path);
    const auto rows = pngRows(file);
    EXPECT_EQ(rows, std::vector<std::uint8_t>(rgba.begin(), rgba.end())) << "the file holds the rows read back";
    EXPECT_NE(
        shot.value.pixelHash,
        core::fnv1a64(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), core::kFnv1a64Basis))
        << "not a hash of the file";
    // The quad is drawn over opaque black.
    EXPECT_EQ(rgba[(16 * 64 + 20) * 4 + 3], 255);
    EXPECT_NE(std::vector<std::uint8_t>(rgba.begin() + (16 * 64 + 20) * 4, rgba.begin() + (16 * 64 + 20) * 4 + 3),
              (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 4), (std::vector<std::uint8_t>{0, 0, 0, 255}));

    // The same picture again: the same hash.
    const auto again = rig.target->shoot(rig.picture(), path);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.value.pixelHash, shot.value.pixelHash);
}

TEST(MenusShotTarget, AFailedWriteFailsTheShotAfterThePictureWasDrawn) {
    ShotRig rig;
    ASSERT_NE(rig.target, nullptr);
    test::TempDir dir;
    const std::string path = (dir / "no such folder" / "menu.png").string();
    const auto shot = rig.target->shoot(rig.picture(), path);
    ASSERT_FALSE(shot.ok);
    EXPECT_EQ(shot.error.rfind("writePng: cannot write " + path + ": ", 0), 0u) << shot.error;
    EXPECT_EQ(rig.target->recorder().frameCount(), 1u) << "the picture was drawn first";
}

} // namespace
} // namespace varnel::host::live
