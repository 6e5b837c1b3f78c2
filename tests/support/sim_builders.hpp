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

// Cars' sound: the course as a ring of radius 2 x nodes around the origin,
// node n's word holding reverb steps (n % 4 right, n % 3 left) and a kerb
// (bit 31) on every tenth node, its walls 6 to each side; and the sound
// facts of `cars` cars (up to 16) driving round it, car c starting 3c nodes
// on and going 0.2 + 0.01c nodes a tick, listener 0 riding car 0, at tick t.
void setUpSoundRing(sim::SimData& data);
void placeSoundCars(sim::RaceState& state, const sim::SimData& data, std::uint32_t cars, std::uint32_t tick);

} // namespace varnel::testsupport
