/*
 * Sends every box through one replaceable shower, after writing its text to standard error. The
 * question helpers compare the answer with Yes, so any other result, including a box that was not
 * shown, counts as no.
 */
#include "host/message_box/message_box.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace varnel::core {

namespace {
std::atomic<MessageBoxShower*> chosenShower{nullptr};
}

bool displayNamed() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty names no display.
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

MessageBoxShower& messageBoxShower() {
    MessageBoxShower* shower = chosenShower.load();
    // Null stands for SDL's shower, so nothing has to be registered at start-up.
    return shower != nullptr ? *shower : sdlMessageBoxShower();
}

MessageBoxShower* setMessageBoxShower(MessageBoxShower* shower) { return chosenShower.exchange(shower); }

int showMessage(const std::string& title, const std::string& text, unsigned flags) {
    // Written and flushed before the box opens, because a modal box holds this call until it is
    // answered.
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
    return messageBoxShower().show(title, text, flags);
}

bool askYesNo(const std::string& title, const std::string& text) {
    return showMessage(title, text, kBoxYesNo | kIconInformation) == kButtonYes;
}

bool askYesNoWarning(const std::string& title, const std::string& text) {
    return showMessage(title, text, kBoxYesNo | kIconWarning) == kButtonYes;
}

int showNotice(const std::string& title, const std::string& text, bool error) {
    return showMessage(title, text, kBoxOk | (error ? kIconError : kIconInformation));
}

} // namespace varnel::core
