#pragma once
// The menus' animated figure as flat screen triangles: one frame of a track
// posed, every skin group skinned on the processor, the vertices projected
// through the figure's camera into the 640 x 448 screen, and the triangles
// kept whose three corners lie in front of the camera.

#include "ui/character/bone_matrices.hpp"
#include "ui/character/character_skinning.hpp"
#include "ui/character/cinematic_state.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::ui {

struct FigureSkinGroup {
    std::vector<std::array<std::int16_t, 3>> positions;
    std::vector<std::array<std::uint8_t, 4>> weights;
    std::vector<SkinGroupRecord> bones;
    std::vector<std::array<std::uint16_t, 3>> triangles;
};

struct FigureSkeleton {
    CharacterSkeleton skeleton;
    float positionScale = 1.0f;
    std::int16_t defaultBone = 0;
    std::vector<FigureSkinGroup> skinGroups;
};

struct FigureCamera {
    std::array<float, 4> root{};
    CameraRow row;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

struct FigureTriangle {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The caller's scratch, reused from call to call.
struct FigureScratch {
    std::vector<std::array<float, 4>> positions;
    std::vector<Matrix4> bones;
    std::vector<std::array<float, 2>> screen;
    std::vector<std::uint8_t> visible;
};

// False (and no triangles) when the pose does not fit the skeleton; true
// otherwise, also when no triangle is visible.
bool animateFigure(const FigureSkeleton& figure, const TrackFrame& pose, const FigureCamera& camera,
                   std::vector<FigureTriangle>& triangles, FigureScratch& scratch);

} // namespace varnel::ui
