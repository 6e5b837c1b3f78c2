/*
 * Draws the flow's screens by sending each picture, by its variant number, to the pass or recorder
 * that can show it. Menus take a longer way: their 2D layer is built on the job thread while the
 * loop thread may record the 3D scene, and the two meet at waitIdle before the layer is read. The
 * held layer is reused between menus pictures, and a picture of any other variant drops it. The
 * figures of the last picture are kept beside this, for lastFrameStats.
 */
#include "host/live/screens/screen_pictures.hpp"

#include "host/menu_scene/menu_scene_painter.hpp"
#include "render/menu/menu_art_set.hpp"
#include "render/menus/menu_recorder.hpp"
#include "ui/cinematic/cinematic_pictures.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace varnel::host::live {

namespace {

constexpr std::uint32_t kFramesInFlight = 2;
// The variant decides which type draw casts the untyped picture pointer to, so whoever fills a
// ScreenPicture must pair these numbers with the matching frame type.
constexpr std::uint32_t kLogo = 0, kTitle = 1, kLoading = 2, kCinematic = 3, kMenus = 4;

} // namespace

render::PicturePlacement titlePlacement(std::uint32_t width, std::uint32_t height) {
    if (width != 0 && height != 0) {
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        if (aspect > 1.3333334f) {
            // The stretch is how much wider than 4:3 the output is, up to the cap. At 3:2 it is
            // 1.125 and the middle line lies near 225.02; at 16:9 the ratio 1.333 is cut to
            // 1.2444445, which puts the line at 226.
            const float stretch = std::min(1.2444445f, aspect / 1.3333334f);
            return {stretch, (stretch - 1.0f) / 0.24444449f * 2.0f + 224.0f};
        }
    }
    return {1.0f, 224.0f};
}

// Both loads that can fail come before the object exists, so a failure leaves no half-built
// pictures behind. The art then moves into its members before the passes are made from it; those
// members are declared ahead of their passes, so they are destroyed after them.
core::Outcome<std::unique_ptr<ScreenPictures>> ScreenPictures::loadArt(rhi::Device& device,
                                                                       const load::ScreensData& screens) {
    using Result = core::Outcome<std::unique_ptr<ScreenPictures>>;
    auto art = render::loadLogoArt(screens.logo.file, screens.logo.scene.focalLength, screens.logo.scene.verticalScale);
    if (!art.ok) return Result::failure("the logo's art: " + art.error);
    auto title = render::loadTitlePictures(screens.title.pictures);
    if (!title.ok) return Result::failure("the title's pictures: " + title.error);
    std::unique_ptr<ScreenPictures> pictures(new ScreenPictures());
    pictures->device_ = &device;
    pictures->logoArt_ = std::move(art.value);
    pictures->titlePictures_ = std::move(title.value);
    pictures->loadingPictures_ = render::makeLoadingPictures(screens.loadingScreen);
    pictures->logoPass_ = std::make_unique<render::LogoPass>(device, *pictures->logoArt_, kFramesInFlight);
    pictures->titlePass_ =
        std::make_unique<render::ScreenPass>(device, pictures->titlePictures_->sheets, kFramesInFlight);
    const render::RgbaView loading[1] = {pictures->loadingPictures_->sheet};
    pictures->screenPass_ = std::make_unique<render::ScreenPass>(device, loading, kFramesInFlight);
    pictures->list_.primitives.reserve(render::kScreenQuadCapacity);
    return pictures;
}

ScreenPictures::~ScreenPictures() = default;

// Records a draw list that is never filled, so the output still gets a submitted picture and a
// fence to wait on, with nothing drawn over the background.
core::Outcome<std::uint64_t> ScreenPictures::blank(rhi::Texture& output, std::uint32_t finalUsage) {
    return screenPass_->record(empty_, output, finalUsage, {1.0f, 224.0f});
}

core::Outcome<std::uint64_t> ScreenPictures::draw(const ScreenPicture& picture, bool fresh, rhi::Texture& output,
                                                  std::uint32_t finalUsage) {
    using Result = core::Outcome<std::uint64_t>;
    // Only the menus keep their layer from picture to picture. The job
    // thread is idle here: every menus picture waits for it.
    if (picture.variant != kMenus) layerValid_ = false;
    // Starts as the failure, so a variant that no case below handles falls through the default
    // with this text.
    Result result =
        Result::failure("a screen picture of variant " + std::to_string(picture.variant) + ", which no screen draws");
    switch (picture.variant) {
        case kLogo: {
            const auto& frame = *static_cast<const view::LogoFrame*>(picture.picture);
            // Only a picture that follows ticks goes through draw; a repeat of the same game state
            // goes through show.
            result = fresh ? logoPass_->draw(frame, output, finalUsage) : logoPass_->show(frame, output, finalUsage);
            break;
        }
        case kTitle: {
            const auto& frame = *static_cast<const view::TitleFrame*>(picture.picture);
            auto list = render::buildTitleScreen(frame, titlePictures_->keys, titlePictures_->glows,
                                                 titlePictures_->firstGridMask);
            if (!list.ok) {
                result = Result::passOn(list);
                break;
            }
            result = titlePass_->record(list.value, output, finalUsage,
                                        titlePlacement(output.desc().width, output.desc().height));
            break;
        }
        case kLoading: {
            const auto& frame = *static_cast<const view::LoadingFrame*>(picture.picture);
            auto list = render::buildLoadingScreen(frame, static_cast<float>(loadingPictures_->width),
                                                   static_cast<float>(loadingPictures_->height));
            if (!list.ok) {
                result = Result::passOn(list);
                break;
            }
            result = screenPass_->record(list.value, output, finalUsage, {1.0f, 224.0f});
            break;
        }
        case kCinematic: {
            const auto& frame = *static_cast<const ui::CinematicFrame*>(picture.picture);
            result = cinematic_ != nullptr ? cinematic_->draw(frame, output, finalUsage) : blank(output, finalUsage);
            break;
        }
        case kMenus:
            result = drawMenus(static_cast<const MenuScenePicture*>(picture.picture), fresh, output, finalUsage);
            break;
        default:
            break;
    }
    lastWasCinematic_ = result.ok && picture.variant == kCinematic;
    // drawMenus has already set the flag for this picture; this line can only clear it, when the
    // draw failed or another screen was shown.
    lastWasScene_ = result.ok && picture.variant == kMenus && lastWasScene_;
    return result;
}

// The cinematic pointer is tested again because setCinematic may have changed it since the last
// draw. A cinematic picture that drew no view has no figures, so the answer is then null.
const render::FrameStats* ScreenPictures::lastFrameStats() const {
    if (lastWasCinematic_ && cinematic_ != nullptr && cinematic_->drewView())
        return &cinematic_->recorder().lastFrameStats();
    if (lastWasScene_) return &sceneStats_;
    return nullptr;
}

core::Outcome<std::uint64_t> ScreenPictures::drawMenus(const MenuScenePicture* menus, bool fresh, rhi::Texture& output,
                                                       std::uint32_t finalUsage) {
    using Result = core::Outcome<std::uint64_t>;
    // The menus can be asked for before their assets are there, so each pointer that the layer
    // build and the recorder need is tested here, ahead of any use.
    const bool drawable =
        menuRecorder_ != nullptr && menus != nullptr && menus->art != nullptr && menus->trace != nullptr;
    const bool pause = menus != nullptr && menus->pause;
    if (!drawable) {
        // Before the menus' assets: the pause cannot be drawn, the menus are black.
        if (pause) return Result::failure("the game's pause has no menu pictures to draw with");
        return blank(output, finalUsage);
    }
    // The band and the ending's pages the frame names go in place first (not
    // for the pause); then the layer over black, or over the race picture
    // for the pause.
    if (!pause && modeBand_) render::modeBandWriter(*modeBand_, *menus->trace);
    if (!pause && endingSheets_) endingSheets_->write(menus->trace->calls);
    const float width = render::menu::menuLayerWidth(output.desc().width, output.desc().height);
    // Posts the build before the scene is recorded, so that the two can run side by side.
    startMenuLayer(*menus, width, fresh);
    // Cleared before the painter runs: if it throws, draw never reaches its own update, and the
    // previous picture's figures would otherwise still be reported.
    lastWasScene_ = false;
    if (painter_ != nullptr && !pause) {
        // The painter records the scene while the layer is built, and asks
        // for the layer when it lays it.
        const MenuScenePainter::LayerSource held = [this]() -> const render::menu::MenuLayerResult& {
            jobs_.waitIdle();
            return *layer_;
        };
        Result drawn = Result::failure("the menus' 3D scene drew nothing");
        try {
            drawn = painter_->drawFrom(*menus, held, output, finalUsage, fresh);
        } catch (...) {
            // The job may still be reading the caller's art set and trace, so it must finish
            // before the exception unwinds past their owner.
            jobs_.waitIdle();
            throw;
        }
        // The painter may return without having asked for the layer, for instance on a failure, so
        // the wait inside `held` is not enough to leave the thread idle.
        jobs_.waitIdle();
        if (drawn.ok && painter_->lastFrameValid()) {
            const auto& f = painter_->lastFrame();
            sceneStats_ = render::FrameStats{f[0], f[1], f[2], f[3], f[4], f[5]};
            lastWasScene_ = true;
        }
        return drawn;
    }
    // Without the painter, nothing else waits for the build, and layer_ may be null or about to be
    // swapped until the job is done.
    jobs_.waitIdle();
    return render::recordMenuLayer(*menuRecorder_, *layer_, bindings_, fresh, !pause, output, finalUsage);
}

// Resets first, so null disarms the band and arming again starts with a new writer. With no
// recorder set the band stays unarmed without an error, and a later setMenuRecorder disarms it
// again, so the recorder goes first.
void ScreenPictures::setModeBand(const assets::ModePicturePack* pack) {
    modeBand_.reset();
    if (pack == nullptr || menuRecorder_ == nullptr) return;
    modeBand_.emplace();
    modeBand_->recorder = menuRecorder_;
    modeBand_->pack = pack;
}

void ScreenPictures::setEndingSheets(const assets::EndingPages* pages) {
    endingSheets_.reset();
    if (pages == nullptr || menuRecorder_ == nullptr) return;
    endingSheets_ = render::endingSheetWriter(*menuRecorder_, *pages);
}

// The wait comes first because the job writes the key and the valid flag that are compared next.
// Art and trace are compared by address, so a trace rewritten in place is noticed only when
// `force` is set; the width must match exactly.
void ScreenPictures::startMenuLayer(const MenuScenePicture& menus, float width, bool force) {
    jobs_.waitIdle();
    if (!force && layerValid_ && layerKey_.art == menus.art && layerKey_.trace == menus.trace &&
        layerKey_.width == width)
        return;
    // Stays false until buildHeldLayer has finished, so an unfinished build is never taken for a
    // held layer.
    layerValid_ = false;
    jobArt_ = menus.art;
    jobTrace_ = menus.trace;
    jobWidth_ = width;
    // One pointer captured: the job's function needs no storage of its own.
    jobs_.post([this] { buildHeldLayer(); });
}

// Runs on the job thread. The first build makes a spare and swaps it into the empty layer_,
// leaving the spare null; the second makes another, and from the third on the two results take
// turns.
void ScreenPictures::buildHeldLayer() {
    if (!spare_) spare_ = std::make_unique<render::menu::MenuLayerResult>();
    jobArt_->buildLayer(*spare_, *jobTrace_, jobWidth_);
    std::swap(layer_, spare_);
    layerKey_ = {jobArt_, jobTrace_, jobWidth_};
    layerValid_ = true;
    ++layerBuilds_;
}

// Drops the passes' pictures only; the passes themselves, the loaded art and the held layer stay.
// The menu recorder is not owned and may not be set yet.
void ScreenPictures::releaseGpuObjects() {
    logoPass_->dropPictures();
    titlePass_->dropPictures();
    screenPass_->dropPictures();
    if (menuRecorder_ != nullptr) menuRecorder_->releaseGpuObjects();
}

} // namespace varnel::host::live
