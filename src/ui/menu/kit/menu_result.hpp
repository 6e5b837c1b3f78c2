#pragma once
// What every screen handler and the menu frame answer the host: a kind and
// twelve words, numbered 1 to 12.
//   kind 0: nothing, the screen stays;
//   kind 1: a race chosen: word 1 is 5, words 2..7 race words 0..5, word 8
//           the career's current car, 9 its byte 120, 10 the mode word (6 the
//           VS race), 11 a further word of the runner's, 12 the race's music;
//   kind 2: the menus end: word 1 the exit code;
//   kind 3: not ported: word 1 the group, 2 the screen, 3 the prelude word,
//           4 a detail word (the page or state not ported).
// Words not named for a kind are 0.

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu {

struct MenuResult {
    std::uint8_t kind = 0;
    std::array<std::uint32_t, 12> words{};

    std::uint32_t& word(std::size_t n) { return words.at(n - 1); }
    std::uint32_t word(std::size_t n) const { return words.at(n - 1); }
    bool operator==(const MenuResult&) const = default;
};

} // namespace varnel::ui::menu
