#pragma once
// The race the menus chose, turned into the race start the player's races
// launch: every word of the choice checked against what the race loader can
// do, the race-mode row its mode maps to, the career's difficulty, best
// times and car, and the music. A refusal is a failure whose text the menus
// show after "RACE NOT AVAILABLE: ".

#include "career/career_record.hpp"
#include "core/outcome.hpp"
#include "host/race/setup/race_start_words.hpp"
#include "replay/race_start.hpp"
#include "ui/menu/kit/menu_work.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::host {

// The menus' race choice, word by word: 0 course group, 1 time of day, 2
// class (the opponent in the Duel family), 3 round, 4 laps, 5 reverse, 6 car
// (only described), 7 not read here, 8 music word (signed; below 0 no
// track), 9 mode word, 10 record word (the career's block of best times).
struct MenuRaceChoice {
    std::array<std::uint32_t, 11> words{};
    std::uint32_t group() const { return words[0]; }
    std::uint32_t timeOfDay() const { return words[1]; }
    std::uint32_t classWord() const { return words[2]; }
    std::uint32_t round() const { return words[3]; }
    std::uint32_t laps() const { return words[4]; }
    bool reverse() const { return words[5] != 0; }
    std::uint32_t car() const { return words[6]; }
    std::int32_t music() const { return static_cast<std::int32_t>(words[8]); }
    std::uint32_t mode() const { return words[9]; }
    std::uint32_t recordWord() const { return words[10]; }
};

// The VS menu's race: the course, the rubber band, the laps, whether
// computer cars run, and both players' cars.
struct VsRaceWords {
    struct Player {
        std::uint32_t carClass = 0;
        std::uint32_t variant = 0;
        std::uint32_t manual = 0;
        std::uint32_t bodyVariant = 0;
        std::uint32_t partSet = 0;
        std::uint32_t colour = 0;
        std::uint32_t number = 0;
        std::uint32_t unused = 0;
        std::array<std::uint32_t, 12> colours{};
    };
    std::uint32_t classWord = 0;
    std::uint32_t reverse = 0;
    std::uint32_t group = 0;
    std::uint32_t timeOfDay = 0;
    std::uint32_t rubberBand = 0;
    std::uint32_t laps = 0;
    std::uint8_t computerCars = 0;
    std::array<Player, 2> players{};
};

// The menus' car table: 32 rows of six u16 (the car class at byte 8, the
// variant at byte 10).
using MenuCarRows = std::array<std::array<std::uint16_t, 6>, 32>;

// A refused race start: kind 0 with the text.
core::Outcome<RaceStart> failedRaceStart(std::string text);

// The race-mode row of that exact name, or none.
std::optional<RaceModeRow> raceModeRowNamed(std::string_view name);

// The race start of a row found by name on the given course; with
// `useRowCourse` the row's class word, group and course sub, not reversed;
// with `useRowLaps` the row's most laps.
core::Outcome<RaceStart> raceStartForModeName(std::string_view name, CourseChoice course, bool useRowCourse,
                                              bool useRowLaps);

// The Grand Prix of the choice's class and round.
core::Outcome<RaceStart> grandPrixChoice(const MenuRaceChoice& choice);
// The race of any other mode but the two-player race, by its row.
core::Outcome<RaceStart> modeNameOfChoice(std::uint32_t mode, const MenuRaceChoice& choice);

// Player 0's car from the record's car (its class and variant from the car
// table), gearbox, body, parts and own colours.
core::Outcome<core::Done> checkRecordCar(RaceStart& start, const career::CareerRecord& record, const MenuCarRows& cars);

// The race of any mode but the two-player race.
core::Outcome<RaceStart> raceStartFromMenus(const MenuRaceChoice& choice, const career::CareerRecord& record,
                                            const MenuCarRows& cars);
// The VS menu's race as its pool in the work image holds it, the cars'
// classes and variants from the menus' car table; a player's car row past
// the table is refused with the VS menu's reason.
core::Outcome<VsRaceWords> vsPoolRace(ui::menu::MenuWork& work, const MenuCarRows& cars);
// The two-player race of the VS menu.
core::Outcome<RaceStart> twoPlayerRaceStart(const VsRaceWords& words, const career::CareerRecord& record,
                                            std::int32_t music);

// One line on the choice: "Time Attack, course group 2 day, 3 laps, car 4,
// no music track".
std::string describeRace(const MenuRaceChoice& choice);

} // namespace varnel::host
