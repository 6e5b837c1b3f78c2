#pragma once
// Every picture of the flow that is not a race picture: the opening logo,
// the title, the Now Loading wait, the cinematic (through the cinematic's
// pictures, a blank picture until they are given), the menus and the race
// pause's menus over the race picture. Each draw records and submits
// the picture's work into the output and answers its fence.
//
// The menus' 2D layer is built on a job thread of the pictures' own and
// kept; once the menus' scene painter is given, a menus picture is drawn
// through it (the 3D scene beneath the layer, which it asks for only when
// it lays it): a picture that follows no tick draws the layer it holds when the
// art set, the trace and the layer width are the ones it was built from.
// The loop thread touches the held layer only after waiting for that
// thread, which is idle again whenever a draw returns.

#include "core/job_thread.hpp"
#include "core/outcome.hpp"
#include "host/race/frame_sink.hpp"
#include "load/screens_assets.hpp"
#include "render/execute/frame_recorder.hpp"
#include "render/logo_pass/logo_pass.hpp"
#include "render/menu/menu_layer.hpp"
#include "render/menus/ending_sheets.hpp"
#include "render/menus/layer_record.hpp"
#include "render/menus/mode_band.hpp"
#include "render/present/presenter.hpp"
#include "render/screen_pass/screen_lists.hpp"
#include "render/screen_pass/screen_pass.hpp"
#include "rhi/device.hpp"
#include "ui/cinematic_run/cinematic_run.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace varnel::render {
struct FrameStats;
class MenuRecorder;
} // namespace varnel::render

namespace varnel::host {
class CinematicPictures;
} // namespace varnel::host

namespace varnel::host::live {

class MenuScenePainter;

// The title's wide-screen placement on a width x height output: the stretch
// up to 1.2444445 and the middle line from 224 to 226; (1, 224) on outputs
// of 4:3 or narrower and on an output of no size.
render::PicturePlacement titlePlacement(std::uint32_t width, std::uint32_t height);

class ScreenPictures {
public:
    // Loads the logo's art and the title's and loading screen's pictures and
    // builds the passes (two frames in flight each). Failures: "the logo's
    // art: " or "the title's pictures: " and the cause.
    static core::Outcome<std::unique_ptr<ScreenPictures>> loadArt(rhi::Device& device,
                                                                  const load::ScreensData& screens);
    ~ScreenPictures();
    ScreenPictures(const ScreenPictures&) = delete;
    ScreenPictures& operator=(const ScreenPictures&) = delete;

    // The cinematic's pictures, once the cinematic has started; must outlive
    // the screen pictures. Until then a cinematic frame is black.
    void setCinematic(CinematicPictures* cinematic) { cinematic_ = cinematic; }
    // The recorder of the menus' sheets, once the menus' assets are there;
    // must outlive the pictures. Until then a menus picture is black and
    // the pause's picture fails.
    // A new recorder disarms the mode band and the ending's pages.
    void setMenuRecorder(render::MenuRecorder* recorder) {
        menuRecorder_ = recorder;
        modeBand_.reset();
        endingSheets_.reset();
    }
    // The menus' scene painter, once the menus are there; must outlive the
    // pictures or be taken back (null) first. The pause's menus go on
    // without it.
    void setMenuPainter(MenuScenePainter* painter) { painter_ = painter; }
    MenuScenePainter* menuPainter() const { return painter_; }
    // Arms the mode band writer into the menu recorder (set before) with the
    // menus' mode pictures' pack, its counts cleared; must outlive the
    // pictures. Every menus picture then writes the band its frame names.
    void setModeBand(const assets::ModePicturePack* pack);
    // The armed mode band writer, or null.
    const render::ModeBand* modeBand() const { return modeBand_ ? &*modeBand_ : nullptr; }
    // Arms the ending's pages into the menu recorder (set before), their
    // slots and counts cleared; must outlive the pictures. Every menus
    // picture (not the pause's) then puts the pictures its frame asks for in
    // place of the ending's sheets.
    void setEndingSheets(const assets::EndingPages* pages);
    // The armed ending pages' writer, or null.
    const render::EndingSheetWriter* endingSheets() const { return endingSheets_ ? &*endingSheets_ : nullptr; }
    // `fresh`: ticks came before this picture (a new game state).
    core::Outcome<std::uint64_t> draw(const ScreenPicture& picture, bool fresh, rhi::Texture& output,
                                      std::uint32_t finalUsage);
    // The frame recorder's figures of the last picture when the cinematic
    // or the menus' scene drew a view of its scene; else null.
    const render::FrameStats* lastFrameStats() const;
    // Gives the passes' pictures back to the device; they are made again at
    // their next use.
    void releaseGpuObjects();

    bool lastWasCinematic() const { return lastWasCinematic_; }
    // Layers built so far, and whether one is held.
    std::uint64_t layerBuilds() const { return layerBuilds_; }
    bool layerHeld() const { return layerValid_; }
    render::LogoPass& logoPass() { return *logoPass_; }
    render::ScreenPass& titlePass() { return *titlePass_; }
    render::ScreenPass& screenPass() { return *screenPass_; }

private:
    ScreenPictures() = default;
    core::Outcome<std::uint64_t> blank(rhi::Texture& output, std::uint32_t finalUsage);
    core::Outcome<std::uint64_t> drawMenus(const MenuScenePicture* menus, bool fresh, rhi::Texture& output,
                                           std::uint32_t finalUsage);
    // Keeps the held layer when not `force` and it was built from the
    // picture's art set and trace at `width`; else posts its build.
    void startMenuLayer(const MenuScenePicture& menus, float width, bool force);
    void buildHeldLayer();

    rhi::Device* device_ = nullptr;

    std::unique_ptr<render::LogoArt> logoArt_;
    std::unique_ptr<render::LogoPass> logoPass_;
    std::unique_ptr<render::TitlePictures> titlePictures_;
    std::unique_ptr<render::ScreenPass> titlePass_;
    std::unique_ptr<render::LoadingPictures> loadingPictures_;
    std::unique_ptr<render::ScreenPass> screenPass_;
    CinematicPictures* cinematic_ = nullptr;
    bool lastWasCinematic_ = false;
    render::ScreenDrawList list_;
    render::ScreenDrawList empty_;
    render::MenuRecorder* menuRecorder_ = nullptr;
    MenuScenePainter* painter_ = nullptr;
    render::FrameStats sceneStats_; // the painter's figures of the last picture
    bool lastWasScene_ = false;
    std::optional<render::ModeBand> modeBand_;
    std::optional<render::EndingSheetWriter> endingSheets_;

    // What the held layer was built from (pointers compared, never read).
    struct LayerKey {
        const MenuArtSet* art = nullptr;
        const ui::menu::kit::CallTrace* trace = nullptr;
        float width = 0.0f;
    };
    // The job's inputs, written by the loop thread before it posts.
    MenuArtSet* jobArt_ = nullptr;
    const ui::menu::kit::CallTrace* jobTrace_ = nullptr;
    float jobWidth_ = 0.0f;
    // Written by the job, read by the loop thread after a wait. A build
    // goes into the spare and is swapped in, so both keep their storage.
    LayerKey layerKey_;
    std::unique_ptr<render::menu::MenuLayerResult> layer_;
    std::unique_ptr<render::menu::MenuLayerResult> spare_;
    render::LayerBindings bindings_;
    bool layerValid_ = false;
    std::uint64_t layerBuilds_ = 0;
    // Last: stopped first when the pictures go.
    core::JobThread jobs_;
};

// The main loop's screen drawing: each picture through the screen pictures
// into the presenter's target, left in `finalUsage`.
class ScreenPicturesDrawer final : public ScreenDrawer {
public:
    ScreenPicturesDrawer(ScreenPictures& pictures, render::Presenter& presenter, std::uint32_t finalUsage)
        : pictures_(pictures), presenter_(presenter), finalUsage_(finalUsage) {}
    core::Outcome<std::uint64_t> drawScreen(const ScreenPicture& picture, bool fresh) override {
        return pictures_.draw(picture, fresh, presenter_.target(), finalUsage_);
    }

private:
    ScreenPictures& pictures_;
    render::Presenter& presenter_;
    std::uint32_t finalUsage_;
};

} // namespace varnel::host::live
