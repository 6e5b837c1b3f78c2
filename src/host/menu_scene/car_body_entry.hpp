#pragma once
// The part of a car's box the menus' scene keeps: the four corner places,
// the centre and the rear corners' value, read from the car model's body
// file in the archive.

#include "core/outcome.hpp"
#include "host/measure/car_body_measures.hpp"

#include <array>
#include <cstdint>

namespace varnel::assets {
class GameFiles;
}

namespace varnel::host::live {

struct CarBodyEntry {
    std::uint8_t model = 0;                        // the model number's low byte
    std::array<std::array<float, 4>, 4> corners{}; // the ordered corner points x 16, w 1.0
    std::array<float, 4> centre{};                 // the box's centre
    float rearValue = 0.0f;                        // measure word 23: added to a height before seating the car
};

// The entry of a box measured with tag 0.
CarBodyEntry carBodyEntryOf(std::uint32_t model, const CarBoxMeasures& box);

core::Outcome<CarBodyEntry> readCarBodyMeasures(const assets::GameFiles& game, std::uint32_t model);

} // namespace varnel::host::live
