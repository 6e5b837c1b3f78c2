/*
 * Starts a private Xvfb server and works on the windows shown there through Xlib and xdotool.
 * VirtualDisplay::start points DISPLAY at the new server, and that environment variable is the
 * link to the rest: each Xlib helper opens its own connection from it and closes it before
 * returning. Windows travel between the helpers as plain ids, with 0 for none, so an id from
 * findWindow can go to grabWindow, the focus functions, sendKey or closeWindow.
 */
#include "support/x_display.hpp"

#include "core/png.hpp"
#include "support/process.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnel::test {
namespace {

// Counts the zero bits below the mask's lowest set bit: 0xFF0000 gives 16. The test for 0 ends the
// loop for an empty mask, which gives 0.
std::uint32_t shiftOf(unsigned long mask) {
    std::uint32_t shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Depth first, a window before its children, so the first match in that order wins. The title must
// match in full. Xlib allocates the name and the child list, and both are freed here on each path
// that got them.
std::uint64_t searchTree(Display* display, Window at, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, at, &name) != 0 && name != nullptr) {
        const bool same = title == name;
        XFree(name);
        if (same) return at;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, at, &root, &parent, &children, &count) == 0) return 0;
    std::uint64_t found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) found = searchTree(display, children[i], title);
    if (children != nullptr) XFree(children);
    return found;
}

// A window that went between two calls is a failed call, not the end of the test.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Xlib's default handler ends the program on a protocol error, so the handler is replaced before
// connecting. It is set for the whole process, not for this connection. The null name makes Xlib
// read DISPLAY.
Display* openDisplay() {
    XSetErrorHandler(ignoreErrors);
    return XOpenDisplay(nullptr);
}

} // namespace

// The server picks its own display number and writes it, with a newline, to the pipe given by
// -displayfd. The parent waits for that line before it changes DISPLAY, so a failed start leaves
// the environment as it was.
std::unique_ptr<VirtualDisplay> VirtualDisplay::start(std::uint32_t width, std::uint32_t height) {
    if (!haveTool("Xvfb")) return nullptr;
    int fds[2];
    if (::pipe(fds) != 0) return nullptr;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(fds[1]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // Keeps the server's messages out of the test's output; the number still comes through the
        // pipe.
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
        }
        // -noreset: without it the server resets each time its last client
        // leaves, and a client connecting during the reset is refused (a
        // program that closes one SDL window and opens the next meets it).
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return nullptr;
    }
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The newline marks a whole number: a read may deliver "1" and the next one "02\n". The 200 ms
    // poll lets the 20 second limit be checked while nothing arrives.
    while (std::chrono::steady_clock::now() < until && number.find('\n') == std::string::npos) {
        if (::poll(&wait, 1, 200) <= 0) continue;
        char buffer[32];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        // The parent has closed its write end, so a child that exits early gives end of file here
        // and ends the wait at once.
        if (got <= 0) break;
        number.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    // No complete line came, so the child is stopped and reaped, or it would stay behind as a
    // process or a zombie.
    if (number.find('\n') == std::string::npos) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return nullptr;
    }
    number.resize(number.find('\n'));
    // The constructor's string copies this value before setenv runs, since setenv may invalidate
    // the pointer from getenv. The flag tells an unset DISPLAY from an empty one.
    const char* previous = std::getenv("DISPLAY");
    std::unique_ptr<VirtualDisplay> display(new VirtualDisplay(
        static_cast<int>(pid), ":" + number, previous != nullptr ? previous : "", previous != nullptr));
    ::setenv("DISPLAY", display->name_.c_str(), 1);
    return display;
}

VirtualDisplay::VirtualDisplay(int pid, std::string name, std::string previous, bool hadPrevious)
    : pid_(pid), name_(std::move(name)), previous_(std::move(previous)), hadPrevious_(hadPrevious) {}

// Waits for the server to exit before restoring DISPLAY. When two of these objects overlap, the
// later one must go first, or DISPLAY ends up naming a server that has stopped.
VirtualDisplay::~VirtualDisplay() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    if (hadPrevious_) {
        ::setenv("DISPLAY", previous_.c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
}

std::uint64_t findWindow(const std::string& title) {
    Display* display = openDisplay();
    if (display == nullptr) return 0;
    const std::uint64_t found = searchTree(display, DefaultRootWindow(display), title);
    XCloseDisplay(display);
    return found;
}

Grab grabWindow(std::uint64_t window) {
    Grab grab;
    Display* display = openDisplay();
    if (display == nullptr) return grab;
    XWindowAttributes attributes{};
    // XGetImage fails on a window that is not viewable, so an unmapped one yields the empty grab.
    if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable) {
        XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image != nullptr) {
            grab.width = static_cast<std::uint32_t>(image->width);
            grab.height = static_cast<std::uint32_t>(image->height);
            grab.rgba.resize(static_cast<std::size_t>(grab.width) * grab.height * 4);
            const std::uint32_t rs = shiftOf(image->red_mask), gs = shiftOf(image->green_mask),
                                bs = shiftOf(image->blue_mask);
            for (std::uint32_t y = 0; y < grab.height; ++y) {
                for (std::uint32_t x = 0; x < grab.width; ++x) {
                    const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
                    std::uint8_t* out = &grab.rgba[(static_cast<std::size_t>(y) * grab.width + x) * 4];
                    // The masks come from the image, so the channel order is the server's. With
                    // masks 0xFF0000, 0xFF00 and 0xFF, pixel 0x123456 becomes 0x12, 0x34, 0x56.
                    out[0] = static_cast<std::uint8_t>((pixel & image->red_mask) >> rs);
                    out[1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> gs);
                    out[2] = static_cast<std::uint8_t>((pixel & image->blue_mask) >> bs);
                    out[3] = 255;
                }
            }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
    return grab;
}

bool writeGrab(const Grab& grab, const std::filesystem::path& path) {
    if (grab.rgba.empty()) return false;
    return core::writePng(path, grab.width, grab.height, grab.rgba).ok;
}

// True means the message was sent, not that the window has closed; the program that owns the
// window decides what to do with it.
bool closeWindow(std::uint64_t window) {
    Display* display = openDisplay();
    if (display == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

bool focusWindow(std::uint64_t window) {
    Display* display = openDisplay();
    if (display == nullptr) return false;
    XSetInputFocus(display, window != 0 ? static_cast<Window>(window) : None, RevertToNone, CurrentTime);
    // Waits until the server has handled the request, so a refusal reaches ignoreErrors while the
    // connection is still open.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

bool focusWindowAndWait(std::uint64_t window, int seconds) {
    Display* display = openDisplay();
    if (display == nullptr) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool there = false;
    while (!there && std::chrono::steady_clock::now() < until) {
        // The server refuses focus for a window that is not yet viewable, and that error is
        // ignored, so the request is repeated every 50 ms until XGetInputFocus names the window.
        XSetInputFocus(display, static_cast<Window>(window), RevertToNone, CurrentTime);
        XSync(display, False);
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        there = focus == static_cast<Window>(window);
        if (!there) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(display);
    return there;
}

bool sendKey(std::uint64_t window, const std::string& action, const std::string& key) {
    return runQuietly("xdotool " + action + " --window " + std::to_string(window) + " " + key);
}

} // namespace varnel::test
