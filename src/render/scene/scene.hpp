#pragma once
// The renderer's scene: everything drawn of one loaded race, of the menus'
// 3D scene or of the cinematic, built once per load and never rebuilt while
// it is shown. The records here are uploaded or read by frame building as
// they are, so the layouts of the draw state and the vertex are fixed.

#include "assets/model/car_file.hpp"
#include "render/scene/scene_texture.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace varnel::render {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
inline constexpr std::uint32_t kCharacterParts = 44;
inline constexpr std::uint32_t kSceneryTypes = 20;
inline constexpr std::uint32_t kCarLevelCount = 5;

// How one batch is drawn; its id is its place in Scene::drawStates. The codes
// are the console's register codes (blend selectors 0 source, 1 destination,
// 2 zero or the constant; comparisons 0 never to 7 not equal; wraps 0 repeat,
// 1 clamp, 2 region clamp, 3 region repeat).
struct DrawState {
    std::uint32_t texture = kNone;
    std::uint8_t fog = 0;
    std::uint8_t blockTypeFlag = 0;
    std::uint8_t tableColour = 0;
    std::uint8_t magnifyLinear = 0;
    std::uint8_t minifyLinear = 0;
    std::uint8_t mipmapped = 0;
    std::uint8_t maxLevel = 0;
    std::uint8_t billboard = 0;
    std::uint8_t environmentLowType = 0;
    std::uint8_t blend = 0;
    std::uint8_t blendA = 0;
    std::uint8_t blendB = 0;
    std::uint8_t blendC = 0;
    std::uint8_t blendD = 0;
    std::uint8_t blendFix = 0;
    std::uint8_t alphaTest = 0;
    std::uint8_t alphaFunction = 0;
    std::uint8_t alphaReference = 0;
    std::uint8_t alphaFail = 0;
    std::uint8_t depthFunction = 0;
    std::uint8_t depthWrite = 0;
    std::uint8_t colourWrite = 0;
    std::uint8_t alphaWrite = 0;
    std::uint8_t alphaMark = 0;
    std::uint8_t alphaBelowOne = 0;
    std::uint8_t alphaMarkTest = 0;
    std::uint8_t decal = 0;
    std::uint8_t textureAlpha = 0;
    std::uint8_t untextured = 0;
    float fixedLevel = 0.0f;
    std::uint8_t wrapU = 0;
    std::uint8_t wrapV = 0;
    std::uint16_t regionMinU = 0;
    std::uint16_t regionMaxU = 0;
    std::uint16_t regionMinV = 0;
    std::uint16_t regionMaxV = 0;
    std::uint8_t anisotropic = 0;

    // Field by field; fixedLevel as a number, so -0.0 equals +0.0.
    friend bool operator==(const DrawState&, const DrawState&) = default;
};
static_assert(sizeof(DrawState) == 52);
static_assert(offsetof(DrawState, fog) == 4);
static_assert(offsetof(DrawState, environmentLowType) == 12);
static_assert(offsetof(DrawState, blend) == 13);
static_assert(offsetof(DrawState, alphaMarkTest) == 29);
static_assert(offsetof(DrawState, decal) == 30);
static_assert(offsetof(DrawState, untextured) == 32);
static_assert(offsetof(DrawState, fixedLevel) == 36);
static_assert(offsetof(DrawState, wrapU) == 40);
static_assert(offsetof(DrawState, regionMinU) == 42);
static_assert(offsetof(DrawState, anisotropic) == 50);

// The plain state the course's fixed states start from.
DrawState plainDrawState(std::uint8_t fog);

// One vertex as the executor uploads it.
struct SceneVertex {
    std::array<float, 3> position{};
    std::array<float, 3> offset{};
    std::array<float, 4> colour{};
    std::array<float, 2> uv{};
    std::array<float, 3> extra{};
    friend bool operator==(const SceneVertex&, const SceneVertex&) = default;
};
static_assert(sizeof(SceneVertex) == 60);
static_assert(offsetof(SceneVertex, offset) == 12);
static_assert(offsetof(SceneVertex, colour) == 24);
static_assert(offsetof(SceneVertex, uv) == 40);
static_assert(offsetof(SceneVertex, extra) == 48);
static_assert(sizeof(assets::TrailRecord) == 36);

struct SceneMesh {
    std::vector<SceneVertex> vertices;
    std::vector<std::uint32_t> indices; // three a triangle
};

struct PassDraw {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t drawState = 0;
    std::uint8_t tableColourType = 0;
    std::uint8_t windowGlass = 0;
    std::array<std::uint32_t, 3> redrawPosition{};
    friend bool operator==(const PassDraw&, const PassDraw&) = default;
};

struct CoursePass {
    std::uint32_t mesh = 0;
    std::vector<PassDraw> draws;
    friend bool operator==(const CoursePass&, const CoursePass&) = default;
};

struct CourseGlow {
    std::array<float, 3> position{};
    std::uint32_t colour = 0; // byte 0 lowest
    std::uint8_t haloAlpha = 0;
};

struct CourseGlare {
    std::uint32_t drawState = 0;
    std::array<float, 3> position{};
    std::array<float, 3> cornerA{};
    std::array<float, 3> cornerB{};
    std::array<float, 4> textureRect{}; // u, v of the first corner, then of the second
    std::uint16_t blinkPhase = 0;
    std::int16_t blinkCycle = 0;
};

struct BlinkingStrip {
    std::uint32_t drawState = 0;
    std::vector<SceneVertex> vertices;
    std::vector<std::uint16_t> phases; // 0 to 59, one per vertex
    std::vector<std::uint32_t> indices;
};

struct BlockLamps {
    std::vector<CourseGlow> glows;
    std::vector<CourseGlare> glares;
    std::vector<BlinkingStrip> blinkingStrips;
};

struct PropPlacement {
    std::uint32_t kind = 0;
    std::array<std::array<float, 4>, 4> transform{};
};

struct HingeSlot {
    std::uint8_t present = 0;
    std::uint8_t flag = 0;
    std::array<float, 3> pivot{};
    std::uint8_t hasAngle = 0;
    float angle = 0.0f;
};

struct CarDraw {
    std::uint8_t transformKind = 0;
    std::uint8_t transformIndex = 0;
    CoursePass pass;
    std::uint8_t drawMode = 0;
    std::uint8_t flag = 0;
    CoursePass environment;
};

struct CarSet {
    std::uint8_t model = 0;
    std::array<HingeSlot, 2> hinges{};
    std::array<std::vector<CarDraw>, kCarLevelCount> levels;
    CoursePass shadow;
    std::vector<assets::TrailRecord> lightTrails;
    float wheelRadius = 0.0f;
};

struct SweepDraw {
    std::uint8_t transformKind = 0;
    std::uint8_t transformIndex = 0;
    CoursePass pass;
};

struct PartDraws {
    CoursePass pass;
    CoursePass environment;
};

struct SceneryType {
    bool present = false;
    std::vector<PartDraws> draws;
};

struct CharacterPartDrawStates {
    std::uint32_t drawState = kNone;
    std::uint32_t secondDrawState = kNone;
    std::uint32_t reflectionDrawState = kNone;
};

struct CharacterPartRanges {
    std::uint32_t firstSlot = 0;
    std::uint32_t slotCount = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t reflectionFirstIndex = 0;
    std::uint32_t reflectionIndexCount = 0;
};

struct SceneCharacterGeometry {
    std::uint32_t mesh = 0;
    std::array<CharacterPartRanges, kCharacterParts> parts{};
    CharacterPartRanges shadow;
    std::uint32_t slotCount = 0;
    std::string gpuProblem;
};

struct MenusFloorRecord {
    bool present = false;
    std::uint32_t drawState = 0;
    std::uint32_t mesh = 0;
    std::uint32_t indexCount = 0;
};

struct AnimationChain {
    std::uint32_t drawState = 0;
    bool big = false;
    std::uint32_t first = 0;
};

struct SceneAnimation {
    std::vector<AnimationChain> chains; // by drawState, ascending
    std::vector<std::uint32_t> variants;

    // The draw state a frame's patch choices select for a chain's base; any
    // other draw state comes back unchanged.
    std::uint32_t choose(std::uint32_t drawState, std::uint32_t small, std::uint32_t big) const;
};

struct Scene {
    Scene();
    Scene(Scene&&) noexcept = default;
    Scene& operator=(Scene&&) noexcept = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene() = default;

    std::vector<SceneMesh> meshes;
    std::vector<DrawState> drawStates;
    std::vector<SceneTexture> pictures;
    std::vector<std::array<CoursePass, 2>> blockPasses;
    std::vector<BlockLamps> blockLamps;
    std::vector<CoursePass> skyPasses;
    std::vector<CarSet> carSets;
    std::vector<CoursePass> propParts;
    std::vector<PropPlacement> propPlacements;
    std::vector<SceneryType> sceneryTypes;
    std::uint32_t carBaseState = 0;
    std::array<float, 18> wheelFacingPoints{};
    std::uint32_t reflectionSky = 0;
    std::array<std::uint32_t, 3> reflectionStrips{};
    bool menusMapsPresent = false;
    std::uint32_t menusCarsMap = 0;
    std::uint32_t menusEnginesMap = 0;
    bool menusAwardsMapPresent = false;
    std::uint32_t menusAwardsMap = 0;
    std::array<std::uint32_t, 3> smokeStates{};
    std::uint32_t lampGlowState = 0;
    std::uint32_t lightTrailState = 0;
    std::uint32_t sparkState = 0;
    std::array<std::uint8_t, 24> sparkConstants{};
    bool characterPresent = false;
    std::array<CharacterPartDrawStates, kCharacterParts> characterParts{};
    std::uint32_t characterShadowDrawState = kNone;
    std::shared_ptr<const SceneCharacterGeometry> characterGeometry;
    MenusFloorRecord menusFloorTile;
    MenusFloorRecord menusPlatform;
    std::vector<std::vector<PartDraws>> menuModels;
    bool sweepPicturePresent = false;
    std::uint32_t sweepPicture = 0;
    std::uint32_t sweepState = 0;
    std::vector<std::vector<SweepDraw>> carSweeps;
    std::vector<std::vector<CoursePass>> menuModelSweeps;
    SceneAnimation animation;
};

// The scene under construction and its draw-state interning map.
class SceneBuild {
public:
    Scene scene;

    // The id of an equal state already registered, or of the state appended.
    std::uint32_t internDrawState(const DrawState& state);
    std::uint32_t addMesh(SceneMesh&& mesh);

private:
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> ids_;
};

// FNV-1a 64 over every field's bytes (padding left out); anisotropic only
// when set, and a fixed level of -0.0 as +0.0 so that equal states hash alike.
std::uint64_t drawStateHash(const DrawState& state);

} // namespace varnel::render
