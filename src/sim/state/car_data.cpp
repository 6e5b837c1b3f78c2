/*
 * Turns references into row indices and returns the stored words by value, so results do not
 * follow later changes to simData.
 */
#include "sim/state/car_data.hpp"

#include "sim/state/sim_fault.hpp"

#include <bit>

namespace varnel::sim {

EngineData engineDataRef(const SimData& simData, std::uint32_t reference) {
    return std::bit_cast<EngineData>(simData.specEngines.at(engineDataIndex(reference)));
}

HandlingRecord handlingRecord(const SimData& simData, std::uint32_t reference) {
    return std::bit_cast<HandlingRecord>(simData.specSpeedBlocks.at(handlingIndex(reference)));
}

std::uint32_t specWord(const SimData& simData, std::uint32_t reference, std::size_t n) {
    return simData.specHeads.at(specRecordIndex(reference)).at(n);
}

float specFloat(const SimData& simData, std::uint32_t reference, std::size_t n) {
    // The word holds the float's bits, so a numeric cast would be wrong: 0x3F800000 reads as 1.0.
    return std::bit_cast<float>(specWord(simData, reference, n));
}

} // namespace varnel::sim
