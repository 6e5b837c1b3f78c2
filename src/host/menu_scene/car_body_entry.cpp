/*
 * Reads one car model's body file from the archive, measures it and keeps the parts of the box the
 * menus' scene needs. readCarBodyMeasures finds the entry, unpacks and parses it, then passes the
 * measured box to carBodyEntryOf. A failed read or parse returns at once, wrapped with the model
 * number.
 */
#include "host/menu_scene/car_body_entry.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/game_files.hpp"
#include "load/car_bodies.hpp"

#include <string>

namespace varnel::host::live {

CarBodyEntry carBodyEntryOf(std::uint32_t model, const CarBoxMeasures& box) {
    CarBodyEntry entry;
    entry.model = static_cast<std::uint8_t>(model & 0xFFu);
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t k = 0; k < 4; ++k) entry.corners[i][k] = box.corners[i][k];
    }
    entry.centre = box.centre;
    // Corners 2 and 3 carry the same word in slot 17, so either would give this value.
    entry.rearValue = box.corners[2][17];
    return entry;
}

core::Outcome<CarBodyEntry> readCarBodyMeasures(const assets::GameFiles& game, std::uint32_t model) {
    using Result = core::Outcome<CarBodyEntry>;
    // The model is widened before the multiply, so the product does not wrap at 32 bits.
    const std::uint64_t entry =
        std::uint64_t{model} * game.release->carModelEntryStride + game.release->carModelFirstEntry;
    auto bytes = game.archive->readUnpacked(entry);
    if (!bytes.ok) return Result::wrap("the body file of car model " + std::to_string(model), bytes);
    auto body = load::readCarBodyFile(bytes.value);
    if (!body.ok) return Result::wrap("the measures of car model " + std::to_string(model), body);
    return carBodyEntryOf(model, measureModelBox(body.value, kBoxConstants, 0));
}

} // namespace varnel::host::live
