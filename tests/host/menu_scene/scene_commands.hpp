#pragma once
// Frames' commands for the menus' scene tests: a trace of command records
// with their first words, floats given by their bits.

#include "ui/menu/kit/call_trace.hpp"

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>

namespace varnel::host::scene_test {

inline std::int32_t wordOf(float f) { return std::bit_cast<std::int32_t>(f); }

inline void addCommand(ui::menu::kit::CallTrace& trace, std::uint16_t code, std::initializer_list<std::int32_t> words) {
    auto& c = ui::menu::kit::beginCommand(trace, code, 0);
    std::size_t i = 0;
    for (std::int32_t w : words) {
        if (i == std::size(c.words)) throw std::logic_error("a command holds eight words");
        c.words[i++] = w;
    }
}

struct Command {
    std::uint16_t code;
    std::initializer_list<std::int32_t> words;
};

inline ui::menu::kit::CallTrace traceOf(std::initializer_list<Command> commands) {
    ui::menu::kit::CallTrace trace;
    for (const Command& c : commands) addCommand(trace, c.code, c.words);
    return trace;
}

} // namespace varnel::host::scene_test
