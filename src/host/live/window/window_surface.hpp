#pragma once
// The swap chain's pictures onto the window: the RGBA8 bytes are wrapped as
// they lie (no copy) and blitted onto the window's surface, which converts to
// the window's format and clips; then the surface is shown.

#include "core/outcome.hpp"

#include <SDL.h>

#include <cstdint>

namespace varnel::host::live {

core::Outcome<core::Done> presentToWindow(SDL_Window* window, std::uint32_t width, std::uint32_t height,
                                          std::uint32_t pitch, const std::uint8_t* rgba);

} // namespace varnel::host::live
