// The menus' figure posed for a frame's figure command, and its cache.

#include "render/menu/menu_figure.hpp"

#include "flow/menu_figure.hpp"
#include "support/character_builders.hpp"
#include "support/figure_setup.hpp"

#include <gtest/gtest.h>

namespace varnel::host::figure_pose_tests {
namespace {

std::unique_ptr<MenuFigure> syntheticFigure() {
    test::SyntheticDisc disc;
    test::figure::addFigureSetUp(disc);
    auto pack = assets::readFigurePack(test::character::figurePack());
    EXPECT_TRUE(pack.ok) << pack.error;
    auto figure = makeMenuFigure(std::move(pack.value), disc.executableImage(), disc.row());
    EXPECT_TRUE(figure.ok) << figure.error;
    return std::move(figure.value);
}

ui::menu::kit::CallTrace figureCommands(std::initializer_list<std::array<std::int32_t, 3>> commands) {
    ui::menu::kit::CallTrace trace;
    for (const auto& words : commands) {
        auto& c = ui::menu::kit::beginCommand(trace, kFigureCommand, 0);
        for (std::size_t k = 0; k < 3; ++k) c.words[k] = words[k];
    }
    return trace;
}

TEST(MenuFigurePose, PosesOnceForAKeyAndKeepsItsPose) {
    auto figure = syntheticFigure();
    ASSERT_EQ(figure->cameraTrack.size(), 3u);
    EXPECT_EQ(figure->poseFor(ui::menu::kit::CallTrace{}), nullptr);
    // Frame 5 of a track of 3 rows is camera frame 2.
    const PosedFigure* posed = figure->poseFor(figureCommands({{1, 1, 5}}));
    ASSERT_NE(posed, nullptr);
    EXPECT_EQ(figure->posedKey, (FigurePoseKey{1, 1, 2}));
    EXPECT_EQ(figure->poses, 1u);
    EXPECT_EQ(posed->sheetWord, figure->sets[1].sheetWord);
    // The synthetic set-up puts the figure's triangles in front of its camera, spread out.
    ASSERT_FALSE(posed->points.empty());
    const ui::FigureTriangle& t = posed->points[0];
    EXPECT_TRUE(t.x0 != t.x1 || t.y0 != t.y1);
    // Frame 2 asks for the kept pose: no animation runs.
    EXPECT_EQ(figure->poseFor(figureCommands({{1, 1, 2}})), posed);
    EXPECT_EQ(figure->poses, 1u);
    // Only the first figure command counts.
    figure->poseFor(figureCommands({{0, 0, 0}, {1, 1, 2}}));
    EXPECT_EQ(figure->posedKey, (FigurePoseKey{0, 0, 0}));
    EXPECT_EQ(figure->poses, 2u);
}

TEST(MenuFigurePose, SetsAndPosesTheFigureLacksKeepTheCache) {
    auto figure = syntheticFigure();
    ASSERT_NE(figure->poseFor(figureCommands({{0, 1, 0}})), nullptr);
    const struct {
        const char* name;
        std::array<std::int32_t, 3> words;
    } cases[] = {
        {"set 5", {5, 0, 0}},
        {"a pose equal to its set's count", {0, 2, 0}},
        {"a negative set", {-1, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(figure->poseFor(figureCommands({c.words})), nullptr) << c.name;
        EXPECT_TRUE(figure->posedValid) << c.name;
        EXPECT_EQ(figure->posedKey, (FigurePoseKey{0, 1, 0})) << c.name;
        EXPECT_EQ(figure->poses, 1u) << c.name;
    }
}

TEST(MenuFigurePose, AFailedAnimationPosesAgainNextTime) {
    auto figure = syntheticFigure();
    // A pose of one bone fewer than the skeleton has cannot be posed.
    figure->rotationsPerPose -= 1;
    for (std::uint64_t n = 1; n <= 2; ++n) {
        EXPECT_EQ(figure->poseFor(figureCommands({{0, 0, 0}})), nullptr);
        EXPECT_FALSE(figure->posedValid);
        EXPECT_EQ(figure->poses, n);
    }
}

} // namespace
} // namespace varnel::host::figure_pose_tests
