#pragma once
// Readers of a course's view data out of the executable and the archive:
// the camera's constants, the draw data, the billboards' colour weight and
// the course's light file.

#include "assets/course/course_file.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "core/outcome.hpp"
#include "sim/state/view_records.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::load {

// The game address of camera constant `index` (0 to 153).
std::uint32_t cameraConstantAddress(std::size_t index);

// The camera's constants in index order through one cursor; a miss fails
// with the cursor's text naming the first address that missed.
core::Outcome<sim::CameraConstants> readCameraConstants(const assets::ExecutableImage& image);

// The draw data from the course's visibility lists and the executable; the
// light, the weight and scalar 2 are left for the view data's builder.
core::Outcome<sim::DrawData> loadDrawData(std::int16_t visibilityWord, std::span<const assets::VisibilityList> lists,
                                          const assets::ExecutableImage& image);

core::Outcome<sim::BillboardWeight> readBillboardWeight(const assets::ExecutableImage& image, std::uint32_t courseKey);

// The light file's archive entry for a course key.
core::Outcome<unsigned> lightFileTable(const assets::ReleaseRow& row, const assets::ExecutableImage& image,
                                       std::uint32_t courseKey);

core::Outcome<sim::LightData> readLightFile(std::span<const std::uint8_t> bytes, const assets::ExecutableImage& image,
                                            const assets::ReleaseRow& row);

// The course's fog row, read out of the compiled switch on the course key,
// and its keyframes.
core::Outcome<sim::FogData> loadFogData(const assets::ExecutableImage& image, const assets::ReleaseRow& row,
                                        std::uint32_t courseKey);

// The reflection rows of every group, read once as one run.
core::Outcome<sim::ReflectionModes> readReflectionModes(const assets::ExecutableImage& image,
                                                        const assets::ReleaseRow& row);

// Refuses a course whose group's table asks for mode 3 when its reflection
// file has no mode 3 picture.
core::Outcome<core::Done> checkModeThreeRows(const sim::ReflectionModes& modes, std::uint32_t group, bool hasModeThree);

} // namespace varnel::load
