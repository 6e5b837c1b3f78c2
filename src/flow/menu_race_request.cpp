/*
 * Turns the menus' choice into a `RaceStart` in stages: the words are checked, a race-mode row is
 * found by name, and the row and course give a start that is then filled in with difficulty, best
 * times, car and music. `raceStartFromMenus` does this for one player, sending mode 0 to
 * `grandPrixChoice` and the other modes to `modeNameOfChoice`. The VS race takes two calls,
 * `vsPoolRace` to read the pool and `twoPlayerRaceStart` to build the start. Both routes end by
 * running the finished start past the loader's word check, and a stage that fails returns its
 * text.
 */
#include "flow/menu_race_request.hpp"

#include "career/career_rules.hpp"
#include "load/race_words_check.hpp"
#include "ui/menu/screens/vs_pool.hpp"

#include <algorithm>
#include <cstddef>

namespace varnel::host {

// The record's bytes the request reads, at their places in the record.
static_assert(offsetof(career::CareerRecord, difficulty) == 26);
static_assert(offsetof(career::CareerRecord, miscA) == 122);      // the gearbox (signed)
static_assert(offsetof(career::CareerRecord, colourMode) == 124); // the body variant
static_assert(offsetof(career::CareerRecord, miscB) == 125);      // the part set (signed)
static_assert(offsetof(career::CareerRecord, colourSet) == 126);  // the colour set chosen
static_assert(offsetof(career::CareerRecord, lastCar) == 130);    // the car (signed 16-bit)
static_assert(offsetof(career::CareerRecord, colourSets) == 132);

namespace {

// The largest value of a signed 32-bit word; it fills the Grand Prix's section times until the
// career's entry replaces them.
constexpr std::uint32_t kNoSection = 0x7FFFFFFF;

std::string number(std::uint32_t n) { return std::to_string(n); }

// A value outside the range goes to its nearer end instead of being refused: 7 gives 2.
std::uint32_t clampedDifficulty(const career::CareerRecord& record) {
    return static_cast<std::uint32_t>(std::clamp<std::int32_t>(record.difficulty, 0, 2));
}

// Keeps the bits, so -1 becomes 0xFFFFFFFF.
std::uint32_t signedWord(std::int32_t n) { return static_cast<std::uint32_t>(n); }

// The class word is a parameter because only the Grand Prix and the Duel family pass on the
// choice's own; the other modes give 0.
CourseChoice courseOfChoice(const MenuRaceChoice& choice, std::uint32_t classWord) {
    return CourseChoice{classWord, choice.group(), choice.timeOfDay(), choice.reverse(),
                        static_cast<std::int32_t>(choice.laps())};
}

} // namespace

core::Outcome<RaceStart> failedRaceStart(std::string text) {
    return core::Outcome<RaceStart>::failure(std::move(text));
}

std::optional<RaceModeRow> raceModeRowNamed(std::string_view name) {
    if (const auto index = raceModeIndex(name)) return raceModeTable()[*index];
    return std::nullopt;
}

core::Outcome<RaceStart> raceStartForModeName(std::string_view name, CourseChoice course, bool useRowCourse,
                                              bool useRowLaps) {
    const std::optional<RaceModeRow> row = raceModeRowNamed(name);
    if (!row) return failedRaceStart("the host has no race of the mode \"" + std::string(name) + "\"");
    // The laps are not touched here, as they have their own switch: the chomper runs on the row's
    // course with the menus' laps, the free run on the menus' course with the row's laps.
    if (useRowCourse) {
        course.classWord = row->classWord;
        course.group = row->group;
        course.courseSub = row->courseSub;
        course.reverse = false;
    }
    if (useRowLaps) course.laps = row->lapsMax;
    return raceStartForRow(*row, course);
}

core::Outcome<RaceStart> grandPrixChoice(const MenuRaceChoice& choice) {
    const std::uint32_t grandClass = choice.classWord(), round = choice.round();
    // The words are unsigned, so a negative one shows up as a huge number and is refused here too.
    if (grandClass > 5 || round > 3)
        return failedRaceStart("the menus chose a Grand Prix class " + number(grandClass) + " round " + number(round) +
                               ": the game has classes 0 to 5 and rounds 0 to 3");
    core::Outcome<RaceStart> made =
        raceStartForModeName("grand-prix", courseOfChoice(choice, grandClass), false, false);
    if (!made.ok) return made;
    RaceStart& start = made.value;
    start.selection.menuClass = grandClass;
    start.selection.menuRound = round;
    start.config.checkpointRace = grandClass == 2 ? 1 : 0;
    // Set for round 3 of each class and for round 0 of class 4; class 4 round 1 gives 0.
    start.config.rampWord = round == 3 || (grandClass == 4 && round == 0) ? 1 : 0;
    // Needs the surface word and direction of the start made above, so it cannot move ahead of it.
    // Without a default time the best lap is 0.
    const BestTimes best = defaultBestTimes(0, start.config.surfaceWord, start.selection.reverse,
                                            static_cast<std::int32_t>(grandClass), static_cast<std::int32_t>(round));
    start.config.bestLap = best.present ? best.bestLap : 0;
    start.config.bestSections = {kNoSection, kNoSection, kNoSection};
    return made;
}

// Mode 0 ends in the refusal here, because the Grand Prix has its own function and the caller must
// branch to it first.
core::Outcome<RaceStart> modeNameOfChoice(std::uint32_t mode, const MenuRaceChoice& choice) {
    switch (mode) {
        case 1:
            // Class words 0 to 3 run the duel, 4 and above the battle royal; the word itself goes
            // into the course in both cases.
            return raceStartForModeName(choice.classWord() < 4 ? "duel" : "battle-royal",
                                        courseOfChoice(choice, choice.classWord()), false, false);
        case 2:
            return raceStartForModeName("time-attack", courseOfChoice(choice, 0), false, false);
        case 3:
            return raceStartForModeName("free-run", courseOfChoice(choice, 0), false, true);
        case 4:
            // Course and laps both come from the row, so the 0 given as class word is replaced as
            // well.
            return raceStartForModeName("trial-99", courseOfChoice(choice, 0), true, true);
        case 5:
            return raceStartForModeName("chomper", courseOfChoice(choice, 0), true, false);
        default:
            // Shown as signed, so a mode word of 0xFFFFFFFF reads as -1.
            return failedRaceStart("the menus chose a race of mode " + std::to_string(static_cast<std::int32_t>(mode)) +
                                   ", which no runner of the menus starts");
    }
}

// Writes into `start` directly, but only after the car number has passed the check, so a refusal
// leaves the start as it was.
core::Outcome<core::Done> checkRecordCar(RaceStart& start, const career::CareerRecord& record,
                                         const MenuCarRows& cars) {
    const std::int32_t car = static_cast<std::int16_t>(record.lastCar);
    if (car < 0 || car > 31)
        return core::Outcome<core::Done>::failure("the record's car " + std::to_string(car) +
                                                  " is no row of the car table");
    PlayerCarChoice& player = start.players[0];
    const auto& row = cars[static_cast<std::size_t>(car)];
    player.carClass = row[4];
    player.variant = row[5];
    // The record's byte is signed: 0xFF is widened to -1 and stored as 0xFFFFFFFF.
    player.manual = signedWord(static_cast<std::int8_t>(record.miscA));
    // Classes below 6 take body, parts and colours from the record, with colour -1 beside the
    // player's own colours. From class 6 on only the colour is set, to 0, and the other fields
    // keep what the start already held.
    if (player.carClass < 6) {
        player.bodyVariant = record.colourMode;
        player.partSet = signedWord(static_cast<std::int8_t>(record.miscB));
        player.colour = signedWord(-1);
        // The remainder keeps the index inside the three colour sets whatever the byte holds: 4
        // picks set 1.
        const auto& set = record.colourSets[static_cast<std::uint8_t>(record.colourSet) % 3];
        for (std::size_t k = 0; k < set.size(); ++k)
            for (std::size_t c = 0; c < 3; ++c) player.ownColours[k][c] = set[k][c];
    } else {
        player.colour = 0;
    }
    return core::Done{};
}

core::Outcome<RaceStart> raceStartFromMenus(const MenuRaceChoice& choice, const career::CareerRecord& record,
                                            const MenuCarRows& cars) {
    const std::uint32_t mode = choice.mode();
    if (!isRaceMode(mode))
        return failedRaceStart("the menus chose a race of mode word " + number(mode) +
                               ", which is no mode of the game");
    if (choice.group() > 6 || choice.timeOfDay() > 2)
        return failedRaceStart("the menus chose course group " + number(choice.group()) + " time of day " +
                               number(choice.timeOfDay()) + ": the loader has groups 0 to 6 and three times of day");
    // Modes 3 and 4 are left out because their laps come from the race-mode row, so the menus'
    // word does not matter there.
    if (mode != 3 && mode != 4 && (choice.laps() < 1 || choice.laps() > 99))
        return failedRaceStart("the menus chose " + number(choice.laps()) + " laps");
    core::Outcome<RaceStart> made = mode == 0 ? grandPrixChoice(choice) : modeNameOfChoice(mode, choice);
    if (!made.ok) return made;
    // This refers into `made`, so the changes below are part of what is returned.
    RaceStart& start = made.value;
    start.selection.difficulty = clampedDifficulty(record);
    start.config.difficulty = start.selection.difficulty;
    const career::CareerEntry entry = career::careerEntryFor(
        record, static_cast<std::int32_t>(mode), static_cast<std::int32_t>(choice.classWord()),
        static_cast<std::int32_t>(choice.round()), static_cast<std::int32_t>(choice.group()),
        static_cast<std::uint8_t>(choice.reverse() ? 1 : 0), static_cast<std::int32_t>(choice.recordWord()));
    // A career value of 0 leaves the best lap as the start has it, which for the Grand Prix is the
    // default time. The three section times are replaced only when the entry says it has both.
    if (entry.value != 0) start.config.bestLap = static_cast<std::uint32_t>(entry.value);
    if (entry.both)
        for (std::size_t k = 0; k < 3; ++k) start.config.bestSections[k] = static_cast<std::uint32_t>(entry.words[k]);
    if (core::Outcome<core::Done> car = checkRecordCar(start, record, cars); !car.ok)
        return failedRaceStart("the menus' race: " + car.error);
    start.config.trackChoice = signedWord(choice.music());
    // Runs last, when every word is in its place. Only success or failure is taken from it; the
    // start returned is `made`.
    if (core::Outcome<RaceStart> words = load::raceWordsFromMenus(start); !words.ok)
        return failedRaceStart("the menus' race: " + words.error);
    return made;
}

core::Outcome<VsRaceWords> vsPoolRace(ui::menu::MenuWork& work, const MenuCarRows& cars) {
    // The table is rebuilt as bytes, 12 to a row with the low byte first, whatever the host's byte
    // order. The class in row 1 is word 4 and lands at bytes 20 and 21.
    ui::menu::screens::VsCarTable table;
    for (std::size_t r = 0; r < cars.size(); ++r)
        for (std::size_t k = 0; k < cars[r].size(); ++k) {
            table.bytes[12 * r + 2 * k] = static_cast<std::uint8_t>(cars[r][k]);
            table.bytes[12 * r + 2 * k + 1] = static_cast<std::uint8_t>(cars[r][k] >> 8);
        }
    const std::uint32_t* pool = ui::menu::screens::vsPool(work);
    const ui::menu::screens::VsRaceEntries entries = ui::menu::screens::vsRaceEntries(pool, table);
    // Exactly 1 means success, and the reason for a refusal travels in the entries.
    if (entries.ok != 1) return core::Outcome<VsRaceWords>::failure("the VS menu's race: " + entries.failure);
    // The request's words in their order: the level code, the course set,
    // the course, its variant, the option and the laps; then whether the
    // race kind with computer cars was chosen (pool byte 28).
    VsRaceWords words;
    // Match these by position and not by name: the entries' `laps` is used as the class word,
    // `group` as the reverse flag, `course` as the group and `mode` as the number of laps.
    words.classWord = signedWord(entries.laps);
    words.reverse = signedWord(entries.group);
    words.group = signedWord(entries.course);
    words.timeOfDay = signedWord(entries.optionA);
    words.rubberBand = signedWord(entries.optionB);
    words.laps = signedWord(entries.mode);
    // Word 7 begins at byte 28. The mask drops its other three bytes, and only the value 1 brings
    // computer cars.
    words.computerCars = (pool[7] & 0xFFu) == 1 ? 1 : 0;
    for (std::size_t p = 0; p < 2; ++p) {
        const ui::menu::screens::VsCarEntry& from = entries.players[p];
        VsRaceWords::Player& to = words.players[p];
        to.carClass = from.model;
        to.variant = from.variant;
        to.manual = signedWord(from.option55);
        to.bodyVariant = signedWord(from.option51);
        to.partSet = signedWord(from.option50);
        to.colour = signedWord(from.paint);
        to.number = signedWord(from.option48);
        to.unused = from.car;
        // Four colours of three parts are laid out flat: k = 7 is part 1 of colour 2.
        // `twoPlayerRaceStart` undoes this with the same division and remainder.
        for (std::size_t k = 0; k < 12; ++k) to.colours[k] = from.colours[k / 3][k % 3];
    }
    return words;
}

// Takes only the difficulty from the record: cars and colours come from the VS words, and no
// career times are looked up.
core::Outcome<RaceStart> twoPlayerRaceStart(const VsRaceWords& words, const career::CareerRecord& record,
                                            std::int32_t music) {
    if (words.group > 6 || words.timeOfDay > 2)
        return failedRaceStart("the VS menu chose course group " + number(words.group) + " time of day " +
                               number(words.timeOfDay));
    if (words.laps < 1 || words.laps > 99) return failedRaceStart("the VS menu chose " + number(words.laps) + " laps");
    const std::optional<RaceModeRow> row =
        raceModeRowNamed(words.computerCars != 0 ? "two-players-cars" : "two-players");
    if (!row) return failedRaceStart("the host has no two-player race");
    RaceStart start = raceStartForRow(*row, CourseChoice{words.classWord, words.group, words.timeOfDay,
                                                         words.reverse != 0, static_cast<std::int32_t>(words.laps)});
    start.selection.difficulty = clampedDifficulty(record);
    start.config.difficulty = start.selection.difficulty;
    start.config.rubberBandSwitch = words.rubberBand;
    for (std::size_t p = 0; p < 2; ++p) {
        const VsRaceWords::Player& from = words.players[p];
        PlayerCarChoice& to = start.players[p];
        to.carClass = from.carClass;
        to.variant = from.variant;
        to.bodyVariant = from.bodyVariant;
        to.partSet = from.partSet;
        to.colour = from.colour;
        to.number = from.number;
        to.manual = from.manual;
        for (std::size_t k = 0; k < 12; ++k) to.ownColours[k / 3][k % 3] = from.colours[k];
    }
    start.config.trackChoice = signedWord(music);
    // As in the one-player route, this must follow the last change to the start, and its own
    // result is not returned.
    if (core::Outcome<RaceStart> loaderWords = load::raceWordsFromMenus(start); !loaderWords.ok)
        return failedRaceStart("the VS menu's race: " + loaderWords.error);
    return start;
}

// Has to cope with a choice that was never checked: a mode above 6 reads "mode" and a time of day
// above 2 reads "night", so neither name table is read past its end.
std::string describeRace(const MenuRaceChoice& choice) {
    static constexpr const char* kModeNames[7] = {"Grand Prix", "Duel",    "Time Attack", "Free Run",
                                                  "99 Trial",   "Chomper", "VS"};
    static constexpr const char* kTimesOfDay[3] = {"day", "evening", "night"};
    const std::uint32_t mode = choice.mode();
    std::string text;
    // Modes 0 and 1 build their own text; their names stay in the table so that the mode can index
    // it directly.
    if (mode == 0)
        text = "Grand Prix class " + number(choice.classWord()) + " round " + number(choice.round());
    else if (mode == 1)
        text = "Duel opponent " + number(choice.classWord());
    else if (mode <= 6)
        text = kModeNames[mode];
    else
        text = "mode";
    text += ", course group " + number(choice.group()) + " " +
            kTimesOfDay[std::min<std::uint32_t>(choice.timeOfDay(), 2)] + ", " + number(choice.laps()) + " laps";
    if (choice.reverse()) text += ", reversed";
    text += ", car " + number(choice.car());
    text += choice.music() < 0 ? std::string(", no music track") : ", music track " + std::to_string(choice.music());
    return text;
}

} // namespace varnel::host
