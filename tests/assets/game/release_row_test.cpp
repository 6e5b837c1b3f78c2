#include "assets/game/release_row.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

TEST(ReleaseTable, HoldsTheOneSupportedRelease) {
    ASSERT_EQ(kReleaseTable.size(), 1u);
    const ReleaseRow& row = kReleaseTable[0];
    EXPECT_EQ(row.title, "Corvessa (USA), SXPR-27514");
    EXPECT_EQ(row.bootFile, "SXPR_275.14");
    EXPECT_EQ(row.archiveFile, "T7.ALL");
    EXPECT_EQ(row.soundDriverFile, "TSPU2DRV.IRX");
    // The routine's digest has not been computed from the release's executable yet.
    EXPECT_FALSE(row.newRecordRoutineDigest.has_value());
}

TEST(ReleaseTable, RowValuesAgreeWithEachOther) {
    const ReleaseRow& row = kReleaseTable[0];
    const auto courses = row.courseFileList();
    ASSERT_EQ(courses.size(), 15u);
    EXPECT_EQ(courses.front(), row.courseBaseEntry);
    for (std::size_t i = 1; i < courses.size(); ++i) EXPECT_LT(courses[i - 1], courses[i]);
    // The gp offsets name addresses just below the global pointer.
    EXPECT_EQ(row.gp - row.loadingScreenOffsets[0], 0x333324u);
    EXPECT_EQ(row.gp - row.sceneryDataGpOffset, 0x332CD0u);
    // 64-bit constants close with an `ori` 20 bytes after their `lui`.
    for (const ConstantSite& site : row.textureWordSites) EXPECT_EQ(site.last, site.first + 20);
    for (const ConstantSite& site : row.newRecordSites) {
        EXPECT_GE(site.first, row.newRecordRoutine);
        EXPECT_LT(site.first, row.newRecordRoutine + 4 * row.newRecordRoutineWords);
    }
    int staged = 0;
    for (const auto& shot : row.cinematicStaging) staged += shot[0] != 0;
    EXPECT_EQ(staged, 18);
    EXPECT_EQ(row.cinematicStaging[35][5], 0u);
    EXPECT_EQ(row.sceneryEventTables[27], 0x302D20u);
}

} // namespace
} // namespace varnel::assets
