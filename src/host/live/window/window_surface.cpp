#include "host/live/window/window_surface.hpp"

#include <string>

namespace varnel::host::live {

core::Outcome<core::Done> presentToWindow(SDL_Window* window, std::uint32_t width, std::uint32_t height,
                                          std::uint32_t pitch, const std::uint8_t* rgba) {
    using Result = core::Outcome<core::Done>;
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (target == nullptr) return Result::failure(std::string("the window has no surface: ") + SDL_GetError());
    // SDL only reads the wrapped bytes during the blit.
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba), static_cast<int>(width),
                                                              static_cast<int>(height), 32, static_cast<int>(pitch),
                                                              SDL_PIXELFORMAT_RGBA32);
    if (picture == nullptr) return Result::failure(std::string("SDL could not wrap the picture: ") + SDL_GetError());
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    const int blit = SDL_BlitSurface(picture, nullptr, target, nullptr);
    SDL_FreeSurface(picture);
    if (blit != 0) return Result::failure(std::string("SDL could not draw the picture: ") + SDL_GetError());
    if (SDL_UpdateWindowSurface(window) != 0)
        return Result::failure(std::string("SDL could not show the window's surface: ") + SDL_GetError());
    return core::Done{};
}

} // namespace varnel::host::live
