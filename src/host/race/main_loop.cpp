/*
 * Runs the passes of the frame loop, with small codes carrying its control flow: stepRace and
 * stepTicks answer 0 to go on, 2 to end and 3 for a failure whose text is in problemText_, and
 * passes turns these into a summary or a failed outcome. Members carry state between steps: a new
 * display size waits for the next race drawing, and the last weight serves while the game is held.
 * run closes the race stage even after an exception, and adds the hash to the summary only then.
 */
#include "host/race/main_loop.hpp"

#include "render/frame/scene_drawer.hpp"

#include <cinttypes>
#include <cstdio>
#include <optional>

namespace varnel::host {

namespace {

using Drawn = core::Outcome<DrawnPicture>;

// Rounds a period in nanoseconds to the nearest whole rate a second: 16,683,333 gives (8,341,666 +
// 1,000,000,000) / 16,683,333 = 60, where plain division would give 59. A period of zero or less
// answers 0, which also keeps zero from being the divisor.
long long rateOf(std::int64_t period) { return period > 0 ? (period / 2 + 1'000'000'000) / period : 0; }

std::string formatted(const char* format, long long a, long long b) {
    char text[400];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

std::string pacingLine(const render::PacingEvent& e) {
    switch (static_cast<int>(e.kind)) {
        case 1:
            if (e.flag != 0) {
                char text[400];
                std::snprintf(text, sizeof text,
                              "pacing: the compositor reports a refresh period of %lld ns but the pictures are shown "
                              "every %lld ns (no presentation feedback to settle it): the display mode's %lld a second "
                              "on the program's own clock instead, as the pictures show\n",
                              static_cast<long long>(e.a), static_cast<long long>(e.b), rateOf(e.c));
                return text;
            }
            return formatted(
                "pacing: the compositor reports a refresh period of %lld ns but the pictures are shown every "
                "%lld ns (no presentation feedback to settle it): 60 a second on the program's own clock "
                "instead, the ticks of pictures the display cannot show caught up\n",
                e.a, e.b);
        case 2:
            // The arguments are swapped against case 1: this text names the shown period, b,
            // before the reported one, a.
            return formatted(
                "pacing: the pictures are shown every %lld ns, whole periods of the %lld ns the compositor "
                "reports: believed (the GPU is the limit, or the compositor reports a multiple of the "
                "display's rate)\n",
                e.b, e.a);
        case 3:
            return formatted(
                "pacing: the pictures miss flips at %lld a second, stepped to %lld (the game still runs 60 "
                "ticks a second; back up when the GPU has room)\n",
                rateOf(e.a), rateOf(e.b));
        case 4:
            return formatted("pacing: the GPU has room at %lld a second again, stepped back up to %lld\n", rateOf(e.a),
                             rateOf(e.b));
        case 5:
            return formatted(
                "pacing: trying %lld a second again (from %lld; kept if the pictures hold it, else back down "
                "and a longer wait)\n",
                rateOf(e.b), rateOf(e.a));
        default:
            return {};
    }
}

// Asked afresh before each pump, since the last ticks may have changed the screen. Screens that
// fall to the default keep Escape from ending the loop; without a flow it does end it.
bool MainLoop::escapeEnds() const {
    // Escape is the settings menu's back while it holds the game.
    if (parts_->holdBytes != nullptr && parts_->holdBytes[1] != 0) return false;
    const LeadIn* leadIn = parts_->leadIn;
    if (leadIn == nullptr) return true;
    const ScreenFlow& flow = *leadIn->flow;
    switch (flow.kind) {
        case ScreenKind::logo:
        case ScreenKind::title:
        case ScreenKind::demo:
        case ScreenKind::cinematic:
            return true;
        case ScreenKind::loadingWait:
            return flow.lastExitWord != 5 && flow.lastExitWord != 9;
        case ScreenKind::race:
            return flow.raceScreen == nullptr;
        default:
            return false;
    }
}

std::uint8_t MainLoop::stepRace(const std::optional<ControlState>& controls) {
    RaceStage* stage = parts_->raceStage;
    if (stage == nullptr) {
        problemText_ = "the loop has no race to step";
        return 3;
    }
    // The flow's random state is handed to the race before its first tick, and the stage must be
    // idle before its session is touched. raceTicks_ counts stepped ticks, so later ticks pass
    // this block by.
    if (parts_->leadIn != nullptr && raceTicks_ == 0) {
        stage->waitIdle();
        const auto carried = stage->session().carryLibraryRandomOnce(parts_->leadIn->flow->randomState);
        if (!carried.ok) {
            problemText_ = carried.error;
            return 3;
        }
    }
    TickResult result = stage->tick(controls);
    // The stage's result kinds are not this method's answers: kind 3 is an end with a reason and
    // answers 2, while a kind not listed is a failure and answers 3.
    switch (result.kind) {
        case 0:
            ++raceTicks_;
            return 0;
        case 1:
            endText_ = std::move(result.text);
            return 2;
        case 3:
            endReason_ = result.endReason;
            return 2;
        default:
            problemText_ = std::move(result.text);
            return 3;
    }
}

std::uint8_t MainLoop::stepTicks(std::uint32_t ticksDue) {
    LeadIn* leadIn = parts_->leadIn;
    for (std::uint32_t i = 0; i < ticksDue; ++i) {
        // At a played flow's end the pass that stepped up to it still draws
        // its picture (the window's last flow shot is of it); the next pass
        // ends the loop.
        if (parts_->flowEnd && leadIn != nullptr && leadIn->flow->tickCount >= *parts_->flowEnd)
            return i == 0 && pictures_ > 0 ? 2 : 0;
        // A race with a race screen is both kinds of tick: the flow steps it, yet the tick limit
        // applies. A race without one is left to the stage. This is worked out again for each
        // tick, because the one before may have changed the screen.
        const bool raceKind = leadIn != nullptr && leadIn->flow->kind == ScreenKind::race;
        const bool flowTick = leadIn != nullptr && (!raceKind || leadIn->flow->raceScreen != nullptr);
        const bool raceTick = leadIn == nullptr || raceKind;
        if (raceTick) {
            // The flow's and the stage's counts share one limit, compared before stepping: with
            // 100 ticks in the flow, 20 in the stage and a limit of 120, the next race tick is not
            // run. A limit of 0 ends the loop at the first race tick.
            const std::uint64_t flowRaceTicks = leadIn != nullptr ? leadIn->raceTicks() : 0;
            if (flowRaceTicks + raceTicks_ == parts_->tickLimit) return 2;
        }
        std::optional<ControlState> controls;
        if (parts_->readControls) controls = parts_->host->controls();
        if (flowTick) {
            const ScreenFlow& flow = *leadIn->flow;
            // Noted before the tick, because flow is a reference and the tick may move it to
            // another screen; the mixer's turn below depends on the screen that was ticked.
            const bool raceScreen = flow.kind == ScreenKind::race && flow.raceScreen != nullptr;
            const bool ownSound = leadIn->ownSound[static_cast<std::size_t>(flow.kind)];
            const ScreenKind kindBefore = flow.kind;
            leadIn->keysLast = parts_->readControls && parts_->host->keysLast();
            leadIn->tick(controls);
            if (flow.kind != kindBefore && parts_->screenChanged) parts_->screenChanged();
            if (!leadIn->endText().empty()) {
                endText_ = leadIn->endText();
                return 2;
            }
            if (leadIn->stopText != nullptr && !leadIn->stopText->empty()) {
                endText_ = *leadIn->stopText;
                return 2;
            }
            if (parts_->mixer != nullptr && !raceScreen && !ownSound) parts_->mixer->runFlowTick();
            continue;
        }
        const std::uint8_t answer = stepRace(controls);
        if (answer != 0) return answer;
    }
    return 0;
}

// A width of 0 means that no new display size has come yet, and the drawer keeps its own. Resizing
// waits until a drawer is used, so each one catches up when its turn comes, and one already at the
// size is left alone.
void MainLoop::sizeDrawer(render::SceneDrawer& drawer) const {
    if (width_ != 0 && (width_ != drawer.settings.width || height_ != drawer.settings.height))
        drawer.setOutputSize(width_, height_);
}

Drawn MainLoop::drawStageRace(const render::PictureTiming& timing) {
    RaceStage* stage = parts_->raceStage;
    if (stage == nullptr) return Drawn::failure("the loop has no race to draw");
    const LeadIn* leadIn = parts_->leadIn;
    // In a flow, the stage's frames are drawn only once it has stepped a tick. Until then the sink
    // gets default views, so that the pass still has a picture id to log.
    const bool drawn = leadIn == nullptr || (leadIn->flow->kind == ScreenKind::race &&
                                             leadIn->flow->raceScreen == nullptr && raceTicks_ > 0);
    render::FrameViews frame{};
    if (drawn) {
        render::SceneDrawer& drawer = *stage->drawer();
        sizeDrawer(drawer);
        auto views = drawer.drawFrame(stage->session().previousFrame(), stage->session().currentFrame(), timing.alpha);
        if (!views.ok) return Drawn::passOn(views);
        frame = views.value;
    }
    const auto id = parts_->sink->drawFacts(frame, 0);
    if (!id.ok) return Drawn::passOn(id);
    return DrawnPicture{id.value, false, frame.count == 0};
}

Drawn MainLoop::drawRacePicture(const RacePicture& picture, const render::PictureTiming& timing) {
    render::SceneDrawer& drawer = *picture.drawer;
    sizeDrawer(drawer);
    auto views = drawer.drawFrame(*picture.earlier, *picture.later, timing.alpha);
    if (!views.ok) return Drawn::passOn(views);
    auto id = parts_->sink->drawFacts(views.value, picture.ownCamera);
    // The overlay goes over the race just drawn, and its id replaces the race's as the pass's
    // picture. Whether there was a camera is still judged from the race's views.
    if (id.ok && picture.overlay != nullptr) {
        if (parts_->screens != nullptr) {
            const MenuScenePicture pause{picture.overlay->trace, picture.overlay->artSet, true};
            id = drawScreen(ScreenPicture{&pause, 4}, timing);
        } else {
            id = drawScreen(ScreenPicture{picture.overlay, 4}, timing);
        }
    }
    if (!id.ok) return Drawn::passOn(id);
    return DrawnPicture{id.value, false, views.value.count == 0};
}

core::Outcome<std::uint64_t> MainLoop::drawScreen(const ScreenPicture& picture, const render::PictureTiming& timing) {
    if (parts_->screens != nullptr) return parts_->screens->drawScreen(picture, timing.ticks > 0);
    return parts_->sink->drawScreen(picture, timing.ticks > 0 ? 1 : 0);
}

// The screen is looked up after the ticks, so a screen entered in this pass is the one drawn. A
// screen picture source wins over a race picture source of the same kind, and with neither the
// stage's race is drawn.
Drawn MainLoop::draw(const render::PictureTiming& timing) {
    const LeadIn* leadIn = parts_->leadIn;
    if (leadIn != nullptr) {
        const auto kind = static_cast<std::size_t>(leadIn->flow->kind);
        if (ScreenPictureSource* source = leadIn->screenPictures[kind]; source != nullptr) {
            const auto id = drawScreen(source->picture(*leadIn), timing);
            if (!id.ok) return Drawn::passOn(id);
            return DrawnPicture{id.value, true, false};
        }
        if (RacePictureSource* source = leadIn->racePictures[kind]; source != nullptr)
            return drawRacePicture(source->picture(*leadIn), timing);
    }
    return drawStageRace(timing);
}

core::Outcome<LoopSummary> MainLoop::passes() {
    using Result = core::Outcome<LoopSummary>;
    const LoopParts& p = *parts_;
    // A last picture still drawn behind the loop is shown as the loop ends.
    const auto showLast = [&]() -> std::optional<Result> {
        p.pacer->showFinished();
        if (p.presentFailure != nullptr && !p.presentFailure->empty())
            return Result::failure(std::string(*p.presentFailure));
        return std::nullopt;
    };
    for (;;) {
        bool waited = false;
        bool go = true;
        // Settles the window before anything is paced: while suspended, or when told to pump
        // again, the loop idles and starts over from the events, so that a close is still noticed.
        for (;;) {
            if (!p.host->pump(pictures_, escapeEnds())) {
                windowClosed_ = true;
                go = false;
                break;
            }
            if (p.host->suspended()) {
                p.host->idleWait();
                waited = true;
                continue;
            }
            const auto change = p.host->displayChange();
            if (!change.ok) return Result::passOn(change);
            if (change.value.kind == 2) {
                p.host->idleWait();
                waited = true;
                continue;
            }
            if (change.value.kind == 1) {
                width_ = change.value.width;
                height_ = change.value.height;
                ++resizes_;
            }
            break;
        }
        if (!go) {
            if (auto failed = showLast()) return std::move(*failed);
            return summary();
        }
        if (waited) p.pacer->restart();

        const bool held = p.holdBytes != nullptr && (p.holdBytes[0] != 0 || p.holdBytes[1] != 0);
        if (held != held_) {
            held_ = held;
            p.host->setHeld(held);
            if (!held) p.pacer->restart();
        }
        render::PictureTiming timing = p.pacer->pace();
        // While held, the race stands still: the ticks paced are thrown away and the weight of the
        // last running pass is used again. With 0.4 kept and the pacer giving one tick at 0.7, the
        // pass gets no ticks and 0.4.
        if (held) {
            timing.ticks = 0;
            timing.alpha = weight_;
        } else {
            weight_ = timing.alpha;
        }

        // Taken after pace and before the ticks, so the measured work leaves out the pacing and
        // covers stepping, drawing and presenting.
        const std::int64_t t0 = p.clock->now();
        // With no ticks due this answers 0 at once, so a held pass cannot meet the tick limit or
        // the end of a played flow.
        const std::uint8_t stepped = stepTicks(timing.ticks);
        if (stepped == 3) return Result::failure(std::string(problemText_));
        if (stepped == 2) {
            if (auto failed = showLast()) return std::move(*failed);
            return summary();
        }

        auto drawn = draw(timing);
        if (!drawn.ok) return Result::passOn(drawn);
        if (p.overlay != nullptr) {
            const OverlayLayer layer = p.overlay->overlay();
            if (layer.showing) {
                const auto id = p.sink->drawMenus(layer.frame);
                if (!id.ok) return Result::passOn(id);
                // The log names the top layer, while the camera flag goes on describing the
                // picture under it.
                drawn.value.pictureId = id.value;
            }
        }
        p.pacer->present();
        if (p.presentFailure != nullptr && !p.presentFailure->empty())
            return Result::failure(std::string(*p.presentFailure));
        const std::int64_t t1 = p.clock->now();

        if (const std::string line = pacingLine(timing.event); !line.empty()) {
            std::fputs(line.c_str(), stdout);
            std::fflush(stdout);
        }

        render::FrameLogRecord record;
        record.frame = timing.number;
        // This is the running total of the loop's own race, without the flow's race ticks, whereas
        // ticksStepped below is what this pass was given, flow ticks included.
        record.ticks = raceTicks_;
        record.predictedDisplay = timing.time;
        record.dropped = timing.dropped;
        record.ticksStepped = timing.ticks;
        record.pacingEvent = static_cast<std::uint32_t>(timing.event.kind);
        record.cpuFrame = t1 - t0;
        const std::uint64_t* figures = p.sink->lastFigures();
        if (figures != nullptr) {
            record.cpuScene = static_cast<std::int64_t>(figures[0]);
            record.cpuResolve = static_cast<std::int64_t>(figures[1]);
            record.cpuHud = static_cast<std::int64_t>(figures[2]);
            record.cpuCompose = static_cast<std::int64_t>(figures[3]);
        }
        record.picturePeriod = timing.period;
        record.firstSubmission = p.sink->lastHudFence();
        record.cpuStart = p.clock->isRealTime() ? t0 : 0;
        p.logger->record(record, drawn.value.pictureId);

        // These totals move only after the picture is presented and logged, so a pass that fails
        // or ends earlier adds nothing to them.
        ++pictures_;
        lastNoCamera_ = drawn.value.noCamera;
        if (drawn.value.noCamera) ++noCameraPictures_;
        dropped_ += timing.dropped;
        workTime_ += t1 - t0;
    }
}

// Marked closed before the work, so that a second call does nothing, even after one that threw.
// The hash is read once the stage has closed; without a stage it keeps its starting value.
void MainLoop::close() {
    if (closed_) return;
    closed_ = true;
    if (RaceStage* stage = parts_->raceStage; stage != nullptr) {
        stage->close();
        hash_ = stage->replayHash();
    }
    finalTicks_ = raceTicks_;
    finalHash_ = hash_;
}

// Taken inside passes, before the stage is closed, so the hash and the final values are not filled
// in here; run adds them.
LoopSummary MainLoop::summary() const {
    LoopSummary s;
    s.pictures = pictures_;
    s.noCameraPictures = noCameraPictures_;
    s.raceTicks = raceTicks_;
    s.dropped = dropped_;
    s.resizes = resizes_;
    s.lastNoCamera = lastNoCamera_;
    s.workTime = workTime_;
    s.endText = endText_;
    s.windowClosed = windowClosed_;
    s.endReason = endReason_;
    return s;
}

core::Outcome<LoopSummary> MainLoop::run() {
    std::optional<core::Outcome<LoopSummary>> passed;
    try {
        passed.emplace(passes());
    } catch (...) {
        // The stage is closed and its job waited for before the exception goes on.
        try {
            // An exception from closing is dropped, so that the first one, the cause, is what the
            // throw below sends on.
            close();
        } catch (...) {}
        throw;
    }
    close();
    core::Outcome<LoopSummary>& result = *passed;
    if (!result.ok) return core::Outcome<LoopSummary>::passOn(result);
    result.value.hash = hash_;
    result.value.finalTicks = finalTicks_;
    result.value.finalHash = finalHash_;
    return std::move(result);
}

core::Outcome<LoopSummary> runMainLoop(const LoopParts& parts) {
    MainLoop loop(parts);
    return loop.run();
}

} // namespace varnel::host
