/*
 * Turns a race's choices into the sound driver's table of car records. buildCarsSoundRecords
 * checks the counts, narrows each player's class and variant to a pair of bytes, collects the
 * computer cars' models from the line-up and hands both lists to fillCarSoundRecords, which
 * derives the computer cars' bytes. The builder reports bad input as a failed Outcome while the
 * filler throws, so the builder's checks come first and cover each case the filler would throw on.
 */
#include "load/cars_sound.hpp"

#include "core/text.hpp"
#include "sim/state/sim_fault.hpp"

namespace varnel::load {

using core::formatText;
using core::Outcome;

std::array<sim::CarSoundSlot, sim::kSoundCars> fillCarSoundRecords(std::span<const PlayerSoundPair> players,
                                                                   std::span<const std::int32_t> models) {
    std::array<sim::CarSoundSlot, sim::kSoundCars> records{};
    if (players.size() > 2 || models.size() > sim::kSoundCars - 2)
        throw sim::SimFault("car sound: more cars than the sound has records");
    for (std::size_t p = 0; p < players.size(); ++p) records[p] = {1, players[p].first, players[p].second};
    // The last player's second byte is lent to the odd models below 12; without players it is 1.
    const std::uint8_t v = players.empty() ? 1 : players.back().second;
    for (std::size_t i = 0; i < models.size(); ++i) {
        const std::int32_t m = models[i];
        if (m < 0) throw sim::SimFault("car sound: a computer car has a negative model number");
        // Models below 12 share a first byte in pairs, and the numbering then goes on without a
        // gap: 10 and 11 give 5, 12 gives 6, 13 gives 7.
        const auto first = static_cast<std::uint8_t>(m < 12 ? m / 2 : m - 6);
        const std::uint8_t second = (m < 12 && m % 2 == 1) ? v : 0;
        records[2 + i] = {1, first, second};
    }
    return records;
}

Outcome<CarsSoundRecords> buildCarsSoundRecords(const host::RaceStart& words, const LineUp& lineUp) {
    using Result = Outcome<CarsSoundRecords>;
    const auto players = static_cast<std::int32_t>(words.selection.playerCount);
    const auto computers = static_cast<std::int32_t>(words.selection.computerCars);
    // The sums are made in 64 bits so that a huge count cannot overflow. The limit of 14 cars also
    // keeps the index players + i, used on the line-up below, at 13 or less.
    if (players < 0 || players > 2 || computers < 0 || std::int64_t{computers} + 2 > sim::kSoundCars ||
        std::int64_t{players} + computers > 14) {
        return Result::failure(
            formatText("the cars' sound records: %d players and %d computer cars do not fit the %d records", players,
                       computers, sim::kSoundCars));
    }
    std::array<PlayerSoundPair, 2> pairs{};
    for (std::int32_t p = 0; p < players; ++p) {
        const host::PlayerCarChoice& player = words.players[static_cast<std::size_t>(p)];
        pairs[static_cast<std::size_t>(p)] = {static_cast<std::uint8_t>(player.carClass),
                                              static_cast<std::uint8_t>(player.variant)};
    }
    std::array<std::int32_t, 14> models{};
    for (std::int32_t i = 0; i < computers; ++i) {
        const std::int32_t m = lineUp[static_cast<std::size_t>(players + i)].model;
        if (m < 0)
            return Result::failure(
                formatText("the cars' sound records: computer car %d has the model number %d", i, m));
        models[static_cast<std::size_t>(i)] = m;
    }
    CarsSoundRecords records;
    // The spans are cut to the real counts because the filler marks a record as used for each
    // element it gets.
    records.records = fillCarSoundRecords(std::span(pairs).first(static_cast<std::size_t>(players)),
                                          std::span(models).first(static_cast<std::size_t>(computers)));
    records.group = static_cast<std::uint8_t>(words.selection.group);
    return records;
}

} // namespace varnel::load
