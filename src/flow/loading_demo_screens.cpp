#include "flow/loading_demo_screens.hpp"

#include "flow/menu_steps.hpp"
#include "host/race/demo_tick.hpp"
#include "host/race/race_session.hpp"
#include "render/frame/scene_drawer.hpp"
#include "sim/state/race_state.hpp"

#include <cstdio>
#include <utility>

namespace varnel::host {

namespace {
// The spec of a race or cinematic wait: group 0, course 0, track 0, ten cars, seed 186.
DemoRaceSpec defaultSpec() { return {0, 0, 0, 10, 186, 0, 0, 0, 0, 0, 0}; }
} // namespace

LoadingFlowScreen::LoadingFlowScreen(const LoadingData& data, DemoSource& demo, PlayerRaces* races,
                                     std::string* failure, CinematicSource* cinematic, ProblemSink* problems,
                                     std::string* refusal)
    : data_(data), demo_(demo), races_(races), failure_(failure), cinematic_(cinematic), problems_(problems),
      refusal_(refusal), spec_(defaultSpec()) {}

void LoadingFlowScreen::begin(const flow::ScreenContext& context) {
    started_ = true;
    failed_ = false;
    const std::uint8_t e = context.lastExitWord;
    if (e == 5 || e == 9) {
        mode_ = 2;
        spec_ = defaultSpec();
        picture_ = LoadingPicture(data_, 180, 0, false);
    } else if (e == 3) {
        mode_ = 1;
        if (cinematic_ != nullptr) cinematic_->load();
        spec_ = defaultSpec();
        picture_ = LoadingPicture(data_, 19, 0, true);
    } else {
        mode_ = 0;
        const DemoRaceSpec* next = demo_.nextChoice();
        spec_ = next != nullptr ? *next : defaultSpec();
        picture_ = LoadingPicture(data_, spec_[kDemoWaitWord], spec_[6], spec_[7] != 0);
    }
}

std::uint8_t LoadingFlowScreen::tick(const FlowTickInput& input, flow::ScreenContext& context) {
    if (!started_) begin(context);
    if (!holding_) picture_.step(input.start, frame_);
    switch (mode_) {
        case 1:
            return cinematicStep() ? 1 : 0;
        case 2:
            return raceStep() ? 1 : 0;
        default:
            return demoStep(context) ? 1 : 0;
    }
}

bool LoadingFlowScreen::cinematicStep() {
    const bool ready = cinematic_ == nullptr || cinematic_->ready(frame_.done != 0);
    if (frame_.done == 0) return false;
    if (!ready) {
        holding_ = true;
        return false;
    }
    holding_ = false;
    started_ = false;
    if (cinematic_ != nullptr) {
        const auto finished = cinematic_->finishLoad();
        if (!finished.ok) {
            std::fprintf(stderr, "varnel: the cinematic cannot be loaded, the title follows: %s\n",
                         finished.error.c_str());
            failed_ = true;
        }
    }
    return true;
}

bool LoadingFlowScreen::raceStep() {
    const bool ready = races_ == nullptr || races_->ready();
    if (frame_.done == 0) return false;
    if (!ready) {
        holding_ = true;
        return false;
    }
    holding_ = false;
    started_ = false;
    if (races_ == nullptr) {
        failed_ = true;
        return true;
    }
    const auto taken = races_->take();
    if (taken.ok) return true;
    failed_ = true;
    if (taken.kind == core::kOutOfMemory && problems_ != nullptr) {
        // The player is told and the flow goes on from the screen before.
        std::fprintf(stderr, "varnel: the race cannot be loaded, the screen before it follows: %s\n",
                     taken.error.c_str());
        problems_->report("The race could not be loaded because the memory ran out.", taken.error);
    } else if (refusal_ != nullptr) {
        // The menus say why and start again; the run goes on.
        std::fprintf(stderr, "varnel: the race cannot be loaded, the screen before it follows: %s\n",
                     taken.error.c_str());
        *refusal_ = "the race cannot be loaded: " + taken.error;
    } else if (failure_ != nullptr) {
        std::string text = "the race cannot be loaded: " + taken.error;
        keepFirstError(*failure_, text);
    } else {
        std::fprintf(stderr, "varnel: the race cannot be loaded, the screen before it follows: %s\n",
                     taken.error.c_str());
    }
    return true;
}

bool LoadingFlowScreen::demoStep(flow::ScreenContext& context) {
    const bool ready = demo_.ready();
    const std::uint32_t seedMark = spec_[8];
    if (frame_.shown != 0 && frame_.tick == seedMark && context.randomState != nullptr) {
        *context.randomState = static_cast<std::uint32_t>(context.flowTick) + 28;
        demo_.setWord(static_cast<std::int32_t>(spec_[kDemoWaitWord] + *context.randomState - seedMark + 2));
    }
    if (frame_.done == 0) return false;
    if (frame_.done == 1 && !ready) {
        holding_ = true;
        return false;
    }
    holding_ = false;
    started_ = false;
    if (frame_.done == 1) {
        const auto taken = demo_.takeLoaded();
        if (!taken.ok) {
            std::fprintf(stderr, "varnel: the demo cannot be loaded, the title follows: %s\n", taken.error.c_str());
            failed_ = true;
        }
    }
    return true;
}

std::uint8_t LoadingFlowScreen::exitWord() {
    if (failed_) return 8;
    if (frame_.done == 2) return 3;
    if (frame_.done == 3) return 8;
    return 0;
}

std::uint8_t DemoFlowScreen::startOver(std::uint8_t exit) {
    exit_ = exit;
    demoTicks_ = 0;
    if (audio::TickMixer* mixer = demo_.mixer(); mixer != nullptr) mixer->restart();
    const auto restarted = demo_.session().restart();
    if (!restarted.ok) {
        std::fprintf(stderr, "varnel: the demo cannot start over, so it is skipped from now on: %s\n",
                     restarted.error.c_str());
        skipped_ = true;
    }
    return 1;
}

std::uint8_t DemoFlowScreen::tick(const FlowTickInput& input, flow::ScreenContext& context) {
    if (skipped_) {
        exit_ = 0;
        return 1;
    }
    RaceSession& session = demo_.session();
    if (demoTicks_ == 0 && context.cameraCarry != nullptr) session.setCarriedCamera(*context.cameraCarry);
    if (demoTicks_ == 0 && context.randomState != nullptr) {
        const auto carried = session.carryLibraryRandom(*context.randomState);
        if (!carried.ok) {
            std::fprintf(stderr, "varnel: the demo ends: %s\n", carried.error.c_str());
            return startOver(0);
        }
    }
    const DemoRaceSpec* spec = demo_.current();
    const std::uint32_t frameWordStart = spec != nullptr ? (*spec)[kDemoStartWord] : 0;
    const auto ran = runDemoTick(session, demo_.mixer(), demoTicks_, frameWordStart, input.start);
    if (!ran.ok) {
        std::fprintf(stderr, "varnel: the demo ends at its tick %u: %s\n", demoTicks_, ran.error.c_str());
        return startOver(0);
    }
    ++demoTicks_;
    if (context.randomState != nullptr) *context.randomState = session.state().libraryRandom;
    if (context.cameraCarry != nullptr) *context.cameraCarry = session.carriedCamera();
    if (ran.value) return startOver(input.start ? 1 : 0);
    return 0;
}

RacePicture DemoFlowScreen::picture(const LeadIn&) {
    RaceSession& session = demo_.session();
    return {&session.previousFrame(), &session.currentFrame(), &demo_.stageData(), kDemoScene, nullptr};
}

} // namespace varnel::host
