// The launch splash and the progress window drawn with SDL2 on a window
// surface, text through SDL2_ttf and a DejaVu font.

#include "host/launch_windows.hpp"

#include "host/message_box/message_box.hpp"
#include "host/splash_model.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace varnel::host {

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Holds the video subsystem and the font engine for one window's life.
class SdlVideo {
public:
    SdlVideo() {
        // Without a display there is nothing to try (and SDL would complain).
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) return;
        // A window's surface is the window system's own buffer: with a
        // renderer behind it SDL would make the window anew at its first
        // surface, while the windowed run opens its own window beside it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ok_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (ok_ && !core::sdlVideoShowsWindows()) {
            // The display could not be reached: a window would be one nobody sees.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            ok_ = false;
        }
        if (ok_) ttf_ = TTF_Init() == 0;
    }
    ~SdlVideo() {
        if (ttf_) TTF_Quit();
        if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
    bool ok() const { return ok_; }
    bool ttf() const { return ttf_; }

private:
    bool ok_ = false;
    bool ttf_ = false;
};

struct FontCloser {
    void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};
using Font = std::unique_ptr<TTF_Font, FontCloser>;

Font openFont(const SdlVideo& video, const char* path, int pixels) {
    if (!video.ttf()) return nullptr;
    return Font(TTF_OpenFont(path, pixels));
}

void fill(SDL_Surface* surface, int x, int y, int w, int h, Rgb colour) {
    SDL_Rect rect{x, y, w, h};
    SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, colour.r, colour.g, colour.b));
}

// Draws UTF-8 text with its left edge at x, or its right edge when rightAligned.
void drawText(SDL_Surface* surface, TTF_Font* font, const std::string& text, int x, int y, Rgb colour,
              bool rightAligned = false) {
    if (font == nullptr || text.empty()) return;
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{colour.r, colour.g, colour.b, 255});
    if (rendered == nullptr) return;
    SDL_Rect at{rightAligned ? x - rendered->w : x, y, rendered->w, rendered->h};
    SDL_BlitSurface(rendered, nullptr, surface, &at);
    SDL_FreeSurface(rendered);
}

int scaled(int x, float dpi) { return static_cast<int>(static_cast<float>(x) * dpi / 96.0f + 0.5f); }

} // namespace

// ---- launch splash ---------------------------------------------------------

std::unique_ptr<LaunchSplash> LaunchSplash::start() {
    std::unique_ptr<LaunchSplash> splash(new LaunchSplash());
    std::promise<bool> shown;
    std::future<bool> answer = shown.get_future();
    LaunchSplash* self = splash.get();
    splash->thread_ = std::thread([self, promise = std::move(shown)]() mutable { self->run(promise); });
    if (!answer.get()) {
        splash->thread_.join();
        return nullptr;
    }
    return splash;
}

float LaunchSplash::raise(float value) { return raiseAtomic(target_, value); }

void LaunchSplash::leaveEvents() {
    const std::lock_guard<std::mutex> held(events_);
    eventsLeft_ = true;
}

void LaunchSplash::close(std::unique_ptr<LaunchSplash> splash) { splash.reset(); }

LaunchSplash::~LaunchSplash() {
    closing_ = true;
    if (thread_.joinable()) thread_.join();
}

void LaunchSplash::run(std::promise<bool>& shown) {
    SdlVideo video;
    if (!video.ok()) {
        shown.set_value(false);
        return;
    }
    float dpi = 96.0f;
    float hdpi = 0.0f;
    if (SDL_GetDisplayDPI(0, nullptr, &hdpi, nullptr) == 0 && hdpi >= 1.0f) dpi = hdpi;
    const int width = scaled(560, dpi);
    const int height = scaled(300, dpi);
    // A title of its own: the game's window is the one called "Varnel".
    SDL_Window* window = SDL_CreateWindow("Varnel: loading", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        shown.set_value(false);
        return;
    }
    Font title = openFont(video, kBoldFontPath, scaled(60, dpi));
    Font text = openFont(video, kFontPath, scaled(19, dpi));
    Font percent = openFont(video, kBoldFontPath, scaled(15, dpi));
    // The surface is made before the owner goes on: after this the splash
    // only draws into it.
    SDL_GetWindowSurface(window);
    shown.set_value(true); // the owner may go on

    using Clock = std::chrono::steady_clock;
    auto lastTick = Clock::now();
    float drawn = 0.0f;
    while (!closing_) {
        {
            // Once the owner opens its window its thread takes the events:
            // SDL's event queue is the process's, not one window's.
            const std::lock_guard<std::mutex> held(events_);
            SDL_Event event;
            while (!eventsLeft_ && SDL_PollEvent(&event)) {
                // The player cannot close the splash: close requests are ignored.
            }
        }
        const auto now = Clock::now();
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTick).count();
        lastTick = now;
        drawn = advanceShown(drawn, target_.load(), static_cast<std::uint64_t>(elapsed));

        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface != nullptr) {
            const int w = surface->w;
            const int h = surface->h;
            const int band = std::max(scaled(4, dpi), 1);
            for (int y = 0; y < h; y += band) fill(surface, 0, y, w, std::min(band, h - y), splashBandColour(y, h));
            drawText(surface, title.get(), "VARNEL", scaled(204, dpi), scaled(92, dpi), {246, 248, 255});
            drawText(surface, text.get(), "Loading\xE2\x80\xA6", scaled(204, dpi) + scaled(3, dpi), scaled(166, dpi),
                     {150, 160, 190});
            const int left = scaled(44, dpi);
            const int top = scaled(248, dpi);
            const int trackWidth = scaled(516, dpi) - left;
            fill(surface, left, top, trackWidth, scaled(4, dpi), {30, 36, 62});
            const int filled = static_cast<int>(static_cast<float>(trackWidth) * drawn);
            if (filled > 0) fill(surface, left, top, filled, scaled(4, dpi), {255, 112, 32});
            char label[16];
            std::snprintf(label, sizeof label, "%d%%", static_cast<int>(drawn * 100.0f));
            drawText(surface, percent.get(), label, scaled(516, dpi), top - scaled(22, dpi), {150, 160, 190}, true);
            SDL_UpdateWindowSurface(window);
        }
        SDL_Delay(16);
    }
    title.reset();
    text.reset();
    percent.reset();
    SDL_DestroyWindow(window);
}

// ---- progress window -------------------------------------------------------

struct ProgressWindow::Impl {
    SdlVideo video;
    SDL_Window* window = nullptr;
    Font font;
    std::string text;
    SDL_Rect cancel{154, 78, 96, 26};
    int thousandths = 0;

    ~Impl() {
        font.reset();
        if (window != nullptr) SDL_DestroyWindow(window);
    }

    void draw() {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface == nullptr) return;
        fill(surface, 0, 0, surface->w, surface->h, {236, 236, 236});
        drawText(surface, font.get(), text, 14, 12, {20, 20, 20});
        fill(surface, 14, 44, 376, 20, {200, 200, 200});
        fill(surface, 14, 44, 376 * thousandths / 1000, 20, {40, 160, 60});
        fill(surface, cancel.x, cancel.y, cancel.w, cancel.h, {210, 210, 210});
        drawText(surface, font.get(), "Cancel", cancel.x + 24, cancel.y + 4, {20, 20, 20});
        SDL_UpdateWindowSurface(window);
    }
};

std::unique_ptr<ProgressWindow> ProgressWindow::open(const std::string& title, const std::string& text) {
    std::unique_ptr<ProgressWindow> progress(new ProgressWindow());
    auto impl = std::make_unique<Impl>();
    if (impl->video.ok()) {
        impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 420, 150,
                                        SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP);
    }
    if (impl->window != nullptr) {
        impl->font = openFont(impl->video, kFontPath, 14);
        impl->text = text;
        impl->draw();
        progress->impl_ = std::move(impl);
    }
    return progress;
}

ProgressWindow::~ProgressWindow() = default;

bool ProgressWindow::shown() const { return impl_ != nullptr; }

bool ProgressWindow::pump(std::uint64_t done, std::uint64_t total) {
    if (!impl_) return true;
    if (total != 0) impl_->thousandths = progressThousandths(done, total);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            cancelled_ = true; // the window stays; its owner closes it
        } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT) {
            const SDL_Point at{event.button.x, event.button.y};
            if (SDL_PointInRect(&at, &impl_->cancel)) cancelled_ = true;
        }
    }
    impl_->draw();
    return !cancelled_;
}

void ProgressWindow::close(std::unique_ptr<ProgressWindow> window) { window.reset(); }

} // namespace varnel::host
