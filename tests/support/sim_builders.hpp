#pragma once
// The in-memory race data of the simulation's tests: a ring course, the
// constants by name, the arctangent table and the 14 bodies; and the default
// race's configuration (14 cars, 13 computer cars).

#include "sim/car_data.hpp"
#include "sim/race_records.hpp"

#include <cstdint>
#include <memory>

namespace varnel::testsupport {

struct SimDataShape {
    std::int32_t nodes = 64;
    float timeStep = 1.0f / 60.0f;
};

std::unique_ptr<sim::SimData> makeSimData(const SimDataShape& shape = {});
sim::ViewData makeViewData();
sim::RaceConfig defaultTestRaceConfig();

// Engines: a known torque curve (100 + 40 i - i^2 at 500 (i + 1) rpm: it
// rises and flattens, so a lower gear can pull harder), six gears
// of ratios 3.0 down by 0.4, final drive 4.0, idle 1,000 and limit 8,000
// rpm, upshifts at 6,000 rpm and a downshift mark of 2,000 rpm.
sim::EngineData testEngineData();
// Stores `data` as engine data record `index` (0 to 16, reference 0x201 + index).
void setEngineData(sim::SimData& simData, std::size_t index, const sim::EngineData& data);

} // namespace varnel::testsupport
