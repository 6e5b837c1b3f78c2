#include "ui/cinematic/cinematic_pictures.hpp"

#include "core/contract.hpp"
#include "render/execute/executor.hpp"
#include "render/screen_pass/cinematic_cards.hpp"

#include <cstdio>
#include <utility>

namespace varnel::host {

using core::Outcome;

namespace {

constexpr std::uint32_t kPictureSlots = 2;
constexpr float kNarrowAspect = 1.3333334f;

} // namespace

PictureScale widenedScale(bool widen, std::uint32_t width, std::uint32_t height) {
    PictureScale scale;
    if (!widen || width == 0 || height == 0) return scale;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    if (!(aspect > kNarrowAspect)) return scale;
    scale.stretch = std::min(1.2444445f, aspect / kNarrowAspect);
    scale.line = (scale.stretch - 1.0f) / 0.24444449f * 2.0f + 224.0f;
    return scale;
}

std::vector<render::RgbaView> cardPictureViews(const CinematicScene& scene) {
    std::vector<render::RgbaView> views;
    views.reserve(scene.cardPictures.size());
    for (const ui::CardPicture& card : scene.cardPictures)
        views.push_back({card.width, card.height, card.rgba.data(), card.rgba.size()});
    return views;
}

CinematicPictures::CinematicPictures(rhi::Device& device, std::span<const assets::RgbaSheet> sheets,
                                     std::uint32_t width, std::uint32_t height, const core::Clock& clock, bool widen,
                                     std::uint32_t skinPolicy, render::AntiAliasing antiAliasing)
    : device_(device),
      recorder_(device, render::makeEmptyScene(), sheets, width, height, clock, antiAliasing, kPictureSlots, nullptr),
      widen_(widen), skinPolicy_(skinPolicy) {}

CinematicPictures::~CinematicPictures() = default;

PicturesStatus CinematicPictures::status() const {
    PicturesStatus s;
    s.wantsCards = !cardsPass_.has_value();
    s.kept = ui::summaryOf(keptSkinning_);
    s.frameSlots = static_cast<std::uint32_t>(recorder_.frameSlotCount());
    s.skinPolicy = skinPolicy_;
    return s;
}

HandoverPrep CinematicPictures::prepareHandover(rhi::Device& device, CinematicScene& scene,
                                                const PicturesStatus& status) {
    HandoverPrep prep;
    if (status.wantsCards) {
        const std::vector<render::RgbaView> views = cardPictureViews(scene);
        prep.cardsUpload.emplace(render::uploadPictures(device, views, "screen image"));
    }
    ui::PreparedSkinPass made =
        ui::makeGpuSkinPass(device, scene.skinData, status.frameSlots, status.skinPolicy, status.kept);
    prep.gpuPass = std::move(made.pass);
    prep.note = std::move(made.note);
    return prep;
}

void CinematicPictures::beginReplace(CinematicScene* scene, render::StagedScene* staged, HandoverPrep&& prep) {
    if (handover_ != nullptr) core::contractViolated("CinematicPictures::beginReplace: a handover is not done");
    handover_ = std::make_unique<Handover>();
    handover_->scene = scene;
    handover_->staged = staged;
    handover_->prep = std::move(prep);
}

bool CinematicPictures::stepHandover() {
    if (handover_ == nullptr) return true;
    Handover& h = *handover_;
    CinematicScene& scene = *h.scene;
    if (h.state == 0) {
        h.state = 1;
        if (!cardsPass_.has_value()) {
            recorder_.setHudSheets(recorder_.makeHudSheets(scene.drawer->hudArt.pictures));
            return false;
        }
    }
    if (h.state == 1) {
        h.state = 2;
        if (cardsPass_.has_value()) {
            h.prep.cardsUpload.reset();
        } else {
            makeCardsPass(scene, h.prep.cardsUpload);
            h.prep.cardsUpload.reset();
            return false;
        }
    }
    if (h.state == 2) {
        recorder_.setScene(*h.staged);
        shownScene_ = h.scene;
        h.state = 3;
        h.sceneSet = true;
        return false;
    }
    if (h.state == 3) {
        const auto slots = static_cast<std::uint32_t>(recorder_.frameSlotCount());
        h.skin.reset();
        ui::PreparedSkinPass prepared{std::move(h.prep.gpuPass), std::move(h.prep.note)};
        const render::SceneCharacterGeometry* geometry = scene.drawer->scene.characterGeometry.get();
        h.skin = ui::chooseCharacterSkinning(device_, scene.poser.get(), geometry, &scene.skinData, &scene.skinMode,
                                             slots, skinPolicy_, keptSkinning_, std::move(prepared));
        h.state = 4;
        if (!h.skin->decided) return false;
    }
    ui::checkGpuSkinning(*h.skin);
    if (!h.skin->decided) return false;
    if (h.skin->useGpu && h.skin->pass != nullptr)
        recorder_.useCharacterSkin(h.skin->pass);
    else
        recorder_.useCharacterSkin(nullptr);
    std::printf("%s\n", h.skin->note.c_str());
    std::fflush(stdout);
    handover_.reset();
    return true;
}

void CinematicPictures::makeCardsPass(const CinematicScene& scene, std::optional<render::PictureUpload>& upload) {
    cardViews_ = cardPictureViews(scene);
    cardsPass_.reset();
    if (upload.has_value() && upload->textures.size() == cardViews_.size()) {
        cardsPass_.emplace(device_, *upload, kPictureSlots);
        // The copies are submitted now, ahead of the pass's first list.
        upload->finish(false);
    } else
        cardsPass_.emplace(device_, std::span<const render::RgbaView>(cardViews_), kPictureSlots);
    for (render::RgbaView& view : cardViews_) {
        view.pixels = nullptr;
        view.bytes = 0;
    }
}

void CinematicPictures::endHandover() {
    if (handover_ == nullptr) return;
    const bool sceneSet = handover_->sceneSet;
    handover_.reset();
    if (sceneSet) {
        recorder_.dropScene();
        shownScene_ = nullptr;
    }
}

void CinematicPictures::dropScene() {
    recorder_.dropScene();
    shownScene_ = nullptr;
}

Outcome<std::uint64_t> CinematicPictures::draw(const ui::CinematicFrame& frame, rhi::Texture& output,
                                               std::uint32_t finalState) {
    using Result = Outcome<std::uint64_t>;
    drewView_ = false;
    const PictureScale scale = widenedScale(widen_, recorder_.outputWidth(), recorder_.outputHeight());
    const auto finalUse = static_cast<rhi::Use>(finalState);
    if (frame.shotKind == 2 && !frame.cardPrimitives.empty()) {
        auto built = render::buildCardPrimitives(cardList_, frame, cardViews_);
        if (!built.ok) return Result::failure("the card: " + built.error);
        if (!cardsPass_.has_value()) return Result::failure("the cinematic's cards are not in place");
        return cardsPass_->record(cardList_, output, finalState, {scale.stretch, scale.line});
    }
    if (shownScene_ == nullptr) return Result::failure("the cinematic's scene is not in place");
    render::SceneDrawer& drawer = *shownScene_->drawer;
    if (drawer.settings.width != recorder_.outputWidth() || drawer.settings.height != recorder_.outputHeight())
        drawer.setOutputSize(recorder_.outputWidth(), recorder_.outputHeight());
    auto stream = drawCinematicCharacter(*shownScene_, frame, scale.stretch, scale.line);
    if (!stream.ok) return Result::failure(std::move(stream.error));
    if (stream.value != nullptr && recorder_.gpuCaughtUp()) {
        Result recorded = recorder_.recordView(*stream.value, output, finalUse);
        drewView_ = recorded.ok;
        return recorded;
    }
    return recorder_.recordBlank(output, finalUse);
}

} // namespace varnel::host
