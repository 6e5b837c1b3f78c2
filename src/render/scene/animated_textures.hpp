#pragma once
// Animated textures: the last stage of the scene build.

#include "assets/course/props_file.hpp"
#include "assets/gs/texture_requests.hpp"
#include "core/outcome.hpp"
#include "render/scene/texture_crop.hpp"

#include <vector>

namespace varnel::render {

// Splits the course's draws at the props' patches, appends the variants'
// textures and the chains' draw states, and counts the variants into the report.
core::Outcome<core::Done> sceneAnimations(Scene& scene, const assets::DecodedTextures& courseTextures,
                                          const assets::PropsFile& props, const std::vector<bool>& translucent,
                                          TextureCropReport& report, bool textureFiltering);

} // namespace varnel::render
