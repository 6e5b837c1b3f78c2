// The main job's synthetic disc, as mkdisc makes it from tools/demo/disc.txt:
// the cars of every model, the default race's course-view files and the
// cinematic's character with its textures read back.
#include "assets/course/props_table.hpp"
#include "assets/course/reflection_file.hpp"
#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/open_game.hpp"
#include "assets/model/car_models.hpp"
#include "assets/model/character_textures.hpp"
#include "assets/model/effects_constants.hpp"
#include "assets/model/model_texture_requests.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

TEST(DemoDisc, HoldsTheCarsAndTheCourseViewFiles) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    auto game = openGame(dir / "disc", {});
    ASSERT_TRUE(game.ok) << game.error;
    const ReleaseRow& row = *game.value->release;
    auto boot = readGameFile(*game.value->files, row.bootFile);
    ASSERT_TRUE(boot.ok) << boot.error;
    auto exe = parseExecutable(std::move(boot.value));
    ASSERT_TRUE(exe.ok) << exe.error;

    std::vector<LineUpEntry> lineUp;
    for (std::int32_t m = 0; m < 14; ++m) {
        LineUpEntry entry;
        entry.model = m + 4;
        entry.variant = m % 3;
        entry.number = static_cast<std::uint32_t>(m + 1);
        entry.hasNumber = true;
        lineUp.push_back(entry);
    }
    CarModels models;
    auto cars = readCarModels(*game.value, exe.value, nullptr, lineUp, 4, models);
    ASSERT_TRUE(cars.ok) << cars.error;
    EXPECT_EQ(models.cars.size(), 14u);
    EXPECT_EQ(models.geometry.size(), 14u);

    const std::uint32_t course = 5; // group 2, sub 0
    auto props = game.value->archive->readUnpacked(row.propsFirstEntry + course);
    ASSERT_TRUE(props.ok) << props.error;
    EXPECT_TRUE(readPropsTable(FileView(props.value, 0, 0)).ok);
    EXPECT_TRUE(readReflectionFile(*game.value, exe.value, row.courseFiles[course] - row.courseBaseEntry).ok);
    EXPECT_TRUE(readSmokeFile(*game.value).ok);
    const auto effects = readEffectsConstants(exe.value, row);
    EXPECT_TRUE(effects.ok) << effects.error;
    auto places = readPropPlacements(exe.value, row, 2);
    ASSERT_TRUE(places.ok) << places.error;
    EXPECT_EQ(places.value.size(), 2u);
    EXPECT_TRUE(readRedrawTexture(*game.value->files, row, false).ok);

    auto character = game.value->archive->readUnpacked(row.cinematicEntry2);
    ASSERT_TRUE(character.ok) << character.error;
    auto pack = readCharacterPack(character.value);
    ASSERT_TRUE(pack.ok) << pack.error;
    auto textures = readCharacterTextures(character.value, pack.value, exe.value, row);
    ASSERT_TRUE(textures.ok) << textures.error;
    EXPECT_EQ(textures.value.parts.size(), 44u);
    EXPECT_FALSE(textures.value.pictures.empty());
}

} // namespace
} // namespace varnel::assets
