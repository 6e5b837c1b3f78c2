#pragma once
// The windowed run's scene access: how a race or demo load puts its scene on
// the device and into one frame recorder, with the race's HUD sheets when the
// access manages them (made anew only when the race's sheet pictures differ
// from the recorder's).

#include "assets/gs/picture.hpp"
#include "host/race/scene_gpu.hpp"
#include "render/execute/frame_recorder.hpp"
#include "render/execute/gpu_scene.hpp"
#include "rhi/device.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace varnel::host::live {

// FNV-1a 64 over each picture's width and height words, then its bytes.
std::uint64_t sheetPicturesKey(std::span<const assets::RgbaSheet> pictures);

// The byte budget of an upload step: the whole upload spread over `steps`,
// never less than 8 MiB a step.
std::uint64_t uploadStepBudget(std::uint64_t totalBytes, std::uint32_t steps);

class RecorderSceneGpu final : public SceneGpu {
public:
    // `managesSheets`: the access gives the recorder each race's HUD sheets;
    // `sheetsKey` is the key of the sheet pictures the recorder holds.
    RecorderSceneGpu(rhi::Device& device, render::FrameRecorder& recorder, bool managesSheets, std::uint64_t sheetsKey);
    ~RecorderSceneGpu() override;

    std::uint8_t deviceFlag() override;
    std::shared_ptr<DeviceBuffer> makeBuffer() override { return nullptr; }
    std::unique_ptr<PreparedScene> stage(render::SceneDrawer& drawer) override;
    bool uploadStep(PreparedScene& scene, std::uint32_t budget) override;
    void setScene(std::unique_ptr<PreparedScene> scene) override;
    void sizeViews(std::span<const render::PixelRect> viewports) override;
    void dropScene() override;

    std::uint64_t sheetsKey() const { return sheetsKey_; }
    std::uint32_t sheetsMade() const { return sheetsMade_; }

private:
    rhi::Device& device_;
    render::FrameRecorder& recorder_;
    bool managesSheets_;
    std::uint64_t sheetsKey_;
    std::uint32_t sheetsMade_ = 0;
};

} // namespace varnel::host::live
