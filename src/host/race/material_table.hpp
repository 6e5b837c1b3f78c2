#pragma once
// The race's material table: the class word of every texture of the race's
// scene, for the ray-traced lighting and the materials debug view.

#include "assets/course/course_view.hpp"
#include "core/outcome.hpp"
#include "render/scene/material_keys.hpp"
#include "render/scene/scene.hpp"
#include "replay/race_start.hpp"

#include <string>

namespace varnel::host {

// Opens the disc for the course's number (its position in the release's
// list of course files), then classifies the scene's textures. Failures: the
// disc's open as it is; "the material table's course: " and the cause.
core::Outcome<render::MaterialTable> materialTable(const std::string& disc, const RaceStart& start,
                                                   const render::Scene& scene, const assets::CourseView& course);

} // namespace varnel::host
