#pragma once
// A course's camera path (the flyover's intro shots, the demo camera's three
// lists) chosen for a race and turned into the shots the cameras read.

#include "assets/course/camera_paths.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "core/outcome.hpp"
#include "load/entry_reads.hpp"
#include "replay/race_start.hpp"
#include "sim/state/view_records.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace varnel::load {

// The shots' records are the view data's own (sim/view_records.hpp).
using sim::CameraShot;
using sim::DemoShot;
using sim::DemoShotLists;
using sim::IntroShot;
using sim::ShotExtra;
using sim::ShotGroup;

// The shot as the cameras read it. A point's kinds become its group's a and
// b, its eight floats (the three-vector, the four-vector, the scalar) the
// group's words; (value0, word, value1) the three words; the extra block's
// flag words their bits, its three-vector the values and its four-vector's
// 16 bytes the tail.
CameraShot convertShot(const assets::CameraShot& shot);
// The shot's last float, kept apart in a demo shot.
float shotValueOf(const assets::CameraShot& shot);

// The race's camera path file: the selector's entry for the race's group,
// course sub and direction, read and parsed.
core::Outcome<assets::CameraPathFile> loadCameraPath(const assets::ReleaseRow& row,
                                                     const assets::ExecutableImage& image, const host::RaceStart& words,
                                                     const EntryReader& reader);
// Section 0's shots; a path without them fails.
core::Outcome<std::vector<IntroShot>> readIntroShots(const assets::CameraPathFile& path);
// Sections 1 to 3; an empty section fails, naming it.
core::Outcome<DemoShotLists> readDemoShots(const assets::CameraPathFile& path);

} // namespace varnel::load
