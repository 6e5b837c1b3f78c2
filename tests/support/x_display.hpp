#pragma once
// A virtual X server for the tests that open real windows, and what a test
// does to a window on it: find it by title, grab its pixels into a PNG,
// press keys into it, close it as a window manager would.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace varnel::test {

// Xvfb on a display number it picks itself (two servers never take the same
// one); DISPLAY names it while the object lives.
class VirtualDisplay {
public:
    // Null when Xvfb is not installed or does not start.
    static std::unique_ptr<VirtualDisplay> start(std::uint32_t width = 1024, std::uint32_t height = 768);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    const std::string& name() const { return name_; }

private:
    VirtualDisplay(int pid, std::string name, std::string previous, bool hadPrevious);
    int pid_;
    std::string name_;
    std::string previous_;
    bool hadPrevious_;
};

struct Grab {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// The first mapped or unmapped top-level window with that title; 0 when none.
std::uint64_t findWindow(const std::string& title);
// The window's pixels (RGBA, alpha 255); empty when it cannot be read.
Grab grabWindow(std::uint64_t window);
// Writes a grab as a PNG; false when it cannot.
bool writeGrab(const Grab& grab, const std::filesystem::path& path);
// Sends WM_DELETE_WINDOW, as a window manager does when its close button is clicked.
bool closeWindow(std::uint64_t window);
// Gives the window the input focus (0: no window has it).
bool focusWindow(std::uint64_t window);
// Gives the window the input focus and waits, asking again, until the server
// reports it there (keys sent after it reach a window that takes input);
// false when it is not there within `seconds`.
bool focusWindowAndWait(std::uint64_t window, int seconds = 60);
// xdotool keydown or keyup (`action`) of a key name ("space", "Return", "alt+Return") into the window.
bool sendKey(std::uint64_t window, const std::string& action, const std::string& key);

} // namespace varnel::test
