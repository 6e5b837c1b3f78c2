/*
 * Spreads the replay's seven words over a menu facts block, runs the offer's row on it with empty
 * pads, and keeps the resulting call trace as a layer that stays hidden until the first step after
 * a reset.
 */
#include "flow/replay_offer.hpp"

#include <algorithm>

namespace varnel::host {

namespace {
constexpr std::uint32_t kReplayOfferLayerKey = 0xFF0027;
}

ReplayOffer::ReplayOffer(MenuSteps& menus, MenuArtSet* art) : menus_(menus), art_(art) {
    row_ = std::max(ui::menu::findScreenRowByName(menus_.tables(), "replay_offer"), 0);
    layer_ = MenuScenePicture{nullptr, art_, true};
}

void ReplayOffer::reset() {
    ui::menu::clearScreenPool(menus_.work(), row_);
    shown_ = false;
}

void ReplayOffer::step(const std::array<std::uint32_t, 7>& o, flow::ScreenContext& context) {
    ui::menu::RaceFacts facts;
    // The mode, o[0], goes as an argument and not in the block. The first player's lap count,
    // o[2], fills both words 1 and 2.
    facts.words[0] = o[1];
    facts.words[1] = o[2];
    facts.words[2] = o[2];
    facts.words[78] = o[5];
    facts.words[85] = o[3];
    facts.words[86] = o[4];
    facts.words[87] = o[6];
    menus_.stepRaceSide(row_, MenuSteps::Pads{}, o[0], facts, context, 1);
    const ui::menu::kit::CallTrace* trace = menus_.callTrace();
    if (art_ != nullptr && trace != nullptr) art_->buildScreenLayer(*trace, kReplayOfferLayerKey);
    layer_.trace = trace;
    shown_ = true;
}

} // namespace varnel::host
