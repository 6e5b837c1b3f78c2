#pragma once
// The measured material signal of every texture of the scene.
//
// Least version; its owner fills it in: no texture is measured yet, so every
// texture comes back with kind 0 (no signal).

#include "render/scene/material_keys.hpp"
#include "render/scene/scene.hpp"

#include <vector>

namespace varnel::render {

// One signal per texture of the scene, in table order.
std::vector<MaterialSignal> materialSignals(const Scene& scene);

} // namespace varnel::render
