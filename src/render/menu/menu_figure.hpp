#pragma once
// The menus' figure: the posed silhouette some menu screens show behind
// their text, as the menus' load keeps it (flow/menu_figure.hpp reads it),
// and its pose for a frame. A frame asks for the figure with a figure
// command (code 0x102: set, pose, frame); posing runs the figure's skeletal
// animation, so the figure keeps its last pose and poses again only when a
// frame asks for another set, pose or camera frame.

#include "assets/model/camera_rows.hpp"
#include "assets/model/skinned_parts.hpp"
#include "ui/character/figure_animation.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::host {

struct FigurePart {
    std::vector<std::array<std::int16_t, 3>> positions;
    std::vector<ui::SkinGroupRecord> skinGroups; // each group's four bones and vertex count
    std::vector<std::array<std::uint8_t, 4>> weights;
    std::vector<std::array<std::uint16_t, 3>> triangles; // vertex indices, one per strip vertex from the third on
};

struct FigureSet {
    std::array<float, 4> view{};
    std::uint32_t sheetWord = 0; // three bytes and a zero
};

// A frame's posed figure: its visible triangles in the 640 x 448 screen and
// the colour word (red in bits 0..7) of its set.
struct PosedFigure {
    std::vector<ui::FigureTriangle> points;
    std::uint32_t sheetWord = 0;
};

struct FigurePoseKey {
    std::uint32_t set = 0;
    std::uint32_t pose = 0;
    std::uint32_t frame = 0; // the camera frame
    friend bool operator==(const FigurePoseKey&, const FigurePoseKey&) = default;
};

inline constexpr std::uint16_t kFigureCommand = 0x102;

struct MenuFigure {
    std::vector<std::uint16_t> shortList; // the bone parents
    std::vector<std::uint8_t> byteList;   // the bones' track flags
    std::vector<assets::RestOffset> firstItems;
    std::vector<assets::RestOffset> secondItems;
    float packFloat = 0.0f;
    std::array<std::uint16_t, 2> fixedWords = {3, 0}; // the default bone and a zero
    std::vector<FigurePart> parts;
    std::array<std::vector<assets::skin::TrackAngles>, 5> rotationTracks;
    std::array<std::vector<assets::skin::TrackOffset>, 5> vertexTracks;
    std::array<std::uint32_t, 5> setPoseCounts{};
    std::uint32_t rotationsPerPose = 0;
    std::uint32_t verticesPerPose = 0;
    std::array<FigureSet, 5> sets{};
    std::vector<assets::CameraRow> cameraTrack; // never empty
    std::array<float, 2> scales{};

    // The posed figure the frame's first figure command asks for, or null
    // (no command, a set or pose the figure lacks, a pose that does not fit
    // the skeleton). The answer stays valid until the next call.
    const PosedFigure* poseFor(const ui::menu::kit::CallTrace& trace);

    // The pose cache: the last pose, its key, and the lists the animation
    // fills, kept for their storage.
    PosedFigure posed;
    FigurePoseKey posedKey;
    bool posedValid = false;
    std::uint64_t poses = 0; // animations run
    std::vector<ui::FigureTriangle> work;
    ui::FigureScratch scratch;

private:
    void makeSkeleton();

    ui::FigureSkeleton skeleton_;
    bool skeletonMade_ = false;
    std::vector<ui::RotationEntry> rotations_;
    std::vector<ui::TranslationEntry> translations_;
};

} // namespace varnel::host
