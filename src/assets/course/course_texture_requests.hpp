#pragma once
// The textures a course draws with: its blocks' and sky records' requests,
// then the props' and the redraw texture's.

#include "assets/course/course_file.hpp"
#include "assets/model/model_texture_requests.hpp"

#include <span>
#include <vector>

namespace varnel::assets {

core::Outcome<TextureRequests> skyTextureRequests(const CourseFile& course);
core::Outcome<std::vector<TextureRequest>>
courseTextureRequests(const CourseFile& course, std::span<const ModelPart> propsParts, const TextureKey& redrawKey);

} // namespace varnel::assets
