/*
 * Packs the eleven words of a race description from a choice and a table of car counts; words that
 * are not set stay zero. demoRaceSpec gives a description for whatever it gets, while
 * previewRaceSpec can answer none, so its result must be tested.
 */
#include "host/race/demo_races.hpp"

namespace varnel::host {

DemoRaceSpec demoRaceSpec(const sim::DemoPick& choice, std::int32_t counter,
                          const std::array<std::int32_t, 8>& carCounts) {
    DemoRaceSpec spec{};
    spec[0] = static_cast<std::uint32_t>(choice.entry);
    spec[1] = static_cast<std::uint32_t>(choice.variant);
    spec[2] = static_cast<std::uint32_t>(choice.value);
    // An entry outside 0 to 7 reads no table slot and counts as 0 cars, which then takes the waits
    // of the else branches below.
    const std::int32_t cars =
        choice.entry >= 0 && choice.entry < 8 ? carCounts[static_cast<std::size_t>(choice.entry)] : 0;
    spec[3] = static_cast<std::uint32_t>(cars);
    // Only the counter's lowest bit matters: 6 gives 186, 7 gives 187.
    spec[4] = 186u + (static_cast<std::uint32_t>(counter) & 1u);
    const bool twelve = cars == 12;
    spec[5] = twelve ? 149 : 144;
    spec[6] = twelve ? 86 : 76;
    spec[8] = twelve ? 88 : 78;
    return spec;
}

std::optional<DemoRaceSpec> previewRaceSpec(std::int32_t group, std::int32_t courseSub,
                                            const std::array<std::int32_t, 8>& carCounts) {
    if (group < 0 || group > 7) return std::nullopt;
    const std::int32_t cars = carCounts[static_cast<std::size_t>(group)];
    if (cars <= 0) return std::nullopt;
    DemoRaceSpec spec{};
    spec[0] = static_cast<std::uint32_t>(group);
    spec[1] = static_cast<std::uint32_t>(courseSub);
    spec[3] = static_cast<std::uint32_t>(cars);
    spec[4] = 186;
    spec[10] = 1;
    return spec;
}

} // namespace varnel::host
