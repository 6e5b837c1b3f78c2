#pragma once
// Every picture of the flow that is not a race picture: the opening logo,
// the title, the Now Loading wait, the cinematic (its cards; its other shots
// a blank picture until the cinematic's scene is given) and the menus (a blank picture, or the
// pause's failure, until the menus' recorder is given). Each draw records
// and submits the picture's work into the output and answers its fence.

#include "core/outcome.hpp"
#include "host/race/frame_sink.hpp"
#include "load/screens_assets.hpp"
#include "render/logo_pass/logo_pass.hpp"
#include "render/present/presenter.hpp"
#include "render/screen_pass/screen_lists.hpp"
#include "render/screen_pass/screen_pass.hpp"
#include "rhi/device.hpp"
#include "ui/cinematic_run/cinematic_data.hpp"
#include "ui/cinematic_run/cinematic_run.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace varnel::render {
struct FrameStats;
}

namespace varnel::host::live {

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

    // The cinematic's card pictures, read when the first card is drawn (the
    // cards' pass then holds them for the pictures' life); must outlive the
    // pictures.
    void setCardPictures(const std::vector<ui::CardPicture>* pictures) { cardPictures_ = pictures; }
    // `fresh`: ticks came before this picture (a new game state).
    core::Outcome<std::uint64_t> draw(const ScreenPicture& picture, bool fresh, rhi::Texture& output,
                                      std::uint32_t finalUsage);
    // The frame recorder's figures of the last picture when a cinematic or
    // the menus' scene drew it with one; none of them draws here yet.
    const render::FrameStats* lastFrameStats() const { return nullptr; }
    // Gives the passes' pictures back to the device; they are made again at
    // their next use.
    void releaseGpuObjects();

    bool lastWasCinematic() const { return lastWasCinematic_; }
    render::LogoPass& logoPass() { return *logoPass_; }
    render::ScreenPass& titlePass() { return *titlePass_; }
    render::ScreenPass& screenPass() { return *screenPass_; }

private:
    ScreenPictures() = default;
    core::Outcome<std::uint64_t> blank(rhi::Texture& output, std::uint32_t finalUsage);
    // Failures: "the cinematic's cards are not in place", "the card: " and
    // the list's refusal.
    core::Outcome<std::uint64_t> drawCard(const ui::CinematicFrame& frame, rhi::Texture& output,
                                          std::uint32_t finalUsage);

    rhi::Device* device_ = nullptr;

    std::unique_ptr<render::LogoArt> logoArt_;
    std::unique_ptr<render::LogoPass> logoPass_;
    std::unique_ptr<render::TitlePictures> titlePictures_;
    std::unique_ptr<render::ScreenPass> titlePass_;
    std::unique_ptr<render::LoadingPictures> loadingPictures_;
    std::unique_ptr<render::ScreenPass> screenPass_;
    const std::vector<ui::CardPicture>* cardPictures_ = nullptr;
    std::vector<render::RgbaView> cardViews_; // their sizes only, once the pass holds them
    std::unique_ptr<render::ScreenPass> cardsPass_;
    bool lastWasCinematic_ = false;
    render::ScreenDrawList list_;
    render::ScreenDrawList empty_;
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
