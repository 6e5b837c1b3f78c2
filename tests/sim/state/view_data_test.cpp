/*
 * Fills a ViewData with plain values and nested vectors, copies it with copyViewData, then changes
 * the source to show that the copy keeps its own contents.
 */
#include "sim/state/race_records.hpp"

#include <gtest/gtest.h>

namespace varnel::sim {
namespace {

TEST(CopyViewData, TheCopyOwnsItsVectors) {
    ViewData view;
    view.projectionScale = 2.0f;
    view.cameraConstants.values[153] = -1.5f;
    view.drawData.visibility.push_back(VisibilityList{7, {1, 2, 3, 4}, {9, 10}});
    view.drawData.light.runsA = {0, 4};
    view.drawData.light.stationTables[4] = {0x21};
    view.drawData.fog.keyframes.push_back(FogKeyframe{5, {1, 2, 3, 4}, {}});
    view.drawData.reflectionModes.rows.push_back(ReflectionRow{0.0f, 4000.0f, 2});

    ViewData copy = copyViewData(view);
    EXPECT_EQ(copy.projectionScale, 2.0f);
    EXPECT_EQ(copy.cameraConstants.values[153], -1.5f);
    // ASSERT, because the lines below index element 0.
    ASSERT_EQ(copy.drawData.visibility.size(), 1u);
    EXPECT_NE(copy.drawData.visibility[0].blocks.data(), view.drawData.visibility[0].blocks.data());
    EXPECT_EQ(copy.drawData.visibility[0].blocks, view.drawData.visibility[0].blocks);
    // The changes must come after the copy: shared storage would now give 0 for 0x21, key 1 for 5
    // and no rows for one. runsA is left alone, so its check covers the contents only.
    view.drawData.light.stationTables[4][0] = 0;
    view.drawData.fog.keyframes[0].key = 1;
    view.drawData.reflectionModes.rows.clear();
    EXPECT_EQ(copy.drawData.light.stationTables[4], std::vector<std::uint8_t>{0x21});
    EXPECT_EQ(copy.drawData.fog.keyframes[0].key, 5);
    EXPECT_EQ(copy.drawData.reflectionModes.rows.size(), 1u);
    EXPECT_EQ(copy.drawData.light.runsA, (std::vector<std::uint8_t>{0, 4}));
}

} // namespace
} // namespace varnel::sim
