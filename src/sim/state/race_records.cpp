#include "sim/state/race_records.hpp"

#include <bit>
#include <cstring>

namespace varnel::sim {

float SimData::constantF32(std::size_t word) const { return std::bit_cast<float>(constants.at(word)); }

CarSpec SimData::spec(std::size_t k) const {
    return CarSpec{specHeads.at(k), specSpeedBlocks.at(k), specEngines.at(k)};
}

ViewData copyViewData(const ViewData& viewData) { return viewData; }

RaceView::RaceView(float carryHeight, std::uint32_t demoViewConstant, std::array<std::uint8_t, 3> options)
    : cameraCycle(options[0]), extraChaseCamera(options[1]), rearMirror(options[2]) {
    first.carry.height = carryHeight;
    second.carry.height = carryHeight;
    demoCameraState.viewConstant = demoViewConstant;
}

RaceView makeViewRecord(const ViewData& viewData, std::array<std::uint8_t, 3> options) {
    return RaceView(viewData.cameraConstant, viewData.demoViewConstant, options);
}

void prepareReplaySnapshot(CarRecord* first, std::size_t count) {
    std::memset(static_cast<void*>(first), 0, sizeof(CarRecord) * count);
}

void clearCarRecords(WheelRecord* first, std::size_t count) {
    std::memset(static_cast<void*>(first), 0, sizeof(WheelRecord) * count);
}

} // namespace varnel::sim
