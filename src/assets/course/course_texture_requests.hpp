#pragma once
// The textures a course draws with: its blocks' passes and sky records, the
// props' parts, and the redraw texture, in that order.

#include "assets/course/course_file.hpp"
#include "assets/model/model_texture_requests.hpp"
#include "assets/model/part_sets.hpp"

#include <span>
#include <vector>

namespace varnel::assets {

core::Outcome<TextureRequests> skyTextureRequests(const CourseFile& course);
core::Outcome<std::vector<TextureRequest>>
courseTextureRequests(const CourseFile& course, std::span<const ModelPart> propsParts, const TextureKey& redrawKey);

} // namespace varnel::assets
