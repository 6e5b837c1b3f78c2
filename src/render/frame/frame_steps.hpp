#pragma once
// The scene steps of one picture: each appends one kind of draw to the view's
// command stream from the view's (interpolated) facts and the loaded scene.
// The frame builder calls them in a fixed order (propsAndEffects, the
// character, menuSceneDraws, then with ray tracing rayTracingInstances,
// rtShadowState and fillLitConstantsSun); the first failure ends the frame,
// and what a failed step appended is discarded with the frame.
//
// The scene's records read here: draw states are the materials (texture
// kNone: untextured), blockPasses the course blocks' two passes, skyPasses
// the sky records, propParts and propPlacements the switchable pieces'
// geometry and placements, a CoursePass a draw list (its draws' drawState
// the material, tableColourType the tint byte, windowGlass "follows the
// view" and redrawPosition the anchor's float bits). A car set's hinges are
// its pivots (flag = axis, hasAngle and angle = the fixed turn), a CarDraw a
// car part (transformKind/Index = kind and index, drawMode = visibility, flag
// = glass, pass = body), wheelRadius the shadow's lift and lightTrails the
// trail emitters (channel = lamp, from and to = points A and B, bytes =
// colour A then colour B). The effect materials are smokeStates,
// lampGlowState, lightTrailState and sparkState. A course glow's colour word
// holds red, green, blue and the glow alpha from its low byte up, and its
// halo alpha is the star's alpha. The reflection sky is the cars' and
// objects' environment picture, the engines' map the menu models'. The
// course is traced as one instance when the scene has course blocks.

#include "core/outcome.hpp"
#include "render/frame/command_stream.hpp"
#include "render/rtdata/ray_tracing_setup.hpp"
#include "render/rtdata/rt_scene_state.hpp"
#include "render/scene/scene.hpp"
#include "sim/facts/frame_facts.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::render {

using Float3 = std::array<float, 3>;

// ---- What the steps read of the request and the settings ---------------------

// One spark handed in by the caller, beside the view's own emitters.
struct ExtraSpark {
    Float3 head{};
    Float3 middle{};
    Float3 tail{};
    std::uint8_t brightness = 0; // 128 = 1.0
};

// The menus' 3D scene of a turntable picture.
struct MenuPlatform {
    float x = 0.0f;
    float z = 0.0f;
    float scale = 0.0f;
};
struct MenuTile {
    float z = 0.0f;
    std::int32_t alpha = 0;
};
struct MenuCar {
    std::uint8_t car = 0; // an index into the view's cars
    sim::LightFacts lights;
};
struct MenuModel {
    std::uint32_t slot = 0;
    Matrix16 world{};
    sim::LightFacts lights;
    std::uint8_t award = 0; // 1: an award
};
struct MenuSceneFacts {
    std::vector<MenuPlatform> platforms;
    std::vector<MenuTile> tiles;
    std::vector<MenuCar> cars;
    std::vector<MenuModel> models;
};

// A race car's transforms in one picture, made once from its facts: the
// eleven slots' world matrices (before the menus' mirror) and, as 11, its
// shadow's. The view's cache keeps them, and the next picture, whose
// "before" is this picture's facts, reads them in place of making them again.
inline constexpr std::size_t kCarShadowTransform = 11;
struct CarTransforms {
    std::array<Matrix16, 12> matrices; // set only where `made` says so
    std::uint16_t made = 0;            // bit k: matrices[k] holds transform k
};
using CarTransformList = std::array<CarTransforms, sim::kFactsCars>;

// The working context of the scene steps, made by the frame builder: the
// scene, the picture's interpolated facts, the previous picture's facts of
// the same view (none when the scene serial changed), the output's width
// factor (aspect over 1.3325893, at least 1) and what the steps read of the
// request and the settings.
struct SceneContext {
    const Scene& scene;
    const sim::ViewFacts& facts;
    const sim::ViewFacts* previous = nullptr;
    float wideFactor = 1.0f;
    float screenFillZoom = 1.0f;               // the settings' zoom
    std::span<const ExtraSpark> extraSparks;   // the request's extra sparks (empty: none)
    const MenuSceneFacts* menuScene = nullptr; // the request's menu scene, or none
    const Matrix16* turntableSweep = nullptr;  // the request's sweep matrix, or none
    // The race cars' transforms of the previous picture (with `previous`),
    // and those of this picture, each or both absent.
    const CarTransformList* previousCars = nullptr;
    CarTransformList* cars = nullptr;
};

using StepResult = core::Outcome<core::Done>;

// The rows by their place in the stream's row table.
inline constexpr std::size_t kSkyRow = 0;
inline constexpr std::size_t kCourse0Row = 1;
inline constexpr std::size_t kCourse1Row = 2;
inline constexpr std::size_t kCourseGlowRow = 3;
inline constexpr std::size_t kCourseHaloRow = 4;
inline constexpr std::size_t kCourseStripsRow = 5;
inline constexpr std::size_t kPropsRow = 6;
inline constexpr std::size_t kSceneObjectsRow = 7;
inline constexpr std::size_t kCarBodiesRow = 8;
inline constexpr std::size_t kShadowsRow = 9;
inline constexpr std::size_t kCarGlassRow = 10;
inline constexpr std::size_t kCarEnvironmentRow = 11;
inline constexpr std::size_t kSceneObjectEnvironmentRow = 12;
inline constexpr std::size_t kLightTrailsRow = 13;
inline constexpr std::size_t kLampGlowRow = 14;
inline constexpr std::size_t kSmokeRow = 15;
inline constexpr std::size_t kSparksRow = 16;
inline constexpr std::size_t kCharacterRow = 17;
inline constexpr std::size_t kMenuFloorRow = 18;
inline constexpr std::size_t kTurntableSweepRow = 19;

// ---- Props and effects: the course's rows, then objects and race cars --------

// The whole step, in the game's order: the chain check, course blocks, sky,
// course lamps, props, smoke, the view's sparks, the extra sparks, light
// trails, scenery and view glow, car glow, scenery objects, race cars.
StepResult propsAndEffects(CommandStream& stream, const SceneContext& context);
// The sky records 1, 0 and 2 (those the scene holds) into the sky row.
void skyDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts);
// The switched-on pieces into the props row; a piece value beyond the
// scene's piece geometry refuses the frame.
StepResult propDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts);
// The piece's value when its switch code shows it under the facts, else -1.
std::int64_t pieceValue(std::uint32_t switchCode, const sim::ViewFacts& facts);
// The piece geometry a placement shows under the facts, -1 when switched
// off; a value beyond the scene's piece geometry is refused.
core::Outcome<std::int64_t> shownPiece(const PropPlacement& piece, const Scene& scene, const sim::ViewFacts& facts);
// A placement's four rows as a transform.
Matrix16 placementWorld(const PropPlacement& piece);
// The material a draw uses this picture: through the animation when the
// scene has one.
std::uint32_t chosenMaterial(const Scene& scene, const sim::ViewFacts& facts, std::uint32_t material);
// The first of the other facts' objects with the key's id and serial.
const sim::ObjectFacts* findObjectFacts(const sim::ViewFacts& other, const sim::ObjectFacts& key);

// ---- The storage a picture needs ---------------------------------------------

// The effect geometry a picture holds at most; the effect steps refuse a
// frame that would need more.
inline constexpr std::size_t kOwnVertexRoom = 65536;
inline constexpr std::size_t kOwnIndexRoom = 131072;
inline bool roomFor(const OwnGeometry& g, std::size_t vertices, std::size_t indices) {
    return g.vertices.size() + vertices <= kOwnVertexRoom && g.indices.size() + indices <= kOwnIndexRoom;
}

// What a stream's storage is made ready to hold before its first picture, so
// that a view reaching more of the course later in a race does not grow it:
// the effect geometry's rooms, and the rows that follow the view's block
// list (the blocks' two passes, the glow, the glares and the blinking strips)
// as they are with every block of the course in view once.
struct StreamRoom {
    std::size_t ownVertices = 0;
    std::size_t ownIndices = 0;
    std::array<std::size_t, kStreamRows> rows{};
};
StreamRoom streamRoomOf(const Scene& scene);
// Reserves the room in the stream's arrays and the HUD layer's whole
// capacity (kLayerQuads quads, kLayerTriangles triangles); an array that
// holds enough already is left as it is.
void reserveStreamRoom(CommandStream& stream, const StreamRoom& room);

// ---- Course blocks and lamps ---------------------------------------------------

StepResult courseBlockDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts);
StepResult courseLamps(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts);
// The texture shift of a draw that follows the view: (bearing / 2pi, elevation / pi).
std::array<float, 2> directionShift(const Float3& eye, const Float3& anchor);
using BlinkRamp = std::array<std::uint8_t, 30>;
BlinkRamp blinkRamp();
std::uint8_t glareBlink(const BlinkRamp& ramp, std::int16_t phase, std::int16_t kind, std::uint32_t tick);
std::uint8_t stripBlink(const BlinkRamp& ramp, std::uint32_t phase, std::uint32_t tick);

// ---- Effect geometry: the shared view records, smoke and sparks ----------------

struct ViewProjection {
    float tanHalfWidth = 0.0f;
    float tanHalfHeight = 0.0f;
    float focal = 0.0f;
};
ViewProjection viewProjection(const sim::ViewFacts& facts);

// The lamps' view: the camera's axes and position, its projection, the
// stream's clip and output size.
struct LampView {
    Float3 t{}, r0{}, r1{}, r2{};
    ViewProjection projection;
    const CommandStream* stream = nullptr;
    float width = 0.0f;
    float height = 0.0f;
    float aspect = 1.0f;
};
LampView lampView(const CommandStream& stream, const sim::ViewFacts& facts);
// (x/w, y/w, z/w clamped to 0..1) of the point through the stream's clip.
Float3 projectToClip(const LampView& view, const Float3& point);

StepResult smokeDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts);
DrawCommand emitSmokeQuad(OwnGeometry& geometry, std::uint32_t material, const Float3& centre, const Float3& axisA,
                          const Float3& axisB, const Float4& colour, float uOrigin, float vOrigin);

// The game's spark motion constants (the scene's six floats).
struct SparkConstants {
    float spreadDivisor = 0.0f;
    float liftDivisor = 0.0f;
    float liftBias = 0.0f;
    float gravity = 0.0f;
    float riseLimit = 0.0f;
    float farDivisor = 0.0f;
};
SparkConstants sparkConstantsOf(const Scene& scene);

struct Spark {
    Float4 tail{};
    Float4 velocity{};
    Float4 middle{};
    Float4 head{};
    std::uint8_t brightness = 0;
};
struct SparkSet {
    std::array<Spark, 96> sparks{};
    std::array<std::uint8_t, 96> alive{}; // 0 free, 1 live, 2 born in the current step
    std::uint32_t count = 0;
    std::uint32_t state = 0;
};
struct SparkEmitterFacts {
    std::uint32_t age = 0;
    Float4 position{};
    Float4 velocity{};
    std::uint32_t seed = 0;
};
void simulateSparks(SparkSet& set, const SparkEmitterFacts& emitter, const SparkConstants& constants);
void stepSparks(SparkSet& set, std::uint32_t step, const SparkConstants& constants);

StepResult emitterSparks(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts, float zoom);
StepResult requestSparks(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts,
                         std::span<const ExtraSpark> sparks, float zoom);

// ---- Light trails and lamp glow --------------------------------------------------

StepResult lightTrails(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts);
StepResult sceneryLampGlow(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts);
StepResult carLampGlow(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts, float wideFactor);

// ---- Lit constants ---------------------------------------------------------------

LitConstants litConstantsBase(const sim::LightFacts& set, const CommandStream& stream);
LitConstants carLitConstants(const sim::ViewFacts& facts, const sim::CarFacts& car, const Matrix16& carMatrix,
                             const Scene& scene, const CommandStream& stream);
LitConstants objectLitConstants(const sim::ViewFacts& facts, const sim::LightFacts& set, const Matrix16& matrix,
                                std::uint32_t picture, const CommandStream& stream, std::uint8_t basisKind);
LitConstants pieceLitConstants(const CommandStream& stream);
LitConstants sweepLitConstants(const Matrix16& sweep);
Matrix16 environmentBasisOf(const sim::ViewFacts& facts, const Matrix16& matrix, std::uint8_t basisKind);
Matrix16 bearingBasis(float bearing);
float cameraBearing(const sim::ViewFacts& facts, const Matrix16& matrix);

// ---- Cars ------------------------------------------------------------------------

// `previousCars` (read only with `previous`) and `cars` as in SceneContext.
StepResult raceCarDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& current,
                        const sim::ViewFacts* previous, float wideFactor,
                        const CarTransformList* previousCars = nullptr, CarTransformList* cars = nullptr);
// `remembered` holds the transforms made from `previous` (not read when
// previous is current); `made` receives those made from `current`.
StepResult drawCar(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts, const sim::CarFacts& current,
                   const sim::CarFacts& previous, std::uint32_t car, bool menu,
                   const CarTransforms* remembered = nullptr, CarTransforms* made = nullptr);
Matrix16 partMatrix(const sim::CarFacts& car, std::uint8_t kind, std::uint8_t index);
Matrix16 wheelMatrix(const sim::CarFacts& car, std::uint32_t wheel, bool spin);
Matrix16 pivotMatrix(const Matrix16& reference, const HingeSlot& pivot, const std::array<float, 2>& angles);
Matrix16 carShadowMatrix(const sim::CarFacts& car, float lift);
Matrix16 menuMirror(bool menu, const Matrix16& m);
bool wheelFaceVisible(const float* triangle, std::uint32_t wheel, const Matrix16& world, const Matrix16& clip,
                      bool menu);
// The transform slot (0 to 10) of a car part's kind and index.
std::uint32_t carSlot(std::uint8_t kind, std::uint8_t index);
// One command per draw of the list into the row.
void addDrawList(CommandStream& stream, std::size_t row, const CoursePass& list, std::uint32_t transform,
                 const Float4& tint, std::uint32_t lit);

// ---- Scenery objects ---------------------------------------------------------------

StepResult sceneryObjectDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& current,
                              const sim::ViewFacts* previous);
StepResult drawSceneryObject(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts,
                             const sim::ObjectFacts& current, const sim::ObjectFacts& previous);
void addPlainDrawList(CommandStream& stream, std::size_t row, const CoursePass& list, std::uint32_t transform,
                      std::uint32_t lit);

// ---- The menus' scene -------------------------------------------------------------

StepResult menuSceneDraws(CommandStream& stream, const SceneContext& context);
StepResult menuCarDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts,
                        const MenuSceneFacts& menu);
StepResult menuModelDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts,
                          const MenuSceneFacts& menu);
StepResult menuFloorDraws(CommandStream& stream, const Scene& scene, const MenuSceneFacts& menu);
StepResult turntableSweepDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& current,
                               const sim::ViewFacts* previous, const MenuSceneFacts& menu, const Matrix16& sweep);

// ---- Ray tracing ------------------------------------------------------------------

// The course, car parts, shown pieces and scenery object parts as the
// picture's ray-traced instances; with reflections, their shading too.
StepResult rayTracingInstances(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts,
                               const RtOptions& options);
StepResult carInstances(CommandStream& stream, const Scene& scene, const sim::CarFacts& car, std::uint32_t index,
                        std::int32_t levels);
StepResult sceneryInstances(CommandStream& stream, const Scene& scene, const sim::ObjectFacts& object);

// The picture's sun for the ray-traced shadows, and the game's shadow draws
// of objects standing in sunlight dropped.
void rtShadowState(CommandStream& stream, const RtOptions& options, RtSceneState* state);
// Every lit constants block lit by the ray-traced sun.
void fillLitConstantsSun(CommandStream& stream, const RtOptions& options);
// The brightest usable light of the camera, else of the lit constants.
bool frameLightDirection(const CommandStream& stream, Float4& direction, Float4* colour);
// Keeps the shadow draws whose sun ray hits the course; returns how many went.
std::uint32_t keepShadowsInShade(CommandStream& stream, const RtCourseOccluder& occluder, const Float4& sun);

} // namespace varnel::render
