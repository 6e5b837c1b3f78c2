#include "host/live/window/window_surface.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace varnel::host::live {
namespace {

// RGBA bytes to the 32-bit xRGB words of the usual window surfaces, four
// pixels at a time in the compiler's vector words: several times SDL's own
// per-pixel conversion.
using Words = std::uint32_t __attribute__((vector_size(16)));

void rowToXrgb(const std::uint8_t* from, std::uint8_t* to, std::uint32_t pixels) {
    std::size_t x = 0;
    for (; x + 4 <= pixels; x += 4) {
        Words p; // each a << 24 | b << 16 | g << 8 | r
        std::memcpy(&p, from + 4 * x, sizeof p);
        const Words out = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        std::memcpy(to + 4 * x, &out, sizeof out);
    }
    for (; x < pixels; ++x) {
        std::uint32_t p;
        std::memcpy(&p, from + 4 * x, sizeof p);
        const std::uint32_t out = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        std::memcpy(to + 4 * x, &out, sizeof out);
    }
}

} // namespace

core::Outcome<core::Done> presentToWindow(SDL_Window* window, std::uint32_t width, std::uint32_t height,
                                          std::uint32_t pitch, const std::uint8_t* rgba) {
    using Result = core::Outcome<core::Done>;
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (target == nullptr) return Result::failure(std::string("the window has no surface: ") + SDL_GetError());
    const Uint32 format = target->format->format;
    // The row loops read and write words in the byte order of this machine.
    constexpr bool little = SDL_BYTEORDER == SDL_LIL_ENDIAN;
    const bool xrgb = little && (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888);
    const bool same = little && (format == SDL_PIXELFORMAT_ABGR8888 || format == SDL_PIXELFORMAT_XBGR8888);
    if ((xrgb || same) && !SDL_MUSTLOCK(target)) {
        // The common window formats, clipped to the surface here.
        const auto rows = std::min<std::uint32_t>(height, static_cast<std::uint32_t>(target->h));
        const auto pixels = std::min<std::uint32_t>(width, static_cast<std::uint32_t>(target->w));
        auto* out = static_cast<std::uint8_t*>(target->pixels);
        for (std::uint32_t y = 0; y < rows; ++y) {
            const std::uint8_t* from = rgba + static_cast<std::size_t>(y) * pitch;
            std::uint8_t* to = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(target->pitch);
            if (xrgb) {
                rowToXrgb(from, to, pixels);
            } else {
                std::memcpy(to, from, static_cast<std::size_t>(pixels) * 4);
            }
        }
    } else {
        // Any other format: SDL wraps the bytes as they lie (no copy),
        // converts and clips.
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba),
                                                                  static_cast<int>(width), static_cast<int>(height), 32,
                                                                  static_cast<int>(pitch), SDL_PIXELFORMAT_RGBA32);
        if (picture == nullptr)
            return Result::failure(std::string("SDL could not wrap the picture: ") + SDL_GetError());
        SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
        const int blit = SDL_BlitSurface(picture, nullptr, target, nullptr);
        SDL_FreeSurface(picture);
        if (blit != 0) return Result::failure(std::string("SDL could not draw the picture: ") + SDL_GetError());
    }
    if (SDL_UpdateWindowSurface(window) != 0)
        return Result::failure(std::string("SDL could not show the window's surface: ") + SDL_GetError());
    return core::Done{};
}

} // namespace varnel::host::live
