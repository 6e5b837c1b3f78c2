#pragma once
// The career as the game keeps it: one 9,024-byte save record per memory
// card slot. `SaveImage` is the record byte for byte as the game lays it out;
// `CareerRecord` holds the same fields by name. The two convert exactly, the
// bytes between the game's fields included. Also the game's new-record
// routine, which fills a fresh record for each difficulty.

#include "assets/menu/new_record_constants.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace varnel::career {

inline constexpr std::size_t kSaveImageSize = 9024;
using SaveImage = std::array<std::uint8_t, kSaveImageSize>;

// A 32-bit time (or value) and a 12-byte name field ending in a zero byte.
struct TimeEntry {
    std::int32_t time = 0;
    std::array<std::uint8_t, 12> name{};
};
struct WordPair {
    std::int32_t first = 0;
    std::int32_t second = 0;
};
struct BestTime {
    std::int32_t time = 0;
    std::int32_t value = 0;
};
// Newest first: mode byte (sub-mode x 16 + mode), car, course, extra; time; value.
struct HistoryEntry {
    std::array<std::uint8_t, 4> head{};
    std::int32_t time = 0;
    std::int32_t value = 0;
};
// A career event: bytes a, b, d and the kind.
struct EventWord {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint8_t d = 0;
    std::uint8_t kind = 0;
};

using RecordTable = std::array<std::array<TimeEntry, 5>, 14>; // 14 courses x 5 places, best first

// One per difficulty, 2,412 bytes in the image.
struct DifficultyBlock {
    std::array<std::uint8_t, 4> blockHead{};
    std::array<RecordTable, 2> recordTables{};
    std::array<std::array<std::int32_t, 3>, 14> courseTriples{};
};

struct CareerRecord {
    std::array<char, 17> name{};
    std::array<char, 9> shortName{};
    std::int8_t difficulty = 0;
    std::int8_t progress = 0;
    std::uint8_t stagesReached = 0;
    std::uint32_t distance = 0;
    std::uint16_t raceCount = 0;
    std::array<std::uint8_t, 6> typeRuns{};
    std::array<std::uint8_t, 6> typeClean{};
    std::array<std::uint8_t, 5> courseRuns{};
    std::uint8_t passwordCount = 0;
    std::array<std::uint8_t, 7> modeOpen{};
    std::uint8_t modeCount = 0;
    std::array<std::uint8_t, 14> courseOpen{};
    std::uint8_t courseCount = 0;
    std::array<std::uint8_t, 5> classState{};
    std::uint8_t classCount = 0;
    std::array<std::array<std::uint8_t, 2>, 4> rivalCourses{}; // [entry][block]
    std::array<std::uint8_t, 27> carState{};                   // 0 closed, 1 open, 2 won
    std::int8_t countdown = 0;
    std::uint8_t countdownDone = 0;
    std::uint8_t miscA = 0;
    std::uint8_t carWonKind = 0;
    std::uint8_t colourMode = 0;
    std::uint8_t miscB = 0;
    std::int8_t colourSet = 0;
    std::uint8_t miscC = 0;
    std::uint8_t carWon = 0;
    std::uint16_t lastCar = 0;
    std::array<std::array<std::array<std::uint8_t, 3>, 4>, 3> colourSets{};
    std::array<HistoryEntry, 30> history{};
    std::array<WordPair, 4> pairsA{};
    std::array<WordPair, 14> pairsB{};
    std::array<DifficultyBlock, 3> blocks{};
    std::array<std::array<std::uint8_t, 14>, 3> courseMarks{};
    std::array<BestTime, 5> bestTimes{};
    std::array<std::array<TimeEntry, 5>, 3> tablesC{};
    std::array<std::array<TimeEntry, 5>, 3> tablesD{};
    std::array<std::array<std::int32_t, 3>, 3> triplesE{};
    std::array<TimeEntry, 5> ranking{};
    std::array<WordPair, 5> rankingPairs{};
    std::int32_t wordC = 0;
    std::int32_t wordD = 0;
    std::array<std::uint8_t, 8> marksA{};
    std::array<std::uint8_t, 8> marksB{};
    std::array<std::uint8_t, 184> controlBlocks{};
    std::int32_t factsWordA = 0;
    std::int32_t factsWordB = 0;
    std::array<std::uint8_t, 4> optionBytes{};
    std::array<EventWord, 30> events{};
    std::int32_t eventCount = 0;
    std::int32_t stage = 0;
    // The ten runs of bytes between the game's fields, in image order.
    std::array<std::uint8_t, 54> spare{};

    // Grows the distance total after a race and opens what its milestones open.
    void addDistance(std::int32_t raceDistance, std::int32_t raceType);
};

// Event word 0 is never an event: the menus keep the course index the
// rankings show last in its first byte, record byte 8848.
inline std::uint8_t& shownCourse(CareerRecord& record) { return record.events[0].a; }
static_assert(offsetof(CareerRecord, events) == 8848 && sizeof(CareerRecord) == 9032);

// The constants of the game's new-record routine come with the menus' data.
using NewRecordConstants = assets::NewRecordConstants;

// What the new-record routine made of the constants, shared read-only: the
// fresh record of each difficulty, and for each a mask whose non-zero bytes
// mark the image bytes the routine wrote.
struct RecordDefaults {
    std::array<CareerRecord, 3> records{};
    std::array<SaveImage, 3> written{};
};

CareerRecord decodeCareerRecord(std::span<const std::uint8_t, kSaveImageSize> image);
SaveImage encodeCareerRecord(const CareerRecord& record);
inline CareerRecord initCareerRecord() { return CareerRecord{}; }

// The routine for one difficulty: the image's byte 29 holds the difficulty;
// every byte written is marked in the mask. Nothing is written on a failure.
core::Outcome<core::Done> initialiseNewRecord(const NewRecordConstants& constants, SaveImage& image, SaveImage& mask);
core::Outcome<RecordDefaults> newCareerRecord(const NewRecordConstants& constants);

// The record a player starts with at a difficulty (clamped to 0 to 2): the
// defaults wherever the routine writes, the current record elsewhere, with
// the events cleared.
CareerRecord careerSlotName(const RecordDefaults& defaults, const CareerRecord& current, std::int8_t difficulty);

// Zeroes the 30 event words and the event count.
void clearCareerRecord(CareerRecord& record);

} // namespace varnel::career
