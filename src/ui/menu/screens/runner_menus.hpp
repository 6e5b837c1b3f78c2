#pragma once
// The race-mode runners' small menus (the duel's and the free run's runner
// menu, the time attack's type menu) and the reads of the executable's menu
// tables the runners and their choices share.

#include "ui/menu/kit/kit.hpp"

#include <cstdint>

namespace varnel::ui::menu::screens {

// The executable's word at the address, except while work word 123 is set:
// 0x3053C8..0x3053D7 then read work words 124..127, 0x305438..0x305447 work
// words 128..131.
std::uint32_t gameWord(kit::Kit& kit, std::uint32_t address);
// The executable's 16-bit value at the address, sign-extended.
std::int32_t exeHalfSigned(kit::Kit& kit, std::uint32_t address);
// One frame of the runner menu over `count` lines: its fades, cursor and the
// runner's state (work word 1) moved on by decide or back by cancel.
void runnerMenuStep(kit::Kit& kit, std::int32_t count);
// The runner menu's heading, lines, cursor, pictures and backdrop.
void drawRunnerList(kit::Kit& kit, std::int32_t count);
// The time attack's type menu, its counter held at 80.
void drawTypeMenu(kit::Kit& kit, std::int32_t count);

} // namespace varnel::ui::menu::screens
