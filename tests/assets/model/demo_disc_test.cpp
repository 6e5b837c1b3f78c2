// The main job's synthetic disc, as mkdisc makes it from tools/demo/disc.txt:
// the cars of every model, the default race's course-view files and the
// cinematic's character with its textures read back, and the default race's
// HUD reading as letters and digits (its text fonts, the digit sheets of its
// sprites and its mesh font), not as blocks of noise.
#include "assets/course/props_table.hpp"
#include "assets/course/reflection_file.hpp"
#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/open_game.hpp"
#include "assets/hud/race_hud.hpp"
#include "assets/model/car_models.hpp"
#include "assets/model/character_textures.hpp"
#include "assets/model/effects_constants.hpp"
#include "assets/model/model_texture_requests.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

// The alpha bytes of a w x h box of a sheet, row by row; empty when the box
// leaves the sheet.
std::vector<std::uint8_t> letteringBox(const RgbaSheet& sheet, std::int64_t x, std::int64_t y, std::int64_t w,
                                       std::int64_t h) {
    std::vector<std::uint8_t> out;
    if (x < 0 || y < 0 || x + w > sheet.width || y + h > sheet.height) return out;
    for (std::int64_t j = y; j < y + h; ++j)
        for (std::int64_t i = x; i < x + w; ++i)
            out.push_back(sheet.rgba[4 * static_cast<std::size_t>(j * sheet.width + i) + 3]);
    return out;
}

std::size_t letteringInk(const std::vector<std::uint8_t>& box) {
    return static_cast<std::size_t>(std::count_if(box.begin(), box.end(), [](std::uint8_t a) { return a != 0; }));
}

class DemoDiscLettering : public ::testing::Test {
protected:
    // The disc is made and its HUD read once for the suite.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<test::TempDir>();
        if (!test::writeDemoDisc(dir_->path() / "disc")) return;
        auto game = openGame(dir_->path() / "disc", {});
        if (!game.ok) {
            error_ = game.error;
            return;
        }
        auto boot = readGameFile(*game.value->files, game.value->release->bootFile);
        if (!boot.ok) {
            error_ = boot.error;
            return;
        }
        auto exe = parseExecutable(std::move(boot.value));
        if (!exe.ok) {
            error_ = exe.error;
            return;
        }
        // The default race's HUD: kind 0, course group 2, rank 0.
        auto hud = readRaceHud(*game.value, exe.value, 0, 2, 0);
        if (!hud.ok) {
            error_ = hud.error;
            return;
        }
        hud_ = std::make_unique<RaceHud>(std::move(hud.value));
    }
    static void TearDownTestSuite() {
        hud_.reset();
        dir_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(error_.empty()) << error_;
        if (!hud_) GTEST_SKIP() << "run through ctest, which names the build folder";
    }

    static inline std::unique_ptr<test::TempDir> dir_;
    static inline std::string error_;
    static inline std::unique_ptr<RaceHud> hud_;
};

// Every character of a text font's grid: the space is empty, every digit and
// letter the HUD writes has ink, and no two of them look the same.
TEST_F(DemoDiscLettering, TextFontsHoldOneGlyphACharacter) {
    const std::string inked = "0123456789:.-/'ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    ASSERT_EQ(hud_->fonts.size(), 2u);
    for (const HudFont& font : hud_->fonts) {
        SCOPED_TRACE("font " + std::to_string(font.number));
        ASSERT_GE(font.picture, 0);
        const RgbaSheet& sheet = hud_->pictures[static_cast<std::size_t>(font.picture)];
        const auto cell = [&](char c) {
            const std::int64_t i = c - 32;
            return letteringBox(sheet, font.gridX + (i % font.columns) * font.cellWidth,
                                font.gridY + (i / font.columns) * font.cellHeight, font.cellWidth, font.cellHeight);
        };
        ASSERT_FALSE(cell(' ').empty());
        EXPECT_EQ(letteringInk(cell(' ')), 0u);
        std::set<std::vector<std::uint8_t>> seen;
        for (const char c : inked) {
            const auto box = cell(c);
            EXPECT_GT(letteringInk(box), 0u) << "'" << c << "'";
            EXPECT_TRUE(seen.insert(box).second) << "'" << c << "' looks like another character";
            // A glyph is narrower than its cell and no wider than its advance allows.
            EXPECT_LT(letteringInk(box), box.size()) << "'" << c << "'";
            EXPECT_GT(font.glyphWidths[static_cast<std::size_t>(c - 32)], 1u) << "'" << c << "'";
        }
        EXPECT_GT(font.glyphWidths['W' - 32], font.glyphWidths['I' - 32]);
    }
}

// The digit sheets of the lap rows and clock (241), the lap (238, five
// columns) and the lap count (240): cells 0 to 9 are ten different digits;
// 241's cell 20, the blank before a one-digit lap, is empty.
TEST_F(DemoDiscLettering, DigitSpritesShowTenDigits) {
    const struct {
        std::uint32_t sprite;
        std::int64_t columns;
    } sheets[] = {{241, 21}, {238, 5}, {240, 11}};
    for (const auto& s : sheets) {
        SCOPED_TRACE("sprite " + std::to_string(s.sprite));
        const HudSprite& sprite = hud_->sprites.at(s.sprite);
        ASSERT_GE(sprite.unlitPicture, 0);
        const RgbaSheet& sheet = hud_->pictures[static_cast<std::size_t>(sprite.unlitPicture)];
        const std::int64_t u = sprite.recordWords[2], v = sprite.recordWords[3];
        const std::int64_t w = sprite.recordWords[4], h = sprite.recordWords[5];
        const auto cell = [&](std::int64_t c) {
            return letteringBox(sheet, u + (c % s.columns) * w, v + (c / s.columns) * h, w, h);
        };
        std::set<std::vector<std::uint8_t>> seen;
        for (std::int64_t d = 0; d < 10; ++d) {
            const auto box = cell(d);
            ASSERT_FALSE(box.empty()) << d;
            EXPECT_GT(letteringInk(box), 0u) << d;
            EXPECT_TRUE(seen.insert(box).second) << d;
        }
        if (s.sprite == 241) {
            ASSERT_FALSE(cell(20).empty());
            EXPECT_EQ(letteringInk(cell(20)), 0u);
        }
    }
}

// The mesh font of the countdown and the banner: each glyph a shape of its
// own, and the advances (a table the menus' letters share) wider for a wide
// letter than for a narrow one.
TEST_F(DemoDiscLettering, MeshFontGlyphsHaveTheirOwnShapesAndAdvances) {
    const GlyphPack& font = hud_->meshText;
    ASSERT_EQ(font.meshes.size(), 94u);
    const auto mesh = [&](char c) { return font.meshes[static_cast<std::size_t>(c - 33)]; };
    const std::string shown = "0123GOWELDN!";
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(mesh(shown[i]) == mesh(shown[j])) << shown[i] << " and " << shown[j];
    const auto width = [&](char c) {
        std::int32_t lo = 1 << 20, hi = -(1 << 20);
        for (const auto& strip : mesh(c).strips)
            for (const MeshVertex& v : strip)
                lo = std::min<std::int32_t>(lo, v.x), hi = std::max<std::int32_t>(hi, v.x);
        return hi - lo;
    };
    EXPECT_GT(width('W'), width('I'));
    const auto advance = [&](char c) { return font.advances[static_cast<std::size_t>(c - 32)]; };
    EXPECT_GT(advance('W'), advance('I'));
    EXPECT_GT(advance('M'), advance('1'));
}

} // namespace
} // namespace varnel::assets
