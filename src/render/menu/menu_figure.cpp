/*
 * Finds the figure command of a frame and turns its set, pose and camera frame into posed screen
 * triangles. poseFor answers from the cached pose when the key is unchanged; otherwise it cuts the
 * pose's items out of the set's tracks and runs the animation over a skeleton that makeSkeleton
 * builds on first need.
 */
#include "render/menu/menu_figure.hpp"

#include <algorithm>

namespace varnel::host {

void MenuFigure::makeSkeleton() {
    ui::CharacterSkeleton& s = skeleton_.skeleton;
    s.parents.clear();
    for (const std::uint16_t parent : shortList) s.parents.push_back(static_cast<std::int16_t>(parent));
    s.translationFlags = byteList;
    s.restOffsets.clear();
    for (const assets::RestOffset& r : firstItems) s.restOffsets.push_back(r.values);
    s.pivots.clear();
    for (const assets::RestOffset& r : secondItems) s.pivots.push_back(r.values);
    skeleton_.positionScale = packFloat;
    skeleton_.defaultBone = static_cast<std::int16_t>(fixedWords[0]);
    skeleton_.skinGroups.clear();
    for (const FigurePart& part : parts) {
        ui::FigureSkinGroup& group = skeleton_.skinGroups.emplace_back();
        group.positions = part.positions;
        group.weights = part.weights;
        group.bones = part.skinGroups;
        group.triangles = part.triangles;
    }
    // The skeleton is built once, so changes to the lists after the first pose do not reach it.
    skeletonMade_ = true;
}

const PosedFigure* MenuFigure::poseFor(const ui::menu::kit::CallTrace& trace) {
    const auto command = std::find_if(trace.commands.begin(), trace.commands.end(),
                                      [](const ui::menu::kit::CommandRecord& c) { return c.code == kFigureCommand; });
    if (command == trace.commands.end()) return nullptr;
    const auto s = static_cast<std::uint32_t>(command->words[0]);
    const auto p = static_cast<std::uint32_t>(command->words[1]);
    const auto f = static_cast<std::uint32_t>(command->words[2]);
    // The set is checked first because it indexes the pose counts, and an empty camera track would
    // make the remainder below divide by zero.
    if (s >= 5 || p >= setPoseCounts[s] || cameraTrack.empty()) return nullptr;
    // The camera track repeats: frame 130 of a 60-row track shows row 10.
    const FigurePoseKey key{s, p, f % static_cast<std::uint32_t>(cameraTrack.size())};
    if (posedValid && posedKey == key) return &posed;

    // Cleared before the work starts, so a pose that fails halfway is not handed out by a later
    // call with the old key.
    posedValid = false;
    const std::vector<assets::skin::TrackAngles>& rotations = rotationTracks[s];
    const std::vector<assets::skin::TrackOffset>& offsets = vertexTracks[s];
    // Widened to 64 bits, as a 32-bit product could wrap and pass the range test below.
    const std::uint64_t firstRotation = std::uint64_t{p} * rotationsPerPose;
    const std::uint64_t firstOffset = std::uint64_t{p} * verticesPerPose;
    // A pose past its track's items cannot be posed.
    if (firstRotation + rotationsPerPose > rotations.size() || firstOffset + verticesPerPose > offsets.size())
        return nullptr;
    if (!skeletonMade_) makeSkeleton();
    rotations_.clear();
    for (std::uint64_t k = 0; k < rotationsPerPose; ++k) rotations_.push_back(rotations[firstRotation + k].angles);
    translations_.clear();
    for (std::uint64_t k = 0; k < verticesPerPose; ++k) translations_.push_back(offsets[firstOffset + k].values);

    ui::FigureCamera camera;
    camera.root = sets[s].view;
    const assets::CameraRow& row = cameraTrack[key.frame];
    camera.row.eye = row.eye;
    camera.row.focalLength = row.projectionDistance;
    camera.row.target = row.target;
    camera.row.up = row.rollPoint;
    camera.scaleX = scales[0];
    camera.scaleY = scales[1];
    ++poses;
    if (!ui::animateFigure(skeleton_, {rotations_, translations_}, camera, work, scratch)) return nullptr;
    // Copied only after success; work and scratch keep their storage for the next pose.
    posed.points.assign(work.begin(), work.end());
    posed.sheetWord = sets[s].sheetWord;
    posedKey = key;
    posedValid = true;
    return &posed;
}

} // namespace varnel::host
