#pragma once
// The checking sink of --check-inputs: records each picture as the recorder
// sink does, then reads the picture's targets back and checks the inputs
// of the temporal resolve and the HUD target.

#include "host/live/runs/frame_sinks.hpp"

#include <cstdint>
#include <functional>

namespace varnel::host::live {

class CheckingSink final : public FrameSink {
public:
    // Reads a drawn picture's targets back after the GPU finished.
    using ReadBack = std::function<render::TargetReadback()>;

    // `jitter`: the resolve check requires a jittered projection. Without a
    // read-back the recorder's own (FrameRecorder::readBackTargets).
    CheckingSink(render::FrameRecorder& recorder, render::Presenter& presenter, rhi::Use targetUse, bool jitter,
                 ReadBack readBack = {});

    core::Outcome<std::uint64_t> drawRace(const render::CommandStream* view, std::uint8_t kind) override;
    // A frame of two views fails with "this sink draws one view of a frame".
    core::Outcome<std::uint64_t> drawFacts(const render::FrameViews& frame, std::uint8_t kind) override;
    core::Outcome<std::uint64_t> drawScreen(const ScreenPicture& picture, std::uint8_t flag) override {
        return inner_.drawScreen(picture, flag);
    }
    core::Outcome<std::uint64_t> drawMenus(const MenusFrame& frame) override { return inner_.drawMenus(frame); }
    const std::uint64_t* lastFigures() const override { return inner_.lastFigures(); }
    std::uint64_t lastHudFence() const override { return inner_.lastHudFence(); }

    std::uint64_t checked() const { return checked_; }

private:
    RecorderSink inner_;
    render::FrameRecorder& recorder_;
    bool jitter_;
    ReadBack readBack_;
    render::TargetReadback back_; // kept from picture to picture
    std::uint64_t checked_ = 0;
    std::uint64_t drawn_ = 0;
};

} // namespace varnel::host::live
