/*
 * Loads the cinematic's scene in a background job and hands it to the pictures in small steps.
 * load starts the job, pollLoad moves its result into kept_, ready advances the upload and then
 * the handover, and adoptLoaded makes the scene the shown one. finishLoad takes the same path but
 * returns only when it is done or has failed. During a handover the pictures hold raw pointers
 * into kept_, so a handover is ended before kept_ is given up. Large objects go to freeLater
 * instead of being freed on the spot.
 */
#include "ui/cinematic/cinematic_stage.hpp"

#include "render/execute/frame_recorder.hpp"

#include <exception>
#include <utility>

namespace varnel::host::live {

using core::Done;
using core::Outcome;

namespace {

using LoadResult = Outcome<CinematicStage::Loaded>;

} // namespace

CinematicStage::Loaded::~Loaded() {
    // The prepared handover and the staged copy were both made from the scene, so they go before
    // it. staged is null when the load stopped early or it was moved away.
    prep = HandoverPrep{};
    if (staged != nullptr) render::retireStagedScene(std::move(staged));
    scene.reset();
}

CinematicLive::~CinematicLive() {
    // The stage's destructor still calls into the pictures through a raw pointer, so the stage
    // goes first.
    stage.reset();
    pictures.reset();
}

CinematicStage::CinematicStage(rhi::Device& device, CinematicPictures& pictures, Loader loader, bool pacedLoad)
    : device_(device), pictures_(&pictures), loader_(std::move(loader)), pacedLoad_(pacedLoad) {
    loads_.emplace();
}

CinematicStage::~CinematicStage() {
    // Ends the handover while the scene it points to is still alive in kept_.
    if (handoverBegun_) pictures_->endHandover();
    // The job and the pending frees end before anything they might free.
    loads_.reset();
    kept_.reset();
    heldStaging_.release();
    loader_ = nullptr;
    shownScene_.reset();
}

void CinematicStage::load() {
    // A failed result in kept_ also blocks a new load, until finishLoad has reported it or release
    // has dropped it.
    if (shownScene_ != nullptr || loads_->hasLoad() || kept_.has_value()) return;
    std::shared_ptr<rhi::Buffer> offered;
    // The old staging buffer is reused only once the device has passed its fence, since before
    // that the GPU may still be reading it. Otherwise the job gets null.
    if (heldStaging_.buffer != nullptr && device_.completedValue() >= heldStaging_.fence)
        offered = std::move(heldStaging_.buffer);
    const PicturesStatus status = pictures_->status();
    rhi::Device* device = &device_;
    loads_->launch(
        [device, loader = loader_, status, offered = std::move(offered)](const std::atomic<bool>& cancel) mutable {
            return runLoad(*device, loader, status, std::move(offered), cancel);
        });
}

LoadResult CinematicStage::runLoad(rhi::Device& device, const Loader& loader, const PicturesStatus& status,
                                   std::shared_ptr<rhi::Buffer> offered, const std::atomic<bool>& cancel) {
    try {
        auto scene = loader();
        if (!scene.ok) return LoadResult::failure(std::move(scene.error));
        if (cancel.load()) return LoadResult::failure("dropped");
        Loaded loaded;
        loaded.scene = std::move(scene.value);
        loaded.staged =
            render::stageScene(device, loaded.scene->drawer->scene, render::kSceneRingBytes, true, std::move(offered));
        // Cancellation is looked at between the long steps, so an abandoned job stops at the next
        // one. Returning here lets Loaded's destructor retire what was staged.
        if (cancel.load()) return LoadResult::failure("dropped");
        loaded.prep = CinematicPictures::prepareHandover(device, *loaded.scene, status);
        if (cancel.load()) return LoadResult::failure("dropped");
        return LoadResult(std::move(loaded));
    } catch (const std::exception& e) {
        // Standard exceptions become an ordinary failure, so they reach the loop thread through
        // the same result.
        return LoadResult::failure("the cinematic: " + std::string(e.what()));
    }
}

void CinematicStage::pollLoad() {
    if (kept_.has_value()) return;
    loads_->collectFreed();
    if (loads_->hasLoad() && loads_->ready()) kept_.emplace(loads_->take());
}

void CinematicStage::giveUpKept() {
    // Called whether or not a handover has begun, because ready also comes here when the upload
    // itself throws.
    pictures_->endHandover();
    handoverBegun_ = false;
    if (kept_.has_value()) {
        loads_->freeLater(std::move(*kept_));
        kept_.reset();
    }
}

// True means that the caller need not wait, not that the scene is shown: a failed load and an
// unpaced one also give true. Each call does either an upload step or a handover step. With wait,
// one call finishes the upload and begins the handover, and the next runs it to its end.
bool CinematicStage::ready(bool wait) {
    if (shownScene_ != nullptr) return true;
    pollLoad();
    if (!kept_.has_value()) return !pacedLoad_;
    if (!kept_->ok) return true;
    try {
        Loaded& loaded = kept_->value;
        if (handoverBegun_) {
            bool done = pictures_->stepHandover();
            while (wait && !done) done = pictures_->stepHandover();
            if (done) adoptLoaded();
        } else {
            render::FrameRecorder& recorder = pictures_->recorder();
            if (wait)
                recorder.uploadStagedScene(*loaded.staged, 1);
            else
                recorder.uploadStagedStep(*loaded.staged, kPacedUploadBytes);
            if (loaded.staged->uploaded()) {
                // Ownership stays in kept_ while the pictures work on raw pointers. The prepared
                // part is moved out, so this may happen only once per load, which handoverBegun_
                // ensures.
                pictures_->beginReplace(loaded.scene.get(), loaded.staged.get(), std::move(loaded.prep));
                handoverBegun_ = true;
            }
        }
    } catch (const std::exception& e) {
        std::string text = e.what();
        giveUpKept();
        // giveUpKept has emptied kept_, so the error is put there for finishLoad to report.
        kept_.emplace(LoadResult::failure(std::move(text)));
    }
    return shownScene_ != nullptr || !pacedLoad_ || (kept_.has_value() && !kept_->ok);
}

Outcome<Done> CinematicStage::finishLoad() {
    if (shownScene_ != nullptr) return Done{};
    if (!kept_.has_value() && !loads_->hasLoad()) load();
    if (!kept_.has_value()) kept_.emplace(loads_->take());
    if (kept_->ok) return completeHandover();
    std::string text = std::move(kept_->error);
    // Dropping the failure allows a later load to try again.
    kept_.reset();
    return Outcome<Done>::failure(std::move(text));
}

Outcome<Done> CinematicStage::completeHandover() {
    try {
        Loaded& loaded = kept_->value;
        // A handover that ready has already begun is carried on from where it stands.
        if (!handoverBegun_) {
            pictures_->beginReplace(loaded.scene.get(), loaded.staged.get(), std::move(loaded.prep));
            handoverBegun_ = true;
        }
        while (!pictures_->stepHandover()) {}
    } catch (const std::exception& e) {
        std::string text = e.what();
        // Here the error is returned directly and kept_ stays empty, unlike in ready.
        giveUpKept();
        return Outcome<Done>::failure("the cinematic's scene on the GPU: " + text);
    }
    adoptLoaded();
    return Done{};
}

void CinematicStage::adoptLoaded() {
    // Taken into a local first, because staged is still needed for its staging buffer at the end;
    // the local's destructor then retires it.
    Loaded loaded = std::move(kept_->value);
    kept_.reset();
    handoverBegun_ = false;
    shownScene_ = std::move(loaded.scene);
    loads_->freeLater(shownScene_->drawer->takeTexels());
    heldStaging_.release();
    heldStaging_ = loaded.staged->takeStagingBuffer();
}

// The loader and the load queue are kept, so load may be called again afterwards.
void CinematicStage::release() {
    loads_->abandon();
    if (handoverBegun_) {
        pictures_->endHandover();
        handoverBegun_ = false;
    }
    if (kept_.has_value()) {
        loads_->freeLater(std::move(*kept_));
        kept_.reset();
    }
    if (shownScene_ != nullptr) {
        // The pictures let go of the scene before it is passed on to be freed.
        pictures_->dropScene();
        loads_->freeLater(std::move(shownScene_));
    }
}

Outcome<CinematicLive> startCinematic(rhi::Device& device, const std::string& discLocation,
                                      std::span<const assets::RgbaSheet> sheets, const render::Settings& settings,
                                      std::uint32_t threads, std::uint32_t width, std::uint32_t height,
                                      const core::Clock& clock, bool pacedLoad, std::uint32_t skinPolicy,
                                      render::AntiAliasing antiAliasing, render::TextureEncoder* encoder) {
    // The plan is read and checked on the calling thread, so a bad disc or script is refused
    // before the pictures or the job exist.
    auto plan = readCinematicPlan(discLocation);
    if (!plan.ok) return Outcome<CinematicLive>::failure(std::move(plan.error));
    CinematicLive live;
    ui::initCinematicState(live.state);
    live.state = std::move(plan.value);
    live.pictures =
        std::make_unique<CinematicPictures>(device, sheets, width, height, clock, true, skinPolicy, antiAliasing);
    const render::CompressionDevice compression{device.supportsFormat(rhi::Format::BC7, rhi::FormatSampled), encoder};
    // Everything is captured by value because the job may run after this function has returned.
    // The encoder is only a pointer inside compression and must outlive the loads.
    CinematicStage::Loader loader = [discLocation, settings, threads, compression]() {
        return loadCinematicScene(discLocation, settings, threads, compression);
    };
    // The stage keeps the address of the heap-allocated pictures, which does not change when live
    // is moved out.
    live.stage = std::make_unique<CinematicStage>(device, *live.pictures, std::move(loader), pacedLoad);
    live.stage->load();
    return Outcome<CinematicLive>(std::move(live));
}

} // namespace varnel::host::live
