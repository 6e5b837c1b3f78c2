#pragma once
// The menus' figure: the posed silhouette some menu screens show behind
// their text. `loadMenuFigure` reads the figure pack from the archive,
// rearranges it for the figure's pose (its parts with triangle lists made
// from their strips, five pose tracks, the camera track) and works out the
// five figure sets' views and sheet words from set-up floats of the
// executable.

#include "assets/game/executable.hpp"
#include "assets/model/camera_rows.hpp"
#include "assets/model/character_pack.hpp"
#include "assets/model/skinned_parts.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace varnel::assets {
class GameFiles;
struct ReleaseRow;
} // namespace varnel::assets

namespace varnel::host {

struct FigurePart {
    std::vector<std::array<std::int16_t, 3>> positions;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<std::uint8_t, 4>> weights;
    std::vector<std::array<std::uint16_t, 3>> triangles; // vertex indices, one per strip vertex from the third on
};

struct FigureSet {
    std::array<float, 4> view{};
    std::uint32_t sheetWord = 0; // three bytes and a zero
};

struct MenuFigure {
    std::vector<std::uint16_t> shortList; // the bone parents
    std::vector<std::uint8_t> byteList;   // the bones' track flags
    std::vector<assets::RestOffset> firstItems;
    std::vector<assets::RestOffset> secondItems;
    float packFloat = 0.0f;
    std::array<std::uint16_t, 2> fixedWords = {3, 0};
    std::vector<FigurePart> parts;
    std::array<std::vector<assets::skin::TrackAngles>, 5> rotationTracks;
    std::array<std::vector<assets::skin::TrackOffset>, 5> vertexTracks;
    std::array<std::uint32_t, 5> setPoseCounts{};
    std::uint32_t rotationsPerPose = 0;
    std::uint32_t verticesPerPose = 0;
    std::array<FigureSet, 5> sets{};
    std::vector<assets::CameraRow> cameraTrack; // never empty
    std::array<float, 2> scales{};
};

// The figure from a read pack; the pack's tracks move into it.
core::Outcome<std::unique_ptr<MenuFigure>> makeMenuFigure(assets::FigurePack pack, const assets::ExecutableImage& image,
                                                          const assets::ReleaseRow& row);
core::Outcome<std::unique_ptr<MenuFigure>> loadMenuFigure(const assets::GameFiles& game,
                                                          const assets::ExecutableImage& image);

} // namespace varnel::host
