/*
 * Draws pictures into the presenter's target and, for a range of ticks, saves them. `RecorderSink`
 * picks a recorder, records a view or a blank picture and keeps that recorder's figures for later
 * queries. `ShotRangeSink` lets its inner sink draw first, then reads the same target back, so the
 * target it is given must be the one the inner sink draws to. Race pictures go through that step;
 * screens and menus are passed on unwritten.
 */
#include "host/live/runs/frame_sinks.hpp"

#include "core/hash.hpp"
#include "host/live/runs/shots.hpp"
#include "render/menu/menu_art_set.hpp"
#include "render/menus/menu_recorder.hpp"

#include <cstdio>
#include <utility>

namespace varnel::host::live {

namespace {
using Fenced = core::Outcome<std::uint64_t>;
}

// ---- RecorderSink -----------------------------------------------------------

RecorderSink::RecorderSink(render::FrameRecorder& race, render::FrameRecorder* demo, render::Presenter& presenter,
                           rhi::Use targetUse)
    : race_(&race), demo_(demo), current_(&race), presenter_(presenter), targetUse_(targetUse) {}

// Chooses the recorder by scene kind and makes it the current one, which `keepFigures` reads
// afterwards. On failure the current recorder stays as it was. Success also marks the picture as a
// frame recorder's, so `lastHudFence` reports a fence again.
core::Outcome<render::FrameRecorder*> RecorderSink::pick(std::uint8_t kind) {
    render::FrameRecorder* recorder = kind == kDemoScene ? demo_ : race_;
    if (recorder == nullptr)
        return core::Outcome<render::FrameRecorder*>::failure("the sink has no recorder for the demo's scene");
    current_ = recorder;
    lastNotFrameRecorder_ = false;
    return recorder;
}

// The order is fixed by the readers: `lastFigures` hands out a pointer from index 1 on, and
// `lastHudFence` takes index 5.
void RecorderSink::keepFigures() {
    const render::FrameStats& s = current_->lastFrameStats();
    figures_ = {s.cpuFrameNs, s.cpuSceneNs, s.cpuResolveNs, s.cpuHudNs, s.cpuComposeNs, s.firstFence};
}

Fenced RecorderSink::drawRace(const render::CommandStream* view, std::uint8_t kind) {
    rhi::Texture& target = presenter_.target();
    const auto picked = pick(kind);
    if (!picked.ok) return Fenced::passOn(picked);
    render::FrameRecorder& recorder = *picked.value;
    // A recorder whose GPU work has not caught up gets a blank picture even when there is a view.
    Fenced drawn = view != nullptr && recorder.gpuCaughtUp() ? recorder.recordView(*view, target, targetUse_)
                                                             : recorder.recordBlank(target, targetUse_);
    keepFigures();
    return drawn;
}

Fenced RecorderSink::drawFacts(const render::FrameViews& frame, std::uint8_t kind) {
    // One view or none takes the single-view path; a count of 0 passes null there and gives a
    // blank picture.
    if (frame.count <= 1) return drawRace(frame.count == 1 ? frame.streams[0] : nullptr, kind);
    rhi::Texture& target = presenter_.target();
    const auto picked = pick(kind);
    if (!picked.ok) return Fenced::passOn(picked);
    render::FrameRecorder& recorder = *picked.value;
    Fenced drawn =
        recorder.gpuCaughtUp() ? recorder.record(frame, target, targetUse_) : recorder.recordBlank(target, targetUse_);
    keepFigures();
    return drawn;
}

Fenced RecorderSink::drawScreen(const ScreenPicture&, std::uint8_t) {
    return Fenced::failure("the sink has no pictures of the screens");
}

Fenced RecorderSink::drawMenus(const MenusFrame& frame) {
    lastNotFrameRecorder_ = false;
    if (frame.recorder == nullptr) return Fenced::failure("the sink has no recorder for the menus' layer");
    rhi::Texture& target = presenter_.target();
    const float width = render::menu::menuLayerWidth(target.desc().width, target.desc().height);
    // The held layer is reused while the width stays the same and no rebuild is asked, so trace
    // and art set may be null on such frames.
    if (frame.rebuild || !menusLayerHeld_ || menusLayerWidth_ != width) {
        if (frame.trace == nullptr || frame.artSet == nullptr)
            return Fenced::failure("the menus' layer: the frame has no call trace or art set to build it from");
        frame.artSet->buildLayer(menusLayer_, *frame.trace, width);
        menusLayerHeld_ = true;
        menusLayerWidth_ = width;
    }
    // Laid over what the picture holds already (the menus over the race).
    Fenced drawn =
        render::recordMenuLayer(*frame.recorder, menusLayer_, menusBindings_, frame.rebuild, false, target, targetUse_);
    // A menus' picture leaves the race figures untouched, so this flag is what keeps
    // `lastHudFence` from answering with an older picture's fence.
    lastNotFrameRecorder_ = drawn.ok;
    return drawn;
}

// ---- ShotRangeSink ----------------------------------------------------------

ShotRangeSink::ShotRangeSink(FrameSink& inner, rhi::Device& device, rhi::Texture& target,
                             std::function<std::uint64_t()> ticks, const TickRange& range, std::uint32_t pictures,
                             ShotRangeOut out)
    : inner_(inner), device_(device), target_(target), ticks_(std::move(ticks)), range_(range),
      pictures_(pictures == 0 ? 1 : pictures), out_(std::move(out)), allHash_(core::kFnv1a64Basis) {}

Fenced ShotRangeSink::drawRace(const render::CommandStream* view, std::uint8_t kind) {
    return writeAfter(inner_.drawRace(view, kind), view == nullptr);
}

Fenced ShotRangeSink::drawFacts(const render::FrameViews& frame, std::uint8_t kind) {
    return writeAfter(inner_.drawFacts(frame, kind), frame.count == 0);
}

// Saves the target when the drawn picture is the `pictures_`-th at its tick. The counter stands
// one past the tick shown: with 2 pictures a tick and a range starting at 10, counter 11 skips its
// first picture and writes its second as tick 10. Further pictures at that count are not written.
Fenced ShotRangeSink::writeAfter(Fenced drawn, bool black) {
    if (!drawn.ok) return drawn;
    const std::uint64_t c = ticks_();
    if (c != lastTick_) {
        lastTick_ = c;
        seenAtTick_ = 0;
    }
    const std::uint32_t p = ++seenAtTick_;
    // A counter of 0 has no finished tick, and going on would wrap the subtraction below.
    if (c == 0 || p != pictures_) return drawn;
    const std::uint64_t t = c - 1;
    if (t < range_.first || t > range_.last) return drawn;
    const auto hash = writer_.write(device_, target_, out_.width, out_.height, shotFileName(out_.out, t));
    if (!hash.ok) return Fenced::failure("--shot-range: " + hash.error);
    if (written_ == 0) firstHash_ = hash.value;
    lastHash_ = hash.value;
    std::uint8_t bytes[8];
    // Lowest byte first, whatever the machine's byte order. Each hash is chained onto the one
    // before, so the total depends on the pictures' order too.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(hash.value >> (8 * i));
    allHash_ = core::fnv1a64(bytes, sizeof bytes, allHash_);
    ++written_;
    if (black) {
        ++black_;
        if (!blackSaid_) {
            blackSaid_ = true;
            std::printf("shot range: tick %llu has no camera: its picture is black (said once; the black pictures "
                        "are counted at the end)\n",
                        static_cast<unsigned long long>(t));
        }
    }
    return drawn;
}

} // namespace varnel::host::live
