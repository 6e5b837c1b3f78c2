#pragma once
// The first and the last command of a code in a frame's call trace, as the
// menus' scene reads them.

#include "ui/menu/kit/call_trace.hpp"

#include <cstdint>

namespace varnel::host {

inline const ui::menu::kit::CommandRecord* firstCommand(const ui::menu::kit::CallTrace& trace, std::uint16_t code) {
    for (const ui::menu::kit::CommandRecord& c : trace.commands)
        if (c.code == code) return &c;
    return nullptr;
}

inline const ui::menu::kit::CommandRecord* lastCommand(const ui::menu::kit::CallTrace& trace, std::uint16_t code) {
    const ui::menu::kit::CommandRecord* last = nullptr;
    for (const ui::menu::kit::CommandRecord& c : trace.commands)
        if (c.code == code) last = &c;
    return last;
}

} // namespace varnel::host
