// Least version; its owner fills it in.

#include "render/rtdata/material_signals.hpp"

namespace varnel::render {

std::vector<MaterialSignal> materialSignals(const Scene& scene) {
    return std::vector<MaterialSignal>(scene.pictures.size());
}

} // namespace varnel::render
