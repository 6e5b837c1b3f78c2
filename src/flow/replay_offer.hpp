#pragma once
// The replay offer over a replay: the game's "replay_offer" row run by the
// menus' flow screen on the replay's facts, its layer shown over the replay.

#include "flow/menu_steps.hpp"
#include "host/race/frame_sink.hpp"

#include <array>
#include <cstdint>

namespace varnel::host {

class ReplayOffer {
public:
    // `art` may be null.
    ReplayOffer(MenuSteps& menus, MenuArtSet* art);
    // Clears the row's pool for a new replay and hides the layer.
    void reset();
    // One frame on the replay's seven facts words.
    void step(const std::array<std::uint32_t, 7>& facts, flow::ScreenContext& context);
    // The layer once a frame ran, else null.
    const MenuScenePicture* layer() const { return shown_ ? &layer_ : nullptr; }

private:
    MenuSteps& menus_;
    MenuArtSet* art_;
    int row_ = 0;
    MenuScenePicture layer_;
    bool shown_ = false;
};

} // namespace varnel::host
