#pragma once
// The cinematic's two cars: the requests their models are read with, the
// load of their light, and their entries in the view's facts each drawn
// tick, placed and posed from the frame's two figures.

#include "assets/course/course_pack.hpp"
#include "assets/model/car_models.hpp"
#include "core/outcome.hpp"
#include "sim/facts/frame_facts.hpp"
#include "ui/cinematic/cars_light.hpp"
#include "ui/cinematic_run/cinematic_run.hpp"

#include <array>
#include <memory>

namespace varnel::assets {
class GameFiles;
struct ExecutableImage;
} // namespace varnel::assets

namespace varnel::host {

// Request 0 (model 8, number 8) first, then request 1 (model 4, number 15);
// both wear their own colours, so no course pack is needed.
std::array<assets::LineUpEntry, 2> cinematicCarRequests();

// readCarsLight with its text unchanged; the track is consumed either way.
core::Outcome<std::unique_ptr<CarsLight>>
loadCarsLight(assets::GameFiles& game, const assets::ExecutableImage& executable, assets::CourseTrack&& track);

// The wheel point of bone `wheel` in the body frame of bone `body`: the
// offset turned by the transpose of the body's rotation.
sim::Vec4 wheelPoint(const sim::Mat4& body, const sim::Mat4& wheel);

// Sets the view's car count to 2 and its first two entries from the
// frame's figures; a figure that is not posed keeps the defaults but for
// its model.
void fillCinematicCarFacts(const CarsLight& light, const ui::CinematicFrame& frame, sim::ViewFacts& facts);

} // namespace varnel::host
