#pragma once
// One FNV-1a 64 hash of a built scene and its crop report, field by field
// over every member (padding never enters), for comparing builds.

#include "render/scene/scene.hpp"
#include "render/scene/texture_crop.hpp"

#include <cstdint>

namespace varnel::test {

std::uint64_t sceneHash(const render::Scene& scene, const render::TextureCropReport& crop);

} // namespace varnel::test
