#pragma once
// Car body files: the 28 measure words a model's body file points to, 26 of
// them kept; and the cars' bodies step, one read per model.

#include "core/outcome.hpp"
#include "host/measure/car_body_measures.hpp"
#include "load/entry_reads.hpp"
#include "load/line_up.hpp"
#include "sim/state/race_records.hpp"

#include <cstdint>
#include <span>

namespace varnel::load {

inline constexpr std::size_t kCarMeasureBytes = 112;

// The release row's car body entries: model m's file is first + m x stride.
struct CarBodyEntries {
    std::uint32_t first = 0;
    std::uint32_t stride = 0;
    std::uint32_t models = 0;
};

core::Outcome<host::CarBody> readCarBodyFile(std::span<const std::uint8_t> bytes);
core::Outcome<core::Done> loadCarBodies(const CarBodyEntries& bodyEntries, const LineUp& lineUp, std::int32_t carCount,
                                        const EntryReader& reader, sim::SimData& simData);

} // namespace varnel::load
