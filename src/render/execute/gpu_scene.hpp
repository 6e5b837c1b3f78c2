#pragma once
// The loaded scene as the scene pass reads it on the GPU: one vertex, one
// index and one material buffer, a texture per scene picture with an alpha
// plane beside each compressed one, and the upload that fills them from
// upload memory in bounded steps through one ring.

#include "render/execute/pipelines.hpp"
#include "render/raytrace/ray_trace_scene.hpp"
#include "render/rtdata/lighting_bake.hpp"
#include "render/rtdata/ray_tracing_setup.hpp"
#include "render/scene/scene.hpp"
#include "rhi/device.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace varnel::render {

struct MeshRange {
    std::uint32_t firstVertex = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};
static_assert(sizeof(MeshRange) == 12);

struct GpuMaterial {
    std::array<std::uint32_t, 12> words{};
};
static_assert(sizeof(GpuMaterial) == 48);

// The twelve words of a scene material (textures: the scene's table).
GpuMaterial gpuMaterial(const DrawState& state, const std::vector<SceneTexture>& textures);

struct GpuScene {
    std::shared_ptr<rhi::Buffer> vertices;
    std::shared_ptr<rhi::Buffer> indices;
    std::vector<MeshRange> meshes;
    std::vector<std::shared_ptr<rhi::Texture>> textures;
    std::vector<std::shared_ptr<rhi::Texture>> alphaPlanes;
    std::shared_ptr<rhi::Texture> opaqueAlpha;
    std::shared_ptr<rhi::Buffer> materials;
    std::uint32_t materialCount = 0;
    std::uint32_t characterSlots = 0;
};

struct UploadRegion {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t fence = 0;
};

struct TextureUploadPlan {
    std::vector<std::uint64_t> copiesPerTexture;
    std::uint64_t totalFootprint = 0;
    std::uint64_t largestFootprint = 0;
};

// Checks every texture's chain and compression rules and lays the copy
// footprints out one after another.
TextureUploadPlan planTextureUploads(rhi::Device& device, const Scene& scene);

inline constexpr std::uint64_t kNoBudget = ~std::uint64_t{0};

class SceneUpload {
public:
    rhi::Device* device = nullptr;
    const Scene* scene = nullptr;
    std::shared_ptr<rhi::Buffer> vertexStaging, indexStaging, materialStaging;
    std::shared_ptr<rhi::Buffer> ring;
    std::uint64_t vertexBytes = 0, indexBytes = 0, materialBytes = 0;
    std::vector<std::uint64_t> copiesPerTexture;
    std::uint64_t totalFootprint = 0;
    std::uint64_t largestFootprint = 0;
    std::uint64_t ringSize = 0;
    std::uint64_t head = 0;
    std::vector<UploadRegion> regions;
    std::uint64_t textureCount = 0;
    std::uint64_t stage = 0;
    std::uint64_t textureCursor = 0;
    std::uint64_t copyCursor = 0;
};

struct StagedGpuScene {
    std::unique_ptr<SceneUpload> upload;
    GpuScene scene;

    bool uploadStep(rhi::CommandList& list, std::uint64_t budget);
    bool uploadComplete() const;
    bool nextCopyFits();
    void stampFence(std::uint64_t fence);
    void waitOldestUpload();
    std::shared_ptr<rhi::Buffer> takeRing();
    std::array<std::shared_ptr<rhi::Buffer>, 4> takeUploadBuffers();
    std::array<std::shared_ptr<rhi::Buffer>, 4> uploadBuffers() const;
    std::uint64_t uploadBytes() const;
};

inline constexpr std::uint64_t kSceneRingBytes = 134'217'728;

StagedGpuScene buildGpuScene(rhi::Device& device, const Scene& scene, std::uint64_t ringBytes,
                             std::shared_ptr<rhi::Buffer> ring);
// Builds and uploads at once, waiting for the GPU.
GpuScene makeGpuScene(rhi::Device& device, const Scene& scene);
void retireGpuScene(GpuScene& scene, rhi::Device& device, std::uint64_t fence);

// A staging buffer kept past its scene's upload for the next staging: its
// device, and the fence after which the GPU no longer reads it. Releasing
// it hands the buffer to the device's retire list at that fence.
struct HeldStagingBuffer {
    rhi::Device* device = nullptr;
    std::shared_ptr<rhi::Buffer> buffer;
    std::uint64_t fence = 0;

    void release();
};

// A scene made ready for the GPU away from the drawing thread, with the
// ray-traced world its options asked for and the lighting bake's inputs.
class StagedScene {
public:
    rhi::Device* device = nullptr;
    std::shared_ptr<const RtLightingBake> bake;
    std::unique_ptr<RayTraceScene> world;
    std::uint8_t finishingBegun = 0;
    StagedGpuScene staged;
    ScenePipelines pipelines;
    bool keepRing = false;
    std::shared_ptr<rhi::Buffer> keptRing;
    bool uploadedFlag = false;
    std::uint64_t uploadFence = 0;
    bool placed = false;

    bool uploaded() const { return uploadedFlag; }
    // The staging buffer kept by a scene staged to keep it, once its upload
    // is complete; else nothing.
    HeldStagingBuffer takeStagingBuffer();
};

// With the options' world on: the ray-traced world over the geometry rows
// (a copy of `table` when given and the options take one level a car, else
// the scene's own), the reflection set when reflections are on, and with
// lighting and a bake the bake kept and the lit course and object sets.
// Throws rhi::Error when the world cannot be made.
std::unique_ptr<StagedScene> stageScene(rhi::Device& device, const Scene& scene, std::uint64_t ringBytes, bool keepRing,
                                        std::shared_ptr<rhi::Buffer> ring, const RtOptions& options = {},
                                        std::shared_ptr<const RtGeometryTable> table = nullptr);
void retireStagedScene(std::unique_ptr<StagedScene> staged);

// Frees the pixels of the scene's pictures once the staged scene has
// uploaded them (their sizes stay); false, and nothing freed, before that.
bool releasePictures(Scene& scene, const StagedScene& staged);

} // namespace varnel::render
