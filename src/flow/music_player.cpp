/*
 * Each tick advances the demo stage's race by one step, runs one frame of the music room over it
 * and turns the room's call trace into the layer that `picture` hands out. The random word travels
 * in a circle: from the session to the flow, through the room's frame, and back into the session.
 * `attach` has to come first; without the menus, the art or the row, the tick ends the player at
 * once. A tick answers 1 when the player is over and 0 while it goes on.
 */
#include "flow/music_player.hpp"

#include "host/race/demo_tick.hpp"
#include "host/race/race_session.hpp"

#include <cstdio>

namespace varnel::host {

namespace {

constexpr std::uint32_t kMusicRoomLayerKey = 0xFF0029;
// The music room's request to fade the preview out.
constexpr std::int32_t kFadeOutCode = -99;
// The view's fade-out and the count at which the room hears of it.
constexpr std::uint8_t kFadingOut = 2;
constexpr std::int32_t kFadeCount = 10;

} // namespace

void GameMusicPlayer::attach(MenuSteps& menus, MenuArtSet* art) {
    menus_ = &menus;
    art_ = art;
    row_ = ui::menu::findScreenRowByName(menus.tables(), "music_room");
    hasSound_ = menus.hasSound();
}

void GameMusicPlayer::message(const std::string& text) const {
    if (!quiet_) std::fprintf(stderr, "varnel: the music player: %s\n", text.c_str());
}

// Zeroing the count makes a later tick take the first-tick path again, and the layer stays hidden
// until a new room frame has been built.
std::uint8_t GameMusicPlayer::end() {
    message("over after " + std::to_string(previewTicks_) + " ticks; back to the options");
    previewTicks_ = 0;
    layerShown_ = false;
    return 1;
}

std::uint8_t GameMusicPlayer::tick(const FlowTickInput& input, flow::ScreenContext& context) {
    if (menus_ == nullptr || art_ == nullptr || row_ < 0) {
        message("the menus are not there; back to them");
        return end();
    }
    RaceSession& session = demo_.session();
    const DemoRaceSpec& spec = *demo_.current();
    std::uint32_t local = 0;
    // Without a random word from the flow a local starting at 0 stands in for this tick, so the
    // copies below need no further null checks.
    std::uint32_t& randomState = context.randomState != nullptr ? *context.randomState : local;
    if (previewTicks_ == 0) {
        message("the preview of course group " + std::to_string(spec[0]) + " at time " + std::to_string(spec[1]) +
                " with " + std::to_string(spec[3]) + " cars");
        // Only before the first step does the race take the flow's camera and random word; after
        // every successful step they are copied the other way.
        if (context.cameraCarry != nullptr) session.setCarriedCamera(*context.cameraCarry);
        const core::Outcome<core::Done> carried = session.carryLibraryRandom(randomState);
        if (!carried.ok) {
            message(carried.error);
            return end();
        }
    }

    const std::uint8_t fadeBefore = session.view().fade.kind;
    const core::Outcome<bool> ran = runDemoTick(session, nullptr, previewTicks_, spec[kDemoStartWord], false);
    if (!ran.ok) {
        message("the preview ends at its tick " + std::to_string(previewTicks_) + ": " + ran.error);
        return end();
    }
    previewTicks_ += 1;
    randomState = session.state().libraryRandom;
    if (context.cameraCarry != nullptr) *context.cameraCarry = session.carriedCamera();
    // The fade-out must be running both before and after the step, with 10 ticks left after it. A
    // fade-out that starts within this very step is not reported.
    const bool fading = fadeBefore == kFadingOut && session.view().fade.kind == kFadingOut &&
                        session.view().fade.ticksLeft == kFadeCount;
    const ui::menu::MenuResult result = menus_->stepMusicRoom(row_, input.padFrame, fading, context);
    // The room's frame may draw from the game's random word.
    session.state().libraryRandom = randomState;
    const ui::menu::kit::CallTrace* trace = menus_->callTrace();
    if (trace != nullptr) art_->buildScreenLayer(*trace, kMusicRoomLayerKey);
    overlay_ = MenusFrame{trace, art_, nullptr, true};
    layerShown_ = true;
    // The race has already stepped for this tick, so a requested fade-out shows up in `fadeBefore`
    // on the next tick at the earliest.
    if (static_cast<std::int32_t>(result.word(1)) == kFadeOutCode) session.fadeOut();
    if (ran.value) return end();
    return 0;
}

RacePicture GameMusicPlayer::picture(const LeadIn&) {
    // The flow draws the preview from the entry on, before the first tick; a
    // player that cannot run leaves at its first tick and has no preview to show.
    if (menus_ == nullptr || art_ == nullptr || row_ < 0) return {};
    RaceSession& session = demo_.session();
    return RacePicture{&session.previousFrame(), &session.currentFrame(), &demo_.stageData(), 1,
                       layerShown_ ? &overlay_ : nullptr};
}

} // namespace varnel::host
