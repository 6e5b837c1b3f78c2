/*
 * Gives each car of the line-up its body measures and model number, stored under the car's own
 * index in the simulation data. loadCarBodies finds the model's entry, and readCarBodyFile follows
 * the offset in that file to the measures. The work stops at the first failure, and the cars
 * before it are already stored by then.
 */
#include "load/car_bodies.hpp"

#include "core/bytes.hpp"
#include "core/text.hpp"

#include <optional>
#include <string>
#include <vector>

namespace varnel::load {

using core::Done;
using core::formatText;
using core::Outcome;

Outcome<host::CarBody> readCarBodyFile(std::span<const std::uint8_t> bytes) {
    using Result = Outcome<host::CarBody>;
    // The offset of the measures fills bytes 4 to 7, so 8 bytes are the least that can be read.
    if (bytes.size() <= 7)
        return Result::failure(formatText("a car body file of %zu bytes has no header", bytes.size()));
    const std::uint32_t at = core::loadLe32(bytes.data() + 4);
    // In 64 bits: an offset near 2^32 must not wrap past the check.
    if (std::uint64_t{at} + kCarMeasureBytes > bytes.size()) {
        return Result::failure(
            formatText("the car's measures at offset %u do not lie inside the file of %zu bytes", at, bytes.size()));
    }
    host::CarBody body;
    const std::uint8_t* measures = bytes.data() + at;
    for (std::size_t i = 0; i < 6; ++i) body.words[i] = core::loadLe32(measures + 4 * i);
    // Measure words 6 and 7 are left out and the rest close up: word 8 goes to words[6] and word
    // 27, at byte 108, to words[25].
    for (std::size_t i = 8; i < 28; ++i) body.words[i - 2] = core::loadLe32(measures + 4 * i);
    return body;
}

Outcome<Done> loadCarBodies(const CarBodyEntries& bodyEntries, const LineUp& lineUp, std::int32_t carCount,
                            const EntryReader& reader, sim::SimData& simData) {
    // One slot per model, empty until its file is read. Cars that share a model copy the same
    // slot, and the slots last for this call only.
    std::vector<std::optional<host::CarBody>> slots(bodyEntries.models);
    // A negative count is treated as no cars, which succeeds without reading anything.
    const std::int32_t cars = carCount < 0 ? 0 : carCount;
    for (std::int32_t i = 0; i < cars; ++i) {
        if (i >= static_cast<std::int32_t>(lineUp.size())) {
            return Outcome<Done>::failure(formatText("car %d is beyond the line-up's %zu places", i, lineUp.size()));
        }
        const std::int32_t m = lineUp[static_cast<std::size_t>(i)].model;
        // Has to come before the slot is looked up, as m is its index.
        if (m < 0 || static_cast<std::uint32_t>(m) >= bodyEntries.models) {
            return Outcome<Done>::failure(
                formatText("car %d has the model %d, the disc has %u", i, m, bodyEntries.models));
        }
        std::optional<host::CarBody>& slot = slots[static_cast<std::size_t>(m)];
        if (!slot) {
            // With first 100 and stride 3, model 4 is entry 112.
            const std::uint64_t entry =
                std::uint64_t{bodyEntries.first} + std::uint64_t{bodyEntries.stride} * std::uint64_t(m);
            auto bytes =
                readNamedEntry(reader, static_cast<unsigned int>(entry), "the body of model " + std::to_string(m));
            if (!bytes.ok) return Outcome<Done>::failure(std::move(bytes.error));
            auto body = readCarBodyFile(bytes.value);
            // The parser knows only bytes, so the model number is added to its message here.
            if (!body.ok) return prefixFailure("model " + std::to_string(m), body.error);
            slot = body.value;
        }
        simData.carBodies[static_cast<std::size_t>(i)] = *slot;
        simData.carModels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(m);
    }
    return Done{};
}

} // namespace varnel::load
