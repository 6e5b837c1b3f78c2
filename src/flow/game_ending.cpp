/*
 * Plays two rows of the menus' screen registry in turn, one handler call per flow tick, with a
 * step word kept between ticks to pick the row. A handler result of kind 2 either moves that word
 * on or ends the screen, kind 3 ends it with a report, and other kinds let it run. attach() has to
 * come first, since tick() ends at once without menus.
 */
#include "flow/game_ending.hpp"

#include <cstdio>

namespace varnel::host {

namespace {

constexpr std::uint32_t kEndingLayerKey = 0xFF0028;
constexpr std::uint32_t kSetupWord = 0x60003;
constexpr std::uint32_t kCreditsWord = 0x60004;
constexpr std::uint32_t kEndingDone = 0x50001;
// The countdown the menus set when they come back from the music player.
constexpr std::int32_t kBackCountdown = 92;

} // namespace

void GameEnding::attach(MenuSteps& menus, MenuArtSet* art) {
    menus_ = &menus;
    art_ = art;
    setupRow_ = ui::menu::findScreenRowByName(menus.tables(), "ending_setup");
    creditsRow_ = ui::menu::findScreenRowByName(menus.tables(), "ending_credits");
    picture_ = MenuScenePicture{nullptr, art_, false};
}

void GameEnding::report(const std::string& text) {
    // The text itself is the key: a message already in the set is dropped, and a quiet run still
    // records it.
    if (!reported_.insert(text).second) return;
    if (!quiet_) std::fprintf(stderr, "ending: %s; back to the menus\n", text.c_str());
}

std::uint8_t GameEnding::tick(const FlowTickInput& input, flow::ScreenContext& context) {
    if (menus_ == nullptr) return 1;
    if (setupRow_ < 0 || creditsRow_ < 0) {
        report("the registry does not list the ending's handlers");
        return 1;
    }
    // Only a tick that directly follows the last one continues. After tick 40, tick 41 goes on
    // with the current row, while tick 43 counts as a new entry and starts again from the setup.
    if (entered_ && context.flowTick == lastTick_ + 1) {
        lastTick_ = context.flowTick;
    } else {
        entered_ = true;
        lastTick_ = context.flowTick;
        stepWord_ = kSetupWord;
    }

    const int row = stepWord_ == kSetupWord ? setupRow_ : creditsRow_;
    const ui::menu::MenuResult result = menus_->stepHandler(row, input.padFrame, stepWord_, context);
    picture_.trace = menus_->callTrace();
    if (art_ != nullptr && picture_.trace != nullptr) art_->buildScreenLayer(*picture_.trace, kEndingLayerKey);

    if (result.kind == 2) {
        const auto code = result.word(1);
        if (code == kCreditsWord) {
            stepWord_ = kCreditsWord;
            return 0;
        }
        if (code == kEndingDone) {
            // Set just before leaving, so that the menus' next countdown queries answer 0 until it
            // is used up.
            menus_->services().countdown = kBackCountdown;
            return 1;
        }
        report("a handler ended with a word the host does not know (" +
               std::to_string(static_cast<std::int32_t>(result.word(1))) + ")");
        return 1;
    }
    if (result.kind == 3) {
        report("the ending reached a part that is not ported (state " + std::to_string(result.word(4)) + ")");
        return 1;
    }
    return 0;
}

} // namespace varnel::host
