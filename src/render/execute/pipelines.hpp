#pragma once
// Scene pipelines: a material's draw state split into up to four passes,
// each a fixed pipeline plus a small test the pixel shader performs, and the
// set of every pipeline the scene pass can need for one loaded scene.
//
// A material's draw state is read from render::DrawState by its field
// names: blend .. alphaMarkTest are the console's seventeen bytes (blendFix
// the constant factor, alphaFunction the test method, alphaReference the
// reference, depthFunction the depth test, colourWrite and alphaWrite the
// masks, alphaMark the written mark, alphaMarkTest the mark test). Of the
// other bytes, blockTypeFlag, tableColour and environmentLowType are the
// three do-not-draw bytes, decal says the texture's alpha replaces the
// vertex alpha and textureAlpha that it is used at all.

#include "render/scene/scene.hpp"
#include "rhi/device.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace varnel::render {

enum class AlphaOutcome : std::uint8_t { AlwaysPasses = 0, AlwaysFails = 1, Mixed = 2 };

// The least and greatest alpha a draw can produce; {0, 1} when unknown.
struct AlphaRange {
    float min = 0.0f;
    float max = 1.0f;
};

// Shader tests of a pass.
inline constexpr std::uint32_t kTestPassing = 1; // discard what fails the alpha test
inline constexpr std::uint32_t kTestFailing = 2; // discard what passes it
inline constexpr std::uint32_t kDiscardBelowOne = 4;
inline constexpr std::uint32_t kDiscardFromOne = 8;

struct DrawPass {
    std::uint8_t mode = 0; // 0 every pixel, 1 those passing the alpha test, 2 those failing it
    std::uint32_t shaderTest = 0;
    std::uint8_t markRef = 0;
    std::uint8_t stencilFromShader = 0;
    std::uint8_t markOnly = 0;
    friend bool operator==(const DrawPass&, const DrawPass&) = default;
};

struct DrawPasses {
    std::array<DrawPass, 4> passes{};
    std::uint32_t count = 0;
};

AlphaOutcome alphaTestOutcome(std::uint8_t method, std::uint8_t reference, AlphaRange range);

DrawPasses drawPasses(const DrawState& s, bool stencilFromShaderUsable, std::optional<AlphaRange> range = {},
                      bool forbidOpaqueSplit = false);

// The alpha the draw of indices [firstIndex, firstIndex + indexCount) of a
// mesh with a material can produce.
AlphaRange partAlphaRange(const Scene& scene, std::uint32_t mesh, std::uint32_t firstIndex, std::uint32_t indexCount,
                          std::uint32_t material, bool wholeTexture);

// Whether two triangles of the mesh's indices [firstIndex, firstIndex +
// indexCount) lie in one plane and overlap there (more than an edge or a
// corner in common); yes, untested, for a range the mesh cannot give, a
// vertex that is missing or not finite, and over 8192 triangles.
bool hasCoplanarOverlap(const SceneMesh& mesh, std::uint32_t firstIndex, std::uint32_t indexCount);

// A run of neighbouring triangles of a car part, all opaque (every alpha
// they can produce at least 1.0) or not.
struct TriangleRun {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    std::uint8_t opaque = 0;
    friend bool operator==(const TriangleRun&, const TriangleRun&) = default;
};

// The part's triangles in runs; an opaque run shorter than
// minimumTriangles joins its neighbours. No runs when none is opaque, or
// when the index count is 0 or not a multiple of 3.
std::vector<TriangleRun> opaqueRuns(const Scene& scene, std::uint32_t mesh, const PassDraw& part,
                                    std::uint32_t minimumTriangles = 8);

// The one pass a material draws its pixels of alpha 1.0 with, and which of
// its own passes (without a range) that pass stands for; none when the
// material cannot draw its opaque pixels in one pass.
struct SingleAlphaPass {
    std::uint32_t index = 0;
    DrawPass pass;
};
std::optional<SingleAlphaPass> singleAlphaPass(const DrawState& s, bool stencilFromShaderUsable);

struct ScenePipelineKey {
    std::uint8_t rayTraced = 0;
    std::uint8_t stencilFromShader = 0;
    std::uint8_t bakedLight = 0;
    std::uint8_t rayHits = 0;
    std::uint32_t objectKind = 0;
    std::uint8_t noDiscard = 0;
    std::uint8_t world = 0;
    std::uint8_t simple = 0;
    friend bool operator==(const ScenePipelineKey&, const ScenePipelineKey&) = default;
};

// The "scene" layout: twelve root constants at register 0, all stages,
// vertex buffers read by the input assembler.
const rhi::LayoutDesc& sceneLayout();
// The vertex and pixel shader names of a key.
const char* sceneVertexShader(const ScenePipelineKey& key);
const char* scenePixelShader(const ScenePipelineKey& key);
// The defaults of every scene pipeline of a key (shaders, vertex layout,
// targets, depth and stencil); the attribute array lives for the process.
rhi::GraphicsPipelineDesc sceneShaderDesc(const ScenePipelineKey& key);

// One pass's pipeline. alphaMode is the pass's mode (2: the pixels that fail
// the alpha test). Raises rhi::Error (E_FAIL) on a blend or mark the
// pipelines cannot express.
std::shared_ptr<rhi::Pipeline> passPipeline(rhi::Device& device, const DrawState& s, std::uint8_t alphaMode,
                                            const ScenePipelineKey& key, bool asOpaque, bool markOnly);
// The description passPipeline hands to the device.
rhi::GraphicsPipelineDesc passPipelineDesc(const DrawState& s, std::uint8_t alphaMode, const ScenePipelineKey& key,
                                           bool asOpaque, bool markOnly);

struct ScenePass {
    std::shared_ptr<rhi::Pipeline> pipeline;
    std::uint32_t shaderTest = 0;
    std::uint8_t markRef = 0;
    std::uint8_t blendConstant = 0;
    std::uint8_t stencilFromShader = 0;
    std::uint8_t markOnly = 0; // writes no colour or depth: clears marks at equal depth
};

struct MaterialPasses {
    std::array<ScenePass, 4> passes{};
    std::uint32_t count = 0;
};

struct WorldPrebuiltDraw {
    std::uint32_t indexCount = 0;
    std::uint32_t material = 0;
    std::uint8_t wholeTexture = 0;
    MaterialPasses passes;
};

// A car part split into triangle runs: its opaque runs draw once, in the
// place of its material's pass `singlePass`, with `opaque` (the pass of
// alpha 1.0 on a pipeline without the alpha blend); the others draw with
// every pass of the material.
struct ObjectPrebuiltDraw {
    std::uint32_t indexCount = 0;
    std::uint32_t material = 0;
    std::uint32_t singlePass = 0;
    ScenePass opaque;
    std::vector<TriangleRun> runs;
};

struct ScenePipelines {
    std::vector<MaterialPasses> objectSet;
    std::vector<MaterialPasses> worldSet;
    std::unordered_map<std::uint64_t, WorldPrebuiltDraw> worldPrebuiltDraws;
    // Made only when the device's car-split option is on.
    std::unordered_map<std::uint64_t, ObjectPrebuiltDraw> objectPrebuiltDraws;
    MaterialPasses shadowList;
    MaterialPasses glowList;
    MaterialPasses haloList;
    std::vector<std::shared_ptr<rhi::Pipeline>> pipelines;
    // The ray-traced sets, empty until added: reflections on the ray-traced
    // shaders, the course lit by the bake, the objects lit by ray-traced
    // lighting and their reflections.
    std::vector<MaterialPasses> reflectionSet;
    std::vector<MaterialPasses> rtCourseSet;
    std::vector<MaterialPasses> rtLitSet;
    std::vector<MaterialPasses> rtLitReflectionSet;
    std::uint8_t stencilRefSupported = 0;

    // shadowList, glowList, haloList, stencilRefSupported, objectSet and
    // worldSet over the scene's materials.
    void baseSets(rhi::Device& device, const Scene& scene);
    // Each set below is made once, while it is empty. The course set: a
    // material whose weight is not above 0 (or missing) gets no passes.
    void addBakedLightSet(rhi::Device& device, const std::vector<DrawState>& materials, std::span<const float> weights);
    // The lit object set, and with reflections its ray-traced variant.
    void addObjectSets(rhi::Device& device, const std::vector<DrawState>& materials, bool withReflections);
    // The reflection set; rayHits when ray-traced lighting with a bake is on.
    void addRayTracedSet(rhi::Device& device, const std::vector<DrawState>& materials, bool rayHits);
};

// The pipeline set of a scene: its base sets, then the prebuilt draws of the
// course's and sky's parts whose alpha lets them draw in fewer passes, then,
// with the device's car-split option, those of the cars' body parts.
ScenePipelines makeScenePipelines(rhi::Device& device, const Scene& scene);

// The background fill: a full-screen triangle writing the fog colour into
// the scene colour, the motion and reactive targets left alone.
const rhi::LayoutDesc& backgroundFillLayout();
std::shared_ptr<rhi::Pipeline> makeBackgroundFill(rhi::Device& device);
void recordBackgroundFill(rhi::Pipeline& pipeline, rhi::CommandList& list,
                          const std::array<std::uint32_t, 4>& fogRecord, float alpha, std::uint32_t width,
                          std::uint32_t height);

} // namespace varnel::render
