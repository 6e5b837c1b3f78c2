/*
 * Runs the career rules on small hand-filled records and checks both the answers and the bytes
 * they change. The rules meet in the record: distance, race results and wins write into its
 * counters, car states and event list, which other rules read. Calls within a test often build on
 * each other, so their order matters. The tests headed Limits sit on the last value a table or
 * field allows and on the one after it. Past a table's end a rule throws std::out_of_range, gives
 * a neutral answer such as -1, 0 or false, or changes nothing.
 */
#include "career/career_rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <limits>
#include <stdexcept>

namespace varnel::career {
namespace {

EventWord event(std::uint8_t kind, std::uint8_t a = 0, std::uint8_t b = 0, std::uint8_t d = 0) {
    return EventWord{a, b, d, kind};
}

TEST(AddDistance, MilestonesOpenOnceAndRaceTypesSixAndEightAddNothing) {
    CareerRecord r{};
    r.addDistance(1000, 6);
    EXPECT_EQ(r.distance, 0u);
    r.addDistance(1000, 0);
    EXPECT_EQ(r.distance, 621u);
    // 1000 adds 621, and -1000 takes the same 621 away. A share of -622 would push the unsigned
    // total below 0 and wrap it to a huge number.
    r.addDistance(-1000, 0);
    EXPECT_EQ(r.distance, 0u) << "the signed share truncates toward zero";

    r.distance = 500000 - 621;
    r.addDistance(1000, 0);
    EXPECT_EQ(r.distance, 500000u);
    EXPECT_EQ(r.modeOpen[5], 1);
    EXPECT_EQ(r.modeCount, 1);
    EXPECT_EQ(r.eventCount, 1);
    EXPECT_EQ(r.events[1].kind, 55);
    // Type 8 with no distance adds nothing, but the milestones are still looked at. Mode 5 is open
    // by now, and that is what keeps event 55 from being noted again.
    r.addDistance(0, 8);
    EXPECT_EQ(r.eventCount, 1) << "noted once";

    CareerRecord far{};
    // Mode 5 is set open beforehand, so its event 55 stays out of the list and the entries checked
    // below begin at events[1].
    far.modeOpen[5] = 1;
    far.distance = 1500000;
    far.progress = 1;
    far.addDistance(0, 8);
    EXPECT_EQ(far.modeOpen[6], 0) << "progress 1 changes nothing";
    far.progress = 2;
    far.stage = 10;
    far.addDistance(0, 8);
    EXPECT_EQ(far.modeOpen[6], 1);
    // One call takes the stage from 10 past the 250,000 step to 14 and leaves an event for both
    // steps, 52 first and 56 after it.
    EXPECT_EQ(far.stage, 14);
    EXPECT_EQ(far.carState[22], 2);
    EXPECT_EQ(far.events[1].kind, 52) << "stage 10 passed 250,000 first";
    EXPECT_EQ(far.events[2].kind, 56);
}

TEST(FindCareerEntry, AppendsUpTo28AndThenReplacesTheLast) {
    CareerRecord r{};
    // events[1] is the first entry in use. With a count of 27 the new one goes to events[28]; with
    // 28 it goes to events[29], and the next call writes over that same place. The answer is 28
    // each time, so it does not tell the two places apart.
    r.eventCount = 27;
    EXPECT_EQ(findCareerEntry(r, 60, 1, 0, 0), 28u);
    EXPECT_EQ(r.events[28].kind, 60);
    EXPECT_EQ(findCareerEntry(r, 61, 2, 0, 0), 28u);
    EXPECT_EQ(r.events[29].kind, 61);
    EXPECT_EQ(findCareerEntry(r, 62, 3, 0, 0), 28u);
    EXPECT_EQ(r.events[29].kind, 62);
    EXPECT_EQ(r.events[28].kind, 60);

    CareerRecord full{};
    // A count of 29 makes the list move: entry 1 is lost, entries 2 to 29 go down by one, the new
    // one goes to place 29 and the count falls to 28.
    for (std::uint8_t k = 1; k <= 29; ++k) full.events[k] = event(100, k);
    full.eventCount = 29;
    EXPECT_EQ(findCareerEntry(full, 63, 0, 0, 0), 28u);
    EXPECT_EQ(full.events[1].a, 2) << "entries 2 to 29 moved down";
    EXPECT_EQ(full.events[28].a, 29);
    EXPECT_EQ(full.events[29].kind, 63);
    EXPECT_EQ(full.eventCount, 28);
}

TEST(FindCareerEntry, KindsFindTheirEntries) {
    CareerRecord r{};
    r.events[1] = event(5);
    r.events[2] = event(16, 9, 9, 9);
    r.events[3] = event(14, 1, 2, 7);
    r.events[4] = event(21, 4, 250, 10);
    r.events[5] = event(22, 3);
    r.events[6] = event(46);
    r.eventCount = 6;
    EXPECT_EQ(findCareerEntry(r, 16, 0, 0, 0), 2u) << "an entry of kind 13, 14 or 16: its index";
    // Kind 13 replaces the kind-16 entry whatever its bytes.
    EXPECT_EQ(findCareerEntry(r, 13, 1, 2, 3), 0x0D030201u);
    // The answer was the new word read as a little-endian number: a 1, b 2, d 3 and kind 13 give
    // 0x0D030201.
    EXPECT_EQ(r.events[2].kind, 13);
    // Kind 14 with the same a and b: the old d, lowered to the new d.
    EXPECT_EQ(findCareerEntry(r, 14, 1, 2, 5), 7u);
    EXPECT_EQ(r.events[3].d, 5);
    // The call before answered the old d, 7, and brought the entry down to 5. Now 6 is higher than
    // 5, so the entry stays and the answer is 5.
    EXPECT_EQ(findCareerEntry(r, 14, 1, 2, 6), 5u);
    EXPECT_EQ(r.events[3].d, 5);
    // Kind 21 adds with 8-bit wrap and answers d's low byte.
    EXPECT_EQ(findCareerEntry(r, 21, 4, 10, 0x1FF), 0xFFu);
    // 250 + 10 is 260, which leaves 4 in a byte; 10 + 0x1FF is 521, which leaves 9.
    EXPECT_EQ(r.events[4].b, 4);
    EXPECT_EQ(r.events[4].d, 9);
    // Kind 23 takes a kind-22 entry, raising its byte 0.
    EXPECT_EQ(findCareerEntry(r, 23, 8, 0, 0), 3u);
    // The answer was the old a, 3, and the entry is now of kind 23 with a raised to 8. From here
    // on a kind-22 event finds that entry and gets 1.
    EXPECT_EQ(r.events[5].kind, 23);
    EXPECT_EQ(r.events[5].a, 8);
    EXPECT_EQ(findCareerEntry(r, 22, 1, 0, 0), 1u) << "an entry of kind 23";
    EXPECT_EQ(findCareerEntry(r, 47, 6, 0, 0), 6u);
    EXPECT_EQ(r.events[6].kind, 47);
    EXPECT_EQ(r.events[6].a, 6);
    EXPECT_EQ(r.eventCount, 6) << "nothing appended";
}

// The event's a, b and d are 32-bit arguments: only the kind is taken as
// its low byte. They are compared with an entry's bytes as they are, and
// stored as their low bytes.
TEST(FindCareerEntry, ArgumentsAreComparedWhole) {
    CareerRecord r{};
    r.events[1] = event(11, 0x2C);
    r.events[2] = event(14, 1, 2, 7);
    r.events[3] = event(22, 0x10);
    r.events[4] = event(21, 0x05, 1, 1);
    r.eventCount = 4;
    EXPECT_EQ(findCareerEntry(r, 11, 0x12C, 0, 0), 5u) << "0x12C is not byte 0x2C: appended";
    EXPECT_EQ(r.events[5].a, 0x2C) << "stored as its low byte";
    EXPECT_EQ(findCareerEntry(r, 11, 0x2C, 0, 0), 1u);
    EXPECT_EQ(findCareerEntry(r, 0x10E, 0x101, 2, 3), 6u) << "kind 14, but a is not byte 1";
    EXPECT_EQ(findCareerEntry(r, 14, 1, 2, 3), 7u);
    EXPECT_EQ(r.events[2].d, 3);
    // Compared as signed, -1 is lower than 3 and is stored as 0xFF. Compared as unsigned it would
    // be the highest value, and the 3 would stay.
    EXPECT_EQ(findCareerEntry(r, 14, 1, 2, -1), 3u) << "a signed d below the byte";
    EXPECT_EQ(r.events[2].d, 0xFF);
    EXPECT_EQ(findCareerEntry(r, 21, 0x105, 1, 1), 7u) << "a is not byte 5: appended";
    EXPECT_EQ(r.events[4].b, 1);
    // The kind turns to 23 even though a is not raised. It is put back to 22 by hand below, so
    // that the next call meets a kind-22 entry.
    EXPECT_EQ(findCareerEntry(r, 23, -1, 0, 0), 0x10u) << "-1 is not larger than 0x10";
    EXPECT_EQ(r.events[3].a, 0x10);
    EXPECT_EQ(r.events[3].kind, 23);
    r.events[3].kind = 22;
    EXPECT_EQ(findCareerEntry(r, 22, 0x111, 0, 0), 0x10u) << "0x111 is larger: stored as its low byte";
    EXPECT_EQ(r.events[3].a, 0x11);
}

TEST(Counters, StopAtTheirLimits) {
    CareerRecord r{};
    r.courseRuns[4] = 98;
    countCourseRun(r, 4);
    countCourseRun(r, 4);
    EXPECT_EQ(r.courseRuns[4], 99);
    EXPECT_THROW(countCourseRun(r, 5), std::out_of_range);
    // The counter is already full, yet the car state is still set to 2: the limit stops the
    // counting and not the rest of the rule.
    r.passwordCount = 99;
    recordPasswordMark(r);
    EXPECT_EQ(r.passwordCount, 99);
    EXPECT_EQ(r.carState[24], 2);
    r.raceCount = 9998;
    // The first push brings the count to 9999 and the second leaves it there. The newest race is
    // at history[0]; its first two fields, 3 and 2, share one byte as 0x23.
    pushRaceHistory(r, RaceSummary{});
    pushRaceHistory(r, RaceSummary{3, 2, 7, 11, 5, 6, 1, 22});
    EXPECT_EQ(r.raceCount, 9999);
    EXPECT_EQ(r.history[0].head, (std::array<std::uint8_t, 4>{0x23, 5, 13, 7}));
    EXPECT_EQ(r.history[0].time, 22);
    EXPECT_EQ(r.history[0].value, 11);
    r.typeRuns[2] = 99;
    careerRaceEntry(r, 2, {1, 0, 0, 0}, 0);
    EXPECT_EQ(r.typeRuns[2], 99);
}

TEST(MarkCarWon, ACarOutsideTheTableLeavesTheRecordUntouched) {
    CareerRecord r{};
    EXPECT_THROW(markCarWon(r, 9), std::out_of_range);
    EXPECT_THROW(markCarWon(r, -19), std::out_of_range);
    EXPECT_EQ(r.carWon, 0);
    EXPECT_EQ(r.lastCar, 0);
    markCarWon(r, 8);
    EXPECT_EQ(r.carWon, 1);
    EXPECT_EQ(r.lastCar, 26);
    EXPECT_EQ(r.carState[26], 2);
}

TEST(CareerRaceEntry, ProgressOpensCoursesAndScores) {
    CareerRecord r{};
    r.progress = 3;
    r.courseOpen[7] = 1;
    r.courseCount = 4;
    r.lastCar = 3;
    const auto result = careerRaceEntry(r, 3, {0, 0, 0, 0}, 0);
    EXPECT_TRUE(result.isProgress);
    EXPECT_EQ(result.progressKind, 2);
    EXPECT_EQ(r.courseCount, 10) << "raised by 6 even with course 7 open already";
    EXPECT_EQ(result.points, 16);
    EXPECT_EQ(result.bonus, 5);
    EXPECT_EQ(result.bonusFlag, 1);
    EXPECT_EQ(result.carResult, 1);
    EXPECT_EQ(r.carState[3], 2);
    EXPECT_EQ(r.progress, 4);
    EXPECT_EQ(r.typeClean[3], 1);

    CareerRecord first{};
    first.carWon = 1;
    // With the flag set there is no bonus and typeClean stays 0. Type 0 equals the progress 0 of a
    // fresh record, so this race counts as progress and moves it to 1.
    const auto zero = careerRaceEntry(first, 0, {1, 5, 2, 0}, 1);
    EXPECT_EQ(zero.points, 3 + 2 + 4);
    EXPECT_EQ(zero.bonus, 0);
    EXPECT_EQ(first.stagesReached, 1) << "progress became 1";
    EXPECT_EQ(first.typeClean[0], 0);
}

TEST(CareerRaceEntry, EachTypesCarCoursesAndPoints) {
    // Type 0 wins the last car and opens the next one.
    CareerRecord zero{};
    // The won car goes to state 2 and the one after it to 1. Car 26 is the last in the table, so
    // winning it opens nothing more; a car already at 2 is no new win.
    zero.lastCar = 5;
    const auto won = careerRaceEntry(zero, 0, {0, 0, 0, 0}, 0);
    EXPECT_EQ(won.carResult, 1);
    EXPECT_EQ(zero.carState[5], 2);
    EXPECT_EQ(zero.carState[6], 1);
    EXPECT_EQ(zero.carWonKind, 1);
    EXPECT_EQ(won.progressKind, 1);
    EXPECT_EQ(won.points, 16);
    EXPECT_EQ(won.bonus, 5);
    CareerRecord last{};
    last.lastCar = 26;
    EXPECT_EQ(careerRaceEntry(last, 0, {0, 0, 0, 0}, 0).carResult, 1) << "no car 27 to open";
    CareerRecord done{};
    done.lastCar = 4;
    done.carState[4] = 2;
    EXPECT_EQ(careerRaceEntry(done, 0, {0, 0, 0, 0}, 0).carResult, 0) << "won already";
    EXPECT_EQ(done.carWon, 0);

    // (type, progress, values[0], flag) -> car result, progress kind, points, courses open, course count
    const struct {
        // In opened, 99 means that no course is looked at. The two rows for type 2 at progress 2
        // differ only in the flag, 20 against 15 points, which is the bonus of 5. In the last row
        // the type is not the progress: the car is still won, but the course count stays 0 and
        // there are no points.
        std::int32_t type;
        std::int8_t progress;
        std::int16_t first;
        std::uint8_t flag;
        std::int32_t carResult, progressKind, points;
        std::size_t opened;
        std::uint8_t courseCount;
    } cases[] = {
        {1, 1, 0, 0, 1, 2, 16, 0, 1},  {2, 2, 0, 0, 1, 2, 20, 1, 1}, {2, 2, 0, 1, 1, 2, 15, 1, 1},
        {4, 4, 0, 0, 2, 3, 10, 13, 2}, {4, 4, 1, 0, 2, 3, 0, 13, 2}, {5, 5, 0, 0, 1, 0, 20, 99, 0},
        {5, 5, 2, 0, 1, 0, 0, 99, 0},  {2, 3, 0, 0, 1, 0, 0, 99, 0},
    };
    for (const auto& c : cases) {
        CareerRecord r{};
        r.progress = c.progress;
        r.lastCar = 2;
        const auto result = careerRaceEntry(r, c.type, {c.first, 0, 0, 0}, c.flag);
        const std::string what = "type " + std::to_string(c.type) + " progress " + std::to_string(c.progress);
        EXPECT_EQ(result.carResult, c.carResult) << what;
        EXPECT_EQ(result.isProgress, c.type == c.progress) << what;
        EXPECT_EQ(result.progressKind, c.progressKind) << what;
        EXPECT_EQ(result.points, c.points) << what;
        EXPECT_EQ(r.courseCount, c.courseCount) << what;
        if (c.opened != 99) {
            EXPECT_EQ(r.courseOpen[c.opened], 1) << what;
        }
        if (c.type == 4) {
            EXPECT_EQ(r.courseOpen[6], 1);
            EXPECT_EQ(r.carWonKind, 2);
        }
        EXPECT_EQ(r.progress, c.type == c.progress ? c.progress + 1 : c.progress) << what;
    }
    CareerRecord hard{};
    hard.difficulty = 2;
    hard.progress = 4;
    careerRaceEntry(hard, 4, {0, 0, 0, 0}, 0);
    EXPECT_EQ(hard.stagesReached, 1) << "progress 5 at difficulty 2";
    CareerRecord easy{};
    easy.progress = 4;
    careerRaceEntry(easy, 4, {0, 0, 0, 0}, 0);
    EXPECT_EQ(easy.stagesReached, 0);
}

TEST(RecordTables, RankingTiesAndTiers) {
    CareerRecord r{};
    for (std::int32_t i = 0; i < 5; ++i) {
        // The ranking runs downwards: 500, 400, 300, 200, 100. So 450 first beats 400, at place 1.
        // An equal 400 takes that place only with a second value below 10; with 10 it goes on to
        // beat 300, at place 2.
        r.ranking[i].time = 500 - 100 * i;
        r.rankingPairs[i].first = 10;
    }
    EXPECT_EQ(recordsRank(r, 450, 0), 1);
    EXPECT_EQ(recordsRank(r, 400, 9), 1) << "equal, with a smaller second value";
    EXPECT_EQ(recordsRank(r, 400, 10), 2);
    EXPECT_EQ(recordsRank(r, 50, 99), -1);

    // The table argument 5 picks table 1 just as 1 does: only table 1 is filled with 70, and 69
    // finds a place in it, since a lower time is better here.
    for (auto& e : r.blocks[1].recordTables[1][13]) e.time = 70;
    EXPECT_EQ(timeTier(r, 1, 13, 5, 70), -1) << "equal to every stored time";
    EXPECT_EQ(timeTier(r, 1, 13, 5, 69), 0);
    EXPECT_EQ(timeTier(r, 3, 13, 1, 0), -1);
    EXPECT_EQ(timeTier(r, 1, 14, 1, 0), -1);
}

TEST(RecordTables, InsertingShiftsTimesPairsAndNames) {
    CareerRecord r{};
    std::strcpy(r.shortName.data(), "NEW");
    for (std::size_t i = 0; i < 5; ++i) {
        r.ranking[i].time = static_cast<std::int32_t>(i);
        r.ranking[i].name = {static_cast<std::uint8_t>('a' + i), 0, 'z', 'z'};
        r.rankingPairs[i] = {static_cast<std::int32_t>(10 + i), 0};
    }
    // Rows from place 1 on move down by one, names and pairs with them, and the old last row drops
    // out. The last argument, 12192, comes out as 400 in the pair.
    insertRecordTime(r, 1, 77, 5, 6096 * 2);
    EXPECT_EQ(r.ranking[2].time, 1);
    EXPECT_EQ(r.ranking[2].name[0], 'b');
    EXPECT_EQ(r.rankingPairs[2].first, 11);
    EXPECT_EQ(r.ranking[4].time, 3);
    EXPECT_EQ(r.ranking[1].time, 77);
    EXPECT_EQ(r.rankingPairs[1].first, 5);
    EXPECT_EQ(r.rankingPairs[1].second, 400);
    EXPECT_EQ(r.ranking[1].name[0], 'N');
    EXPECT_EQ(r.ranking[1].name[3], 0);
    EXPECT_EQ(r.ranking[1].name[2], 'W');
    EXPECT_THROW(insertRecordTime(r, 5, 0, 0, 0), std::out_of_range);

    // At place 0 the name comes from the 12 bytes before the table (triplesE's last words).
    CareerRecord top{};
    // The new row first has the 12 name bytes that lie one row before it, and the short name is
    // then copied over them up to its zero. With an empty short name only byte 0 is written, so
    // the 'u' from the words before the table is still there.
    top.triplesE[2] = {'t' | ('u' << 8), 0, 0};
    insertRecordTime(top, 0, 9, 0, 0);
    EXPECT_EQ(top.ranking[0].name[0], 0) << "the empty short name, then nothing more";
    EXPECT_EQ(top.ranking[0].name[1], 'u');

    CareerRecord course{};
    std::strcpy(course.shortName.data(), "ME");
    course.blocks[2].recordTables[1][5][0].time = 100;
    storeCourseRecord(course, 2, 5, 1, 0, 90);
    EXPECT_EQ(course.blocks[2].recordTables[1][5][0].time, 90);
    EXPECT_EQ(course.blocks[2].recordTables[1][5][1].time, 100);
    EXPECT_EQ(course.blocks[2].recordTables[1][5][0].name[0], 'M');
    const auto before = encodeCareerRecord(course);
    storeCourseRecord(course, 2, 5, 1, -1, 90);
    storeCourseRecord(course, 3, 5, 1, 0, 90);
    EXPECT_EQ(encodeCareerRecord(course), before);
}

TEST(Rules, SmallRulesByTheirTables) {
    CareerRecord r{};
    // The literal has eight characters and its closing zero, hence 9. Trimming stops at the first
    // character, so a name made of spaces alone keeps one.
    std::memcpy(r.shortName.data(), "AB      ", 9);
    trimNameSpaces(r);
    EXPECT_STREQ(r.shortName.data(), "AB");
    std::memcpy(r.shortName.data(), "        ", 9);
    trimNameSpaces(r);
    EXPECT_STREQ(r.shortName.data(), " ");

    r.colourMode = 2;
    r.colourSet = 1;
    // The three bytes are added as one number: 0x801E1E1E + 0xFFFFFF = 0x811E1E1D. They are not
    // limited one by one.
    r.colourSets[1][3] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(difficultyMatch(r, 3), 0x811E1E1Du) << "the carry reaches the top byte";
    EXPECT_EQ(difficultyMatch(r, 4), 0u);
    r.colourSet = 3;
    EXPECT_EQ(difficultyMatch(r, 3), 0u);

    // A 4 as the first argument gives the third, a 4 as the second gives the fourth, and with no 4
    // in either the answer is 0.
    EXPECT_EQ(pickByEntryKind(4, 1, 2, 3), 2);
    EXPECT_EQ(pickByEntryKind(5, 1, 2, 3), 0);
    EXPECT_EQ(pickByEntryKind(5, 4, 2, 3), 3);
    EXPECT_EQ(pickByEntryKind(0, 4, 2, 3), 3);

    CareerRecord c{};
    // 5 - 2 = 3 is given out as a value, with event 46. Then 3 - 2 = 1 is below 2, which ends the
    // countdown with kind 47, and after that nothing is given any more.
    c.countdown = 5;
    EXPECT_EQ(nextUnlock(c, 2).value, 3);
    EXPECT_EQ(c.events[1].kind, 46);
    const auto last = nextUnlock(c, 2);
    EXPECT_EQ(last.kind, 47);
    EXPECT_EQ(c.countdownDone, 1);
    EXPECT_FALSE(nextUnlock(c, 1).given);
}

TEST(RecordPassword, FieldsInRangeGiveTwelveCharactersOfTheAlphabet) {
    // The first 32 bytes are the alphabet, so one character stands for 5 bits; the last 11 are
    // offsets. Twelve characters carry six numbers of 10 bits.
    std::array<std::uint8_t, 43> table{};
    const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::memcpy(table.data(), alphabet, 32);
    for (std::size_t k = 0; k < 11; ++k) table[32 + k] = static_cast<std::uint8_t>(3 * k + 1);
    RecordPasswordFields fields{13, 26, 239999, 479999, 2};
    const auto password = recordPassword(fields, table, 3);
    ASSERT_TRUE(password.ok);
    ASSERT_EQ(password.value.size(), 12u);
    for (const char ch : password.value) EXPECT_NE(std::strchr(alphabet, ch), nullptr);
    fields.time = 480000;
    EXPECT_EQ(recordPassword(fields, table, 3).error, "a password field is out of its range");
    fields.time = 0;
    EXPECT_NE(recordPassword(fields, table, 3).value, password.value);
}

// The password's packing, read back from the characters: with an alphabet
// whose character i stands for i, each pair of characters gives a 10-bit
// number. The scrambler's constant is the program's own, so the test compares
// each field's bit against the password of all-zero fields.
TEST(RecordPassword, EachFieldBitLandsInItsWord) {
    std::array<std::uint8_t, 43> table{};
    for (std::size_t i = 0; i < 32; ++i) table[i] = static_cast<std::uint8_t>(i < 26 ? 'a' + i : '0' + (i - 26));
    auto indexOf = [&](char ch) {
        return static_cast<std::uint32_t>(std::find(table.begin(), table.begin() + 32, ch) - table.begin());
    };
    // The six 10-bit numbers a password spells.
    auto numbers = [&](const RecordPasswordFields& f, std::uint32_t extra) {
        const auto password = recordPassword(f, table, extra);
        EXPECT_TRUE(password.ok) << password.error;
        std::array<std::uint32_t, 6> n{};
        // The first character of a pair holds the low 5 bits. A failed EXPECT_TRUE does not leave
        // the lambda, so the size is tested before the characters are read.
        for (std::size_t k = 0; k < 6 && password.value.size() == 12; ++k)
            n[k] = indexOf(password.value[2 * k]) | (indexOf(password.value[2 * k + 1]) << 5);
        return n;
    };

    // With no offsets, words 0 to 4 are the scrambled words and the last pair
    // the low 10 bits of their sum.
    const auto zero = numbers({}, 0);
    EXPECT_EQ(zero[5], (zero[0] + zero[1] + zero[2] + zero[3] + zero[4]) & 0x3FFu);
    // The fields are packed without gaps: time 19 bits, course 4, second time 18, car 5,
    // difficulty 2 and the extra 2, which fill five words of 10 bits exactly. The rows take bits
    // at the ends of fields and where a field crosses into the next word: time bit 9 ends word 0
    // and time bit 10 begins word 1.
    const struct {
        RecordPasswordFields fields; // course, car, secondTime, time, difficulty
        std::uint32_t extra;
        std::size_t word;
        std::uint32_t bit;
    } cases[] = {
        {{0, 0, 0, 1u << 0, 0}, 0, 0, 0},
        {{0, 0, 0, 1u << 9, 0}, 0, 0, 9},
        {{0, 0, 0, 1u << 10, 0}, 0, 1, 0},
        {{0, 0, 0, 1u << 18, 0}, 0, 1, 8},
        {{1, 0, 0, 0, 0}, 0, 1, 9},
        {{2, 0, 0, 0, 0}, 0, 2, 0},
        {{8, 0, 0, 0, 0}, 0, 2, 2},
        {{0, 0, 1u << 0, 0, 0}, 0, 2, 3},
        {{0, 0, 1u << 6, 0, 0}, 0, 2, 9},
        {{0, 0, 1u << 7, 0, 0}, 0, 3, 0},
        {{0, 0, 1u << 16, 0, 0}, 0, 3, 9},
        {{0, 0, 1u << 17, 0, 0}, 0, 4, 0},
        {{0, 1, 0, 0, 0}, 0, 4, 1},
        {{0, 16, 0, 0, 0}, 0, 4, 5},
        {{0, 0, 0, 0, 1}, 0, 4, 6},
        {{0, 0, 0, 0, 2}, 0, 4, 7},
        {{}, 1, 4, 8},
        {{}, 2, 4, 9},
    };
    for (const auto& c : cases) {
        // The scrambling falls away when two passwords are compared by XOR, so one changed field
        // bit must show as one bit in one word.
        const auto n = numbers(c.fields, c.extra);
        for (std::size_t k = 0; k < 5; ++k)
            EXPECT_EQ(n[k] ^ zero[k], k == c.word ? 1u << c.bit : 0u) << "word " << c.word << " bit " << c.bit;
    }
    EXPECT_EQ(numbers({}, 4), zero) << "only the extra's bits 0 and 1 are carried";

    // Offsets: word k gets offset byte (check mod 11 + k) mod 11 added; the
    // check pair itself has none.
    for (std::size_t k = 0; k < 11; ++k) table[32 + k] = static_cast<std::uint8_t>(17 * k + 3);
    // A check of 20, for example, is 9 mod 11, so word 0 takes offset 9, word 1 offset 10 and word
    // 2 starts again at offset 0. The sums are cut to 10 bits.
    const auto shifted = numbers({}, 0);
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(shifted[k], (zero[k] + table[32 + (zero[5] % 11 + k) % 11]) & 0x3FFu) << k;
    EXPECT_EQ(shifted[5], zero[5]);
}

TEST(RaceFacts, ControlBlocksOptionBytesAndWords) {
    CareerRecord r{};
    // Each byte holds its own index, so a word shows where it was read: 0x28 is 40. The two blocks
    // have 92 bytes each, which puts byte 40 of the second one at 132.
    for (std::size_t k = 0; k < 184; ++k) r.controlBlocks[k] = static_cast<std::uint8_t>(k);
    // 255 plus 1 wraps to 0 within a byte, which is the middle 0 expected below.
    r.optionBytes = {3, 10, 20, 255};
    r.factsWordA = -7;
    r.factsWordB = 9;
    const CareerRaceFacts facts = raceFactsFromCareer(r);
    EXPECT_EQ(facts.controlBlocks, r.controlBlocks);
    EXPECT_EQ(facts.blockWords[0][0], 0x2B2A2928u) << "bytes 40 to 43 of the first block";
    EXPECT_EQ(facts.blockWords[0][4], 0x3B3A3938u);
    EXPECT_EQ(facts.blockWords[1][0], 0x87868584u) << "bytes 132 to 135";
    EXPECT_EQ(facts.optionBytes, (std::array<std::uint8_t, 3>{21, 0, 11})) << "bytes 2, 3 and 1, each plus 1";
    EXPECT_EQ(facts.flagWord, -2);
    EXPECT_EQ(facts.factsWordA, -7);
    EXPECT_EQ(facts.factsWordB, 9);
}

TEST(CareerEntryFor, EachKindByItsTable) {
    CareerRecord r{};
    // Set 1 and course in set 6 give course 1 x 7 + 6 = 13. Kind 3 takes the course as given, 6,
    // and kind 6 reads block 0 even at difficulty 2. A negative difficulty counts as 2, as one
    // that is too high does. Kinds 4 and 7 give 0.
    r.pairsA[3].first = 31;
    r.pairsB[13].first = 113;
    r.bestTimes[4].time = 44;
    r.blocks[2].recordTables[0][13][0].time = 213;
    r.blocks[2].courseTriples[13] = {1, 2, 3};
    r.blocks[2].recordTables[0][6][0].time = 206;
    r.blocks[0].recordTables[0][13][0].time = 13;
    r.wordC = 55;
    // (kind, n, slot, courseInSet, set, difficulty) -> value
    const struct {
        std::int32_t kind, n, slot, courseInSet;
        std::uint8_t set;
        std::int32_t difficulty, value;
    } cases[] = {
        {0, 0, 3, 0, 0, 0, 31},  {0, 0, 4, 0, 0, 0, 0},    {0, 0, -1, 0, 0, 0, 0},  {0, 1, 0, 6, 1, 0, 113},
        {0, 1, 0, 7, 1, 0, 0},   {1, 4, 0, 0, 0, 0, 44},   {1, 5, 0, 0, 0, 0, 0},   {1, -1, 0, 0, 0, 0, 0},
        {2, 0, 0, 6, 1, 2, 213}, {2, 0, 0, 6, 1, -1, 213}, {2, 0, 0, 6, 1, 9, 213}, {2, 0, 0, 0, 2, 2, 0},
        {3, 0, 0, 6, 1, 2, 206}, {3, 0, 0, 14, 0, 2, 0},   {4, 0, 0, 6, 1, 2, 0},   {5, 0, 0, 0, 0, 0, 55},
        {6, 0, 0, 6, 1, 2, 13},  {7, 0, 0, 6, 1, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(careerEntryFor(r, c.kind, c.n, c.slot, c.courseInSet, c.set, c.difficulty).value, c.value)
            << "kind " << c.kind << " n " << c.n << " slot " << c.slot << " course " << c.courseInSet << "/"
            << int{c.set} << " difficulty " << c.difficulty;
    const CareerEntry two = careerEntryFor(r, 2, 0, 0, 6, 1, 2);
    EXPECT_EQ(two.words, (std::array<std::int32_t, 3>{1, 2, 3}));
    EXPECT_TRUE(two.both);
    r.blocks[2].courseTriples[13][0] = 0;
    EXPECT_FALSE(careerEntryFor(r, 2, 0, 0, 6, 1, 2).both);
}

TEST(CareerOpenEntry, ByTheCarsWon) {
    CareerRecord r{};
    // With no car won, the entry asked for can be replaced by another, 42 by 39 and 45 by 49. Once
    // a car of its row is won, state 0 comes back with the asked entry itself.
    EXPECT_EQ(careerOpenEntry(r, 42).state, 1);
    EXPECT_EQ(careerOpenEntry(r, 42).entry, 39);
    EXPECT_EQ(careerOpenEntry(r, 45).state, 2);
    EXPECT_EQ(careerOpenEntry(r, 45).entry, 49);
    EXPECT_EQ(careerOpenEntry(r, 40).entry, 40);
    r.carState[15] = 2;
    EXPECT_EQ(careerOpenEntry(r, 44).state, 0) << "a car of the first row won";
    EXPECT_EQ(careerOpenEntry(r, 44).entry, 44);
    EXPECT_EQ(careerOpenEntry(r, 49).state, 2);
    r.carState[16] = 3;
    EXPECT_EQ(careerOpenEntry(r, 49).state, 0) << "a car of the second row won";
    EXPECT_EQ(careerOpenEntry(r, 49).entry, 49);
}

TEST(Rules, ClassesRivalsAndBestTimes) {
    CareerRecord r{};
    // This question has effects. A single class at 0 makes it false and leaves the record; when it
    // is true, the class count goes up and the 1 in the last place becomes 2.
    r.classState = {3, 3, 3, 2, 0};
    EXPECT_FALSE(allClassesDone(r));
    r.classState[4] = 1;
    EXPECT_TRUE(allClassesDone(r));
    EXPECT_EQ(r.classCount, 1);
    EXPECT_EQ(r.classState[4], 2);

    EXPECT_TRUE(markOnce(r));
    EXPECT_FALSE(markOnce(r));
    EXPECT_EQ(r.modeCount, 1);

    // A class must be in state 2 to take a mark, and taking it moves the class to 3, so the next
    // call is false. The mark is stored at mark + 3, which makes -3 marksB[0].
    r.classState[3] = 2;
    EXPECT_TRUE(courseDoneAt(r, 3, -3));
    EXPECT_EQ(r.marksB[0], 1);
    EXPECT_EQ(r.classState[3], 3);
    EXPECT_FALSE(courseDoneAt(r, 3, 4)) << "no longer 2";
    r.classState[2] = 2;
    EXPECT_THROW(courseDoneAt(r, 2, 5), std::out_of_range);
    EXPECT_THROW(courseDoneAt(r, 5, 0), std::out_of_range);

    CareerRecord v{};
    // The table is indexed by entry and then block, the other way round from the arguments. The
    // calls that must fail come first, since a match writes 0xFF over the course and puts the
    // class at 1.
    v.rivalCourses[3][1] = 9;
    EXPECT_FALSE(vsEntryMatches(v, 1, 3, 8));
    EXPECT_FALSE(vsEntryMatches(v, 2, 3, 9));
    EXPECT_FALSE(vsEntryMatches(v, -1, 3, 9));
    EXPECT_FALSE(vsEntryMatches(v, 1, 4, 9));
    EXPECT_TRUE(vsEntryMatches(v, 1, 3, 9));
    EXPECT_EQ(v.rivalCourses[3][1], 0xFF);
    EXPECT_EQ(v.classState[3], 1);
    EXPECT_FALSE(vsWinCount(v, 3)) << "class state 1";
    // A win counts in class state 2 and not in 1. The call leaves that state alone, so a second
    // win counts again, but mode 1 is opened and counted just once.
    v.classState[3] = 2;
    EXPECT_FALSE(vsWinCount(v, 4));
    EXPECT_TRUE(vsWinCount(v, 3));
    EXPECT_EQ(v.classCount, 1);
    EXPECT_EQ(v.modeOpen[1], 1);
    EXPECT_EQ(v.modeCount, 1);
    EXPECT_TRUE(vsWinCount(v, 3));
    EXPECT_EQ(v.classCount, 2);
    EXPECT_EQ(v.modeCount, 1) << "mode 1 was open already";

    CareerRecord b{};
    // Time and value are judged separately, both against the given time. 90 beats 100 but not 50,
    // so only the time changes. Further down, 150 misses the time 10 and the answer is false, yet
    // it is below the value 200, and so the last argument, 8, is stored as the value.
    b.bestTimes[2] = {100, 50};
    EXPECT_TRUE(bestTimeUpdate(b, 2, 90, 7));
    EXPECT_EQ(b.bestTimes[2].time, 90);
    EXPECT_EQ(b.bestTimes[2].value, 50) << "90 is not below the value 50";
    EXPECT_FALSE(bestTimeUpdate(b, 2, 95, 8)) << "not below the new best time";
    b.bestTimes[2] = {10, 200};
    EXPECT_FALSE(bestTimeUpdate(b, 2, 150, 8));
    EXPECT_EQ(b.bestTimes[2].value, 8) << "below the value on its own";
    EXPECT_THROW(bestTimeUpdate(b, 5, 0, 0), std::out_of_range);
}

// The rules keep the game's 32-bit arithmetic at the ends of the range: the
// sums wrap instead of overflowing.
TEST(Rules, ArithmeticWrapsAtThirtyTwoBits) {
    CareerRecord r{};
    // 0 + 40 and 2 for the open mode give 42. For -5 the result is just -5 + 40, with nothing
    // added for a mode.
    r.modeOpen[2] = 1;
    EXPECT_EQ(encodedRecordLength(r, 0), 42) << "the first open mode is modeOpen[2]";
    EXPECT_EQ(encodedRecordLength(r, -5), 35);
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(encodedRecordLength(r, max), std::numeric_limits<std::int32_t>::min() + 39)
        << "n + 40 wraps negative, and n + 1 leaves nothing to scan";

    CareerRecord c{};
    c.countdown = 5;
    const auto step = nextUnlock(c, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(step.kind, 47) << "5 - (-2^31) wraps below 2";
    EXPECT_EQ(c.countdown, 1);
    EXPECT_EQ(c.countdownDone, 1);
}

} // namespace
} // namespace varnel::career

namespace varnel::career {
namespace {

// Each milestone of the distance at its bound, just below and well below:
// the distance is compared as "above 499,999" (and so on), so the round
// figure is the first that opens. Race type 6 adds nothing to the total.
TEST(Limits, DistanceMilestonesOpenFromTheirRoundFigure) {
    struct Case {
        std::uint32_t distance;
        std::int8_t progress;
        bool mode5, stage13, mode6;
    };
    const Case cases[] = {
        {249'999, 2, false, false, false}, {250'000, 2, false, true, false},  {499'999, 2, false, true, false},
        {500'000, 2, true, true, false},   {1'499'999, 2, true, true, false}, {1'500'000, 2, true, true, true},
        {1'500'000, 1, true, true, false}, // progress must be above 1
        {100'000, 2, false, false, false},
    };
    for (const Case& c : cases) {
        CareerRecord r{};
        r.distance = c.distance;
        r.progress = c.progress;
        // Stage 10 is the start from which 250,000 leads to 13 and 1,500,000 to 14. The record is
        // new in each row, so one call has to open all the milestones that its distance has
        // reached.
        r.stage = 10;
        r.addDistance(123'456, 6);
        EXPECT_EQ(r.distance, c.distance) << "type 6 adds nothing";
        EXPECT_EQ(r.modeOpen[5], c.mode5 ? 1 : 0) << c.distance;
        EXPECT_EQ(r.modeOpen[6], c.mode6 ? 1 : 0) << c.distance << " progress " << int{c.progress};
        EXPECT_EQ(r.carState[22], c.mode6 ? 2 : 0) << c.distance;
        EXPECT_EQ(r.stage, c.mode6 ? 14 : c.stage13 ? 13 : 10) << c.distance;
        EXPECT_EQ(r.modeCount, (c.mode5 ? 1 : 0) + (c.mode6 ? 1 : 0)) << c.distance;
    }
}

// The password's fields: each at its largest value passes, one more fails.
TEST(Limits, PasswordFieldsEndAtTheirLargestValue) {
    const RecordPasswordFields largest{13, 26, 239'999, 479'999, 2};
    EXPECT_TRUE(recordFieldsInRange(largest));
    EXPECT_TRUE(recordFieldsInRange(RecordPasswordFields{}));
    EXPECT_TRUE(recordFieldsInRange(RecordPasswordFields{7, 13, 120'000, 240'000, 1}));
    struct Case {
        const char* field;
        std::uint32_t RecordPasswordFields::*member;
        std::uint32_t over;
    };
    const Case cases[] = {
        {"course", &RecordPasswordFields::course, 14},
        {"car", &RecordPasswordFields::car, 27},
        {"second time", &RecordPasswordFields::secondTime, 240'000},
        {"time", &RecordPasswordFields::time, 480'000},
        {"difficulty", &RecordPasswordFields::difficulty, 3},
    };
    for (const Case& c : cases) {
        RecordPasswordFields f = largest;
        f.*c.member = c.over;
        EXPECT_FALSE(recordFieldsInRange(f)) << c.field << " " << c.over;
    }
}

// The course tables' rules at the last difficulty (2), the last course (13)
// and the last place (4), and one past each.
TEST(Limits, CourseTablesEndAtDifficultyTwoCourseThirteenAndPlaceFour) {
    CareerRecord r{};
    // Four places at 50 and the last at 100 let the answer tell the place: 60 is below only the
    // fifth, and 49 is already below the first.
    for (auto& e : r.blocks[2].recordTables[0][13]) e.time = 50;
    r.blocks[2].recordTables[0][13][4].time = 100;
    EXPECT_EQ(timeTier(r, 2, 13, 0, 60), 4) << "only the last place is above";
    EXPECT_EQ(timeTier(r, 2, 13, 0, 100), -1);
    EXPECT_EQ(timeTier(r, 2, 13, 0, 49), 0);
    // Past course 13's five places lies the other table: never read.
    r.blocks[2].recordTables[1][0][0].time = 1000;
    // A scan that ran on to a sixth place would find 1000 there and answer 5 for a time of 100.
    EXPECT_EQ(timeTier(r, 2, 13, 0, 100), -1);
    // The first difficulty and the first course are in range.
    r.blocks[0].recordTables[1][0][0].time = 30;
    EXPECT_EQ(timeTier(r, 0, 0, 1, 29), 0);
    for (const auto& [difficulty, course] : {std::pair{3, 13}, std::pair{-1, 13}, std::pair{2, 14}, std::pair{2, -1}})
        EXPECT_EQ(timeTier(r, difficulty, course, 0, 0), -1) << difficulty << " " << course;

    struct Store {
        std::int32_t difficulty, course, table, place;
        bool stored;
    };
    const Store stores[] = {
        {2, 13, 1, 4, true},  {2, 13, 0, 0, true},  {0, 0, 1, 4, true},   {3, 13, 1, 4, false},
        {2, 14, 1, 4, false}, {2, 13, 1, 5, false}, {-1, 0, 0, 0, false},
    };
    for (const Store& s : stores) {
        CareerRecord w{};
        storeCourseRecord(w, s.difficulty, s.course, s.table, s.place, 777);
        const bool any = encodeCareerRecord(w) != encodeCareerRecord(CareerRecord{});
        EXPECT_EQ(any, s.stored) << s.difficulty << " " << s.course << " " << s.place;
        if (!s.stored) continue;
        const auto& entry = w.blocks[static_cast<std::size_t>(s.difficulty)].recordTables[static_cast<std::size_t>(
            s.table)][static_cast<std::size_t>(s.course)][static_cast<std::size_t>(s.place)];
        EXPECT_EQ(entry.time, 777);
    }

    // The records' ranking: the last place still ranks, the sixth does not
    // exist.
    CareerRecord k{};
    for (std::int32_t i = 0; i < 5; ++i) k.ranking[i].time = 500 - 100 * i; // 500 .. 100
    EXPECT_EQ(recordsRank(k, 101, 0), 4);
    EXPECT_EQ(recordsRank(k, 100, 0), -1) << "equal, with no smaller second value";
    insertRecordTime(k, 4, 150, 1, 0);
    EXPECT_EQ(k.ranking[4].time, 150);
    EXPECT_EQ(k.ranking[3].time, 200);
    EXPECT_THROW(insertRecordTime(k, 5, 150, 1, 0), std::out_of_range);
    EXPECT_THROW(insertRecordTime(k, -1, 150, 1, 0), std::out_of_range);
}

// careerEntryFor's tables end at slot 3, best time 4 and course 13 (the
// course being set x 7 + course in set); a difficulty above 2 counts as 2.
TEST(Limits, CareerEntriesEndAtTheirTablesLastRow) {
    CareerRecord r{};
    // Each table has its own range of numbers, so a result names its source: 3013 is block 2,
    // course 13.
    for (std::size_t i = 0; i < 4; ++i) r.pairsA[i].first = static_cast<std::int32_t>(10 + i);
    for (std::size_t i = 0; i < 14; ++i) r.pairsB[i].first = static_cast<std::int32_t>(100 + i);
    for (std::size_t i = 0; i < 5; ++i) r.bestTimes[i].time = static_cast<std::int32_t>(200 + i);
    for (std::size_t d = 0; d < 3; ++d)
        for (std::size_t c = 0; c < 14; ++c)
            r.blocks[d].recordTables[0][c][0].time = static_cast<std::int32_t>(1000 * (d + 1) + c);
    // What lies just past each table, so that a read one row too far shows.
    r.blocks[0].blockHead = {1, 2, 3, 4};                               // past pairsB
    r.tablesC[0][0].time = -7;                                          // past bestTimes
    for (auto& block : r.blocks) block.recordTables[1][0][0].time = -8; // past course 13 of table 0
    struct Case {
        std::int32_t kind, n, slot, courseInSet;
        std::uint8_t set;
        std::int32_t difficulty;
        std::int32_t value;
    };
    // Kind 3 with set 5 still gives course 13, since it leaves the set out. Kind 6 at difficulty 2
    // gives 1013, which is block 0. In set 2, course 0 is course 14, one past the end, so the
    // answer is 0.
    const Case cases[] = {
        {0, 0, 3, 0, 0, 0, 13},   {0, 0, 4, 0, 0, 0, 0},     {0, 0, -1, 0, 0, 0, 0},   {0, 1, 0, 6, 1, 0, 113},
        {0, 1, 0, 0, 2, 0, 0},    {1, 4, 0, 0, 0, 0, 204},   {1, 5, 0, 0, 0, 0, 0},    {1, -1, 0, 0, 0, 0, 0},
        {2, 0, 0, 6, 1, 2, 3013}, {2, 0, 0, 0, 2, 2, 0},     {2, 0, 0, 6, 1, 3, 3013}, {2, 0, 0, 6, 1, -1, 3013},
        {2, 0, 0, 6, 1, 1, 2013}, {3, 0, 0, 13, 0, 0, 1013}, {3, 0, 0, 14, 0, 0, 0},   {3, 0, 0, 13, 5, 2, 3013},
        {6, 0, 0, 6, 1, 2, 1013}, {6, 0, 0, 0, 2, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(careerEntryFor(r, c.kind, c.n, c.slot, c.courseInSet, c.set, c.difficulty).value, c.value)
            << "kind " << c.kind << " n " << c.n << " slot " << c.slot << " course " << c.courseInSet << " set "
            << int{c.set} << " difficulty " << c.difficulty;
}

// The classes' and rivals' rules at their last entry and one past it.
TEST(Limits, ClassMarksAndRivalsEndAtTheirLastEntry) {
    CareerRecord r{};
    r.classState[4] = 2;
    EXPECT_TRUE(courseDoneAt(r, 4, 4));
    EXPECT_EQ(r.marksB[7], 1) << "mark 4 is the last of -3 to 4";
    r.classState[0] = 2;
    EXPECT_THROW(courseDoneAt(r, 0, -4), std::out_of_range);
    r.classState[1] = 2;
    EXPECT_TRUE(courseDoneAt(r, 1, -3));
    EXPECT_EQ(r.marksB[0], 1);

    CareerRecord v{};
    v.rivalCourses[0][0] = 3;
    EXPECT_TRUE(vsEntryMatches(v, 0, 0, 3)) << "the first block and entry";
    v.classState[0] = 2;
    EXPECT_TRUE(vsWinCount(v, 0));
    v.classState[3] = 2;
    EXPECT_TRUE(vsWinCount(v, 3));
    EXPECT_EQ(v.classCount, 2);
}

// markCarWon's n is the car less 18: cars 0 to 26 are n = -18 to 8.
TEST(Limits, WonCarsRunFromMinusEighteenToEight) {
    for (const auto& [n, car] : {std::pair{-18, 0}, std::pair{-17, 1}, std::pair{7, 25}, std::pair{8, 26}}) {
        CareerRecord r{};
        markCarWon(r, n);
        EXPECT_EQ(r.lastCar, car) << n;
        EXPECT_EQ(r.carState[static_cast<std::size_t>(car)], 2) << n;
        EXPECT_EQ(r.carWon, 1) << n;
    }
    for (const std::int32_t n : {-19, 9}) {
        CareerRecord r{};
        EXPECT_THROW(markCarWon(r, n), std::out_of_range) << n;
    }
}

// A best time equal to the stored one is not better: neither the time nor
// the value it is compared with changes.
TEST(Limits, AnEqualBestTimeChangesNothing) {
    CareerRecord r{};
    r.bestTimes[4] = {100, 100};
    EXPECT_FALSE(bestTimeUpdate(r, 4, 100, 7));
    EXPECT_EQ(r.bestTimes[4].time, 100);
    EXPECT_EQ(r.bestTimes[4].value, 100) << "equal to the value: kept";
    EXPECT_TRUE(bestTimeUpdate(r, 4, 99, 7));
    EXPECT_EQ(r.bestTimes[4].time, 99);
    EXPECT_EQ(r.bestTimes[4].value, 7);
}

// difficultyMatch maps the index by the colour mode (1: above 1 is 1; 0: 1 is
// 1; others: kept), then answers only for sets 0 to 2 and indexes 0 to 3.
TEST(Limits, DifficultyColoursMapTheIndexAndEndAtSetTwoAndIndexThree) {
    CareerRecord r{};
    for (std::size_t set = 0; set < 3; ++set)
        for (std::size_t i = 0; i < 4; ++i) r.colourSets[set][i] = {static_cast<std::uint8_t>(16 * set + i), 0, 0};
    // The number is in the first byte, which is added to the lowest: set 2, index 3 is 0x23, so
    // the answer is 0x801E1E41. The twelve colours all differ, so the answer shows which one was
    // picked.
    const auto colour = [](std::uint32_t set, std::uint32_t i) { return 16 * set + i + 0x801E1E1Eu; };
    struct Case {
        std::int32_t mode, set, index;
        std::uint32_t answer;
    };
    const Case cases[] = {
        {1, 0, 0, colour(0, 0)}, {1, 0, 1, colour(0, 0)},
        {1, 0, 2, colour(0, 1)}, {1, 0, 9, colour(0, 1)},
        {0, 1, 0, colour(1, 0)}, {0, 1, 1, colour(1, 1)},
        {0, 1, 2, colour(1, 0)}, {2, 2, 3, colour(2, 3)},
        {2, 2, 0, colour(2, 0)}, {2, 2, 4, 0},
        {2, 2, -1, 0},           {2, 3, 0, 0},
        {2, -1, 0, 0},           {1, 3, 2, 0},
    };
    for (const Case& c : cases) {
        r.colourMode = static_cast<decltype(r.colourMode)>(c.mode);
        r.colourSet = static_cast<decltype(r.colourSet)>(c.set);
        EXPECT_EQ(difficultyMatch(r, c.index), c.answer)
            << "mode " << c.mode << " set " << c.set << " index " << c.index;
    }
}

// The rivals' table has two blocks of four entries and the classes five
// states: block 2 and entry 4 lie past it, whatever the bytes beyond hold.
TEST(Limits, RivalsEndAtBlockOneAndEntryThree) {
    CareerRecord v{};
    // The table is four entries of 2 bytes, so block 2 of entry 0 would be the first byte of entry
    // 1, and the car states begin right after entry 3. Both hold the value asked for, so reading
    // past the end would match and write 0xFF over them.
    v.rivalCourses[1][0] = 9; // what a block 2 of entry 0 would read
    v.carState[0] = 2;        // what an entry 4 would read
    EXPECT_FALSE(vsEntryMatches(v, 2, 0, 9));
    EXPECT_FALSE(vsEntryMatches(v, 0, 4, 2));
    EXPECT_EQ(v.carState[0], 2);
    EXPECT_TRUE(vsEntryMatches(v, 0, 1, 9)) << "block 0 of entry 1";
    v.classState[4] = 2;
    EXPECT_FALSE(vsWinCount(v, 4)) << "the fifth class state is no rival's";
    EXPECT_EQ(v.classCount, 0);
}

// An event count above 29 (a record from outside) counts as 29: the entries
// move down one place and the new one goes last.
TEST(Limits, EventCountsAboveTwentyNineCountAsTwentyNine) {
    for (const std::int32_t count : {30, 255}) {
        CareerRecord r{};
        // Here a holds the entry's own number, so the move shows: entry 1 ends with 2 and entry 28
        // with 29. The record has 30 event places, and 255 used as an index would lie far outside
        // them.
        for (std::size_t k = 1; k < 30; ++k) r.events[k] = event(60, static_cast<std::uint8_t>(k));
        r.eventCount = count;
        EXPECT_EQ(findCareerEntry(r, 61, 7, 0, 0), 28u) << count;
        EXPECT_EQ(r.eventCount, 28) << count;
        EXPECT_EQ(r.events[1].a, 2) << count;
        EXPECT_EQ(r.events[28].a, 29) << count;
        EXPECT_EQ(r.events[29].kind, 61) << count;
        EXPECT_EQ(r.events[29].a, 7) << count;
    }
}

} // namespace
} // namespace varnel::career
