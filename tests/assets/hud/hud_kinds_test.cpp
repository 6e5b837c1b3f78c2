/*
 * Checks how a car's class and variant become a HUD kind, and how that kind selects files, a gauge
 * limit and a palette-sweep gauge. Kinds 0 to 26 come from cars, and 27 is the two-player kind.
 * The files carry a kindClass of 0 for a needle gauge, 1 for a tachometer and 2 for the two-player
 * kind, whose gauge file is 0. File and limit readers work on a release row and an executable
 * image, while the kind and sweep calculations take numbers only.
 */
#include "assets/hud/hud_kinds.hpp"

#include "support/hud_builders.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace varnel::assets {
namespace {

namespace hb = varnel::test::hud;
using test::SyntheticDisc;

// Classes 0 to 5 have three variants each, so the kind is 3 * class + variant: class 5, variant 2
// gives 17. From class 6 on it is class + 12 and the variant is ignored, so class 14 gives 26.
TEST(HudKinds, KindOfClassAndVariant) {
    struct Case {
        std::int32_t carClass, variant;
        int kind; // when error is empty
        const char* error;
    };
    // Class 15 would give 27, the two-player kind, which a car must not reach. The largest class
    // gives 2147483659, more than 32 signed bits can hold, so the sum needs a wider type. Negative
    // numbers are refused before the variant's upper bound is looked at, as class -1 with variant
    // 7 shows.
    const Case cases[] = {
        {0, 0, 0, ""},
        {5, 2, 17, ""},
        {6, 0, 18, ""},
        {6, 5, 18, ""},
        {6, 1000, 18, ""},
        {14, 0, 26, ""},
        {15, 0, 0, "the car's class 15 and variant 0 name the HUD kind 27, past 26"},
        {std::numeric_limits<std::int32_t>::max(), 0, 0,
         "the car's class 2147483647 and variant 0 name the HUD kind 2147483659, past 26"},
        {2, 3, 0, "the variant 3 of the class 2 is not 0 to 2"},
        {-1, 0, 0, "the car's class -1 and variant 0 name no HUD kind"},
        {-1, 7, 0, "the car's class -1 and variant 7 name no HUD kind"},
        {3, -1, 0, "the car's class 3 and variant -1 name no HUD kind"},
    };
    for (const Case& c : cases) {
        auto kind = hudKindOf(c.carClass, c.variant);
        if (std::string(c.error).empty()) {
            ASSERT_TRUE(kind.ok) << kind.error;
            EXPECT_EQ(kind.value, c.kind) << c.carClass << "/" << c.variant;
        } else {
            EXPECT_EQ(kind.error, c.error);
        }
    }
}

TEST(HudKinds, FilesOfEachKind) {
    SyntheticDisc disc;
    hb::addSyntheticHud(disc);
    const ReleaseRow& row = disc.row();
    const ExecutableImage image = disc.executableImage();
    struct Case {
        std::int32_t kind;
        std::uint8_t kindClass;
        std::int32_t gauge, first, second;
    };
    const Case cases[] = {{0, 0, 683, 704, 705},  {1, 0, 684, 704, 705},  {6, 1, 694, 704, 705},
                          {24, 1, 701, 734, 735}, {25, 1, 702, 736, 737}, {27, 2, 0, 704, 705}};
    for (const Case& c : cases) {
        auto files = readHudKindFiles(image, row, c.kind);
        ASSERT_TRUE(files.ok) << files.error;
        EXPECT_EQ(files.value.kindClass, c.kindClass) << c.kind;
        EXPECT_EQ(files.value.gaugeFile, c.gauge) << c.kind;
        EXPECT_EQ(files.value.firstPanelFile, c.first) << c.kind;
        EXPECT_EQ(files.value.secondPanelFile, c.second) << c.kind;
    }
    // Kinds 24 and 25 come from the row alone: tables outside the executable do not matter.
    ReleaseRow nowhere = row;
    nowhere.hudKindFileTables = {0x10, 0x100, 0x200, 0x300};
    EXPECT_EQ(readHudKindFiles(image, nowhere, 24).value.secondPanelFile, 735);
    EXPECT_EQ(readHudKindFiles(image, nowhere, 25).value.gaugeFile, 702);
    // Kind 23 is looked up in the second table, at 0x100 + 4 * 23 = 0x15c. The address also shows
    // that table 0, at 0x10, was not tried first.
    EXPECT_EQ(readHudKindFiles(image, nowhere, 23).error,
              "executable: a read of 4 bytes at 0x15c is not in the bytes the file holds");

    for (const std::int32_t kind : {-1, 28, std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_EQ(readHudKindFiles(image, row, kind).error,
                  "the HUD kind " + std::to_string(kind) + " is outside 0 to 26 and is not the two-player kind 27");
    }
    // A word of -1, and a word so large the entry passes the i32 range, name no file.
    SyntheticDisc broken = disc;
    broken.put32(row.hudKindFileTables[0] + 4 * 2, 0xFFFFFFFF);
    broken.put32(row.hudKindFileTables[3] + 4 * 3, 0x7FFFFFF0);
    const ExecutableImage brokenImage = broken.executableImage();
    EXPECT_EQ(readHudKindFiles(brokenImage, row, 2).error, "table 0 holds no file for the HUD kind 2");
    EXPECT_EQ(readHudKindFiles(brokenImage, row, 3).error, "table 3 holds no file for the HUD kind 3");
    // A needle word of -1 on a tachometer kind is never looked at.
    EXPECT_TRUE(readHudKindFiles(image, row, 7).ok);
}

TEST(HudKinds, GaugeLimitsAndTextureRecords) {
    SyntheticDisc disc;
    hb::addSyntheticHud(disc);
    const ReleaseRow& row = disc.row();
    // The words for kinds 24 and 25 get values that must not show up again: the limits of these
    // two kinds are the fixed 7000 and 8500 expected below.
    disc.put32(row.hudTable + 4 * 24, 1234);
    disc.put32(row.hudTable + 4 * 25, 5678);
    disc.put32(row.hudTable, 0xFFFFFFFF);
    const ExecutableImage image = disc.executableImage();
    auto limits = readGaugeLimits(image, row);
    ASSERT_TRUE(limits.ok) << limits.error;
    static_assert(std::tuple_size_v<GaugeLimits> == 26);
    EXPECT_EQ(limits.value[0], -1);
    EXPECT_EQ(limits.value[23], 6000 + 2300);
    EXPECT_EQ(limits.value[24], 7000);
    EXPECT_EQ(limits.value[25], 8500);
    // The two-player kind and kinds outside the table have no limit.
    EXPECT_EQ(gaugeLimitOf(limits.value, 25), 8500);
    // 26 is a valid car kind, but the 26 limits cover kinds 0 to 25, so the lookup has to answer 0
    // and not read past the array.
    EXPECT_EQ(gaugeLimitOf(limits.value, 26), 0);
    EXPECT_EQ(gaugeLimitOf(limits.value, 27), 0);
    EXPECT_EQ(gaugeLimitOf(limits.value, -1), 0);
    ReleaseRow far = row;
    far.hudTable = 0x40;
    EXPECT_EQ(readGaugeLimits(image, far).error,
              "executable: a read of 4 bytes at 0x40 is not in the bytes the file holds");

    auto records = readHudTextureRecords(image, row);
    ASSERT_TRUE(records.ok) << records.error;
    ASSERT_EQ(records.value.size(), 290u);
    // Record 225 is the one SweepGauges expects as kind 6's sprite.
    EXPECT_EQ(records.value[225].tex0, hb::syntheticHudLayout().tachometer.tex0());
    EXPECT_EQ(records.value[3].x, 48);
}

TEST(SweepGauges, StagesAndPositions) {
    struct Case {
        std::int32_t kind, value, sprite, position;
    };
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    // For kind 6, 1000 gives 1000 / 152 + 31 = 37. From 7000 on it is (value - 7000) / 105 + 109,
    // so 8500 gives 14 + 109 = 123. Division cuts towards zero, which keeps -151 at 31 while -152
    // gives 30. Kind 9 goes from 82 at 6999 to 84 at 7000, which pins the stage boundary.
    const Case cases[] = {
        {6, 0, 225, 31},
        {6, 999, 225, 37},
        {6, 1000, 225, 37},
        {6, 7000, 225, 109},
        {6, 8500, 225, 123},
        {6, -151, 225, 31},
        {6, -152, 225, 30},
        {6, min, 225, static_cast<std::int32_t>(std::int64_t{min} / 152 + 31)},
        {6, max, 225, (max - 7000) / 105 + 109},
        {9, 6999, 228, 82},
        {9, 7000, 228, 84},
        {19, 0, 231, 0},
        {26, 7000, 236, 68},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(hasSweepGauge(c.kind));
        auto gauge = sweepGaugeOf(c.kind, c.value);
        ASSERT_TRUE(gauge.ok) << gauge.error;
        EXPECT_EQ(gauge.value.sprite, c.sprite) << c.kind << " at " << c.value;
        EXPECT_EQ(gauge.value.position, c.position) << c.kind << " at " << c.value;
    }
    // The table's kinds are exactly the tachometer kinds.
    for (std::int32_t kind = -1; kind <= 28; ++kind) {
        // The range test comes first, so hudKindClass is only asked about car kinds.
        const bool tachometer = kind >= 0 && kind <= 26 && hudKindClass(kind) == 1;
        EXPECT_EQ(hasSweepGauge(kind), tachometer) << kind;
    }
    for (const std::int32_t kind : {0, 27}) {
        EXPECT_EQ(sweepGaugeOf(kind, 100).error,
                  "the HUD kind " + std::to_string(kind) + " has no palette-sweep gauge");
    }
}

} // namespace
} // namespace varnel::assets
