/*
 * Reads the cinematic's tables out of the executable image and refuses values that break their
 * rules. Two tables built in here, with one row and one entry per shot, say which shots need
 * records, and the readers check the release's addresses against them. The readers that take an
 * image make their own ExeCursor, pass it to the helpers and test cursor.failed after a batch of
 * reads, so a value counts only once that test has passed. readCinematicProjection also reads the
 * card tables, but leaves the flare and rings pictures at kNoPicture.
 */
#include "assets/hud/cinematic_tables.hpp"

#include "core/text.hpp"

#include <bit>
#include <cmath>
#include <string>

namespace varnel::assets {
namespace {

// kind, source, delay ticks, track mask, fade step.
constexpr std::array<CinematicShotRow, kCinematicShots> kShotRows = {{
    {0, 0, 0, 0, 0},    {1, 108, 0, 0, 6}, {1, 109, 0, 0, 10}, {1, 110, 0, 0, 12}, {1, 111, 0, 0, 0},
    {1, 112, 0, 0, 12}, {2, 142, 0, 0, 0}, {1, 113, 2, 1, 0},  {1, 114, 0, 0, 0},  {1, 115, 0, 3, 0},
    {2, 143, 0, 0, 0},  {1, 116, 0, 1, 0}, {1, 117, 0, 0, 0},  {1, 118, 0, 1, 0},  {1, 119, 0, 0, 0},
    {2, 144, 0, 0, 0},  {1, 120, 0, 3, 0}, {1, 121, 2, 0, 0},  {1, 122, 0, 0, 12}, {1, 123, 0, 0, 0},
    {0, 0, 0, 0, 0},    {1, 124, 2, 0, 0}, {1, 125, 2, 1, 0},  {1, 126, 2, 0, 0},  {0, 0, 0, 0, 0},
    {1, 128, 2, 1, 0},  {1, 129, 2, 3, 0}, {0, 0, 0, 0, 0},    {1, 130, 6, 3, 0},  {1, 131, 0, 0, 0},
    {1, 132, 0, 0, 0},  {1, 133, 0, 0, 0}, {2, 145, 0, 0, 0},  {1, 134, 0, 0, 0},  {1, 135, 0, 0, 0},
    {1, 136, 0, 0, 0},  {1, 137, 0, 1, 0}, {1, 138, 0, 0, 0},  {1, 139, 0, 0, 12}, {2, 146, 0, 0, 0},
}};

constexpr CinematicShotEntry kNoEntry{};

// Shots without a line keep the default entry. In lines that begin with 1 the second number counts
// from 1 to 18 in shot order; in the others the last two columns count from 0 to 13, with -1 where
// a line has only one such number.
constexpr std::array<CinematicShotEntry, kCinematicShots> kShotEntries = [] {
    std::array<CinematicShotEntry, kCinematicShots> e{};
    e[2] = {1, 1, 0, 1, 0, 55, -1, -1};
    e[3] = {1, 2, 1, 0, 0, 0, -1, -1};
    e[4] = {1, 3, 255, 0, 1, 49, -1, -1};
    e[5] = {1, 4, 2, 0, 0, 0, -1, -1};
    e[7] = {0, 0, 255, 0, 0, 0, 0, -1};
    e[8] = {1, 5, 2, 0, 0, 0, -1, -1};
    e[9] = {0, 0, 255, 0, 0, 0, 1, 2};
    e[11] = {0, 0, 255, 0, 0, 0, 3, -1};
    e[12] = {1, 6, 3, 0, 0, 0, -1, -1};
    e[13] = {0, 0, 255, 0, 0, 0, 4, -1};
    e[14] = {1, 7, 255, 0, 0, 0, -1, -1};
    e[16] = {0, 0, 255, 0, 0, 0, 5, 6};
    e[17] = {1, 8, 255, 0, 1, 0, -1, -1};
    e[18] = {1, 9, 4, 0, 0, 0, -1, -1};
    e[19] = {1, 10, 5, 1, 0, 0, -1, -1};
    e[22] = {0, 0, 255, 0, 0, 0, 7, -1};
    e[23] = {1, 11, 255, 0, 0, 0, -1, -1};
    e[25] = {0, 0, 255, 0, 0, 0, 8, -1};
    e[26] = {0, 0, 255, 0, 0, 0, 9, 10};
    e[28] = {0, 0, 255, 0, 0, 0, 11, 12};
    e[29] = {1, 12, 6, 0, 0, 0, -1, -1};
    e[30] = {1, 13, 255, 0, 1, 0, -1, -1};
    e[31] = {1, 14, 2, 0, 0, 0, -1, -1};
    e[34] = {1, 15, 255, 0, 0, 0, -1, -1};
    e[35] = {1, 16, 7, 0, 0, 0, -1, -1};
    e[36] = {0, 0, 255, 0, 0, 0, 13, -1};
    e[37] = {1, 17, 8, 0, 0, 0, -1, -1};
    e[38] = {1, 18, 9, 0, 1, 0, -1, -1};
    return e;
}();

} // namespace

// A shot past the table gives a default row, not an error. Both results live in static storage, so
// the reference stays valid.
const CinematicShotRow& cinematicTableRow(std::uint32_t shot) {
    static constexpr CinematicShotRow kNone{};
    return shot < kCinematicShots ? kShotRows[shot] : kNone;
}

const CinematicShotEntry& cinematicTableEntry(std::uint32_t shot) {
    return shot < kCinematicShots ? kShotEntries[shot] : kNoEntry;
}

// The record is five floats, the rectangle at offsets 0 to 12 and the trip count at 16. The
// rectangle is overwritten before it is checked, so the record must not be used after a failure.
core::Outcome<core::Done> readDepthOfField(ExeCursor& cursor, std::uint32_t address, DepthOfFieldRecord& record) {
    using Result = core::Outcome<core::Done>;
    for (std::uint32_t k = 0; k < 4; ++k) record.rectangle[k] = cursor.readFloat(address + 4 * k);
    const float trips = cursor.readFloat(address + 16);
    if (cursor.failed) return Result::passOn(cursor.outcome());
    for (const float word : record.rectangle) {
        if (!std::isfinite(word)) return Result::failure("a depth-of-field rectangle word is not finite");
    }
    // The negated form also refuses NaN, which fails these comparisons. 3.0 passes, while 2.5, -1
    // and 17 do not. The range also keeps the cast below defined.
    if (!(trips >= 0.0f && trips <= 16.0f && trips == std::floor(trips)))
        return Result::failure("the depth of field's round trips are not a whole number from 0 to 16");
    record.roundTrips = static_cast<std::int32_t>(trips); // -0 becomes 0
    return core::Done{};
}

core::Outcome<core::Done> readGrade(ExeCursor& cursor, std::uint32_t address, GradeRecord& record) {
    using Result = core::Outcome<core::Done>;
    for (std::uint32_t k = 0; k < 6; ++k) record.words[k] = cursor.readFloat(address + 4 * k);
    if (cursor.failed) return Result::passOn(cursor.outcome());
    for (const float word : record.words) {
        if (!std::isfinite(word)) return Result::failure("a grade word is not finite");
    }
    return core::Done{};
}

// Each view has two tables of 4-byte addresses indexed by shot, one for depth-of-field records and
// one for grades. Shot 7's addresses lie 28 bytes into both.
core::Outcome<CinematicViews> readCinematicViews(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<CinematicViews>;
    ExeCursor cursor(image);
    CinematicViews views;
    for (std::uint32_t v = 0; v < kCinematicViews; ++v) {
        for (std::uint32_t s = 0; s < kCinematicShots; ++s) {
            const std::string prefix = "the cinematic's view " + std::to_string(v) + ", shot " + std::to_string(s);
            const std::uint32_t depth = cursor.readUnsigned(row.cinematicViewTables[v] + 4 * s, 4);
            const std::uint32_t grade = cursor.readUnsigned(row.cinematicViewTables2[v] + 4 * s, 4);
            if (cursor.failed) return Result::wrap(prefix, cursor.outcome());
            // Shots of kind 1 must have both addresses and the rest neither. This is settled
            // before an address is followed, and shots of other kinds keep the default ShotLook.
            const bool threeD = cinematicTableRow(s).kind == 1;
            if (threeD && (depth == 0 || grade == 0)) return Result::failure(prefix + ": a 3D shot has no records");
            if (!threeD && (depth != 0 || grade != 0))
                return Result::failure(prefix + ": a shot with no camera has records");
            if (!threeD) continue;
            ShotLook look;
            look.present = true;
            if (auto read = readDepthOfField(cursor, depth, look.depthOfField); !read.ok)
                return Result::wrap(prefix, read);
            if (auto read = readGrade(cursor, grade, look.grade); !read.ok) return Result::wrap(prefix, read);
            views.views[v][s] = look;
        }
    }
    return views;
}

// The script is a run of 16-bit words. Opcodes 0 to 4 take one argument word, 5 and 6 take none,
// and 6 ends the script and is kept as its last command. The words 3, 0xFFFF, 6 give the commands
// {3, -1} and {6, 0} and move the address by 6 bytes.
core::Outcome<std::vector<ScriptCommand>> readCinematicScript(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<std::vector<ScriptCommand>>;
    ExeCursor cursor(image);
    std::uint32_t address = row.cinematicScriptTable;
    std::vector<ScriptCommand> commands;
    const auto readWord = [&]() -> std::uint32_t {
        const std::uint32_t word = cursor.readUnsigned(address, 2);
        address += 2;
        return word;
    };
    for (std::uint32_t word = 0;;) {
        const std::uint32_t opcode = readWord();
        if (cursor.failed) return Result::wrap("the cinematic's script", cursor.outcome());
        if (opcode > 6) {
            return Result::failure("the cinematic's script: opcode " + std::to_string(opcode) + " at word " +
                                   std::to_string(word) + " is not one of the game's");
        }
        ScriptCommand command{static_cast<std::uint8_t>(opcode), 0};
        if (opcode < 5) {
            ++word;
            const std::uint32_t argument = readWord();
            if (cursor.failed) return Result::wrap("the cinematic's script", cursor.outcome());
            // Only opcode 3 may have a negative argument. For the others 0x8000 and above is
            // refused, so the cast below keeps their value.
            if (opcode != 3 && (argument & 0x8000) != 0)
                return Result::failure("the cinematic's script: a negative argument at word " + std::to_string(word));
            command.argument = static_cast<std::int16_t>(argument);
        }
        commands.push_back(command);
        if (opcode == 6) return commands;
        // word counts arguments as well as opcodes. The limit stops a script without opcode 6 from
        // running on through the image.
        if (++word >= kScriptWordLimit) {
            return Result::failure("the cinematic's script does not end within " + std::to_string(kScriptWordLimit) +
                                   " words");
        }
    }
}

core::Outcome<core::Done> readPhaseTable(ExeCursor& cursor, std::uint32_t address, PhaseTable& table) {
    using Result = core::Outcome<core::Done>;
    for (std::uint32_t k = 0; k < 8; ++k)
        table.limits[k] = static_cast<std::int32_t>(cursor.readUnsigned(address + 4 * k, 4));
    for (std::uint32_t k = 0; k < 8; ++k)
        table.sections[k] = static_cast<std::int32_t>(cursor.readUnsigned(address + 32 + 4 * k, 4));
    if (cursor.failed) return Result::passOn(cursor.outcome());
    // end is the place of the first negative limit, which closes the list: 30, 60, -1 gives 2.
    // There must be one to seven limits before it, and 8 means that none of the words was
    // negative. Limits after the closing one are not checked.
    std::uint32_t end = 0;
    while (end < 8 && table.limits[end] >= 0) ++end;
    if (end == 0 || end == 8) return Result::failure("a phase table has no limit list ending in -1");
    for (std::uint32_t k = 1; k < end; ++k) {
        if (table.limits[k] <= table.limits[k - 1]) return Result::failure("a phase table's limits do not rise");
    }
    for (const std::int32_t section : table.sections) {
        // The cast turns a negative section into a huge number, so one comparison refuses both -1
        // and 26. All eight sections are checked, even those past the last limit.
        if (static_cast<std::uint32_t>(section) > 25)
            return Result::failure("a phase table names a section past the vertex animations");
    }
    return core::Done{};
}

core::Outcome<core::Done> readHideTable(ExeCursor& cursor, std::uint32_t address,
                                        std::array<std::uint16_t, kCharacterBodyParts>& words) {
    using Result = core::Outcome<core::Done>;
    for (std::uint32_t k = 0; k < kCharacterBodyParts; ++k) {
        const std::uint32_t at = address + 2 * k;
        words[k] = static_cast<std::uint16_t>(cursor.readUnsigned(at, 2));
        // cursor.failed is tested first so that an unreadable word is reported by the outcome
        // below and not as a bad hide value.
        if (!cursor.failed && words[k] > 1)
            return Result::failure(core::formatText("a part's hide word at 0x%x is not 0 or 1", at));
    }
    return cursor.outcome();
}

// words holds addresses: 0 the first hide table, 1 the second, 2 the light, 3 the phases, 4 to 6
// the placement. The first is required for a staged shot; a zero elsewhere means that the part is
// absent.
core::Outcome<CinematicStaging> readCinematicStaging(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<CinematicStaging>;
    ExeCursor cursor(image);
    CinematicStaging staging;
    for (std::uint32_t s = 0; s < kCinematicShots; ++s) {
        const CinematicShotEntry& entry = cinematicTableEntry(s);
        if (entry.staged == 0) continue;
        const std::string prefix = "shot " + std::to_string(s);
        const auto& words = row.cinematicStaging[s];
        if (words[0] == 0) return Result::failure(prefix + ": the release names no hide table");
        ShotStaging shot;
        shot.present = true;
        if (auto read = readHideTable(cursor, words[0], shot.firstHide); !read.ok) return Result::wrap(prefix, read);
        if (words[1] != 0) {
            if (auto read = readHideTable(cursor, words[1], shot.secondHide); !read.ok)
                return Result::wrap(prefix, read);
        }
        // The entry's tick and the release's second hide table belong together: both are set or
        // neither is.
        if ((entry.ruleTick != 0) != (words[1] != 0))
            return Result::failure(prefix + ": the release's second hide table and the rule's tick disagree");
        const float scales[3] = {16.0f, -16.0f, -16.0f};
        // A placement word with no address counts as 0. Values are scaled, with the sign turned
        // for the last two: 2 in all three gives 32, -32, -32. A plain 0 in those two becomes -0,
        // which still compares equal to 0.
        for (std::uint32_t k = 0; k < 3; ++k) {
            const float value = words[4 + k] == 0 ? 0.0f : cursor.readFloat(words[4 + k]);
            if (!std::isfinite(value)) return Result::failure(prefix + ": a placement word is not finite");
            shot.placement[k] = value * scales[k];
        }
        if (words[2] != 0) {
            shot.hasLight = true;
            for (std::uint32_t k = 0; k < 21; ++k) {
                shot.light[k] = cursor.readUnsigned(words[2] + 4 * k, 4);
                // Light words are kept as raw bits, so the exponent is tested: all ones means
                // infinity or NaN. 0x3f800000, which is 1.0, passes.
                if (!cursor.failed && (shot.light[k] & 0x7f800000u) == 0x7f800000u)
                    return Result::failure(prefix + ": a light word is not finite");
            }
        }
        if (words[3] != 0) {
            shot.hasPhases = true;
            if (auto read = readPhaseTable(cursor, words[3], shot.phases); !read.ok) return Result::wrap(prefix, read);
        }
        // Catches failed placement and light reads, which have no test of their own above, before
        // the shot is stored.
        if (cursor.failed) return Result::wrap(prefix, cursor.outcome());
        staging.shots[s] = shot;
    }
    return staging;
}

// ---- projection and cards ----------------------------------------------------------------------

namespace {

// The release row's projection addresses, in its order.
enum ProjectionTable : std::size_t {
    kSceneColour = 0,
    kProjectionWords = 1, // six entries; entry 4 gives word 5, entry 5 word 4
    kProjectionExtra = 7,
    kHalfwords = 8,
    kHalfwordTail = 9,
    kFlareTex0 = 10,
    kParticleWords = 11,
};

// The low half is stored first: 0x10005a80 and then 0x20000005 give 0x2000000510005a80. The high
// half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
std::uint64_t readTex0(ExeCursor& cursor, std::uint32_t address) {
    const std::uint64_t low = cursor.readUnsigned(address, 4);
    return low | (std::uint64_t{cursor.readUnsigned(address + 4, 4)} << 32);
}

} // namespace

// Fills slots 0 to 39 from the first table and 40 to 55 from the second. It tests neither the
// cursor nor the values; readCardTables does both.
std::array<float, 56> readCardHeader(ExeCursor& cursor, const ReleaseRow& row) {
    std::array<float, 56> header{};
    // 21 floats, five triples and four floats after a word that is not read,
    // then the 16 floats of the card block.
    for (std::uint32_t k = 0; k < 40; ++k) header[k] = cursor.readFloat(row.cardTable + 4 + 4 * k);
    for (std::uint32_t k = 0; k < 16; ++k) header[40 + k] = cursor.readFloat(row.cardTable2 + 4 * k);
    return header;
}

// Uses 26 of a record's 32 bytes, 8 for the TEX0 and 18 for nine 16-bit words. The picture index
// is set later by readCinematicCards.
CardRecord readCardRecord(ExeCursor& cursor, std::uint32_t address) {
    CardRecord record;
    record.tex0 = readTex0(cursor, address);
    for (std::uint32_t k = 0; k < 9; ++k)
        record.words[k] = static_cast<std::uint16_t>(cursor.readUnsigned(address + 8 + 2 * k, 2));
    return record;
}

// address moves on by 32 bytes per record, so the caller can read the next group from where this
// one ended. A count of 0 leaves it alone.
std::vector<CardRecord> readCardRecords(ExeCursor& cursor, std::uint32_t& address, std::uint32_t count) {
    std::vector<CardRecord> records;
    records.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k, address += 32) records.push_back(readCardRecord(cursor, address));
    return records;
}

core::Outcome<CinematicCardTables> readCardTables(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<CinematicCardTables>;
    std::uint32_t records = 0;
    for (const CardTableCounts& c : cardTableCounts) records += c.first + c.second + c.third + 1;
    // Each card adds its three group counts and one key record: counts of 2, 3 and 1 make 7
    // records, or 224 bytes. Checking the total first keeps the walk below within the size that
    // the release gives.
    if (row.cardTableSize != 32 * records) {
        return Result::failure("the release's card tables are not the five cards' " + std::to_string(records) +
                               " records");
    }
    ExeCursor cursor(image);
    CinematicCardTables tables;
    tables.header = readCardHeader(cursor, row);
    std::uint32_t address = row.cardTable3;
    for (std::uint32_t c = 0; c < kCinematicCards; ++c) {
        CinematicCard& card = tables.cards[c];
        // The groups lie back to back, so these reads must keep their order, and the key record
        // needs its own step of 32.
        card.firstRecords = readCardRecords(cursor, address, cardTableCounts[c].first);
        card.keyRecord = readCardRecord(cursor, address);
        address += 32;
        card.secondRecords = readCardRecords(cursor, address, cardTableCounts[c].second);
        card.thirdRecords = readCardRecords(cursor, address, cardTableCounts[c].third);
    }
    if (cursor.failed) return Result::wrap("the cinematic's card tables", cursor.outcome());
    for (const float word : tables.header) {
        if (!std::isfinite(word)) return Result::failure("a cinematic card word is not finite");
    }
    return tables;
}

core::Outcome<CinematicProjection> readCinematicProjection(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<CinematicProjection>;
    const auto& at = row.cinematicProjectionTables;
    ExeCursor cursor(image);
    CinematicProjection p;
    constexpr std::size_t kWordOfEntry[6] = {0, 1, 2, 3, 5, 4};
    for (std::size_t e = 0; e < 6; ++e) p.projectionWords[kWordOfEntry[e]] = cursor.readFloat(at[kProjectionWords + e]);
    for (std::uint32_t k = 0; k < 3; ++k) p.sceneColour[k] = cursor.readUnsigned(at[kSceneColour] + 4 * k, 4);
    for (std::uint32_t k = 0; k < 3; ++k) p.projectionExtra[k] = cursor.readFloat(at[kProjectionExtra] + 4 * k);
    for (std::uint32_t k = 0; k < 32; ++k)
        p.halfwords[k] = static_cast<std::uint16_t>(cursor.readUnsigned(at[kHalfwords] + 2 * k, 2));
    p.halfwords[32] = 0xEF;
    p.halfwords[33] = 0xEF;
    p.halfwords[34] = 0x8F;
    p.halfwords[35] = 0x7F;
    // All nine halfwords are read but only the first three are kept, in slots 36 to 38. A failed
    // read among the other six still fails the whole projection.
    for (std::uint32_t k = 0; k < 9; ++k) {
        const auto word = static_cast<std::uint16_t>(cursor.readUnsigned(at[kHalfwordTail] + 2 * k, 2));
        if (k < 3) p.halfwords[36 + k] = word;
    }
    for (std::uint32_t k = 0; k < 12; ++k) p.flareTex0[k] = readTex0(cursor, at[kFlareTex0] + 8 * k);
    p.flareTex0[12] = 0x20036a0599311ac0ull;
    p.flareTex0[13] = 0x2003690599311b00ull;
    // Marks the pictures as not looked up yet; readCinematicCards puts the real indexes in.
    p.flarePictures.fill(kNoPicture);
    p.ringsPicture = kNoPicture;
    for (std::uint32_t k = 0; k < 6; ++k) p.particleWords[k] = cursor.readFloat(at[kParticleWords] + 4 * k);
    if (cursor.failed) return Result::wrap("the cinematic's projection words", cursor.outcome());
    for (const std::size_t w : {0u, 1u, 2u, 4u, 5u}) {
        // The negated comparison refuses NaN as well as zero and negative values, and isfinite
        // refuses infinity. Word 3 is not held to this rule.
        if (!(p.projectionWords[w] > 0.0f) || !std::isfinite(p.projectionWords[w]))
            return Result::failure("a cinematic projection scale is not positive");
    }
    for (const float word : p.particleWords) {
        if (!std::isfinite(word)) return Result::failure("a cinematic particle word is not finite");
    }
    auto cards = readCardTables(image, row);
    if (!cards.ok) return Result::passOn(cards);
    p.cards = std::move(cards.value);
    return p;
}

} // namespace varnel::assets
