#pragma once
// The cars' sound records: for each of the sound driver's 20 car records,
// whether a car takes it and the two bytes its sounds are chosen by.

#include "core/outcome.hpp"
#include "load/line_up.hpp"
#include "replay/race_start.hpp"
#include "sim/sound/sound_tables.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::load {

struct CarsSoundRecords {
    // {used, first, second}: records 0 and 1 the players', 2 + i computer car i's.
    std::array<sim::CarSoundSlot, sim::kSoundCars> records{};
    std::uint8_t group = 0;
};

struct PlayerSoundPair {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
};

core::Outcome<CarsSoundRecords> buildCarsSoundRecords(const host::RaceStart& words, const LineUp& lineUp);
// Throws SimFault on more than 2 players, more than 18 models or a
// negative model.
std::array<sim::CarSoundSlot, sim::kSoundCars> fillCarSoundRecords(std::span<const PlayerSoundPair> players,
                                                                   std::span<const std::int32_t> models);

} // namespace varnel::load
