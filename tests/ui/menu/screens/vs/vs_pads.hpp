#pragma once
// A player's pad for one frame of the VS pages' tests: the buttons held,
// pressed and repeating, with their decide and cancel edges.

#include "support/menu_harness.hpp"

#include <cstdint>

namespace varnel::ui::menu::screens::vs_pads {

inline constexpr std::uint16_t kLeft = 0x8000;
inline constexpr std::uint16_t kRight = 0x2000;
inline constexpr std::uint16_t kDown = 0x4000;
inline constexpr std::uint16_t kCross = 0x0040;
inline constexpr std::uint16_t kTriangle = 0x0010;

inline void press(test::menu::MenuHarness& h, std::int32_t player, std::uint16_t buttons) {
    flow::PadWords pad{};
    pad.now = pad.pressed = pad.repeat = buttons;
    pad.decide = buttons & 0x0840;
    pad.cancel = buttons & 0x0010;
    h.pads[static_cast<std::size_t>(player)] = pad;
}

} // namespace varnel::ui::menu::screens::vs_pads
