#pragma once
// The stages of the scene build and the pieces they share: draw states and
// passes, the course's passes and lamps, props, cars, scenery types, menu
// models, pictures, the character and the menus' floor.

#include "assets/course/course_view.hpp"
#include "assets/gs/program_lifter.hpp"
#include "assets/model/part_sets.hpp"
#include "core/outcome.hpp"
#include "render/scene/scene.hpp"

#include <map>
#include <span>
#include <string>
#include <vector>

namespace varnel::render {

// ---- draw states and passes ------------------------------------------------

enum class BlendKind : std::uint8_t { replace = 0, sourceOver = 1, add = 2 };

struct BlockMaterial {
    std::uint32_t texture = kNone;
    std::uint8_t blockTypeFlag = 0;
    std::uint8_t tableColour = 0;
};

// What the course's states take besides the game's state.
struct DrawTexture {
    std::int32_t texture = -1;
    bool translucent = false;
    std::uint32_t cinematic = 0;
};

struct BlendFields {
    std::uint8_t blend = 0, a = 0, b = 1, c = 0, d = 1, fix = 0;
};

core::Outcome<BlendKind> blendKindOf(const assets::gs::DrawState& state);
std::string blendEquationText(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
void setDrawStateTexture(DrawState& out, const assets::gs::DrawState& state, std::uint32_t texture);
core::Outcome<BlendFields> passBlend(const assets::gs::DrawState& state, std::uint8_t passKind);
core::Outcome<DrawState> blockDrawState(const assets::gs::DrawState& state, const BlockMaterial& material,
                                        std::uint8_t passKind);
core::Outcome<DrawState> courseDrawState(const assets::gs::DrawState& state, const DrawTexture& texture);
core::Outcome<DrawState> redrawnDrawState(const assets::gs::DrawState& state, const DrawTexture& texture);
DrawState blinkingStripDrawState(const assets::gs::DrawState& state, const DrawTexture& texture);
DrawState windowGlassDrawState(const assets::gs::DrawState& state, const DrawTexture& texture);
DrawState batchDrawState(const assets::gs::DrawState& state, const DrawTexture& texture, std::uint32_t index);

std::uint32_t addDrawListMesh(SceneBuild& build, const assets::ModelPart& list);
core::Outcome<CoursePass> blockPass(SceneBuild& build, std::uint32_t mesh, const assets::ModelPart& list,
                                    std::span<const std::uint32_t> textures, std::uint8_t passKind);
core::Outcome<CoursePass> environmentPass(SceneBuild& build, std::uint32_t mesh, const assets::ModelPart& list,
                                          std::uint8_t passKind, std::uint8_t constant);
core::Outcome<CoursePass> environmentPassFull(SceneBuild& build, std::uint32_t mesh, const assets::ModelPart& list,
                                              std::uint8_t passKind);
CoursePass fixedDrawStatePass(std::uint32_t mesh, const assets::ModelPart& list, std::uint32_t drawState);
// Appends a draw, or extends the last one when they join (the merge rule).
void addMergedDraw(std::vector<PassDraw>& draws, const PassDraw& draw);

// ---- course texture table and pictures ------------------------------------

struct CourseTextureTable {
    std::vector<assets::TextureKey> keys;
    std::vector<SceneTexture> pictures;
    std::vector<bool> translucent;
};

struct CourseTextures {
    const CourseTextureTable* table = nullptr;
    std::uint32_t cinematic = 0;
};

CourseTextureTable courseTextureTable(const assets::DecodedTextures& textures);
SceneTexture textureFromLevels(const assets::MipTexture& picture);
// The same, taking the levels' texels over.
SceneTexture textureFromLevels(assets::MipTexture&& picture);
void addEnvironmentPictures(SceneBuild& build, const assets::CourseView& assets);
bool hasTranslucentTexel(const SceneTexture& texture);

// ---- course passes -----------------------------------------------------------

core::Outcome<std::uint32_t> courseTextureIndex(const CourseTextureTable& table, const assets::TextureKey& key);
core::Outcome<DrawTexture> drawTexture(const assets::gs::DrawState& state, bool translucent,
                                       const CourseTextures& textures);
SceneMesh programGeometry(const assets::gs::LiftedProgram& program);
core::Outcome<core::Done> coursePasses(SceneBuild& build, const assets::CourseView& assets,
                                       const CourseTextureTable& table, int cinematic);
core::Outcome<BlockLamps> blockLamps(SceneBuild& build, const assets::gs::LiftedProgram& pass2,
                                     const assets::gs::LiftedProgram& pass3, const CourseTextures& textures);
core::Outcome<core::Done> blockGlows(const assets::gs::LiftedProgram& pass2, BlockLamps& lamps);

using CourseStateFunction = core::Outcome<DrawState> (*)(const assets::gs::DrawState&, const DrawTexture&);
core::Outcome<CoursePass> courseBlockPass(SceneBuild& build, const assets::gs::LiftedProgram& program,
                                          const CourseTextures& textures, CourseStateFunction stripState,
                                          CourseStateFunction redrawnState, const assets::TextureKey& redrawKey);
core::Outcome<CoursePass> skyRecordPass(SceneBuild& build, const assets::gs::LiftedProgram& program,
                                        const CourseTextures& textures, std::uint32_t index);
std::vector<bool> redrawnEntries(const assets::gs::LiftedProgram& program);
bool rangeHasTranslucentVertex(const assets::gs::LiftedProgram& program, const assets::gs::StripBatch& range);
std::uint32_t appendBillboardQuads(SceneMesh& mesh, const assets::gs::BillboardBatch& batch);

struct OptionalDraw {
    PassDraw draw;
    bool present = false;
};
core::Outcome<OptionalDraw> windowGlassRedraw(SceneBuild& build, SceneMesh& mesh,
                                              const assets::gs::LiftedProgram& program,
                                              const assets::gs::RedrawBatch& redraw,
                                              const assets::TextureKey& redrawKey, const CourseTextures& textures);
core::Outcome<core::Done> blockGlares(SceneBuild& build, const assets::gs::LiftedProgram& pass3,
                                      const CourseTextures& textures, BlockLamps& lamps);
core::Outcome<core::Done> blinkingStrips(SceneBuild& build, const assets::gs::LiftedProgram& pass3,
                                         const CourseTextures& textures, BlockLamps& lamps);

// ---- props ---------------------------------------------------------------------

core::Outcome<std::vector<std::uint32_t>> propPartTextures(const assets::ModelPart& part,
                                                           const CourseTextureTable& table, std::uint32_t number);
PropPlacement propPlacement(const assets::PropPlacement& placement);
core::Outcome<core::Done> sceneProps(SceneBuild& build, const assets::CourseView& assets,
                                     const CourseTextureTable& table);

// ---- cars ----------------------------------------------------------------------

struct SweepMap {
    std::uint32_t state = 0;
    bool present = false;
};

struct DrawSelector {
    std::uint8_t transformKind = 0;
    std::uint8_t transformIndex = 0;
    std::uint8_t drawMode = 0;
    friend bool operator==(const DrawSelector&, const DrawSelector&) = default;
};

struct CarModelDraws {
    std::vector<std::uint32_t> bodyMeshes;
    std::vector<std::uint32_t> wheelMeshes;
    CoursePass shadow;
    float wheelRadius = 0.0f;
};

SweepMap addMenusMap(SceneBuild& build, const assets::CourseView& assets);
core::Outcome<core::Done> sceneCars(SceneBuild& build, const assets::CourseView& assets, const SweepMap& sweep);
CarModelDraws carModelDraws(SceneBuild& build, const assets::CarFile& file, std::uint32_t carBaseState);
SceneMesh shadowPrism(const std::vector<assets::ShadowPiece>& pieces);
DrawSelector drawSelector(const assets::LodDraw& record, const std::array<HingeSlot, 2>& hinges);
std::string carDrawContext(std::uint32_t position, const assets::CarEntry& car, std::uint32_t level,
                           const assets::LodDraw& record);

// ---- scenery types and menu models -------------------------------------------

using TexturePictures = std::map<assets::TextureKey, std::uint32_t, DrawStateLess>;
TexturePictures texturePictures(SceneBuild& build,
                                const std::map<assets::TextureKey, assets::MipTexture, DrawStateLess>& textures);
core::Outcome<std::vector<std::uint32_t>> rangeTextures(const assets::ModelPart& list, const TexturePictures& pictures,
                                                        std::uint32_t number, std::uint32_t part);
core::Outcome<core::Done> sceneryTypes(SceneBuild& build, const assets::SceneryPack& scenery);
core::Outcome<core::Done> menuModels(SceneBuild& build, const std::vector<assets::RenderMenuModel>& models,
                                     const SweepMap& sweep);

// ---- the menus' floor --------------------------------------------------------

SceneMesh floorMesh(const assets::FloorGeometry& geometry);
DrawState floorTileState();
DrawState platformState(std::uint32_t picture);
void menusFloorAndPlatform(SceneBuild& build, const assets::CourseView& assets);

} // namespace varnel::render
