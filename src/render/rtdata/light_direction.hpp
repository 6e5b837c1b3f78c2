#pragma once
// The game's sun from a light record: the brightest of its first four
// directional lights whose direction is long enough to mean one.

#include "sim/facts/frame_facts.hpp"

#include <array>
#include <cstdint>

namespace varnel::render {

// Over lights 0 to min(count, 4) - 1: a light whose direction's squared
// length is below 0.25 is passed over; one whose colour sum is strictly
// above `best` becomes the best, its direction normalised (fourth value 0)
// into `direction` and, when asked for, (r, g, b, 0) into `colour`. Earlier
// lights win ties. Callers start `best` at -1.
void brightestLight(std::uint32_t count, const std::array<float, 4>* directions, const std::array<float, 4>* colours,
                    float& best, std::array<float, 4>& direction, std::array<float, 4>* colour);

// The sun of a light record. A record of no lights stands for the default
// light (0.3, -0.8, 0.5) / sqrt(0.98) of colour 0.6. True when a light was
// found; the outputs are then written.
bool lightDirectionOf(const sim::LightFacts& record, std::array<float, 4>& direction, std::array<float, 4>* colour);

} // namespace varnel::render
