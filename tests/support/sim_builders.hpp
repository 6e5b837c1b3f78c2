#pragma once
// The in-memory race data of the simulation's tests: a ring course, the
// constants by name, the arctangent table and the 14 bodies; and the default
// race's configuration (14 cars, 13 computer cars).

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

} // namespace varnel::testsupport
