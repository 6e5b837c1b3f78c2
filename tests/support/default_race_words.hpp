#pragma once
// The race start words of the synthetic disc's races: the default race
// (course group 2, difficulty 1, 14 cars of which one player's and 13 the
// computer's) and the free run (mode 3 on the same course, the player's car
// alone).

#include "replay/race_start.hpp"

namespace varnel::test {

inline host::RaceStart defaultRaceWords() {
    host::RaceStart words;
    words.selection.difficulty = 1;
    words.selection.group = 2;
    words.selection.carCount = 14;
    words.selection.playerCount = 1;
    words.selection.computerCars = 13;
    return words;
}

inline host::RaceStart freeRunWords() {
    host::RaceStart words;
    words.selection.mode = 3;
    words.selection.difficulty = 1;
    words.selection.group = 2;
    words.selection.carCount = 1;
    words.selection.playerCount = 1;
    return words;
}

} // namespace varnel::test
