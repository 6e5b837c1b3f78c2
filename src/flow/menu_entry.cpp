/*
 * Runs the wait in front of the menus and then stands in for them. `tick` tells a fresh entry from
 * a continued one by the flow's tick number, restarts the wait when needed and starts the
 * background load; `waitStep` draws the picture and, at count 92, takes the arrived parts and
 * makes the menus' screen from them. The wait lasts 94 counted ticks, and longer while the load
 * goes on, since a tick spent waiting for it is not counted. From the next tick on, ticks,
 * pictures and exit word go through to the menus.
 */
#include "flow/menu_entry.hpp"

#include <cstdio>
#include <utility>

namespace varnel::host {

MenuEntryFlowScreen::MenuEntryFlowScreen(MenuArrival& arrival, Maker maker, std::optional<LoadingData> loading,
                                         ScreenSound* sound, bool pollMenus, std::string* failure)
    : arrival_(arrival), maker_(std::move(maker)), loading_(std::move(loading)), sound_(sound), pollMenus_(pollMenus),
      failure_(failure) {}

void MenuEntryFlowScreen::empty() { LoadingPicture::reset(frame_, count_); }

void MenuEntryFlowScreen::pictureStep() {
    // Unlike `count_`, which stands at 92 while the load goes on, this number keeps rising, so the
    // picture still moves.
    ++pictureTick_;
    if (!loading_) {
        LoadingPicture::reset(frame_, count_);
        return;
    }
    frame_.pictureCount = count_;
    frame_.done = 0;
    LoadingPicture::layout(frame_, *loading_, pictureTick_);
}

bool MenuEntryFlowScreen::waitStep(flow::ScreenContext& context) {
    // The count passes 31 once in a wait, so the state is set once: flow tick 1000 gives 1028.
    if (count_ == 31 && context.randomState != nullptr)
        *context.randomState = static_cast<std::uint32_t>(context.flowTick) + 28u;
    if (count_ == 92 && !menusHeld()) {
        // After a failure the count stays at 92: the frame is blank and the maker is not called
        // again, even after a later entry.
        if (failed_) {
            empty();
            return false;
        }
        const auto got = pollMenus_ ? arrival_.poll() : arrival_.wait();
        std::string failureText;
        if (got.ok && got.value == nullptr) {
            pictureStep(); // still loading: the picture goes on
            return false;
        }
        if (!got.ok) {
            failureText = got.error;
        } else {
            auto made = maker_(*got.value);
            if (!made.ok) {
                failureText = made.error;
            } else if (made.value.screen == nullptr || made.value.pictures == nullptr) {
                failureText = "the menus' screen was not made";
            } else {
                menus_ = std::move(made.value);
                empty();
                return true;
            }
        }
        failed_ = true;
        if (failure_ != nullptr) {
            // A text already in the caller's string is kept.
            if (failure_->empty()) *failure_ = "the menus cannot be loaded: " + failureText;
        } else {
            std::fprintf(stderr, "varnel: the menus cannot be loaded: %s\n", failureText.c_str());
        }
        empty();
        return false;
    }
    if (count_ == 92) {
        empty();
        return true;
    }
    if (count_ < 92) {
        pictureStep();
    } else {
        empty();
    }
    return true;
}

std::uint8_t MenuEntryFlowScreen::tick(const FlowTickInput& input, flow::ScreenContext& context) {
    if (entered_ && context.flowTick == lastTick_ + 1) {
        lastTick_ = context.flowTick;
    } else {
        entered_ = true;
        lastTick_ = context.flowTick;
        // With the menus held, only a last exit word of 1 starts the wait anew.
        if (!menusHeld() || context.lastExitWord == 1) {
            loadingWait_ = true;
            arrived_ = false;
            count_ = 0;
            pictureTick_ = 0;
        }
        if (!menusHeld()) arrival_.begin();
    }
    if (loadingWait_) {
        if (sound_ != nullptr) sound_->flushTick();
        const bool counts = waitStep(context);
        if (sound_ != nullptr) sound_->endTick();
        if (counts) {
            ++count_;
            if (count_ == 94) loadingWait_ = false;
        }
        return 0;
    }
    if (!menusHeld()) return 0;
    arrived_ = true;
    return menus_.screen->tick(input, context);
}

ScreenPicture MenuEntryFlowScreen::picture(const LeadIn& leadIn) {
    if (arrived_ && menusHeld()) return menus_.pictures->picture(leadIn);
    return {&frame_, flow::kLoadingPicture};
}

std::uint8_t MenuEntryFlowScreen::exitWord() { return arrived_ && menusHeld() ? menus_.screen->exitWord() : 0; }

} // namespace varnel::host
