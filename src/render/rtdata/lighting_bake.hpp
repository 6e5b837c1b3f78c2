#pragma once
// The arithmetic of the course's lighting bake: the sun and sky colours, the
// street lamps and blinking-strip emitters in uniform grids, the pictures'
// mean colours and the tunnel weights. The bake itself assembles these from
// the scene.

#include "render/rtdata/course_normals.hpp"
#include "render/scene/scene_texture.hpp"
#include "sim/facts/frame_facts.hpp"

#include <array>
#include <cstdint>
#include <memory>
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
// One per course node, in node order, as race loading hands them over.
struct CourseNodePoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::uint8_t inTunnel = 0;
};

// Per node point: the share of tunnel points among the 13 around it (wrapping).
std::vector<float> tunnelShares(std::span<const NodePoint> points);

// One weight per vertex of each mesh: the tunnel share of the nearest node
// point within 900 units, else 0. Empty when no point is in a tunnel.
std::vector<std::vector<float>> tunnelWeightsOf(std::span<const std::span<const std::array<float, 3>>> meshes,
                                                std::span<const NodePoint> points);

struct Scene;
struct RtSceneState;

// Everything the ray-traced lighting knows about a course at load.
struct RtLightingBake {
    bool sunAtLoad = false; // the sun came from the race's light record
    std::array<float, 4> sunDirection{};
    Rgb sunColour{};
    Rgb skyAmbient{};
    LampGrid streetLamps;                          // cell size 1040
    LampGrid emitterGrid;                          // cell size 700, one point per whole blinking-strip triangle
    std::vector<float> emitterTriangles;           // 16 floats per emitter, in the grid's item order
    std::vector<float> albedoFactors;              // one per draw state; 0 where the course pipeline does not light it
    std::vector<float> materialAlbedo;             // four per draw state: mean colour x factor, then 0
    std::vector<std::vector<float>> tunnelWeights; // per course mesh, one per vertex; empty unless computed
    std::vector<std::uint32_t> courseMeshes;       // the block passes' distinct meshes, first seen first
    std::vector<std::uint32_t> courseMeshVertexCounts;
    CourseNormalStats normalStats;
    std::uint64_t streetLampsListed = 0;
    std::uint64_t stripTriangles = 0;
    std::uint64_t stripBatches = 0;
    std::uint64_t glares = 0;

    // The bake of the scene, before its textures are compressed: writes the
    // course vertices' normals and, when the record gives a sun on a course
    // without street lamps, the state's sun fields. Throws std::logic_error
    // when a picture it reads is compressed.
    static std::shared_ptr<RtLightingBake> build(Scene& scene, const sim::LightFacts* light, RtSceneState& state,
                                                 std::span<const CourseNodePoint> nodePoints);
};

// The crease between smoothing groups of the course's normals: 40 degrees.
inline constexpr float kCourseCreaseCosine = 0.76604444f;

} // namespace varnel::render
