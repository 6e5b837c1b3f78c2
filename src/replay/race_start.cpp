/*
 * Turns a RaceStart into the words of a start block and back. walkWords fixes the order, key and
 * range of 69 words, and WordWriter and WordReader are the visitors it is given, so both
 * directions share one layout. raceStartWords puts the word count before them and, when needed,
 * the steps and camera words after them. parseStartBlock does the reverse: it checks size and
 * count first, lets the words leave their first problem in the RaceStartReader, and at the end
 * compares values that the selection and the configuration both hold.
 */
#include "replay/race_start.hpp"

#include <cstdint>
#include <string>

namespace varnel::host {

using core::Outcome;

namespace {

// The values a word can take in the races the game sets up (the menus, the
// demo, the VS menu, the race modes' rows), as signed 32-bit values. A replay
// is outside input: a word beyond its range would reach the game's arithmetic
// with a value no race of the game gives it.
struct WordRange {
    std::int64_t low;
    std::int64_t high;
};
constexpr WordRange kAnyWord{INT32_MIN, INT32_MAX};
constexpr WordRange kSignedByte{-128, 127};
constexpr WordRange kByte{0, 255};
constexpr WordRange kEitherByte{-128, 255}; // a byte the game may hold signed or unsigned
constexpr WordRange kHalfWord{0, 65535};
constexpr WordRange kTime{0, INT32_MAX}; // a best time; INT32_MAX is none
constexpr WordRange kDifficulty{0, 2};   // the record's difficulty clamped to 0..2
constexpr WordRange kGroup{0, 6};
constexpr WordRange kTimeOfDay{0, 2};
constexpr WordRange kCars{0, 14}; // the pool of 14 cars
constexpr WordRange kPlayers{0, 2};
constexpr WordRange kSwitch{0, 1};
constexpr WordRange kMusic{INT32_MIN, 13}; // below 0 no music, else one of the 14 tracks

// One walk over the 69 words in block order serves the writer and the reader.
template <typename Visit> void walkWords(RaceStart& s, Visit&& visit) {
    // The order of these calls is the layout of the block: adding, removing or moving one shifts
    // the words after it. The selection has 11 words, each player 7 + 4 * 3 = 19 and the rest 20,
    // so 11 + 38 + 20 = 69; the counts 70 to 72 and the sizes 280 to 288 elsewhere depend on that
    // sum.
    auto& sel = s.selection;
    visit.raceMode("selection.mode", sel.mode);
    visit.word("selection.difficulty", sel.difficulty, kDifficulty);
    visit.word("selection.classWord", sel.classWord, kByte);
    visit.flag("selection.reverse", sel.reverse);
    visit.word("selection.group", sel.group, kGroup);
    visit.word("selection.courseSub", sel.courseSub, kTimeOfDay);
    visit.word("selection.carCount", sel.carCount, kCars);
    visit.word("selection.playerCount", sel.playerCount, kPlayers);
    visit.word("selection.computerCars", sel.computerCars, kCars);
    visit.word("selection.menuClass", sel.menuClass, WordRange{0, 5});
    visit.word("selection.menuRound", sel.menuRound, WordRange{0, 3});
    for (std::size_t k = 0; k < 2; ++k) {
        auto& p = s.players[k];
        const std::string prefix = "players[" + std::to_string(k) + "].";
        visit.word(prefix + "carClass", p.carClass, kHalfWord);
        visit.word(prefix + "variant", p.variant, kHalfWord);
        visit.word(prefix + "bodyVariant", p.bodyVariant, kEitherByte);
        visit.word(prefix + "partSet", p.partSet, kEitherByte);
        visit.word(prefix + "colour", p.colour, kEitherByte); // -1: the player's own colours
        visit.word(prefix + "number", p.number, kEitherByte);
        visit.word(prefix + "manual", p.manual, kSignedByte);
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 0; j < 3; ++j)
                visit.word(prefix + "ownColours[" + std::to_string(i) + "][" + std::to_string(j) + "]",
                           p.ownColours[i][j], kByte);
    }
    auto& c = s.config;
    visit.raceMode("config.mode", c.mode);
    visit.word("config.difficulty", c.difficulty, kDifficulty);
    visit.word("config.classWord", c.classWord, kByte);
    visit.word("config.reverse", c.reverse, kAnyWord); // any non-zero word is reversed
    visit.word("config.surfaceWord", c.surfaceWord, kGroup);
    visit.word("config.courseSub", c.courseSub, kTimeOfDay);
    visit.word("config.lapThreshold", c.lapThreshold, WordRange{0, 99});
    visit.word("config.carCount", c.carCount, kCars);
    visit.word("config.rampWord", c.rampWord, kSwitch);
    visit.word("config.rubberBandSwitch", c.rubberBandSwitch, kByte);
    visit.word("config.checkpointRace", c.checkpointRace, kSwitch);
    for (std::size_t k = 0; k < 3; ++k)
        visit.word("config.bestSections[" + std::to_string(k) + "]", c.bestSections[k], kTime);
    visit.word("config.bestLap", c.bestLap, kTime);
    visit.word("config.trackChoice", c.trackChoice, kMusic);
    visit.word("config.libraryRandom", c.libraryRandom, kAnyWord);
    visit.word16("seed", s.seed);
    visit.word("introTicks", s.introTicks, kTime);
    visit.word("frameWordStart", s.frameWordStart, kAnyWord);
}

// Writes each value as four bytes and ignores key and range, so a value out of range goes out as
// it is; writeRecordedRace finds it by parsing the block again.
struct WordWriter {
    core::ByteWriter& out;
    void word(const std::string&, std::uint32_t v, WordRange) { out.putLe(v, 4); }
    void raceMode(const std::string&, std::uint32_t v) { out.putLe(v, 4); }
    void flag(const std::string&, bool v) { out.putLe(v ? 1 : 0, 4); }
    void word16(const std::string&, std::uint16_t v) { out.putLe(v, 4); }
};

// Stores each word in the field it is given and goes on after a problem, so the cursor stays in
// step with the layout. The fields count only if in.problem is still empty at the end. The reader
// is held by reference, so the problem outlives this visitor, a temporary in readRaceStart.
struct WordReader {
    RaceStartReader& in;
    std::uint32_t next() { return static_cast<std::uint32_t>(core::readLe(in.reader, 4)); }
    // The first problem is kept, so the text names the earliest word at fault.
    void note(std::string problem) {
        if (in.problem.empty()) in.problem = std::move(problem);
    }
    void word(const std::string& key, std::uint32_t& v, WordRange range) {
        v = next();
        // The range is judged on the signed value: 0xFFFFFFFF is -1, which kEitherByte allows and
        // kByte refuses, and 0x80000000 falls below the 0 of kTime.
        const std::int64_t value = static_cast<std::int32_t>(v);
        if (value < range.low || value > range.high)
            note("the " + key + " word " + std::to_string(value) + " is outside the range " +
                 std::to_string(range.low) + " to " + std::to_string(range.high) + " of the races the game sets up");
    }
    void raceMode(const std::string& key, std::uint32_t& v) {
        const std::uint32_t value = next();
        // An unknown mode, such as 7, is not stored; the field keeps what it held.
        if (isRaceMode(value))
            v = value;
        else
            note("the " + key + " word " + std::to_string(static_cast<std::int32_t>(value)) +
                 " is not a race mode that a menu or the demo starts (docs/research/q6-modes.md 2)");
    }
    void flag(const std::string& key, bool& v) {
        const std::uint32_t value = next();
        v = value == 1;
        if (value > 1) note("the " + key + " word is not 0 or 1");
    }
    void word16(const std::string& key, std::uint16_t& v) {
        const std::uint32_t value = next();
        // The low 16 bits are stored even when the check below fails: 0x12345 leaves 0x2345 and a
        // problem.
        v = static_cast<std::uint16_t>(value);
        if (value > 0xFFFF) note("the " + key + " does not fit 16 bits");
    }
};

std::string agreement(const char* what, const std::string& loader, const std::string& simulation) {
    return std::string("race start: the ") + what + " is " + loader + " for the loader and " + simulation +
           " for the simulation";
}
std::string signedText(std::uint32_t v) { return std::to_string(static_cast<std::int32_t>(v)); }

} // namespace

void writeRaceStart(const RaceStart& start, core::ByteWriter& writer) {
    // walkWords takes a non-const reference because the reader stores through it, so the writer
    // walks a copy.
    RaceStart copy = start;
    walkWords(copy, WordWriter{writer});
}

// Reports through the reader alone: the caller must look at its problem and at the cursor's
// failed() before using the start.
void readRaceStart(RaceStart& start, RaceStartReader& reader) { walkWords(start, WordReader{reader}); }

std::vector<std::uint8_t> raceStartWords(const RaceStart& start) {
    const bool defaultSteps = start.volumeSteps == std::array<std::uint8_t, 3>{13, 13, 13};
    // Camera options ask for 72 words even with default steps, because the options word lies
    // behind the steps word.
    const std::uint32_t count = start.cameraOptions != 0 ? 72 : !defaultSteps ? 71 : 70;
    core::ByteWriter writer;
    writer.putLe(count, 4);
    writeRaceStart(start, writer);
    // One step a byte, the first lowest, with the top byte 0: the steps 13, 13, 13 make 0x0D0D0D,
    // or 855309.
    if (count >= 71)
        writer.putLe(std::uint32_t{start.volumeSteps[0]} | (std::uint32_t{start.volumeSteps[1]} << 8) |
                         (std::uint32_t{start.volumeSteps[2]} << 16),
                     4);
    // Non-zero options are written as 1, so a value of 2 reads back as 1 and the comparison in
    // writeRecordedRace refuses the race.
    if (count == 72) writer.putLe(1, 4);
    return std::move(writer.bytes);
}

Outcome<RaceStart> parseStartBlock(std::span<const std::uint8_t> bytes) {
    using Result = Outcome<RaceStart>;
    const std::size_t size = bytes.size();
    if (size != 280 && size != 284 && size != 288)
        return Result::failure("race start: " + std::to_string(size) + " bytes, expected 280, 284 or 288");
    RaceStartReader in{core::ByteReader(bytes), {}};
    const auto count = static_cast<std::uint32_t>(core::readLe(in.reader, 4));
    if (count < 70 || count > 72) return Result::failure("race start: the word count is not 70, 71 or 72");
    // A count of 71 needs 284 bytes, for example. From here on the count alone decides which
    // optional words are read.
    if (std::size_t{count} * 4 != size)
        return Result::failure("race start: the word count " + std::to_string(count) + " does not match the block's " +
                               std::to_string(size) + " bytes");
    // The defaults matter: a 70-word block leaves the steps at 13, 13, 13 and the camera options
    // at 0, the very values for which raceStartWords omits those words.
    RaceStart start{};
    readRaceStart(start, in);
    if (count >= 71) {
        const auto steps = static_cast<std::uint32_t>(core::readLe(in.reader, 4));
        // Bits 24 to 31 belong to no step, so a word that sets one is refused rather than cut.
        const bool beyond =
            steps >= 0x1000000u || (steps & 0xFF) > 15 || ((steps >> 8) & 0xFF) > 15 || ((steps >> 16) & 0xFF) > 15;
        if (beyond)
            return Result::failure("race start: the volume steps word " + std::to_string(steps) +
                                   " holds a step beyond the 16 of the tables");
        start.volumeSteps = {static_cast<std::uint8_t>(steps), static_cast<std::uint8_t>(steps >> 8),
                             static_cast<std::uint8_t>(steps >> 16)};
    }
    if (count == 72) {
        const auto options = static_cast<std::uint32_t>(core::readLe(in.reader, 4));
        if (options != 1)
            return Result::failure("race start: the camera options word is " + std::to_string(options) +
                                   ", not 1 (the extra chase camera, the only option)");
        start.cameraOptions = 1;
    }
    if (in.reader.failed()) return Result::failure("race start: truncated");
    // Looked at after the optional words, so a bad steps or options word is told first, and before
    // the comparisons, which then see only words within their ranges.
    if (!in.problem.empty()) return Result::failure("race start: " + in.problem);

    // The block holds these values twice, for the loader and for the simulation; a mismatch would
    // load one race and simulate another.
    const auto& sel = start.selection;
    const auto& cfg = start.config;
    if (sel.mode != cfg.mode)
        return Result::failure(agreement("race mode", signedText(sel.mode), signedText(cfg.mode)));
    // The configuration's word counts as reversed when it is not 0, so a 5 there agrees with true.
    if ((cfg.reverse != 0) != sel.reverse)
        return Result::failure(agreement("direction", sel.reverse ? "1" : "0", std::to_string(cfg.reverse)));
    if (sel.classWord != cfg.classWord)
        return Result::failure(agreement("class word", signedText(sel.classWord), signedText(cfg.classWord)));
    if (sel.difficulty != cfg.difficulty)
        return Result::failure(agreement("difficulty word", signedText(sel.difficulty), signedText(cfg.difficulty)));
    if (sel.group != cfg.surfaceWord)
        return Result::failure(agreement("course group", signedText(sel.group), std::to_string(cfg.surfaceWord)));
    if (sel.courseSub != cfg.courseSub)
        return Result::failure(
            agreement("course within the group", signedText(sel.courseSub), signedText(cfg.courseSub)));
    return start;
}

} // namespace varnel::host
