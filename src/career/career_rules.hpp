#pragma once
// The game's rules for changing a career record, as the menus and the
// race-side screens call them: counting races and runs, opening cars,
// courses, classes and race modes, best times and record tables, career
// events, the race history, colour words and the record password. Each keeps
// the game's arithmetic: counters stop at their limits or wrap at their
// width. Indices the caller must respect raise std::out_of_range.

#include "career/career_record.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace varnel::career {

struct CareerRaceFacts {
    std::array<std::uint8_t, 184> controlBlocks{};
    std::array<std::array<std::uint32_t, 5>, 2> blockWords{};
    std::array<std::uint8_t, 3> optionBytes{};
    std::int32_t flagWord = 0;
    std::int32_t factsWordA = 0;
    std::int32_t factsWordB = 0;
};

struct CareerEntry {
    std::int32_t value = 0;
    std::array<std::int32_t, 3> words{};
    bool both = false;
};

struct RaceEntryResult {
    std::int32_t type = 0;
    std::int32_t difficulty = 0;
    std::int32_t carResult = 0; // 0 nothing, 1 a car was won, 2 a car was won in a type-4 race
    bool isProgress = false;
    std::int32_t progressKind = 0;
    std::int32_t points = 0;
    std::int32_t bonus = 0;
    std::int32_t bonusFlag = 0;
};

struct EntryChoice {
    std::int32_t state = 0;
    std::int32_t entry = 0;
};

struct CountdownStep {
    bool given = false;
    std::int32_t kind = 0;
    std::int32_t value = 0;
};

struct RaceSummary {
    std::uint8_t mode = 0;
    std::uint8_t subMode = 0;
    std::uint8_t extra = 0;
    std::int32_t value = 0;
    std::uint8_t car = 0;
    std::uint8_t courseInSet = 0;
    std::uint8_t set = 0;
    std::int32_t time = 0;
};

struct RecordPasswordFields {
    std::uint32_t course = 0;
    std::uint32_t car = 0;
    std::uint32_t secondTime = 0;
    std::uint32_t time = 0;
    std::uint32_t difficulty = 0;
};

CareerRaceFacts raceFactsFromCareer(const CareerRecord& record);
CareerEntry careerEntryFor(const CareerRecord& record, std::int32_t kind, std::int32_t n, std::int32_t slot,
                           std::int32_t courseInSet, std::uint8_t set, std::int32_t difficulty);
std::uint32_t findCareerEntry(CareerRecord& record, std::int32_t kind, std::int32_t a, std::int32_t b, std::int32_t d);
// Colour j (0..2) of the car's colour set in use as a drawing colour (rgb
// plus 0x801E1E1E): the variant byte picks which of the set's four colours
// stands for j; 0 for a set or a colour outside the record.
std::uint32_t recordColour(const CareerRecord& record, std::int32_t j);
EntryChoice careerOpenEntry(const CareerRecord& record, std::int32_t entry);
std::int32_t encodedRecordLength(const CareerRecord& record, std::int32_t n);
RaceEntryResult careerRaceEntry(CareerRecord& record, std::int32_t type, const std::array<std::int16_t, 4>& values,
                                std::uint8_t flag);
void countCourseRun(CareerRecord& record, std::int32_t slot);
void markCarWon(CareerRecord& record, std::int32_t n);
bool allClassesDone(CareerRecord& record);
bool markOnce(CareerRecord& record);
void recordPasswordMark(CareerRecord& record);
bool bestTimeUpdate(CareerRecord& record, std::int32_t slot, std::int32_t time, std::int32_t value);
bool courseDoneAt(CareerRecord& record, std::int32_t slot, std::int32_t mark);
void insertRecordTime(CareerRecord& record, std::int32_t place, std::int32_t value, std::int32_t second,
                      std::int32_t raw);
std::int32_t recordsRank(const CareerRecord& record, std::int32_t value, std::int32_t second);
std::uint32_t difficultyMatch(const CareerRecord& record, std::int32_t index);
bool recordFieldsInRange(const RecordPasswordFields& fields);
// The table holds a 32-character alphabet followed by 11 offset bytes.
core::Outcome<std::string> recordPassword(const RecordPasswordFields& fields, std::span<const std::uint8_t, 43> table,
                                          std::uint32_t extra);
bool vsEntryMatches(CareerRecord& record, std::int32_t block, std::uint32_t entry, std::uint8_t course);
bool vsWinCount(CareerRecord& record, std::uint32_t entry);
void storeCourseRecord(CareerRecord& record, std::int32_t difficulty, std::int32_t course, std::int32_t table,
                       std::int32_t place, std::int32_t time);
std::int32_t timeTier(const CareerRecord& record, std::int32_t difficulty, std::int32_t course, std::int32_t table,
                      std::int32_t time);
std::int32_t pickByEntryKind(std::int32_t type, std::int32_t a, std::int32_t b, std::int32_t c);
void pushRaceHistory(CareerRecord& record, const RaceSummary& summary);
CountdownStep nextUnlock(CareerRecord& record, std::int32_t step);
void trimNameSpaces(CareerRecord& record);
// Copies a 12-byte name field byte by byte, stopping after the first zero
// byte copied or after 12 bytes.
void copyEntryName(std::span<std::uint8_t, 12> destination, std::span<const std::uint8_t, 12> source);

// Whether the game could have written the record, as far as the menus rely
// on it: a record whose won cars are all second versions of cars (car
// numbers below 18 with a remainder of 2 by 3) is refused, since the VS car
// page, which never shows a second version, would find no car to show.
core::Outcome<core::Done> checkRecordPossible(const CareerRecord& record);

} // namespace varnel::career
