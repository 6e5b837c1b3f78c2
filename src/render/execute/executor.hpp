#pragma once
// The executor draws a view's 3D scene: it holds the scene in place on the
// GPU, its pipeline set, the background fill and a ring of frame slots whose
// mapped buffers carry one stream's per-frame data to the shaders.

#include "core/outcome.hpp"
#include "render/execute/character_skin.hpp"
#include "render/execute/gpu_scene.hpp"
#include "render/execute/part_plan.hpp"
#include "render/execute/pipelines.hpp"
#include "render/frame/command_stream.hpp"
#include "render/raytrace/course_light_bake.hpp"
#include "render/raytrace/ray_trace_scene.hpp"
#include "render/rtdata/ray_tracing_setup.hpp"
#include "render/targets/scene_targets.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace varnel::render {

// Per-frame capacities of a frame slot.
inline constexpr std::uint32_t kSlotTransforms = 490;
inline constexpr std::uint32_t kSlotLitConstants = 670;
inline constexpr std::uint32_t kSlotOwnVertices = 65'536;
inline constexpr std::uint32_t kSlotOwnIndices = 131'072;
inline constexpr std::uint64_t kSlotConstantBytes = 672;

// The scene a recorder shows before any is placed: one default material.
Scene makeEmptyScene();

class Executor {
public:
    struct FrameSlot {
        std::shared_ptr<rhi::Buffer> constants, transforms, litConstants, ownVertices, ownIndices, characterTable;
        std::shared_ptr<rhi::DescriptorSet> sceneSet;
        // The depth texture the scene set's depth entry names (by owner: a
        // texture made later at the same address is another), so that a
        // recording into the same targets writes the entry once.
        std::weak_ptr<rhi::Texture> depthInSet;
        void write(const CommandStream& stream);
    };

    Executor(rhi::Device& device, const Scene& scene, std::uint32_t frameSlots);
    ~Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    core::Outcome<core::Done> checkStreamAgainstScene(const CommandStream& stream) const;
    core::Outcome<core::Done> checkStream(const CommandStream& stream, const SceneTargets& targets, std::uint32_t slot);
    core::Outcome<core::Done> recordStream(rhi::CommandList& list, const CommandStream& stream,
                                           const SceneTargets& targets, std::uint32_t slot);
    core::Outcome<core::Done> recordPart(rhi::CommandList& list, const CommandStream& stream,
                                         const SceneTargets& targets, std::uint32_t slot, const ScenePart& part);

    void useEmptyScene();
    void installScene(GpuScene&& scene, ScenePipelines&& pipelines, std::uint64_t fence,
                      std::unique_ptr<RayTraceScene> world = nullptr);
    // Upload steps of a staged scene (no ray-traced world): one step within
    // the budget; or steps without a budget, waiting for the oldest copies in
    // flight between them, until done or `steps` + 1 have run (-1: until done).
    bool uploadStagedStep(StagedScene& staged, std::uint64_t budget);
    void uploadStagedScene(StagedScene& staged, std::int32_t steps);
    // Puts a staged scene in place, what is left of its upload done first,
    // its world finished and its bake applied.
    void placeScene(StagedScene& staged);
    // One timed step of finishing the staged scene's world; true when it
    // has none or it is finished.
    bool stepRayTraceFinish(StagedScene& staged, double budgetMs);
    // Adds (options' world set) or removes the ray-traced world of the
    // scene in place; `scene` must be that scene.
    void enableRayTracing(const Scene& scene, const RtOptions& options, std::shared_ptr<const RtGeometryTable> table);
    // The tunnel weights, the course light bake and the albedo factors of
    // the world in place.
    void applyBakeInputs(const std::shared_ptr<const RtLightingBake>& bake);
    // The skin pass whose rows the character's draws read (not owned; null
    // clears it). A pass for fewer frame slots or other character slots
    // stops the program.
    void useCharacterSkin(CharacterSkinPass* pass);
    // The debug view's mode (0 off) and, for mode 4, its palette.
    void setRtDebug(std::uint8_t mode, std::vector<std::uint32_t> palette);
    std::shared_ptr<rhi::Texture> rtDebugPicture() const;
    const RayTraceScene* rayTraceScene() const;
    const RtBakeFigures& bakeFigures() const;
    rhi::Buffer* courseLight() const;
    rhi::Buffer* tunnelWeights() const;
    rhi::Buffer* albedoFactors() const;

    bool gpuCaughtUp() const;
    std::size_t frameSlotCount() const;
    std::uint64_t pipelineCount() const;
    std::uint64_t lastFence() const { return lastFence_; }
    const FrameSlot& frameSlot(std::uint32_t k) const;
    const GpuScene& scene() const;
    const ScenePipelines& pipelines() const;
    void noteGpuDone() { released_ = 1; }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::shared_ptr<const GpuScene> placeholderScene_;
    std::uint64_t placeholderFence_ = 0;
    std::uint64_t sceneFence_ = 0;
    std::uint64_t lastFence_ = 0;
    std::uint8_t released_ = 0;

    FrameSlot makeFrameSlot(const FrameSlot* earlier);
    void writeSceneSet(FrameSlot& slot);
};

} // namespace varnel::render
