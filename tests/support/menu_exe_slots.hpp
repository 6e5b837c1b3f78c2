#pragma once
// Texts of the synthetic menus' executable in slots of their own: each text
// at its address with the address where the next begins, checked to fit.

#include "support/synthetic_disc.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::test::menu {

struct TextSlot {
    std::uint32_t address;
    const char* text;
    std::uint32_t end; // the next text's address: the slot's end
};

// `what` names the texts in the refusal of one longer than its slot.
inline void putTextSlots(SyntheticDisc& disc, const std::vector<TextSlot>& slots, const char* what) {
    for (const TextSlot& s : slots) {
        if (std::string(s.text).size() + 1 > s.end - s.address)
            throw std::logic_error(std::string("the ") + what + " text '" + s.text + "' is longer than its slot");
        disc.putString(s.address, s.text);
    }
}

} // namespace varnel::test::menu
