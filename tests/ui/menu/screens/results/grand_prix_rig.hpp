#pragma once
// A grand prix round's results over the results rig: the race's facts (three
// laps, 95 s, the given place), the class, round and continues, every
// round's table word 3 places, and the menu's and the quit question's lines.

#include "ui/menu/screens/results/grand_prix_results.hpp"

#include "results_rig.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens::results_test {

struct GpRig : ResultsRig {
    GpRig(std::int32_t cls, std::int32_t round, std::int32_t place, bool complete, std::int32_t continues)
        : ResultsRig(grandPrixStandings, 50, 0) {
        fact(0, 3);
        fact(6, complete ? 4 : 2);
        fact(7, 5);
        fact(8, place);
        fact(5, 95000);
        for (std::size_t k = 9; k < 12; ++k) fact(k, 31000);
        h.kit.writeHalfAt(0x1E2D14A, static_cast<std::uint32_t>(cls));
        h.kit.writeHalfAt(0x1E2D14E, static_cast<std::uint32_t>(round));
        h.kit.writeHalfAt(0x1E2D140, static_cast<std::uint32_t>(continues));
        for (std::uint32_t c = 0; c < 6; ++c)
            for (std::uint32_t r = 0; r < 4; ++r) h.exe.setWord(0x3054B8 + 16 * c + 4 * r, 3);
        // The menu's lines: go on, a line never shown, replay, quit; the
        // quit question's: yes, no.
        const std::array<std::int32_t, 4> menu = {0, -1, 1, 2};
        const std::array<std::int32_t, 4> question = {0, 1, -1, -1};
        for (std::uint32_t i = 0; i < 4; ++i) {
            h.exe.setWord(0x32C6F8 + 4 * i, static_cast<std::uint32_t>(menu[i]));
            h.exe.setWord(0x32C708 + 4 * i, static_cast<std::uint32_t>(question[i]));
        }
    }
    std::int32_t items() {
        const auto lists = grandPrixMenuItems(h.kit, grandPrixRoundOf(h.kit));
        std::int32_t n = 0;
        for (const std::int32_t id : lists[0].ids) n += id != -1 ? 1 : 0;
        return n;
    }
};

} // namespace varnel::ui::menu::screens::results_test
