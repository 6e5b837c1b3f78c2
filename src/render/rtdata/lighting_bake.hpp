#pragma once
// The arithmetic of the course's lighting bake: the sun and sky colours, the
// street lamps and blinking-strip emitters in uniform grids, the pictures'
// mean colours and the tunnel weights. The bake itself assembles these from
// the scene.

#include "render/scene/scene_texture.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace varnel::render {

using Rgb = std::array<float, 3>;

// A point light (also an emitter's point): position, then colour.
struct Lamp {
    float x = 0, y = 0, z = 0;
    float red = 0, green = 0, blue = 0;
};

// A uniform grid over points in counting-sort form.
struct LampGrid {
    std::array<float, 3> origin{0.0f, 0.0f, 0.0f};
    float cellSize = 1.0f;
    std::array<std::uint32_t, 3> cellCounts{1, 1, 1};
    std::vector<std::uint32_t> cellStarts; // cells + 1 entries
    std::vector<std::uint32_t> itemIndices;
    std::vector<Lamp> items;
};

// The grid over the points whose coordinates are all finite. When the
// points span more than 512 cells on an axis the cell size doubles until
// they fit.
LampGrid lampGrid(std::span<const Lamp> points, float cellSize);

// The sun's direction from the light record's: a direction steeper than 45
// degrees down is laid at exactly that slope on its own heading.
std::array<float, 4> sunDirectionOf(const std::array<float, 4>& light);
// The light's colour moved 70% toward its luminance, scaled by 2.6 and warmed.
Rgb sunColourOf(const Rgb& light);
// The sky's ambient colour from the sky picture's average.
Rgb skyAmbientOf(const Rgb& skyAverage);

// The alpha-weighted mean colour of a picture's level 0, sampled at most
// 127 texels along a side; (0.5, 0.5, 0.5) when it has none. Throws
// std::logic_error for a compressed picture.
Rgb meanColourOf(const SceneTexture& picture);
// The plain average of the upper half of the whole picture.
Rgb skyAverageOf(std::span<const SceneTexture> pictures, std::uint32_t index);

// A course glow as the street lamps read it: position and colour word
// (red in bits 0 to 7).
struct GlowPoint {
    std::array<float, 3> position;
    std::uint32_t colour = 0;
};

struct StreetLamps {
    LampGrid grid;
    std::uint64_t listed = 0;
};

// The glows without repeats of the same position bits and colour word.
StreetLamps streetLampsOf(std::span<const GlowPoint> glows);

// A blinking strip as the emitters read it: its vertices' positions, its
// triangle-list indices and the colour of its texture.
struct StripInput {
    std::span<const std::array<float, 3>> positions;
    std::span<const std::uint32_t> indices;
    Rgb colour{1.0f, 1.0f, 1.0f};
};

struct StripEmitters {
    LampGrid grid;                       // items in cell order: itemIndices 0, 1, 2 ...
    std::vector<float> emitterTriangles; // 16 floats per emitter, in the grid's item order
};

StripEmitters stripEmitters(std::span<const StripInput> strips);

// A course node point: position, and whether it lies in a tunnel.
struct NodePoint {
    std::array<float, 3> position;
    bool inTunnel = false;
};

// Per node point: the share of tunnel points among the 13 around it (wrapping).
std::vector<float> tunnelShares(std::span<const NodePoint> points);

// One weight per vertex of each mesh: the tunnel share of the nearest node
// point within 900 units, else 0. Empty when no point is in a tunnel.
std::vector<std::vector<float>> tunnelWeightsOf(std::span<const std::span<const std::array<float, 3>>> meshes,
                                                std::span<const NodePoint> points);

} // namespace varnel::render
