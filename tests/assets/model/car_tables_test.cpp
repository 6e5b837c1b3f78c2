/*
 * Checks the readers of three small car tables: piece hinges with wheel facing points, the
 * effects' constants, and the table that numbers draw states. The first two read floats out of a
 * synthetic executable at addresses taken from the release row, so a test overwrites one float or
 * one address and compares the exact error. The draw state test works on plain values and follows
 * the index each state gets as it is added alone, by part set and by lifted program.
 */
#include "assets/model/draw_state_table.hpp"
#include "assets/model/effects_constants.hpp"
#include "assets/model/piece_hinges.hpp"

#include "assets/game/executable.hpp"
#include "support/car_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace varnel::assets {
namespace {

struct HingeFixture : ::testing::Test {
    test::SyntheticDisc disc;
    void SetUp() override { test::cars::putCarTables(disc); }
    // Each call reads the executable image afresh, so a float put on the disc shows in the next
    // call. An empty string means the read succeeded.
    std::string hinges() { return readPieceHinges(disc.executableImage(), disc.row()).error; }
    std::string facing() { return readWheelFacingPoints(disc.executableImage(), disc.row()).error; }
};

TEST_F(HingeFixture, ReadsTheTables) {
    auto read = readPieceHinges(disc.executableImage(), disc.row());
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value[1].pivot[0], -0.5f);
    EXPECT_EQ(read.value[1].angle, -0.25f);
    EXPECT_FALSE(read.value[4].hasAngle);
    EXPECT_EQ(read.value[4].angle, 0.0f);
    EXPECT_EQ(read.value[6].model, 17);
    EXPECT_EQ(read.value[6].flags, 1);
    EXPECT_TRUE(readWheelFacingPoints(disc.executableImage(), disc.row()).ok);
    EXPECT_EQ(pieceHingeCount(4), 2u);
    EXPECT_EQ(pieceHingeCount(16), 1u);
    // The model number is signed, and one outside the table has no hinges rather than being an
    // error.
    EXPECT_EQ(pieceHingeCount(-1), 0u);
    EXPECT_EQ(pieceHingeCount(18), 0u);
}

TEST_F(HingeFixture, MirrorsAreExact) {
    const std::uint32_t pivots = disc.row().lampHingeTable;
    const std::uint32_t angles = disc.row().lampHingeTable2;
    // Pivots are rows of 16 bytes, so this is the x of hinge 1. It misses -0.5 by about 1e-7,
    // which shows that the mirror check has no tolerance.
    disc.putFloat(pivots + 16, -0.5000001f);
    EXPECT_EQ(hinges(), "the two lamp hinges of model 4 are not mirror images across x");
    disc.putFloat(pivots + 16, -0.5f);
    // Angles lie 4 bytes apart. A pair of 0 and -0 still counts as mirrored.
    disc.putFloat(angles, 0.0f);
    disc.putFloat(angles + 4, -0.0f);
    EXPECT_EQ(hinges(), "");
    // Row 3, third float: the z of model 5's second hinge. It is put back afterwards so that the
    // next error has a single cause.
    disc.putFloat(pivots + 3 * 16 + 8, 1.25f);
    EXPECT_EQ(hinges(), "the two lamp hinges of model 5 are not mirror images across x");
    disc.putFloat(pivots + 3 * 16 + 8, 1.3f);
    // Models 16 and 17 are not mirrors of anything; a NaN there is still refused.
    disc.putFloat(pivots + 6 * 16, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(hinges(), "a hinge of model 17 is not finite");
    disc.putFloat(pivots + 6 * 16, 0.2f);

    const std::uint32_t points = disc.row().carLampTable;
    // A NaN equals nothing, itself included, so here it is reported as a failed mirror and not as
    // a number that is not finite.
    disc.putFloat(points + 4, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(facing(), "point 0 of the two tables is not a mirror image across x");
    disc.putFloat(points + 4, 0.2f);
    disc.putFloat(points + 5 * 16, 0.5f);
    EXPECT_EQ(facing(), "point 2 of the two tables is not a mirror image across x");
}

TEST(HingeTables, MissingExecutableBytes) {
    test::SyntheticDisc disc;
    ReleaseRow row = disc.row();
    row.lampHingeTable = 0x40;
    EXPECT_EQ(readPieceHinges(disc.executableImage(), row).error,
              "executable: a read of 4 bytes at 0x40 is not in the bytes the file holds");
}

struct EffectsFixture : ::testing::Test {
    test::SyntheticDisc disc;
    void put(std::size_t word, float value) {
        // The constants are found by subtracting each word's offset from gp.
        disc.putFloat(disc.row().gp - disc.row().effectsConstantOffsets[word], value);
    }
    void SetUp() override {
        // Word k holds k + 1, so the value 6 read back as the reference focal length shows that it
        // comes from word 5.
        for (std::size_t k = 0; k < 6; ++k) put(k, 1.0f + float(k));
    }
    core::Outcome<EffectsConstants> read() { return readEffectsConstants(disc.executableImage(), disc.row()); }
};

TEST_F(EffectsFixture, FinitenessBeforeSign) {
    ASSERT_TRUE(read().ok);
    EXPECT_EQ(read().value.referenceFocalLength, 6.0f);
    // Word 2 may be negative; word 1 may not even be zero.
    put(2, -3.0f);
    EXPECT_TRUE(read().ok);
    put(1, 0.0f);
    EXPECT_EQ(read().error, "a divisor or the reference focal length of the effects' constants is not positive");
    // Word 1 is still 0 here. The NaN must win, so all words are tested for finiteness before any
    // sign is looked at.
    put(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(read().error, "a word of the effects' constants is not a finite number");
    put(0, 1.0f);
    put(1, 2.0f);
    put(4, std::numeric_limits<float>::infinity());
    EXPECT_EQ(read().error, "a word of the effects' constants is not a finite number");
    ReleaseRow row = disc.row();
    // Moving gp moves every address with it: 0x20000 - 0x6CA0 = 0x19360.
    row.gp = 0x20000;
    EXPECT_EQ(readEffectsConstants(disc.executableImage(), row).error,
              "executable: a read of 4 bytes at 0x19360 is not in the bytes the file holds");
}

TEST(DrawStateTable, IndicesFollowFirstAddition) {
    gs::DrawState a, b, c;
    a.textured = true;
    b = a;
    b.texture.paletteOffset = 1;
    c.blended = true;
    DrawStateTable table;
    EXPECT_EQ(table.add(a), 0u);
    EXPECT_EQ(table.add(b), 1u);
    EXPECT_EQ(table.add(a), 0u);
    PartSet set;
    set.parts.resize(2);
    set.parts[0].draws = {{0, 3, c, 0}, {0, 3, b, 0}};
    set.parts[1].draws = {{0, 3, c, 0}};
    // Of the set's states only c is new and takes index 2. Adding the same set again must leave
    // the table at three states.
    table.addPartSet(set);
    table.addPartSet(set);
    ASSERT_EQ(table.states.size(), 3u);
    EXPECT_EQ(table.find(c)->second, 2u);
    gs::LiftedProgram program;
    // d differs from c in the bias alone, so the table must compare that field too to keep them
    // apart.
    gs::DrawState d = c;
    d.lodBias = -0.5f;
    program.sprites.push_back({});
    program.sprites[0].state = d;
    program.strips.push_back({0, 3, a});
    table.addLiftedProgram(program);
    EXPECT_EQ(table.states.back(), d);
    EXPECT_EQ(compareDrawStates(d, c), std::partial_ordering::less);
    // With a NaN bias the comparison has no answer, so such a state has no defined place in a
    // sorted order.
    d.lodBias = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(compareDrawStates(d, c), std::partial_ordering::unordered);
}

} // namespace
} // namespace varnel::assets
