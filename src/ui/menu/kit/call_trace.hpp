#pragma once
// One menus frame's call trace: the records of the handlers' calls and the
// commands they gave, and the text bytes they named. It is the only channel
// from the ported menus to drawing; the menus' art builds a 2D layer from it
// and the shot runs hash it.
//
// The records are laid out as the menus' kit writes them. Least version: the
// kit that fills the trace is not ported yet; it takes these records over as
// they stand when it lands.

#include <cstdint>
#include <vector>

namespace varnel::ui::menu::kit {

// One handler call: its kind, its argument counts (integer, float), the
// call's sequence number and site, and twenty argument words.
struct CallRecord {
    std::uint8_t kind = 0;
    std::uint8_t zero = 0;
    std::uint8_t intArgCount = 0;
    std::uint8_t floatArgCount = 0;
    std::uint16_t zero16 = 0;
    std::uint16_t sequence = 0;
    std::uint32_t site = 0;
    std::int32_t args[20] = {};
};
static_assert(sizeof(CallRecord) == 92);

// One command a call gave: its code and value, its index, the index of the
// next call, eight words and a last word.
struct CommandRecord {
    std::uint16_t code = 0;
    std::int32_t value = 0;
    std::uint16_t commandIndex = 0;
    std::uint16_t nextCallIndex = 0;
    std::uint32_t words[8] = {};
    std::uint32_t last = 0;
};
static_assert(sizeof(CommandRecord) == 48);

struct CallTrace {
    std::vector<CallRecord> calls;
    std::vector<CommandRecord> commands;
    std::vector<std::uint8_t> text;
    void clear() {
        calls.clear();
        commands.clear();
        text.clear();
    }
};

} // namespace varnel::ui::menu::kit
