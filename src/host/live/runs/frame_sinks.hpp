#pragma once
// The frame sinks of runs nobody plays (and of the windowed run): the
// recorder sink records each picture into the presenter's target; the shot
// range sink wraps another and writes the last picture of every tick of a
// range as a PNG file. (The checking sink, which reads a picture's inputs
// back, sits beside them.)

#include "config/race_options.hpp"
#include "core/outcome.hpp"
#include "host/live/runs/shots.hpp"
#include "host/race/frame_sink.hpp"
#include "render/execute/frame_recorder.hpp"
#include "render/menu/menu_layer.hpp"
#include "render/menus/layer_record.hpp"
#include "render/present/presenter.hpp"
#include "rhi/device.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace varnel::host::live {

// The six words of a picture's figures: CPU frame, scene, resolve, HUD and
// compose nanoseconds, then the fence value the frame-log record reads.
using PictureFigures = std::array<std::uint64_t, 6>;

class RecorderSink final : public FrameSink {
public:
    // `demo` may be null; `targetUse` is the use the target is left in after
    // each picture (the copy source in runs nobody plays).
    RecorderSink(render::FrameRecorder& race, render::FrameRecorder* demo, render::Presenter& presenter,
                 rhi::Use targetUse);

    core::Outcome<std::uint64_t> drawRace(const render::CommandStream* view, std::uint8_t kind) override;
    core::Outcome<std::uint64_t> drawFacts(const render::FrameViews& frame, std::uint8_t kind) override;
    core::Outcome<std::uint64_t> drawScreen(const ScreenPicture& picture, std::uint8_t flag) override;
    core::Outcome<std::uint64_t> drawMenus(const MenusFrame& frame) override;
    const std::uint64_t* lastFigures() const override { return figures_.data() + 1; }
    std::uint64_t lastHudFence() const override { return lastNotFrameRecorder_ ? 0 : figures_[5]; }

    render::FrameRecorder& current() const { return *current_; }
    // The menus' layer the sink holds (built for `menusLayerWidth`), if any.
    bool holdsMenusLayer() const { return menusLayerHeld_; }
    float menusLayerWidth() const { return menusLayerWidth_; }
    const render::menu::MenuLayerResult& menusLayer() const { return menusLayer_; }

private:
    core::Outcome<render::FrameRecorder*> pick(std::uint8_t kind);
    void keepFigures();

    render::FrameRecorder* race_;
    render::FrameRecorder* demo_;
    render::FrameRecorder* current_;
    PictureFigures figures_{};
    bool lastNotFrameRecorder_ = false;
    render::Presenter& presenter_;
    rhi::Use targetUse_;
    render::menu::MenuLayerResult menusLayer_;
    render::LayerBindings menusBindings_;
    bool menusLayerHeld_ = false;
    float menusLayerWidth_ = 0;
};

// Where a range's pictures go: the --out text (the stem of the names) and
// the pictures' size.
struct ShotRangeOut {
    std::string out;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class ShotRangeSink final : public FrameSink {
public:
    // A picture count of 0 is taken as 1.
    ShotRangeSink(FrameSink& inner, rhi::Device& device, rhi::Texture& target, std::function<std::uint64_t()> ticks,
                  const TickRange& range, std::uint32_t pictures, ShotRangeOut out);

    core::Outcome<std::uint64_t> drawRace(const render::CommandStream* view, std::uint8_t kind) override;
    core::Outcome<std::uint64_t> drawFacts(const render::FrameViews& frame, std::uint8_t kind) override;
    core::Outcome<std::uint64_t> drawScreen(const ScreenPicture& picture, std::uint8_t flag) override {
        return inner_.drawScreen(picture, flag);
    }
    core::Outcome<std::uint64_t> drawMenus(const MenusFrame& frame) override { return inner_.drawMenus(frame); }
    const std::uint64_t* lastFigures() const override { return inner_.lastFigures(); }
    std::uint64_t lastHudFence() const override { return inner_.lastHudFence(); }

    std::uint64_t written() const { return written_; }
    std::uint64_t black() const { return black_; }
    std::uint64_t firstHash() const { return firstHash_; }
    std::uint64_t lastHash() const { return lastHash_; }
    std::uint64_t allHash() const { return allHash_; }

private:
    core::Outcome<std::uint64_t> writeAfter(core::Outcome<std::uint64_t> drawn, bool black);

    FrameSink& inner_;
    rhi::Device& device_;
    rhi::Texture& target_;
    std::function<std::uint64_t()> ticks_;
    TickRange range_;
    std::uint32_t pictures_;
    std::uint64_t lastTick_ = 0;
    std::uint32_t seenAtTick_ = 0;
    ShotRangeOut out_;
    PictureWriter writer_;
    bool blackSaid_ = false;
    std::uint64_t written_ = 0;
    std::uint64_t black_ = 0;
    std::uint64_t firstHash_ = 0;
    std::uint64_t lastHash_ = 0;
    std::uint64_t allHash_;
};

} // namespace varnel::host::live
