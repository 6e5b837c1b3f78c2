/*
 * Picks the next attract-mode demo from the caller's DemoRotation, which holds all the state:
 * nextDemo takes the entry at the position, turns the variant counter into a variant, and calls
 * shuffleDemoOrder first when the order is used up.
 */
#include "sim/race/demo_rotation.hpp"

#include <utility>

namespace varnel::sim {

void shuffleDemoOrder(DemoRotation& rotation) {
    for (std::int32_t i = 0; i < 7; ++i) rotation.order[static_cast<std::size_t>(i)] = i;
    std::uint32_t x = static_cast<std::uint32_t>(rotation.seed) & 0xFFFF;
    for (int draw = 0; draw < 7; ++draw) {
        x = x * 1103515245u + 12345u;
        const std::uint32_t j = (x >> 16) % 7;
        x = x * 1103515245u + 12345u;
        const std::uint32_t k = (x >> 16) % 7;
        std::swap(rotation.order[j], rotation.order[k]);
    }
    rotation.position = 0;
}

DemoPick nextDemo(DemoRotation& rotation) {
    // Read as unsigned, a negative position also counts as used up.
    if (static_cast<std::uint32_t>(rotation.position) > 6) shuffleDemoOrder(rotation);
    DemoPick pick;
    pick.entry = rotation.order[static_cast<std::size_t>(rotation.position)];
    ++rotation.position;
    const std::int32_t c = rotation.variantCounter;
    std::int32_t variant = c;
    // Some entries swap one counter value for another: entry 4 at counter 1 takes variant 2, so it
    // reads selector word 3 * 4 + 2 = 14.
    switch (pick.entry) {
        case 1:
        case 3:
            if (c == 2) variant = 0;
            break;
        case 4:
            if (c == 1) variant = 2;
            break;
        case 5:
            if (c == 0) variant = 1;
            break;
        case 6:
            variant = 1;
            break;
        default:
            break;
    }
    pick.variant = variant;
    // An order word outside 0..6 or a variant outside 0..2 would read past
    // the seven groups the rotation uses: such a pick reads no value.
    if (pick.entry >= 0 && pick.entry <= 6 && variant >= 0 && variant <= 2)
        pick.value = rotation.selector[static_cast<std::size_t>(3 * pick.entry + variant)];
    // Steps from the counter, not from the variant picked.
    rotation.variantCounter = (c + 1) % 3;
    return pick;
}

} // namespace varnel::sim
