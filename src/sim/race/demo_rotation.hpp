#pragma once
// The attract-mode demo's rotation: seven demo races played in a shuffled
// order, each with a variant that moves on from demo to demo.

#include <array>
#include <cstdint>

namespace varnel::sim {

// The words of the demo rotation state the rotation reads.
struct DemoRotation {
    std::array<std::int32_t, 24> selector{}; // eight groups of three; entry e, variant v at 3e + v
    std::int32_t seed = 0;                   // its low 16 bits seed the shuffle
    std::array<std::int32_t, 7> order{};
    std::int32_t position = 7; // 7 or more: the order is used up
    std::int32_t variantCounter = 0;
};

struct DemoPick {
    std::int32_t entry = 0;
    std::int32_t variant = 0;
    std::int32_t value = 0;
};

// The order 0..6 shuffled by seven swaps from the seed; the position 0.
void shuffleDemoOrder(DemoRotation& rotation);
// The next demo of the order (shuffling a used-up order first).
DemoPick nextDemo(DemoRotation& rotation);

} // namespace varnel::sim
