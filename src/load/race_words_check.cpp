/*
 * Refuses a race whose start words fall outside the ranges that the loaders index and count with.
 * The checks run in a fixed order and the first failure returns, which matters because the car
 * count is measured against seats already known to be in range. raceWordsFromMenus runs the same
 * checks and gives the start back unchanged.
 */
#include "load/race_words_check.hpp"

#include <string>

namespace varnel::load {

using core::Done;
using core::Outcome;

namespace {

// Words are shown as the game's signed words.
std::int32_t s(std::uint32_t word) { return static_cast<std::int32_t>(word); }
// A word of 0xFFFFFFFF is shown as -1, not as 4294967295.
std::string text(std::uint32_t word) { return std::to_string(s(word)); }

constexpr std::int32_t kGroups = 7;
constexpr std::int32_t kPool = 14;
constexpr std::int32_t kMenuClasses = 6;
constexpr std::int32_t kMenuRounds = 4;
constexpr std::int32_t kDuelOpponents = 5;

} // namespace

Outcome<Done> checkRaceWords(const host::RaceStart& words) {
    const host::RaceSelection& w = words.selection;
    // The unsigned comparison covers both ends at once: groups 0 to 6 pass, and a negative word
    // such as -1 becomes a huge number and fails.
    if (w.group > std::uint32_t{kGroups - 1})
        return Outcome<Done>::failure("the course group " + text(w.group) + " is not one of the disc's " +
                                      std::to_string(kGroups));
    // Only mode 1 has its class word checked; in other modes it passes with any value.
    if (w.mode == 1 && (s(w.classWord) < 0 || s(w.classWord) > kDuelOpponents - 1))
        return Outcome<Done>::failure("the duel's opponent word " + text(w.classWord) +
                                      " is none of the five the duel screen writes, 0 to " +
                                      std::to_string(kDuelOpponents - 1) + " (0x27FEC8, docs/research/q6-modes.md 2)");
    // Zero players pass. From here on the player count is 0 to 2, so its signed reading below
    // cannot be negative.
    if (w.playerCount > 2u) return Outcome<Done>::failure("a race of " + text(w.playerCount) + " players");
    // Sums in 64 bits: the words are the game's 32-bit words and may be anything.
    const std::int64_t seats = std::int64_t{s(w.playerCount)} + s(w.computerCars);
    // Two players and 12 computer cars make 14 and pass; a thirteenth computer car fails. With 2
    // players and 0x7FFFFFFF computer cars a 32-bit sum would overflow, while the 64-bit one is
    // simply too large.
    if (s(w.computerCars) < 0 || seats > kPool)
        return Outcome<Done>::failure("a race of " + text(w.playerCount) + " players and " + text(w.computerCars) +
                                      " computer cars does not fit the pool of " + std::to_string(kPool));
    // The car count may be lower than the seats, even zero, but never higher, so it is at most 14
    // as well.
    if (s(w.carCount) < 0 || s(w.carCount) > seats)
        return Outcome<Done>::failure("a race of " + text(w.carCount) + " cars, with " + text(w.playerCount) +
                                      " players and " + text(w.computerCars) + " computer cars");
    // Class 0 to 5 and round 0 to 3 keep readClassWord inside the rank table.
    if (w.menuClass > std::uint32_t{kMenuClasses - 1} || w.menuRound > std::uint32_t{kMenuRounds - 1})
        return Outcome<Done>::failure("the menu's class " + text(w.menuClass) + " and round " + text(w.menuRound) +
                                      " name no entry of the rank table (" + std::to_string(kMenuClasses) +
                                      " classes of " + std::to_string(kMenuRounds) + " rounds)");
    return Done{};
}

Outcome<host::RaceStart> raceWordsFromMenus(const host::RaceStart& start) {
    if (auto checked = checkRaceWords(start); !checked.ok) return Outcome<host::RaceStart>::passOn(checked);
    return start;
}

} // namespace varnel::load
