// Message boxes through SDL. SDL may show them before (or without) its own
// start-up; with no display to show them on, the box is not tried (SDL
// would start zenity, which prints a Gtk warning) and counts as unanswered.
#include "host/message_box/message_box.hpp"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

namespace varnel::core {

namespace {

class SdlShower final : public MessageBoxShower {
public:
    int show(const std::string& title, const std::string& text, unsigned flags) override {
        if (!displayNamed()) return kNoAnswer;
        SDL_MessageBoxButtonData buttons[2]{};
        int count = 0;
        if ((flags & 0x0F) == kBoxYesNo) {
            // SDL lists buttons right to left on some systems; the ids decide.
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kButtonYes, "Yes"};
            buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonNo, "No"};
            count = 2;
        } else if ((flags & 0x0F) == kBoxOkCancel) {
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kButtonOk, "OK"};
            buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonCancel, "Cancel"};
            count = 2;
        } else {
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonOk,
                          "OK"};
            count = 1;
        }
        Uint32 icon = SDL_MESSAGEBOX_INFORMATION;
        if ((flags & 0xF0) == kIconError)
            icon = SDL_MESSAGEBOX_ERROR;
        else if ((flags & 0xF0) == kIconWarning)
            icon = SDL_MESSAGEBOX_WARNING;
        const SDL_MessageBoxData data{icon, nullptr, title.c_str(), text.c_str(), count, buttons, nullptr};
        int pressed = -1;
        if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) return kNoAnswer;
        return pressed;
    }
};

} // namespace

bool sdlVideoShowsWindows() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    const std::string_view name(driver);
    if (name != "offscreen" && name != "dummy") return true;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked != nullptr && std::string_view(asked).find(name) != std::string_view::npos;
}

MessageBoxShower& sdlMessageBoxShower() {
    static SdlShower shower;
    return shower;
}

} // namespace varnel::core
