#pragma once
// The ray-traced world of one uploaded scene: a bottom-level structure per
// geometry group, the geometry rows the shaders index with an instance id,
// and per frame slot the instance buffers, the top-level structure and the
// 21-entry "ray tracing" set through which every ray-traced pass reaches
// the world. Made on the staging thread, finished in timed steps on the
// drawing thread; each frame checks its record and rebuilds its slot's
// top-level structure.

#include "core/outcome.hpp"
#include "render/frame/command_stream.hpp"
#include "render/rtdata/geometry_table.hpp"
#include "rhi/device.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace varnel::render {

// The scene's shared geometry as the world reads it: 60-byte vertices,
// 32-bit indices and where each mesh starts in them.
struct RtSceneBuffers {
    struct Mesh {
        std::int32_t firstVertex = 0;
        std::uint32_t firstIndex = 0;
    };
    std::shared_ptr<rhi::Buffer> vertices;
    std::shared_ptr<rhi::Buffer> indices;
    std::vector<Mesh> meshes;
};

enum class RtFinishState : std::uint8_t { Start = 0, Building = 1, Built = 2, Finished = 3 };

struct RtFrameSlot {
    std::shared_ptr<rhi::Buffer> instances;         // "rt instances"
    std::shared_ptr<rhi::Buffer> instanceInfo;      // "rt instance info"
    std::shared_ptr<rhi::Buffer> lights;            // "rt lights"
    std::shared_ptr<rhi::Buffer> instanceShading;   // "rt instance shading"
    std::shared_ptr<rhi::Buffer> animatedMaterials; // "rt animated materials"
    std::shared_ptr<rhi::Buffer> objectProbes;      // "rt object probes"
    std::shared_ptr<rhi::Buffer> probeList;         // "rt probe list"
    std::shared_ptr<rhi::AccelStruct> topLevel;
    std::shared_ptr<rhi::DescriptorSet> set; // "ray tracing"
};

// The object light's tables the world binds once (entries 11 to 18).
struct RtObjectLightTables {
    rhi::Buffer* lampCells = nullptr;
    rhi::Buffer* lampIndices = nullptr;
    rhi::Buffer* lamps = nullptr;
    rhi::Buffer* bounceAlbedo = nullptr;
    std::uint32_t lampCellCount = 0;
    std::uint32_t lampIndexCount = 0;
    std::uint32_t lampCount = 0;
    std::uint32_t bounceAlbedoCount = 0;
    const std::uint32_t* probeTable = nullptr;
    std::uint64_t probeTableWords = 0;
    std::uint32_t probeCapacity = 0;
};

inline constexpr std::uint32_t kRtLights = 96;
inline constexpr std::uint32_t kRtSetEntries = 21;
inline constexpr std::uint32_t kRtRowLimit = 1u << 24;

// Byte sizes of the GPU records.
inline constexpr std::uint64_t kRtInstanceBytes = 64;
inline constexpr std::uint64_t kRtInfoBytes = 16;
inline constexpr std::uint64_t kRtLightBytes = 48;
inline constexpr std::uint64_t kRtShadingBytes = 128;
inline constexpr std::uint64_t kRtRowBytes = 16;
inline constexpr std::uint64_t kRtProbeBytes = 112;

class RayTraceScene {
public:
    // Throws rhi::Error (E_FAIL) when the device cannot trace, the scene
    // has nothing to trace, the rows overflow an instance id, or a geometry
    // or a row names a mesh the buffers do not hold.
    static std::unique_ptr<RayTraceScene> create(rhi::Device& device, RtGeometryTable&& table,
                                                 RtSceneBuffers&& buffers);
    static std::unique_ptr<RayTraceScene> createFinished(rhi::Device& device, RtGeometryTable&& table,
                                                         RtSceneBuffers&& buffers, std::uint32_t frameSlots);
    ~RayTraceScene();
    RayTraceScene(const RayTraceScene&) = delete;
    RayTraceScene& operator=(const RayTraceScene&) = delete;

    void beginFinish(std::uint32_t frameSlots);
    bool stepFinish(double budgetMs);
    void finishNow(std::uint32_t frameSlots);
    bool isFinished() const { return state_ == RtFinishState::Finished; }
    RtFinishState finishState() const { return state_; }
    std::uint64_t lastFence() const { return buildFence_ > compactFence_ ? buildFence_ : compactFence_; }

    std::size_t slotCount() const { return slots_.size(); }
    rhi::DescriptorSet& slotSet(std::uint32_t slot) const;
    const RtFrameSlot& slot(std::uint32_t slot) const { return slots_.at(slot); }
    const std::shared_ptr<rhi::Buffer>& vertexBuffer() const { return buffers_.vertices; }
    const std::shared_ptr<rhi::Buffer>& indexBuffer() const { return buffers_.indices; }
    rhi::Buffer* objectProbes(std::uint32_t slot) const { return slots_.at(slot).objectProbes.get(); }
    rhi::Buffer* probeList(std::uint32_t slot) const { return slots_.at(slot).probeList.get(); }
    const RtGeometryTable& table() const { return table_; }
    std::uint32_t materialCount() const { return materialCount_; }
    std::size_t structureCount() const { return structures_.size(); }
    const std::vector<std::uint64_t>& structureAddresses() const { return addresses_; }
    const std::shared_ptr<rhi::Buffer>& rowBuffer() const { return rows_; }

    void setObjectLight(const RtObjectLightTables& tables);
    void setBakeLight(rhi::Buffer* courseLight, std::uint64_t courseLightBytes, rhi::Buffer* albedoFactors,
                      std::uint32_t factorCount, rhi::Buffer* tunnelWeights, std::uint32_t vertexCount);
    void retireAll(rhi::Device& device, std::uint64_t fence);

    // The frame's record against the world; the first fault as a failure.
    core::Outcome<core::Done> check(const RayTracingRecord& record) const;
    // Writes the slot's instance, info, light (and with reflections the
    // shading and material) buffers and records the top-level build.
    // Returns the instances written (low 32 bits) and those without
    // geometry (high 32 bits).
    std::uint64_t buildTlas(rhi::CommandList& list, const RayTracingRecord& record, std::uint32_t slot);

private:
    RayTraceScene(rhi::Device& device, RtGeometryTable&& table, RtSceneBuffers&& buffers);
    void createStructures();
    void uploadRows();
    void compactStructures();
    void createSlot(RtFrameSlot& slot);

    // The key map as an open-addressed table (a power of two, at most half
    // full, linear probing): the per-frame lookups touch one or two slots.
    // Each slot also holds what a descriptor takes from its row, the first
    // material and the structure's address (set once the structures are
    // final), so a lookup is one load and not three in a chain.
    struct alignas(32) KeySlot {
        std::uint64_t key = 0;
        std::uint64_t address = 0;
        std::uint32_t row = 0;
        std::uint32_t firstMaterial = 0;
        std::uint8_t used = 0;
        std::uint8_t resolved = 0; // address and firstMaterial are the row's
    };
    const KeySlot* slotOf(const RtInstance& instance) const;
    void makeKeyTable();
    void resolveKeyTable();

    rhi::Device* device_;
    RtGeometryTable table_;
    std::vector<KeySlot> keys_;
    std::uint32_t keyShift_ = 64;
    RtSceneBuffers buffers_;
    std::vector<std::shared_ptr<rhi::AccelStruct>> structures_;
    std::vector<std::uint64_t> addresses_;
    std::shared_ptr<rhi::Buffer> rows_;
    std::uint32_t materialCount_ = 1;
    std::shared_ptr<rhi::Buffer> probeTable_;
    std::vector<RtFrameSlot> slots_;
    RtFinishState state_ = RtFinishState::Start;
    bool begun_ = false;
    std::uint32_t finishSlots_ = 0;
    std::size_t nextStructure_ = 0;
    std::uint64_t buildFence_ = 0;
    std::uint64_t compactFence_ = 0;
};

} // namespace varnel::render
