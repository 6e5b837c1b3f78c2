/*
 * Plants pad tables in a synthetic executable and checks what readPadTables makes of them. The
 * tests change a default set, through the spec or by overwriting a word, and follow the vibration
 * patterns from their addresses to the step that ends them. A pattern without an end in reach
 * gives its own message, while a read outside the file gives the cursor's.
 */
#include "load/pad_data.hpp"

#include "support/race_load_builders.hpp"

#include <gtest/gtest.h>

namespace varnel::load {
namespace {

using sim::VibrationStep;

core::Outcome<sim::PadTables> tablesOf(const test::PadTablesSpec& spec) {
    test::SyntheticDisc disc;
    test::putPadTables(disc, spec);
    return readPadTables(disc.executableImage());
}

TEST(PadData, TablesComeFromTheirFixedPlaces) {
    const test::PadTablesSpec spec = test::defaultPadTables();
    const auto tables = tablesOf(spec);
    ASSERT_TRUE(tables.ok) << tables.error;
    const sim::PadTables& t = tables.value;
    // The six spec rows are split: 0 to 2 are the pressure rows, 3 to 5 the steering rows.
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(t.pressureRows[r], spec.rows[r]) << r;
        EXPECT_EQ(t.steeringRows[r], spec.rows[r + 3]) << r;
    }
    EXPECT_EQ(t.wheelUpper, (std::array<std::int32_t, 6>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(t.wheelLower, (std::array<std::int32_t, 5>{16, 17, 18, 19, 0}));
    for (std::size_t k = 0; k < 4; ++k) {
        // Pattern k has k + 2 steps: pattern 0 has 2 and pattern 3 has 5.
        ASSERT_EQ(t.vibrationPatterns[k].size(), k + 2) << k;
        const auto level = static_cast<std::int8_t>(k + 1);
        EXPECT_EQ(t.vibrationPatterns[k].front(), (VibrationStep{level, static_cast<std::int8_t>(-level), 5}));
        EXPECT_EQ(t.vibrationPatterns[k].back().ticks, -1);
    }
}

TEST(PadData, APatternEndsWithinSixteenSteps) {
    // The end may be the sixteenth step itself; an end at step 17 is too late and fails like no
    // end at all.
    const struct {
        std::size_t steps; // steps written, the last with a negative tick count unless endless
        bool endless;
        bool ok;
    } cases[] = {{1, false, true}, {16, false, true}, {16, true, false}, {17, false, false}};
    for (const auto& c : cases) {
        test::PadTablesSpec spec = test::defaultPadTables();
        spec.patternAddresses[2] = 0x2E2ABC; // upper-case letters in the text
        spec.patterns[2].clear();
        for (std::size_t s = 0; s < c.steps; ++s) {
            const bool last = s + 1 == c.steps && !c.endless;
            // A tick count of 0 does not end the pattern, and -200 ends it as -1 does in the
            // default tables.
            spec.patterns[2].push_back({3, -3, static_cast<std::int16_t>(last ? -200 : 0)});
        }
        const auto tables = tablesOf(spec);
        EXPECT_EQ(tables.ok, c.ok) << c.steps;
        if (c.ok) {
            EXPECT_EQ(tables.value.vibrationPatterns[2].size(), c.steps);
            EXPECT_EQ(tables.value.vibrationPatterns[2].back().ticks, -200);
        } else {
            EXPECT_EQ(tables.error, "the vibration pattern at 0x2E2ABC has no end within 16 steps");
        }
    }
}

TEST(PadData, AnAddressOutsideTheExecutableFailsWithTheCursorsText) {
    test::SyntheticDisc outside;
    test::putPadTables(outside, test::defaultPadTables());
    outside.put32(0x2E2688 + 4, 0x10); // pattern 1
    const auto tables = readPadTables(outside.executableImage());
    ASSERT_FALSE(tables.ok);
    EXPECT_EQ(tables.error, "executable: a read of 1 bytes at 0x10 is not in the bytes the file holds");

    // A step that runs off the end of the file: the cursor's text again.
    test::SyntheticDisc disc;
    test::putPadTables(disc, test::defaultPadTables());
    const auto image = disc.executableImage();
    const std::uint32_t end = image.segments.back().address + image.segments.back().fileSize;
    assets::ExeCursor cursor(image);
    // A step takes 4 bytes, two levels and a 16-bit tick count. Step 0 fills end - 6 to end - 3;
    // step 1 begins at end - 2, so its tick count lies past the end.
    const auto pattern = readVibrationPattern(cursor, end - 6); // step 0 inside, step 1 out
    ASSERT_FALSE(pattern.ok);
    EXPECT_EQ(pattern.error.rfind("executable: a read of ", 0), 0u) << pattern.error;
}

} // namespace
} // namespace varnel::load
