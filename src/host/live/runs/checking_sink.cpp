#include "host/live/runs/checking_sink.hpp"

#include "render/targets/target_checks.hpp"

#include <string>
#include <utility>

namespace varnel::host::live {

namespace {
using Fenced = core::Outcome<std::uint64_t>;
}

CheckingSink::CheckingSink(render::FrameRecorder& recorder, render::Presenter& presenter, rhi::Use targetUse,
                           bool jitter, ReadBack readBack)
    : inner_(recorder, nullptr, presenter, targetUse), recorder_(recorder), jitter_(jitter),
      readBack_(std::move(readBack)) {}

Fenced CheckingSink::drawFacts(const render::FrameViews& frame, std::uint8_t kind) {
    if (frame.count > 1) return Fenced::failure("this sink draws one view of a frame");
    return drawRace(frame.count == 1 ? frame.streams[0] : nullptr, kind);
}

Fenced CheckingSink::drawRace(const render::CommandStream* view, std::uint8_t kind) {
    if (kind == kDemoScene)
        return Fenced::failure("the checking sink reads the race's picture inputs and has no demo scene");
    Fenced drawn = inner_.drawRace(view, kind);
    const std::string n = std::to_string(drawn_++);
    if (!drawn.ok || view == nullptr) return drawn;
    if (readBack_)
        back_ = readBack_();
    else
        recorder_.readBackTargets(back_);
    const render::TargetReadback& back = back_;
    render::UpscalerCheckInputs in;
    in.width = back.width;
    in.height = back.height;
    in.colour = back.colour;
    in.motion = back.motion;
    in.reactive = back.reactive;
    in.depthSound = back.targetsValid;
    in.checkJitter = jitter_;
    in.jitterX = view->camera.jitter[0];
    in.jitterY = view->camera.jitter[1];
    in.opaqueFade = view->fadeColours[0][3] >= 1.0f || view->fadeColours[1][3] >= 1.0f;
    const auto inputs = render::checkUpscalerInputs(in);
    if (!inputs.ok) return Fenced::failure("picture " + n + ": the resolve's inputs: " + inputs.error);
    const render::HudCoverage coverage = render::hudCoverage(back.hud, back.width, back.height);
    if (!view->layer.quads.empty() || !view->layer.triangles.empty()) {
        const auto hud = render::checkHudTarget(coverage);
        if (!hud.ok) return Fenced::failure("picture " + n + ": the HUD target: " + hud.error);
    } else if (coverage.covered != 0) {
        return Fenced::failure("picture " + n + ": the HUD target: " + std::to_string(coverage.covered) +
                               " pixels have alpha though the 2D layer is empty");
    }
    ++checked_;
    return drawn;
}

} // namespace varnel::host::live
