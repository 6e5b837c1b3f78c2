#include "flow/logo_title_screens.hpp"

#include <cstdio>
#include <utility>

namespace varnel::host {

LogoFlowScreen::LogoFlowScreen(const std::vector<LogoPointRow>& points, const LogoConstants& constants,
                               ScreenSound* sound, CinematicSource* cinematic, bool quiet)
    : sequence_(points, constants), sound_(sound), cinematic_(cinematic), quiet_(quiet) {
    frame_.streaks.reserve(points.size());
    frame_.points.reserve(points.size());
    frame_.events.reserve(2);
}

std::uint8_t LogoFlowScreen::tick(const FlowTickInput&, flow::ScreenContext&) {
    if (sound_ != nullptr) {
        if (!soundStarted_) sound_->setUp();
        sound_->flushTick();
        soundStarted_ = true;
    }
    if (!holding_) sequence_.step(1, 1, frame_);
    if (sound_ != nullptr) {
        if (!holding_) {
            for (const std::uint8_t event : frame_.events) {
                if (event == 0) {
                    sound_->loadBank(931);
                    sound_->startVoicePair(98, 99, 0xFFFF, 0xFFFF, 0);
                } else if (event == 1) {
                    sound_->stopVoicePair();
                    sound_->releaseBank(931);
                }
            }
        }
        sound_->endTick();
    }
    // Asked every tick, so that the cinematic's upload moves on while the logo runs.
    const bool ready = cinematic_ != nullptr ? cinematic_->ready(frame_.ended != 0) : true;
    if (frame_.ended == 0) return 0;
    if (!ready) {
        holding_ = true;
        return 0;
    }
    soundStarted_ = false;
    holding_ = false;
    if (cinematic_ != nullptr) {
        const auto loaded = cinematic_->finishLoad();
        refusal_.clear();
        if (!loaded.ok) {
            refusal_ = "varnel: the cinematic cannot be loaded, the title follows: " + loaded.error;
            if (!quiet_) std::fprintf(stderr, "%s\n", refusal_.c_str());
        }
    }
    return 1;
}

TitleFlowScreen::TitleFlowScreen(const TitleData& data, ScreenSound* sound, std::optional<Attraction> attraction)
    : steps_(data), sound_(sound), attraction_(std::move(attraction)) {
    frame_.sprites.reserve(4);
    frame_.events.reserve(3);
}

std::uint8_t TitleFlowScreen::tick(const FlowTickInput& input, flow::ScreenContext&) {
    if (attraction_ && !started_ && attraction_->cinematic != nullptr) {
        if (steps_.run().cinematicNext == 0) {
            attraction_->cinematic->release(); // the demo comes next
        } else if (attraction_->demo != nullptr) {
            attraction_->demo->close(); // the cinematic comes next
        }
    }
    if (sound_ != nullptr) {
        if (!started_) {
            sound_->setUp();
            sound_->loadBank(909);
            sound_->setReverbDepth(0, 0x3FFF, 0x3FFF, -1);
            sound_->setReverbDepth(1, 0x3FFF, 0x3FFF, -1);
        }
        sound_->flushTick();
    }
    started_ = true;
    steps_.step(input.start, frame_);
    if (sound_ != nullptr) {
        for (const std::uint8_t event : frame_.events) {
            if (event == 0) sound_->releaseBank(909);
            if (event == 1) sound_->cue(2, 0xFFFF, 3);
            if (event == 2) sound_->cue(97, 0xFFFF, 3);
        }
        sound_->endTick();
    }
    if (frame_.exit == 0) return 0;
    started_ = false;
    if (attraction_ && frame_.exit == 1) {
        if (attraction_->demo != nullptr) attraction_->demo->close();
        if (attraction_->cinematic != nullptr) attraction_->cinematic->release();
    }
    return 1;
}

std::uint8_t TitleFlowScreen::exitWord() { return frame_.exit >= 1 && frame_.exit <= 3 ? frame_.exit : 0; }

} // namespace varnel::host
