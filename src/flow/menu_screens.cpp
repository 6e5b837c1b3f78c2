/*
 * Runs the menus and the ending as one sequence, stepping one of them a call with input made from
 * the controls. The menus' exit word 10 hands the next steps to the ending; another exit ends the
 * run.
 */
#include "flow/menu_screens.hpp"

#include "flow/screen.hpp"

namespace varnel::host {

namespace {

// The flow's exit word of the ending.
constexpr std::uint8_t kEndingExit = 10;
constexpr std::size_t kStartField = 8;

} // namespace

MenuScreens::MenuScreens(MenuFlowScreen::Parts parts, std::uint32_t words)
    : words_(words), ending_(std::make_unique<GameEnding>(parts.quiet)),
      screen_(std::make_unique<MenuFlowScreen>(parts)) {
    ending_->attach(*screen_, screen_->artSet());
}

MenuScreens::~MenuScreens() {
    // The screen goes first, the order the members' own destruction would also take.
    screen_.reset();
    ending_.reset();
}

bool MenuScreens::step(const std::optional<ControlState>& controls) {
    FlowTickInput input;
    input.start = controls && controls->fields[kStartField] != 0;
    input.padFrame = padFrameFromControls(pads_, controls, false);
    const std::uint64_t tick = ticks_++;
    if (endingRuns_) {
        flow::ScreenContext context{&words_, kEndingExit, tick, nullptr};
        if (ending_->tick(input, context) != 0) {
            endingRuns_ = false;
            endingHandedBack_ = true;
        }
        return false;
    }
    // The screen is told 1 on tick 0, 10 on the first tick after the ending and 0 otherwise. An
    // ending finished on tick 500 gives 10 on 501 and 0 on 502.
    const std::uint8_t last = tick == 0 ? 1 : endingHandedBack_ ? kEndingExit : 0;
    endingHandedBack_ = false;
    flow::ScreenContext context{&words_, last, tick, nullptr};
    if (screen_->tick(input, context) == 0) return false;
    if (screen_->exitWord() == kEndingExit) {
        endingRuns_ = true;
        return false;
    }
    return true;
}

ScreenPicture MenuScreens::picture() {
    if (endingRuns_) return ending_->picture(leadIn_);
    return screen_->picture(leadIn_);
}

} // namespace varnel::host
