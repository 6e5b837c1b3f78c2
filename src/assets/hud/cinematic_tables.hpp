#pragma once
// The cinematic's tables: its script of opcodes, the shot table and shot
// entry table the program holds, and each 3D shot's depth-of-field and
// colour-grade records in the four views, and the staged shots' hide
// tables, placements, lights and phase tables, and the projection words and
// card tables, read from the boot executable.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "assets/model/character_pack.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::assets {

// One command of the cinematic's script: 0 and 1 cues, 2 scene chunk, 3 shot
// flags, 4 shot, 5 wait, 6 End (the last command, included).
struct ScriptCommand {
    std::uint8_t opcode = 0;
    std::int16_t argument = 0; // 0 for opcodes 5 and 6
    friend bool operator==(const ScriptCommand&, const ScriptCommand&) = default;
};

inline constexpr std::uint32_t kScriptWordLimit = 1024;

core::Outcome<std::vector<ScriptCommand>> readCinematicScript(const ExecutableImage& image, const ReleaseRow& row);

// ---- shots and views -------------------------------------------------------------

inline constexpr std::uint32_t kCinematicShots = 40;
inline constexpr std::uint32_t kCinematicViews = 4;

struct CinematicShotRow {
    std::uint8_t kind = 0;   // 0 none, 1 a 3D shot, 2 a card shot
    std::uint8_t source = 0; // camera section 108 to 139, or card section 142 to 146
    std::uint8_t delayTicks = 0;
    std::uint8_t trackMask = 0; // bit 0 firstTrack, bit 1 secondTrack
    std::uint8_t fadeStep = 0;
    friend bool operator==(const CinematicShotRow&, const CinematicShotRow&) = default;
};

struct CinematicShotEntry {
    std::uint8_t staged = 0;
    std::uint8_t stagingNumber = 0;
    std::uint8_t tag = 255;
    std::uint8_t option1 = 0;
    std::uint8_t option2 = 0;
    std::uint16_t ruleTick = 0;
    std::int8_t firstTrack = -1;
    std::int8_t secondTrack = -1;
    friend bool operator==(const CinematicShotEntry&, const CinematicShotEntry&) = default;
};

// Shot numbers of 40 and more give the all-zero row and the default entry.
const CinematicShotRow& cinematicTableRow(std::uint32_t shot);
const CinematicShotEntry& cinematicTableEntry(std::uint32_t shot);
// A card shot's card, 0 to 4: its source plus 114, modulo 256.
inline std::uint8_t cardNumberOf(const CinematicShotRow& row) { return static_cast<std::uint8_t>(row.source + 114); }

struct DepthOfFieldRecord {
    std::array<float, 4> rectangle{};
    std::int32_t roundTrips = 0;
};

struct GradeRecord {
    std::array<float, 6> words{};
};

struct ShotLook {
    bool present = false;
    DepthOfFieldRecord depthOfField;
    GradeRecord grade;
};

struct CinematicViews {
    std::array<std::array<ShotLook, kCinematicShots>, kCinematicViews> views{};
};

// A 20-byte record: four finite rectangle words, round trips a whole number 0 to 16.
core::Outcome<core::Done> readDepthOfField(ExeCursor& cursor, std::uint32_t address, DepthOfFieldRecord& record);
// A 24-byte record of six finite words.
core::Outcome<core::Done> readGrade(ExeCursor& cursor, std::uint32_t address, GradeRecord& record);
// Every 3D shot's records in each of the four views, and none for other shots.
core::Outcome<CinematicViews> readCinematicViews(const ExecutableImage& image, const ReleaseRow& row);

// ---- staging -------------------------------------------------------------------------

struct PhaseTable {
    std::array<std::int32_t, 8> limits{};   // words 0 to 7 as read, the end word included
    std::array<std::int32_t, 8> sections{}; // vertex-animation sections, 0 to 25
};

struct ShotStaging {
    bool present = false;
    std::array<std::uint16_t, kCharacterBodyParts> firstHide{};
    std::array<std::uint16_t, kCharacterBodyParts> secondHide{};
    std::array<float, 3> placement{}; // x * 16, y * -16, z * -16
    bool hasLight = false;
    std::array<std::uint32_t, 21> light{}; // bit for bit
    bool hasPhases = false;
    PhaseTable phases;
};

struct CinematicStaging {
    std::array<ShotStaging, kCinematicShots> shots{};
};

// 16 words: rising limits ended by a negative word at word 1 to 7, then eight
// section numbers 0 to 25.
core::Outcome<core::Done> readPhaseTable(ExeCursor& cursor, std::uint32_t address, PhaseTable& table);
// 44 words, each 0 or 1.
core::Outcome<core::Done> readHideTable(ExeCursor& cursor, std::uint32_t address,
                                        std::array<std::uint16_t, kCharacterBodyParts>& words);
// The staging of every shot that the shot entry table marks as staged.
core::Outcome<CinematicStaging> readCinematicStaging(const ExecutableImage& image, const ReleaseRow& row);

// ---- projection and cards ----------------------------------------------------------------

inline constexpr std::uint16_t kNoPicture = 0xffff;
inline constexpr std::uint32_t kCinematicCards = 5;

struct CardRecord {
    std::uint64_t tex0 = 0;
    std::uint16_t picture = kNoPicture; // filled when the card pictures are read
    std::array<std::uint16_t, 9> words{};
};

struct CinematicCard {
    std::vector<CardRecord> firstRecords;
    CardRecord keyRecord;
    std::vector<CardRecord> secondRecords;
    std::vector<CardRecord> thirdRecords;
};

struct CinematicCardTables {
    std::array<float, 56> header{};
    std::array<CinematicCard, kCinematicCards> cards{};
};

// Records of each card: first, key, second, third.
struct CardTableCounts {
    std::uint32_t first;
    std::uint32_t key;
    std::uint32_t second;
    std::uint32_t third;
};
inline constexpr std::array<CardTableCounts, kCinematicCards> cardTableCounts = {
    {{13, 1, 1, 2}, {15, 1, 2, 2}, {17, 1, 1, 2}, {16, 1, 2, 2}, {13, 1, 1, 3}}};

struct CinematicProjection {
    std::array<float, 6> projectionWords{};
    std::array<std::uint32_t, 3> sceneColour{};
    std::array<float, 3> projectionExtra{};
    std::array<std::uint16_t, 39> halfwords{};
    std::array<std::uint64_t, 14> flareTex0{};
    std::array<std::uint16_t, 14> flarePictures{};
    std::uint16_t ringsPicture = kNoPicture;
    CinematicCardTables cards;
    std::array<float, 6> particleWords{};
};

// The header's 56 floats in the order read; the caller checks them and the cursor.
std::array<float, 56> readCardHeader(ExeCursor& cursor, const ReleaseRow& row);
CardRecord readCardRecord(ExeCursor& cursor, std::uint32_t address);
// n records from the address, which moves on by 32 a record.
std::vector<CardRecord> readCardRecords(ExeCursor& cursor, std::uint32_t& address, std::uint32_t count);
core::Outcome<CinematicCardTables> readCardTables(const ExecutableImage& image, const ReleaseRow& row);
core::Outcome<CinematicProjection> readCinematicProjection(const ExecutableImage& image, const ReleaseRow& row);

} // namespace varnel::assets
