#pragma once
// The program's message boxes. Each box's title and text are also written
// to standard error as "title: text", so a run without a display still
// leaves them in its output. A box that cannot be shown answers "no".

#include <string>

namespace varnel::core {

// Box flags and button answers, with the values the platform's boxes use.
inline constexpr unsigned kBoxOk = 0x00;
inline constexpr unsigned kBoxOkCancel = 0x01;
inline constexpr unsigned kBoxYesNo = 0x04;
inline constexpr unsigned kIconError = 0x10;
inline constexpr unsigned kIconWarning = 0x30;
inline constexpr unsigned kIconInformation = 0x40;
inline constexpr int kNoAnswer = 0; // the box could not be shown
inline constexpr int kButtonOk = 1;
inline constexpr int kButtonCancel = 2;
inline constexpr int kButtonYes = 6;
inline constexpr int kButtonNo = 7;

// Shows one modal box and returns the button pressed (kNoAnswer when none).
class MessageBoxShower {
public:
    virtual ~MessageBoxShower() = default;
    virtual int show(const std::string& title, const std::string& text, unsigned flags) = 0;
};

// Threads: the shower in use is swapped and read atomically, and a box may be
// asked for from any thread; what a box may do off the main thread is the
// shower's own business (SDL's boxes block the calling thread only).
// The shower every box goes through: SDL's unless another was set.
MessageBoxShower& messageBoxShower();
// Makes `shower` the one in use (null: SDL's again); returns the one before.
MessageBoxShower* setMessageBoxShower(MessageBoxShower* shower);
// SDL's own message boxes. Without a display (neither DISPLAY nor
// WAYLAND_DISPLAY names one) a box is not tried and answers kNoAnswer: SDL
// would otherwise start a desktop helper that only complains.
MessageBoxShower& sdlMessageBoxShower();

// True when DISPLAY or WAYLAND_DISPLAY names a display.
bool displayNamed();
// Whether the video driver SDL started shows windows to anybody. When the
// display named cannot be reached SDL falls back by itself to its offscreen
// or dummy driver, whose windows nobody sees and nobody can click; those
// count as showing nothing unless SDL_VIDEODRIVER names them. Call it
// with SDL's video started.
bool sdlVideoShowsWindows();

int showMessage(const std::string& title, const std::string& text, unsigned flags);
bool askYesNo(const std::string& title, const std::string& text);
bool askYesNoWarning(const std::string& title, const std::string& text);
int showNotice(const std::string& title, const std::string& text, bool error);

} // namespace varnel::core
