/*
 * Helpers for the race's data and view records: bounds-checked reads of SimData, a view record
 * filled from the view data, and zeroing of records in bulk.
 */
#include "sim/race_records.hpp"

#include <bit>
#include <cstring>

namespace varnel::sim {

// Reinterprets the word's bits, so 0x3F800000 reads as 1.0; an index of 692 or more throws from
// at().
float SimData::constantF32(std::size_t word) const { return std::bit_cast<float>(constants.at(word)); }

CarSpec SimData::spec(std::size_t k) const {
    return CarSpec{specHeads.at(k), specSpeedBlocks.at(k), specEngines.at(k)};
}

ViewData copyViewData(const ViewData& viewData) { return viewData; }

RaceView makeViewRecord(const ViewData& viewData, std::array<std::uint8_t, 3> options) {
    RaceView view;
    view.options = options;
    view.firstCameraConstant = viewData.cameraConstant;
    view.secondCameraConstant = viewData.cameraConstant;
    view.demoViewConstant = viewData.demoViewConstant;
    return view;
}

// Zeroes bytes, whatever defaults the record's members declare.
void prepareReplaySnapshot(CarRecord* first, std::size_t count) {
    std::memset(static_cast<void*>(first), 0, sizeof(CarRecord) * count);
}

void clearCarRecords(WheelRecord* first, std::size_t count) {
    std::memset(static_cast<void*>(first), 0, sizeof(WheelRecord) * count);
}

} // namespace varnel::sim
