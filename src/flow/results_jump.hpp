#pragma once
// The results jump: one of six results pages shown with no race. The
// menus' flow screen runs its "results_dispatch" row once a tick on race
// facts made up for the page, after start values written into its work
// image and career copy, and the page's menu layer is built from the frame.

#include "core/outcome.hpp"
#include "flow/menu_screen.hpp"
#include "host/race/frame_sink.hpp"
#include "host/race/scripted_controls.hpp"

#include <cstdint>
#include <memory>

namespace varnel::host {

// The pages by jump index: the grand prix's standings, the duel won, the
// duel won against the fifth opponent, a duel lost, the eat-it race won and
// the 99 trial's full trial.
inline constexpr std::uint8_t kResultsJumpKinds = 6;

class ResultsJump {
public:
    // `screen` and `art` (which may be null) are borrowed and outlive the jump.
    ResultsJump(MenuFlowScreen& screen, MenuArtSet* art, std::uint8_t kind, std::uint64_t row);
    // One tick of the results with the tick's controls.
    ui::menu::MenuResult step(const std::optional<ControlState>& controls, flow::ScreenContext& context);
    // The flow screen's menu state word after the step.
    std::uint32_t state() const;
    std::uint32_t mode() const { return mode_; }
    const ui::menu::RaceFacts& facts() const { return facts_; }
    const MenuScenePicture& picture() const { return picture_; }

private:
    MenuFlowScreen& screen_;
    MenuArtSet* art_;
    std::uint64_t row_;
    std::uint32_t mode_ = 0;
    ui::menu::RaceFacts facts_{};
    PadState pads_{};
    MenuScenePicture picture_{};
};

// Fails, with the screen untouched, when the registry has no results dispatcher.
core::Outcome<std::unique_ptr<ResultsJump>> makeResultsJump(MenuFlowScreen& screen, MenuArtSet* art, std::uint8_t kind);

} // namespace varnel::host
