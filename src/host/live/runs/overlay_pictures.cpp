/*
 * Reads the settings menu's art on a task of its own and finishes it on the caller's thread, where
 * the device is used. `start` launches the read, `poll` or `wait` passes its result to `finish`,
 * and `overlay` shows nothing until that has set `ready_`. Taking the result empties the future,
 * so a read is finished once, by whichever of the two gets there first.
 */
#include "host/live/runs/overlay_pictures.hpp"

#include <cstdio>
#include <utility>

namespace varnel::host::live {

using core::Done;
using Finished = core::Outcome<Done>;

OverlayPictures::OverlayPictures(std::filesystem::path disc, int readerThreads, SettingsMenu& menu, Loader loader)
    : disc_(std::move(disc)), readerThreads_(readerThreads), menu_(menu),
      loader_(loader ? std::move(loader) : Loader(loadOverlayAssets)) {}

OverlayPictures::~OverlayPictures() {
    stop_.request_stop();
    if (read_.valid()) read_.wait();
}

void OverlayPictures::start() {
    if (started_) return;
    started_ = true;
    startTime_ = std::chrono::steady_clock::now();
    // The task works on copies and touches no member. The async policy matters: a deferred task
    // would never report ready to `poll`.
    read_ = std::async(std::launch::async, [loader = loader_, disc = disc_, threads = readerThreads_,
                                            stop = stop_.get_token()] { return loader(disc, threads, stop); });
}

bool OverlayPictures::poll(rhi::Device& device) {
    if (!started_ || ready_ || failed_ || !read_.valid()) return ready_;
    if (read_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    const Finished finished = finish(read_.get(), device);
    if (!finished.ok) {
        std::printf("settings menu: %s (the menu cannot be shown)\n", finished.error.c_str());
        std::fflush(stdout);
    }
    return ready_;
}

Finished OverlayPictures::wait(rhi::Device& device) {
    start();
    if (ready_) return Done{};
    if (!failed_ && read_.valid()) return finish(read_.get(), device);
    // Reached once a read has failed: the call that took the result returned the read's own error,
    // later ones get this fixed text.
    return Finished::failure("the settings menu's pictures could not be read");
}

Finished OverlayPictures::finish(ArtResult result, rhi::Device& device) {
    if (!result.ok) {
        failed_ = true;
        return Finished::passOn(result);
    }
    art_ = std::move(result.value);
    if (ready_) {
        recorder_.reset();
        ready_ = false;
    }
    recorder_ = render::makeMenuRecorder(device, art_->pictures.pictures, 1);
    ready_ = true;
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - startTime_).count();
    std::printf("settings menu: its pictures read from the disc and uploaded in %.2f s\n",
                static_cast<double>(nanoseconds) / 1e9);
    std::fflush(stdout);
    return Done{};
}

OverlayLayer OverlayPictures::overlay() {
    OverlayLayer layer;
    if (!menu_.isOpen() || !ready_) return layer;
    // With the page painted at revision 4, another call at 4 hands out the same trace with
    // `rebuild` false; at 5 the trace is cleared and painted anew, and `rebuild` is true.
    const bool changed = menu_.revision() != paintedRevision_;
    if (changed) {
        trace_.clear();
        SettingsPagePainter painter(trace_);
        paintSettingsPage(painter, menu_.view(), art_->page);
        paintedRevision_ = menu_.revision();
    }
    layer.showing = true;
    // The frame only borrows the trace, art and recorder, so it must not outlive this object.
    layer.frame.trace = &trace_;
    layer.frame.artSet = art_->art.get();
    layer.frame.recorder = recorder_.get();
    layer.frame.rebuild = changed;
    return layer;
}

} // namespace varnel::host::live
