#pragma once
// The small routines through which the results (and the pause, when a race
// is left) write the race's outcome into the career record and run the
// game's save: the race's best lap, the race history note, the career
// entries, the ranking countdown, the card save's steps and the sound-bank
// call. Each records the game routine it stands for before doing its work.

#include "ui/menu/kit/kit.hpp"

#include <cstdint>

namespace varnel::ui::menu::screens {

// The lap a race without one counts as: 9:59.999.
inline constexpr std::int32_t kNoLapTime = 599999;

// The smallest lap time of the race's facts over its first laps done
// (facts word 6 - 1, at most 64); kNoLapTime before the first lap is done.
std::int32_t raceBestLap(const MenuWork& work);
// The same, recorded as the game's routine at the site.
std::int32_t bestLapTime(kit::Kit& kit, std::uint32_t site);
// The race history note of a result kind (0 grand-prix round, 1 duel, 2
// time attack, 3 free run, 4 99 trial, 5 eat-it race) for the race mode of
// work word 106, or for the mode given.
void noteRaceResult(kit::Kit& kit, std::uint32_t site, std::int32_t kind, std::int32_t a1, std::int32_t a2,
                    std::int32_t a3);
void noteRaceResultForMode(kit::Kit& kit, std::uint32_t site, std::uint32_t mode, std::int32_t kind, std::int32_t a1,
                           std::int32_t a2, std::int32_t a3);
// A career entry of the kind with its three values.
void storeRecordEntry(kit::Kit& kit, std::uint32_t site, std::int32_t kind, std::int32_t a, std::int32_t b,
                      std::int32_t c);
// The ranking countdown moved by the points, and the entry it gives.
void noteRanking(kit::Kit& kit, std::uint32_t site, std::int32_t points);
// The game's save sequence: its start, then one step a frame until the
// step answers 1 (at least three frames; work word 133 is its state).
void startCardSave(kit::Kit& kit, std::uint32_t site);
std::int32_t cardWriteStep(kit::Kit& kit);
// The sound bank the results load: the host's answer.
std::int32_t soundBankCall(kit::Kit& kit, std::uint32_t site);

} // namespace varnel::ui::menu::screens
