#include "flow/menu_screen.hpp"

#include "host/race/setup/race_start_words.hpp"
#include "replay/controls_block.hpp"
#include "sim/drivers/controller_set_up.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace varnel::host {

namespace {
// The menus' answer to every step they have not ported.
ui::menu::MenuResult notPorted() { return {3, 0, 0, 0}; }

// The game's default controller set-up of both players as the menus hand it over.
ControlsBlock defaultControlsBlock() {
    const auto setUps = defaultControls();
    const std::vector<std::uint8_t> bytes = controlsBlockOf({sim::bytesOf(setUps[0]), sim::bytesOf(setUps[1])});
    ControlsBlock block{};
    std::copy_n(bytes.begin(), block.size(), block.begin());
    return block;
}

} // namespace

MenuFlowScreen::MenuFlowScreen(Parts parts) : parts_(std::move(parts)) {}

std::uint8_t MenuFlowScreen::tick(const FlowTickInput&, flow::ScreenContext& context) {
    if (context.lastExitWord != 1) {
        exit_ = 8;
        return 1;
    }
    std::printf("race chosen: the default race\n");
    std::fflush(stdout);
    if (parts_.races != nullptr) {
        // The menus hand over the career's controller set-up; standing in
        // for them, the game's default one (the command-line race's), so
        // that the race's buttons, the view and the gears among them, reach
        // the flow's race as they reach the command-line race.
        parts_.races->setControlsBlock(defaultControlsBlock());
        parts_.races->setVolumeSteps(0, 0);
        parts_.races->start(parts_.race);
    }
    exit_ = 9;
    return 1;
}

ui::menu::MenuResult MenuFlowScreen::stepHandler(int, const Pads&, std::uint32_t, flow::ScreenContext&) {
    return notPorted();
}

ui::menu::MenuResult MenuFlowScreen::stepMusicRoom(int, const Pads&, bool, flow::ScreenContext&) { return notPorted(); }

ui::menu::MenuResult MenuFlowScreen::stepRaceSide(int, const Pads&, std::uint32_t, const ui::menu::RaceFacts&,
                                                  flow::ScreenContext&, std::uint8_t) {
    return notPorted();
}

} // namespace varnel::host
