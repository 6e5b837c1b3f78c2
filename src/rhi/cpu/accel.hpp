#pragma once
// The CPU device's acceleration structures: what a structure was made with,
// its sizes, and the hierarchy its last build left (read by the kernels'
// ray queries through a heap view).

#include "rhi/cpu/accel_bvh.hpp"
#include "rhi/device.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace varnel::rhi::cpu {

struct BufferImpl;

struct AccelImpl final : AccelStruct {
    std::uint64_t gpuAddress() const override { return address; }
    std::uint64_t resultBytes() const override { return result; }
    std::uint64_t scratchBytes() const override { return scratch; }
    std::uint64_t compactedSize() const override { return sizeRead.load(std::memory_order_acquire); }

    // The bottom level this address names among those the structure keeps,
    // or null.
    const AccelImpl* bottomAt(std::uint64_t at) const;

    std::uint64_t address = 0, result = 0, scratch = 0;
    std::atomic<std::uint64_t> sizeRead{0};
    std::uint64_t postBuild = 0; // the compacted size a full build wrote
    bool topLevel = false, compacted = false, allowUpdate = false, allowCompaction = false, built = false;
    std::vector<BlasGeometry> geometries;
    BufferImpl* instances = nullptr;
    std::uint32_t instanceCount = 0;
    std::vector<std::pair<std::uint64_t, const AccelImpl*>> bottomLevels; // by address
    std::vector<std::shared_ptr<Object>> keep;
    std::shared_ptr<const BottomLevelData> bottom;
    // A top level is rebuilt in place (the device runs one list at a time,
    // so no kernel reads it meanwhile), in room kept from build to build.
    std::unique_ptr<TopLevelData> top;
    TopLevelScratch topScratch;
};

// The device's factories (createBlas, createTlas, createCompactedBlas).
std::shared_ptr<AccelStruct> makeBlas(const BlasDesc& desc);
std::shared_ptr<AccelStruct> makeTlas(const TlasDesc& desc);
std::shared_ptr<AccelStruct> makeCompactedBlas(AccelStruct& source);
// The refusals of buildAccel and compactAccel, at recording.
void checkBuild(AccelImpl& structure, bool update);
void checkCompact(AccelImpl& destination, AccelImpl& source);
// A top level's instance records against its kept bottom levels, when the
// caller has written them (upload memory): refused at recording.
void checkInstances(const AccelImpl& structure);
// Runs a build (the device's run, in list order): the hierarchy is made
// again from the inputs' bytes. A top level's instance that names no kept
// bottom level, or one not built, is left out: the count of those is
// returned and the first's index stored in firstBad.
std::uint32_t runTopLevelBuild(AccelImpl& structure, std::uint32_t& firstBad);
void runBottomLevelBuild(AccelImpl& structure);

} // namespace varnel::rhi::cpu
