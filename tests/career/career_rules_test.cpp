#include "career/career_rules.hpp"

#include <gtest/gtest.h>

#include <cstring>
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
    r.addDistance(-1000, 0);
    EXPECT_EQ(r.distance, 0u) << "the signed share truncates toward zero";

    r.distance = 500000 - 621;
    r.addDistance(1000, 0);
    EXPECT_EQ(r.distance, 500000u);
    EXPECT_EQ(r.modeOpen[5], 1);
    EXPECT_EQ(r.modeCount, 1);
    EXPECT_EQ(r.eventCount, 1);
    EXPECT_EQ(r.events[1].kind, 55);
    r.addDistance(0, 8);
    EXPECT_EQ(r.eventCount, 1) << "noted once";

    CareerRecord far{};
    far.modeOpen[5] = 1;
    far.distance = 1500000;
    far.progress = 1;
    far.addDistance(0, 8);
    EXPECT_EQ(far.modeOpen[6], 0) << "progress 1 changes nothing";
    far.progress = 2;
    far.stage = 10;
    far.addDistance(0, 8);
    EXPECT_EQ(far.modeOpen[6], 1);
    EXPECT_EQ(far.stage, 14);
    EXPECT_EQ(far.carState[22], 2);
    EXPECT_EQ(far.events[1].kind, 52) << "stage 10 passed 250,000 first";
    EXPECT_EQ(far.events[2].kind, 56);
}

TEST(FindCareerEntry, AppendsUpTo28AndThenReplacesTheLast) {
    CareerRecord r{};
    r.eventCount = 27;
    EXPECT_EQ(findCareerEntry(r, 60, 1, 0, 0), 28u);
    EXPECT_EQ(r.events[28].kind, 60);
    EXPECT_EQ(findCareerEntry(r, 61, 2, 0, 0), 28u);
    EXPECT_EQ(r.events[29].kind, 61);
    EXPECT_EQ(findCareerEntry(r, 62, 3, 0, 0), 28u);
    EXPECT_EQ(r.events[29].kind, 62);
    EXPECT_EQ(r.events[28].kind, 60);

    CareerRecord full{};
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
    EXPECT_EQ(r.events[2].kind, 13);
    // Kind 14 with the same a and b: the old d, lowered to the new d.
    EXPECT_EQ(findCareerEntry(r, 14, 1, 2, 5), 7u);
    EXPECT_EQ(r.events[3].d, 5);
    EXPECT_EQ(findCareerEntry(r, 14, 1, 2, 6), 5u);
    EXPECT_EQ(r.events[3].d, 5);
    // Kind 21 adds with 8-bit wrap and answers d's low byte.
    EXPECT_EQ(findCareerEntry(r, 21, 4, 10, 0x1FF), 0xFFu);
    EXPECT_EQ(r.events[4].b, 4);
    EXPECT_EQ(r.events[4].d, 9);
    // Kind 23 takes a kind-22 entry, raising its byte 0.
    EXPECT_EQ(findCareerEntry(r, 23, 8, 0, 0), 3u);
    EXPECT_EQ(r.events[5].kind, 23);
    EXPECT_EQ(r.events[5].a, 8);
    EXPECT_EQ(findCareerEntry(r, 22, 1, 0, 0), 1u) << "an entry of kind 23";
    EXPECT_EQ(findCareerEntry(r, 47, 6, 0, 0), 6u);
    EXPECT_EQ(r.events[6].kind, 47);
    EXPECT_EQ(r.events[6].a, 6);
    EXPECT_EQ(r.eventCount, 6) << "nothing appended";
}

TEST(Counters, StopAtTheirLimits) {
    CareerRecord r{};
    r.courseRuns[4] = 98;
    countCourseRun(r, 4);
    countCourseRun(r, 4);
    EXPECT_EQ(r.courseRuns[4], 99);
    EXPECT_THROW(countCourseRun(r, 5), std::out_of_range);
    r.passwordCount = 99;
    recordPasswordMark(r);
    EXPECT_EQ(r.passwordCount, 99);
    EXPECT_EQ(r.carState[24], 2);
    r.raceCount = 9998;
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
    const auto zero = careerRaceEntry(first, 0, {1, 5, 2, 0}, 1);
    EXPECT_EQ(zero.points, 3 + 2 + 4);
    EXPECT_EQ(zero.bonus, 0);
    EXPECT_EQ(first.stagesReached, 1) << "progress became 1";
    EXPECT_EQ(first.typeClean[0], 0);
}

TEST(RecordTables, RankingTiesAndTiers) {
    CareerRecord r{};
    for (std::int32_t i = 0; i < 5; ++i) {
        r.ranking[i].time = 500 - 100 * i;
        r.rankingPairs[i].first = 10;
    }
    EXPECT_EQ(recordsRank(r, 450, 0), 1);
    EXPECT_EQ(recordsRank(r, 400, 9), 1) << "equal, with a smaller second value";
    EXPECT_EQ(recordsRank(r, 400, 10), 2);
    EXPECT_EQ(recordsRank(r, 50, 99), -1);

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
    std::memcpy(r.shortName.data(), "AB      ", 9);
    trimNameSpaces(r);
    EXPECT_STREQ(r.shortName.data(), "AB");
    std::memcpy(r.shortName.data(), "        ", 9);
    trimNameSpaces(r);
    EXPECT_STREQ(r.shortName.data(), " ");

    r.colourMode = 2;
    r.colourSet = 1;
    r.colourSets[1][3] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(difficultyMatch(r, 3), 0x811E1E1Du) << "the carry reaches the top byte";
    EXPECT_EQ(difficultyMatch(r, 4), 0u);
    r.colourSet = 3;
    EXPECT_EQ(difficultyMatch(r, 3), 0u);

    EXPECT_EQ(pickByEntryKind(4, 1, 2, 3), 2);
    EXPECT_EQ(pickByEntryKind(5, 1, 2, 3), 0);
    EXPECT_EQ(pickByEntryKind(5, 4, 2, 3), 3);
    EXPECT_EQ(pickByEntryKind(0, 4, 2, 3), 3);

    CareerRecord c{};
    c.countdown = 5;
    EXPECT_EQ(nextUnlock(c, 2).value, 3);
    EXPECT_EQ(c.events[1].kind, 46);
    const auto last = nextUnlock(c, 2);
    EXPECT_EQ(last.kind, 47);
    EXPECT_EQ(c.countdownDone, 1);
    EXPECT_FALSE(nextUnlock(c, 1).given);
}

TEST(RecordPassword, FieldsInRangeGiveTwelveCharactersOfTheAlphabet) {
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

} // namespace
} // namespace varnel::career
