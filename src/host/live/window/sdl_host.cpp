#include "host/live/window/sdl_host.hpp"

#include "host/message_box/message_box.hpp"

#include <SDL.h>

#include <cstdio>

namespace varnel::host::live {
namespace {

// SDL's text of the last failure; SDL2 refuses some calls without one.
std::string sdlReason() {
    const char* text = SDL_GetError();
    return text != nullptr && *text != '\0' ? text : "SDL gives no reason";
}

std::string sizeText(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// SDL2 gives whole Hz and no density for a mode; the density is the window's.
DisplayModeFacts factsOf(const SDL_DisplayMode& mode) {
    return DisplayModeFacts{mode.w, mode.h, static_cast<float>(mode.refresh_rate), 1.0f};
}

class SdlDisplayReads final : public DisplayReads {
public:
    explicit SdlDisplayReads(SDL_Window* window) : window_(window) {}

    // Pixels over points.
    float windowScale() override {
        int points = 0, pixels = 0, unused = 0;
        SDL_GetWindowSize(window_, &points, &unused);
        SDL_GetWindowSizeInPixels(window_, &pixels, &unused);
        return points > 0 ? static_cast<float>(pixels) / static_cast<float>(points) : 1.0f;
    }
    float contentScale() override {
        float ddpi = 0.0f;
        if (SDL_GetDisplayDPI(display(), &ddpi, nullptr, nullptr) == 0 && ddpi > 0.0f) return ddpi / 96.0f;
        return 1.0f;
    }
    DisplayModeFacts currentMode() override {
        SDL_DisplayMode mode{};
        return SDL_GetCurrentDisplayMode(display(), &mode) == 0 ? factsOf(mode) : DisplayModeFacts{};
    }
    DisplayModeFacts desktopMode() override {
        SDL_DisplayMode mode{};
        return SDL_GetDesktopDisplayMode(display(), &mode) == 0 ? factsOf(mode) : DisplayModeFacts{};
    }

private:
    int display() const {
        const int index = SDL_GetWindowDisplayIndex(window_);
        return index < 0 ? 0 : index;
    }
    SDL_Window* window_;
};

void readAll(DisplayWatch& watch) {
    watch.windowScale = watch.reads->windowScale();
    watch.contentScale = watch.reads->contentScale();
    watch.current = watch.reads->currentMode();
    watch.desktop = watch.reads->desktopMode();
}

bool isFullscreen(SDL_Window* window) { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; }

int windowDisplay(SDL_Window* window) {
    const int index = SDL_GetWindowDisplayIndex(window);
    return index < 0 ? 0 : index;
}

// Points for a pixel size at the window's density, to the nearest whole point.
std::pair<int, int> pointsOf(SdlHost& host, std::uint32_t width, std::uint32_t height) {
    float density = host.displayWatch.reads != nullptr ? host.displayWatch.reads->windowScale() : 1.0f;
    if (!(density > 0.0f)) density = 1.0f;
    return {static_cast<int>(static_cast<float>(width) / density + 0.5f),
            static_cast<int>(static_cast<float>(height) / density + 0.5f)};
}

} // namespace

std::unique_ptr<DisplayReads> makeDisplayReads(SDL_Window* window) { return std::make_unique<SdlDisplayReads>(window); }

void SdlHostDeleter::operator()(SdlHost* host) const { closeSdlHost(host); }

std::optional<SDL_DisplayMode> findFullscreenMode(int display, std::uint64_t fullscreenResolution, std::string& note) {
    const auto width = static_cast<std::uint32_t>(fullscreenResolution & 0xFFFFFFFFu);
    const auto height = static_cast<std::uint32_t>(fullscreenResolution >> 32);
    const std::string start = "fullscreen_resolution " + sizeText(width, height);
    SDL_DisplayMode want{};
    want.w = static_cast<int>(width);
    want.h = static_cast<int>(height);
    SDL_DisplayMode found{};
    SDL_ClearError();
    if (SDL_GetClosestDisplayMode(display, &want, &found) == nullptr) {
        note = start + ": the display has no mode of that size or larger (" + sdlReason() +
               "): full screen stays at the desktop's resolution";
        return std::nullopt;
    }
    note = start + ": full screen switches the display to " +
           sizeText(static_cast<std::uint32_t>(found.w), static_cast<std::uint32_t>(found.h)) + " at " +
           std::to_string(found.refresh_rate) + " Hz";
    return found;
}

core::Outcome<SdlHostPtr> openSdlHost(const std::string& title, std::uint32_t width, std::uint32_t height,
                                      bool fullscreen, std::uint64_t fullscreenResolution) {
    using Result = core::Outcome<SdlHostPtr>;
    SdlHostPtr host(new SdlHost());
    host->rumbleWorker.start(host->motors);
    // The window's surface is the window system's own buffer: no renderer
    // and no second copy behind it (and no window made anew for one).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0)
        return Result::failure(std::string("SDL could not start its video and gamepad systems: ") + SDL_GetError());
    host->sdlStarted = true;
    if (!core::sdlVideoShowsWindows())
        return Result::failure(
            std::string("SDL could not reach a display to open the window on (it fell back to its ") +
            SDL_GetCurrentVideoDriver() + " driver, whose windows nobody sees)");
    std::optional<SDL_DisplayMode> mode;
    if ((fullscreenResolution & 0xFFFFFFFFu) != 0 && (fullscreenResolution >> 32) != 0)
        mode = findFullscreenMode(0, fullscreenResolution, host->notes);
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) desktop = SDL_DisplayMode{};
    const bool desktopUsable = desktop.w >= 1 && desktop.h >= 1;

    int createWidth = static_cast<int>(width), createHeight = static_cast<int>(height);
    if (fullscreen) {
        if (mode) {
            createWidth = mode->w;
            createHeight = mode->h;
        } else if (desktopUsable) {
            createWidth = desktop.w;
            createHeight = desktop.h;
        }
        host->restoreWidth = static_cast<std::int32_t>(width);
        host->restoreHeight = static_cast<std::int32_t>(height);
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= mode ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
    host->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, createWidth,
                                    createHeight, flags);
    if (host->window == nullptr)
        return Result::failure(std::string("SDL could not make the window: ") + SDL_GetError());
    if (mode) {
        SDL_ClearError();
        if (SDL_SetWindowDisplayMode(host->window, &*mode) != 0) {
            host->notes += ", but SDL refused it (" + sdlReason() + "): full screen stays at the desktop's resolution";
            if (fullscreen && desktopUsable) SDL_SetWindowSize(host->window, desktop.w, desktop.h);
        } else {
            host->hasFullscreenMode = true;
        }
    }
    if (fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
        host->cursorHidden = true;
    }
    host->displayWatch.reads = makeDisplayReads(host->window);
    readAll(host->displayWatch);
    return Result(std::move(host));
}

void closeSdlHost(SdlHost* host) {
    if (host == nullptr) return;
    host->rumbleWorker.stop();
    host->motors.bind(nullptr);
    for (auto*& pad : host->gamepads) {
        if (pad != nullptr) SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    host->motorsPad = nullptr;
    if (host->window != nullptr) SDL_DestroyWindow(host->window);
    host->window = nullptr;
    host->displayWatch.reads.reset();
    if (host->sdlStarted) SDL_Quit();
    delete host;
}

std::string setFullscreenResolution(SdlHost& host, std::uint64_t fullscreenResolution) {
    host.notes.clear();
    std::optional<SDL_DisplayMode> mode;
    if ((fullscreenResolution & 0xFFFFFFFFu) != 0 && (fullscreenResolution >> 32) != 0)
        mode = findFullscreenMode(windowDisplay(host.window), fullscreenResolution, host.notes);
    const bool full = isFullscreen(host.window);
    int refused = 0;
    SDL_ClearError();
    if (mode) {
        refused = SDL_SetWindowDisplayMode(host.window, &*mode);
        host.hasFullscreenMode = refused == 0;
    } else {
        host.hasFullscreenMode = false;
    }
    // SDL2 takes the desktop's resolution through its own full-screen flag.
    if (refused == 0 && full)
        refused = SDL_SetWindowFullscreen(host.window, host.hasFullscreenMode ? SDL_WINDOW_FULLSCREEN
                                                                              : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (refused != 0) {
        if (!host.notes.empty()) host.notes += ", but ";
        host.notes += "SDL refused the full-screen mode (" + sdlReason() + ")";
    } else if (full) {
        SDL_PumpEvents();
    }
    return host.notes;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> fullscreenModes(SdlHost& host) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
    const int display = windowDisplay(host.window);
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
        const std::pair<std::uint32_t, std::uint32_t> size{static_cast<std::uint32_t>(mode.w),
                                                           static_cast<std::uint32_t>(mode.h)};
        bool seen = false;
        for (const auto& known : sizes) seen = seen || known == size;
        if (!seen) sizes.push_back(size);
    }
    return sizes;
}

std::string displayReport(SdlHost& host) {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(host.window, &w, &h);
    SDL_GetWindowSizeInPixels(host.window, &pw, &ph);
    const float density = w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(windowDisplay(host.window), &desktop) != 0) desktop = SDL_DisplayMode{};
    char text[256];
    std::snprintf(text, sizeof text,
                  "window %dx%d points, %dx%d pixels, scale %.2f, display %dx%d points at %.2f Hz, %s", w, h, pw, ph,
                  static_cast<double>(density), desktop.w, desktop.h, static_cast<double>(desktop.refresh_rate),
                  isFullscreen(host.window) ? "full screen" : "windowed");
    return text;
}

void* nativeWindowHandle(SdlHost& host) { return host.window; }

bool runningUnderWine() { return false; }

std::int64_t displayModePeriod(SdlHost& host) {
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(windowDisplay(host.window), &mode) != 0 || mode.refresh_rate <= 0) return 0;
    return 1'000'000'000 / static_cast<std::int64_t>(mode.refresh_rate);
}

std::uint8_t watchDisplayEvent(const SDL_Event& event, SDL_Window* window, DisplayWatch& watch) {
    if (watch.reads == nullptr) return 0;
    std::uint8_t kinds = 0;
    const auto rereadChanges = [&watch, &kinds] {
        const float windowScale = watch.reads->windowScale();
        const float contentScale = watch.reads->contentScale();
        const DisplayModeFacts current = watch.reads->currentMode();
        const DisplayModeFacts desktop = watch.reads->desktopMode();
        if (!(current == watch.current) || !(desktop == watch.desktop)) kinds |= 1u << 1;
        if (windowScale != watch.windowScale || contentScale != watch.contentScale) kinds |= 1u << 2;
        watch.windowScale = windowScale;
        watch.contentScale = contentScale;
        watch.current = current;
        watch.desktop = desktop;
    };
    if (event.type == SDL_DISPLAYEVENT) {
        if (static_cast<int>(event.display.display) == windowDisplay(window)) rereadChanges();
    } else if (event.type == SDL_WINDOWEVENT && event.window.windowID == SDL_GetWindowID(window)) {
        if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
            readAll(watch);
            kinds = 1u << 0;
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            rereadChanges();
        }
    }
    return kinds;
}

void showWindow(SdlHost& host) {
    SDL_ShowWindow(host.window);
    SDL_RaiseWindow(host.window);
}

bool hasInputFocus(SdlHost& host) { return (SDL_GetWindowFlags(host.window) & SDL_WINDOW_INPUT_FOCUS) != 0; }

// A minimised window has no picture size (SDL2 keeps reporting the size it
// had).
bool minimised(SdlHost& host) { return (SDL_GetWindowFlags(host.window) & SDL_WINDOW_MINIMIZED) != 0; }

std::uint32_t pixelWidth(SdlHost& host) {
    if (minimised(host)) return 0;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(host.window, &w, &h);
    return w > 0 ? static_cast<std::uint32_t>(w) : 0;
}

std::uint32_t pixelHeight(SdlHost& host) {
    if (minimised(host)) return 0;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(host.window, &w, &h);
    return h > 0 ? static_cast<std::uint32_t>(h) : 0;
}

void resizeWindowPixels(SdlHost& host, std::uint32_t width, std::uint32_t height) {
    const auto [w, h] = pointsOf(host, width, height);
    SDL_SetWindowSize(host.window, w, h);
    SDL_PumpEvents();
}

void setWindowPixelSize(SdlHost& host, std::uint32_t width, std::uint32_t height) {
    if (isFullscreen(host.window)) {
        const auto [w, h] = pointsOf(host, width, height);
        host.restoreWidth = w;
        host.restoreHeight = h;
        return;
    }
    resizeWindowPixels(host, width, height);
}

void setFullscreen(SdlHost& host, bool on) {
    if (on != isFullscreen(host.window)) toggleFullscreen(host);
}

void toggleFullscreen(SdlHost& host) {
    const bool wasFull = isFullscreen(host.window);
    const Uint32 full = host.hasFullscreenMode ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(host.window, wasFull ? 0 : full);
    SDL_PumpEvents();
    if (wasFull && host.restoreWidth > 0) {
        SDL_SetWindowSize(host.window, host.restoreWidth, host.restoreHeight);
        SDL_SetWindowPosition(host.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        SDL_PumpEvents();
        host.restoreWidth = 0;
        host.restoreHeight = 0;
    }
}

std::vector<std::uint8_t> takeDisplayChanges(SdlHost& host) { return std::exchange(host.displayChanges, {}); }

std::vector<std::uint8_t> takeMenuKeys(SdlHost& host) { return std::exchange(host.menuKeys, {}); }

const std::string& fullscreenNote(const SdlHost& host) { return host.notes; }

void setBrowsing(SdlHost& host, bool on) { host.browsing = on; }

void setPadLayout(SdlHost& host, PadLayout layout) { host.padLayout = layout; }

void setWantedMotors(SdlHost& host, std::uint16_t word) {
    host.wantedMotors = word;
    host.rumbleWorker.set(host.window != nullptr && hasInputFocus(host) ? word : 0);
}

} // namespace varnel::host::live
