/*
 * Checks makeMenuFigure, which builds the menus' figure from a figure pack, an executable's image
 * and the release row that says where the set-up floats lie. The pack is synthetic bytes put
 * through readFigurePack, and the floats are written to a synthetic disc at the row's addresses.
 * The tests then compare the views, words and triangles with values worked out by hand, and check
 * which error is reported when an input is unusable.
 */
#include "flow/menu_figure.hpp"

#include "assets/game/release_row.hpp"
#include "support/character_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

assets::FigurePack syntheticFigurePack() {
    auto pack = assets::readFigurePack(test::character::figurePack());
    // A function that returns a value cannot use ASSERT_TRUE, so a failed read is recorded here
    // and the test goes on.
    EXPECT_TRUE(pack.ok) << pack.error;
    return std::move(pack.value);
}

// An executable whose set-up floats are A0..A3, B0, B1 and the two scales.
test::SyntheticDisc figureDisc(std::array<float, 4> a, float b0, float b1) {
    test::SyntheticDisc disc;
    const auto& t = disc.row().menuFigureTables;
    // The row gives one address for each run of floats, which follow each other 4 bytes apart.
    for (std::uint32_t k = 0; k < 4; ++k) disc.putFloat(t[0] + 4 * k, a[k]);
    disc.putFloat(t[1], b0);
    disc.putFloat(t[1] + 4, b1);
    disc.putFloat(t[2], 0.25f);
    disc.putFloat(t[2] + 4, 4.0f);
    return disc;
}

TEST(MenuFigure, SetViewsAndSheetWordsFromTheSetUpFloats) {
    const test::SyntheticDisc disc = figureDisc({1.0f, 5.0f, 7.0f, 11.0f}, 2.0f, 3.0f);
    auto figure = makeMenuFigure(syntheticFigurePack(), disc.executableImage(), disc.row());
    ASSERT_TRUE(figure.ok) << figure.error;
    const MenuFigure& f = *figure.value;
    // A view's x is a factor times B1 squared and its z a factor times B0 squared, here 9 and 4:
    // A2 = 7 gives x 63, A3 = 11 gives z 44.
    const struct {
        std::array<float, 4> view;
        std::array<std::uint32_t, 3> bytes;
    } expected[5] = {
        {{9.0f, 0.0f, -6.0f, 0.0f}, {137, 42, 50}},  // A0 = 1: 1 x 3 x 3 and -1.5 x 2 x 2
        {{-9.0f, 0.0f, 20.0f, 0.0f}, {57, 68, 153}}, // A1 = 5
        {{63.0f, 0.0f, -4.0f, 0.0f}, {0, 134, 91}},  // A2 = 7
        {{-9.0f, 0.0f, 44.0f, 0.0f}, {93, 33, 106}}, // A3 = 11
        {{-4.5f, 0.0f, -14.0f, 0.0f}, {71, 71, 80}}, // neither A nor the pack
    };
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(f.sets[k].view, expected[k].view) << k;
        // The first byte is the lowest: 137, 42, 50 make 0x322A89.
        const std::uint32_t word = expected[k].bytes[0] | expected[k].bytes[1] << 8 | expected[k].bytes[2] << 16;
        EXPECT_EQ(f.sets[k].sheetWord, word) << k;
    }
    EXPECT_EQ(f.scales, (std::array<float, 2>{0.25f, 4.0f}));
    EXPECT_EQ(f.fixedWords, (std::array<std::uint16_t, 2>{3, 0}));
    EXPECT_EQ(f.cameraTrack.size(), 3u);
    EXPECT_EQ(f.setPoseCounts, (std::array<std::uint32_t, 5>{2, 2, 2, 2, 2}));
    EXPECT_EQ(f.rotationsPerPose, 61u);
    EXPECT_EQ(f.verticesPerPose, 7u);
    EXPECT_EQ(f.rotationTracks[4].size(), 61u * 2);
    EXPECT_EQ(f.shortList.size(), 61u);
    EXPECT_EQ(f.packFloat, 1.5f);
}

TEST(MenuFigure, StripsBecomeTriangles) {
    const test::SyntheticDisc disc = figureDisc({1.0f, 0, 0, 0}, 1.0f, 1.0f);
    assets::FigurePack pack = syntheticFigurePack();
    ASSERT_FALSE(pack.parts.empty());
    auto strip = [](std::vector<std::uint16_t> positions) {
        assets::PartStrip s;
        for (const std::uint16_t p : positions) s.vertices.push_back({0, p, 0, 0});
        return s;
    };
    // Five positions give 5 - 2 = 3 triangles, a window moved one position at a time with no swap
    // of order on odd ones. Strips of two, none and one give no triangle.
    pack.parts[0].strips = {strip({4, 5}), strip({1, 2, 3, 4, 5}), strip({}), strip({9})};
    auto figure = makeMenuFigure(std::move(pack), disc.executableImage(), disc.row());
    ASSERT_TRUE(figure.ok) << figure.error;
    using Triangle = std::array<std::uint16_t, 3>;
    EXPECT_EQ(figure.value->parts[0].triangles, (std::vector<Triangle>{{1, 2, 3}, {2, 3, 4}, {3, 4, 5}}));
}

TEST(MenuFigure, FailuresAndTheirOrder) {
    // An executable without the set-up floats' addresses.
    assets::ExecutableImage tiny;
    const assets::ReleaseRow& row = assets::kReleaseTable[0];
    assets::FigurePack noCamera = syntheticFigurePack();
    noCamera.cameraRows.clear();
    // The image is unusable here too, so this error shows that the camera rows are checked before
    // the set-up words.
    auto empty = makeMenuFigure(std::move(noCamera), tiny, row);
    ASSERT_FALSE(empty.ok);
    EXPECT_EQ(empty.error, "the figure's camera track has no rows");
    auto words = makeMenuFigure(syntheticFigurePack(), tiny, row);
    ASSERT_FALSE(words.ok);
    EXPECT_EQ(words.error.rfind("the figure's set-up words: ", 0), 0u) << words.error;
}

} // namespace
} // namespace varnel::host
