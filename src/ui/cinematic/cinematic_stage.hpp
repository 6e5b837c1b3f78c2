#pragma once
// The cinematic's start and stage. Starting reads the plan at once (a disc
// without a usable cinematic fails the start), makes the pictures and the
// stage and launches the scene's load in the background. The stage owns the
// scene's life on the loop thread: it takes the load's result, uploads the
// staged scene in budgeted steps, hands it over to the pictures one step at
// a time, adopts it as the shown scene and frees the big leftovers on tasks
// of their own. In a run nobody plays it answers ready at once and blocks
// in finishLoad, so the ticks a loading wait lasts never depend on the load.

#include "core/background_load.hpp"
#include "core/clock.hpp"
#include "core/outcome.hpp"
#include "flow/cinematic_source.hpp"
#include "render/execute/gpu_scene.hpp"
#include "render/post/anti_aliasing.hpp"
#include "render/settings/settings.hpp"
#include "rhi/device.hpp"
#include "ui/character/cinematic_state.hpp"
#include "ui/cinematic/cinematic_pictures.hpp"
#include "ui/cinematic/cinematic_scene.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace varnel::render {
class TextureEncoder;
} // namespace varnel::render

namespace varnel::host::live {

// Per tick of a paced load, at most this much of the scene is uploaded.
inline constexpr std::uint64_t kPacedUploadBytes = 16'777'216;

class CinematicStage final : public CinematicSource {
public:
    using Loader = std::function<core::Outcome<std::unique_ptr<CinematicScene>>()>;

    struct Loaded {
        std::unique_ptr<CinematicScene> scene;
        std::unique_ptr<render::StagedScene> staged;
        HandoverPrep prep;

        Loaded() = default;
        Loaded(Loaded&&) noexcept = default;
        Loaded& operator=(Loaded&&) noexcept = default;
        // The prep first, then the staged scene retired, then the scene.
        ~Loaded();
    };

    CinematicStage(rhi::Device& device, CinematicPictures& pictures, Loader loader, bool pacedLoad);
    // Waits for the running job and every pending free.
    ~CinematicStage() override;
    CinematicStage(const CinematicStage&) = delete;
    CinematicStage& operator=(const CinematicStage&) = delete;

    void load() override;
    void release() override;
    bool ready(bool wait) override;
    core::Outcome<core::Done> finishLoad() override;

    const CinematicScene* shownScene() const { return shownScene_.get(); }
    bool loading() const { return loads_->hasLoad(); }
    std::size_t freeingCount() const { return loads_->freeingCount(); }
    const render::HeldStagingBuffer& heldStaging() const { return heldStaging_; }

private:
    static core::Outcome<Loaded> runLoad(rhi::Device& device, const Loader& loader, const PicturesStatus& status,
                                         std::shared_ptr<rhi::Buffer> offered, const std::atomic<bool>& cancel);
    void pollLoad();
    core::Outcome<core::Done> completeHandover();
    void adoptLoaded();
    // Gives the held result up to a free task after a failed handover.
    void giveUpKept();

    rhi::Device& device_;
    CinematicPictures* pictures_;
    std::unique_ptr<CinematicScene> shownScene_;
    Loader loader_;
    bool pacedLoad_;
    render::HeldStagingBuffer heldStaging_;
    bool handoverBegun_ = false;
    std::optional<core::Outcome<Loaded>> kept_;
    std::optional<BackgroundLoad<Loaded>> loads_; // emptied first when the stage goes
};

// What a successful start gives; it lives as long as the run.
struct CinematicLive {
    ui::CinematicState state;
    std::unique_ptr<CinematicPictures> pictures;
    std::unique_ptr<CinematicStage> stage;

    CinematicLive() = default;
    CinematicLive(CinematicLive&&) noexcept = default;
    CinematicLive& operator=(CinematicLive&&) noexcept = default;
    // The stage first, then the pictures it borrows.
    ~CinematicLive();
};

core::Outcome<CinematicLive> startCinematic(rhi::Device& device, const std::string& discLocation,
                                            std::span<const assets::RgbaSheet> sheets, const render::Settings& settings,
                                            std::uint32_t threads, std::uint32_t width, std::uint32_t height,
                                            const core::Clock& clock, bool pacedLoad, std::uint32_t skinPolicy,
                                            render::AntiAliasing antiAliasing, render::TextureEncoder* encoder);

} // namespace varnel::host::live
