#pragma once
// The game's sun as a light record gives it: the brightest of its first
// lights whose direction is long enough to trust. Race loading, the lighting
// bake and frame building share this one rule.

#include "sim/facts/frame_facts.hpp"

#include <array>

namespace varnel::render {

// True when the record yields a directional light: `direction` gets it at
// unit length (fourth value 0) and `colour`, when given, its colour (red,
// green, blue, 0). A record of count 0 stands for the default light (0.3,
// -0.8, 0.5) of colour 0.6. Otherwise the outputs are not to be used.
// (Least version here, below frame building, so that the load's bake can use
// it too; frame building fills in the rest of its light rules.)
bool lightDirectionOf(const sim::LightFacts& light, std::array<float, 4>& direction,
                      std::array<float, 4>* colour = nullptr);

} // namespace varnel::render
