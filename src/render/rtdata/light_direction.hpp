#pragma once
// The game's sun as a light record gives it: the brightest of its first
// lights whose direction is long enough to trust. Race loading, the lighting
// bake and frame building share this one rule.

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

// True when the record yields a directional light: `direction` gets it at
// unit length (fourth value 0) and `colour`, when given, its colour (red,
// green, blue, 0). A record of count 0 stands for the default light (0.3,
// -0.8, 0.5) / sqrt(0.98) of colour 0.6. The record's entries are its three
// lights, then a fourth of zeros. Otherwise the outputs are not to be used.
bool lightDirectionOf(const sim::LightFacts& light, std::array<float, 4>& direction,
                      std::array<float, 4>* colour = nullptr);

} // namespace varnel::render
