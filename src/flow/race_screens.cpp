#include "flow/race_screens.hpp"

#include "flow/menu_steps.hpp"
#include "host/race/race_stage.hpp"
#include "sim/state/race_state.hpp"

#include <optional>

namespace varnel::host {

namespace {
// The first player's Start and decide fields.
constexpr std::size_t kStartField = 8;
constexpr std::size_t kDecideField = 9;
} // namespace

std::uint8_t raceExitWord(std::uint8_t endReason) {
    switch (endReason) {
        case 1:
        case 2:
            return 4;
        case 3:
            return 5;
        case 4:
            return 6;
        default:
            return 0;
    }
}

void PlayerRaceFlowScreen::fail(const std::string& text) {
    std::string incoming = text;
    keepFirstError(*failure_, incoming);
}

bool PlayerRaceFlowScreen::beginRace(flow::ScreenContext& context) {
    started_ = true;
    exit_ = 0;
    RaceStage* stage = races_.stage();
    if (stage == nullptr) {
        fail("the race cannot start: no race was loaded");
        return false;
    }
    if (stage->ticks() != 0) return true;
    stage->waitIdle();
    if (context.cameraCarry != nullptr) stage->session().setCarriedCamera(*context.cameraCarry);
    if (context.randomState != nullptr) {
        const auto carried = stage->session().carryLibraryRandomOnce(*context.randomState);
        if (!carried.ok) {
            fail("the race cannot start: " + carried.error);
            return false;
        }
    }
    return true;
}

std::uint8_t PlayerRaceFlowScreen::finish(std::uint8_t word) {
    exit_ = word;
    started_ = false;
    if (RaceStage* stage = races_.stage(); stage != nullptr) stage->close();
    races_.abandon(word);
    if (word == 5) {
        const auto relaunched = races_.retire();
        if (!relaunched.ok) {
            fail("the race cannot be restarted: " + relaunched.error);
            exit_ = 6;
        }
    }
    return 1;
}

std::uint8_t PlayerRaceFlowScreen::tick(const FlowTickInput&, flow::ScreenContext& context) {
    if (!started_ && !beginRace(context)) return finish(6);
    RaceStage& stage = *races_.stage();
    stage.waitIdle();
    std::optional<ControlState> controls = controls_.controls();
    if (controls) {
        // Without the pause, Start never reaches the race.
        controls->fields[kStartField] = 0;
        controls->fields[kDecideField] = 0;
    }
    if (!failure_->empty()) return finish(6);
    TickResult result = stage.tick(controls);
    stage.waitIdle();
    if (context.randomState != nullptr) *context.randomState = stage.session().state().libraryRandom;
    if (context.cameraCarry != nullptr) *context.cameraCarry = stage.session().carriedCamera();
    if (result.kind == 1 || result.kind == 2) {
        fail("the race ended: " + result.text);
        return finish(6);
    }
    if (result.kind == 3) {
        const std::uint8_t word = raceExitWord(result.endReason);
        if (word != 0) return finish(word);
    }
    return 0;
}

RacePicture PlayerRaceFlowScreen::picture(const LeadIn&) {
    RaceStage& stage = *races_.stage();
    stage.waitIdle();
    RaceSession& session = stage.session();
    return {&session.previousFrame(), &session.currentFrame(), stage.drawer(), 0, nullptr};
}

} // namespace varnel::host
