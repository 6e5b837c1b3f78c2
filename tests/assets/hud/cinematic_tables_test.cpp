/*
 * Checks the readers that turn the cinematic's tables in a game executable into typed values: the
 * script, the per-view shot records, the staging, and the projection with its cards. A test builds
 * a synthetic disc, changes a few bytes or an address in a ReleaseRow, and hands an
 * ExecutableImage and the row to one reader. Accepted data is compared by value, refused data by
 * its error text, or by the prefix where the rest comes from the failed read itself. The constant
 * shot tables need no disc; they decide which shots must have view records and staging, so the
 * later tests depend on their shot numbers.
 */
#include "assets/hud/cinematic_tables.hpp"

#include "support/character_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <bit>
#include <limits>

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

using test::SyntheticDisc;

// Lays the words out as consecutive halfwords from the address the row names, so word k sits at
// cinematicScriptTable + 2 * k, and reads them back. Only the given words are written, so a script
// meant to be accepted must bring its own end command, 6.
core::Outcome<std::vector<ScriptCommand>> script(const std::vector<std::uint16_t>& words) {
    SyntheticDisc disc;
    for (std::size_t k = 0; k < words.size(); ++k)
        disc.put16(disc.row().cinematicScriptTable + 2 * static_cast<std::uint32_t>(k), words[k]);
    const ExecutableImage image = disc.executableImage();
    return readCinematicScript(image, disc.row());
}

// Commands 0 to 4 take one argument word, 5 and 6 take none, and 6 ends the script. A command
// without an argument reports 0 in its place.
TEST(CinematicScript, ReadsCommandsUpToEnd) {
    // 0, 5, 6 with one argument word after the 0: four words, three commands.
    auto small = script({0, 12, 5, 6, 0x4444});
    // The word after the 6 would be refused as an unknown opcode if it were read, so success also
    // shows that reading stops at the end command.
    ASSERT_TRUE(small.ok) << small.error;
    EXPECT_EQ(small.value, (std::vector<ScriptCommand>{{0, 12}, {5, 0}, {6, 0}}));
    auto one = script({6});
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(one.value, (std::vector<ScriptCommand>{{6, 0}}));
    // Command 3 accepts 0x8000, which comes out as the signed value -32768, and 0x7fff is the
    // largest argument a signed halfword can hold. The command at index 3 is {4, 39} only if each
    // earlier pair used up exactly two words.
    auto flags = script({3, 0x8000, 1, 0x7fff, 2, 9, 4, 39, 6});
    ASSERT_TRUE(flags.ok) << flags.error;
    EXPECT_EQ(flags.value[0], (ScriptCommand{3, -32768}));
    EXPECT_EQ(flags.value[3], (ScriptCommand{4, 39}));
}

// The limit counts words, not commands, and the end command itself must lie within words 0 to
// 1023.
TEST(CinematicScript, EndsWithinTheWordLimit) {
    // 1023 one-word commands fill words 0 to 1022, so the end is word 1023 and the result holds
    // 1024 commands.
    std::vector<std::uint16_t> waits(1023, 5);
    waits.push_back(6); // End at word 1023
    auto atLimit = script(waits);
    ASSERT_TRUE(atLimit.ok) << atLimit.error;
    EXPECT_EQ(atLimit.value.size(), 1024u);
    waits.back() = 5;
    waits.push_back(6); // End at word 1024
    EXPECT_EQ(script(waits).error, "the cinematic's script does not end within 1024 words");
    // A shot whose argument is word 1023, followed by nothing inside the limit.
    std::vector<std::uint16_t> argument(1022, 5);
    // Words 0 to 1021 are one-word commands, 4 is word 1022, its argument is word 1023 and the end
    // is word 1024. The last pair fits in full, yet the script is refused because no end was met
    // in time.
    argument.insert(argument.end(), {4, 1, 6});
    EXPECT_EQ(script(argument).error, "the cinematic's script does not end within 1024 words");
}

// Positions in these errors are word indexes, with argument words counted.
TEST(CinematicScript, RefusesUnknownOpcodesAndNegativeArguments) {
    EXPECT_EQ(script({7}).error, "the cinematic's script: opcode 7 at word 0 is not one of the game's");
    // Here 5 is word 0 and command 0 with its argument 1 takes words 1 and 2, so 0xffff is read as
    // an opcode at word 3. Opcodes are printed unsigned, hence 65535, although arguments are
    // signed.
    EXPECT_EQ(script({5, 0, 1, 0xffff}).error,
              "the cinematic's script: opcode 65535 at word 3 is not one of the game's");
    EXPECT_EQ(script({5, 2, 0x8000, 6}).error, "the cinematic's script: a negative argument at word 2");
    // Command 2 is covered just above, and 3 is left out because it accepts negative arguments.
    for (const std::uint16_t op : {0, 1, 4}) {
        EXPECT_EQ(script({op, 0xffff}).error, "the cinematic's script: a negative argument at word 1") << op;
    }
}

TEST(CinematicScript, ReportsAReadOutsideTheExecutable) {
    SyntheticDisc disc;
    ReleaseRow row = disc.row();
    const ExecutableImage image = disc.executableImage();
    row.cinematicScriptTable = 0x100;
    auto outside = readCinematicScript(image, row);
    ASSERT_FALSE(outside.ok);
    // Calling rfind with a start of 0 makes this a prefix test. The rest of the message belongs to
    // the failed read and is not pinned here.
    EXPECT_EQ(outside.error.rfind("the cinematic's script: ", 0), 0u) << outside.error;
}

// ---- shots and views ---------------------------------------------------------------

TEST(CinematicShots, TheConstantTablesHandOutRowsAndEntries) {
    EXPECT_EQ(cinematicTableRow(28), (CinematicShotRow{1, 130, 6, 3, 0}));
    EXPECT_EQ(cinematicTableRow(38), (CinematicShotRow{1, 139, 0, 0, 12}));
    // The tables hold shots 0 to 39. An index past them, even the largest one, gets an empty row
    // and an entry equal to shot 0's, not a read past the end.
    for (const std::uint32_t shot : {40u, 0xffffffffu}) {
        EXPECT_EQ(cinematicTableRow(shot), CinematicShotRow{});
        EXPECT_EQ(cinematicTableEntry(shot), (CinematicShotEntry{0, 0, 255, 0, 0, 0, -1, -1}));
    }
    // The 55 is shot 2's rule tick. The staging reader wants a nonzero tick and a second hide
    // table to come together, as RefusesBrokenRows checks.
    EXPECT_EQ(cinematicTableEntry(2), (CinematicShotEntry{1, 1, 0, 1, 0, 55, -1, -1}));
    EXPECT_EQ(cinematicTableEntry(28), (CinematicShotEntry{0, 0, 255, 0, 0, 0, 11, 12}));
    EXPECT_EQ(cinematicTableEntry(0), (CinematicShotEntry{0, 0, 255, 0, 0, 0, -1, -1}));
    const std::pair<std::uint32_t, int> cards[] = {{6, 0}, {10, 1}, {15, 2}, {32, 3}, {39, 4}};
    for (const auto& [shot, card] : cards) {
        EXPECT_EQ(cinematicTableRow(shot).kind, 2);
        EXPECT_EQ(cardNumberOf(cinematicTableRow(shot)), card) << shot;
    }
    // The staged shots are numbered 1 to 18 in shot order; each 3D camera
    // section but 127 belongs to one shot.
    int staged = 0;
    int cameras = 0;
    for (std::uint32_t s = 0; s < 40; ++s) {
        if (cinematicTableEntry(s).staged) {
            // The counter goes up once per staged shot, so the first must carry number 1, and a
            // gap, a repeat or a changed order fails at that shot.
            EXPECT_EQ(cinematicTableEntry(s).stagingNumber, ++staged);
        }
        if (cinematicTableRow(s).kind == 1) {
            ++cameras;
            EXPECT_NE(cinematicTableRow(s).source, 127);
        }
    }
    EXPECT_EQ(staged, 18);
    // With 31 camera shots, nine of the 40 have no camera, the five cards among them. For those
    // nine the view reader insists that there are no records.
    EXPECT_EQ(cameras, 31);
}

// The disc member is built before the constructor body fills it. A new image is taken on each
// read, so a test can change bytes on the disc after construction and the reader will see them.
struct ViewsDisc {
    ViewsDisc() { test::character::addSyntheticCinematicTables(disc); }
    core::Outcome<CinematicViews> read() const { return readCinematicViews(disc.executableImage(), disc.row()); }
    SyntheticDisc disc;
};

TEST(CinematicViews, ReadsEveryThreeDShotsRecordsInEachView) {
    ViewsDisc d;
    auto views = d.read();
    ASSERT_TRUE(views.ok) << views.error;
    // Indexed by view first, then by shot. Shot 38's round trips are 38 % 17 = 4, inside the
    // accepted range of 0 to 16.
    const ShotLook& look = views.value.views[3][38];
    ASSERT_TRUE(look.present);
    EXPECT_EQ(look.depthOfField.rectangle, (std::array<float, 4>{38, 1, 2, 3}));
    EXPECT_EQ(look.depthOfField.roundTrips, 38 % 17);
    EXPECT_EQ(look.grade.words[5], 2.5f);
    // Shot 6 is a card, so it is marked absent and its records stay zero.
    EXPECT_FALSE(views.value.views[0][6].present);
    EXPECT_EQ(views.value.views[0][6].grade.words[0], 0.0f);
    auto script = readCinematicScript(d.disc.executableImage(), d.disc.row());
    ASSERT_TRUE(script.ok) << script.error;
    EXPECT_EQ(script.value.size(), 10u);
}

// Each view has two pointer tables with one 4-byte word per shot. The shot's kind decides what is
// allowed: a 3D shot with a zero word in the second table is refused, and so is a shot with no
// camera that has a nonzero word in either table.
TEST(CinematicViews, EachShotHasRecordsExactlyWhenItIsThreeD) {
    {
        ViewsDisc d;
        d.disc.put32(d.disc.row().cinematicViewTables2[2] + 4 * 5, 0);
        EXPECT_EQ(d.read().error, "the cinematic's view 2, shot 5: a 3D shot has no records");
    }
    {
        ViewsDisc d;
        // Shot 10 is a card. The address given holds records that are accepted for shot 1, so the
        // refusal comes from the shot's kind and not from the data.
        d.disc.put32(d.disc.row().cinematicViewTables[1] + 4 * 10, test::character::kSyntheticShotRecords);
        EXPECT_EQ(d.read().error, "the cinematic's view 1, shot 10: a shot with no camera has records");
    }
    {
        ViewsDisc d;
        // The error is about the shot's kind and not about a failed read at address 4, so the word
        // is only compared with zero here, not followed.
        d.disc.put32(d.disc.row().cinematicViewTables2[0] + 4 * 20, 4);
        EXPECT_EQ(d.read().error, "the cinematic's view 0, shot 20: a shot with no camera has records");
    }
    {
        ViewsDisc d;
        // Shot 1 is 3D, so its pointer is followed, and the failed read is reported under the view
        // and shot it belongs to.
        d.disc.put32(d.disc.row().cinematicViewTables[0] + 4 * 1, 0x100);
        auto read = d.read();
        EXPECT_EQ(read.error.rfind("the cinematic's view 0, shot 1: ", 0), 0u) << read.error;
    }
}

// The record block starts with the four rectangle floats at offsets 0 to 12, followed by the round
// trips at 16 and the grade words from 20.
TEST(CinematicViews, ChecksTheRecordsWords) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::uint32_t offset; // into shot 1's records
        float value;
        const char* error; // nullptr when accepted
        std::int32_t trips;
    };
    // Round trips are stored as a float but must be a whole number from 0 to 16, and -0.0 counts
    // as 0. The value 16.5 would pass if it were cut to an integer before the check, so it must be
    // tested as a float. Offset 20 + 20 is grade word 5, five floats into the grade.
    const std::vector<Case> cases = {
        {16, 0.0f, nullptr, 0},
        {16, 16.0f, nullptr, 16},
        {16, -0.0f, nullptr, 0},
        {16, 16.5f, "the depth of field's round trips are not a whole number from 0 to 16", 0},
        {16, -1.0f, "the depth of field's round trips are not a whole number from 0 to 16", 0},
        {16, 17.0f, "the depth of field's round trips are not a whole number from 0 to 16", 0},
        {16, 0.5f, "the depth of field's round trips are not a whole number from 0 to 16", 0},
        {16, nan, "the depth of field's round trips are not a whole number from 0 to 16", 0},
        {8, inf, "a depth-of-field rectangle word is not finite", 0},
        {20 + 20, nan, "a grade word is not finite", 0},
    };
    for (const Case& c : cases) {
        ViewsDisc d;
        d.disc.putFloat(test::character::kSyntheticShotRecords + c.offset, c.value);
        // The block now has two bad words, since 99 round trips are refused as well. The expected
        // error names the rectangle, which pins the order of the checks.
        if (c.offset == 8) d.disc.putFloat(test::character::kSyntheticShotRecords + 16, 99.0f); // rectangle first
        auto read = d.read();
        if (c.error == nullptr) {
            ASSERT_TRUE(read.ok) << read.error;
            EXPECT_EQ(read.value.views[0][1].depthOfField.roundTrips, c.trips);
        } else {
            EXPECT_EQ(read.error, std::string("the cinematic's view 0, shot 1: ") + c.error) << c.value;
        }
    }
    // A record past the executable's bytes fails with the cursor's text.
    SyntheticDisc disc;
    const ExecutableImage image = disc.executableImage();
    ExeCursor cursor(image);
    GradeRecord grade;
    auto outside = readGrade(cursor, 0x10, grade);
    ASSERT_FALSE(outside.ok);
    // Called directly, readGrade adds no prefix of its own. The cursor holds on to its failure, so
    // a copy asked afterwards gives the same text as the returned outcome.
    EXPECT_EQ(outside.error, ExeCursor(cursor).outcome().error);
}

// ---- staging ------------------------------------------------------------------------------

struct StagingDisc {
    StagingDisc() { test::character::addSyntheticCinematicTables(disc); }
    core::Outcome<CinematicStaging> read() const { return readCinematicStaging(disc.executableImage(), row); }
    SyntheticDisc disc;
    // A copy, so tests can repoint a table without touching the disc. Members are built in the
    // order of declaration, so disc has to stay ahead of row, whose initialiser calls it.
    ReleaseRow row = disc.row();
};

TEST(CinematicStaging, ReadsTheStagedShots) {
    StagingDisc d;
    // Shot 0 gets a row of addresses and must still come out absent: the constant table decides
    // whether a shot is staged, not the release row.
    d.row.cinematicStaging[0] = {0x2F87B8, 0x2F8810, 0x2F8A20, 0x2F8560, 0x333008, 0, 0}; // not staged
    auto staging = d.read();
    ASSERT_TRUE(staging.ok) << staging.error;
    int present = 0;
    for (const ShotStaging& shot : staging.value.shots) present += shot.present ? 1 : 0;
    EXPECT_EQ(present, 18);
    EXPECT_FALSE(staging.value.shots[0].present);
    EXPECT_FALSE(staging.value.shots[0].hasLight);
    const ShotStaging& two = staging.value.shots[2];
    EXPECT_EQ(two.firstHide[0], 1);
    EXPECT_EQ(two.firstHide[1], 0);
    EXPECT_EQ(two.secondHide[40], 1);
    EXPECT_EQ(two.placement, (std::array<float, 3>{32.0f, 32.0f, -8.0f}));
    EXPECT_TRUE(two.hasLight);
    // Light words are kept as raw 32-bit patterns, so the float is compared through its bits.
    EXPECT_EQ(two.light[4], std::bit_cast<std::uint32_t>(3.0f));
    EXPECT_FALSE(two.hasPhases);
    const ShotStaging& three = staging.value.shots[3];
    // Shot 3 has a rule tick of 0 and so no second hide table, and its 44 hide words stay zero.
    EXPECT_EQ(three.secondHide, (std::array<std::uint16_t, 44>{}));
    ASSERT_TRUE(three.hasPhases);
    // The -1 that ends the limits is kept in the table, here after two limits.
    EXPECT_EQ(three.phases.limits[2], -1);
    EXPECT_EQ(three.phases.sections[7], 7);
    // Shot 35 has no placement y: 0 after the scaling, not -0.
    EXPECT_EQ(staging.value.shots[35].placement[1], 0.0f);
}

// In a shot's row, slot 0 is the first hide table, 1 the second, 2 the light and 3 the phase
// table, while slot 5 is the address of a placement word. Each block spoils one thing on a fresh
// fixture, because a read reports a single error.
TEST(CinematicStaging, RefusesBrokenRows) {
    const float inf = std::numeric_limits<float>::infinity();
    {
        StagingDisc d;
        d.row.cinematicStaging[3][0] = 0;
        EXPECT_EQ(d.read().error, "shot 3: the release names no hide table");
    }
    {
        StagingDisc d; // a second hide table with a rule tick of 0
        d.row.cinematicStaging[3][1] = 0x2F8810;
        EXPECT_EQ(d.read().error, "shot 3: the release's second hide table and the rule's tick disagree");
    }
    {
        StagingDisc d; // a rule tick of 55 with no second hide table
        d.row.cinematicStaging[2][1] = 0;
        EXPECT_EQ(d.read().error, "shot 2: the release's second hide table and the rule's tick disagree");
    }
    {
        StagingDisc d;
        d.disc.putFloat(d.row.cinematicStaging[4][5], -inf);
        EXPECT_EQ(d.read().error, "shot 4: a placement word is not finite");
    }
    {
        StagingDisc d;
        // This is the third halfword of shot 5's hide table, at 0x2f87b8 + 4. Shot 3's row names
        // the same table and is read earlier, so the error names shot 3 although the edit goes
        // through shot 5.
        d.disc.put16(d.row.cinematicStaging[5][0] + 4, 2);
        EXPECT_EQ(d.read().error, "shot 3: a part's hide word at 0x2f87bc is not 0 or 1");
    }
    {
        StagingDisc d;
        // Light word 20, since 80 / 4 = 20. A full exponent with a nonzero fraction is a NaN, and
        // writing it with put32 keeps the exact pattern.
        d.disc.put32(d.row.cinematicStaging[8][2] + 80, 0x7f800001u);
        EXPECT_EQ(d.read().error, "shot 8: a light word is not finite");
    }
    {
        StagingDisc d;
        // Offset 32 skips the eight 4-byte limits and lands on the first section. The last section
        // allowed is 25.
        d.disc.put32(d.row.cinematicStaging[5][3] + 32, 26);
        EXPECT_EQ(d.read().error, "shot 5: a phase table names a section past the vertex animations");
    }
    {
        StagingDisc d;
        d.row.cinematicStaging[12][6] = 0x100;
        auto read = d.read();
        EXPECT_EQ(read.error.rfind("shot 12: ", 0), 0u) << read.error;
    }
}

// A phase table is 16 signed words, eight limits and then eight sections. The limits must rise
// strictly up to a negative word, with at least one limit before it.
TEST(CinematicStaging, ChecksPhaseTables) {
    struct Case {
        std::array<std::int32_t, 16> words;
        const char* error; // nullptr when accepted
    };
    // A -2 ends the limits as well as a -1 does, and limit words after the end are ignored, so the
    // repeated 5s pass. The end may be the eighth word at the latest. All eight sections must lie
    // in 0 to 25, even beyond the number of limits: 26 in the last word fails after a single
    // limit. Limits are checked before sections, so {10, 5, -1} with a section of 99 reports the
    // limits.
    const std::vector<Case> cases = {
        {{10, 20, -1, 5, 5, 5, 5, 5, 0, 1, 2, 3, 4, 25, 0, 0}, nullptr},
        {{10, 20, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {{0, 1, 2, 3, 4, 5, 6, -1, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "a phase table has no limit list ending in -1"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}, "a phase table has no limit list ending in -1"},
        {{10, 10, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "a phase table's limits do not rise"},
        {{10, 5, -1, 0, 0, 0, 0, 0, 99, 0, 0, 0, 0, 0, 0, 0}, "a phase table's limits do not rise"},
        {{10, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 26},
         "a phase table names a section past the vertex animations"},
        {{10, -1, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0},
         "a phase table names a section past the vertex animations"},
    };
    for (const Case& c : cases) {
        SyntheticDisc disc;
        const std::uint32_t at = 0x2F8560;
        for (std::uint32_t k = 0; k < 16; ++k) disc.put32(at + 4 * k, static_cast<std::uint32_t>(c.words[k]));
        const ExecutableImage image = disc.executableImage();
        ExeCursor cursor(image);
        PhaseTable table;
        auto read = readPhaseTable(cursor, at, table);
        if (c.error == nullptr) {
            EXPECT_TRUE(read.ok) << read.error;
            EXPECT_EQ(table.limits[0], c.words[0]);
            // Section 5 is word 8 + 5 = 13 of the table, which is 25 in the first case.
            EXPECT_EQ(table.sections[5], c.words[13]);
        } else {
            EXPECT_EQ(read.error, c.error);
        }
    }
}

// ---- projection and cards ------------------------------------------------------------------

struct ProjectionDisc {
    ProjectionDisc() { test::character::addSyntheticCinematicTables(disc); }
    core::Outcome<CinematicProjection> read() const { return readCinematicProjection(disc.executableImage(), row); }
    SyntheticDisc disc;
    ReleaseRow row = disc.row();
};

TEST(CinematicProjection, ReadsTheWordsAndTheFiveCards) {
    ProjectionDisc d;
    auto read = d.read();
    ASSERT_TRUE(read.ok) << read.error;
    const CinematicProjection& p = read.value;
    // Entries 4 and 5 of the row give words 5 and 4.
    EXPECT_EQ(p.projectionWords, (std::array<float, 6>{1, 2, 3, 4, 6, 5}));
    EXPECT_EQ(p.sceneColour, (std::array<std::uint32_t, 3>{10, 20, 30}));
    EXPECT_EQ(p.projectionExtra[2], 1.0f);
    EXPECT_EQ(p.halfwords[31], 31);
    EXPECT_EQ(p.halfwords[32], 0xEF);
    EXPECT_EQ(p.halfwords[33], 0xEF);
    EXPECT_EQ(p.halfwords[34], 0x8F);
    EXPECT_EQ(p.halfwords[35], 0x7F);
    EXPECT_EQ(p.halfwords[36], 100);
    EXPECT_EQ(p.halfwords[38], 102);
    EXPECT_EQ(p.flareTex0[11], test::character::flareTexture(1).tex0());
    EXPECT_EQ(p.flareTex0[12], 0x20036a0599311ac0ull);
    EXPECT_EQ(p.flareTex0[13], 0x2003690599311b00ull);
    // The reader fills in the TEX0 words but no picture numbers, so these keep kNoPicture.
    for (const std::uint16_t picture : p.flarePictures) EXPECT_EQ(picture, kNoPicture);
    EXPECT_EQ(p.ringsPicture, kNoPicture);
    EXPECT_EQ(p.particleWords[5], 1.0f);
    EXPECT_EQ(p.cards.header[0], 0.25f);
    EXPECT_EQ(p.cards.header[39], 10.0f);
    // Word 39 is 0.25 * 40 = 10 and word 40 is 10 again, so the pair pins the seam between two
    // runs of header words. Word 55 is then 0.25 * 55 = 13.75.
    EXPECT_EQ(p.cards.header[40], 10.0f);
    EXPECT_EQ(p.cards.header[55], 13.75f);
    // Card 1 starts after card 0's 17 records; its key record is its 16th.
    const CinematicCard& one = p.cards.cards[1];
    ASSERT_EQ(one.firstRecords.size(), 15u);
    EXPECT_EQ(one.firstRecords[0].tex0, test::character::cardTexture(1, 0).tex0());
    // In these samples word w of record r is 10 * r + w, with records counted across all cards.
    // Card 1 begins at record 17, giving 170, and its key record is 17 + 15 = 32, giving 320.
    EXPECT_EQ(one.firstRecords[0].words[0], 170);
    EXPECT_EQ(one.keyRecord.tex0, test::character::cardTexture(1, 1).tex0());
    EXPECT_EQ(one.keyRecord.words[0], 320);
    EXPECT_EQ(one.keyRecord.picture, kNoPicture);
    EXPECT_EQ(one.secondRecords.size(), 2u);
    ASSERT_EQ(p.cards.cards[4].thirdRecords.size(), 3u);
    EXPECT_EQ(p.cards.cards[4].thirdRecords[2].tex0, test::character::cardTexture(4, 1).tex0());
    // Card 4 ends with the last of the 97 records, number 96, so word 8 is 10 * 96 + 8 = 968.
    EXPECT_EQ(p.cards.cards[4].thirdRecords[2].words[8], 968);
    // A projection that was never read must not name a picture either.
    const CinematicProjection none;
    EXPECT_EQ(none.ringsPicture, kNoPicture);
    EXPECT_EQ(none.cards.cards[0].keyRecord.picture, kNoPicture);
}

TEST(CinematicProjection, RefusesBadWords) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::size_t entry; // of cinematicProjectionTables
        float value;
        const char* error; // nullptr when accepted
    };
    // Entry 4 supplies word 3, which may be zero or negative. The other scales tried here must be
    // positive and finite, so infinity is refused although it is greater than zero.
    const std::vector<Case> cases = {
        {4, 0.0f, nullptr}, // word 3 is not checked
        {4, -2.0f, nullptr},
        {6, 0.0f, "a cinematic projection scale is not positive"}, // entry 6 is word 4
        {5, -2.0f, "a cinematic projection scale is not positive"},
        {1, nan, "a cinematic projection scale is not positive"},
        {2, std::numeric_limits<float>::infinity(), "a cinematic projection scale is not positive"},
        {11, nan, "a cinematic particle word is not finite"},
    };
    for (const Case& c : cases) {
        ProjectionDisc d;
        // Entry 11 points at the particle words, and 20 bytes in is word 5. The other entries
        // tried point straight at their float.
        const std::uint32_t at = d.row.cinematicProjectionTables[c.entry] + (c.entry == 11 ? 20 : 0);
        d.disc.putFloat(at, c.value);
        auto read = d.read();
        if (c.error == nullptr) {
            EXPECT_TRUE(read.ok) << read.error;
        } else {
            EXPECT_EQ(read.error, c.error) << c.entry;
        }
    }
    {
        ProjectionDisc d; // the unstored tail halfwords are still read
        // Leaves four bytes, room for two halfwords, before the segment's stored bytes end, so
        // reading the tail fails.
        d.row.cinematicProjectionTables[9] = static_cast<std::uint32_t>(
            d.disc.executableImage().segments.back().address + d.disc.executableImage().segments.back().fileSize - 4);
        auto read = d.read();
        EXPECT_EQ(read.error.rfind("the cinematic's projection words: ", 0), 0u) << read.error;
    }
}

TEST(CinematicProjection, ChecksTheCardTables) {
    {
        ProjectionDisc d;
        // 97 records of 32 bytes make 3104 bytes, so 3100 is one word short. The size has to be
        // checked before the table address is used, or the error would be a failed read.
        d.row.cardTableSize = 3100;
        d.row.cardTable = 0x10; // nothing is read first
        EXPECT_EQ(d.read().error, "the release's card tables are not the five cards' 97 records");
    }
    {
        ProjectionDisc d;
        d.disc.putFloat(d.row.cardTable2 + 60, std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(d.read().error, "a cinematic card word is not finite");
    }
    {
        ProjectionDisc d; // the last record's TEX0 high word past the executable
        const ExecutableImage image = d.disc.executableImage();
        const auto& last = image.segments.back();
        // The last record is number 96 and starts 32 * 96 bytes into the table. This address puts
        // that start four bytes before the end, which leaves room for the low half of its TEX0 but
        // not for the high half.
        d.row.cardTable3 = last.address + last.fileSize - 32 * 96 - 4;
        d.disc.putFloat(d.row.cardTable + 8, std::numeric_limits<float>::quiet_NaN());
        auto read = readCardTables(image, d.row);
        EXPECT_EQ(read.error.rfind("the cinematic's card tables: ", 0), 0u) << read.error;
    }
}

} // namespace
} // namespace varnel::assets
