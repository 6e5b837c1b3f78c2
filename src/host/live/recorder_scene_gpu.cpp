/*
 * Carries a scene from a drawer to the frame recorder in stages. stage builds a Staged object,
 * uploadStep is called on it until it returns true, and setScene then hands it to the recorder,
 * with new HUD sheets if their key differs from the one held. The device and the recorder are held
 * by reference and must outlive this object. Graphics errors from these steps pass through
 * translated, so callers meet the core error types for a lost device or exhausted memory.
 */
#include "host/live/recorder_scene_gpu.hpp"

#include "core/hash.hpp"
#include "core/outcome.hpp"
#include "render/frame/scene_drawer.hpp"
#include "rhi/error.hpp"
#include "rhi/types.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace varnel::host::live {

namespace {

constexpr std::uint64_t kMinStepBytes = 8'388'608;
// The time allowance, in milliseconds, given to each stepRayTraceFinish call.
constexpr double kFinishBudgetMs = 2.0;

// What stage returns behind the PreparedScene interface. uploadStep and setScene cast back to it
// unchecked, so they must be given only objects that stage made.
class Staged final : public PreparedScene {
public:
    // Runs for a scene dropped before use and also after setScene, which passes the scene by
    // reference and leaves the pointer here.
    ~Staged() override {
        if (scene) render::retireStagedScene(std::move(scene));
    }
    std::unique_ptr<render::StagedScene> scene;
    std::vector<assets::RgbaSheet> sheets;
    std::uint64_t key = 0;
    bool hasSheets = false;
};

// A failed graphics call as the loads know it: a lost device, memory run out, or unchanged.
template <typename Call> auto translated(Call&& call) -> decltype(call()) {
    // The lost device is tested first, so it wins whatever result code comes with it. Other rhi
    // errors are rethrown unchanged.
    try {
        return call();
    } catch (const rhi::Error& error) {
        if (error.deviceLost)
            throw core::DeviceLostError(error.what(), error.report != nullptr ? *error.report : std::string());
        if (error.hr == rhi::kOutOfMemory) throw core::OutOfMemoryError(error.what());
        throw;
    }
}

} // namespace

std::uint64_t sheetPicturesKey(std::span<const assets::RgbaSheet> pictures) {
    std::uint64_t hash = core::kFnv1a64Basis;
    for (const assets::RgbaSheet& picture : pictures) {
        // The size goes into the hash because the bytes alone do not tell shapes apart: 2 by 8 and
        // 4 by 4 pixels can hold the same 64 bytes. The running hash makes the order of the
        // pictures count too.
        std::uint32_t header[2] = {picture.width, picture.height};
        hash = core::fnv1a64(header, sizeof header, hash);
        hash = core::fnv1a64(picture.rgba.data(), picture.rgba.size(), hash);
    }
    return hash;
}

std::uint64_t uploadStepBudget(std::uint64_t totalBytes, std::uint32_t steps) {
    // 100 MiB over 4 steps gives 25 MiB a step; 20 MiB over 4 would give 5 and is raised to 8, so
    // fewer steps are needed. A step count of 0 is taken as 1.
    return std::max(totalBytes / std::max<std::uint32_t>(steps, 1), kMinStepBytes);
}

RecorderSceneGpu::RecorderSceneGpu(rhi::Device& device, render::FrameRecorder& recorder, bool managesSheets,
                                   std::uint64_t sheetsKey)
    : device_(device), recorder_(recorder), managesSheets_(managesSheets), sheetsKey_(sheetsKey) {}

RecorderSceneGpu::~RecorderSceneGpu() = default;

std::uint8_t RecorderSceneGpu::deviceFlag() { return device_.features().rayTracing ? 1 : 0; }

std::unique_ptr<PreparedScene> RecorderSceneGpu::stage(render::SceneDrawer& drawer) {
    return translated([&]() -> std::unique_ptr<PreparedScene> {
        auto staged = std::make_unique<Staged>();
        staged->scene =
            render::stageScene(device_, drawer.scene, render::kSceneRingBytes, false, nullptr, drawer.rtOptions);
        if (managesSheets_) {
            staged->sheets = drawer.hudArt.pictures;
            staged->key = sheetPicturesKey(staged->sheets);
            staged->hasSheets = true;
        }
        return staged;
    });
}

// `budget` is the number of steps to spread the upload over, not a byte count; 0 uploads the whole
// scene in this call.
bool RecorderSceneGpu::uploadStep(PreparedScene& prepared, std::uint32_t budget) {
    return translated([&] {
        render::StagedScene& scene = *static_cast<Staged&>(prepared).scene;
        if (!scene.uploaded()) {
            if (budget != 0) {
                const std::uint64_t total = scene.staged.upload != nullptr ? scene.staged.uploadBytes() : 0;
                recorder_.uploadStagedStep(scene, uploadStepBudget(total, budget));
            } else {
                recorder_.uploadStagedScene(scene, 1);
            }
        }
        // Ray tracing work waits for the complete upload, but can begin in the same call that
        // finishes it.
        if (!scene.uploaded()) return false;
        return recorder_.stepRayTraceFinish(scene, kFinishBudgetMs);
    });
}

void RecorderSceneGpu::setScene(std::unique_ptr<PreparedScene> prepared) {
    translated([&] {
        auto& staged = static_cast<Staged&>(*prepared);
        std::shared_ptr<const render::HudSheets> sheets;
        // The sheets are made before the recorder is touched: if this throws, it still has its old
        // scene and sheets, and sheetsKey_ still matches them.
        if (staged.hasSheets && staged.key != sheetsKey_) sheets = recorder_.makeHudSheets(staged.sheets);
        recorder_.setScene(*staged.scene);
        if (sheets != nullptr) {
            recorder_.setHudSheets(std::move(sheets));
            sheetsKey_ = staged.key;
            ++sheetsMade_;
        }
    });
}

void RecorderSceneGpu::sizeViews(std::span<const render::PixelRect> viewports) {
    translated([&] { recorder_.sizeViews(viewports); });
}

void RecorderSceneGpu::dropScene() { recorder_.dropScene(); }

} // namespace varnel::host::live
