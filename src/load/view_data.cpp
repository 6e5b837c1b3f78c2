// The course view data of one race, gathered from the course file, the light
// file, the camera path, the scenery pack and the executable.

#include "assets/course/course_file.hpp"
#include "assets/game/archive.hpp"
#include "load/camera_shots.hpp"
#include "load/disc_game.hpp"
#include "load/view_reads.hpp"
#include "load/view_scenery.hpp"

#include <bit>

namespace varnel::load {

using core::Outcome;

namespace {
constexpr std::uint32_t kViewDemoMode = 8;
// This index and the two below point into the camera constants' values, in the numbering of
// cameraConstantAddress: 8 is read from 0x332688, 68 from 0x333B04 and 152 from 0x333B60. A change
// to that numbering has to be carried over here.
constexpr std::size_t kProjectionScale = 8;
constexpr std::size_t kCameraStart = 68;
constexpr std::size_t kDemoViewConstant = 152;
} // namespace

// Reads everything into locals first and builds the view at the end, so a failure at any stage
// returns an error and no half-filled view. The order follows the data: the course file feeds the
// draw data, the course key selects light, fog and billboard weight, and the light file's node
// count goes to the scenery.
Outcome<sim::ViewData> DiscGame::viewData(const host::RaceStart& words) const {
    using Result = Outcome<sim::ViewData>;
    const assets::ReleaseRow& row = *files->release;
    const assets::Archive& archive = *files->archive;
    const host::RaceSelection& selection = words.selection;
    const auto group = static_cast<int>(selection.group);
    const auto sub = static_cast<int>(selection.courseSub);

    const auto position = assets::courseEntryOf(row, group, sub);
    if (!position.ok) return Result::wrap("the view's course", position);
    const std::uint32_t courseEntry = row.courseFileList()[position.value];
    const auto courseBytes = archive.readUnpacked(courseEntry);
    if (!courseBytes.ok) return Result::wrap("the course file", courseBytes);
    const auto course = assets::readCourseFile(assets::FileView(courseBytes.value, 0, 0), 1);
    if (!course.ok) return Result::wrap("the course geometry", course);
    // The node base is narrowed to a signed 16-bit word, the form in which the draw data keeps it.
    auto draw = loadDrawData(static_cast<std::int16_t>(course.value.nodeBase), course.value.visibilityLists, image);
    if (!draw.ok) return Result::wrap("the draw data", draw);
    const auto constants = readCameraConstants(image);
    if (!constants.ok) return Result::wrap("the camera's constants", constants);

    // One key serves the light file, the fog and the billboard weight, so the three stay matched
    // to the same course.
    const std::uint32_t key = row.courseSlot(selection.group, selection.courseSub);
    const auto lightEntry = lightFileTable(row, image, key);
    if (!lightEntry.ok) return Result::passOn(lightEntry);
    const auto lightBytes = archive.readUnpacked(lightEntry.value);
    if (!lightBytes.ok) return Result::wrap("the light file", lightBytes);
    auto light = readLightFile(lightBytes.value, image, row);
    if (!light.ok) return Result::wrap("the light data", light);
    // Taken before the light data is moved into the draw data; the scenery facts need it further
    // down.
    const std::uint32_t lightNodes = light.value.nodeCount;
    draw.value.light = std::move(light.value);
    // loadDrawData fills scalars 0, 1, 3 and 4 and leaves slot 2 to this line, because its value
    // comes from the camera constants.
    draw.value.scalars[2] = constants.value.values[kProjectionScale];
    auto fog = loadFogData(image, row, key);
    if (!fog.ok) return Result::wrap("the fog data", fog);
    draw.value.fog = std::move(fog.value);
    auto modes = readReflectionModes(image, row);
    if (!modes.ok) return Result::wrap("the reflection modes", modes);
    draw.value.reflectionModes = std::move(modes.value);
    const auto weight = readBillboardWeight(image, key);
    if (!weight.ok) return Result::wrap("the billboards' colour weight", weight);
    draw.value.billboardWeight = weight.value;

    // The same path bytes are read twice, for the flyover's shots here and for the demo camera's
    // shots after the scenery.
    const auto path = loadCameraPath(row, image, words, archiveEntryReader(*files));
    if (!path.ok) return Result::passOn(path);
    auto intro = readIntroShots(path.value);
    if (!intro.ok) return Result::wrap("the flyover's shots", intro);
    // The packs lie one per group in consecutive archive entries, so group 3 reads the first entry
    // plus 3.
    const auto pack = archive.readUnpacked(row.sceneryPackFirstEntry + selection.group);
    if (!pack.ok) return Result::wrap("the scenery pack", pack);
    const SceneryFacts facts{group, sub, static_cast<std::uint8_t>(selection.reverse ? 1 : 0),
                             static_cast<std::uint8_t>(selection.mode == kViewDemoMode ? 1 : 0), lightNodes};
    auto scenery = readViewScenery(row, image, pack.value, facts);
    if (!scenery.ok) return Result::passOn(scenery);
    auto demo = readDemoShots(path.value);
    if (!demo.ok) return Result::wrap("the demo camera's shots", demo);

    sim::ViewData view;
    view.cameraConstants = constants.value;
    view.projectionScale = constants.value.values[kProjectionScale];
    view.cameraConstant = constants.value.values[kCameraStart];
    // Keeps the float's bit pattern instead of converting its value: 1.0f would be stored as
    // 0x3F800000, not as 1.
    view.demoViewConstant = std::bit_cast<std::uint32_t>(constants.value.values[kDemoViewConstant]);
    view.drawData = std::move(draw.value);
    view.introShots = std::move(intro.value);
    view.scenery = std::move(scenery.value);
    view.demoShots = std::move(demo.value);
    return view;
}

} // namespace varnel::load
