#pragma once
// The cinematic's pictures: one frame recorder records every picture of the
// cinematic, scene frames through the shown scene's drawer and card frames
// through the cards' screen pass. A freshly loaded scene is moved onto the
// recorder by a handover of small steps on the loop thread, so no single
// call carries all the set-up work; the old scene is drawn until the new one
// is set. The skinning decision of the first load is kept for later loads
// of the same character.

#include "core/clock.hpp"
#include "core/outcome.hpp"
#include "render/execute/character_skin.hpp"
#include "render/execute/frame_recorder.hpp"
#include "render/execute/gpu_scene.hpp"
#include "render/post/anti_aliasing.hpp"
#include "render/screen_pass/screen_pass.hpp"
#include "render/targets/picture_upload.hpp"
#include "rhi/device.hpp"
#include "ui/character_skin_choice.hpp"
#include "ui/cinematic/cinematic_scene.hpp"
#include "ui/cinematic_run/cinematic_run.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varnel::host {

// What the load job is told of the pictures.
struct PicturesStatus {
    bool wantsCards = false; // the cards' pass is not made yet
    ui::KeptSkinningSummary kept;
    std::uint32_t frameSlots = 0;
    std::uint32_t skinPolicy = 0;
};

// What the load thread prepares for the handover.
struct HandoverPrep {
    std::optional<render::PictureUpload> cardsUpload;
    std::unique_ptr<render::CharacterSkinPass> gpuPass;
    std::string note; // why the GPU pass could not be made, or empty
};

// The stretch and the line a 2D screen is drawn with on an output.
struct PictureScale {
    float stretch = 1.0f;
    float line = 224.0f;
};
PictureScale widenedScale(bool widen, std::uint32_t width, std::uint32_t height);

// One view per card picture of the scene, in its order.
std::vector<render::RgbaView> cardPictureViews(const CinematicScene& scene);

class CinematicPictures {
public:
    CinematicPictures(rhi::Device& device, std::span<const assets::RgbaSheet> sheets, std::uint32_t width,
                      std::uint32_t height, const core::Clock& clock, bool widen, std::uint32_t skinPolicy,
                      render::AntiAliasing antiAliasing);
    ~CinematicPictures();
    CinematicPictures(const CinematicPictures&) = delete;
    CinematicPictures& operator=(const CinematicPictures&) = delete;

    PicturesStatus status() const;
    // On the load thread; touches nothing of the pictures.
    static HandoverPrep prepareHandover(rhi::Device& device, CinematicScene& scene, const PicturesStatus& status);

    // A second handover before the first is done stops the program.
    void beginReplace(CinematicScene* scene, render::StagedScene* staged, HandoverPrep&& prep);
    // One step of the handover; true when none is left.
    bool stepHandover();
    void endHandover();
    void dropScene();

    // The frame's picture into the output, left in `finalState`.
    core::Outcome<std::uint64_t> draw(const ui::CinematicFrame& frame, rhi::Texture& output, std::uint32_t finalState);

    bool drewView() const { return drewView_; }
    const CinematicScene* shownScene() const { return shownScene_; }
    render::FrameRecorder& recorder() { return recorder_; }
    bool handingOver() const { return handover_ != nullptr; }
    bool cardsMade() const { return cardsPass_.has_value(); }

private:
    struct Handover {
        CinematicScene* scene = nullptr;
        render::StagedScene* staged = nullptr;
        HandoverPrep prep;
        std::uint8_t state = 0;
        bool sceneSet = false;
        std::unique_ptr<ui::SkinChoice> skin;
    };

    void makeCardsPass(const CinematicScene& scene, std::optional<render::PictureUpload>& upload);

    rhi::Device& device_;
    CinematicScene* shownScene_ = nullptr;
    ui::KeptSkinning keptSkinning_;
    render::FrameRecorder recorder_;
    std::vector<render::RgbaView> cardViews_;
    std::optional<render::ScreenPass> cardsPass_;
    render::ScreenDrawList cardList_; // the last card's primitives, kept for their storage
    bool drewView_ = false;
    bool widen_ = true;
    std::uint32_t skinPolicy_ = 0;
    std::unique_ptr<Handover> handover_;
};

} // namespace varnel::host
