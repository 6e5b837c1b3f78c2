#pragma once
// The swap chain's pictures onto the window: the RGBA8 bytes go onto the
// window's surface, converted to its format and clipped to its size (the
// usual 32-bit formats row by row here, any other through SDL's blit of the
// bytes wrapped as they lie); then the surface is shown.

#include "core/outcome.hpp"

#include <SDL.h>

#include <cstdint>

namespace varnel::host::live {

core::Outcome<core::Done> presentToWindow(SDL_Window* window, std::uint32_t width, std::uint32_t height,
                                          std::uint32_t pitch, const std::uint8_t* rgba);

} // namespace varnel::host::live
