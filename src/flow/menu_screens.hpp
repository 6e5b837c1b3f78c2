#pragma once
// The menus of a run nobody plays: the menus' flow screen stepped one tick
// a call from the run's controls, with the ending linked to it (an exit to
// the ending runs the ending in place and the menus resume after it), the
// pads' state the game's pad words are made with, and the flow's word.

#include "flow/game_ending.hpp"
#include "flow/menu_screen.hpp"
#include "host/race/scripted_controls.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace varnel::host {

class MenuScreens {
public:
    // `words`: the flow's first word (the game's random state) at the start.
    MenuScreens(MenuFlowScreen::Parts parts, std::uint32_t words);
    ~MenuScreens();
    MenuScreens(const MenuScreens&) = delete;
    MenuScreens& operator=(const MenuScreens&) = delete;

    // One tick with these controls (none: the neutral pads); true when the
    // menus have ended (left to a screen other than the ending).
    bool step(const std::optional<ControlState>& controls);
    // The ending's picture while it runs; else the menus' loading frame or their scene picture.
    ScreenPicture picture();

    MenuFlowScreen& menus() { return *screen_; }
    const MenuFlowScreen& menus() const { return *screen_; }
    bool endingRuns() const { return endingRuns_; }
    std::uint64_t ticks() const { return ticks_; }

private:
    PadState pads_;
    LeadIn leadIn_;
    std::uint32_t words_;
    std::unique_ptr<GameEnding> ending_;
    std::unique_ptr<MenuFlowScreen> screen_;
    bool endingRuns_ = false;
    bool endingHandedBack_ = false;
    std::uint64_t ticks_ = 0;
};

} // namespace varnel::host
