#include "flow/menu_screen.hpp"

#include <cstdio>

namespace varnel::host {

namespace {
// The menus' answer to every step they have not ported.
ui::menu::MenuResult notPorted() { return {3, 0, 0, 0}; }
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
        parts_.races->setControlsBlock(ControlsBlock{});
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
